// Timing of the floor a benchmark measures itself against in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace rezida::bench {

using Clock = std::chrono::steady_clock;

// Seconds for one run of `work`: the best of three rounds of at least 20 ms.
template <typename Work>
double FloorSeconds(Work work) {
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point start = Clock::now();
        std::int64_t runs = 0;
        std::chrono::duration<double> elapsed{};
        do {
            work();
            ++runs;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < 0.02);
        best = std::min(best, elapsed.count() / static_cast<double>(runs));
    }
    return best;
}

}  // namespace rezida::bench
