#include "platform/path_form.h"

#include "platform/windows/windows_api.h"

namespace rezida::platform {

char PathSeparator() { return '\\'; }

bool PathLengthFits(const char* path, std::size_t length) {
    if (path == nullptr) return false;
    // A UTF-8 text never has fewer bytes than UTF-16 units.
    if (length < detail::kWidePathUnits) return true;
    // Every byte but a continuation byte starts a character of one unit; a
    // four-byte character takes two.
    std::size_t units = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
        if (units >= detail::kWidePathUnits) return false;
    }
    return true;
}

}  // namespace rezida::platform
