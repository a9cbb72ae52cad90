#include "object/values/value_slot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace
}  // namespace rezida
