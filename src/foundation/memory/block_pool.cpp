/*
 * Recycles blocks of one size through a last-in first-out free list. Acquire pops a block and
 * turns to the memory hooks only when the list is empty; Release pushes it back, and Drain empties
 * the list into the hooks. The thread mode, fixed at construction, picks both the list and the way
 * pooled_ is counted.
 */
#include "foundation/memory/block_pool.h"

#include <cstring>
#include <limits>

#include "foundation/memory/memory_hooks.h"
#include "foundation/threads/atomic.h"

namespace rezida {
namespace {

// A pooled block carries the link to the next one in its first word, so no
// block may be smaller than a pointer, whatever size the pool was asked for.
std::size_t allocationSize(std::size_t blockSize) {
    return blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
}

}  // namespace

FbxBlockPool::FbxBlockPool(std::size_t blockSize, std::int64_t count, bool unbounded,
                           bool threadSafe)
    : limit_(unbounded ? std::numeric_limits<std::int64_t>::max() : count),
      blockSize_(blockSize),
      unbounded_(unbounded),
      threadSafe_(threadSafe) {
    if (blockSize_ == 0) return;
    for (std::int64_t i = 0; i < count; ++i) {
        void* block = FbxMemoryHooks::Allocate(allocationSize(blockSize_));
        if (block == nullptr) break;
        // Going through Release links and counts a new block just like a returned one.
        Release(block);
    }
}

FbxBlockPool::~FbxBlockPool() { Drain(); }

void* FbxBlockPool::pop() {
    if (threadSafe_) return sharedFree_.Pop();
    void* block = plainHead_;
    // The next link is copied as bytes because the block is raw storage, not a pointer object.
    if (block != nullptr) std::memcpy(&plainHead_, block, sizeof plainHead_);
    return block;
}

void FbxBlockPool::push(void* block) {
    if (threadSafe_) {
        sharedFree_.Push(block);
        return;
    }
    std::memcpy(block, &plainHead_, sizeof plainHead_);
    plainHead_ = block;
}

void FbxBlockPool::countIn() {
    if (threadSafe_) {
        FbxAtomic::Increment(pooled_);
    } else {
        ++pooled_;
    }
}

void FbxBlockPool::countOut() {
    if (threadSafe_) {
        FbxAtomic::Decrement(pooled_);
    } else {
        --pooled_;
    }
}

void* FbxBlockPool::Acquire() {
    if (void* block = pop()) {
        countOut();
        return block;
    }
    const std::int64_t pooled = threadSafe_ ? FbxAtomic::Load(pooled_) : pooled_;
    // The limit is held against blocks lying in the pool, not those handed out: when the counter
    // reads 0, a count of 4 grants a new block however many are in use, and a bounded count of 0
    // grants none.
    if (pooled < limit_ || unbounded_) return FbxMemoryHooks::Allocate(allocationSize(blockSize_));
    return nullptr;
}

void FbxBlockPool::Release(void* block) {
    if (block == nullptr) return;
    push(block);
    countIn();
}

void* FbxBlockPool::TakeFree() { return pop(); }

void FbxBlockPool::Drain() {
    while (void* block = pop()) {
        countOut();
        FbxMemoryHooks::Release(block);
    }
}

}  // namespace rezida
