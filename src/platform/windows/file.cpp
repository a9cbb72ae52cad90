#include "platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "platform/file_seek.h"
#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

// Binary always, and "N": the file never leaks into a child process.
const wchar_t* ModeText(FileAccess access) {
    switch (access) {
        case FileAccess::Read:
            return L"rbN";
        case FileAccess::ReadUpdate:
            return L"r+bN";
        case FileAccess::Write:
            return L"wbN";
        case FileAccess::WriteUpdate:
            return L"w+bN";
        case FileAccess::Append:
            return L"abN";
    }
    return nullptr;
}

}  // namespace

bool File::Open(const char* path, FileAccess access) {
    const wchar_t* mode = ModeText(access);
    if (stream_ != nullptr || path == nullptr || mode == nullptr) return false;
    const detail::WidePath wide(path);
    if (!wide.Ok()) return false;
    std::FILE* stream = _wfopen(wide.Text(), mode);
    if (stream == nullptr) return false;
    // A file object never stands for a folder.
    struct _stat64 status {};
    if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
        std::fclose(stream);
        return false;
    }
    stream_ = stream;
    return true;
}

bool File::OpenTemporary(char* pathTemplate) {
    if (stream_ != nullptr || pathTemplate == nullptr) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!detail::FillTemplate(pathTemplate)) return false;
        const detail::WidePath wide(pathTemplate);
        if (!wide.Ok()) return false;
        // Made here and kept open: the name is never opened a second time.
        const HANDLE file = CreateFileW(wide.Text(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_FILE_EXISTS) return false;
            std::memcpy(pathTemplate + std::strlen(pathTemplate) - 6, "XXXXXX", 6);
            continue;
        }
        const int descriptor =
            _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDWR | _O_BINARY);
        if (descriptor < 0) {
            CloseHandle(file);
            DeleteFileW(wide.Text());
            return false;
        }
        std::FILE* stream = _fdopen(descriptor, "w+b");
        if (stream == nullptr) {
            _close(descriptor);
            DeleteFileW(wide.Text());
            return false;
        }
        stream_ = stream;
        return true;
    }
    return false;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin) {
    if (stream_ == nullptr) return false;
    // A refused seek (before the start) must leave the position where it
    // was; this runtime gives up the read buffer first, which moves it.
    const __int64 before = _ftelli64(stream_);
    if (_fseeki64(stream_, offset, detail::SeekWhence(origin)) != 0) {
        if (before >= 0) (void)_fseeki64(stream_, before, SEEK_SET);
        return false;
    }
    // A successful seek ends the end-of-file state, which this runtime's
    // 64-bit seek leaves set. The error state, when set, stays with it.
    if (std::feof(stream_) != 0 && std::ferror(stream_) == 0) std::clearerr(stream_);
    return true;
}

std::int64_t File::Tell() const {
    if (stream_ == nullptr) return -1;
    return static_cast<std::int64_t>(_ftelli64(stream_));
}

bool File::Truncate(std::int64_t size) {
    if (stream_ == nullptr || size < 0) return false;
    if (std::fflush(stream_) != 0) return false;
    return _chsize_s(_fileno(stream_), size) == 0;
}

std::int64_t File::Size() {
    if (stream_ == nullptr || std::fflush(stream_) != 0) return -1;
    return static_cast<std::int64_t>(_filelengthi64(_fileno(stream_)));
}

void File::LockStream() { _lock_file(stream_); }

void File::UnlockStream() { _unlock_file(stream_); }

int File::ReadByteUnlocked() { return _getc_nolock(stream_); }

}  // namespace rezida::platform
