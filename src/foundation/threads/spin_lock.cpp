/*
 * Makes threads take turns through a word swapped atomically, and builds on it a last-in,
 * first-out list whose links live inside the blocks, so pushing allocates nothing.
 */
#include "foundation/threads/spin_lock.h"

#include <cstring>

#include "foundation/threads/atomic.h"
#include "foundation/threads/system_clock.h"

namespace rezida {

void FbxSpinLock::Acquire() {
    while (FbxAtomic::TestAndSet(word_) != 0) FbxSystemClock::Sleep(0);
}

void FbxSpinLock::Release() { FbxAtomic::Store(word_, 0); }

void FbxLockedStack::Push(void* block) {
    lock_.Acquire();
    void* next = head_.load(std::memory_order_relaxed);
    std::memcpy(block, &next, sizeof next);
    head_.store(block, std::memory_order_relaxed);
    lock_.Release();
}

void* FbxLockedStack::Pop() {
    if (head_.load(std::memory_order_relaxed) == nullptr) return nullptr;
    lock_.Acquire();
    void* block = head_.load(std::memory_order_relaxed);  // another Pop may have emptied it
    if (block != nullptr) {
        void* next;
        // The link must be read before the block is handed out, since the caller may overwrite
        // those bytes at once.
        std::memcpy(&next, block, sizeof next);
        head_.store(next, std::memory_order_relaxed);
    }
    lock_.Release();
    return block;
}

}  // namespace rezida
