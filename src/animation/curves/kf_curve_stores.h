// The two process-wide stores every key curve takes its storage from: the
// key attribute store (attribute records and the shared default attribute)
// and the key block pool (the 1024-byte buffers that hold 42 keys, and block
// tables of that same size). The first object manager of the process builds
// them and the last one releases them (KFCurve::CreateStores and
// KFCurve::ReleaseStores); in between they are shared by every curve. They
// are used unlocked: key curves are created, edited and destroyed from one
// thread at a time.
#pragma once

#include <cstdint>

#include "animation/curves/kf_curve_key.h"
#include "foundation/memory/block_pool.h"

namespace rezida {

class KFCurveKeyAttrStore {
public:
    // Flags 0x2108 (cubic, automatic, time-independent), slopes 0, weights
    // 3333 and velocities 0.
    static void FillDefault(KFCurveKeyAttr& record);

    // The store of the process, or null while none is built.
    static KFCurveKeyAttrStore* Instance();

    // A record with every word zero, or null when memory runs out.
    KFCurveKeyAttr* Allocate();
    void Release(KFCurveKeyAttr* record);
    // The record keys share when they have no attribute of their own; its
    // reference count carries one extra hold for the store, so keys never
    // free it. Null when it could not be made.
    KFCurveKeyAttr* DefaultAttribute() const { return default_; }
    // Records handed out and not yet returned (the default is not counted).
    std::int32_t LiveRecords() const { return live_; }

    // The process's store is built by KFCurve::CreateStores.
    KFCurveKeyAttrStore();
    ~KFCurveKeyAttrStore();
    KFCurveKeyAttrStore(const KFCurveKeyAttrStore&) = delete;
    KFCurveKeyAttrStore& operator=(const KFCurveKeyAttrStore&) = delete;

private:

    FbxBlockPool pool_;
    KFCurveKeyAttr* default_ = nullptr;
    std::int32_t live_ = 0;
};

class KFCurveKeyBlockPool {
public:
    static constexpr std::int32_t kBlockSize = 1024;

    // The pool of the process, or null while none is built.
    static KFCurveKeyBlockPool* Instance();

    // A zero-filled block of the block size, or null when memory runs out.
    void* Allocate();
    // Takes back a block from Allocate (null is ignored); blocks beyond the
    // target go back to the memory hooks.
    void Release(void* block);
    // Sets how many blocks the pool keeps, making or freeing pooled blocks
    // to match.
    void SetPoolSize(std::int32_t target);
    // Frees every pooled block; blocks handed out stay as they are.
    void Purge();

    std::int32_t Pooled() const { return pooled_; }
    std::int32_t Target() const { return target_; }
    std::int32_t BlockSize() const { return blockSize_; }

    // The process's pool is built by KFCurve::CreateStores: block size
    // 1024, one block made in advance.
    KFCurveKeyBlockPool();
    // Frees the pooled blocks; blocks still handed out stay with their
    // holders.
    ~KFCurveKeyBlockPool();
    KFCurveKeyBlockPool(const KFCurveKeyBlockPool&) = delete;
    KFCurveKeyBlockPool& operator=(const KFCurveKeyBlockPool&) = delete;

private:
    // A first-in first-out queue of holder cells, each holding one block.
    struct Cell {
        void* block;
        Cell* next;
    };
    struct CellQueue {
        Cell* head = nullptr;
        Cell* tail = nullptr;
        bool IsEmpty() const { return head == nullptr; }
        void Push(Cell* cell);
        Cell* Pop();
        void FreeAll();
    };

    // A new cell holding the block; null when memory runs out.
    Cell* MakeCell(void* block);
    void FreeBlock(void* block);
    bool PoolOne();

    // Blocks waiting for reuse, all zero-filled.
    CellQueue free_;
    // One cell for each block handed out; what a cell points to is of no
    // meaning, the cells are kept to hold returned blocks.
    CellQueue inUse_;
    std::int32_t target_ = 1;
    std::int32_t blockSize_ = kBlockSize;
    std::int32_t pooled_ = 0;
};

}  // namespace rezida
