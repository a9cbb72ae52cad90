#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rezida::platform {
namespace {

TEST(PlatformRandom, FillsWholeBuffersThatDiffer) {
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(FillSecureRandom(a, sizeof a));
    ASSERT_TRUE(FillSecureRandom(b, sizeof b));
    // Two 512-bit draws agree only by a failure of the source.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    const unsigned char zero[64] = {};
    EXPECT_NE(std::memcmp(a, zero, sizeof a), 0);
    EXPECT_TRUE(FillSecureRandom(nullptr, 0));
    EXPECT_FALSE(FillSecureRandom(nullptr, 4));
}

}  // namespace
}  // namespace rezida::platform
