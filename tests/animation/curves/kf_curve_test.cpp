/*
 * Checks how a key curve stores its keys, shares attribute records between them, reports changes
 * and copies itself. Keys lie in blocks of 42 reached through a table, and each key points at a
 * reference-counted record that equal neighbours may share until an edit splits it. Changes
 * collect in one pending entry, which goes to the listeners at once, at the end of the outermost
 * batch, or when immediate sending is turned back on. The tests read the record pointers,
 * reference counts and byte counts directly, so they depend on when records are shared as well as
 * on the values.
 */
#include "animation/curves/kf_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/curves/kf_curve_stores.h"
#include "curve_test_support.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CurveOf;
using testing::CurvePtr;
using testing::CurveTest;
using testing::kAutoCubic;
using testing::kLinear;
using testing::kUserCubic;
using testing::ListenerLog;
using testing::NewCurve;
using testing::Record;
using testing::Sec;

using KeyCurveStorageTest = CurveTest;

// Each key gets a record of its own: a user slope equal to its index.
CurvePtr DistinctKeys(int count) {
    CurvePtr curve = NewCurve();
    for (int i = 0; i < count; ++i) {
        // The slopes differ, so a merge finds no equal neighbours here and the key index can be
        // read back from word 0.
        curve->AddKey(Sec(i), Record(i, 0.0f, kUserCubic, static_cast<float>(i)));
    }
    return curve;
}

TEST_F(KeyCurveStorageTest, NewCurveHasTheDocumentedDefaults) {
    CurvePtr curve = NewCurve();
    ASSERT_NE(curve, nullptr);
    float color[3];
    curve->Color(color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[2], 1.0f);
    EXPECT_EQ(curve->DefaultValue(), 0.0f);
    EXPECT_EQ(curve->PreExtrapolation(), ExtrapolationConstant);
    EXPECT_EQ(curve->PostExtrapolation(), ExtrapolationConstant);
    EXPECT_EQ(curve->PreExtrapolationCount(), 0);
    EXPECT_EQ(curve->PostExtrapolationCount(), 0);
    EXPECT_EQ(curve->MergeThreshold(), 16);
    EXPECT_EQ(curve->CurveFlags(), 3u);
    // A new curve owns no table and no blocks; -1 as the last block index says the same.
    EXPECT_EQ(curve->BlockTable(), nullptr);
    EXPECT_EQ(curve->LastBlockIndex(), -1);
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_TRUE(curve->IsStorageConsistent());
    EXPECT_FALSE(curve->HasValueMemo());
}

TEST_F(KeyCurveStorageTest, ReservingGrowsTheTableInStepsOf1344Keys) {
    CurvePtr curve = NewCurve();
    const std::int32_t start = KFCurve::StorageBytesInUse();
    ASSERT_TRUE(curve->ReserveKeys(1, false));
    // One step of the table has room for 32 blocks of 42 keys, 32 * 42 = 1344. Only the first
    // block exists so far, since one key was asked for.
    EXPECT_EQ(curve->KeyCapacity(), 1344);
    EXPECT_EQ(curve->LastBlockIndex(), 0);
    // A 256-byte table from the heap; the block is the pool's prepared one.
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start + 256);
    EXPECT_TRUE(curve->IsStorageConsistent());

    // Key 1345 has index 1344, and 1344 / 42 = 32, the first block of the second table step. All
    // blocks up to that one are made, not just the last.
    ASSERT_TRUE(curve->ReserveKeys(1345, false));
    EXPECT_EQ(curve->KeyCapacity(), 2688);
    EXPECT_EQ(curve->LastBlockIndex(), 32);
    for (int b = 0; b <= 32; ++b) EXPECT_NE(curve->BlockTable()[b], nullptr) << b;
    // The entry after the last block must be null.
    EXPECT_EQ(curve->BlockTable()[33], nullptr);
    EXPECT_TRUE(curve->IsStorageConsistent());

    curve->ClearKeys();
    EXPECT_EQ(curve->BlockTable(), nullptr);
    EXPECT_EQ(curve->LastBlockIndex(), -1);
    EXPECT_EQ(KFCurve::StorageBytesInUse(), start);
}

TEST_F(KeyCurveStorageTest, CompactFreesBlocksPastTheLastKeyAndShrinksTheTable) {
    CurvePtr curve = DistinctKeys(100);
    // 3000 keys round up to three table steps, 4032 keys.
    ASSERT_TRUE(curve->ReserveKeys(3000, false));
    EXPECT_EQ(curve->KeyCapacity(), 3 * 1344);
    curve->Compact();
    EXPECT_EQ(curve->KeyCapacity(), 1344);
    // The last key has index 99 and 99 / 42 = 2, so blocks 0 to 2 stay. The table shrinks to one
    // step, and the keys must survive that move.
    EXPECT_EQ(curve->LastBlockIndex(), 2);
    EXPECT_TRUE(curve->IsStorageConsistent());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(curve->KeyAttribute(i)->FloatWord(0), static_cast<float>(i));
    EXPECT_EQ(curve->KeyTime(99), Sec(99));
}

TEST_F(KeyCurveStorageTest, DataWordsEncodeWeightsWithClampAndVelocitiesWithout) {
    struct Case {
        int word;
        float value;
        std::int16_t stored;
    };
    // Values are scaled by 9999 and cut toward zero: 0.3333 gives 3332.67, stored as 3332, and
    // -0.5 gives -4999. Weights are held between 1 and 9899, while a velocity of 2.0 passes
    // unclamped as 19998.
    const Case cases[] = {
        {KFCurveKeyAttr::RightWeight, 1.5f, 9899},    {KFCurveKeyAttr::NextLeftWeight, 0.0f, 1},
        {KFCurveKeyAttr::RightWeight, 0.3333f, 3332}, {KFCurveKeyAttr::RightVelocity, -0.5f, -4999},
        {KFCurveKeyAttr::NextLeftVelocity, 2.0f, 19998},
    };
    for (const Case& c : cases) {
        KFCurveKeyAttr record;
        KFCurve::SetDataWordAt(record, c.word, c.value);
        // Data indices below 4 share word 2 and the later ones share word 3; the lowest bit of the
        // index picks the half. Writing one half must not disturb its partner.
        const int word = c.word < 4 ? 2 : 3;
        EXPECT_EQ(record.Half(word, c.word % 2), c.stored) << c.word << " " << c.value;
        EXPECT_EQ(record.Half(word, 1 - c.word % 2), 0) << "the other half stays";
    }
    // Slopes take a whole float word, so they come back exactly, without scaling.
    KFCurveKeyAttr record;
    KFCurve::SetDataWordAt(record, KFCurveKeyAttr::NextLeftSlope, -2.5f);
    EXPECT_EQ(record.FloatWord(1), -2.5f);
}

TEST_F(KeyCurveStorageTest, AttributeEqualityIsFloatEqualityOfEveryWord) {
    KFCurveKeyAttr a;
    KFCurveKeyAttr b;
    a.flags = b.flags = 0x408;
    a.SetFloatWord(0, 0.0f);
    // Zero and minus zero differ in their bits but are equal as floats, so comparing raw memory
    // would give the wrong answer here.
    b.SetFloatWord(0, -0.0f);
    EXPECT_TRUE(a.ContentEquals(b));
    a.SetFloatWord(1, std::numeric_limits<float>::quiet_NaN());
    // The bits are copied, yet NaN equals nothing, so a record holding one is not even equal to
    // itself.
    b.words[1] = a.words[1];
    EXPECT_FALSE(a.ContentEquals(b));
    EXPECT_FALSE(a.ContentEquals(a));
    b.SetFloatWord(1, 1.0f);
    a.SetFloatWord(1, 1.0f);
    // The words all match again by now, so the flags alone decide.
    b.flags = 0x808;
    EXPECT_FALSE(a.ContentEquals(b));
}

TEST_F(KeyCurveStorageTest, MergingSharesEqualNeighboursAndTheDefault) {
    CurvePtr curve = NewCurve();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Keys 0-2 equal, 3 equal to the store's default, 4-5 equal but NaN.
    const float slopes[] = {2.0f, 2.0f, 2.0f, 0.0f, nan, nan};
    for (int i = 0; i < 6; ++i) {
        // Automatic flags with a zero slope give key 3 the contents of the store's default, so the
        // merge drops its record and points it there.
        const std::uint32_t flags = i == 3 ? kAutoCubic : kUserCubic;
        curve->AddKey(Sec(i), Record(i, 0.0f, flags, slopes[i]));
    }
    curve->MergeEqualAttributes(0, 5);
    EXPECT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(1));
    EXPECT_EQ(curve->KeyAttribute(1), curve->KeyAttribute(2));
    // One reference for each key that shares the record.
    EXPECT_EQ(curve->KeyAttribute(0)->referenceCount, 3);
    EXPECT_EQ(curve->KeyAttribute(3), KFCurveKeyAttrStore::Instance()->DefaultAttribute());
    EXPECT_NE(curve->KeyAttribute(4), curve->KeyAttribute(5));
    // One record for keys 0 to 2 and one each for the two NaN keys; the default is not counted.
    EXPECT_EQ(KFCurveKeyAttrStore::Instance()->LiveRecords(), 3);
}

TEST_F(KeyCurveStorageTest, ClosingABatchMergesOnlyAboveTheThreshold) {
    for (const int keys : {16, 17}) {
        CurvePtr curve = NewCurve();
        // Adding keys with equal attributes does not share their records; that waits for a merge.
        for (int i = 0; i < keys; ++i) curve->AddKey(Sec(i), Record(i, 0.0f, kUserCubic, 1.0f));
        curve->ModifyBegin();
        // The value has to leave 1.0 and come back, so that the batch records an attribute change
        // while the contents end up equal to the neighbour's.
        curve->SetDataWord(keys - 1, 0, 1.5f);
        curve->SetDataWord(keys - 1, 0, 1.0f);  // back to its neighbour's value: event 0x8010
        curve->ModifyEnd();
        const bool merged = curve->KeyAttribute(keys - 1) == curve->KeyAttribute(keys - 2);
        // The threshold starts at 16 and must be exceeded: 16 keys stay unmerged, 17 are merged.
        EXPECT_EQ(merged, keys == 17) << keys;
    }
}

TEST_F(KeyCurveStorageTest, MergeThresholdHasAFloorOfTwo) {
    CurvePtr curve = NewCurve();
    curve->SetMergeThreshold(0);
    // Smaller values are raised to 2 rather than refused.
    EXPECT_EQ(curve->MergeThreshold(), 2);
    curve->SetMergeThreshold(40);
    EXPECT_EQ(curve->MergeThreshold(), 40);
}

TEST_F(KeyCurveStorageTest, PendingChangesKeepAWholeCurveChange) {
    ListenerLog log;
    CurvePtr curve = DistinctKeys(8);
    ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &log));
    curve->ModifyBegin();
    // Index -1 stands for the whole curve. Later key changes must not narrow it, so the first
    // index stays -1 while the last index still rises to 5.
    curve->NotifyChange(KFCurveEventDefaultValue, -1);
    curve->NotifyChange(KFCurveEventKeyValue, 5);
    curve->NotifyChange(KFCurveEventKeyTime, 2);
    EXPECT_EQ(curve->PendingChanges().firstIndex, -1);
    EXPECT_EQ(curve->PendingChanges().lastIndex, 5);
    EXPECT_EQ(curve->PendingChanges().count, 3);
    EXPECT_TRUE(log.calls.empty());
    curve->ModifyEnd();
    ASSERT_EQ(log.calls.size(), 1u);
    // The events are combined bit by bit: key value and key time give 0x6010, and the default
    // value adds the lowest bit.
    EXPECT_EQ(log.calls[0].changes.events, 0x6011);
    EXPECT_EQ(curve->PendingChanges().count, 0);
    EXPECT_EQ(curve->PendingChanges().firstIndex, -1);

    // Key changes alone narrow to the keys touched.
    curve->ModifyBegin();
    curve->NotifyChange(KFCurveEventKeyValue, 6);
    curve->NotifyChange(KFCurveEventKeyValue, 3);
    // The range is the lowest and highest index touched, whatever order they came in.
    EXPECT_EQ(curve->PendingChanges().firstIndex, 3);
    EXPECT_EQ(curve->PendingChanges().lastIndex, 6);
    curve->ModifyEnd();
    curve->RemoveListener(&ListenerLog::Listen, &log);
}

TEST_F(KeyCurveStorageTest, ChangeCounterCountsSelectionApartFromKeys) {
    CurvePtr curve = DistinctKeys(3);
    const std::uint32_t start = curve->ChangeCount();
    curve->SelectAllKeys();
    curve->HideAllTangents();
    // Selection and tangent display count in the upper 16 bits, so two such changes add 2 *
    // 0x10000. The two value changes that follow add 2 in the lower half, which is the part the
    // key change count returns.
    EXPECT_EQ(curve->ChangeCount() - start, 0x20000u);
    curve->SetKeyValue(0, 4.0f);
    curve->SetKeyValue(1, 5.0f);
    EXPECT_EQ(curve->ChangeCount() - start, 0x20002u);
    EXPECT_EQ(curve->KeyChangeCount(), (start + 2) & 0xFFFF);
}

TEST_F(KeyCurveStorageTest, BatchesSendOnceAndImmediateSendingCanBeDeferred) {
    ListenerLog log;
    ListenerLog other;
    CurvePtr curve = DistinctKeys(3);
    ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &log));
    // Both listeners use the same function and differ only in their data pointer, so adding and
    // removing must go by the pair.
    ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &other));
    curve->SetKeyValue(0, 1.0f);
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(other.calls.size(), 1u);

    // Two batches are open, so the depth is 2, and nothing is sent until the second close brings
    // it back to 0.
    curve->ModifyBegin();
    curve->ModifyBegin();
    curve->SetKeyValue(1, 1.0f);
    curve->ModifyEnd();
    EXPECT_EQ(log.calls.size(), 1u) << "an inner bracket sends nothing";
    curve->SetKeyTime(2, Sec(7));
    curve->ModifyEnd();
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1].changes.events, 0x6010);
    // One range covers both edits, key 1's value and key 2's time.
    EXPECT_EQ(log.calls[1].changes.firstIndex, 1);
    EXPECT_EQ(log.calls[1].changes.lastIndex, 2);
    EXPECT_EQ(log.calls[1].curve, curve.get());

    // With immediate sending off, a change waits even outside a batch. Turning it on again sends
    // what has gathered.
    curve->SetImmediateNotify(false);
    curve->SetDefaultValue(3.0f);
    EXPECT_EQ(log.calls.size(), 2u);
    curve->SetImmediateNotify(true);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2].changes.events, KFCurveEventDefaultValue);

    curve->SetImmediateNotify(false);
    curve->SetDefaultValue(4.0f);
    // Discarding empties the pending entry, so turning immediate sending on finds nothing to send.
    curve->DiscardPendingChanges();
    curve->SetImmediateNotify(true);
    EXPECT_EQ(log.calls.size(), 3u);

    curve->RemoveListener(&ListenerLog::Listen, &log);
    curve->SetKeyValue(0, 2.0f);
    EXPECT_EQ(log.calls.size(), 3u);
    // One call for the first edit, one for the batch, one for the deferred default and one for the
    // edit made after the first listener left.
    EXPECT_EQ(other.calls.size(), 4u);
    curve->RemoveListener(&ListenerLog::Listen, &other);

    // An unmatched close only leaves the depth negative.
    curve->ModifyEnd();
    EXPECT_EQ(curve->BatchDepth(), -1);
    EXPECT_EQ(curve->CurveFlags() & KFCurve::SendAtOnce, KFCurve::SendAtOnce);
}

TEST_F(KeyCurveStorageTest, DestroyingACurveTellsItsListeners) {
    // The log is declared outside the block because the curve calls it while being destroyed.
    ListenerLog log;
    {
        CurvePtr curve = DistinctKeys(2);
        ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &log));
    }
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().changes.events & KFCurveEventDestroyed, KFCurveEventDestroyed);
    // The destruction is reported for the whole curve, hence index -1.
    EXPECT_EQ(log.calls.back().changes.firstIndex, -1);
}

TEST_F(KeyCurveStorageTest, CloneCopiesKeysOnlyForTheUnboundedSpan) {
    CurvePtr source = CurveOf({{0, 1.0f}, {1, 3.0f}, {2, 2.0f}});
    source->SetDefaultValue(7.0f);
    source->SetUserTag(12);
    source->SetPostExtrapolation(ExtrapolationRepetition);

    // A bounded span yields the curve's settings without its keys, and the extrapolation stays at
    // the constant default.
    CurvePtr bounded(source->Clone(Sec(0), Sec(1)));
    ASSERT_NE(bounded, nullptr);
    EXPECT_EQ(bounded->KeyCount(), 0);
    EXPECT_EQ(bounded->DefaultValue(), 7.0f);
    EXPECT_EQ(bounded->UserTag(), 12);
    EXPECT_EQ(bounded->PostExtrapolation(), ExtrapolationConstant);

    CurvePtr whole(source->Clone(FbxTimeValue(KFCurve::kMinusInfinite),
                                 FbxTimeValue(KFCurve::kPlusInfinite)));
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->KeyCount(), 3);
    EXPECT_EQ(whole->PostExtrapolation(), ExtrapolationRepetition);
    // The times lie before the first key, between keys and past the last one, where 2.7 depends on
    // the copied repetition.
    for (double t : {-1.0, 0.3, 1.5, 2.7}) EXPECT_EQ(whole->Evaluate(Sec(t)), source->Evaluate(Sec(t)));
    // The copy shares the source's records until one side edits them.
    EXPECT_EQ(whole->KeyAttribute(1), source->KeyAttribute(1));
    // The edit gives the copy a record of its own, so the source keeps its slope of 0.
    whole->SetDataWord(1, 0, 50.0f);
    EXPECT_NE(whole->KeyAttribute(1), source->KeyAttribute(1));
    EXPECT_EQ(source->KeyAttribute(1)->FloatWord(0), 0.0f);
    EXPECT_EQ(whole->KeyAttribute(1)->FloatWord(0), 50.0f);
}

TEST_F(KeyCurveStorageTest, UnselectingSplitsASharedSelectedRecord) {
    CurvePtr curve = DistinctKeys(3);
    for (int i = 0; i < 3; ++i) curve->SetDataWord(i, 0, 1.0f);
    curve->MergeEqualAttributes(0, 1);
    // The merge was asked for keys 0 to 1 but also took in key 2, since it compares the last key
    // of the range with its neighbour.
    ASSERT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(2));
    curve->SelectAllKeys();
    EXPECT_EQ(curve->SelectedKeyCount(), 3);
    curve->UnselectAllKeys();
    EXPECT_EQ(curve->SelectedKeyCount(), 0);
    // The contents are equal again, but unselecting leaves each key with its own record. Sharing
    // returns only through another merge.
    EXPECT_NE(curve->KeyAttribute(0), curve->KeyAttribute(1));
    EXPECT_NE(curve->KeyAttribute(1), curve->KeyAttribute(2));
    EXPECT_NE(curve->KeyAttribute(0), curve->KeyAttribute(2));
}

TEST_F(KeyCurveStorageTest, SettingAnAttributePastTheEndGrowsWithDefaultKeys) {
    ListenerLog log;
    CurvePtr curve = DistinctKeys(2);
    ASSERT_TRUE(curve->AddListener(&ListenerLog::Listen, &log));
    KFCurveKeyAttr contents;
    contents.flags = KFCurveKeyAttr::Linear;
    // The curve has two keys, so index 4 leaves a gap: keys 2 and 3 are made with the default
    // attribute, and key 4 gets the contents.
    curve->SetKeyAttribute(4, contents);
    ASSERT_EQ(curve->KeyCount(), 5);
    const KFCurveKeyAttr* standard = KFCurveKeyAttrStore::Instance()->DefaultAttribute();
    EXPECT_EQ(curve->KeyAttribute(2), standard);
    EXPECT_EQ(curve->KeyAttribute(3), standard);
    // The store's own reference plus one for each of the two filler keys.
    EXPECT_EQ(standard->referenceCount, 3);
    EXPECT_EQ(curve->KeyFlags(4), KFCurveKeyAttr::Linear);
    // Sent at once: one notification for the old count, one for the new key.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].changes.events, KFCurveEventKeyAdded);
    // Index 2 is the old key count, where the growth began.
    EXPECT_EQ(log.calls[0].changes.firstIndex, 2);
    EXPECT_EQ(log.calls[1].changes.firstIndex, 4);
    EXPECT_EQ(log.calls[1].changes.lastIndex, 4);

    // Equal contents change nothing and send nothing.
    curve->SetKeyAttribute(4, contents);
    EXPECT_EQ(log.calls.size(), 2u);
    curve->RemoveListener(&ListenerLog::Listen, &log);
}

TEST_F(KeyCurveStorageTest, KeyBlocksAreCopiedWithRecordsOfTheCurvesOwn) {
    CurvePtr source = DistinctKeys(50);
    for (int i = 10; i < 20; ++i) source->SetDataWord(i, 0, 3.0f);
    // Key 30 carries the default's contents, and even so the copy must not end up with the
    // source's record for it.
    source->SetKeyAttribute(30, *KFCurveKeyAttrStore::Instance()->DefaultAttribute());
    CurvePtr copy = NewCurve();
    // The raw table is read as an array of block pointers, so it must hold blocks for all 50 keys;
    // here that is two.
    copy->SetKeyBlocks(reinterpret_cast<const KFCurve::KeyBlock* const*>(source->BlockTable()), 50);
    ASSERT_EQ(copy->KeyCount(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(copy->KeyTime(i), source->KeyTime(i));
        EXPECT_NE(copy->KeyAttribute(i), source->KeyAttribute(i)) << i;
        EXPECT_TRUE(copy->KeyAttribute(i)->ContentEquals(*source->KeyAttribute(i))) << i;
    }
    EXPECT_EQ(copy->KeyAttribute(10), copy->KeyAttribute(19));
    // Ten equal neighbours share one new record. Key 3 has a slope of 3 as well but does not lie
    // next to them, so it is not in the count.
    EXPECT_EQ(copy->KeyAttribute(10)->referenceCount, 10);
    // The copy must stand without the source, whose records may now be gone.
    source.reset();
    EXPECT_EQ(copy->KeyAttribute(5)->FloatWord(0), 5.0f);
}

TEST_F(KeyCurveStorageTest, StorageFailuresLeaveAConsistentCurveAndNoLeak) {
    testing::ForEachFailedAllocation([] {
        CurvePtr curve = NewCurve();
        // The failing allocation can be the curve itself, which leaves nothing to check.
        if (curve == nullptr) return;
        // 90 keys need three blocks, which gives failures a chance to strike while the storage
        // grows as well as at the start.
        for (int i = 0; i < 90; ++i) curve->AddKey(Sec(i), Record(i, 1.0f, kLinear));
        EXPECT_TRUE(curve->IsStorageConsistent());
        // A failed add may leave fewer than 90 keys, but those present must stay in strictly
        // rising time order.
        for (int i = 1; i < curve->KeyCount(); ++i) EXPECT_LT(curve->KeyTime(i - 1), curve->KeyTime(i));
        curve->Compact();
        EXPECT_TRUE(curve->IsStorageConsistent());
    });
}

}  // namespace
}  // namespace rezida
