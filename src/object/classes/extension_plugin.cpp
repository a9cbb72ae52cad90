#include "object/classes/extension_plugin.h"

#include "object/objects/object.h"

namespace rezida {

FbxExtensionPlugin::FbxExtensionPlugin(const char* name, const char* version,
                                       FbxModuleHandle module)
    : definition_{FbxCharString(name), FbxCharString(version)}, module_(module) {
    link_.owner = this;
}

FbxExtensionPlugin::~FbxExtensionPlugin() {
    // A plug-in destroyed while still listed leaves no dangling link behind.
    if (link_.IsLinked()) {
        link_.previous->next = link_.next;
        link_.next->previous = link_.previous;
    }
}

bool FbxExtensionPlugin::Initialize(const FbxPluginLoadArgs& args) {
    if (initialized_) return true;
    data_ = args;
    settings_ = FbxObject::Create(args.manager, "PluginSettings");
    initialized_ = SpecificInitialize();
    if (!initialized_ && settings_ != nullptr) {
        // A plug-in that failed to start is never stopped: its settings would
        // stay in the manager with nothing to use them.
        settings_->Dispose();
        settings_ = nullptr;
    }
    return initialized_;
}

bool FbxExtensionPlugin::Terminate() {
    if (!initialized_) return false;
    const bool result = SpecificTerminate();
    if (settings_ != nullptr) settings_->Dispose();
    settings_ = nullptr;
    initialized_ = false;
    return result;
}

void FbxExtensionPlugin::WriteBegin(FbxObject&) {}
void FbxExtensionPlugin::WriteParameters(FbxObject&) {}
void FbxExtensionPlugin::WriteEnd(FbxObject&) {}
void FbxExtensionPlugin::ReadBegin(FbxObject&) {}
void FbxExtensionPlugin::ReadParameters(FbxObject&) {}
void FbxExtensionPlugin::ReadEnd(FbxObject&) {}

}  // namespace rezida
