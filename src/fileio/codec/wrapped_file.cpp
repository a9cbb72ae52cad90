/*
 * Passes file operations down a chain of layers to the one file that does the work, held by the
 * layer at the bottom. A layer with inner_ set hands nearly everything to it; one without creates
 * a plain, buffered or memory file, or borrows a caller's, and keeps it as terminal_. With no such
 * file, operations answer false, 0, null or at-end. Each opening records its direction in state_,
 * and SyncOpenState then copies the chain's condition into this object's own flag.
 */
#include "fileio/codec/wrapped_file.h"

#include <cstring>

#include "foundation/files/buffered_file.h"
#include "foundation/files/memory_file.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxWrappedFile::FbxWrappedFile(std::int64_t base_offset, FbxWrappedFile* inner, int state,
                               bool owns_inner)
    : base_offset_(base_offset), inner_(inner), state_(state), owns_inner_(owns_inner) {
    SyncOpenState();
}

FbxWrappedFile::~FbxWrappedFile() {
    if (owns_inner_) FbxDelete(inner_);
    SetTerminal(nullptr, false);
    // An owned inner_ is already deleted here, so the flag is cleared directly: SyncOpenState
    // would walk the chain through it.
    MarkClosed();
}

// Deletes the old file before storing the new one, so an owned file must not be passed in again.
// The ownership flag describes the file now held and decides whether the next call deletes it.
void FbxWrappedFile::SetTerminal(FbxDiskFile* file, bool owned) {
    if (owns_terminal_) FbxDelete(terminal_);
    terminal_ = file;
    owns_terminal_ = owned;
}

FbxDiskFile* FbxWrappedFile::Bottom() const {
    const FbxWrappedFile* layer = this;
    while (layer->inner_ != nullptr) layer = layer->inner_;
    return layer->terminal_;
}

void FbxWrappedFile::SyncOpenState() {
    if (IsOpened()) {
        MarkOpened(OpenMode() != 0 ? OpenMode() : kModeRead);
    } else {
        MarkClosed();
    }
}

// With an inner layer, each way of opening goes to it and this layer takes
// on its state.
bool FbxWrappedFile::FromInner(bool opened) {
    // The inner call ran while the argument was evaluated, so the state copied here is already the
    // new one, also after a failure.
    state_ = inner_->state_;
    SyncOpenState();
    return opened;
}

bool FbxWrappedFile::Open(const char* path, int mode, bool binary, int cache_kilobytes) {
    if (inner_ != nullptr) return FromInner(inner_->Open(path, mode, binary, cache_kilobytes));
    FbxDiskFile* file;
    if (cache_kilobytes > 0) {
        auto* buffered = FbxNew<FbxBufferedFile>();
        // Widening before the multiplication keeps large sizes from overflowing int: 2097152
        // kilobytes make 2147483648 bytes, one more than a 32-bit int holds.
        if (buffered != nullptr) buffered->SetBufferSize(static_cast<std::uint64_t>(cache_kilobytes) * 1024);
        file = buffered;
    } else {
        file = FbxNew<FbxDiskFile>();
    }
    // The old file is replaced even if the opening then fails; the file that failed stays held, so
    // HasError can still ask it.
    SetTerminal(file, true);
    state_ = file != nullptr && file->Open(path, mode, binary)
                 ? (mode == kModeRead ? kReading : kWriting)
                 : kClosed;
    SyncOpenState();
    return state_ != kClosed;
}

bool FbxWrappedFile::Open(const char* path, int mode, bool binary) {
    return Open(path, mode, binary, 0);
}

bool FbxWrappedFile::AttachStream(FbxCallerStream* stream, void* stream_data,
                                  const char* mode_text) {
    if (inner_ != nullptr) return FromInner(inner_->AttachStream(stream, stream_data, mode_text));
    FbxDiskFile* file = FbxNew<FbxDiskFile>();
    SetTerminal(file, true);
    // Just the letter r counts: "rb" and "r+" give kReading, while "wb" or a null text gives
    // kStreamWriting.
    const bool reading = mode_text != nullptr && std::strchr(mode_text, 'r') != nullptr;
    state_ = file != nullptr && file->AttachStream(stream, stream_data)
                 ? (reading ? kReading : kStreamWriting)
                 : kClosed;
    SyncOpenState();
    return state_ != kClosed;
}

bool FbxWrappedFile::AttachStream(FbxCallerStream* stream, void* stream_data) {
    return AttachStream(stream, stream_data, "rb");
}

bool FbxWrappedFile::OpenMemory(const void* memory, std::size_t size) {
    if (inner_ != nullptr) return FromInner(inner_->OpenMemory(memory, size));
    auto* file = FbxNew<FbxMemoryFile>();
    SetTerminal(file, true);
    // The layer only reads, so the caller's block is never grown or written.
    state_ = file != nullptr && file->AttachBlock(const_cast<void*>(memory), size) ? kReading
                                                                                   : kClosed;
    SyncOpenState();
    return state_ != kClosed;
}

bool FbxWrappedFile::OpenMemoryForWrite(void* memory, std::size_t size) {
    // Refused rather than passed down, unlike the other ways of opening: MemoryBlock asks this
    // layer's own terminal_ and would not find a block held further down.
    if (inner_ != nullptr) return false;
    auto* file = FbxNew<FbxMemoryFile>();
    SetTerminal(file, true);
    state_ = file != nullptr && file->AttachBlock(memory, size) ? kWriting : kClosed;
    SyncOpenState();
    return state_ != kClosed;
}

bool FbxWrappedFile::AttachFile(FbxDiskFile* file) {
    if (inner_ != nullptr) return FromInner(inner_->AttachFile(file));
    SetTerminal(file, false);
    const int mode = file != nullptr ? file->OpenMode() : 0;
    // A mode that is neither kModeRead nor within kModeWrite to kModeAppend, such as the 0 used
    // for a null file, gives kClosed. The return value tells only whether a file was given.
    state_ = mode == kModeRead ? kReading : (mode >= kModeWrite && mode <= kModeAppend ? kWriting : kClosed);
    SyncOpenState();
    return file != nullptr;
}

bool FbxWrappedFile::Close() {
    bool closed = true;
    if (inner_ != nullptr) {
        closed = inner_->Close();
    } else if (terminal_ != nullptr && owns_terminal_) {
        // The closed file stays in terminal_ until the next opening or destruction, so its path
        // and error can still be asked for.
        closed = terminal_->Close();
    } else {
        // A caller's file (AttachFile) is let go of, open: closing it is the
        // caller's business, whether the codec is done with it or refused it.
        SetTerminal(nullptr, true);
    }
    state_ = kClosed;
    MarkClosed();
    return closed;
}

bool FbxWrappedFile::Seek(std::int64_t offset, int origin) {
    if (inner_ != nullptr) return inner_->Seek(offset, origin);
    return terminal_ != nullptr && terminal_->Seek(offset, origin);
}

std::int64_t FbxWrappedFile::Tell() {
    if (inner_ != nullptr) return inner_->Tell();
    return terminal_ != nullptr ? terminal_->Tell() : 0;
}

std::size_t FbxWrappedFile::Read(void* buffer, std::size_t count) {
    if (inner_ != nullptr) return inner_->Read(buffer, count);
    return terminal_ != nullptr ? terminal_->Read(buffer, count) : 0;
}

char* FbxWrappedFile::ReadString(char* buffer, std::int64_t max_bytes, bool stop_at_space) {
    if (inner_ != nullptr) return inner_->ReadString(buffer, max_bytes, stop_at_space);
    return terminal_ != nullptr ? terminal_->ReadString(buffer, max_bytes, stop_at_space) : nullptr;
}

std::size_t FbxWrappedFile::Write(const void* bytes, std::size_t count) {
    if (inner_ != nullptr) return inner_->Write(bytes, count);
    return terminal_ != nullptr ? terminal_->Write(bytes, count) : 0;
}

bool FbxWrappedFile::Truncate(std::int64_t size) {
    if (inner_ != nullptr) return inner_->Truncate(size);
    return terminal_ != nullptr && terminal_->Truncate(size);
}

bool FbxWrappedFile::AtEnd() {
    if (inner_ != nullptr) return inner_->AtEnd();
    return terminal_ == nullptr || terminal_->AtEnd();
}

std::int64_t FbxWrappedFile::Size() {
    if (inner_ != nullptr) return inner_->Size();
    return terminal_ != nullptr ? terminal_->Size() : 0;
}

// Leaves out untouched when this layer has no terminal_, so the caller should set it beforehand.
void FbxWrappedFile::MemoryBlock(void** out) {
    if (terminal_ != nullptr) terminal_->MemoryBlock(out);
}

// Asks the bottom file afresh, so a borrowed file closed by its owner is noticed here, while the
// flag set by SyncOpenState keeps its old value until the next sync or Close.
bool FbxWrappedFile::IsOpened() const {
    const FbxDiskFile* file = Bottom();
    return file != nullptr && file->IsOpened();
}

const char* FbxWrappedFile::PathText() const {
    const FbxDiskFile* file = Bottom();
    return file != nullptr ? file->PathText() : "";
}

int FbxWrappedFile::HasError() const {
    const FbxDiskFile* file = Bottom();
    return file != nullptr ? file->HasError() : 0;
}

void FbxWrappedFile::ResetError() {
    if (FbxDiskFile* file = Bottom()) file->ResetError();
}

int FbxWrappedFile::OpenMode() const { return terminal_ != nullptr ? terminal_->OpenMode() : 0; }

}  // namespace rezida
