/*
 * Carries texts and paths between the library's UTF-8 and the system's UTF-16, fills random
 * template names and tells links from folders. A path is converted into a WideBuffer, takes an
 * entry name if one is given, and then goes into the long form when its absolute form is too long
 * for the plain one. The buffer moves to the process heap only when it must grow, so a pointer
 * from Data() has to be fetched again after Reserve.
 */
#include "platform/windows/windows_api.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/file_system.h"
#include "platform/random.h"

namespace rezida::platform::detail {
namespace {

bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

bool IsDriveLetter(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z');
}

// "\\?\...", "\\.\..." and "\??\...": paths the system takes as they are.
bool IsDevicePath(const wchar_t* path, std::size_t length) {
    if (length < 4 || !IsSeparator(path[0]) || !IsSeparator(path[3])) return false;
    return (IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.')) ||
           (path[1] == L'?' && path[2] == L'?');
}

// "C:\..." or "\\server\...": nothing of the process's state changes what it
// names.
bool IsFullPath(const wchar_t* path, std::size_t length) {
    // "C:name" is not full: without the separator it depends on the current folder of drive C.
    return (length >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) ||
           (length >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

}  // namespace

WideBuffer::~WideBuffer() {
    if (data_ != inline_) HeapFree(GetProcessHeap(), 0, data_);
}

bool WideBuffer::Reserve(std::size_t units, std::size_t keep) {
    if (units <= capacity_) return true;
    // The division keeps the byte count below from wrapping round, and `keep` may not reach past
    // the units held now.
    if (units > static_cast<std::size_t>(-1) / sizeof(wchar_t) || keep > capacity_) return false;
    auto* grown = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, units * sizeof(wchar_t)));
    if (grown == nullptr) return false;
    // The kept units must be copied before the old block is freed; the rest of the new block is
    // uninitialised.
    if (keep > 0) std::wmemcpy(grown, data_, keep);
    if (data_ != inline_) HeapFree(GetProcessHeap(), 0, data_);
    data_ = grown;
    capacity_ = units;
    return true;
}

WideText::WideText(const char* text) {
    if (text != nullptr) Convert(text, -1);
}

WideText::WideText(const char* text, std::size_t length) {
    if (text == nullptr || length > static_cast<std::size_t>(INT_MAX)) return;
    Convert(text, static_cast<int>(length));
}

void WideText::Convert(const char* text, int length) {
    ok_ = false;
    length_ = 0;
    // Emptied first, so that Text() is zero-terminated even when the conversion fails.
    units_.Data()[0] = L'\0';
    // The system call treats a length of 0 as an error, so an empty text is settled here as a
    // success.
    if (length == 0) {
        ok_ = true;
        return;
    }
    // With -1 the count includes the terminator: "ab" needs 3 units and has length 2. Given as
    // length 2 it needs 2, and one more is reserved for the terminator.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    if (needed <= 0) return;
    // A text of known length converts without its terminator.
    const std::size_t units = static_cast<std::size_t>(needed) + (length < 0 ? 0 : 1);
    if (!units_.Reserve(units)) return;
    const int made = MultiByteToWideChar(CP_UTF8, 0, text, length, units_.Data(), needed);
    if (made != needed) {
        units_.Data()[0] = L'\0';
        return;
    }
    length_ = static_cast<std::size_t>(length < 0 ? made - 1 : made);
    units_.Data()[length_] = L'\0';
    ok_ = true;
}

WidePath::WidePath(const char* path, const wchar_t* entry) {
    if (path == nullptr) return;
    Convert(path, -1);
    if (!ok_) return;
    // Convert vouches only for the text; the entry and the long form must succeed too before the
    // path is usable.
    ok_ = false;
    if (entry != nullptr) {
        const std::size_t entryLength = std::wcslen(entry);
        // An empty folder gets no separator, which would turn the entry into a path from the
        // drive's root. "C:\a" with "*" makes 4 + 1 + 1 = 6 units.
        const bool separator = length_ > 0 && !IsSeparator(units_.Data()[length_ - 1]);
        const std::size_t total = length_ + (separator ? 1 : 0) + entryLength;
        if (!units_.Reserve(total + 1, length_)) return;
        wchar_t* units = units_.Data();
        if (separator) units[length_++] = L'\\';
        std::wmemcpy(units + length_, entry, entryLength + 1);
        length_ = total;
    }
    if (!MakeLongForm(units_, length_)) {
        units_.Data()[0] = L'\0';
        length_ = 0;
        return;
    }
    ok_ = true;
}

bool MakeLongForm(WideBuffer& path, std::size_t& length) {
    const wchar_t* text = path.Data();
    if (IsDevicePath(text, length)) return true;
    if (length < kLongFormFrom && IsFullPath(text, length)) return true;
    // What the system would make of the path: a relative one resolves
    // against the current folder, so its full length is what counts.
    WideBuffer full;
    // On success the result excludes the terminator, but with too little room it is the size
    // needed with it. A result that reaches the capacity therefore asks for a second call.
    DWORD made = GetFullPathNameW(text, static_cast<DWORD>(full.Capacity()), full.Data(), nullptr);
    if (made >= full.Capacity()) {
        if (!full.Reserve(made)) return false;
        made = GetFullPathNameW(text, static_cast<DWORD>(full.Capacity()), full.Data(), nullptr);
    }
    // The current folder may change between the calls, so the second result is tested again. An
    // unresolved path goes on as given only if it is short.
    if (made == 0 || made >= full.Capacity()) return length < kLongFormFrom;
    if (made < kLongFormFrom) return true;

    const wchar_t* resolved = full.Data();
    const wchar_t* prefix = L"";
    std::size_t skipped = 0;
    if (IsDriveLetter(resolved[0]) && resolved[1] == L':' && resolved[2] == L'\\') {
        prefix = L"\\\\?\\";
    } else if (resolved[0] == L'\\' && resolved[1] == L'\\' && !IsDevicePath(resolved, made)) {
        prefix = L"\\\\?\\UNC\\";
        skipped = 2;  // "\\server\share" becomes "\\?\UNC\server\share"
    }
    const std::size_t prefixLength = std::wcslen(prefix);
    // A drive path of 300 units becomes 304; a network path of 300 becomes 8 + 300 - 2 = 306.
    const std::size_t longLength = prefixLength + made - skipped;
    // Growing may free the block `text` points into, so what is copied below comes from `full`.
    if (!path.Reserve(longLength + 1)) return false;
    std::wmemcpy(path.Data(), prefix, prefixLength);
    std::wmemcpy(path.Data() + prefixLength, resolved + skipped, made - skipped + 1);
    length = longLength;
    return true;
}

std::size_t NarrowInto(const wchar_t* text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    // `needed` counts the terminator: "abc" needs 4 bytes, so a size of 3 is too small and a size
    // of 4 returns 3.
    if (static_cast<std::size_t>(needed) > size) return kTextTooLong;
    const int made =
        WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, needed, nullptr, nullptr);
    if (made <= 0) return 0;
    return static_cast<std::size_t>(made - 1);
}

bool FillTemplate(char* pathTemplate) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t length = std::strlen(pathTemplate);
    // The length test must come first, or the pointer would start before the text.
    if (length < 6 || std::strcmp(pathTemplate + length - 6, "XXXXXX") != 0) return false;
    unsigned char random[6];
    if (!FillSecureRandom(random, sizeof random)) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        // The subtraction leaves out the alphabet's terminator, giving 62 characters: a byte of 65
        // picks index 3, 'd'.
        pathTemplate[length - 6 + i] = kAlphabet[random[i] % (sizeof kAlphabet - 1)];
    }
    return true;
}

bool ReparseTagIsLink(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

bool IsFolderEntry(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    // The tag counts only when the reparse attribute is set.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !ReparseTagIsLink(reparseTag);
}

bool QueryHandleKind(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& kind) {
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &kind, sizeof kind) != 0;
}

}  // namespace rezida::platform::detail
