// FbxBlockPool: a last-in first-out pool of fixed-size blocks, so that many
// small blocks can be created and dropped without going to the allocator each
// time. Blocks come from FbxMemoryHooks and go back there only when the pool
// is drained or destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/threads/spin_lock.h"

namespace rezida {

class FbxBlockPool {
public:
    // Pre-allocates count blocks of blockSize bytes into the pool (fewer when
    // the allocator runs out; none for a block size of 0). A bounded pool
    // makes new blocks only while it holds fewer than count; an unbounded one
    // always may. In thread-safe mode every operation may run from several
    // threads at once; otherwise the pool belongs to one thread at a time.
    FbxBlockPool(std::size_t blockSize, std::int64_t count, bool unbounded, bool threadSafe);
    ~FbxBlockPool();
    FbxBlockPool(const FbxBlockPool&) = delete;
    FbxBlockPool& operator=(const FbxBlockPool&) = delete;

    // The block released last, else a new block when the limit allows; null
    // when neither can be had. The block belongs to the caller until released.
    void* Acquire();
    // Takes a block (from Acquire) back into the pool; null is ignored.
    void Release(void* block);
    // Pops a pooled block without counting it out; null when none is pooled.
    void* TakeFree();
    // Frees every pooled block through the memory hooks.
    void Drain();

private:
    void* pop();
    void push(void* block);
    void countIn();
    void countOut();

    std::int64_t limit_;
    // Blocks held in the pool. In thread-safe mode it changes atomically but
    // apart from the stack, so it may briefly lag it: it is advisory.
    alignas(8) std::int64_t pooled_ = 0;
    // Free blocks are linked through their first word in either mode: the
    // locked stack in thread-safe mode, plainHead_ otherwise.
    FbxLockedStack sharedFree_;
    void* plainHead_ = nullptr;
    std::size_t blockSize_;
    bool unbounded_;
    bool threadSafe_;
};

}  // namespace rezida
