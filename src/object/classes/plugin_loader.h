// Loading extension modules: every module of a folder with a given file
// extension, or one named module. A loaded module's "FBXPluginRegistration"
// export registers its plug-ins into a container, which the loader then
// starts; unloading stops them and calls "FBXPluginUnregistration".
//
// Modules are loaded only from the folders and files a caller names:
// nothing here searches the system's library folders or the current folder
// on its own, and nothing on the road of reading a file loads a module.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/files/module_loader.h"
#include "foundation/strings/char_string.h"
#include "object/classes/extension_plugin.h"
#include "object/messages/event_emitter.h"

namespace rezida {

// The module exports, each called with the container and the module's own
// handle; their results are not used.
using FbxPluginRegistrationFn = bool (*)(FbxEventListener* container, FbxModuleHandle module);
inline constexpr const char* kPluginRegistrationExport = "FBXPluginRegistration";
inline constexpr const char* kPluginUnregistrationExport = "FBXPluginUnregistration";

// The file extension of modules on this system, the folder loader's default.
#ifdef _WIN32
inline constexpr const char* kPluginModuleExtension = "dll";
#else
inline constexpr const char* kPluginModuleExtension = "so";
#endif

// Keeps a list of the plug-ins registered into it and an event emitter on
// which they register their handlers.
class FbxEventListener {
public:
    FbxEventListener() noexcept;
    // Unlinks every plug-in still listed; the emitter destroys its handlers.
    virtual ~FbxEventListener();
    FbxEventListener(const FbxEventListener&) = delete;
    FbxEventListener& operator=(const FbxEventListener&) = delete;

    FbxEventEmitter& Emitter() noexcept { return emitter_; }

    // The listed plug-ins in the order they were added; null after the last.
    FbxExtensionPlugin* FirstPlugin() const noexcept;
    FbxExtensionPlugin* NextPlugin(const FbxExtensionPlugin* plugin) const noexcept;
    int PluginCount() const noexcept;
    bool Contains(const FbxExtensionPlugin* plugin) const noexcept;

private:
    friend class FbxPluginLoader;

    FbxEventEmitter emitter_;
    FbxPluginLink head_;
};

class FbxPluginLoader : public FbxEventListener {
public:
    enum State : std::int32_t {
        kAllStarted = 0,
        kIdle = 1,  // no plug-in, or stopped
        kAllFailed = 2,
        kSomeFailed = 3,
    };

    // Stops the plug-ins and unloads the modules (Stop).
    ~FbxPluginLoader() override;

    // Loads the modules and starts every plug-in they registered; plug-ins
    // that fail to start are taken out of the container at once. A missing
    // emitter is this loader's own, a missing container this loader itself.
    // Returns the new state.
    State Start(const FbxPluginLoadArgs& args);
    // Stops every listed plug-in and unloads the modules; nothing when every
    // plug-in failed to start.
    void Stop();
    State CurrentState() const noexcept { return state_; }
    const FbxPluginLoadArgs& Arguments() const noexcept { return args_; }
    // The container the plug-ins are listed in: the one given to Start, or
    // this loader.
    const FbxEventListener& Container() const noexcept { return *args_.container; }

    // Links the plug-in at the end of the container's list (taking it out of
    // any list it was in); removal unlinks it when it is listed there.
    static void AddToContainer(FbxEventListener* container, FbxExtensionPlugin* plugin);
    static void RemoveFromContainer(FbxEventListener* container, FbxExtensionPlugin* plugin);

protected:
    // Until Start names others, the plug-ins use this loader's emitter and
    // list.
    FbxPluginLoader() noexcept {
        args_.emitter = &Emitter();
        args_.container = this;
    }

    // True when a module registered its plug-ins.
    virtual bool Load(const FbxPluginLoadArgs& args) = 0;
    virtual void Unload(const FbxPluginLoadArgs& args) = 0;

    // Loads a module (with the system's error dialogs off); null when it
    // cannot be loaded.
    static FbxModuleHandle LoadModule(const char* path);
    // Calls the module's registration export; false when it has none.
    static bool Register(FbxModuleHandle module, const FbxPluginLoadArgs& args);
    // Calls the module's unregistration export when it has one, unlinks the
    // module's plug-ins still listed (their memory goes with the module),
    // then releases the module; true when the system released it.
    static bool UnregisterAndRelease(FbxModuleHandle module, const FbxPluginLoadArgs& args);

private:
    State state_ = kIdle;
    FbxPluginLoadArgs args_;
};

// Every module of a folder whose file extension (the text after the last
// dot) equals the loader's.
class FbxPluginFolderLoader : public FbxPluginLoader {
public:
    FbxPluginFolderLoader(const char* folder, const char* extension);
    ~FbxPluginFolderLoader() override;

    const char* Folder() const noexcept { return folder_.Text(); }
    const char* Extension() const noexcept { return extension_.Text(); }
    int ModuleCount() const noexcept { return modules_.Count(); }

protected:
    // A blank folder names none: the current folder is never scanned by
    // default. Modules that load without the registration export stay
    // loaded until Unload.
    bool Load(const FbxPluginLoadArgs& args) override;
    void Unload(const FbxPluginLoadArgs& args) override;

private:
    FbxCharString folder_;
    FbxCharString extension_;
    FbxDynArray<FbxModuleHandle> modules_;
};

// One module, by path. A path without a folder names a file of the current
// folder, never a library the system would search for.
class FbxPluginFileLoader : public FbxPluginLoader {
public:
    explicit FbxPluginFileLoader(const char* path);
    ~FbxPluginFileLoader() override;

    const char* Path() const noexcept { return path_.Text(); }
    FbxModuleHandle Module() const noexcept { return module_; }

protected:
    // False when a module is loaded already, or when the module cannot be
    // loaded or lacks the registration export (it stays loaded then).
    bool Load(const FbxPluginLoadArgs& args) override;
    void Unload(const FbxPluginLoadArgs& args) override;

private:
    FbxModuleHandle module_ = nullptr;
    FbxCharString path_;
};

}  // namespace rezida
