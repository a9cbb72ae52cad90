// The file layer the codec reads and writes through: it forwards every
// operation to the layer below it, or to the plain, buffered or memory file
// it holds at the bottom of the chain. The enciphered and checksum layers
// derive from it.
#pragma once

#include <cstdint>

namespace rezida {

class FbxWrappedFile {
public:
    enum State { kClosed = 0, kReading = 1, kStreamWriting = 2, kWriting = 3 };

    FbxWrappedFile(std::int64_t base_offset, FbxWrappedFile* inner, int state, bool owns_inner);
    virtual ~FbxWrappedFile();
    FbxWrappedFile(const FbxWrappedFile&) = delete;
    FbxWrappedFile& operator=(const FbxWrappedFile&) = delete;

    virtual bool Close();
    virtual void Seek(std::int64_t offset, int origin);
    virtual std::int64_t Tell();
    // Bytes read; fewer than asked at the end of the file or on an error.
    virtual std::int64_t Read(void* buffer, std::int64_t count);
    virtual std::int64_t Write(const void* data, std::int64_t count);
    virtual bool AtEnd();
    virtual std::int64_t Size();
    virtual bool IsOpened();

    std::int64_t BaseOffset() const { return base_offset_; }
    int LayerState() const { return state_; }
    FbxWrappedFile* Inner() const { return inner_; }

protected:
    std::int64_t base_offset_;
    FbxWrappedFile* inner_;
    int state_;
    bool owns_inner_;
};

}  // namespace rezida
