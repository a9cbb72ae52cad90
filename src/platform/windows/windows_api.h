// Internal to the Windows sources of the platform layer: the system's headers
// with their macros held back, and the text conversions every path goes
// through (UTF-8 for the library, UTF-16 for the system's wide calls).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The system names these as macros; the layer's own operations of the same
// names must keep theirs.
#undef ReplaceFile

#include <cstddef>
#include <cstdint>

#include "platform/waitable.h"

namespace rezida::platform::detail {

// Units of the longest path the wide calls take, terminator included.
inline constexpr std::size_t kWidePathUnits = 32768;

// Units a buffer holds in place before it moves to the heap: a path the
// system takes in its plain form fits.
inline constexpr std::size_t kInlineUnits = MAX_PATH;

// From this many units on (terminator not counted) a path no longer fits the
// plain form of every call: folders are made only below MAX_PATH - 12, room
// the system keeps for a short name inside.
inline constexpr std::size_t kLongFormFrom = MAX_PATH - 12;

// UTF-16 units in a short buffer of its own, moved to the process heap when
// a text needs more. The frame stays small whatever a path's length: hosts
// load files on worker threads with far less stack than a long path takes.
class WideBuffer {
public:
    WideBuffer() { inline_[0] = L'\0'; }
    ~WideBuffer();
    WideBuffer(const WideBuffer&) = delete;
    WideBuffer& operator=(const WideBuffer&) = delete;

    // Makes room for `units` units, keeping the first `keep` of those it
    // holds; false when the heap has no room (the buffer is then unchanged).
    [[nodiscard]] bool Reserve(std::size_t units, std::size_t keep = 0);
    wchar_t* Data() { return data_; }
    const wchar_t* Data() const { return data_; }
    std::size_t Capacity() const { return capacity_; }

private:
    wchar_t inline_[kInlineUnits];
    wchar_t* data_ = inline_;
    std::size_t capacity_ = kInlineUnits;
};

// A UTF-8 text converted to UTF-16 and zero-terminated; Ok() is false for a
// null text or one that does not convert or find room.
class WideText {
public:
    explicit WideText(const char* text);
    // The same for a text of known length, not zero-terminated.
    WideText(const char* text, std::size_t length);
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    bool Ok() const { return ok_; }
    const wchar_t* Text() const { return units_.Data(); }
    std::size_t Length() const { return length_; }

protected:
    WideText() = default;
    // Converts length bytes of text (-1: up to its terminator).
    void Convert(const char* text, int length);

    WideBuffer units_;
    std::size_t length_ = 0;
    bool ok_ = false;
};

// A path for the system's wide calls. A path that reaches MAX_PATH - 12 units
// once made absolute goes in the long form, "\\?\C:\..." or
// "\\?\UNC\server\share\...", which the system takes up to 32,767 units
// without a host's opt-in to long paths. That form is taken literally, so it
// is made from the system's own full-path form of the text: separators
// turned to backslashes, "." and ".." resolved, a relative path put behind
// the current folder. Shorter paths go as they are.
class WidePath : public WideText {
public:
    explicit WidePath(const char* path) : WidePath(path, nullptr) {}
    // The path of an entry of the folder `path`, such as the pattern "*".
    WidePath(const char* path, const wchar_t* entry);
};

// The long form of a UTF-16 path held in `path` (length units), made in place
// when the path needs it (see WidePath); false when it needs it and the
// system cannot resolve it or the heap has no room.
[[nodiscard]] bool MakeLongForm(WideBuffer& path, std::size_t& length);

// Writes the UTF-8 form of a zero-terminated UTF-16 text into buffer. The
// result follows the layer's rule for texts of unbounded length: the text's
// length, kTextTooLong (a larger buffer should be tried) or 0 (no text).
std::size_t NarrowInto(const wchar_t* text, char* buffer, std::size_t size);

// Waits for the object of a kernel handle; an alertable wait ends after
// running the calls queued to the thread (Alerted).
WaitResult WaitForHandle(HANDLE handle, std::uint32_t timeoutMilliseconds, bool alertable);

// Replaces the trailing "XXXXXX" of a template (UTF-8) with unpredictable
// characters; false when the template has no such end or no random bytes
// could be had.
bool FillTemplate(char* pathTemplate);

// Whether a reparse point with this tag stands for another place, as a
// symbolic link and a junction (mount point) do; a folder that carries any
// other tag (cloud files, deduplication, compression...) holds its entries
// itself and is an ordinary folder.
bool ReparseTagIsLink(DWORD tag);

// A folder itself, going by what the system reports of an entry: its
// attributes and, for a reparse point, its tag.
bool IsFolderEntry(DWORD attributes, DWORD reparseTag);

// What an open handle stands for: its attributes and its reparse tag. The
// folder-tree removal asks it of every folder it opens, before walking into
// it; tests answer in its place to play a folder that was swapped for a link
// after it was listed.
using HandleKindQuery = bool (*)(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& kind);
bool QueryHandleKind(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& kind);

// The folder-tree removal with the question above put to `query`.
[[nodiscard]] bool RemoveFolderTreeWith(const char* path, HandleKindQuery query);

}  // namespace rezida::platform::detail
