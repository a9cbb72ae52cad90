#include "object/values/value_slot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/values/value_kind.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using K = FbxValueKind;

// Releases the slot at the end of a test; the slot starts unreferenced.
struct SlotRef {
    explicit SlotRef(FbxValueSlot* s) : slot(s) {
        if (slot != nullptr) slot->AddRef();
    }
    ~SlotRef() {
        if (slot != nullptr) slot->Release();
    }
    FbxValueSlot* slot;
};

TEST(FbxValueSlot, ReadsAndWritesThroughItsKind) {
    SlotRef vector(FbxValueSlot::Create(nullptr, K::kVector));
    ASSERT_NE(vector.slot, nullptr);
    EXPECT_EQ(vector.slot->Kind(), K::kVector);
    EXPECT_EQ(vector.slot->References(), 1);

    // A number written into a vector fills every component; read back as a
    // number it gives x.
    const double number = 2.5;
    ASSERT_TRUE(vector.slot->WriteFrom(&number, K::kNumber));
    FbxVec3 read;
    ASSERT_TRUE(vector.slot->ReadAs(&read, K::kVector));
    EXPECT_EQ(read, FbxVec3(2.5, 2.5, 2.5));

    const FbxVec3 xyz(1.0, 2.0, 3.0);
    ASSERT_TRUE(vector.slot->WriteFrom(&xyz, K::kVector));
    double x = 0.0;
    ASSERT_TRUE(vector.slot->ReadAs(&x, K::kNumber));
    EXPECT_EQ(x, 1.0);

    // Refused pairs write nothing either way.
    FbxVec2 flat(7.0, 7.0);
    EXPECT_FALSE(vector.slot->ReadAs(&flat, K::kVector2));
    EXPECT_EQ(flat[0], 7.0);
    const FbxCharString text("4");
    EXPECT_FALSE(vector.slot->WriteFrom(&text, K::kKString));
    ASSERT_TRUE(vector.slot->ReadAs(&read, K::kVector));
    EXPECT_EQ(read, xyz);

    // A Vector written into a Vector4 slot keeps the slot's w.
    const FbxVec4 initial(0.0, 0.0, 0.0, 5.0);
    SlotRef four(FbxValueSlot::Create(&initial, K::kVector4));
    ASSERT_TRUE(four.slot->WriteFrom(&xyz, K::kVector));
    FbxVec4 result;
    ASSERT_TRUE(four.slot->ReadAs(&result, K::kVector4));
    EXPECT_EQ(result[3], 5.0);
    EXPECT_EQ(result[2], 3.0);
}

TEST(FbxValueSlot, ReferenceAndUndefinedSlots) {
    int target = 0;
    void* pointer = &target;
    SlotRef reference(FbxValueSlot::Create(&pointer, K::kReference));
    ASSERT_NE(reference.slot, nullptr);
    EXPECT_TRUE(reference.slot->HasStorage());
    // The initial value is not copied, and no read or write passes.
    EXPECT_EQ(*static_cast<void* const*>(reference.slot->Storage()), nullptr);
    void* out = &out;
    EXPECT_FALSE(reference.slot->ReadAs(&out, K::kReference));
    EXPECT_FALSE(reference.slot->WriteFrom(&pointer, K::kReference));

    for (const std::int32_t kind : {0, 24, -3}) {
        SlotRef undefined(FbxValueSlot::Create(nullptr, kind));
        ASSERT_NE(undefined.slot, nullptr);
        EXPECT_FALSE(undefined.slot->HasStorage());
        double value = 1.0;
        EXPECT_FALSE(undefined.slot->ReadAs(&value, K::kNumber));
        EXPECT_FALSE(undefined.slot->WriteFrom(&value, K::kNumber));
        FbxValueSlot* clone = undefined.slot->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->Kind(), kind);
        clone->Release();  // never referenced: freed
    }
}

TEST(FbxValueSlot, CloneCopiesAndSharingCounts) {
    const FbxCharString initial("hello");
    FbxValueSlot* slot = FbxValueSlot::Create(&initial, K::kKString);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->References(), 0);
    slot->AddRef();
    slot->AddRef();

    FbxValueSlot* clone = slot->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->References(), 0);
    const FbxCharString other("changed");
    ASSERT_TRUE(clone->WriteFrom(&other, K::kKString));
    FbxCharString text;
    ASSERT_TRUE(slot->ReadAs(&text, K::kKString));
    EXPECT_STREQ(text.Text(), "hello");
    clone->Release();  // never referenced: freed

    slot->Release();
    EXPECT_EQ(slot->References(), 1);
    slot->Release();  // the last reference frees value and slot
}

// A new slot of every kind holds the kind's zero value, made in the slot's
// own block at an address fit for any value, and frees it with the slot.
TEST(FbxValueSlot, EveryKindStartsAtItsZeroValueInItsOwnBlock) {
    for (std::int32_t kind = 1; kind < K::kCount; ++kind) {
        SlotRef slot(FbxValueSlot::Create(nullptr, kind));
        ASSERT_NE(slot.slot, nullptr) << kind;
        ASSERT_TRUE(slot.slot->HasStorage()) << kind;
        const auto address = reinterpret_cast<std::uintptr_t>(slot.slot->Storage());
        EXPECT_EQ(address % alignof(std::max_align_t), 0u) << kind;
        if (kind == K::kReference) continue;  // references never compare equal
        void* zero = K::AllocateValue(kind);
        ASSERT_NE(zero, nullptr);
        EXPECT_TRUE(K::ValuesEqual(slot.slot->Storage(), zero, kind)) << kind;
        (void)K::FreeValue(kind, zero);
    }
}

TEST(FbxValueSlot, FailedAllocationsGiveNoSlot) {
    const FbxCharString initial("a text long enough to need its own block");
    for (const std::int32_t kind : {K::kNumber, K::kKString, K::kMatrix, K::kBlob}) {
        testing::ForEachFailedAllocation([&] {
            FbxValueSlot* slot =
                FbxValueSlot::Create(kind == K::kKString ? &initial : nullptr, kind);
            if (slot == nullptr) return;
            FbxValueSlot* clone = slot->Clone();
            if (clone != nullptr) {
                if (kind == K::kKString) {
                    FbxCharString text;
                    ASSERT_TRUE(clone->ReadAs(&text, K::kKString) || text.IsBlank());
                }
                clone->Release();
            }
            slot->Release();
        });
    }
}

// A slot made with a companion shares one block with it: the slot's value
// and the companion's room do not overlap, both are aligned for any value,
// and the block goes back only when the second of the two has left, in
// either order.
TEST(FbxValueSlot, ASlotAndItsCompanionShareOneBlockUntilBothLeave) {
    const FbxCharString text("a text long enough to need its own block");
    for (const bool slotFirst : {true, false}) {
        for (std::int32_t kind = 0; kind < K::kCount; ++kind) {
            const std::size_t live = testing::CountingHooks::LiveBlocks();
            void* room = nullptr;
            FbxSharedBlock* block = nullptr;
            FbxValueSlot* slot = FbxValueSlot::CreateWithCompanion(kind, 40, &room, &block);
            ASSERT_NE(slot, nullptr) << kind;
            EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live + 1) << kind;
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(std::max_align_t), 0u);
            EXPECT_EQ(slot->HasStorage(), K::SizeOf(kind) != 0) << kind;
            std::memset(room, 0xA5, 40);
            if (kind != K::kReference && slot->HasStorage()) {
                void* zero = K::AllocateValue(kind);
                EXPECT_TRUE(K::ValuesEqual(slot->Storage(), zero, kind)) << kind;
                (void)K::FreeValue(kind, zero);
            }
            if (kind == K::kKString) {
                ASSERT_TRUE(slot->WriteFrom(&text, K::kKString));
                FbxCharString read;
                ASSERT_TRUE(slot->ReadAs(&read, K::kKString));
                EXPECT_STREQ(read.Text(), text.Text());
            }
            slot->AddRef();
            if (slotFirst) {
                slot->Release();
                EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live + 1) << kind;
                EXPECT_EQ(static_cast<unsigned char*>(room)[39], 0xA5);
                FbxValueSlot::LeaveSharedBlock(block);
            } else {
                const std::size_t held = testing::CountingHooks::LiveBlocks();
                FbxValueSlot::LeaveSharedBlock(block);
                EXPECT_EQ(testing::CountingHooks::LiveBlocks(), held) << kind;
                if (kind == K::kNumber) {
                    const double value = 4.5;
                    ASSERT_TRUE(slot->WriteFrom(&value, K::kNumber));
                }
                slot->Release();
            }
            EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live) << kind;
        }
    }
}

TEST(FbxValueSlot, NoCompanionSlotWithoutItsBlock) {
    testing::CountingHooks::FailAllocationAfter(0);
    void* room = nullptr;
    FbxSharedBlock* block = nullptr;
    EXPECT_EQ(FbxValueSlot::CreateWithCompanion(K::kMatrix, 64, &room, &block), nullptr);
    testing::CountingHooks::FailAllocationAfter(-1);
}

// An arena carves a run of pairs from a few blocks. Every pair keeps its own
// value and companion room, pairs leave in any order, before or after the
// arena closes, and each block goes back once its last pair has left and
// the arena has moved on. A pair larger than a block gets a block fitted to it.
TEST(FbxValueSlot, AnArenaCarvesManyPairsFromFewBlocks) {
    struct Pair {
        FbxValueSlot* slot;
        unsigned char* room;
        FbxSharedBlock* block;
        std::size_t roomBytes;
    };
    const FbxCharString text("a text long enough to need its own block");
    const std::size_t live = testing::CountingHooks::LiveBlocks();
    const std::uint64_t before = testing::CountingHooks::Allocations();
    std::vector<Pair> pairs;
    {
        FbxSlotArena arena;
        for (int i = 0; i < 60; ++i) {
            const std::int32_t kind = 1 + i % (K::kCount - 1);
            const std::size_t roomBytes = i == 30 ? 20000 : 40 + 8 * static_cast<std::size_t>(i % 5);
            void* room = nullptr;
            FbxSharedBlock* block = nullptr;
            FbxValueSlot* slot = FbxValueSlot::CreateWithCompanion(kind, roomBytes, &room, &block,
                                                                   &arena);
            ASSERT_NE(slot, nullptr) << i;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(std::max_align_t), 0u);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot->Storage()) %
                          alignof(std::max_align_t),
                      0u);
            std::memset(room, i, roomBytes);
            slot->AddRef();
            pairs.push_back({slot, static_cast<unsigned char*>(room), block, roomBytes});
        }
        // Far fewer blocks than pairs, the oversized one included.
        EXPECT_LT(testing::CountingHooks::Allocations() - before, 12u);
        // Half the pairs leave while the arena still carves.
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            pairs[i].slot->Release();
            FbxValueSlot::LeaveSharedBlock(pairs[i].block);
        }
    }
    for (std::size_t i = 1; i < pairs.size(); i += 2) {
        const Pair& pair = pairs[i];
        // No other pair wrote over this one's room.
        EXPECT_EQ(pair.room[0], static_cast<unsigned char>(i));
        EXPECT_EQ(pair.room[pair.roomBytes - 1], static_cast<unsigned char>(i));
        if (pair.slot->Kind() == K::kKString) {
            ASSERT_TRUE(pair.slot->WriteFrom(&text, K::kKString));
        }
    }
    // The rest leave, companion first or slot first by turns.
    for (std::size_t i = 1; i < pairs.size(); i += 2) {
        if (i % 4 == 1) {
            FbxValueSlot::LeaveSharedBlock(pairs[i].block);
            pairs[i].slot->Release();
        } else {
            pairs[i].slot->Release();
            FbxValueSlot::LeaveSharedBlock(pairs[i].block);
        }
    }
    EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live);
}

TEST(FbxValueSlot, AnArenaSurvivesEveryFailedAllocation) {
    testing::ForEachFailedAllocation([] {
        FbxSlotArena arena;
        std::vector<std::pair<FbxValueSlot*, FbxSharedBlock*>> made;
        for (int i = 0; i < 30; ++i) {
            void* room = nullptr;
            FbxSharedBlock* block = nullptr;
            FbxValueSlot* slot = FbxValueSlot::CreateWithCompanion(
                i % 2 == 0 ? K::kMatrix : K::kKString, 150, &room, &block, &arena);
            if (slot == nullptr) continue;
            made.emplace_back(slot, block);
        }
        arena.Close();
        for (auto& [slot, block] : made) {
            slot->AddRef();
            slot->Release();
            FbxValueSlot::LeaveSharedBlock(block);
        }
    });
}

}  // namespace
}  // namespace rezida
