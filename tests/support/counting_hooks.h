// Memory hooks for tests: they count live blocks, so every test can prove it
// leaks nothing, and can make one chosen allocation fail, so that robustness
// sweeps can walk every allocation of an operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida::testing {

class CountingHooks {
public:
    // Installs the counting handlers into the library's memory hooks.
    static void Install();

    // Blocks allocated through the hooks and not yet released.
    static std::size_t LiveBlocks();
    // Allocations (allocate, zeroed, reallocate to a new size) since Install.
    static std::uint64_t Allocations();
    // Bytes those allocations asked for, in all.
    static std::uint64_t BytesRequested();
    // Bytes of the live blocks, as asked for; and the most they came to
    // since the last ResetPeakBytes (or Install).
    static std::uint64_t LiveBytes();
    static std::uint64_t PeakBytes();
    static void ResetPeakBytes();

    // Makes the allocation that comes `n` allocations from now fail (0 is the
    // very next one); later ones succeed again. A negative n disarms.
    static void FailAllocationAfter(std::int64_t n);
    // True when an armed failure has been delivered since it was armed.
    static bool FailureDelivered();

    // Forgets every tracked block (after a reported leak, so the next test
    // starts from zero).
    static void ForgetLiveBlocks();
};

// Runs `body` once with no failure, then once for every allocation it makes,
// failing exactly that one. The body must end cleanly each time; leaks are
// caught by the per-test check.
template <typename Body>
void ForEachFailedAllocation(Body&& body) {
    const std::uint64_t before = CountingHooks::Allocations();
    body();
    const std::uint64_t total = CountingHooks::Allocations() - before;
    for (std::uint64_t i = 0; i < total; ++i) {
        CountingHooks::FailAllocationAfter(static_cast<std::int64_t>(i));
        body();
        CountingHooks::FailAllocationAfter(-1);
    }
}

// Runs `act` on what `setup` made, once with no failure and then once for
// every allocation `act` makes, failing exactly that one (and once more,
// when nothing is left to fail); `setup` runs
// before each pass with no failure armed, so the operation always starts
// from the same state. `check` sees what was made and what `act` returned,
// after the failure is disarmed.
template <typename Setup, typename Act, typename Check>
void ForEachFailedAllocationOf(Setup&& setup, Act&& act, Check&& check) {
    for (std::int64_t i = -1;; ++i) {
        auto made = setup();
        CountingHooks::FailAllocationAfter(i);
        auto result = act(made);
        const bool delivered = CountingHooks::FailureDelivered();
        CountingHooks::FailAllocationAfter(-1);
        check(made, result);
        if (i >= 0 && !delivered) break;
    }
}

}  // namespace rezida::testing
