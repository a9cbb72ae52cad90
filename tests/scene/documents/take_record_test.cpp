/*
 * Checks that a take record behaves as a value: its defaults, copy construction, assignment, and
 * copying while allocations fail. The layer entries are reached by pointer and each record has its
 * own, so most of the care goes to that list and not to the plain fields.
 */
#include "scene/documents/take_record.h"

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Builds a record whose entry i has the text "layer" followed by i and the value 100 + i: a count
// of 2 gives layer0 with 100 and layer1 with 101. The layer index is independent of the count, so
// 4 can be stored with two entries.
FbxTakeRecord RecordWithEntries(int count, int layerIndex) {
    FbxTakeRecord record;
    for (int i = 0; i < count; ++i) {
        const FbxCharString text = FbxCharString("layer") + FbxCharString::FromInt(i);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(record.AppendLayerEntry(text.Text(), 100 + i));
    }
    record.StoreLayerIndex(layerIndex);
    return record;
}

TEST(FbxTakeRecord, Defaults) {
    const FbxTakeRecord record;
    EXPECT_STREQ(record.name.Text(), "");
    EXPECT_STREQ(record.importName.Text(), "");
    EXPECT_STREQ(record.description.Text(), "");
    EXPECT_TRUE(record.selected);
    for (const FbxTimeValue& time : {record.localStart, record.localStop, record.referenceStart,
                                     record.referenceStop, record.importOffset}) {
        EXPECT_EQ(time.Ticks(), 0);
    }
    EXPECT_EQ(record.importOffsetType, 1);
    EXPECT_EQ(record.LayerEntryCount(), 0);
    EXPECT_EQ(record.LayerIndex(), -1);
}

TEST(FbxTakeRecord, CopyTakesEveryFieldAndSeparateLayerEntries) {
    // Every field gets a value other than its default, and the times run from 1 to 5, so a skipped
    // field or two swapped times show up in the copy.
    FbxTakeRecord source = RecordWithEntries(2, 4);
    source.name = "Take 001";
    source.importName = "Take 001";
    source.description = "walk";
    source.selected = false;
    source.localStart = FbxTimeValue(1);
    source.localStop = FbxTimeValue(2);
    source.referenceStart = FbxTimeValue(3);
    source.referenceStop = FbxTimeValue(4);
    source.importOffset = FbxTimeValue(5);
    source.importOffsetType = 7;

    const FbxTakeRecord copy(source);
    EXPECT_STREQ(copy.name.Text(), "Take 001");
    EXPECT_STREQ(copy.importName.Text(), "Take 001");
    EXPECT_STREQ(copy.description.Text(), "walk");
    EXPECT_FALSE(copy.selected);
    EXPECT_EQ(copy.localStart.Ticks(), 1);
    EXPECT_EQ(copy.localStop.Ticks(), 2);
    EXPECT_EQ(copy.referenceStart.Ticks(), 3);
    EXPECT_EQ(copy.referenceStop.Ticks(), 4);
    EXPECT_EQ(copy.importOffset.Ticks(), 5);
    EXPECT_EQ(copy.importOffsetType, 7);
    EXPECT_EQ(copy.LayerIndex(), 4);
    ASSERT_EQ(copy.LayerEntryCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Different addresses with equal contents: the entries were duplicated, not shared.
        EXPECT_NE(copy.LayerEntryAt(i), source.LayerEntryAt(i));
        EXPECT_STREQ(copy.LayerEntryAt(i)->text.Text(), source.LayerEntryAt(i)->text.Text());
        EXPECT_EQ(copy.LayerEntryAt(i)->value, 100 + i);
    }
    // Positions just outside the list, the count itself and -1, give null.
    EXPECT_EQ(copy.LayerEntryAt(2), nullptr);
    EXPECT_EQ(copy.LayerEntryAt(-1), nullptr);
}

TEST(FbxTakeRecord, AssignmentReplacesTheLayerList) {
    // The target starts with more entries than the source, 3 against 2, so a leftover entry or an
    // append, which would make 5, fails the count.
    FbxTakeRecord target = RecordWithEntries(3, 1);
    const FbxTakeRecord source = RecordWithEntries(2, 9);
    target = source;
    ASSERT_EQ(target.LayerEntryCount(), 2);
    EXPECT_STREQ(target.LayerEntryAt(1)->text.Text(), "layer1");
    EXPECT_EQ(target.LayerIndex(), 9);

    // Self-assignment keeps everything.
    const FbxTakeRecord& alias = target;
    // Source and target are the same object here; clearing the list before reading it would lose
    // both entries.
    target = alias;
    ASSERT_EQ(target.LayerEntryCount(), 2);
    EXPECT_STREQ(target.LayerEntryAt(0)->text.Text(), "layer0");
    target.CopyLayerInfo(alias);
    EXPECT_EQ(target.LayerEntryCount(), 2);
}

TEST(FbxTakeRecord, CopyUnderFailingAllocationsLeaksNothing) {
    // Built before the failures start, so the source itself is complete with three entries.
    const FbxTakeRecord source = RecordWithEntries(3, 2);
    testing::ForEachFailedAllocation([&] {
        FbxTakeRecord copy(source);
        // A failed allocation may cost the copy some entries, but the layer index is a plain
        // number and has to arrive regardless.
        EXPECT_LE(copy.LayerEntryCount(), 3);
        EXPECT_EQ(copy.LayerIndex(), 2);
    });
}

}  // namespace
}  // namespace rezida
