// Sequentially consistent operations on an aligned 64-bit word, standing in
// for the Windows interlocked family (InterlockedExchange64,
// InterlockedCompareExchange64, InterlockedExchangeAdd64,
// InterlockedIncrement64, InterlockedDecrement64). Every word passed here must
// be 8-byte aligned and, while any thread may touch it through these
// functions, must not be read or written in any other way.
#pragma once

#include <atomic>
#include <cstdint>

namespace rezida::platform {

// The word's current value.
inline std::int64_t AtomicLoad(std::int64_t* target) {
    return std::atomic_ref<std::int64_t>(*target).load();
}

inline void AtomicStore(std::int64_t* target, std::int64_t value) {
    std::atomic_ref<std::int64_t>(*target).store(value);
}

// Stores value; returns the previous value.
inline std::int64_t AtomicExchange(std::int64_t* target, std::int64_t value) {
    return std::atomic_ref<std::int64_t>(*target).exchange(value);
}

// Stores desired only when the word holds expected; returns the value the
// word held before, so the exchange happened exactly when that equals expected.
inline std::int64_t AtomicCompareExchange(std::int64_t* target, std::int64_t desired,
                                          std::int64_t expected) {
    std::atomic_ref<std::int64_t>(*target).compare_exchange_strong(expected, desired);
    return expected;  // holds the observed value whether or not the exchange happened
}

// Adds addend (wrapping in two's complement); returns the previous value.
inline std::int64_t AtomicExchangeAdd(std::int64_t* target, std::int64_t addend) {
    return std::atomic_ref<std::int64_t>(*target).fetch_add(addend);
}

// Add or subtract one (wrapping); return the new value.
inline std::int64_t AtomicIncrement(std::int64_t* target) {
    const std::int64_t old = std::atomic_ref<std::int64_t>(*target).fetch_add(1);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(old) + 1u);
}

inline std::int64_t AtomicDecrement(std::int64_t* target) {
    const std::int64_t old = std::atomic_ref<std::int64_t>(*target).fetch_sub(1);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(old) - 1u);
}

}  // namespace rezida::platform
