#include "platform/memory_advice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace rezida::platform {
namespace {

// The advice is only a hint the system may refuse, so what every system must
// show is that any range is accepted and keeps its content.
TEST(PlatformMemoryAdvice, AcceptsEveryRangeAndKeepsItsContent) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    std::vector<unsigned char> block(20 * kMiB);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + (i >> 12));
    const std::vector<unsigned char> original = block;

    struct Range {
        std::size_t offset;
        std::size_t size;
    };
    const Range ranges[] = {
        {0, 0},                                   // empty
        {3, 1},                                   // one byte
        {5, kWholeUseAdviceMinimum - 1},          // just below the minimum
        {0, kWholeUseAdviceMinimum},              // the minimum itself
        {4097, 9 * kMiB + 7},                     // unaligned at both ends
        {0, block.size()},                        // the whole block
    };
    for (const Range& range : ranges) AdviseWholeUse(block.data() + range.offset, range.size);
    AdviseWholeUse(nullptr, 0);
    AdviseWholeUse(nullptr, 8 * kMiB);

    EXPECT_TRUE(block == original);
}

}  // namespace
}  // namespace rezida::platform
