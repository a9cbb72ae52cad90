/*
 * Forwards reading, seeking and position queries to a file owned by someone else, and refuses
 * opening, attaching, writing and truncating. The position is shared, so reads here move the
 * caller's file too. The caller's file must outlive this object or its Close.
 */
#include "fileio/codec/borrowed_file.h"

namespace rezida {

FbxBorrowedFile::FbxBorrowedFile(FbxDiskFile& file) : file_(&file) {
    if (file.IsOpened()) MarkOpened(kModeRead);
}

// Close only drops the pointer, so destruction leaves the caller's file open.
FbxBorrowedFile::~FbxBorrowedFile() { (void)Close(); }

bool FbxBorrowedFile::AttachStream(FbxCallerStream* /*stream*/, void* /*streamData*/) {
    return false;
}

bool FbxBorrowedFile::Open(const char* /*path*/, int /*mode*/, bool /*binary*/) { return false; }

// Once the pointer is null, the forwarding methods fall back to fixed answers: reads give 0 bytes,
// AtEnd is true and Size is -1. Closing twice is harmless.
bool FbxBorrowedFile::Close() {
    file_ = nullptr;
    MarkClosed();
    return true;
}

bool FbxBorrowedFile::Seek(std::int64_t offset, int origin) {
    return file_ != nullptr && file_->Seek(offset, origin);
}

std::int64_t FbxBorrowedFile::Tell() { return file_ != nullptr ? file_->Tell() : 0; }

std::size_t FbxBorrowedFile::Read(void* buffer, std::size_t count) {
    return file_ != nullptr ? file_->Read(buffer, count) : 0;
}

char* FbxBorrowedFile::ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) {
    return file_ != nullptr ? file_->ReadString(buffer, maxBytes, stopAtSpace) : nullptr;
}

std::size_t FbxBorrowedFile::Write(const void* /*bytes*/, std::size_t /*count*/) { return 0; }

bool FbxBorrowedFile::VPrintf(const char* /*format*/, std::va_list /*arguments*/) { return false; }

bool FbxBorrowedFile::Truncate(std::int64_t /*size*/) { return false; }

bool FbxBorrowedFile::AtEnd() { return file_ == nullptr || file_->AtEnd(); }

std::int64_t FbxBorrowedFile::Size() { return file_ != nullptr ? file_->Size() : -1; }

void FbxBorrowedFile::MemoryBlock(void** /*out*/) {}

}  // namespace rezida
