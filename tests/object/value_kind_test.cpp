/*
 * Checks the storage size and component count reported for a value kind, which is passed as a
 * plain 32-bit number. Scalars, vectors and the matrix have both, object kinds have a size but
 * zero components, and a number outside the kinds gets zero for both. A zero component count
 * therefore does not show by itself that a kind is undefined; the size or IsDefined does.
 */
#include "object/value_kind.h"

#include <gtest/gtest.h>

namespace rezida {
namespace {

TEST(FbxValueKind, ScalarShapes) {
    const struct {
        std::int32_t kind;
        std::size_t bytes;
        int components;
    } cases[] = {
        {FbxValueKind::kByte, 1, 1},      {FbxValueKind::kUByte, 1, 1},
        {FbxValueKind::kShort, 2, 1},     {FbxValueKind::kUShort, 2, 1},
        {FbxValueKind::kUInteger, 4, 1},  {FbxValueKind::kLongLong, 8, 1},
        {FbxValueKind::kULongLong, 8, 1}, {FbxValueKind::kHalfFloat, 2, 1},
        {FbxValueKind::kBool, 1, 1},      {FbxValueKind::kInteger, 4, 1},
        {FbxValueKind::kFloat, 4, 1},     {FbxValueKind::kNumber, 8, 1},
        {FbxValueKind::kVector2, 16, 2},  {FbxValueKind::kVector, 24, 3},
        {FbxValueKind::kVector4, 32, 4},  {FbxValueKind::kMatrix, 128, 16},
        {FbxValueKind::kEnum, 4, 1},
    };
    // The vector and matrix sizes are multiples of an 8-byte component, so kVector takes 3 * 8 =
    // 24 bytes and kMatrix 16 * 8 = 128.
    for (const auto& c : cases) {
        EXPECT_EQ(FbxValueKind::SizeOf(c.kind), c.bytes) << c.kind;
        EXPECT_EQ(FbxValueKind::ComponentCount(c.kind), c.components) << c.kind;
    }
}

TEST(FbxValueKind, ObjectKindsHaveStorageButNoComponents) {
    for (std::int32_t kind = FbxValueKind::kKString; kind <= FbxValueKind::kDateTime; ++kind) {
        EXPECT_GT(FbxValueKind::SizeOf(kind), 0u) << kind;
        EXPECT_EQ(FbxValueKind::ComponentCount(kind), 0) << kind;
    }
}

TEST(FbxValueKind, NumbersOutsideTheKindsAreUndefined) {
    for (const std::int32_t kind : {0, 24, 25, -1, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(FbxValueKind::IsDefined(kind)) << kind;
        EXPECT_EQ(FbxValueKind::SizeOf(kind), 0u) << kind;
        EXPECT_EQ(FbxValueKind::ComponentCount(kind), 0) << kind;
    }
}

}  // namespace
}  // namespace rezida
