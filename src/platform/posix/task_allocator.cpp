#include "platform/task_allocator.h"

#include <cstdlib>

namespace rezida::platform {

void* TaskAllocate(std::size_t size) {
    // The C library may answer a request for 0 bytes with null, which callers
    // would take for exhaustion.
    return std::malloc(size == 0 ? 1 : size);
}

void TaskFree(void* block) { std::free(block); }

}  // namespace rezida::platform
