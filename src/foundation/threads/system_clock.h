// FbxSystemClock: sleeping and the high-resolution performance counter.
#pragma once

#include <cstdint>

namespace rezida {

class FbxSystemClock {
public:
    // Blocks the calling thread; 0 gives up the rest of its time slice.
    static void Sleep(std::uint32_t milliseconds);
    // Ticks of a monotonic counter; only differences mean anything.
    static std::int64_t Counter();
    // Ticks per second of Counter, read once; 1 when the system gives none, so
    // that callers can always divide by it.
    static std::int64_t Frequency();
};

}  // namespace rezida
