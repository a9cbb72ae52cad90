/*
 * Fills a buffer with random bytes from the kernel, by getrandom first and from the device when
 * the kernel lacks that call. Both loops go on after a short read or an interrupting signal, and
 * true means that the whole buffer was filled; after false it may be partly written.
 */
#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace rezida::platform {

namespace {

// The device is the fallback for kernels without the getrandom call.
bool FillFromDevice(unsigned char* out, std::size_t count) {
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device < 0) return false;
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = read(device, out + filled, count - filled);
        if (n < 0 && errno == EINTR) continue;
        // Zero stops the loop like an error, since going on could spin without progress.
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    close(device);
    return filled == count;
}

}  // namespace

bool FillSecureRandom(void* buffer, std::size_t count) {
    // Tested before the pointer, so a null buffer with count 0 succeeds.
    if (count == 0) return true;
    if (buffer == nullptr) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = getrandom(out + filled, count - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        // Hands over only the part still missing.
        if (n < 0 && errno == ENOSYS) return FillFromDevice(out + filled, count - filled);
        if (n <= 0) return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace rezida::platform
