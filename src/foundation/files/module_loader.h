// Dynamic modules by UTF-8 path, for the plug-in loaders.
#pragma once

#include "platform/module.h"

namespace rezida {

using FbxModuleHandle = platform::ModuleHandle;

class FbxModuleLoader {
public:
    // Null for a null or empty path, without asking the system; else the
    // loaded module or null. Failure shows only as null: the caller decides
    // what to tell.
    static FbxModuleHandle Load(const char* path);
    // Null for a null module or a null or empty name; else the address the
    // module exports under name, or null.
    static void* Symbol(FbxModuleHandle module, const char* name);
    // False for a null module; else whether the system released it.
    static bool Unload(FbxModuleHandle module);
};

}  // namespace rezida
