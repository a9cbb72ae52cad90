#include "foundation/strings/path_util.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "foundation/files/folder_scan.h"
#include "foundation/memory/memory_hooks.h"
#include "platform/file_system.h"
#include "platform/path_form.h"

namespace rezida {

namespace {

using Block = std::unique_ptr<char, FbxBlockDeleter>;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// How a path's text divides into parts. Paths read from files come from
// Windows as often as from here: '/' and '\' both separate, and the drive
// and share forms hold on every system. A path the system reads as it
// stands (one a caller gives) divides as the system divides it: on POSIX
// only at '/', and a leading '/' is its one root.
struct PathSyntax {
    bool backslashSeparates;
    bool windowsForms;

    bool Separates(char c) const { return c == '/' || (backslashSeparates && c == '\\'); }
};

constexpr PathSyntax kFileSyntax{true, true};

PathSyntax SystemSyntax() {
    const bool windows = platform::PathSeparator() == '\\';
    return PathSyntax{windows, windows};
}

// Windows opens these names as devices in every folder, whatever follows a
// dot and with the stem's trailing blanks ignored.
bool IsDeviceName(const char* part, std::size_t length) {
    const char* dot = static_cast<const char*>(std::memchr(part, '.', length));
    const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - part) : length;
    std::size_t end = stem;
    while (end > 0 && part[end - 1] == ' ') --end;
    static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (end == std::strlen(device) && strncasecmp(part, device, end) == 0) return true;
    }
    if (end == 4 && (strncasecmp(part, "COM", 3) == 0 || strncasecmp(part, "LPT", 3) == 0)) {
        return part[3] >= '0' && part[3] <= '9';
    }
    return false;
}

std::size_t TextLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// A copy of count bytes; false when memory ran out (an empty copy is no failure).
bool CopyBytes(const char* bytes, std::size_t count, FbxCharString& out) {
    if (count == 0) {
        out.Release();
        return true;
    }
    if (count > static_cast<std::size_t>(INT_MAX)) return false;
    return out.AssignBytes(static_cast<int>(count), bytes);
}

FbxCharString FromBytes(const char* bytes, std::size_t count) {
    FbxCharString text;
    (void)CopyBytes(bytes, count, text);
    return text;
}

// Joins pieces into one text. A growth that fails spoils the result for
// good: a path is whole or missing, never a cut one that names another file.
class TextBuilder {
public:
    TextBuilder& Add(const char* bytes, std::size_t count) {
        if (count > static_cast<std::size_t>(INT_MAX)) {
            failed_ = true;
        } else if (!failed_ && count > 0) {
            failed_ = !text_.AppendBytes(static_cast<int>(count), bytes);
        }
        return *this;
    }
    TextBuilder& Add(const char* text) { return Add(text, TextLength(text)); }
    TextBuilder& Add(const FbxCharString& text) {
        return Add(text.Text(), static_cast<std::size_t>(text.Length()));
    }
    TextBuilder& Add(char character) { return Add(&character, 1); }
    // Adds a separator unless the text is empty or ends with one.
    TextBuilder& AddSeparator() {
        const int length = text_.Length();
        if (length > 0 && !IsSeparator(text_.Text()[length - 1])) Add(FbxPathUtil::kSeparator);
        return *this;
    }
    void Fail() { failed_ = true; }
    // Hands the text over; false (out emptied) when a piece was lost.
    bool TakeInto(FbxCharString& out) {
        out.Release();
        if (failed_) return false;
        out.Swap(text_);
        return true;
    }
    FbxCharString Take() {
        FbxCharString result;
        (void)TakeInto(result);
        return result;
    }

private:
    FbxCharString text_;
    bool failed_ = false;
};

bool HasSeparator(const char* path) {
    return path != nullptr && std::strpbrk(path, "/\\") != nullptr;
}

// Index of the later of the last '/' and the last '\', or -1.
std::ptrdiff_t LastSeparator(const char* path, std::size_t length) {
    for (std::size_t i = length; i > 0; --i) {
        if (IsSeparator(path[i - 1])) return static_cast<std::ptrdiff_t>(i - 1);
    }
    return -1;
}

// Length of the folder part: the text before the last '/' or, when there is
// none, before the last '\'; -1 when neither occurs.
std::ptrdiff_t FolderPartLength(const char* path) {
    if (path == nullptr) return -1;
    const char* cut = std::strrchr(path, '/');
    if (cut == nullptr) cut = std::strrchr(path, '\\');
    return cut == nullptr ? -1 : cut - path;
}

// Index of the dot that starts the extension (the last dot after every
// separator), or -1.
std::ptrdiff_t ExtensionDot(const char* path, std::size_t length) {
    for (std::size_t i = length; i > 0; --i) {
        if (IsSeparator(path[i - 1])) return -1;
        if (path[i - 1] == '.') return static_cast<std::ptrdiff_t>(i - 1);
    }
    return -1;
}

// Length of the root of an absolute path (see FbxPathUtil::Root).
std::size_t RootLength(const char* path) {
    if (path == nullptr) return 0;
    if (const char* colon = std::strrchr(path, ':'); colon != nullptr)
        return static_cast<std::size_t>(colon - path) + 1;
    const std::size_t length = std::strlen(path);
    if (length > 2 && IsSeparator(path[0]) && path[1] == path[0]) {
        int separators = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (IsSeparator(path[i]) && ++separators == 4) return i;
        }
        return separators == 3 ? length : 0;
    }
    return IsSeparator(path[0]) ? 1 : 0;
}

bool IsPart(const char* part, std::size_t length, const char* name) {
    return length == std::strlen(name) && std::memcmp(part, name, length) == 0;
}

// Walks the non-empty parts between separators of either kind in
// [text, end).
class PartCursor {
public:
    PartCursor(const char* text, const char* end, PathSyntax syntax = kFileSyntax)
        : next_(text), end_(end), syntax_(syntax) {}
    PartCursor(const char* text, PathSyntax syntax)
        : PartCursor(text == nullptr ? "" : text,
                     text == nullptr ? nullptr : text + std::strlen(text), syntax) {}
    bool Next() {
        while (next_ < end_ && syntax_.Separates(*next_)) ++next_;
        if (next_ >= end_) return false;
        part_ = next_;
        while (next_ < end_ && !syntax_.Separates(*next_)) ++next_;
        length_ = static_cast<std::size_t>(next_ - part_);
        return true;
    }
    const char* Part() const { return part_; }
    std::size_t Length() const { return length_; }

private:
    const char* next_;
    const char* end_;
    PathSyntax syntax_;
    const char* part_ = nullptr;
    std::size_t length_ = 0;
};

// Reads a text of unknown length from the system into a block that grows
// until the text fits. Nothing the system gives here is near the ceiling;
// beyond it the text is refused rather than cut. False when no text came.
template <typename Fill>
bool ReadSystemText(Fill fill, FbxCharString& out) {
    constexpr std::size_t kCeiling = std::size_t{1} << 24;
    out.Release();
    for (std::size_t size = 256; size <= kCeiling; size *= 2) {
        Block buffer(static_cast<char*>(FbxMemoryHooks::Allocate(size)));
        if (buffer == nullptr) return false;
        const std::size_t length = fill(buffer.get(), size);
        if (length == platform::kTextTooLong) continue;
        return length > 0 && CopyBytes(buffer.get(), length, out);
    }
    return false;
}

bool CurrentFolderInto(FbxCharString& out) { return ReadSystemText(platform::CurrentFolder, out); }

// The cleaning of FbxPathUtil::Clean; false only when memory ran out.
bool CleanInto(const char* path, FbxCharString& out, PathSyntax syntax = kFileSyntax) {
    out.Release();
    if (path == nullptr) return true;
    const std::size_t length = std::strlen(path);
    enum class Form { Relative, Drive, Share, Rooted };
    Form form = Form::Relative;
    if (syntax.windowsForms && std::strchr(path, ':') != nullptr) {
        form = Form::Drive;
    } else if (syntax.windowsForms && length >= 2 && IsSeparator(path[0]) && path[1] == path[0]) {
        form = Form::Share;
    } else if (length >= 1 && syntax.Separates(path[0])) {
        form = Form::Rooted;
    }

    // The result is never longer than the input by more than two bytes: a
    // drive gains its separator, and a last ".." written as a climb gains one
    // before the final separator is dropped.
    Block out_block(static_cast<char*>(FbxMemoryHooks::Allocate(length + 4)));
    if (out_block == nullptr) return false;
    char* text = out_block.get();
    std::size_t used = 0;
    auto write = [&](const char* bytes, std::size_t count) {
        std::memcpy(text + used, bytes, count);
        used += count;
    };

    // The normal form takes the system's own separator.
    const char mark = platform::PathSeparator();
    const char separator[2] = {mark, mark};
    if (form == Form::Share) write(separator, 2);
    if (form == Form::Rooted) write(separator, 1);
    bool driveTaken = form != Form::Drive;
    std::size_t keptStart = used;  // climbs and the root lie before it
    std::size_t kept = 0;

    PartCursor parts(path, syntax);
    while (parts.Next()) {
        const char* part = parts.Part();
        const std::size_t partLength = parts.Length();
        if (IsPart(part, partLength, ".")) continue;
        if (!driveTaken) {
            write(part, partLength);
            write(separator, 1);
            keptStart = used;
            driveTaken = true;
            continue;
        }
        if (IsPart(part, partLength, "..")) {
            if (kept > 0) {
                // Every kept part is written with its separator: step back
                // over the last one.
                used -= 1;
                while (used > keptStart && text[used - 1] != mark) --used;
                --kept;
            } else if (form != Form::Relative) {
                return true;  // above the root: the empty text
            } else {
                write("..", 2);
                write(separator, 1);
                keptStart = used;
            }
            continue;
        }
        write(part, partLength);
        write(separator, 1);
        ++kept;
    }
    // An absolute path keeps its root's separator; anything else loses the
    // final one.
    if (used > 0 && (form == Form::Relative || kept > 0)) --used;
    return CopyBytes(text, used, out);
}

bool AbsoluteInto(const char* path, FbxCharString& out) {
    if (!FbxPathUtil::IsRelative(path)) return CleanInto(path, out);
    FbxCharString folder;
    TextBuilder joined;
    if (!CurrentFolderInto(folder)) joined.Fail();
    FbxCharString text;
    if (!joined.Add(folder).AddSeparator().Add(path).TakeInto(text)) {
        out.Release();
        return false;
    }
    return CleanInto(text.Text(), out);
}

// The absolute form with a trailing separator kept, as the system's full-path
// function gives it: the folder of "dir/" is dir itself.
bool FullPathInto(const char* path, FbxCharString& out) {
    if (!AbsoluteInto(path, out)) return false;
    const std::size_t length = TextLength(path);
    if (length == 0 || !IsSeparator(path[length - 1]) || out.IsBlank()) return true;
    FbxCharString full;
    full.Swap(out);
    return TextBuilder().Add(full).AddSeparator().TakeInto(out);
}

// The bounds of the folder names of an absolute path: its folder part
// without the root.
void FolderNames(const FbxCharString& full, const char*& begin, const char*& end) {
    const char* text = full.Text();
    const std::ptrdiff_t folder = FolderPartLength(text);
    end = text + (folder < 0 ? 0 : folder);
    begin = std::min(text + RootLength(text), end);
}

bool RelativePathInto(const char* from, const char* to, FbxCharString& out) {
    out.Release();
    FbxCharString fullFrom;
    FbxCharString fullTo;
    if (!FullPathInto(from, fullFrom) || !FullPathInto(to, fullTo)) return false;
    const std::size_t root = RootLength(fullFrom.Text());
    if (root != RootLength(fullTo.Text()) ||
        std::memcmp(fullFrom.Text(), fullTo.Text(), root) != 0) {
        out.Swap(fullTo);
        return true;
    }
    // An absolute path always has a separator after cleaning, so the folder
    // names lie between the root and the last separator.
    const char* fromBegin = nullptr;
    const char* fromEnd = nullptr;
    const char* toBegin = nullptr;
    const char* toEnd = nullptr;
    FolderNames(fullFrom, fromBegin, fromEnd);
    FolderNames(fullTo, toBegin, toEnd);
    PartCursor fromParts(fromBegin, fromEnd);
    PartCursor toParts(toBegin, toEnd);
    bool fromLeft = fromParts.Next();
    bool toLeft = toParts.Next();
    while (fromLeft && toLeft &&
           platform::EntryNamesMatch(fromParts.Part(), fromParts.Length(), toParts.Part(),
                                     toParts.Length())) {
        fromLeft = fromParts.Next();
        toLeft = toParts.Next();
    }
    TextBuilder result;
    for (; fromLeft; fromLeft = fromParts.Next()) result.Add("../");
    for (; toLeft; toLeft = toParts.Next())
        result.Add(toParts.Part(), toParts.Length()).Add(FbxPathUtil::kSeparator);
    const char* name = fullTo.Text() + (LastSeparator(fullTo.Text(), fullTo.Length()) + 1);
    return result.Add(name).TakeInto(out);
}

// The folder part of a path (the current folder when it has no separator)
// with a separator appended.
bool FolderWithSeparatorInto(const char* path, FbxCharString& out) {
    TextBuilder folder;
    if (HasSeparator(path)) {
        folder.Add(path, static_cast<std::size_t>(FolderPartLength(path)));
    } else {
        FbxCharString current;
        if (!CurrentFolderInto(current)) folder.Fail();
        folder.Add(current);
    }
    return folder.Add(FbxPathUtil::kSeparator).TakeInto(out);
}

FbxCharString& TempOverride() {
    static FbxCharString override;
    return override;
}

}  // namespace

FbxCharString FbxPathUtil::FolderPart(const char* path) {
    const std::ptrdiff_t length = FolderPartLength(path);
    return length < 0 ? FbxCharString() : FromBytes(path, static_cast<std::size_t>(length));
}

FbxCharString FbxPathUtil::FileNamePart(const char* path, bool keepExtension) {
    if (path == nullptr) return FbxCharString();
    const std::size_t length = TextLength(path);
    const std::size_t start = static_cast<std::size_t>(LastSeparator(path, length) + 1);
    std::size_t end = length;
    if (!keepExtension) {
        const char* dot = std::strrchr(path + start, '.');
        if (dot != nullptr) end = static_cast<std::size_t>(dot - path);
    }
    return FromBytes(path + start, end - start);
}

FbxCharString FbxPathUtil::ExtensionPart(const char* path) {
    const std::size_t length = TextLength(path);
    const std::ptrdiff_t dot = ExtensionDot(path, length);
    if (dot < 0) return FbxCharString();
    return FromBytes(path + dot + 1, length - static_cast<std::size_t>(dot) - 1);
}

FbxCharString FbxPathUtil::ReplaceExtension(const char* path, const char* text) {
    const std::size_t length = TextLength(path);
    const std::ptrdiff_t dot = ExtensionDot(path, length);
    return TextBuilder()
        .Add(path, dot < 0 ? length : static_cast<std::size_t>(dot))
        .Add(text)
        .Take();
}

bool FbxPathUtil::IsRelative(const char* path) {
    return path != nullptr && std::strchr(path, ':') == nullptr && !IsSeparator(path[0]);
}

bool FbxPathUtil::IsConfinedName(const char* name) {
    if (name == nullptr || name[0] == '\0' || !IsRelative(name)) return false;
    const char* part = name;
    for (;;) {
        std::size_t length = 0;
        while (part[length] != '\0' && !IsSeparator(part[length])) ++length;
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (length > 0 && IsDeviceName(part, length)) return false;
        if (part[length] == '\0') return true;
        part += length + 1;
    }
}

FbxCharString FbxPathUtil::Root(const char* path) { return FromBytes(path, RootLength(path)); }

FbxCharString FbxPathUtil::Clean(const char* path) {
    FbxCharString cleaned;
    (void)CleanInto(path, cleaned);
    return cleaned;
}

bool FbxPathUtil::IsBelow(const char* folder, const char* path) {
    const FbxCharString base = Clean(folder);
    const FbxCharString cleaned = Clean(path);
    const auto length = static_cast<std::size_t>(base.Length());
    if (base.IsBlank() || static_cast<std::size_t>(cleaned.Length()) <= length ||
        std::memcmp(cleaned.Text(), base.Text(), length) != 0) {
        return false;
    }
    return IsSeparator(base.Text()[length - 1]) || IsSeparator(cleaned.Text()[length]);
}

FbxCharString FbxPathUtil::Resolve(const char* base, const char* name, bool clean) {
    if (!IsRelative(name)) return FbxCharString(name);
    FbxCharString joined = TextBuilder().Add(base).AddSeparator().Add(name).Take();
    return clean ? Clean(joined.Text()) : joined;
}

FbxCharString FbxPathUtil::ResolveSystemPath(const char* base, const char* name) {
    const PathSyntax syntax = SystemSyntax();
    if (name == nullptr) return FbxCharString();
    if (!syntax.windowsForms ? name[0] == '/' : !IsRelative(name)) return FbxCharString(name);
    TextBuilder joined;
    joined.Add(base);
    const std::size_t length = TextLength(base);
    if (length > 0 && !syntax.Separates(base[length - 1])) joined.Add(kSeparator);
    FbxCharString text;
    FbxCharString cleaned;
    if (!joined.Add(name).TakeInto(text) || !CleanInto(text.Text(), cleaned, syntax)) {
        return FbxCharString();
    }
    return cleaned;
}

FbxCharString FbxPathUtil::Absolute(const char* path) {
    FbxCharString absolute;
    (void)AbsoluteInto(path, absolute);
    return absolute;
}

FbxCharString FbxPathUtil::FolderWithoutRoot(const char* path) {
    FbxCharString text;
    if (!FolderWithSeparatorInto(path, text)) return FbxCharString();
    const std::size_t root = RootLength(text.Text());
    return FromBytes(text.Text() + root, static_cast<std::size_t>(text.Length()) - root);
}

FbxCharString FbxPathUtil::RelativePath(const char* from, const char* to) {
    FbxCharString relative;
    (void)RelativePathInto(from, to, relative);
    return relative;
}

FbxCharString FbxPathUtil::RelativeTo(const char* base, const char* path) {
    FbxCharString folderText;
    FbxCharString relative;
    if (!FolderWithSeparatorInto(path, folderText) ||
        !RelativePathInto(base, folderText.Text(), relative))
        return FbxCharString();
    const std::size_t length = TextLength(path);
    const char* name = path + (LastSeparator(path, length) + 1);
    if (!IsRelative(name)) return FbxCharString(name);
    FbxCharString joined;
    if (!TextBuilder().Add(relative).AddSeparator().Add(name).TakeInto(joined))
        return FbxCharString();
    return Clean(joined.Text());
}

int FbxPathUtil::SplitInPlace(char* text, FbxDynArray<char*>& parts) {
    if (text == nullptr || !parts.Append(text)) return -1;
    int separators = 0;
    for (char* p = text; *p != '\0'; ++p) {
        if (!IsSeparator(*p)) continue;
        *p = '\0';
        if (separators == INT_MAX || !parts.Append(p + 1)) return -1;
        ++separators;
    }
    return separators;
}

FbxCharString FbxPathUtil::EnvironmentValue(const char* name) {
    if (name == nullptr) return FbxCharString();
    return FbxCharString(std::getenv(name));
}

FbxCharString FbxPathUtil::TempFolder() {
    if (!TempOverride().IsBlank()) return TempOverride();
    return TextBuilder().Add(platform::TempFolder()).AddSeparator().Take();
}

void FbxPathUtil::SetTempOverride(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        TempOverride().Release();
    } else {
        TempOverride() = text;
    }
}

FbxCharString FbxPathUtil::TempNameTemplate(const char* folder, const char* prefix) {
    const FbxCharString base =
        (folder != nullptr && folder[0] != '\0') ? FbxCharString(folder) : TempFolder();
    if (base.IsBlank()) return FbxCharString();
    // The six X are the place the system fills with unpredictable characters.
    return TextBuilder().Add(base).AddSeparator().Add(prefix).Add("XXXXXX").Take();
}

FbxCharString FbxPathUtil::TempFileName(const char* folder, const char* prefix) {
    FbxCharString path = TempNameTemplate(folder, prefix);
    if (path.IsBlank() || !platform::CreateTempFile(path.Buffer())) return FbxCharString();
    return path;
}

FbxCharString FbxPathUtil::TempFolderName(const char* folder, const char* prefix) {
    FbxCharString path = TempNameTemplate(folder, prefix);
    if (path.IsBlank() || !platform::CreateTempFolder(path.Buffer())) return FbxCharString();
    return path;
}

FbxCharString FbxPathUtil::ModuleFolder() {
    FbxCharString program;
    if (!ReadSystemText(platform::ModulePath, program)) return FbxCharString();
    // The system's own separator ends the folder: '\\' on Windows.
    const char* cut = nullptr;
    for (const char* p = program.Text(); *p != '\0'; ++p) {
        if (IsSeparator(*p)) cut = p;
    }
    if (cut == nullptr) return FbxCharString();
    return FromBytes(program.Text(), static_cast<std::size_t>(cut - program.Text()) + 1);
}

FbxCharString FbxPathUtil::CurrentFolder() {
    FbxCharString folder;
    (void)CurrentFolderInto(folder);
    return folder;
}

bool FbxPathUtil::SetCurrentFolder(const char* path) { return platform::SetCurrentFolder(path); }

bool FbxPathUtil::FolderExists(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const FbxCharString cleaned = Clean(path);
    if (cleaned.IsBlank()) return IsRelative(path) && platform::IsFolder(".");
    return platform::PathLengthFits(cleaned.Text(), static_cast<std::size_t>(cleaned.Length())) &&
           platform::IsFolder(cleaned.Text());
}

bool FbxPathUtil::FolderIsEmpty(const char* path) {
    FbxFolderScan scan;
    for (bool valid = scan.Open(path); valid; valid = scan.Next()) {
        const char* name = scan.EntryName();
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return false;
    }
    return true;
}

bool FbxPathUtil::CreateFolderTree(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    FbxCharString full = Absolute(path);
    if (full.IsBlank()) return false;
    if (platform::IsFolder(full.Text())) return true;
    // Each parent in turn, cut at its separator in place. A parent that
    // appears meanwhile (another process making the same tree) is fine.
    char* text = full.Buffer();
    for (char* cut = text + 1; *cut != '\0'; ++cut) {
        if (!IsSeparator(*cut)) continue;
        const char separator = *cut;
        *cut = '\0';
        const bool ready =
            platform::PathExists(text) || platform::CreateFolder(text) || platform::IsFolder(text);
        *cut = separator;
        if (!ready) return false;
    }
    (void)platform::CreateFolder(text);
    return platform::IsFolder(text);
}

bool FbxPathUtil::RemoveFolderTree(const char* path) {
    const std::size_t length = TextLength(path);
    if (length < 2 || length > 1000) return false;
    return platform::RemoveFolderTree(path);
}

}  // namespace rezida
