#include "support/system.h"

// Only this file of the tests' support sees the system's headers, whose
// macros would clash with names of the library.
#include <winsock2.h>
#include <windows.h>

#include "support/windows/scratch_registry.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

namespace rezida::testing {
namespace {

std::wstring Wide(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        units);
    return wide;
}

std::string Narrow(const wchar_t* text, std::size_t units) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0,
                                          nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), narrow.data(), bytes, nullptr,
                        nullptr);
    return narrow;
}

constexpr wchar_t kShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Winsock wants starting once per process before the first socket.
bool SocketsStarted() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The path in the form that passes MAX_PATH: absolute, with backslashes
// only, behind the prefix that turns off the system's parsing of names.
std::wstring LongForm(const std::string& path) {
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide.size() > 2 && wide[1] == L':' ? L"\\\\?\\" + wide : wide;
}

}  // namespace

std::size_t LongestCurrentFolder() { return MAX_PATH - 2; }

const char* SystemCLibraryName() { return "msvcrt.dll"; }

int DeepTreeLevels() { return 15; }

bool MakeFolder(const std::string& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr); }

std::string RealPath(const std::string& path) {
    const HANDLE file = CreateFileW(LongForm(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::vector<wchar_t> buffer(32768);
    const DWORD units = GetFinalPathNameByHandleW(file, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    if (units == 0 || units >= buffer.size()) return "";
    // The system's own form of a path with a drive, as its current folder reads.
    const wchar_t* text = buffer.data();
    std::size_t length = units;
    if (std::wcsncmp(text, L"\\\\?\\", 4) == 0) {
        text += 4;
        length -= 4;
    }
    return Narrow(text, length);
}

bool MakeLink(const std::string& target, const std::string& link) {
    const std::wstring wideTarget = Wide(target);
    const std::wstring wideLink = Wide(link);
    const DWORD targetAttributes = GetFileAttributesW(wideTarget.c_str());
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
        (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    if (!CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), flags)) return false;
    // Wine reports success and makes nothing.
    const DWORD attributes = GetFileAttributesW(wideLink.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeDeepTree(const std::string& root, int depth, const std::string& linkTarget) {
    // Paths past MAX_PATH go through the prefix that turns off the system's
    // parsing of names: absolute, with backslashes only.
    std::wstring path = LongForm(RealPath(root));
    const std::wstring name(200, L'd');
    for (int level = 0; level < depth; ++level) {
        path += L"\\" + name;
        if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
        const HANDLE file = CreateFileW((path + L"\\f").c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
    }
    // Wine makes no links; the depth alone is then tested.
    CreateSymbolicLinkW((path + L"\\up").c_str(), Wide(linkTarget).c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return true;
}

std::optional<unsigned> PermissionBits(const std::string&) { return std::nullopt; }

bool FolderPermissionsAreIgnored() { return true; }

bool FilePermissionsAreIgnored() { return false; }

std::string ProgramFileName(const std::string& name) { return name + ".exe"; }

bool RunningThreadsCanBeSuspended() { return true; }

bool QueueCallToThisThread(void (*call)(void*), void* argument) {
    // The call and its argument travel in one block, freed when it has run.
    struct Queued {
        void (*call)(void*);
        void* argument;
    };
    auto* queued = new Queued{call, argument};
    const auto run = [](ULONG_PTR data) {
        const Queued* taken = reinterpret_cast<Queued*>(data);
        taken->call(taken->argument);
        delete taken;
    };
    if (QueueUserAPC(run, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(queued)) != 0) {
        return true;
    }
    delete queued;
    return false;
}

void SetEnvironment(const char* name, const std::string& value) {
    // The C runtime's copy and the process's block both change.
    _wputenv_s(Wide(name).c_str(), Wide(value).c_str());
}

void UnsetEnvironment(const char* name) { _wputenv_s(Wide(name).c_str(), L""); }

DocumentsFolderGuard::DocumentsFolderGuard(const std::string& folder)
    : registry_(std::make_unique<ScratchUserRegistry>()) {
    if (!registry_->Ready()) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring value = Wide(folder);
    RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The scratch registry takes the value with it.
DocumentsFolderGuard::~DocumentsFolderGuard() = default;

LoopbackListener::LoopbackListener() {
    if (!SocketsStarted()) return;
    const SOCKET listening = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listening == INVALID_SOCKET) return;
    socket_ = static_cast<std::intptr_t>(listening);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listening, 8) == 0 &&
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (socket_ >= 0) closesocket(static_cast<SOCKET>(socket_));
}

bool LoopbackListener::WasContacted() const {
    WSAPOLLFD waiting{static_cast<SOCKET>(socket_), POLLRDNORM, 0};
    return WSAPoll(&waiting, 1, 0) > 0;
}

}  // namespace rezida::testing
