/*
 * Pins down, on small literal arrays, how a cursor assembles integers in either byte order, what
 * state it is left in once a read, seek or skip would leave the buffer, and how elements are
 * byte-reversed in place.
 */
#include "fileio/codec/byte_cursor.h"

#include <gtest/gtest.h>

namespace rezida {
namespace {

TEST(ByteCursorTest, ReadsInEitherByteOrder) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    FbxByteCursor little(bytes, sizeof bytes, false);
    EXPECT_EQ(little.ReadU16(), 0x0201u);
    EXPECT_EQ(little.ReadU16(), 0x0403u);
    EXPECT_EQ(little.ReadU32(), 0x08070605u);
    EXPECT_FALSE(little.Failed());
    FbxByteCursor big(bytes, sizeof bytes, true);
    EXPECT_EQ(big.ReadU64(), 0x0102030405060708u);
    EXPECT_EQ(big.Remaining(), 0u);
}

TEST(ByteCursorTest, OverrunFailsForGoodAndReadsZero) {
    const unsigned char bytes[] = {0xAA, 0xBB, 0xCC};
    FbxByteCursor cursor(bytes, sizeof bytes, false);
    // Four bytes are asked of three, so none is consumed and the position checked below is still
    // 0.
    EXPECT_EQ(cursor.ReadU32(), 0u);
    EXPECT_TRUE(cursor.Failed());
    EXPECT_EQ(cursor.ReadU8(), 0u);  // sticky, even though a byte remains
    EXPECT_EQ(cursor.Position(), 0u);

    FbxByteCursor seeking(bytes, sizeof bytes, false);
    // Offset 3 of 3, the end itself, is a valid position; 4 is not.
    EXPECT_TRUE(seeking.Seek(3));
    EXPECT_FALSE(seeking.Seek(4));
    EXPECT_EQ(seeking.Take(1), nullptr);

    FbxByteCursor skipping(bytes, sizeof bytes, false);
    EXPECT_FALSE(skipping.Skip(~0ull));  // no wrap-around
    EXPECT_TRUE(skipping.Failed());
}

TEST(ByteCursorTest, SwapsElementsInPlace) {
    unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    FbxSwapElements(bytes, 2, 4);
    const unsigned char want[] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(bytes, want, sizeof want), 0);
    // Eight elements of one byte each have nothing to reverse.
    FbxSwapElements(bytes, 8, 1);
    EXPECT_EQ(std::memcmp(bytes, want, sizeof want), 0);
}

}  // namespace
}  // namespace rezida
