// Path texts and folders: splitting, joining, cleaning and comparing UTF-8
// paths, and the few folder and process queries the library makes.
//
// Paths read from files come from Windows as often as from here, so both '/'
// and '\' separate parts wherever a path is taken apart. A path this module
// joins uses '/'; the normal form (Clean, and what is made from it) uses the
// system's own separator: '/' here, '\' on Windows. Three path forms count
// as absolute: a drive form (a colon anywhere, "C:/x"), a share form (two
// equal leading separators, "//server/share/x") and a rooted form (one
// leading separator, "/x"), which keeps its root on Windows too.
// Every text has any length: nothing is cut, and a text the system cannot
// give is an empty result.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxPathUtil {
public:
    // The separator written where this module joins two paths.
    static constexpr char kSeparator = '/';

    // The text before the last '/'; when there is none, before the last '\';
    // empty when neither occurs. (A '/' wins over a later '\'.)
    static FbxCharString FolderPart(const char* path);
    // The text after the last separator of either kind (the whole text when
    // there is none); without keepExtension it is cut at its last dot.
    static FbxCharString FileNamePart(const char* path, bool keepExtension);
    // The text after the last dot when that dot follows every separator.
    static FbxCharString ExtensionPart(const char* path);
    // Drops the extension (a last dot after every separator and what follows
    // it) and appends text, which carries its own dot (".fbm").
    static FbxCharString ReplaceExtension(const char* path, const char* text);

    // False for a null path and for the three absolute forms.
    static bool IsRelative(const char* path);
    // Whether a name read from a file stays inside any folder it is joined
    // to: non-empty, relative, without ".." parts and without a part that
    // names a Windows device (CON, NUL, COM1, ... with or without an
    // extension, in any case), which Windows opens in every folder.
    static bool IsConfinedName(const char* name);
    // The root of an absolute path: up to and including the last colon; in
    // the share form the text before its fourth separator (all of it when it
    // has three); "/" in the rooted form; else empty.
    static FbxCharString Root(const char* path);
    // The normal form: "." parts dropped, ".." parts resolved, separators made
    // the system's own, no trailing separator. The root of an absolute path is kept, and an
    // absolute path whose ".." climbs above its root gives the empty text, as
    // does a relative path with no parts left.
    static FbxCharString Clean(const char* path);
    // Whether the path lies below the folder, both cleaned: the folder's
    // text and a separator start the path's (a root's separator ends the
    // folder already). A folder is not below itself.
    static bool IsBelow(const char* folder, const char* path);
    // name alone when it is absolute; else base, a separator unless base is
    // empty or ends with one, and name; cleaned when clean is set.
    static FbxCharString Resolve(const char* base, const char* name, bool clean);
    // Resolve with clean set, for a path the system reads as it stands (one
    // a caller gives): the parts divide only where the system's paths
    // divide, so on POSIX a '\' is a character of a name and a ':' marks no
    // drive, where the other operations read paths as files hold them.
    static FbxCharString ResolveSystemPath(const char* base, const char* name);
    // A relative path put behind the current folder; cleaned in any case.
    static FbxCharString Absolute(const char* path);
    // The folder part with a separator appended (the current folder when the
    // path has no separator), without its leading root.
    static FbxCharString FolderWithoutRoot(const char* path);
    // The path to, as seen from the folder of the path from: "../" for each
    // folder of from below the common ones, then the remaining folders of to,
    // then to's file name. Paths on different roots give to's absolute form.
    static FbxCharString RelativePath(const char* from, const char* to);
    // The path made relative to the folder base (which ends with a separator)
    // and cleaned.
    static FbxCharString RelativeTo(const char* base, const char* path);
    // Cuts a path into its parts in place: every '/' and '\\' of text becomes
    // a zero, and parts receives (after whatever it held) a pointer to the
    // start of every part, the first at text itself, empty parts included.
    // Returns the number of separators (the parts added minus one); -1 for a
    // null text or when parts cannot grow (text may then be partly cut).
    static int SplitInPlace(char* text, FbxDynArray<char*>& parts);
    // The value of an environment variable; empty when unset or for null.
    static FbxCharString EnvironmentValue(const char* name);

    // The override when one is set; else the system's temporary folder, with
    // a trailing separator.
    static FbxCharString TempFolder();
    // Sets the process-wide temporary-folder override; null or empty clears
    // it. The override is not guarded: set it before files are being made.
    static void SetTempOverride(const char* text);
    // Creates a new, empty file with a unique and unpredictable name in
    // folder (the temporary folder when folder is null or empty), the name
    // starting with prefix, and returns its path; empty on failure. The file
    // exists before anyone learns its name, so no other process can slip one
    // in under that name; the caller opens it for writing and removes it when
    // done.
    static FbxCharString TempFileName(const char* folder, const char* prefix);
    // The template those names are made from: folder (the temporary folder
    // when null or empty), a separator, prefix and six "X" that the system
    // replaces; empty when there is no folder. A file meant to be written
    // is made from it with FbxDiskFile::OpenTemporary, which keeps it open.
    static FbxCharString TempNameTemplate(const char* folder, const char* prefix);
    // The same for a new, empty folder that only its owner may enter.
    static FbxCharString TempFolderName(const char* folder, const char* prefix);
    // The folder of the running executable, with a trailing separator; empty
    // when the system gives no name.
    static FbxCharString ModuleFolder();
    static FbxCharString CurrentFolder();
    [[nodiscard]] static bool SetCurrentFolder(const char* path);

    // The cleaned path names a folder (a relative path with no parts left
    // names the current folder).
    static bool FolderExists(const char* path);
    // False as soon as the folder holds an entry other than "." and "..";
    // true otherwise, also when the folder cannot be listed.
    static bool FolderIsEmpty(const char* path);
    // Creates the folder and its missing parents; true when the folder exists
    // afterwards.
    static bool CreateFolderTree(const char* path);
    // Deletes the folder with everything in it; true when the folder itself
    // was removed. Paths of fewer than 2 or more than 1000 bytes are refused,
    // as is anything but a folder itself: a link is never followed, so the
    // removal stays inside the tree.
    static bool RemoveFolderTree(const char* path);
};

}  // namespace rezida
