// Dynamic modules, standing in for LoadLibraryW, GetProcAddress, FreeLibrary
// and SetErrorMode.
#pragma once

#include <cstdint>

namespace rezida::platform {

// The system's handle of a loaded module; null means no module.
using ModuleHandle = void*;

// Loads the module at the UTF-8 path (a bare name is searched for the way
// the system searches for libraries) with every symbol resolved at once;
// null for a null or empty path or when the module cannot be loaded.
ModuleHandle LoadModule(const char* path);

// The address the module exports under name; null for a null module, a null
// or empty name, or a name the module does not export.
void* ModuleSymbol(ModuleHandle module, const char* name);

// Gives the module back; false for a null module or when the system refuses.
bool UnloadModule(ModuleHandle module);

// Process error-mode flags: report critical errors to the caller instead of
// asking the user, and show no box when a file cannot be opened.
inline constexpr std::uint32_t kErrorModeFailCriticalErrors = 0x0001;
inline constexpr std::uint32_t kErrorModeNoOpenFileErrorBox = 0x8000;

// Sets the process's error mode and returns the previous one. POSIX systems
// never ask the user about a failed load or a missing drive, so the mode is
// only kept for the callers that save and restore it.
std::uint32_t SetProcessErrorMode(std::uint32_t mode);

// Holds an error mode for the lifetime of a scope.
class ScopedErrorMode {
public:
    explicit ScopedErrorMode(std::uint32_t mode) : previous_(SetProcessErrorMode(mode)) {}
    ~ScopedErrorMode() { SetProcessErrorMode(previous_); }
    ScopedErrorMode(const ScopedErrorMode&) = delete;
    ScopedErrorMode& operator=(const ScopedErrorMode&) = delete;

private:
    std::uint32_t previous_;
};

}  // namespace rezida::platform
