#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace rezida::platform {

void AdviseWholeUse(void* begin, std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (begin == nullptr || size < kWholeUseAdviceMinimum) return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    if (start > UINTPTR_MAX - size) return;
    const std::uintptr_t first = (start + (kHugePage - 1)) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (first >= last) return;
    // A kernel without transparent huge pages answers EINVAL; the advice is
    // only ever a hint, so its failure changes nothing.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)size;
#endif
}

}  // namespace rezida::platform
