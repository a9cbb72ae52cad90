/*
 * Passes each file operation to the inner layer and, when there is none, answers as an empty,
 * unopened file would.
 */
#include "fileio/wrapped_file.h"

#include "foundation/memory_hooks.h"

namespace rezida {

FbxWrappedFile::FbxWrappedFile(std::int64_t base_offset, FbxWrappedFile* inner, int state,
                               bool owns_inner)
    : base_offset_(base_offset), inner_(inner), state_(state), owns_inner_(owns_inner) {}

FbxWrappedFile::~FbxWrappedFile() {
    // Without ownership the inner layer is left alone, and whoever owns it must keep it alive
    // while this one forwards to it.
    if (owns_inner_) FbxDelete(inner_);
}

bool FbxWrappedFile::Close() {
    const bool closed = inner_ == nullptr || inner_->Close();
    // Set even when the inner close fails; only the return value tells of the failure.
    state_ = kClosed;
    return closed;
}

void FbxWrappedFile::Seek(std::int64_t offset, int origin) {
    if (inner_ != nullptr) inner_->Seek(offset, origin);
}

std::int64_t FbxWrappedFile::Tell() { return inner_ != nullptr ? inner_->Tell() : 0; }

std::int64_t FbxWrappedFile::Read(void* buffer, std::int64_t count) {
    return inner_ != nullptr ? inner_->Read(buffer, count) : 0;
}

std::int64_t FbxWrappedFile::Write(const void* data, std::int64_t count) {
    return inner_ != nullptr ? inner_->Write(data, count) : 0;
}

// True without an inner layer, so a loop reading until the end stops.
bool FbxWrappedFile::AtEnd() { return inner_ == nullptr || inner_->AtEnd(); }

std::int64_t FbxWrappedFile::Size() { return inner_ != nullptr ? inner_->Size() : 0; }

bool FbxWrappedFile::IsOpened() { return inner_ != nullptr && inner_->IsOpened(); }

}  // namespace rezida
