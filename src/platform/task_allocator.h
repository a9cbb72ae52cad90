// The allocator of every buffer the exported functions hand to the calling
// program, standing in for the COM task allocator (CoTaskMemAlloc,
// CoTaskMemFree). It is deliberately not the library's memory hooks: a host
// that installs its own hooks still receives buffers it can give back through
// TaskFree without knowing about them.
#pragma once

#include <cstddef>

namespace rezida::platform {

// A block of at least size bytes, aligned for any fundamental type; null when
// memory is exhausted. A size of 0 still gives a distinct block.
void* TaskAllocate(std::size_t size);

// Gives back a block from TaskAllocate; null does nothing.
void TaskFree(void* block);

}  // namespace rezida::platform
