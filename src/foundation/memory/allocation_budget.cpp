/*
 * Keeps the budgets open on a thread as a linked stack: construction pushes, destruction pops, and
 * a charge walks from the innermost outwards. The head is thread-local, so the walk needs no lock.
 */
#include "foundation/memory/allocation_budget.h"

namespace rezida {
namespace {

// The innermost budget open on this thread; null when none is.
thread_local FbxAllocationBudget* t_innermost = nullptr;

}  // namespace

FbxAllocationBudget::FbxAllocationBudget(std::uint64_t limit) noexcept
    : outer_(t_innermost), limit_(limit) {
    t_innermost = this;
}

FbxAllocationBudget::~FbxAllocationBudget() { t_innermost = outer_; }

bool FbxAllocationBudget::Charge(std::uint64_t bytes) noexcept {
    FbxAllocationBudget* innermost = t_innermost;
    if (innermost == nullptr) return true;
    bool room = true;
    for (FbxAllocationBudget* budget = innermost; budget != nullptr; budget = budget->outer_) {
        // spent_ never passes limit_, so the subtraction cannot wrap: with limit 100 and 90 spent,
        // 10 more fit and 11 are refused.
        if (budget->exceeded_ || bytes > budget->limit_ - budget->spent_) {
            budget->exceeded_ = true;
            room = false;
        }
    }
    if (!room) return false;
    // Adding waits for this second pass so that a refusal by an outer budget leaves the inner ones
    // uncounted.
    for (FbxAllocationBudget* budget = innermost; budget != nullptr; budget = budget->outer_) {
        budget->spent_ += bytes;
    }
    return true;
}

std::uint64_t FbxAllocationBudget::ForFile(std::uint64_t size, std::uint64_t perByte,
                                           std::uint64_t floor) noexcept {
    constexpr std::uint64_t kMost = ~std::uint64_t{0};
    if (perByte != 0 && size > kMost / perByte) return kMost;
    const std::uint64_t scaled = size * perByte;
    return scaled > kMost - floor ? kMost : scaled + floor;
}

}  // namespace rezida
