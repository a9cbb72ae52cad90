/*
 * Runs the loaders of plug-in modules against real modules copied into a scratch folder, from
 * finding the files through starting and stopping to unloading. The modules export counters, which
 * a probe reads through its own handle, so the tests can tell how often a plug-in was started,
 * stopped or reached by an event, even after the manager has unloaded it. A folder loader takes
 * the files with a given extension, a file loader takes one path. The last test needs no module
 * and checks only the list of plug-ins that a container keeps.
 */
#include "object/classes/plugin_loader.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "object/messages/event_type.h"
#include "object/objects/object.h"
#include "platform/file_system.h"
#include "platform/module.h"
#include "support/scratch_folder.h"
#include "test_classes.h"

namespace rezida {
namespace {

using testing::ManagerHolder;
using testing::ScratchFolder;

// Holds a module open for the test's scope, so that its counters outlive the
// loader's own load and unload of it (the system shares one copy per path).
class ModuleProbe {
public:
    explicit ModuleProbe(const std::string& path) : module_(platform::LoadModule(path.c_str())) {}
    ~ModuleProbe() {
        if (module_ != nullptr) platform::UnloadModule(module_);
    }
    // A copy would hold the same handle, and the module would be released twice.
    ModuleProbe(const ModuleProbe&) = delete;
    ModuleProbe& operator=(const ModuleProbe&) = delete;

    bool Ready() const { return module_ != nullptr; }
    int Count(const char* name) const {
        auto read = reinterpret_cast<int (*)()>(platform::ModuleSymbol(module_, name));
        // A missing counter gives -1, which can't be mistaken for a real count, not even for the
        // zero that some tests expect.
        return read != nullptr ? read() : -1;
    }
    int Starts() const { return Count("rezidaTestPluginStarts"); }
    int Stops() const { return Count("rezidaTestPluginStops"); }
    int Events() const { return Count("rezidaTestPluginEvents"); }
    void ListenTo(int typeId) const {
        auto set = reinterpret_cast<void (*)(int)>(
            platform::ModuleSymbol(module_, "rezidaTestPluginListenTo"));
        if (set != nullptr) set(typeId);
    }

private:
    platform::ModuleHandle module_;
};

// Two event types are declared so that a handler registered for the first can be shown to ignore
// the second.
struct ImportStarted : FbxTypedEvent<ImportStarted> {
    static constexpr const char* kTypeName = "FbxEventPreImport";
};
struct ImportEnded : FbxTypedEvent<ImportEnded> {
    static constexpr const char* kTypeName = "FbxEventPostImport";
};

class Plugins : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        ASSERT_NE(manager_.get(), nullptr);
    }
    // The event type registry is global, so it is cleared to keep one test's types from reaching
    // the next. This runs before the fixture's members are destroyed, while the manager still
    // exists.
    void TearDown() override { FbxEventTypeRegistry::Global().Clear(); }

    // Copies a built module into a folder of the scratch folder under a name.
    std::string Place(const char* built, const std::string& folder, const std::string& name) {
        std::filesystem::create_directories(folder_ / folder);
        const std::string path = folder_ / (folder + "/" + name);
        // copy_file throws if the target exists, so each test has to use a name only once per
        // folder.
        std::filesystem::copy_file(built, path);
        return path;
    }

    // Members are destroyed in reverse order: the manager goes first, then the class bindings, and
    // the scratch folder last, so it outlasts the manager that loaded modules from it.
    ScratchFolder folder_;
    testing::TestClassBinder binder_;
    ManagerHolder manager_;
};

TEST_F(Plugins, ModuleOfAFolderIsRegisteredStartedWithItsSettingsAndUnloaded) {
    const std::string extension = kPluginModuleExtension;
    const std::string module =
        Place(REZIDA_TEST_PLUGIN_PATH_GOOD, "plugins", "good." + extension);
    Place(REZIDA_TEST_PLUGIN_PATH_SILENT, "plugins", "silent." + extension);
    // The extension differs: by case alone where names are case-sensitive.
    std::string other = "other.x" + extension;
    if (!platform::EntryNamesMatch("a", 1, "A", 1)) {
        other = "other.";
        // Turns small letters into capitals, so "so" becomes "SO". The arithmetic holds only for
        // an extension made of the letters a to z.
        for (const char c : extension) other += static_cast<char>(c - 'a' + 'A');
    }
    Place(REZIDA_TEST_PLUGIN_PATH_GOOD, "plugins", other);
    // The probe has to be opened before the manager loads the folder and must outlive the
    // unloading, otherwise the counters would vanish with the module.
    const ModuleProbe probe(module);
    ASSERT_TRUE(probe.Ready());
    probe.ListenTo(ImportStarted::StaticTypeId());
    const int objectsBefore = manager_->CountObjects();

    ASSERT_TRUE(manager_->LoadPluginFolder((folder_ / "plugins").c_str(), nullptr));
    ASSERT_EQ(manager_->PluginLoaderCount(), 1);
    auto* loader = static_cast<FbxPluginFolderLoader*>(manager_->PluginLoaderAt(0));
    EXPECT_EQ(loader->CurrentState(), FbxPluginLoader::kAllStarted);
    EXPECT_STREQ(loader->Extension(), kPluginModuleExtension);
    // The two modules with the right extension are counted, the third file is not. The silent one
    // adds no plug-in, which is why the container below lists just one.
    EXPECT_EQ(loader->ModuleCount(), 2);  // the silent module stays loaded too
    EXPECT_EQ(probe.Starts(), 1);

    FbxExtensionPlugin* plugin = loader->Container().FirstPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(loader->Container().NextPlugin(plugin), nullptr);
    EXPECT_TRUE(plugin->IsInitialized());
    EXPECT_EQ(plugin->Data().manager, manager_.get());
    EXPECT_EQ(plugin->Data().emitter, &loader->Emitter());
    EXPECT_EQ(plugin->Data().container, loader);
    ASSERT_NE(plugin->Settings(), nullptr);
    EXPECT_STREQ(plugin->Settings()->NameText(), "PluginSettings");
    // The one additional object is the settings object made when the plug-in started.
    EXPECT_EQ(manager_->CountObjects(), objectsBefore + 1);

    // Started again, it answers its result and makes no second settings.
    EXPECT_TRUE(plugin->Initialize(plugin->Data()));
    EXPECT_EQ(probe.Starts(), 1);
    EXPECT_EQ(manager_->CountObjects(), objectsBefore + 1);

    EXPECT_EQ(manager_->CountPluginDefinitions(), 1);
    FbxDynArray<const FbxPluginDefinition*> definitions;
    ASSERT_TRUE(manager_->CollectPluginDefinitions(definitions));
    ASSERT_EQ(definitions.Count(), 1);
    EXPECT_STREQ(definitions[0]->name.Text(), "RezidaTestPlugin");
    // A definition is found by name and version together, both exactly as written: another version
    // or another case gives null.
    EXPECT_EQ(manager_->FindPluginDefinition("RezidaTestPlugin", "1.0"), definitions[0]);
    EXPECT_EQ(manager_->FindPluginDefinition("RezidaTestPlugin", "2.0"), nullptr);
    EXPECT_EQ(manager_->FindPluginDefinition("rezidatestplugin", "1.0"), nullptr);

    // The plug-in's handler hears the events of its type only.
    EXPECT_TRUE(manager_->DispatchEvent(ImportStarted()));
    EXPECT_TRUE(manager_->DispatchEvent(ImportEnded()));
    EXPECT_EQ(probe.Events(), 1);

    manager_->UnloadPlugins();
    EXPECT_EQ(manager_->PluginLoaderCount(), 0);
    EXPECT_EQ(probe.Stops(), 1);
    EXPECT_EQ(manager_->CountObjects(), objectsBefore);
    EXPECT_EQ(manager_->CountPluginDefinitions(), 0);
    // With the plug-in unloaded the event still dispatches, but the counter stays at 1, so the
    // handler is no longer called.
    EXPECT_TRUE(manager_->DispatchEvent(ImportStarted()));
    EXPECT_EQ(probe.Events(), 1);
}

// Finding nothing to load is not a failure. Each of the four calls succeeds and leaves a loader
// behind that stays idle and holds no module.
TEST_F(Plugins, FolderWithoutModulesOrWithoutAName) {
    std::filesystem::create_directories(folder_ / "empty");
    folder_.WriteFile("empty/readme.txt", "no modules here");
    EXPECT_TRUE(manager_->LoadPluginFolder((folder_ / "empty").c_str(), "so"));
    EXPECT_TRUE(manager_->LoadPluginFolder((folder_ / "missing").c_str(), nullptr));
    // No folder named: nothing is looked for, not even in the current folder.
    EXPECT_TRUE(manager_->LoadPluginFolder("", nullptr));
    EXPECT_TRUE(manager_->LoadPluginFolder(nullptr, nullptr));
    ASSERT_EQ(manager_->PluginLoaderCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager_->PluginLoaderAt(i)->CurrentState(), FbxPluginLoader::kIdle);
        EXPECT_EQ(static_cast<FbxPluginFolderLoader*>(manager_->PluginLoaderAt(i))->ModuleCount(),
                  0);
    }
    // An index past the last loader answers null.
    EXPECT_EQ(manager_->PluginLoaderAt(4), nullptr);
}

TEST_F(Plugins, APlugInThatFailsToStartIsDroppedAndNeverStopped) {
    // The extension is fixed as "so" both here and in the load call, so the test doesn't depend on
    // the platform's own module extension.
    const std::string module = Place(REZIDA_TEST_PLUGIN_PATH_FAILING, "failing", "failing.so");
    const ModuleProbe probe(module);
    ASSERT_TRUE(probe.Ready());
    const int objectsBefore = manager_->CountObjects();

    EXPECT_FALSE(manager_->LoadPluginFolder((folder_ / "failing").c_str(), "so"));
    ASSERT_EQ(manager_->PluginLoaderCount(), 1);  // kept all the same
    FbxPluginLoader* loader = manager_->PluginLoaderAt(0);
    EXPECT_EQ(loader->CurrentState(), FbxPluginLoader::kAllFailed);
    EXPECT_EQ(loader->Container().PluginCount(), 0);
    // The start was attempted once. A failed start leaves no plug-in, settings object or
    // definition behind.
    EXPECT_EQ(probe.Starts(), 1);
    EXPECT_EQ(manager_->CountObjects(), objectsBefore);
    EXPECT_EQ(manager_->CountPluginDefinitions(), 0);

    // Stopping after a failed start has nothing to stop: the state remains, and the module's stop
    // counter is still 0 after unloading.
    loader->Stop();
    EXPECT_EQ(loader->CurrentState(), FbxPluginLoader::kAllFailed);
    manager_->UnloadPlugins();
    EXPECT_EQ(probe.Stops(), 0);
}

// Opens the loader's own load to the test.
class OpenFileLoader : public FbxPluginFileLoader {
public:
    using FbxPluginFileLoader::FbxPluginFileLoader;
    using FbxPluginFileLoader::Load;
};

TEST_F(Plugins, FileLoaderLoadsOneModuleOnce) {
    // A file loader is given the whole path, so the unusual extension doesn't matter.
    const std::string module = Place(REZIDA_TEST_PLUGIN_PATH_GOOD, "single", "plugin.module");
    const ModuleProbe probe(module);
    ASSERT_TRUE(probe.Ready());

    ASSERT_TRUE(manager_->LoadPluginFile(module.c_str()));
    auto* loader = static_cast<FbxPluginFileLoader*>(manager_->PluginLoaderAt(0));
    EXPECT_EQ(loader->CurrentState(), FbxPluginLoader::kAllStarted);
    EXPECT_NE(loader->Module(), nullptr);
    EXPECT_EQ(probe.Starts(), 1);
    manager_->UnloadPlugins();
    EXPECT_EQ(probe.Stops(), 1);

    OpenFileLoader twice(module.c_str());
    FbxPluginLoadArgs args;
    args.container = &twice;
    EXPECT_TRUE(twice.Load(args));
    const FbxModuleHandle first = twice.Module();
    // A second load is refused and leaves the first one whole: the handle is unchanged and the
    // plug-in is not listed twice.
    EXPECT_FALSE(twice.Load(args));
    EXPECT_EQ(twice.Module(), first);
    EXPECT_EQ(twice.Container().PluginCount(), 1);
}

TEST_F(Plugins, FileLoaderNeverSearchesTheSystemsLibraries) {
    // The system would find this library by its bare name; the loader takes
    // the name as a file of the current folder, where there is none.
    FbxPluginFileLoader loader("libc.so.6");
    FbxPluginLoadArgs args;
    EXPECT_EQ(loader.Start(args), FbxPluginLoader::kIdle);
    EXPECT_EQ(loader.Module(), nullptr);

    const std::string silent = Place(REZIDA_TEST_PLUGIN_PATH_SILENT, "silent", "silent.so");
    FbxPluginFileLoader withoutExports(silent.c_str());
    // A module without the expected exports starts nothing, so the loader reports idle although it
    // holds an open module. Idle alone therefore doesn't mean that nothing is loaded, and Stop has
    // to release the module in this state too.
    EXPECT_EQ(withoutExports.Start(args), FbxPluginLoader::kIdle);
    EXPECT_NE(withoutExports.Module(), nullptr);  // kept, released on unload
    withoutExports.Stop();
    EXPECT_EQ(withoutExports.Module(), nullptr);
}

TEST(PluginContainer, PlugInsAreListedInOrderAndUnlinkedOnRemoval) {
    struct Quiet : FbxExtensionPlugin {
        explicit Quiet(const char* name) : FbxExtensionPlugin(name, "1", nullptr) {}
        bool SpecificInitialize() override { return true; }
        bool SpecificTerminate() override { return true; }
    };
    // The containers are declared before the plug-ins, so the plug-ins are destroyed first, while
    // the lists they may still be in exist.
    FbxEventListener container;
    FbxEventListener other;
    Quiet a("a"), b("b"), c("c");
    FbxPluginLoader::AddToContainer(&container, &a);
    FbxPluginLoader::AddToContainer(&container, &b);
    FbxPluginLoader::AddToContainer(&container, &c);
    EXPECT_EQ(container.PluginCount(), 3);
    EXPECT_EQ(container.FirstPlugin(), &a);
    EXPECT_EQ(container.NextPlugin(&a), &b);

    // Removal through the wrong container must leave the real list untouched.
    FbxPluginLoader::RemoveFromContainer(&other, &b);  // not listed there
    EXPECT_EQ(container.PluginCount(), 3);
    FbxPluginLoader::RemoveFromContainer(&container, &b);
    EXPECT_EQ(container.NextPlugin(&a), &c);
    EXPECT_FALSE(container.Contains(&b));

    // Adding a listed plug-in elsewhere moves it.
    FbxPluginLoader::AddToContainer(&other, &a);
    EXPECT_EQ(container.FirstPlugin(), &c);
    EXPECT_EQ(other.FirstPlugin(), &a);
    {
        // Leaving the scope destroys the plug-in, which takes itself off the list. Only c remains,
        // hence the count of 1.
        Quiet gone("gone");
        FbxPluginLoader::AddToContainer(&container, &gone);
    }
    EXPECT_EQ(container.PluginCount(), 1);
}

}  // namespace
}  // namespace rezida
