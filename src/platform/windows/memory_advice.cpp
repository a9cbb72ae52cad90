#include "platform/memory_advice.h"

namespace rezida::platform {

// Large pages on Windows need the "lock pages in memory" privilege and must
// be asked for when the memory is reserved, never afterwards: nothing to do.
void AdviseWholeUse(void*, std::size_t) {}

}  // namespace rezida::platform
