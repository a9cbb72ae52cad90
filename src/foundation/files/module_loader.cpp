/*
 * Checks the arguments of module loading, symbol lookup and unloading, so that null handles and
 * empty texts are answered here and never reach the platform calls.
 */
#include "foundation/files/module_loader.h"

namespace rezida {

FbxModuleHandle FbxModuleLoader::Load(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    return platform::LoadModule(path);
}

void* FbxModuleLoader::Symbol(FbxModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    return platform::ModuleSymbol(module, name);
}

bool FbxModuleLoader::Unload(FbxModuleHandle module) {
    return module != nullptr && platform::UnloadModule(module);
}

}  // namespace rezida
