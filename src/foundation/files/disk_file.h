// The one file interface every byte of storage goes through. A plain file
// wraps a file of the system opened by path, or a stream object of the
// calling program (FbxCallerStream); FbxBufferedFile and FbxMemoryFile give
// the same interface over a buffer of their own and over a block of memory.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/strings/char_string.h"
#include "platform/file.h"
#include "platform/printf_format.h"

namespace rezida {

class FbxCallerStream;

class FbxDiskFile {
public:
    // Open modes, as the C modes of the same meaning.
    static constexpr int kModeRead = 1;         // "r": the file must exist
    static constexpr int kModeReadUpdate = 2;   // "r+": read and write an existing file
    static constexpr int kModeWrite = 3;        // "w": create or truncate, write
    static constexpr int kModeWriteUpdate = 4;  // "w+": create or truncate, read and write
    static constexpr int kModeAppend = 5;       // "a": every write goes to the end

    // Seek origins.
    static constexpr int kFromStart = 0;
    static constexpr int kFromCurrent = 1;
    static constexpr int kFromEnd = 2;

    // The size of the text one formatted write may produce, terminator included.
    static constexpr std::size_t kFormatBufferSize = 16384;

    FbxDiskFile() = default;
    // Closes the file; a stream stays the caller's.
    virtual ~FbxDiskFile();
    FbxDiskFile(const FbxDiskFile&) = delete;
    FbxDiskFile& operator=(const FbxDiskFile&) = delete;

    // Binds the caller's stream and opens it with streamData; true when the
    // stream opened. From then on every operation goes to the stream. False
    // for a null stream and for an object already open.
    [[nodiscard]] virtual bool AttachStream(FbxCallerStream* stream, void* streamData);
    // Opens the UTF-8 path in a mode of the table above. False for a mode
    // outside it, for mode 1 on a missing file, for a folder, when the system
    // refuses, and for an object already open or bound to a stream. The
    // binary flag is for systems that translate line ends; this one does not.
    [[nodiscard]] virtual bool Open(const char* path, int mode, bool binary);
    // Makes a new file of an unpredictable name in folder (the temporary
    // folder when null or empty), the name starting with prefix, and keeps
    // it open in mode 4 on the descriptor that made it: nobody can put
    // another file under that name first. PathText names it; the caller
    // removes it when done. False for a file already open or bound to a
    // stream, and when no file could be made.
    [[nodiscard]] bool OpenTemporary(const char* folder, const char* prefix);
    // True when nothing was open. Otherwise the result of the final flush and
    // close: false means bytes written earlier did not reach the file. A
    // stream is closed through its own Close and stays bound.
    [[nodiscard]] virtual bool Close();

    // Moves to offset from an origin (kFromStart, kFromCurrent, kFromEnd);
    // false when the position could not be set.
    [[nodiscard]] virtual bool Seek(std::int64_t offset, int origin);
    // The current position; 0 when not open.
    virtual std::int64_t Tell();
    // Bytes read; short at the end of the file or on an error (AtEnd and
    // HasError tell which).
    [[nodiscard]] virtual std::size_t Read(void* buffer, std::size_t count);
    // One text line of at most maxBytes - 1 bytes with its line end (a line
    // feed, a carriage return and line feed, or a lone carriage return), or
    // with stopAtSpace one word after any white space. Null when nothing
    // could be read.
    virtual char* ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace);
    // Bytes taken: a short count means the rest was not written.
    [[nodiscard]] virtual std::size_t Write(const void* bytes, std::size_t count);
    // Formats a text of at most kFormatBufferSize - 1 bytes and writes it
    // through Write; true when every byte was taken. A longer text is refused
    // whole, with nothing written.
    [[nodiscard]] virtual bool VPrintf(const char* format, std::va_list arguments);
    [[nodiscard]] bool Printf(const char* format, ...) REZIDA_PRINTF_FORMAT(2, 3);
    // Sets the file's length; false for a stream, which has no such slot.
    [[nodiscard]] virtual bool Truncate(std::int64_t size);
    // The end-of-file indicator: set once a read met the end.
    virtual bool AtEnd();
    // The length, found through Tell and Seek (so every file kind measures
    // itself); the position is kept. -1 when it cannot be found.
    virtual std::int64_t Size();
    // Hands out the block of a memory file; other files leave out alone.
    virtual void MemoryBlock(void** out);

    bool IsOpened() const { return open_; }
    bool UsesStream() const { return streamMode_; }
    // The path given to Open while the file is open; else an empty text.
    const char* PathText() const { return open_ ? path_.Text() : ""; }
    // 1 to 5 while open by path (or as a memory file), else 0.
    int OpenMode() const { return mode_; }
    // Non-zero when a read or write failed since the last ResetError.
    int HasError() const;
    void ResetError();

protected:
    // For the file kinds built on this one: the system file behind an open
    // path, and the open state of a kind that opens without a path.
    platform::File& SystemFile() { return file_; }
    void MarkOpened(int mode);
    void MarkClosed();

private:
    platform::File file_;
    FbxCallerStream* stream_ = nullptr;
    bool open_ = false;
    bool streamMode_ = false;
    // A read from the stream came back short: the stream's end stands in for
    // the end-of-file indicator it has no slot for.
    bool streamAtEnd_ = false;
    int mode_ = 0;
    FbxCharString path_;
};

}  // namespace rezida
