/*
 * Gives the '/' separator and accepts non-null paths below PATH_MAX: at 4096, 4095 bytes fit.
 */
#include "platform/path_form.h"

#include <climits>

namespace rezida::platform {

char PathSeparator() { return '/'; }

bool PathLengthFits(const char* path, std::size_t length) {
    return path != nullptr && length < static_cast<std::size_t>(PATH_MAX);
}

}  // namespace rezida::platform
