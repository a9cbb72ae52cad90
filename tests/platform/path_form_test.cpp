#include "platform/path_form.h"

#include <gtest/gtest.h>

#include <string>

namespace rezida {
namespace {

// The longest path the system's file calls take, counted in UTF-8 bytes of
// one-byte characters.
#ifdef _WIN32
constexpr std::size_t kLongest = 32767;
#else
constexpr std::size_t kLongest = 4095;
#endif

bool Fits(const std::string& path) { return platform::PathLengthFits(path.c_str(), path.size()); }

TEST(PathLimits, OnlyTheLengthCounts) {
    EXPECT_TRUE(Fits(""));
    EXPECT_TRUE(Fits("a/b"));
    EXPECT_TRUE(Fits(std::string(kLongest, 'a')));
    EXPECT_FALSE(Fits(std::string(kLongest + 1, 'a')));
    EXPECT_FALSE(Fits(std::string(450000 * 2, 'a')));
    EXPECT_FALSE(platform::PathLengthFits(nullptr, 0));
}

// Windows counts UTF-16 units: a three-byte character takes one, a
// four-byte character two. POSIX counts bytes.
TEST(PathLimits, CharactersBeyondOneByte) {
    std::string threeBytes;
    for (std::size_t i = 0; i < kLongest; ++i) threeBytes += "\xE2\x82\xAC";  // U+20AC
    std::string fourBytes;
    for (std::size_t i = 0; i < kLongest / 2; ++i) fourBytes += "\xF0\x9F\x98\x80";  // U+1F600
#ifdef _WIN32
    EXPECT_TRUE(Fits(threeBytes));
    EXPECT_FALSE(Fits(threeBytes + "a"));
    EXPECT_TRUE(Fits(fourBytes));
    EXPECT_FALSE(Fits(fourBytes + "\xF0\x9F\x98\x80"));
#else
    EXPECT_FALSE(Fits(threeBytes));
    EXPECT_FALSE(Fits(fourBytes));
    EXPECT_TRUE(Fits(std::string(kLongest - 3, 'a') + "\xE2\x82\xAC"));
#endif
}

}  // namespace
}  // namespace rezida
