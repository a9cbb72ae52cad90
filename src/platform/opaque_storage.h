// Room inside a caller-visible structure for the operating system's own
// object (a mutex, a thread, a kernel handle and its bookkeeping), so that no
// header outside the platform sources names a type of the system. Each
// implementation places its state in the room and checks at compile time
// that it fits.
#pragma once

#include <cstddef>
#include <new>

namespace rezida::platform::detail {

template <std::size_t Bytes>
struct alignas(16) OpaqueStorage {
    unsigned char bytes[Bytes];
};

// Begins the lifetime of the state in the room; the state must be trivially
// destructible or ended by its owner before the room is reused.
template <typename State, std::size_t Bytes>
State* PlaceState(OpaqueStorage<Bytes>& room) {
    static_assert(sizeof(State) <= Bytes, "the state does not fit its room");
    static_assert(alignof(State) <= alignof(OpaqueStorage<Bytes>), "the room is not aligned");
    return ::new (static_cast<void*>(room.bytes)) State{};
}

// The state that PlaceState put in the room.
template <typename State, std::size_t Bytes>
State* StateOf(OpaqueStorage<Bytes>& room) {
    return std::launder(reinterpret_cast<State*>(room.bytes));
}

}  // namespace rezida::platform::detail
