// The per-user and per-machine settings lookups that Windows answers from the
// registry: the user's documents folder (the "Personal" shell folder) and
// whether a machine settings key exists.
#pragma once

#include <cstddef>

namespace rezida::platform {

// Writes the user's documents folder, UTF-8 and zero-terminated, into buffer.
// On Windows it is the "Personal" entry of the user's shell folders in the
// registry, its variables expanded. On POSIX systems it follows the XDG
// user-directories convention: the XDG_DOCUMENTS_DIR entry of user-dirs.dirs
// in $XDG_CONFIG_HOME (else $HOME/.config), and the home folder when no entry
// names one. False, with an
// empty text when capacity allows, when no folder can be had or it does not
// fit in capacity bytes.
[[nodiscard]] bool UserDocumentsFolder(char* buffer, std::size_t capacity);

// Whether the machine-wide settings key exists and can be opened for full
// access (on Windows, under HKEY_LOCAL_MACHINE). POSIX systems keep no such
// keys, so this is always false there.
bool MachineSettingsKeyExists(const char* key);

}  // namespace rezida::platform
