/*
 * Loads shared libraries through the dynamic linker and refuses null or empty arguments itself,
 * since dlopen reads a null path as the main program. The linker counts loads, so each successful
 * one needs its own unload.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <atomic>

namespace rezida::platform {
namespace {

std::atomic<std::uint32_t> g_errorMode{0};

}  // namespace

ModuleHandle LoadModule(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Local binding keeps one module's symbols from satisfying another's.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    return dlsym(module, name);
}

bool UnloadModule(ModuleHandle module) {
    if (module == nullptr) return false;
    return dlclose(module) == 0;
}

// Swaps atomically and returns the earlier mode, 0 at first.
std::uint32_t SetProcessErrorMode(std::uint32_t mode) { return g_errorMode.exchange(mode); }

}  // namespace rezida::platform
