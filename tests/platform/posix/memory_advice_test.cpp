/*
 * Asks the running kernel which pages carry the huge-page advice after AdviseWholeUse. The test
 * maps fresh anonymous memory, hands part of it to that call, then looks up single addresses in
 * /proc/self/smaps, so it judges the kernel's own record and not a return value. The mappings are
 * released when their owners leave scope.
 */
#include "platform/memory_advice.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace rezida::platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Whether the mapping holding address carries the huge-page advice (the "hg"
// flag the kernel lists for it): the advice itself, whatever pages the kernel
// then grants.
bool AdvisedForHugePages(std::uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long long first = 0;
        unsigned long long last = 0;
        char dash = 0;
        std::istringstream fields(line);
        // A mapping's header, such as "7f00-7f40 rw-p 00000000 08:01 5", has its dash before the
        // first colon, while a field such as "Rss: 4 kB" starts with a name and colon and is not
        // parsed as a range.
        if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
            if (fields >> std::hex >> first >> dash >> last && dash == '-') {
                // The end address is exclusive. The result stays in force for the field lines
                // below, up to the next header.
                inside = address >= first && address < last;
                continue;
            }
        }
        // The added space lets "hg" match as the last flag too, and the space before it demands a
        // whole flag.
        if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

// Owns one anonymous mapping; begin() is 0 when mmap failed. Copying is deleted because two owners
// would unmap the same range twice.
class FreshMapping {
public:
    explicit FreshMapping(std::size_t size) : size_(size) {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        begin_ = block == MAP_FAILED ? 0 : reinterpret_cast<std::uintptr_t>(block);
    }
    ~FreshMapping() {
        if (begin_ != 0) munmap(reinterpret_cast<void*>(begin_), size_);
    }
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;
    std::uintptr_t begin() const { return begin_; }

private:
    std::size_t size_;
    std::uintptr_t begin_ = 0;
};

// Only the 2 MiB-aligned interior of a big enough range is advised: the pages
// at its ragged ends may belong to neighbouring blocks.
TEST(PlatformMemoryAdvicePosix, AdvisesTheAlignedInteriorOfBigRangesOnly) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    FreshMapping big(16 << 20);
    ASSERT_NE(big.begin(), 0u);
    // Misaligned on purpose. With 4 KiB pages and a mapping that begins at a 2 MiB multiple B,
    // start is B + 4097, first is B + 2 MiB and last is B + 12 MiB, which leaves an unadvised
    // piece at both ends.
    const std::uintptr_t start = big.begin() + page + 1;
    const std::size_t size = std::size_t{12} << 20;
    AdviseWholeUse(reinterpret_cast<void*>(start), size);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    ASSERT_LT(first, last);
    EXPECT_TRUE(AdvisedForHugePages(first));
    EXPECT_TRUE(AdvisedForHugePages(last - 1));
    // Advice on part of a mapping makes the kernel split it, so the bytes just outside the
    // interior appear under separate entries without the flag.
    EXPECT_FALSE(AdvisedForHugePages(first - 1));
    EXPECT_FALSE(AdvisedForHugePages(last));

    FreshMapping small(8 << 20);
    ASSERT_NE(small.begin(), 0u);
    const std::uintptr_t aligned = (small.begin() + kHugePage - 1) & ~(kHugePage - 1);
    // The start is already aligned, so only the length, one byte under the minimum, can be the
    // reason for no advice.
    AdviseWholeUse(reinterpret_cast<void*>(aligned), kWholeUseAdviceMinimum - 1);
    EXPECT_FALSE(AdvisedForHugePages(aligned));
}

}  // namespace
}  // namespace rezida::platform
