// Unpredictable bytes from the operating system's cryptographically secure
// source, standing in for the Windows call of that role (BCryptGenRandom).
#pragma once

#include <cstddef>

namespace rezida::platform {

// Fills `count` bytes; false when the system source could not supply them
// all (the buffer's content is then unspecified and must not be used).
[[nodiscard]] bool FillSecureRandom(void* buffer, std::size_t count);

}  // namespace rezida::platform
