// An extension module for the plug-in tests, built in three variants: one
// whose plug-in starts, one whose plug-in fails to start and one without the
// registration exports. The module carries its own copy of the library code
// it uses; the tests reach its counters through the exports below.
#include "foundation/memory/memory_hooks.h"
#include "object/classes/extension_plugin.h"
#include "object/classes/plugin_loader.h"
#include "object/messages/event_emitter.h"

#define REZIDA_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using rezida::FbxEventEmitter;
using rezida::FbxEventListener;
using rezida::FbxModuleHandle;

struct Counters {
    int starts = 0;
    int stops = 0;
    int events = 0;
    int listenTo = 0;
} counters;

class CountingHandler : public rezida::FbxEventHandler {
public:
    int TypeId() const override { return counters.listenTo; }
    void Handle(const rezida::FbxEventRecord&) override { ++counters.events; }
};

class TestPlugin : public rezida::FbxExtensionPlugin {
public:
    explicit TestPlugin(FbxModuleHandle module)
        : FbxExtensionPlugin("RezidaTestPlugin", "1.0", module) {}

protected:
    bool SpecificInitialize() override {
        ++counters.starts;
#ifdef REZIDA_TEST_PLUGIN_FAILING
        return false;
#else
        if (Settings() == nullptr || Data().emitter == nullptr) return false;
        auto* handler = rezida::FbxNew<CountingHandler>();
        if (handler != nullptr && !Data().emitter->AddHandler(handler)) rezida::FbxDelete(handler);
        return true;
#endif
    }
    bool SpecificTerminate() override {
        ++counters.stops;
        return true;
    }
};

}  // namespace

#ifndef REZIDA_TEST_PLUGIN_SILENT
namespace {
TestPlugin* plugin = nullptr;
}  // namespace

REZIDA_TEST_EXPORT bool FBXPluginRegistration(FbxEventListener* container,
                                              FbxModuleHandle module) {
    if (plugin == nullptr) plugin = rezida::FbxNew<TestPlugin>(module);
    rezida::FbxPluginLoader::AddToContainer(container, plugin);
    return plugin != nullptr;
}

REZIDA_TEST_EXPORT bool FBXPluginUnregistration(FbxEventListener* container, FbxModuleHandle) {
    rezida::FbxPluginLoader::RemoveFromContainer(container, plugin);
    rezida::FbxDelete(plugin);
    plugin = nullptr;
    return true;
}
#endif

REZIDA_TEST_EXPORT int rezidaTestPluginStarts() { return counters.starts; }
REZIDA_TEST_EXPORT int rezidaTestPluginStops() { return counters.stops; }
REZIDA_TEST_EXPORT int rezidaTestPluginEvents() { return counters.events; }
REZIDA_TEST_EXPORT void rezidaTestPluginListenTo(int typeId) { counters.listenTo = typeId; }
