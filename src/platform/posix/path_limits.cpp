/*
 * Accepts a non-null path shorter than PATH_MAX, leaving one byte for its terminator.
 */
#include "platform/path_limits.h"

#include <climits>

namespace rezida::platform {

bool PathLengthFits(const char* path, std::size_t length) {
    return path != nullptr && length < static_cast<std::size_t>(PATH_MAX);
}

}  // namespace rezida::platform
