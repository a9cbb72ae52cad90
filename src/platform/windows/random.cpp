/*
 * Fills a buffer from the system's preferred random generator, splitting large counts into chunks.
 */
#include "platform/random.h"

#include "platform/windows/windows_api.h"

#include <bcrypt.h>

namespace rezida::platform {

bool FillSecureRandom(void* buffer, std::size_t count) {
    if (count == 0) return true;
    if (buffer == nullptr) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    constexpr std::size_t kChunk = 0x40000000u;  // the call takes a 32-bit count
    while (count > 0) {
        // A count of 0x40000005 takes two calls, one of 0x40000000 bytes and one of 5.
        const std::size_t part = count < kChunk ? count : kChunk;
        if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(part),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            // Earlier chunks stay written when a later one fails.
            return false;
        }
        out += part;
        count -= part;
    }
    return true;
}

}  // namespace rezida::platform
