/*
 * Checks the facts kept for each kind number, its size and component count, and the functions that
 * use them to allocate, free and compare values behind untyped pointers. A value must be freed and
 * compared under the kind it was allocated with, since the pointer itself carries no type. The
 * tests go from sizes through zero starting values and failed allocations to equality, where each
 * kind follows its own rule: exact for most, by bits for halves, with a tolerance for the unit of
 * a distance and not at all for references.
 */
#include "object/values/value_kind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/math/affine_matrix.h"
#include "foundation/strings/char_string.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "support/counting_hooks.h"
#include "value_test_support.h"

namespace rezida {
namespace {

using testing::StoredValue;
using K = FbxValueKind;

TEST(FbxValueKind, ScalarShapes) {
    const struct {
        std::int32_t kind;
        std::size_t bytes;
        int components;
    } cases[] = {
        {K::kByte, 1, 1},     {K::kUByte, 1, 1},    {K::kShort, 2, 1},     {K::kUShort, 2, 1},
        {K::kUInteger, 4, 1}, {K::kLongLong, 8, 1}, {K::kULongLong, 8, 1}, {K::kHalfFloat, 2, 1},
        {K::kBool, 1, 1},     {K::kInteger, 4, 1},  {K::kFloat, 4, 1},     {K::kNumber, 8, 1},
        {K::kVector2, 16, 2}, {K::kVector, 24, 3},  {K::kVector4, 32, 4},  {K::kMatrix, 128, 16},
        {K::kEnum, 4, 1},     {K::kTime, 8, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K::SizeOf(c.kind), c.bytes) << c.kind;
        // Where there are components, the size is their number times the size of one: a Vector is
        // 3 * 8 = 24 bytes, a Matrix 16 * 8 = 128. Time takes 8 bytes yet counts none, so a count
        // of 0 does not mean a kind without storage.
        EXPECT_EQ(K::ComponentCount(c.kind), c.components) << c.kind;
    }
}

TEST(FbxValueKind, ObjectKindsHaveStorageButNoComponents) {
    // The loop needs the kinds from KString to DateTime to be consecutive numbers; a kind inserted
    // between them is tested here too.
    for (std::int32_t kind = K::kKString; kind <= K::kDateTime; ++kind) {
        EXPECT_GT(K::SizeOf(kind), 0u) << kind;
        EXPECT_EQ(K::ComponentCount(kind), 0) << kind;
    }
}

TEST(FbxValueKind, NumbersOutsideTheKindsAreUndefined) {
    // The numbers 24 and 25 lie just past the last kind, and the two 32-bit limits would expose a
    // lookup made without a range check.
    for (const std::int32_t kind : {0, 24, 25, -1, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(K::IsDefined(kind)) << kind;
        EXPECT_EQ(K::SizeOf(kind), 0u) << kind;
        EXPECT_EQ(K::ComponentCount(kind), 0) << kind;
        EXPECT_EQ(K::AllocateValue(kind), nullptr) << kind;
        int dummy = 0;
        // The result tells whether the kind is known, not whether something was freed: null under
        // an undefined kind gives false, while null under KString gives true in a later test.
        EXPECT_FALSE(K::FreeValue(kind, nullptr)) << kind;
        EXPECT_FALSE(K::ValuesEqual(&dummy, &dummy, kind)) << kind;
    }
}

TEST(FbxValueKind, NewValuesAreZero) {
    const struct {
        std::int32_t kind;
        const char* shown;
    } cases[] = {
        {K::kByte, "0"},
        {K::kHalfFloat, "h0000"},
        {K::kBool, "b0"},
        {K::kNumber, "0"},
        {K::kVector4, "(0,0,0,0)"},
        // The matrix type constructs as the identity; a stored one starts zero.
        {K::kMatrix, "m(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)"},
        {K::kKString, "\"\""},
        {K::kTime, "t0"},
        {K::kBlob, "blob:"},
        {K::kDistance, "0x1"},
        {K::kDateTime, "0-0-0 0:0:0.0"},
    };
    for (const auto& c : cases) {
        StoredValue value(c.kind);
        ASSERT_NE(value.Get(), nullptr);
        EXPECT_EQ(testing::Show(c.kind, value.Get()), c.shown);
    }
    StoredValue reference(K::kReference);
    // References never compare equal, so the stored pointer is read directly to show that it
    // starts null.
    EXPECT_EQ(reference.As<void*>(), nullptr);
    EXPECT_TRUE(K::FreeValue(K::kKString, nullptr));
}

TEST(FbxValueKind, AllocationFailureGivesNull) {
    for (std::int32_t kind = 1; kind < K::kCount; ++kind) {
        testing::ForEachFailedAllocation([kind] {
            void* value = K::AllocateValue(kind);
            // Null is a correct outcome when an allocation fails. A value that was made has to be
            // freed under the same kind, or it would leak.
            if (value != nullptr) {
                EXPECT_TRUE(K::FreeValue(kind, value));
            }
        });
    }
}

// A scratch value of every kind starts at the kind's zero value, takes no
// block from the hooks, and gives back what a written value holds (a text,
// a blob) when it goes.
TEST(FbxValueKind, ScratchValuesOfEveryKindStartAtZeroWithoutABlock) {
    for (std::int32_t kind = 1; kind < K::kCount; ++kind) {
        void* zero = K::AllocateValue(kind);
        ASSERT_NE(zero, nullptr) << kind;
        // Taken after zero is allocated, so that only blocks requested by the scratch value could
        // raise the count.
        const std::uint64_t before = testing::CountingHooks::Allocations();
        {
            const FbxScratchValue scratch(kind);
            ASSERT_NE(scratch.Get(), nullptr) << kind;
            EXPECT_EQ(testing::CountingHooks::Allocations(), before) << kind;
            if (kind != K::kReference) {
                EXPECT_TRUE(K::ValuesEqual(scratch.Get(), zero, kind)) << kind;
            }
            // This write comes after the count is checked, because the long text takes a block of
            // its own. The scratch value has to give it back at the end of this scope.
            if (kind == K::kKString) {
                *static_cast<FbxCharString*>(scratch.Get()) = "a text long enough for a block";
            }
        }
        (void)K::FreeValue(kind, zero);
    }
    const FbxScratchValue undefined(0);
    EXPECT_EQ(undefined.Get(), nullptr);
}

TEST(FbxValueKind, EqualityOfEveryKind) {
    for (std::int32_t kind = 1; kind < K::kCount; ++kind) {
        StoredValue a(kind);
        StoredValue b(kind);
        testing::FillSample(a);
        testing::FillSample(b);
        // References never compare equal, not even with themselves.
        const bool sameIsEqual = kind != K::kReference;
        // The samples are filled separately, so texts and blobs have to match by content and not
        // by address.
        EXPECT_EQ(K::ValuesEqual(a.Get(), b.Get(), kind), sameIsEqual) << kind;
        EXPECT_EQ(K::ValuesEqual(a.Get(), a.Get(), kind), sameIsEqual) << kind;
        testing::FillPrior(b);
        EXPECT_FALSE(K::ValuesEqual(a.Get(), b.Get(), kind)) << kind;
        // A null on one side makes the values unequal and must not be read through.
        EXPECT_FALSE(K::ValuesEqual(a.Get(), nullptr, kind)) << kind;
    }
}

TEST(FbxValueKind, EqualityEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same address on both sides still gives false, so identity must not be used as a shortcut
    // for equality.
    EXPECT_FALSE(K::ValuesEqual(&nan, &nan, K::kNumber));
    const float zero = 0.0f, minusZero = -0.0f;
    EXPECT_TRUE(K::ValuesEqual(&zero, &minusZero, K::kFloat));

    StoredValue a(K::kMatrix), b(K::kMatrix);
    // The last of the 16 components is changed, so the difference is found only if the comparison
    // goes to the end and is exact.
    b.As<FbxAffine4>().Data()[15] = 1e-9;  // no tolerance
    EXPECT_FALSE(K::ValuesEqual(a.Get(), b.Get(), K::kMatrix));
    a.As<FbxAffine4>().Data()[3] = nan;
    EXPECT_FALSE(K::ValuesEqual(a.Get(), a.Get(), K::kMatrix));

    // Halves compare by bits, so the two zeros differ.
    const FbxHalfValue h0 = FbxHalfValue::FromBits(0x0000), h1 = FbxHalfValue::FromBits(0x8000);
    EXPECT_FALSE(K::ValuesEqual(&h0, &h1, K::kHalfFloat));

    const FbxByteBlock shared = FbxByteBlock::FromBytes("ab", 2);
    const FbxByteBlock copy = shared;
    EXPECT_TRUE(K::ValuesEqual(&shared, &copy, K::kBlob));

    // Distances allow 1e-6 on the unit, none on the magnitude.
    const FbxDistanceValue d1(1.0f, FbxUnitScale(1.0, 1.0)), d2(1.0f, FbxUnitScale(1.0000001, 1.0));
    // The units differ by 0.0000001, a tenth of what is allowed, and the magnitudes are identical.
    EXPECT_TRUE(K::ValuesEqual(&d1, &d2, K::kDistance));
    // The stored value of a Reference is a pointer, so the comparison gets the address of one.
    void* pointer = &a;
    EXPECT_FALSE(K::ValuesEqual(&pointer, &pointer, K::kReference));
}

}  // namespace
}  // namespace rezida
