// Where the bytes of a blob value go while a file's "BinaryData" chunks are
// read: into a property's byte block, or into a file of the media folder.
#pragma once

#include "foundation/files/replacing_file.h"
#include "foundation/strings/char_string.h"
#include "object/values/byte_block.h"

namespace rezida {

class FbxBlobStream {
public:
    virtual ~FbxBlobStream() = default;
    // Told the byte count before any byte; false refuses the blob.
    virtual bool Begin(int byteCount) = 0;
    // False refuses the bytes (and ends the reading).
    virtual bool Write(const void* bytes, int count) = 0;

protected:
    FbxBlobStream() = default;
};

// Fills a byte block of the announced size from its start; bytes the chunks
// do not deliver stay as the block was made.
class FbxBlobMemorySink final : public FbxBlobStream {
public:
    bool Begin(int byteCount) override;
    bool Write(const void* bytes, int count) override;
    const FbxByteBlock& Block() const { return block_; }

private:
    FbxByteBlock block_;
    int position_ = 0;
};

// Writes the bytes into a file, making its folders first. The file takes
// its path's place only when the caller finishes it: a file or a link that
// lay there is replaced, never written through, and a blob refused on the
// way (or a sink dropped unfinished) leaves the path as it was.
class FbxBlobFileSink final : public FbxBlobStream {
public:
    explicit FbxBlobFileSink(const char* path) : path_(path) {}
    ~FbxBlobFileSink() override = default;
    FbxBlobFileSink(const FbxBlobFileSink&) = delete;
    FbxBlobFileSink& operator=(const FbxBlobFileSink&) = delete;

    bool Begin(int byteCount) override;
    bool Write(const void* bytes, int count) override;
    // Puts the file written in the path's place; false when nothing was
    // begun, a write failed, its last bytes could not be written or the
    // path could not be replaced.
    [[nodiscard]] bool Finish();
    // Drops what was written; the path is not touched.
    void Discard() { file_.Discard(); }

private:
    FbxCharString path_;
    FbxReplacingFile file_;
};

}  // namespace rezida
