// A bound on the bytes one thread asks the memory hooks for while a piece of
// work runs, so that the work fails (every request past the bound refused,
// as when memory runs out) instead of claiming memory without end.
#pragma once

#include <cstdint>

namespace rezida {

// Opened on the calling thread by construction and closed by destruction,
// in the reverse order of opening on the same thread. While it is open every
// request of that thread to FbxMemoryHooks counts against it, a reallocation
// for its whole new size, whatever the block held before: a growing array
// counts each of its sizes, about twice its last one when it doubles. The
// first request that would pass the limit is refused, and so is every later
// one: the work then fails as a whole, as if memory had run out. Budgets
// nest: a request counts against every budget open on the thread. Requests
// of other threads never count.
class FbxAllocationBudget {
public:
    explicit FbxAllocationBudget(std::uint64_t limit) noexcept;
    ~FbxAllocationBudget();
    FbxAllocationBudget(const FbxAllocationBudget&) = delete;
    FbxAllocationBudget& operator=(const FbxAllocationBudget&) = delete;

    // A request has been refused.
    bool Exceeded() const noexcept { return exceeded_; }
    // Bytes counted so far.
    std::uint64_t Spent() const noexcept { return spent_; }

    // Counts `bytes` against every budget open on the calling thread: true
    // when none is open, or when all of them have room; false when one was
    // exceeded before or would be now, and nothing is counted.
    [[nodiscard]] static bool Charge(std::uint64_t bytes) noexcept;

    // `perByte` bytes per byte of a file of `size` bytes, plus `floor`;
    // the largest value instead of one that overflows.
    static std::uint64_t ForFile(std::uint64_t size, std::uint64_t perByte,
                                 std::uint64_t floor) noexcept;

private:
    FbxAllocationBudget* outer_;
    std::uint64_t limit_;
    std::uint64_t spent_ = 0;
    bool exceeded_ = false;
};

}  // namespace rezida
