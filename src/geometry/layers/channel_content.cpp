/*
 * Streams a channel array as its count followed by its raw element bytes, and reads that form
 * back. Array calls and single values alike end in one loop that feeds the stream piece by piece.
 * Both array directions work directly on the elements under the array's write lock, so no second
 * copy is built. A failure ends the transfer at once, and bytes already moved are not undone.
 */
#include "geometry/layers/channel_content.h"

#include <climits>

#include "foundation/files/caller_stream.h"
#include "geometry/layers/channel_array.h"

namespace rezida {
namespace {

// Moves count bytes in steps of at most an int32, which is what one stream
// call takes; false at the first step that moves less.
template <typename Byte, typename Step>
bool MoveAll(Byte* bytes, std::size_t count, Step step) {
    constexpr std::size_t kMaxStep = static_cast<std::size_t>(INT_MAX);
    while (count > 0) {
        // A run of 3,000,000,000 bytes goes as 2,147,483,647 and then 852,516,353.
        const std::size_t n = count < kMaxStep ? count : kMaxStep;
        if (step(bytes, static_cast<std::int32_t>(n)) != static_cast<std::int32_t>(n)) {
            return false;
        }
        bytes += n;
        count -= n;
    }
    return true;
}

}  // namespace

bool FbxChannelContent::WriteBytes(FbxCallerStream& stream, const void* bytes, std::size_t count) {
    return MoveAll(static_cast<const std::byte*>(bytes), count,
                   [&](const std::byte* at, std::int32_t n) { return stream.Write(at, n); });
}

bool FbxChannelContent::ReadBytes(FbxCallerStream& stream, void* buffer, std::size_t count) {
    return MoveAll(static_cast<std::byte*>(buffer), count,
                   [&](std::byte* at, std::int32_t n) { return stream.Read(at, n); });
}

bool FbxChannelContent::WriteArray(FbxCallerStream& stream, FbxChannelArray& array) {
    const std::int32_t count = array.Count();
    if (!WriteInt(stream, count)) return false;
    if (count <= 0) return true;
    // kWrite would discard the values before they could be written out.
    void* view = array.Lock(FbxChannelArray::kReadWrite, array.Kind());
    if (view == nullptr) return false;
    // Widening both factors first keeps the product out of int range limits: 100,000,000 elements
    // of 32 bytes exceed INT_MAX.
    const bool written =
        WriteBytes(stream, view,
                   static_cast<std::size_t>(count) * static_cast<std::size_t>(array.ElementSize()));
    array.Release(&view, array.Kind());
    return written;
}

bool FbxChannelContent::ReadArray(FbxCallerStream& stream, FbxChannelArray& array) {
    std::int32_t count = 0;
    if (!ReadInt(stream, count)) return false;
    // The view must hold every byte about to be read into it.
    if (!array.Resize(count)) return false;
    if (count <= 0) return true;
    void* view = array.Lock(FbxChannelArray::kReadWrite, array.Kind());
    if (view == nullptr) return false;
    const bool read =
        ReadBytes(stream, view,
                  static_cast<std::size_t>(count) * static_cast<std::size_t>(array.ElementSize()));
    // Runs after a short read too, or the array would stay write-locked; it then keeps the new
    // count with only part of its bytes read.
    array.Release(&view, array.Kind());
    return read;
}

}  // namespace rezida
