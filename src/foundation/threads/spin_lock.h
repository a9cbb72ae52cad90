// FbxSpinLock, a one-word lock that yields between attempts, and
// FbxLockedStack, an intrusive stack of blocks guarded by one.
#pragma once

#include <atomic>
#include <cstdint>

namespace rezida {

class FbxSpinLock {
public:
    constexpr FbxSpinLock() = default;
    FbxSpinLock(const FbxSpinLock&) = delete;
    FbxSpinLock& operator=(const FbxSpinLock&) = delete;

    // Sleeps for 0 ms between attempts rather than spinning hot, so a holder
    // preempted on the same core gets to run.
    void Acquire();
    void Release();

private:
    alignas(8) std::int64_t word_ = 0;  // 0 free, 1 held
};

// Blocks pushed here lend their first pointer-size bytes to the link to the
// next block, so each must be at least that large and suitably aligned.
class FbxLockedStack {
public:
    FbxLockedStack() = default;
    FbxLockedStack(const FbxLockedStack&) = delete;
    FbxLockedStack& operator=(const FbxLockedStack&) = delete;

    void Push(void* block);
    // The most recently pushed block, or null. An empty stack answers without
    // taking the lock.
    void* Pop();

private:
    FbxSpinLock lock_;
    // Written only under the lock; atomic so that Pop may peek without it.
    std::atomic<void*> head_{nullptr};
};

}  // namespace rezida
