// Opens each kind of file object over the same bytes, for tests that hold
// every kind to one behaviour.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/buffered_file.h"
#include "foundation/files/disk_file.h"
#include "foundation/files/memory_file.h"
#include "foundation/memory/memory_hooks.h"
#include "support/scratch_folder.h"

namespace rezida::testing {

struct FileKind {
    const char* name;
    // 0 for a plain file, -1 for a memory file, else the buffered file's size.
    int bufferSize;
};

inline const std::vector<FileKind>& AllFileKinds() {
    static const std::vector<FileKind> kinds = {
        {"plain", 0}, {"buffered-1", 1}, {"buffered-3", 3}, {"buffered-8192", 8192}, {"memory", -1},
    };
    return kinds;
}

// A file of one kind opened for reading over bytes; owns the block of a
// memory file.
class FileOver {
public:
    FileOver(const FileKind& kind, const ScratchFolder& folder, const std::string& bytes) {
        if (kind.bufferSize < 0) {
            block_.reset(static_cast<char*>(FbxMemoryHooks::Allocate(bytes.size() + 1)));
            std::memcpy(block_.get(), bytes.data(), bytes.size());
            auto memory = std::make_unique<FbxMemoryFile>();
            opened_ = memory->AttachBlock(block_.get(), bytes.size());
            file_ = std::move(memory);
            return;
        }
        const std::string path = folder.WriteFile(std::string(kind.name) + ".bin", bytes);
        if (kind.bufferSize == 0) {
            file_ = std::make_unique<FbxDiskFile>();
        } else {
            auto buffered = std::make_unique<FbxBufferedFile>();
            buffered->SetBufferSize(static_cast<std::uint64_t>(kind.bufferSize));
            file_ = std::move(buffered);
        }
        opened_ = file_->Open(path.c_str(), FbxDiskFile::kModeRead, true);
    }
    ~FileOver() {
        if (file_ != nullptr) (void)file_->Close();
        file_.reset();
    }
    bool Opened() const { return opened_; }
    FbxDiskFile& operator*() { return *file_; }
    FbxDiskFile* operator->() { return file_.get(); }

private:
    std::unique_ptr<char, FbxBlockDeleter> block_;
    std::unique_ptr<FbxDiskFile> file_;
    bool opened_ = false;
};

}  // namespace rezida::testing
