// An extension module for the reader tests: its plug-in "RezidaReaderPlugin"
// version "2.0" counts the calls the readers make around a read and records
// the name of the parameters object it is handed. The module carries its own
// copy of the library code it uses.
#include <cstring>

#include "foundation/memory_hooks.h"
#include "object/extension_plugin.h"
#include "object/object.h"
#include "object/plugin_loader.h"

#define REZIDA_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Counters {
    int begins = 0;
    int parameters = 0;
    int ends = 0;
    char lastParameters[128] = {};
} counters;

class ReaderPlugin : public rezida::FbxExtensionPlugin {
public:
    explicit ReaderPlugin(rezida::FbxModuleHandle module)
        : FbxExtensionPlugin("RezidaReaderPlugin", "2.0", module) {}

    void ReadBegin(rezida::FbxObject&) override { ++counters.begins; }
    void ReadParameters(rezida::FbxObject& parameters) override {
        ++counters.parameters;
        std::strncpy(counters.lastParameters, parameters.NameText(),
                     sizeof counters.lastParameters - 1);
    }
    void ReadEnd(rezida::FbxObject&) override { ++counters.ends; }

protected:
    bool SpecificInitialize() override { return true; }
    bool SpecificTerminate() override { return true; }
};

ReaderPlugin* plugin = nullptr;

}  // namespace

REZIDA_TEST_EXPORT bool FBXPluginRegistration(rezida::FbxEventListener* container,
                                              rezida::FbxModuleHandle module) {
    if (plugin == nullptr) plugin = rezida::FbxNew<ReaderPlugin>(module);
    rezida::FbxPluginLoader::AddToContainer(container, plugin);
    return plugin != nullptr;
}

REZIDA_TEST_EXPORT bool FBXPluginUnregistration(rezida::FbxEventListener* container,
                                                rezida::FbxModuleHandle) {
    rezida::FbxPluginLoader::RemoveFromContainer(container, plugin);
    rezida::FbxDelete(plugin);
    plugin = nullptr;
    return true;
}

REZIDA_TEST_EXPORT int rezidaReaderPluginBegins() { return counters.begins; }
REZIDA_TEST_EXPORT int rezidaReaderPluginParameters() { return counters.parameters; }
REZIDA_TEST_EXPORT int rezidaReaderPluginEnds() { return counters.ends; }
REZIDA_TEST_EXPORT const char* rezidaReaderPluginLastParameters() {
    return counters.lastParameters;
}
