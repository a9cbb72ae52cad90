// A plain file of the operating system: the C runtime's buffered stream over
// a path, with 64-bit positions (on Windows the wide-character stdio calls:
// _wfopen, _fseeki64, _ftelli64, _chsize_s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rezida::platform {

// How a file is opened; each has the meaning of the C mode of the same name.
enum class FileAccess {
    Read,         // "r": read; the file must exist
    ReadUpdate,   // "r+": read and write an existing file
    Write,        // "w": create or truncate, write
    WriteUpdate,  // "w+": create or truncate, read and write
    Append,       // "a": create when missing, every write goes to the end
};

enum class SeekOrigin { Begin, Current, End };

// Owns one open C stream (or none). Not copyable; moving hands the stream on.
// Every operation on a closed file fails softly (0, false, -1).
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens the UTF-8 path. A file already open is refused: close it first.
    // Files are always opened in binary mode: no line ends are translated.
    [[nodiscard]] bool Open(const char* path, FileAccess access);
    // Creates a new file from a template ending in "XXXXXX" (replaced in
    // place by unpredictable characters), exclusively and readable only by
    // its owner, and keeps the descriptor that made it open for reading and
    // writing: the file is never opened again by its name, which somebody
    // could have put something else under meanwhile. False, with nothing
    // left behind, when no file could be made.
    [[nodiscard]] bool OpenTemporary(char* pathTemplate);
    // Flushes and closes; false when the final flush or the close failed or
    // the stream's error indicator was set, so a write that only failed when
    // its buffered bytes went out is reported. The file is closed in either
    // case. True when nothing was open.
    [[nodiscard]] bool Close();
    bool IsOpen() const { return stream_ != nullptr; }

    // Bytes read or written; a short count means end of file or an error
    // (AtEnd and HasError tell which).
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count);
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count);

    [[nodiscard]] bool Seek(std::int64_t offset, SeekOrigin origin);
    // The current position; -1 when closed or when the system cannot say.
    std::int64_t Tell() const;
    // Flushes pending writes, then sets the file's length.
    [[nodiscard]] bool Truncate(std::int64_t size);
    // The file's length as the system knows it after pending writes went out;
    // -1 on failure.
    std::int64_t Size();
    [[nodiscard]] bool Flush();

    // The stream's end-of-file and error indicators, as the C runtime keeps them.
    bool AtEnd() const;
    bool HasError() const;
    void ClearError();

    // Drops the stream's own buffer, for callers that keep a buffer of their
    // own; reads and writes then go straight to the system. Call right after
    // Open.
    [[nodiscard]] bool DisableBuffering();

    // Byte-at-a-time access for text scanning, between LockStream and
    // UnlockStream (the lock makes the unlocked reads safe and cheap).
    // ReadByteUnlocked gives the byte or EOF; UnreadByte pushes one byte back
    // (at least one push-back after a read always succeeds).
    void LockStream();
    void UnlockStream();
    int ReadByteUnlocked();
    void UnreadByte(int byte);

private:
    std::FILE* stream_ = nullptr;
};

}  // namespace rezida::platform
