/*
 * Takes in the bytes of one blob chunk by chunk, either into a memory block of the announced size
 * or into a file that replaces its path on commit. Begin has to run before the first Write, since
 * it makes the room or opens the file.
 */
#include "fileio/fields/blob_stream.h"

#include <cstring>

#include "foundation/strings/path_util.h"

namespace rezida {

bool FbxBlobMemorySink::Begin(int byteCount) {
    if (byteCount < 0) return false;
    block_ = FbxByteBlock::InitSized(byteCount);
    position_ = 0;
    // A block that could not be had is refused rather than left short.
    return byteCount == 0 || block_.Size() == byteCount;
}

bool FbxBlobMemorySink::Write(const void* bytes, int count) {
    // Comparing with the room left avoids an overflowing sum: with 10 bytes announced and 8
    // written, a count of 3 is refused.
    if (count < 0 || count > block_.Size() - position_) return false;
    if (count == 0) return true;
    std::uint8_t* data = block_.MutableData();
    if (data == nullptr) return false;
    std::memcpy(data + position_, bytes, static_cast<std::size_t>(count));
    position_ += count;
    return true;
}

bool FbxBlobFileSink::Begin(int /*byteCount*/) {
    file_.Discard();
    const FbxCharString folder = FbxPathUtil::FolderPart(path_.Text());
    if (!folder.IsBlank() && !FbxPathUtil::CreateFolderTree(folder.Text())) return false;
    return file_.Open(path_.Text());
}

bool FbxBlobFileSink::Write(const void* bytes, int count) {
    if (count < 0) return false;
    return file_.Write(bytes, static_cast<std::size_t>(count));
}

bool FbxBlobFileSink::Finish() { return file_.Commit(); }

}  // namespace rezida
