// The object manager's plug-in loaders.
#include "object/objects/object_manager.h"

#include "foundation/memory/memory_hooks.h"
#include "object/classes/plugin_loader.h"

namespace rezida {

namespace {

// Starts the loader with this manager and keeps it whatever happened; false
// only when every plug-in failed to start, or when the loader could not be
// made or kept.
bool StartAndKeep(FbxObjectManager& manager, FbxPluginLoader* loader,
                  FbxDynArray<FbxPluginLoader*>& loaders) {
    if (loader == nullptr) return false;
    // Kept before it is started: a loader that cannot be stored is deleted without having started
    // anything.
    if (!loaders.Append(loader)) {
        FbxDelete(loader);
        return false;
    }
    FbxPluginLoadArgs args;
    args.manager = &manager;
    // Partial success counts as success, and even after kAllFailed the loader stays in the list
    // until UnloadPlugins.
    return loader->Start(args) != FbxPluginLoader::kAllFailed;
}

}  // namespace

bool FbxObjectManager::LoadPluginFolder(const char* folder, const char* extension) {
    return StartAndKeep(
        *this,
        FbxNew<FbxPluginFolderLoader>(folder,
                                      extension != nullptr ? extension : kPluginModuleExtension),
        pluginLoaders_);
}

bool FbxObjectManager::LoadPluginFile(const char* path) {
    return StartAndKeep(*this, FbxNew<FbxPluginFileLoader>(path), pluginLoaders_);
}

// Two passes: each loader is stopped while the others still exist, and only then are they deleted.
// Release drops the dead pointers, so a later load begins with an empty list.
void FbxObjectManager::UnloadPlugins() {
    for (FbxPluginLoader* loader : pluginLoaders_) loader->Stop();
    for (FbxPluginLoader* loader : pluginLoaders_) FbxDelete(loader);
    pluginLoaders_.Release();
}

FbxPluginLoader* FbxObjectManager::PluginLoaderAt(int index) const noexcept {
    return index >= 0 && index < pluginLoaders_.Count() ? pluginLoaders_[index] : nullptr;
}

// Reaches the loaders in the order they were added. The result is true even with no loader, so it
// says nothing of whether a listener took the event.
bool FbxObjectManager::DispatchEvent(const FbxEventRecord& event) {
    for (FbxPluginLoader* loader : pluginLoaders_) loader->Emitter().Emit(event);
    return true;
}

// Adds to what the caller's array already holds, without emptying it first. When an append fails,
// the definitions added up to then stay in the array.
bool FbxObjectManager::CollectPluginDefinitions(
    FbxDynArray<const FbxPluginDefinition*>& definitions) const {
    for (const FbxPluginLoader* loader : pluginLoaders_) {
        const FbxEventListener& container = loader->Container();
        for (const FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;
             plugin = container.NextPlugin(plugin)) {
            if (!definitions.Append(&plugin->Definition())) return false;
        }
    }
    return true;
}

int FbxObjectManager::CountPluginDefinitions() const {
    int count = 0;
    for (const FbxPluginLoader* loader : pluginLoaders_) {
        count += loader->Container().PluginCount();
    }
    return count;
}

// Name and version must both match. Loaders are searched in the order they were added, so the
// first of two equal definitions wins, while CountPluginDefinitions counts both.
const FbxPluginDefinition* FbxObjectManager::FindPluginDefinition(const char* name,
                                                                  const char* version) const {
    for (const FbxPluginLoader* loader : pluginLoaders_) {
        const FbxEventListener& container = loader->Container();
        for (const FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;
             plugin = container.NextPlugin(plugin)) {
            const FbxPluginDefinition& definition = plugin->Definition();
            if (definition.name.EqualsText(name) && definition.version.EqualsText(version)) {
                return &definition;
            }
        }
    }
    return nullptr;
}

}  // namespace rezida
