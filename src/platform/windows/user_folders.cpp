/*
 * Reads two things from the registry: the path of the current user's documents folder, and whether
 * a key under the machine's hive opens. The folder goes from the raw value, through environment
 * expansion if its type calls for it, to UTF-8 in the caller's buffer. Once the arguments are
 * accepted, a failure leaves that buffer an empty string.
 */
#include "platform/user_folders.h"

#include "platform/file_system.h"
#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

constexpr wchar_t kShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kDocumentsValue[] = L"Personal";

}  // namespace

bool UserDocumentsFolder(char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return false;
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    wchar_t value[MAX_PATH * 4];
    DWORD type = 0;
    // One unit is held back: a value that fills the offered 2078 bytes puts the terminator at
    // index 1039, the last of the 1040 units.
    DWORD bytes = sizeof value - sizeof(wchar_t);
    const LSTATUS read = RegQueryValueExW(key, kDocumentsValue, nullptr, &type,
                                          reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // The value need not end in a terminator.
    value[bytes / sizeof(wchar_t)] = L'\0';

    wchar_t folder[MAX_PATH * 4];
    const wchar_t* result = value;
    if (type == REG_EXPAND_SZ) {
        const DWORD made = ExpandEnvironmentStringsW(value, folder, MAX_PATH * 4);
        // With too little room the call returns the size it needs instead of 0, hence the second
        // test.
        if (made == 0 || made > MAX_PATH * 4) return false;
        result = folder;
    }
    if (result[0] == L'\0') return false;
    const std::size_t length = detail::NarrowInto(result, buffer, capacity);
    if (length == 0 || length == kTextTooLong) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool MachineSettingsKeyExists(const char* key) {
    const detail::WideText wide(key);
    if (!wide.Ok()) return false;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide.Text(), 0, KEY_ALL_ACCESS, &opened) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

}  // namespace rezida::platform
