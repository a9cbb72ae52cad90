/*
 * Loads, searches and unloads dynamic libraries through the system's loader, turning away null
 * modules and empty names before a system call is made.
 */
#include "platform/module.h"

#include <cstring>

#include "platform/windows/windows_api.h"

namespace rezida::platform {

ModuleHandle LoadModule(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    const detail::WidePath wide(path);
    if (!wide.Ok()) return nullptr;
    return LoadLibraryW(wide.Text());
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(module), name);
    // A code address handed on as a plain one, as the POSIX call gives it.
    void* result = nullptr;
    // The copy moves the bits of a function pointer into an object pointer, so a build where the
    // two sizes differ must stop here.
    static_assert(sizeof result == sizeof address);
    std::memcpy(&result, &address, sizeof result);
    return result;
}

bool UnloadModule(ModuleHandle module) {
    return module != nullptr && FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

std::uint32_t SetProcessErrorMode(std::uint32_t mode) {
    return static_cast<std::uint32_t>(SetErrorMode(static_cast<UINT>(mode)));
}

}  // namespace rezida::platform
