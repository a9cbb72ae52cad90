/*
 * Checks the two stores that key curves draw on: the pool of 1024-byte key blocks and the store of
 * attribute records. The tests reach them through their instances and through the curve's static
 * storage calls, and the shared count of bytes in use shows whether each block went to the pool or
 * the heap. The later tests take the stores away, make them again or run without them, because a
 * curve can outlive the stores it was built with.
 */
#include "animation/curves/kf_curve_stores.h"

#include <gtest/gtest.h>

#include <cstring>

#include "animation/curves/kf_curve.h"
#include "curve_test_support.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CurveTest;
using testing::Sec;

bool IsZeroFilled(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t n = 0; n < size; ++n) {
        if (bytes[n] != 0) return false;
    }
    return true;
}

using KeyStoresTest = CurveTest;

// The expected sizes are absolute, so the test relies on starting with fresh stores.
TEST_F(KeyStoresTest, FreshPoolHoldsOneBlockAndRecyclesUpToItsTarget) {
    KFCurveKeyBlockPool* pool = KFCurveKeyBlockPool::Instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Pooled(), 1);
    EXPECT_EQ(pool->Target(), 1);
    EXPECT_EQ(KFCurve::BlockSize(), 1024);
    // The block waiting in the pool counts as in use, although no caller holds it.
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 1024);

    void* a = pool->Allocate();
    void* b = pool->Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(IsZeroFilled(a, 1024));
    EXPECT_TRUE(IsZeroFilled(b, 1024));
    // The first block came from the pool and cost nothing new; the second came from the heap, so
    // 1024 + 1024 = 2048.
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 2048);
    // Dirty the block first, or the zero check after recycling would prove nothing.
    std::memset(a, 0x5A, 1024);
    pool->Release(a);
    pool->Release(b);
    // The target is 1, so one of the two returned blocks is kept and the other is freed: 2048
    // falls back to 1024.
    EXPECT_EQ(pool->Pooled(), 1);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 1024);
    // The pooled block was zeroed on its way back.
    void* again = pool->Allocate();
    EXPECT_TRUE(IsZeroFilled(again, 1024));
    pool->Release(again);
}

TEST_F(KeyStoresTest, PoolSizeMakesAndFreesBlocks) {
    // Purging first makes the byte counts absolute: 3 blocks are 3072 bytes, and lowering the size
    // to 1 frees two of them right away.
    KFCurve::PurgeBlockPool();
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 0);
    KFCurve::SetBlockPoolSize(3);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance()->Pooled(), 3);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 3072);
    KFCurve::SetBlockPoolSize(1);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance()->Pooled(), 1);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 1024);
}

TEST_F(KeyStoresTest, StorageOfThePoolSizeGoesThroughThePool) {
    const std::int32_t start = KFCurve::StorageBytesInUse();
    void* small = KFCurve::AllocateStorage(256);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(IsZeroFilled(small, 256));
    // 256 is not the block size, so the request goes past the pool and the count moves by exactly
    // 256.
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start + 256);
    KFCurve::FreeStorage(small, 256);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start);

    // Exactly the block size: the pooled block, no new heap bytes.
    void* block = KFCurve::AllocateStorage(1024);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance()->Pooled(), 0);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start);
    // The caller hands the size back, and 1024 is what sends the block to the pool. It must be the
    // size that was asked for.
    KFCurve::FreeStorage(block, 1024);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance()->Pooled(), 1);
    // A null block must leave the count alone, even though a size comes with it.
    KFCurve::FreeStorage(nullptr, 256);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start);
}

TEST_F(KeyStoresTest, AttributeStoreHandsOutZeroedRecordsAndOwnsTheDefault) {
    KFCurveKeyAttrStore* store = KFCurveKeyAttrStore::Instance();
    ASSERT_NE(store, nullptr);
    const KFCurveKeyAttr* standard = store->DefaultAttribute();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->flags, 0x2108u);
    EXPECT_EQ(standard->FloatWord(0), 0.0f);
    EXPECT_EQ(standard->FloatWord(1), 0.0f);
    EXPECT_EQ(standard->Half(2, 0), 3333);
    EXPECT_EQ(standard->Half(2, 1), 3333);
    EXPECT_EQ(standard->words[3], 0u);
    // The one reference is the store's own. The default is not counted among the live records.
    EXPECT_EQ(standard->referenceCount, 1);
    EXPECT_EQ(store->LiveRecords(), 0);

    KFCurveKeyAttr* record = store->Allocate();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(store->LiveRecords(), 1);
    record->flags = 0xFFFFFFFF;
    // The store takes the record back whatever its reference count says, and clears both fields
    // before handing it out again.
    record->referenceCount = 7;
    store->Release(record);
    EXPECT_EQ(store->LiveRecords(), 0);
    KFCurveKeyAttr* recycled = store->Allocate();
    EXPECT_EQ(recycled->flags, 0u);
    EXPECT_EQ(recycled->referenceCount, 0);
    store->Release(recycled);
}

TEST_F(KeyStoresTest, CurvesReturnEveryBlockAndRecord) {
    const std::int32_t start = KFCurve::StorageBytesInUse();
    {
        testing::CurvePtr curve = testing::NewCurve();
        // At 42 keys a block, 200 keys need five blocks (199 / 42 = 4 for the last), so the curve
        // must go beyond the one pooled block.
        for (int i = 0; i < 200; ++i) {
            curve->AddKey(Sec(i), testing::Record(i, static_cast<float>(i % 7), testing::kUserCubic,
                                                  static_cast<float>(i), 0.0f));
        }
        EXPECT_GT(KFCurveKeyAttrStore::Instance()->LiveRecords(), 0);
        EXPECT_GT(KFCurve::StorageBytesInUse(), start);
    }
    EXPECT_EQ(KFCurveKeyAttrStore::Instance()->LiveRecords(), 0);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start);
}

TEST_F(KeyStoresTest, CurveOutlivingTheStoresFreesItsStorageSafely) {
    testing::CurvePtr curve = testing::CurveOf({{0, 1.0f}, {1, 2.0f}, {2, 3.0f}});
    curve->AddKey(Sec(3), testing::Record(3, 0.0f, testing::kUserCubic, 5.0f));
    KFCurve::ReleaseStores();
    // The count drops to 0 although the curve still holds its table and block.
    EXPECT_EQ(KFCurve::StorageBytesInUse(), 0);
    // Keys sharing the default attribute still read it.
    EXPECT_EQ(curve->KeyFlags(0), 0x2108u);
    // The curve now gives up its keys and its own record with no store to return them to.
    curve.reset();
    KFCurve::CreateStores();
}

TEST_F(KeyStoresTest, TheDefaultAttributeIsNeverEditedInPlace) {
    testing::CurvePtr curve = testing::NewCurve();
    curve->AppendKey(Sec(0), 1.0f);
    curve->AppendKey(Sec(1), 2.0f);
    // Stores made again while the curve lives: the default's count no longer
    // counts the curve's keys.
    KFCurve::ReleaseStores();
    KFCurve::CreateStores();
    const KFCurveKeyAttr* standard = KFCurveKeyAttrStore::Instance()->DefaultAttribute();
    ASSERT_EQ(curve->KeyAttribute(0), standard);
    // Two keys point at the default, yet its count is 1. An edit that judged sharing by the count
    // alone would write into the default, so it has to recognise the default itself.
    ASSERT_EQ(standard->referenceCount, 1);
    curve->SetDataWord(0, 0, 5.0f);
    curve->SetTangentMode(1, KFCurveKeyAttr::TangeantUser);
    EXPECT_NE(curve->KeyAttribute(0), standard);
    EXPECT_EQ(curve->KeyAttribute(0)->FloatWord(0), 5.0f);
    EXPECT_EQ(standard->FloatWord(0), 0.0f);
    EXPECT_EQ(standard->flags, 0x2108u);
}

TEST_F(KeyStoresTest, StoresSurviveARepeatedCreate) {
    KFCurveKeyAttrStore* store = KFCurveKeyAttrStore::Instance();
    KFCurveKeyBlockPool* pool = KFCurveKeyBlockPool::Instance();
    KFCurve::CreateStores();
    // Pointers taken before a repeated create must stay good, so the stores are kept and not
    // rebuilt.
    EXPECT_EQ(KFCurveKeyAttrStore::Instance(), store);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance(), pool);
}

TEST(KeyStoresWithoutStores, CurvesStillWorkWithoutRecords) {
    // No manager, so no stores: keys get no attribute records but nothing
    // breaks.
    testing::CurvePtr curve = testing::NewCurve();
    EXPECT_EQ(curve->AppendKey(Sec(0), 1.0f), 0);
    EXPECT_EQ(curve->AddKey(Sec(1), testing::Record(1, 2.0f, testing::kLinear)), 1);
    EXPECT_EQ(curve->KeyCount(), 2);
    // Second 5 lies past the last key, so the constant extrapolation holds that key's value.
    EXPECT_EQ(curve->Evaluate(Sec(5)), 2.0f);
}

}  // namespace
}  // namespace rezida
