// The public header as a C++ caller sees it, and as a C caller does.
#include "rezida.h"

#include <gtest/gtest.h>

extern "C" int rezidaHeaderCompilesAsC(void);

namespace {

TEST(PublicHeaderTest, RecordsHaveTheSameSizesInCAndCpp) {
    EXPECT_EQ(rezidaHeaderCompilesAsC(), 176 + 48 + 96 + 1);
    EXPECT_EQ(REZIDA_BUFFER_TOO_SMALL, -122);
    EXPECT_EQ(REZIDA_BAD_CONTROL_POINT_W, -101);
}

}  // namespace
