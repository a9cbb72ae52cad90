// Hints to the system's virtual memory about how a block will be used. They
// change no content and no behaviour, only how fast the pages arrive, and the
// system is free to ignore them.
#pragma once

#include <cstddef>

namespace rezida::platform {

// Blocks below this many bytes are left alone: a huge page is 2 MiB, and a
// smaller block cannot hold the aligned 2 MiB its page would need, nor would
// it save enough first-touch faults to pay for the system call.
inline constexpr std::size_t kWholeUseAdviceMinimum = std::size_t{4} << 20;

// Says that the range [begin, begin + size), whose untouched pages are
// fresh, will be used whole, so that the system may back it with huge pages
// and fault it in far fewer, larger steps. Only the 2 MiB-aligned interior is
// advised, so pages shared with neighbouring blocks keep their own setting.
// It reads and writes nothing in the range (fresh zeroed pages stay
// untouched), ignores the system's refusal, and accepts any range, a null or
// empty one included. On Windows it does nothing: large pages there need a
// privilege the process rarely holds and must be requested when the memory
// is reserved.
void AdviseWholeUse(void* begin, std::size_t size);

}  // namespace rezida::platform
