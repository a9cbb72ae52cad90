// An extension module for the reader tests: its plug-in "RezidaReaderPlugin"
// version "2.0" counts the calls the readers make around a read, records
// the name of the parameters object it is handed and counts the import
// events of the two types the test names (the module carries its own copy
// of the library code it uses, so the ids of the test's event types are
// handed over).
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "object/classes/extension_plugin.h"
#include "object/classes/plugin_loader.h"
#include "object/objects/object.h"

#define REZIDA_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Counters {
    int begins = 0;
    int parameters = 0;
    int ends = 0;
    char lastParameters[128] = {};
    // Import events: type ids the test set, and how often each was heard.
    int eventTypes[2] = {-1, -1};
    int events[2] = {};
} counters;

class ImportEventCounter : public rezida::FbxEventHandler {
public:
    explicit ImportEventCounter(int which) : which_(which) {}
    int TypeId() const override { return counters.eventTypes[which_]; }
    void Handle(const rezida::FbxEventRecord&) override { ++counters.events[which_]; }

private:
    int which_;
};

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
    bool SpecificInitialize() override {
        for (int which = 0; which < 2; ++which) {
            auto* handler = rezida::FbxNew<ImportEventCounter>(which);
            if (handler != nullptr && !Data().emitter->AddHandler(handler)) {
                rezida::FbxDelete(handler);
            }
        }
        return true;
    }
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

// The ids of the pre-import and post-import event types; the counts start
// again from 0.
REZIDA_TEST_EXPORT void rezidaReaderPluginListenTo(int preImport, int postImport) {
    counters.eventTypes[0] = preImport;
    counters.eventTypes[1] = postImport;
    counters.events[0] = counters.events[1] = 0;
}
REZIDA_TEST_EXPORT int rezidaReaderPluginPreImports() { return counters.events[0]; }
REZIDA_TEST_EXPORT int rezidaReaderPluginPostImports() { return counters.events[1]; }
