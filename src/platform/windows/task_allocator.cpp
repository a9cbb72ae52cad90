#include "platform/task_allocator.h"

#include "platform/windows/windows_api.h"

#include <objbase.h>

namespace rezida::platform {

void* TaskAllocate(std::size_t size) {
    // A request for 0 bytes still gives a block, never a null that callers
    // would take for exhaustion.
    return CoTaskMemAlloc(size == 0 ? 1 : size);
}

void TaskFree(void* block) { CoTaskMemFree(block); }

}  // namespace rezida::platform
