/*
 * Checks the editing operations of the key curve: adding, replacing, moving and removing keys, and
 * changing their values, tangents, weights and flags. Keys sit in blocks of 42 and point to
 * attribute records that several keys may share, so an edit must carry records along when keys
 * shift and copy a shared record before writing to it. A key's record holds its own right tangent
 * and the left tangent of the key after it, which is why removals have to rescue the left side of
 * the next key. The fixture creates the stores before a test and releases them after it, so the
 * curves are locals that are gone by then.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_stores.h"
#include "curve_test_support.h"

namespace rezida {
namespace {

using testing::CurveOf;
using testing::CurvePtr;
using testing::CurveTest;
using testing::kAutoCubic;
using testing::kLinear;
using testing::kUserCubic;
using testing::NewCurve;
using testing::Record;
using testing::Sec;

using KeyCurveEditTest = CurveTest;

// The break bit lets the two sides of a key have different slopes. Without it, setting the left
// derivative of a user key changes the right one as well.
constexpr std::uint32_t kUserBroken = kUserCubic | KFCurveKeyAttr::GenericBreak;

// Keys at 0, 1, 2, ... seconds with user tangents whose slopes tell them
// apart: key i has right slope i and next-left slope -i.
CurvePtr UserKeys(int count) {
    CurvePtr curve = NewCurve();
    for (int i = 0; i < count; ++i) {
        // Key 3, for example, gets value 9, right slope 3 and the slope -3 that belongs to the
        // left side of key 4. As the right slopes all differ, no two of these keys can share a
        // record, and a key can be recognised after it has moved.
        curve->AddKey(Sec(i), Record(i, static_cast<float>(i * i), kUserBroken, static_cast<float>(i),
                                     static_cast<float>(-i)));
    }
    return curve;
}

TEST_F(KeyCurveEditTest, AddingKeysKeepsThemInTimeOrder) {
    CurvePtr curve = CurveOf({{1, 1.0f}, {2, 2.0f}, {3, 3.0f}}, kLinear);
    int cache = -1;
    // A key already exists at 2 s, so its contents are replaced: the count stays 3 and the index
    // returned is that of the existing key.
    EXPECT_EQ(curve->AddKey(Sec(2), Record(2, 9.0f, kLinear), &cache), 1);
    EXPECT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyValue(1), 9.0f);
    EXPECT_EQ(curve->AddKey(Sec(0), Record(0, 0.0f, kLinear), &cache), 0);
    EXPECT_EQ(cache, 0);
    // The keys are now at 0, 1, 2 and 3 s, so 2.5 s belongs at index 3. The cache starts at -1 and
    // is left holding the index of the key just added, ready for the next call.
    EXPECT_EQ(curve->AddKey(Sec(2.5), Record(2.5, 5.0f, kLinear), &cache), 3);
    EXPECT_EQ(cache, 3);
    ASSERT_EQ(curve->KeyCount(), 5);
    const double times[] = {0, 1, 2, 2.5, 3};
    const float values[] = {0, 1, 9, 5, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(curve->KeyTime(i), Sec(times[i]));
        EXPECT_EQ(curve->KeyValue(i), values[i]);
    }
}

TEST_F(KeyCurveEditTest, InsertingIntoAFullBlockCarriesTheLastKeyIntoTheNextBlock) {
    // 42 keys exactly fill the first block, so the next insertion needs a second one.
    CurvePtr curve = UserKeys(42);
    ASSERT_EQ(curve->LastBlockIndex(), 0);
    EXPECT_EQ(curve->AddKey(Sec(40.5), Record(40.5, -1.0f, kLinear)), 41);
    ASSERT_EQ(curve->KeyCount(), 43);
    ASSERT_EQ(curve->LastBlockIndex(), 1);
    // The new key takes slot 41, the last of block 0, and the key that was there moves to slot 0
    // of block 1. Its attribute record must move with it, which the slope of 41 read further down
    // confirms.
    const KFCurveKey& carried = curve->BlockTable()[1]->keys[0];
    EXPECT_EQ(carried.time, Sec(41));
    EXPECT_EQ(carried.value, 41.0f * 41.0f);
    EXPECT_EQ(curve->KeyTime(41), Sec(40.5));
    EXPECT_EQ(curve->KeyAttribute(42)->FloatWord(0), 41.0f);
    EXPECT_TRUE(curve->IsStorageConsistent());

    // Many insertions at the front walk keys across every block.
    for (int k = 1; k <= 100; ++k) curve->AddKey(Sec(-k), Record(-k, 0.0f, kLinear));
    ASSERT_EQ(curve->KeyCount(), 143);
    for (int i = 1; i < 143; ++i) ASSERT_LT(curve->KeyTime(i - 1), curve->KeyTime(i)) << i;
    // 43 keys and 100 insertions make 143, spread over four blocks. The last key is still the one
    // first added at 41 s, with its own record after 100 shifts.
    EXPECT_EQ(curve->KeyAttribute(142)->FloatWord(0), 41.0f);
}

TEST_F(KeyCurveEditTest, SetKeyRefusesATimeOutOfOrder) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    // The new time must lie strictly between the neighbours at 0 and 2 s; being equal to either is
    // refused, and the key keeps its old value.
    EXPECT_FALSE(curve->SetKey(1, Record(0, 5.0f, kLinear)));
    EXPECT_FALSE(curve->SetKey(1, Record(2, 5.0f, kLinear)));
    EXPECT_EQ(curve->KeyValue(1), 1.0f);
    EXPECT_TRUE(curve->SetKey(1, Record(1.5, 5.0f, kLinear)));
    EXPECT_EQ(curve->KeyTime(1), Sec(1.5));
    EXPECT_EQ(curve->KeyFlags(1), kLinear);
    // Past the end the curve grows, with default keys in between.
    EXPECT_TRUE(curve->SetKey(4, Record(9, 7.0f, kLinear)));
    EXPECT_EQ(curve->KeyCount(), 5);
    // Setting index 4 of a three-key curve creates key 3 as a filler. The pointers are compared,
    // as the filler uses the store's own default record and not a copy with equal contents.
    EXPECT_EQ(curve->KeyAttribute(3), KFCurveKeyAttrStore::Instance()->DefaultAttribute());
}

TEST_F(KeyCurveEditTest, AppendingAcceptsTheLastKeysTimeButNothingEarlier) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}});
    const std::uint32_t changes = curve->ChangeCount();
    EXPECT_EQ(curve->AppendKey(Sec(1), 4.0f), 2);
    EXPECT_EQ(curve->ChangeCount(), changes + 1);
    // One tick before the last key is already too early, while the same time was accepted above.
    // The refused call returns -1 and adds nothing.
    EXPECT_EQ(curve->AppendKey(Sec(1) - FbxTimeValue(1), 4.0f), -1);
    EXPECT_EQ(curve->KeyCount(), 3);

    CurvePtr other = UserKeys(3);
    // The time comes from the argument, while the value and the attribute record come from key 2
    // of the other curve.
    EXPECT_EQ(curve->AppendKeyFrom(Sec(5), *other, 2), 3);
    EXPECT_EQ(curve->KeyAttribute(3), other->KeyAttribute(2)) << "the record is shared";
    EXPECT_EQ(curve->AppendKeyFrom(Sec(4), *other, 1), -1);
    // The shared record is copied before either curve changes it.
    curve->SetDataWord(3, 0, 99.0f);
    EXPECT_EQ(other->KeyAttribute(2)->FloatWord(0), 2.0f);
}

TEST_F(KeyCurveEditTest, AddKeyFromSharesTheSourceRecord) {
    CurvePtr source = UserKeys(3);
    CurvePtr curve = CurveOf({{0, 0.0f}, {2, 2.0f}}, kLinear);
    EXPECT_EQ(curve->AddKeyFrom(Sec(1), *source, 1), 1);
    EXPECT_EQ(curve->KeyAttribute(1), source->KeyAttribute(1));
    // One reference is held by the source key and one by the new key.
    EXPECT_EQ(source->KeyAttribute(1)->referenceCount, 2);
    // Onto an existing key: the value and the record are replaced.
    EXPECT_EQ(curve->AddKeyFrom(Sec(2), *source, 2), 2);
    EXPECT_EQ(curve->KeyValue(2), 4.0f);
    EXPECT_EQ(curve->KeyAttribute(2), source->KeyAttribute(2));
    // Adding from itself reads the key before moving keys.
    EXPECT_EQ(curve->AddKeyFrom(Sec(-1), *curve, 2), 0);
    EXPECT_EQ(curve->KeyValue(0), 4.0f);
    EXPECT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(3));
}

TEST_F(KeyCurveEditTest, AddingAtTheCurrentValueKeepsTheCurve) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {2, 4.0f}}, kLinear);
    // 3 s lies past the last key, where the curve still evaluates to that key's 4. The new key
    // takes this value, but its flags are the new-key defaults and not the linear flags of its
    // neighbours.
    EXPECT_EQ(curve->AddKeyAtCurrentValue(Sec(3)), 2);
    EXPECT_EQ(curve->KeyValue(2), 4.0f);
    EXPECT_EQ(curve->KeyFlags(2), 0x2108u);
}

TEST_F(KeyCurveEditTest, RemovingARangeKeepsTheLeftTangentOfTheKeyAfterIt) {
    CurvePtr curve = UserKeys(10);
    // This slope is -5 and is stored in the record of key 5, which the removal takes away. It has
    // to be moved into key 1, the new left neighbour; otherwise the key would read the -1 stored
    // there.
    const float leftOfSix = curve->LeftDerivative(6);
    // Both ends of the range are removed, so keys 2 to 5 go and six of the ten remain.
    ASSERT_TRUE(curve->RemoveKeyRange(2, 5));
    ASSERT_EQ(curve->KeyCount(), 6);
    EXPECT_EQ(curve->KeyTime(2), Sec(6));
    EXPECT_EQ(curve->LeftDerivative(2), leftOfSix);
    EXPECT_EQ(curve->KeyTime(5), Sec(9));
    EXPECT_TRUE(curve->IsStorageConsistent());

    CurvePtr empty = NewCurve();
    EXPECT_FALSE(empty->RemoveKeyRange(0, 3));
    EXPECT_FALSE(empty->RemoveKeysBetween(Sec(0), Sec(1), true));
}

TEST_F(KeyCurveEditTest, RemovingARangeAcrossBlocksFreesTheBlocksBetween) {
    CurvePtr curve = UserKeys(200);
    const std::int32_t bytes = KFCurve::StorageBytesInUse();
    // 200 keys occupy five blocks. Taking out 10 to 150 removes 141 keys, so the first block loses
    // its tail, blocks in the middle lose everything and the rest closes up.
    ASSERT_TRUE(curve->RemoveKeyRange(10, 150));
    ASSERT_EQ(curve->KeyCount(), 59);
    EXPECT_TRUE(curve->IsStorageConsistent());
    // The byte count may stay the same or fall, but it must not grow.
    EXPECT_LT(KFCurve::StorageBytesInUse(), bytes + 1);
    for (int i = 0; i < 59; ++i) {
        // Keys before the gap keep their index and later ones come down by 141: new index 10 is
        // the old key 151.
        const int original = i < 10 ? i : i + 141;
        EXPECT_EQ(curve->KeyTime(i), Sec(original)) << i;
        EXPECT_EQ(curve->KeyAttribute(i)->FloatWord(0), static_cast<float>(original)) << i;
    }
    // As the surviving keys cannot share records, 59 live records mean that those of the removed
    // keys were released.
    EXPECT_EQ(KFCurveKeyAttrStore::Instance()->LiveRecords(), 59);
    // New keys land in the freed room.
    for (int k = 0; k < 100; ++k) curve->AddKey(Sec(300 + k), Record(300 + k, 0.0f, kLinear));
    EXPECT_EQ(curve->KeyCount(), 159);
    EXPECT_TRUE(curve->IsStorageConsistent());
}

TEST_F(KeyCurveEditTest, RemovingEveryKeyLeavesTheFirstValueAsDefault) {
    CurvePtr curve = CurveOf({{0, 3.0f}, {1, 5.0f}, {2, 7.0f}});
    ASSERT_TRUE(curve->RemoveKeyRange(0, 2));
    EXPECT_EQ(curve->KeyCount(), 0);
    // With the keys gone the default value is what the curve has left, so it takes over the value
    // of the first key, 3, and not that of the last one removed.
    EXPECT_EQ(curve->DefaultValue(), 3.0f);

    CurvePtr single = CurveOf({{4, 8.5f}});
    EXPECT_TRUE(single->RemoveKey(0));
    EXPECT_EQ(single->KeyCount(), 0);
    EXPECT_EQ(single->DefaultValue(), 8.5f);
    EXPECT_FALSE(single->RemoveKey(0));
}

TEST_F(KeyCurveEditTest, RemoveKeysBetweenHonoursTheEnds) {
    struct Case {
        double from;
        double to;
        bool ends;
        int left;
    };
    // With the ends included, 2 to 5 removes four keys; without them only 3 and 4 go. From 1.5 to
    // 5.5 no key lies on an end, so the flag makes no difference and four go. A reversed interval
    // removes nothing, yet the call still returns true.
    const Case cases[] = {{2, 5, true, 6}, {2, 5, false, 8}, {1.5, 5.5, false, 6}, {7, 3, true, 10}};
    for (const Case& c : cases) {
        CurvePtr curve = UserKeys(10);
        EXPECT_TRUE(curve->RemoveKeysBetween(Sec(c.from), Sec(c.to), c.ends));
        EXPECT_EQ(curve->KeyCount(), c.left) << c.from << " " << c.to << " " << c.ends;
    }
}

TEST_F(KeyCurveEditTest, RemovingOneKeyKeepsTheNextKeysLeftTangent) {
    CurvePtr curve = UserKeys(3);
    // The slope is -1 and lives in the record of key 1, the key about to go, so key 0 has to take
    // it over.
    const float left = curve->LeftDerivative(2);
    ASSERT_TRUE(curve->RemoveKey(1));
    ASSERT_EQ(curve->KeyCount(), 2);
    EXPECT_EQ(curve->KeyTime(1), Sec(2));
    EXPECT_EQ(curve->LeftDerivative(1), left);
}

// Curves of mixed keys (automatic with every continuity, user, broken, TCB,
// linear, constant, weighted and with velocities, some values equal to
// their neighbour's) lose sets of keys (scattered, in runs, at both ends):
// the one-pass removal leaves the keys the removal one by one from the last
// down leaves, tangents, weights and change count included, inside a
// bracket (as a file read does) and outside one.
TEST_F(KeyCurveEditTest, RemovingManyKeysAtOnceEqualsRemovingThemOneByOne) {
    constexpr std::uint32_t kModes[] = {
        kAutoCubic,
        KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto,
        KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericClamp,
        KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericClamp |
            KFCurveKeyAttr::GenericBreak,
        KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto |
            KFCurveKeyAttr::GenericClampProgressive,
        kUserCubic,
        kUserBroken,
        KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB,
        kLinear,
        KFCurveKeyAttr::Constant,
    };
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failing round can be repeated. The low bits of
    // such a sequence repeat after short periods, so they are shifted out before the remainder is
    // taken.
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    auto build = [&](int count, std::uint32_t curveSeed) {
        const std::uint32_t saved = seed;
        // The curve is drawn from its own seed and the outer sequence is put back afterwards. Two
        // calls with the same curveSeed therefore give equal curves, and building them does not
        // disturb the choices of later rounds.
        seed = curveSeed;
        CurvePtr curve = NewCurve();
        double time = 0.0;
        float value = 0.0f;
        for (int i = 0; i < count; ++i) {
            // The step is at least 0.01 s, so times strictly increase and AddKey must return i for
            // key i.
            time += 0.01 + static_cast<double>(next(100)) / 50.0;
            // One key in four, on average, keeps the value of the key before it, which gives the
            // flat neighbours that clamped tangents react to. The others lie between -100 and 100.
            if (next(4) != 0) value = static_cast<float>(next(2001)) / 10.0f - 100.0f;
            std::uint32_t flags = kModes[next(std::size(kModes))];
            if ((flags & KFCurveKeyAttr::Cubic) != 0 && next(3) == 0) {
                flags |= KFCurveKeyAttr::WeightedRight | KFCurveKeyAttr::WeightedNextLeft;
            }
            if ((flags & KFCurveKeyAttr::Cubic) != 0 && next(4) == 0) {
                flags |= KFCurveKeyAttr::VelocityRight | KFCurveKeyAttr::VelocityNextLeft;
            }
            const bool tcb = (flags & KFCurveKeyAttr::TangeantTCB) != 0;
            // For TCB keys the words are parameters from -1 to just under 1; for the rest they are
            // slopes between -400 and 400.
            const float word0 = tcb ? static_cast<float>(next(200)) / 100.0f - 1.0f
                                    : static_cast<float>(next(801)) - 400.0f;
            const float word1 = tcb ? static_cast<float>(next(200)) / 100.0f - 1.0f
                                    : static_cast<float>(next(801)) - 400.0f;
            KFCurveKeyRecord record = Record(time, value, flags, word0, word1);
            // A record holds raw words, so an attribute serves to pack the 16-bit halves. Word 2
            // is a pair of weights, except for a TCB key, where a third float parameter overwrites
            // both halves.
            KFCurveKeyAttr words;
            words.SetHalf(2, 0, static_cast<std::int16_t>(500 + next(8000)));
            words.SetHalf(2, 1, static_cast<std::int16_t>(500 + next(8000)));
            if (tcb) words.SetFloatWord(2, static_cast<float>(next(200)) / 100.0f - 1.0f);
            record.words[2] = words.words[2];
            words.SetHalf(3, 0, static_cast<std::int16_t>(next(9000)));
            words.SetHalf(3, 1, static_cast<std::int16_t>(next(9000)));
            record.words[3] = words.words[3];
            EXPECT_EQ(curve->AddKey(Sec(time), record), i);
        }
        seed = saved;
        return curve;
    };
    for (int round = 0; round < 60; ++round) {
        // The first 40 rounds have 1 to 24 keys and stay within one block. The last 20 have up to
        // 300, so removals also cross block borders.
        const int count = 1 + static_cast<int>(next(round < 40 ? 24 : 300));
        const std::uint32_t curveSeed = next(1u << 30);
        // Scattered, dense, in runs, or every other key.
        std::vector<int> indices;
        const int shape = round % 4;
        for (int i = 0; i < count; ++i) {
            // Shape 0 removes about one key in five and shape 1 about four in five. Shape 2 keeps
            // keys 0 to 6, removes 7 to 13 and so on; shape 3 removes the odd indices. The list
            // comes out ascending and may be empty.
            const bool out = shape == 0   ? next(5) == 0
                             : shape == 1 ? next(5) != 0
                             : shape == 2 ? (i / 7) % 2 == 1
                                          : i % 2 == 1;
            if (out) indices.push_back(i);
        }
        for (const bool bracket : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (bracket ? " in" : " out"));
            CurvePtr one = build(count, curveSeed);
            CurvePtr all = build(count, curveSeed);
            if (bracket) {
                one->ModifyBegin();
                all->ModifyBegin();
            }
            const std::uint32_t changesBefore = one->ChangeCount();
            // Removing a key shifts those after it, so going downwards keeps the indices still to
            // come valid.
            for (int n = static_cast<int>(indices.size()) - 1; n >= 0; --n) {
                ASSERT_TRUE(one->RemoveKey(indices[static_cast<std::size_t>(n)]));
            }
            // With an empty list this must change nothing, since the other curve is then left as
            // built.
            all->RemoveKeys(indices.data(), static_cast<int>(indices.size()));
            if (bracket) {
                one->ModifyEnd();
                all->ModifyEnd();
            }
            EXPECT_EQ(all->ChangeCount() - changesBefore, one->ChangeCount() - changesBefore);
            // This matters when every key was removed, as the default value then comes from a
            // removed key.
            EXPECT_EQ(all->DefaultValue(), one->DefaultValue());
            ASSERT_EQ(all->KeyCount(), one->KeyCount());
            for (int i = 0; i < one->KeyCount(); ++i) {
                ASSERT_EQ(all->KeyTime(i), one->KeyTime(i)) << i;
                ASSERT_EQ(all->KeyValue(i), one->KeyValue(i)) << i;
                const KFCurveKeyAttr* a = all->KeyAttribute(i);
                const KFCurveKeyAttr* b = one->KeyAttribute(i);
                ASSERT_TRUE(a != nullptr && b != nullptr) << i;
                ASSERT_EQ(a->flags, b->flags) << i;
                // The words are compared as raw bits, which covers them whether they hold floats
                // or pairs of halves.
                for (int w = 0; w < 4; ++w) ASSERT_EQ(a->words[w], b->words[w]) << i << " " << w;
                ASSERT_EQ(all->LeftDerivative(i), one->LeftDerivative(i)) << i;
                ASSERT_EQ(all->RightDerivative(i), one->RightDerivative(i)) << i;
            }
        }
    }
}

TEST_F(KeyCurveEditTest, MovingAKeyTooCloseReinsertsIt) {
    CurvePtr curve = UserKeys(4);
    EXPECT_EQ(curve->MoveKey(1, Sec(1.5)), 1);
    EXPECT_EQ(curve->KeyTime(1), Sec(1.5));

    // Within 0.00001 s of its right neighbour: re-inserted after it.
    const FbxTimeValue nearTwo = Sec(2) - FbxTimeValue(100);
    const float value = curve->KeyValue(1);
    // The target is 100 ticks before the key at 2 s. The moved key stays at index 1 because its
    // time is still the smaller one, and its value and the key count survive the re-insertion.
    EXPECT_EQ(curve->MoveKey(1, nearTwo), 1);
    EXPECT_EQ(curve->KeyTime(1), nearTwo);
    EXPECT_EQ(curve->KeyValue(1), value);
    EXPECT_EQ(curve->KeyCount(), 4);

    // Exactly onto another key: it lands one step later.
    const int n = curve->MoveKey(1, Sec(3));
    // The key at 3 s drops to index 2 as the moved key leaves its old place, and the moved key
    // follows one KeyStep behind it. Neither overwrites the other, so four keys remain and their
    // times still strictly increase.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(curve->KeyTime(3), Sec(3) + KFCurve::KeyStep());
    EXPECT_EQ(curve->KeyTime(2), Sec(3));
    EXPECT_EQ(curve->KeyCount(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_LT(curve->KeyTime(i - 1), curve->KeyTime(i));
}

TEST_F(KeyCurveEditTest, OffsettingKeys) {
    CurvePtr curve = UserKeys(4);
    EXPECT_TRUE(curve->OffsetKeys(false, Sec(10), 1.0f));
    EXPECT_EQ(curve->KeyTime(0), Sec(10));
    EXPECT_EQ(curve->KeyValue(3), 10.0f);

    // Only the selected key, moved past its neighbour.
    curve->SetWeightedBits(1, 0, 0);
    // The record is changed in a local copy and handed back through the setter, since keys may
    // share the stored one.
    KFCurveKeyAttr selected = *curve->KeyAttribute(1);
    selected.flags |= KFCurveKeyAttr::Selected;
    curve->SetKeyAttribute(1, selected);
    // Key 1 is at 11 s with value 2 after the first offset. It goes to 12.5 s and 2.5, past the
    // key at 12 s, so the two change places.
    EXPECT_TRUE(curve->OffsetKeys(true, Sec(1.5), 0.5f));
    ASSERT_EQ(curve->KeyCount(), 4);
    EXPECT_EQ(curve->KeyTime(2), Sec(12.5));
    EXPECT_EQ(curve->KeyValue(2), 2.5f);
    EXPECT_EQ(curve->KeyTime(1), Sec(12));

    CurvePtr empty = NewCurve();
    empty->SetDefaultValue(2.0f);
    // Without keys there is no time to shift, and the value offset goes to the default value: 2 +
    // 3 = 5.
    EXPECT_TRUE(empty->OffsetKeys(false, Sec(1), 3.0f));
    EXPECT_EQ(empty->DefaultValue(), 5.0f);
}

TEST_F(KeyCurveEditTest, ValueOperationsAndTheDefaultValue) {
    struct Case {
        int operation;  // 0 set all, 1 scale, 2 scale with tangents, 3 tangents only
        bool selectedOnly;
        float defaultAfter;
        float value1After;
        float slope1After;
    };
    // Keys 0, 1 (selected), 2 with values 0, 1, 4 and slopes 0, 1, 2; default 3.
    const Case cases[] = {
        {0, false, 3.0f, 2.0f, 1.0f}, {0, true, 3.0f, 2.0f, 1.0f}, {1, false, 6.0f, 2.0f, 1.0f},
        {1, true, 3.0f, 2.0f, 1.0f},  {2, false, 6.0f, 2.0f, 2.0f}, {2, true, 3.0f, 2.0f, 2.0f},
        {3, false, 6.0f, 1.0f, 2.0f},  // the scaling forms all scale the default
    };
    for (const Case& c : cases) {
        CurvePtr curve = UserKeys(3);
        curve->SetDefaultValue(3.0f);
        KFCurveKeyAttr selected = *curve->KeyAttribute(1);
        selected.flags |= KFCurveKeyAttr::Selected;
        curve->SetKeyAttribute(1, selected);
        // Setting to 2 and scaling by 2 both turn the 1 of key 1 into 2, so key 1 cannot tell them
        // apart. Key 2 does: it starts at 4 and ends at 2 or at 8.
        switch (c.operation) {
            case 0: EXPECT_TRUE(curve->SetAllValues(c.selectedOnly, 2.0f)); break;
            case 1: EXPECT_TRUE(curve->ScaleValues(c.selectedOnly, 2.0f)); break;
            case 2: EXPECT_TRUE(curve->ScaleValuesAndTangents(c.selectedOnly, 2.0f)); break;
            default: EXPECT_TRUE(curve->ScaleTangents(c.selectedOnly, 2.0f)); break;
        }
        EXPECT_EQ(curve->DefaultValue(), c.defaultAfter) << c.operation << c.selectedOnly;
        EXPECT_EQ(curve->KeyValue(1), c.value1After) << c.operation << c.selectedOnly;
        EXPECT_EQ(curve->RightDerivative(1), c.slope1After) << c.operation << c.selectedOnly;
        const float value2 = curve->KeyValue(2);
        // Key 2 is not selected, so it keeps 4 in the selected-only cases; scaling tangents alone
        // leaves its value at 4 too.
        EXPECT_EQ(value2, c.selectedOnly ? 4.0f : c.operation == 0 ? 2.0f : c.operation == 3 ? 4.0f : 8.0f);
    }
}

TEST_F(KeyCurveEditTest, LeftDerivativeOfAnUnbrokenUserKeySetsItsRightToo) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 0.0f}}, kUserCubic);
    // The left slope is stored in key 0 and the right one in key 1, so keeping an unbroken key
    // smooth means writing to two records.
    curve->SetLeftDerivative(1, 4.0f);
    EXPECT_EQ(curve->LeftDerivative(1), 4.0f);
    EXPECT_EQ(curve->RightDerivative(1), 4.0f);

    CurvePtr broken = UserKeys(3);
    broken->SetLeftDerivative(1, 4.0f);
    EXPECT_EQ(broken->LeftDerivative(1), 4.0f);
    EXPECT_EQ(broken->RightDerivative(1), 1.0f);
}

TEST_F(KeyCurveEditTest, DerivativesOfAutoKeysBecomeParameters) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 4.0f}}, KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto);
    curve->SetRightDerivative(1, -3.0f);
    EXPECT_NEAR(curve->RightDerivative(1), -3.0, 1e-4);
    // An automatic key computes its slope, so what gets stored is a parameter that leads to the
    // wanted slope. The word is therefore only checked for not being zero, and the slope within a
    // tolerance.
    EXPECT_NE(curve->KeyAttribute(1)->FloatWord(0), 0.0f);
    curve->SetLeftDerivative(1, 7.0f);
    EXPECT_NEAR(curve->LeftDerivative(1), 7.0, 1e-4);
    curve->SetRightAuto(1, 100.0f);
    // At 100 the slope is that of the straight line to the neighbour: (4 - 10) / 1 = -6 on the
    // right, and (10 - 0) / 1 = 10 on the left.
    EXPECT_NEAR(curve->RightDerivative(1), -6.0, 1e-5);
    curve->SetLeftAuto(1, 100.0f);
    EXPECT_NEAR(curve->LeftDerivative(1), 10.0, 1e-5);
    // The last key has no right side to set.
    curve->SetRightDerivative(2, 5.0f);
    EXPECT_EQ(curve->KeyAttribute(2)->FloatWord(0), 0.0f);
}

TEST_F(KeyCurveEditTest, BezierHandles) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {3, 3.0f}}, kUserCubic);
    // The handle stands a third of the way into the 3 s segment, so 1 s after key 0. A handle
    // value of 2 over a key value of 0 makes a slope of 2, and the scaled result is that slope
    // times the 3 s, so 6.
    curve->SetRightBezierHandle(0, 2.0f);
    EXPECT_NEAR(curve->RightDerivative(0), 2.0, 1e-6);
    float scaled = 0.0f;
    EXPECT_NEAR(curve->RightBezierHandle(0, &scaled), 2.0, 1e-6);
    EXPECT_NEAR(scaled, 6.0, 1e-5);
    // The left handle is 1 s before key 1, whose value is 3, so the slope is (3 - 1) / 1 = 2.
    curve->SetLeftBezierHandle(1, 1.0f);
    EXPECT_NEAR(curve->LeftDerivative(1), 2.0, 1e-6);
    EXPECT_NEAR(curve->LeftBezierHandle(1), 1.0, 1e-6);
    // The outer sides have no segment, and the handle is then the value of the key itself.
    EXPECT_EQ(curve->LeftBezierHandle(0), 0.0f);
    EXPECT_EQ(curve->RightBezierHandle(1), 3.0f);
}

TEST_F(KeyCurveEditTest, WeightsAndVelocities) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 0.0f}}, kUserCubic);
    curve->SetRightWeight(0, 1.5f, false);
    EXPECT_TRUE(curve->IsRightWeighted(0));
    // The weight is limited to 0.99 before it is stored: 0.99 * 9999 = 9899.01, cut to 9899.
    EXPECT_EQ(curve->KeyAttribute(0)->Half(2, 0), 9899);

    curve->SetDataWord(1, 0, 2.0f);
    curve->SetRightWeight(1, 0.005f, true);
    EXPECT_EQ(curve->KeyAttribute(1)->Half(2, 0), 49);
    // 0.005 * 9999 = 49.995 is stored as 49. With the last argument true the slope is raised by
    // the same ratio, so slope times weight is not altered by the rounding.
    EXPECT_FLOAT_EQ(curve->KeyAttribute(1)->FloatWord(0), static_cast<float>(2.0 * 49.995 / 49.0));

    curve->SetNextLeftWeight(2, 0.25f, false);
    EXPECT_TRUE(curve->IsNextLeftWeighted(2));
    EXPECT_NEAR(curve->NextLeftWeight(2), 0.25, 1e-4);

    curve->SetRightVelocity(0, -0.5f);
    EXPECT_TRUE(curve->IsRightVelocity(0));
    // -0.5 * 9999 = -4999.5 is cut towards zero, which gives -4999 and not -5000.
    EXPECT_EQ(curve->KeyAttribute(0)->Half(3, 0), -4999);
    curve->SetNextLeftVelocity(1, 0.2f);
    EXPECT_NEAR(curve->NextLeftVelocity(1), 0.2, 1e-4);
    curve->SetRightVelocityOn(0, false);
    // A velocity that is switched off reads as 0.
    EXPECT_EQ(curve->RightVelocity(0), 0.0f);
    // Weights belong to segments: the last key has no right one.
    curve->SetRightWeight(2, 0.5f, false);
    EXPECT_FALSE(curve->IsRightWeighted(2));
}

TEST_F(KeyCurveEditTest, TangentModeSettersCopySharedRecords) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}}, kLinear);
    curve->AddKey(Sec(2), Record(2, 0.0f, KFCurveKeyAttr::Cubic));
    curve->SetTangentMode(2, KFCurveKeyAttr::TangeantAuto);
    // On a cubic key the automatic mode brings a second bit along, 0x2100 instead of 0x100, unless
    // the last argument is true. Key 1 is linear and gets 0x100 alone even without that argument.
    EXPECT_EQ(curve->KeyFlags(2) & KFCurveKeyAttr::TangentBitsMask, 0x2100u);
    curve->SetTangentMode(2, KFCurveKeyAttr::TangeantAuto, true);
    EXPECT_EQ(curve->KeyFlags(2) & KFCurveKeyAttr::TangentBitsMask, 0x100u);
    curve->SetTangentMode(1, KFCurveKeyAttr::TangeantAuto);
    EXPECT_EQ(curve->KeyFlags(1) & KFCurveKeyAttr::TangentBitsMask, 0x100u);

    // Keys 0 and 1 share a record; changing key 0 leaves key 1 alone.
    curve->SetTangentMode(1, 0);
    curve->MergeEqualAttributes(0, 1);
    ASSERT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(1));
    curve->SetInterpolation(0, KFCurveKeyAttr::Constant);
    EXPECT_EQ(curve->KeyFlags(0), KFCurveKeyAttr::Constant);
    EXPECT_EQ(curve->KeyFlags(1), KFCurveKeyAttr::Linear);
    curve->SetConstantMode(0, KFCurveKeyAttr::ConstantNext);
    // With the next-key mode the segment holds the value of the key at its end, so halfway it is
    // already 1 and not the 0 of key 0.
    EXPECT_EQ(curve->Evaluate(Sec(0.5)), 1.0f);
    curve->SetBreak(1, true);
    EXPECT_NE(curve->KeyFlags(1) & KFCurveKeyAttr::GenericBreak, 0u);
}

TEST_F(KeyCurveEditTest, BecomingCubicResetsWeightsAndVelocities) {
    CurvePtr curve = NewCurve();
    KFCurveKeyRecord record = Record(0, 0.0f, kLinear | KFCurveKeyAttr::WeightedRight |
                                                   KFCurveKeyAttr::VelocityRight);
    // Both words are overwritten after Record has filled in its defaults, so that values left over
    // from the linear key would be noticed after the switch to cubic.
    record.words[2] = 0x01000100;
    record.words[3] = 0x7FFF7FFF;
    curve->AddKey(Sec(0), record);
    curve->AddKey(Sec(1), Record(1, 1.0f, kLinear));
    curve->SetInterpolation(0, KFCurveKeyAttr::Cubic);
    const KFCurveKeyAttr& attribute = *curve->KeyAttribute(0);
    EXPECT_EQ(attribute.flags & (KFCurveKeyAttr::WeightedMask | KFCurveKeyAttr::VelocityMask), 0u);
    EXPECT_EQ(attribute.Half(2, 0), 3333);
    EXPECT_EQ(attribute.Half(2, 1), 3333);
    EXPECT_EQ(attribute.words[3], 0u);

    KFCurveKeyAttr all;
    KFCurveKeyAttr::SetAll(all, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantAuto, 1.0f, 2.0f,
                           KFCurveKeyAttr::WeightedRight, 1.5f, 0.00001f, 0.1f, -0.1f);
    EXPECT_EQ(all.flags, 0x1002108u);
    EXPECT_EQ(all.Half(2, 0), 9899);
    // 0.00001 * 9999 is about 0.1 and would be cut to 0, but a weight is kept at 1 or more. The
    // velocities below have no such floor: 0.1 * 9999 = 999.9 becomes 999.
    EXPECT_EQ(all.Half(2, 1), 1);
    EXPECT_EQ(all.Half(3, 0), 999);
    EXPECT_EQ(all.Half(3, 1), -999);
}

TEST_F(KeyCurveEditTest, ScalingDerivativesTouchesOnlyTheKeysOwnRecord) {
    CurvePtr curve = NewCurve();
    const std::uint32_t autoKey = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto;
    curve->AddKey(Sec(0), Record(0, 0.0f, autoKey, 1.0f, 2.0f));
    curve->AddKey(Sec(1), Record(1, 0.0f, autoKey, 1.0f, 2.0f));
    curve->AddKey(Sec(2), Record(2, 0.0f, kUserCubic, 3.0f, 4.0f));
    // Keys 0 and 1 now share one record, so scaling key 1 has to give it a record of its own
    // first; key 0 must still read 2 afterwards.
    curve->MergeEqualAttributes(0, 1);
    ASSERT_EQ(curve->KeyAttribute(0), curve->KeyAttribute(1));
    const std::uint32_t changes = curve->ChangeCount();
    // A factor of 1 returns without counting as a change.
    curve->ScaleKeyDerivatives(1, 1.0f);
    EXPECT_EQ(curve->ChangeCount(), changes);
    curve->ScaleKeyDerivatives(1, 2.0f);
    // For an automatic key only the second word is scaled, 2 to 4, and the first keeps its 1. The
    // user key below has both words scaled, 3 to 9 and 4 to 12.
    EXPECT_EQ(curve->KeyAttribute(1)->FloatWord(0), 1.0f);
    EXPECT_EQ(curve->KeyAttribute(1)->FloatWord(1), 4.0f);
    EXPECT_EQ(curve->KeyAttribute(0)->FloatWord(1), 2.0f);
    curve->ScaleKeyDerivatives(2, 3.0f);
    EXPECT_EQ(curve->KeyAttribute(2)->FloatWord(0), 9.0f);
    EXPECT_EQ(curve->KeyAttribute(2)->FloatWord(1), 12.0f);
}

TEST_F(KeyCurveEditTest, TcbKeyHasExactlyItsFlags) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}});
    curve->SelectAllKeys();
    // The flags are replaced as a whole and not merged, so key 1 also loses its selection and only
    // key 0 stays selected.
    curve->SetKeyTcb(1, Sec(1), 2.0f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(curve->KeyFlags(1), 0x208u);
    EXPECT_EQ(curve->SelectedKeyCount(), 1);
    EXPECT_EQ(curve->KeyValue(1), 2.0f);
    EXPECT_EQ(curve->KeyAttribute(1)->FloatWord(2), 0.3f);
}

TEST_F(KeyCurveEditTest, BulkInterpolationChangeKeepsTheDerivatives) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 4.0f}, {3, 8.0f}});
    // These slopes are computed by the automatic mode. Switching to user tangents has to store
    // them in the records, or the curve would change its shape.
    const float right1 = curve->RightDerivative(1);
    const float left2 = curve->LeftDerivative(2);
    curve->SetTangentModeOfKeys(false, KFCurveKeyAttr::TangeantUser);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(curve->KeyFlags(i) & 0xF00u, 0x400u);
    EXPECT_NEAR(curve->RightDerivative(1), right1, 1e-4);
    EXPECT_NEAR(curve->LeftDerivative(2), left2, 1e-4);

    curve->SetInterpolationOfKeys(false, KFCurveKeyAttr::Linear);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(curve->KeyFlags(i) & 0xEu, KFCurveKeyAttr::Linear);
    // Halfway between 10 and 4 a straight line gives 7, whatever slopes the records still hold.
    EXPECT_FLOAT_EQ(curve->Evaluate(Sec(1.5)), 7.0f);
}

TEST_F(KeyCurveEditTest, LeftTangentInfoIsStoredInThePreviousKey) {
    CurvePtr curve = UserKeys(3);
    KFCurveTangentInfo info;
    info.derivative = -2.5f;
    info.weight = 0.6f;
    info.weighted = true;
    info.velocity = 0.25f;
    info.velocityOn = true;
    curve->SetLeftTangentInfo(2, info, false);
    const KFCurveTangentInfo back = curve->LeftTangentInfo(2);
    EXPECT_EQ(back.derivative, -2.5f);
    // The weight passes through the 1/9999 steps, 0.6 being stored as 5999, so it is compared with
    // a tolerance, as is the velocity. The derivative is kept as a float and comes back exactly.
    EXPECT_NEAR(back.weight, 0.6, 1e-4);
    EXPECT_TRUE(back.weighted);
    EXPECT_NEAR(back.velocity, 0.25, 1e-4);
    EXPECT_TRUE(back.velocityOn);
    EXPECT_EQ(curve->KeyAttribute(1)->FloatWord(1), -2.5f);
}

}  // namespace
}  // namespace rezida
