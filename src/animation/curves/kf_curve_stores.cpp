/*
 * Keeps the storage behind all key curves: reference-counted attribute records and zero-filled key
 * buffers. A buffer request of exactly the pool's block size goes through a queue of reusable
 * blocks, and other sizes go straight to the memory hooks; both paths count into one byte total.
 * KFCurve::CreateStores has to run before attributes can be handed out. Curves that outlive
 * ReleaseStores can still give back what they hold, because the release functions then turn to the
 * hooks directly.
 */
#include "animation/curves/kf_curve_stores.h"

#include <cstring>

#include "animation/curves/kf_curve.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

KFCurveKeyAttrStore* attrStore = nullptr;
// Both pointers are null outside the span between CreateStores and ReleaseStores. Buffers then
// come from the hooks, while requests for attributes answer null.
KFCurveKeyBlockPool* blockPool = nullptr;
// Bytes of key storage taken from the memory hooks by the pool and the
// curves, and not yet given back.
std::int32_t storageBytes = 0;

// The default attribute lives outside the heap: keys that still point to it
// when the stores are released (a curve outliving the last manager) keep a
// valid record, and it is never handed back to any pool.
KFCurveKeyAttr defaultAttribute;

void* ZeroedBlock(std::size_t size) {
    void* block = FbxMemoryHooks::Allocate(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

}  // namespace

// ---------------------------------------------------------------------------
// Key attribute store

void KFCurveKeyAttrStore::FillDefault(KFCurveKeyAttr& record) {
    // The reference count is not touched here; whoever fills a record sets it.
    record.flags = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto |
                   KFCurveKeyAttr::GenericTimeIndependent;
    std::memset(record.words, 0, sizeof record.words);
    // The weights are two halves of word 2, so they have to be written after the words are
    // cleared.
    record.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
    record.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
}

KFCurveKeyAttrStore* KFCurveKeyAttrStore::Instance() { return attrStore; }

KFCurveKeyAttrStore::KFCurveKeyAttrStore() : pool_(sizeof(KFCurveKeyAttr), 0, true, false) {
    FillDefault(defaultAttribute);
    // The store's own hold.
    defaultAttribute.referenceCount = 1;
    default_ = &defaultAttribute;
}

KFCurveKeyAttrStore::~KFCurveKeyAttrStore() = default;

KFCurveKeyAttr* KFCurveKeyAttrStore::Allocate() {
    void* block = pool_.Acquire();
    if (block == nullptr) return nullptr;
    // Counted only once a block was obtained, so a failed request leaves the live count right.
    ++live_;
    return ::new (block) KFCurveKeyAttr();
}

void KFCurveKeyAttrStore::Release(KFCurveKeyAttr* record) {
    // The default record is static and did not come from pool_, so it must not be released into
    // it.
    if (record == nullptr || record == &defaultAttribute) return;
    --live_;
    pool_.Release(record);
}

// ---------------------------------------------------------------------------
// Key block pool

void KFCurveKeyBlockPool::CellQueue::Push(Cell* cell) {
    // A popped cell still carries its old link; clearing it here keeps the end of the queue ending
    // in null.
    cell->next = nullptr;
    if (tail == nullptr) {
        head = cell;
    } else {
        tail->next = cell;
    }
    tail = cell;
}

KFCurveKeyBlockPool::Cell* KFCurveKeyBlockPool::CellQueue::Pop() {
    Cell* cell = head;
    if (cell == nullptr) return nullptr;
    head = cell->next;
    // Head and tail become null together. Push tests tail, so a stale one would link new cells
    // behind a cell that has left the queue.
    if (head == nullptr) tail = nullptr;
    return cell;
}

void KFCurveKeyBlockPool::CellQueue::FreeAll() {
    while (Cell* cell = Pop()) FbxMemoryHooks::Release(cell);
}

KFCurveKeyBlockPool* KFCurveKeyBlockPool::Instance() { return blockPool; }

KFCurveKeyBlockPool::KFCurveKeyBlockPool() { SetPoolSize(1); }

KFCurveKeyBlockPool::~KFCurveKeyBlockPool() {
    // Pooled blocks belong to nobody else, so they are freed even while
    // curves still hold blocks of their own.
    Purge();
    // FreeAll gives back the cells and not the blocks they point to. For inUse_ this matters,
    // because those blocks still belong to curves.
    free_.FreeAll();
    inUse_.FreeAll();
}

KFCurveKeyBlockPool::Cell* KFCurveKeyBlockPool::MakeCell(void* block) {
    auto* cell = static_cast<Cell*>(FbxMemoryHooks::Allocate(sizeof(Cell)));
    if (cell == nullptr) return nullptr;
    cell->block = block;
    cell->next = nullptr;
    return cell;
}

void KFCurveKeyBlockPool::FreeBlock(void* block) {
    FbxMemoryHooks::Release(block);
    storageBytes -= blockSize_;
}

bool KFCurveKeyBlockPool::PoolOne() {
    void* block = ZeroedBlock(static_cast<std::size_t>(blockSize_));
    if (block == nullptr) return false;
    Cell* cell = MakeCell(block);
    if (cell == nullptr) {
        FbxMemoryHooks::Release(block);
        return false;
    }
    // Counted after both allocations succeeded, so a failure leaves the byte total unchanged.
    storageBytes += blockSize_;
    free_.Push(cell);
    ++pooled_;
    return true;
}

void* KFCurveKeyBlockPool::Allocate() {
    // A pooled block was counted when it was made, so handing it out does not change storageBytes.
    if (pooled_ > 0 && !free_.IsEmpty()) {
        Cell* cell = free_.Pop();
        --pooled_;
        void* block = cell->block;
        inUse_.Push(cell);
        return block;
    }
    void* block = ZeroedBlock(static_cast<std::size_t>(blockSize_));
    if (block == nullptr) return nullptr;
    Cell* cell = MakeCell(block);
    if (cell == nullptr) {
        FbxMemoryHooks::Release(block);
        return nullptr;
    }
    storageBytes += blockSize_;
    inUse_.Push(cell);
    return block;
}

void KFCurveKeyBlockPool::Release(void* block) {
    if (block == nullptr) return;
    // Cleared on return, because Allocate hands out pooled blocks without clearing them again.
    std::memset(block, 0, static_cast<std::size_t>(blockSize_));
    // Any waiting cell will do, since its block pointer is overwritten. If there is none, a new
    // one is made, and if that fails the block is freed instead of pooled.
    Cell* cell = inUse_.Pop();
    if (pooled_ < target_) {
        if (cell == nullptr) cell = MakeCell(block);
        if (cell != nullptr) {
            cell->block = block;
            free_.Push(cell);
            ++pooled_;
            return;
        }
    }
    FbxMemoryHooks::Release(cell);
    FreeBlock(block);
}

void KFCurveKeyBlockPool::SetPoolSize(std::int32_t target) {
    target_ = target;
    // From 1 pooled block to a target of 3 this makes two, adding 2048 bytes. When memory runs out
    // the pool stays short of its target, and later releases fill it up.
    while (pooled_ < target_) {
        if (!PoolOne()) break;
    }
    while (!free_.IsEmpty() && target_ < pooled_) {
        Cell* cell = free_.Pop();
        --pooled_;
        FreeBlock(cell->block);
        FbxMemoryHooks::Release(cell);
    }
}

// The target is left alone, so blocks released afterwards are pooled again.
void KFCurveKeyBlockPool::Purge() {
    while (Cell* cell = free_.Pop()) {
        --pooled_;
        FreeBlock(cell->block);
        FbxMemoryHooks::Release(cell);
    }
}

// ---------------------------------------------------------------------------
// The curve's side of the stores

void KFCurve::CreateStores() {
    if (attrStore == nullptr) attrStore = FbxNew<KFCurveKeyAttrStore>();
    // Has to come before the pool is built, whose constructor makes one block and counts its 1024
    // bytes.
    storageBytes = 0;
    if (blockPool == nullptr) blockPool = FbxNew<KFCurveKeyBlockPool>();
}

void KFCurve::ReleaseStores() {
    FbxDelete(attrStore);
    attrStore = nullptr;
    storageBytes = 0;
    FbxDelete(blockPool);
    blockPool = nullptr;
    // Deleting the pool counts its blocks down from 0, to -1024 for a single one, so the total is
    // set back once more.
    storageBytes = 0;
}

std::int32_t KFCurve::StorageBytesInUse() { return storageBytes; }

std::int32_t KFCurve::BlockSize() {
    return blockPool != nullptr ? blockPool->BlockSize() : KFCurveKeyBlockPool::kBlockSize;
}

void* KFCurve::AllocateStorage(std::size_t size) {
    // The size alone decides the path, so FreeStorage must be given the size that was asked for
    // here.
    if (blockPool != nullptr && size == static_cast<std::size_t>(blockPool->BlockSize())) {
        return blockPool->Allocate();
    }
    void* buffer = ZeroedBlock(size);
    if (buffer != nullptr) storageBytes += static_cast<std::int32_t>(size);
    return buffer;
}

void KFCurve::FreeStorage(void* buffer, std::size_t size) {
    if (buffer == nullptr) return;
    if (blockPool != nullptr && size == static_cast<std::size_t>(blockPool->BlockSize())) {
        blockPool->Release(buffer);
        return;
    }
    FbxMemoryHooks::Release(buffer);
    // Only this path counts down here; the pool keeps the total for its own blocks.
    storageBytes -= static_cast<std::int32_t>(size);
}

void KFCurve::SetBlockPoolSize(std::int32_t blocks) {
    if (blockPool != nullptr) blockPool->SetPoolSize(blocks);
}

void KFCurve::PurgeBlockPool() {
    if (blockPool != nullptr) blockPool->Purge();
}

KFCurveKeyAttr* KFCurve::NewAttribute() {
    return attrStore != nullptr ? attrStore->Allocate() : nullptr;
}

KFCurveKeyAttr* KFCurve::DefaultAttribute() {
    return attrStore != nullptr ? attrStore->DefaultAttribute() : nullptr;
}

void KFCurve::ReleaseAttribute(KFCurveKeyAttr* record) {
    if (record == nullptr) return;
    // The count goes down for the default record too, but that one is not freed even at 0.
    if (--record->referenceCount > 0 || record == &defaultAttribute) return;
    if (attrStore != nullptr) {
        attrStore->Release(record);
    } else {
        // The store is gone; its records came from the memory hooks.
        FbxMemoryHooks::Release(record);
    }
}

void KFCurve::HoldAttribute(KFCurveKeyAttr* record) {
    if (record != nullptr) ++record->referenceCount;
}

}  // namespace rezida
