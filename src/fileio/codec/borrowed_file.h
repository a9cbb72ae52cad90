// A caller's open file seen through a layer that never closes it: the codec
// closes what it reads when it is done or when a file turns out unreadable,
// but a file object the importer holds must stay open for the next reader
// that looks at it (the reader factory opens one file several times).
#pragma once

#include "foundation/files/disk_file.h"

namespace rezida {

class FbxBorrowedFile final : public FbxDiskFile {
public:
    // Open while the caller's file is; reads and positions are the file's.
    explicit FbxBorrowedFile(FbxDiskFile& file);
    ~FbxBorrowedFile() override;

    bool AttachStream(FbxCallerStream* stream, void* streamData) override;
    bool Open(const char* path, int mode, bool binary) override;
    // Lets go of the caller's file without closing it.
    bool Close() override;
    bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    char* ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) override;
    // Reading only: the caller's file is not changed through this layer.
    std::size_t Write(const void* bytes, std::size_t count) override;
    bool VPrintf(const char* format, std::va_list arguments) override;
    bool Truncate(std::int64_t size) override;
    bool AtEnd() override;
    std::int64_t Size() override;
    void MemoryBlock(void** out) override;

private:
    FbxDiskFile* file_;
};

}  // namespace rezida
