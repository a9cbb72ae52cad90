// The base of the plug-in objects that extension modules create and register
// with the library, and what a plug-in receives when it is started.
#pragma once

#include <cstdint>

#include "foundation/files/module_loader.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxEventEmitter;
class FbxEventListener;
class FbxExtensionPlugin;
class FbxObject;
class FbxObjectManager;

// What a loader hands its plug-ins: the emitter on which they register their
// event handlers, the object manager and the container that lists them.
struct FbxPluginLoadArgs {
    FbxEventEmitter* emitter = nullptr;
    FbxObjectManager* manager = nullptr;
    FbxEventListener* container = nullptr;
};

// A plug-in's name and version, as files name the plug-ins they were
// written with.
struct FbxPluginDefinition {
    FbxCharString name;
    FbxCharString version;
};

// A plug-in's place in its container's list: the list is circular through a
// head whose owner is null.
struct FbxPluginLink {
    FbxPluginLink* next = nullptr;
    FbxPluginLink* previous = nullptr;
    FbxExtensionPlugin* owner = nullptr;

    bool IsLinked() const noexcept { return next != nullptr; }
};

// Plug-ins live in the module that made them: the module creates them in its
// registration export, links them into the container it is given
// (FbxPluginLoader::AddToContainer) and destroys them in its unregistration
// export. The library only starts, stops and unlinks them.
class FbxExtensionPlugin {
public:
    FbxExtensionPlugin(const char* name, const char* version, FbxModuleHandle module);
    virtual ~FbxExtensionPlugin();
    FbxExtensionPlugin(const FbxExtensionPlugin&) = delete;
    FbxExtensionPlugin& operator=(const FbxExtensionPlugin&) = delete;

    // Keeps the arguments, makes the settings object "PluginSettings" in the
    // manager and runs the plug-in's own start; true when it succeeded. A
    // started plug-in answers its stored result without starting again.
    bool Initialize(const FbxPluginLoadArgs& args);
    // Runs the plug-in's own stop and destroys the settings object; false
    // when the plug-in was not started.
    bool Terminate();

    bool IsInitialized() const noexcept { return initialized_; }
    const FbxPluginDefinition& Definition() const noexcept { return definition_; }
    FbxModuleHandle Module() const noexcept { return module_; }
    const FbxPluginLoadArgs& Data() const noexcept { return data_; }
    // The settings object while the plug-in is started; null otherwise.
    FbxObject* Settings() const noexcept { return settings_; }

    // Writers call these while they write a document: before, with the
    // parameters object the plug-in fills for the file, and after. The base
    // plug-in does nothing.
    virtual void WriteBegin(FbxObject& document);
    virtual void WriteParameters(FbxObject& parameters);
    virtual void WriteEnd(FbxObject& document);
    // Readers call these around reading a document, and hand over the
    // parameters object a file keeps for the plug-in.
    virtual void ReadBegin(FbxObject& document);
    virtual void ReadParameters(FbxObject& parameters);
    virtual void ReadEnd(FbxObject& document);

protected:
    // The plug-in's own start and stop; false means failure.
    virtual bool SpecificInitialize() = 0;
    virtual bool SpecificTerminate() = 0;

private:
    friend class FbxPluginLoader;
    friend class FbxEventListener;

    FbxPluginLink link_;
    bool initialized_ = false;
    FbxPluginLoadArgs data_;
    FbxPluginDefinition definition_;
    FbxModuleHandle module_;
    FbxObject* settings_ = nullptr;
};

}  // namespace rezida
