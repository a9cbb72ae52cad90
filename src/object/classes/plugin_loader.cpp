/*
 * Finds, starts and stops plug-ins held in extension modules. Start lets the derived loader's Load
 * open modules, whose registration export links plug-ins into a container, then initializes what
 * that container lists. Stop runs the reverse path: terminate the plug-ins, release this loader's
 * own handlers, then let Unload unregister and release the modules. The list is circular and
 * intrusive: its links sit inside the plug-ins, so adding and removing allocate nothing, but a
 * plug-in can be in one list at a time.
 */
#include "object/classes/plugin_loader.h"

#include <cstring>

#include "foundation/files/folder_scan.h"
#include "platform/module.h"

namespace rezida {

namespace {

// While modules load, the system reports errors to us instead of asking the
// user about a missing drive or an unreadable file.
constexpr std::uint32_t kLoadErrorMode =
    platform::kErrorModeFailCriticalErrors | platform::kErrorModeNoOpenFileErrorBox;

// The link must be in a list, since both neighbours are dereferenced. Nulling next is what makes
// IsLinked false, so the plug-in's destructor won't touch its old neighbours again.
void Unlink(FbxPluginLink& link) noexcept {
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.next = nullptr;
    link.previous = nullptr;
}

// True when the system would take the text as a path rather than as a name
// to search for among its library folders.
bool NamesAFolder(const char* path) {
#ifdef _WIN32
    // The colon counts too: "C:plug.dll" has no slash but already names a drive.
    return std::strpbrk(path, "/\\:") != nullptr;
#else
    return std::strchr(path, '/') != nullptr;
#endif
}

}  // namespace

// ---- Listener ----

FbxEventListener::FbxEventListener() noexcept {
    // An empty list is a head pointing at itself, so linking and unlinking need no null checks.
    head_.next = &head_;
    head_.previous = &head_;
}

FbxEventListener::~FbxEventListener() {
    while (head_.next != &head_) Unlink(*head_.next);
}

FbxExtensionPlugin* FbxEventListener::FirstPlugin() const noexcept { return head_.next->owner; }

// After the last plug-in comes the head, whose null owner ends the walk. An unlinked plug-in also
// yields null, so callers fetch the next one before unlinking.
FbxExtensionPlugin* FbxEventListener::NextPlugin(const FbxExtensionPlugin* plugin) const noexcept {
    if (plugin == nullptr || !plugin->link_.IsLinked()) return nullptr;
    return plugin->link_.next->owner;
}

int FbxEventListener::PluginCount() const noexcept {
    int count = 0;
    for (const FbxPluginLink* link = head_.next; link != &head_; link = link->next) ++count;
    return count;
}

// Compares addresses without dereferencing the argument; null is never found because the walk
// skips the head.
bool FbxEventListener::Contains(const FbxExtensionPlugin* plugin) const noexcept {
    for (const FbxPluginLink* link = head_.next; link != &head_; link = link->next) {
        if (link->owner == plugin) return true;
    }
    return false;
}

// ---- Loader ----

FbxPluginLoader::~FbxPluginLoader() = default;

void FbxPluginLoader::AddToContainer(FbxEventListener* container, FbxExtensionPlugin* plugin) {
    if (container == nullptr || plugin == nullptr) return;
    FbxPluginLink& link = plugin->link_;
    if (link.IsLinked()) Unlink(link);
    FbxPluginLink& head = container->head_;
    // The old tail must be read before head.previous is overwritten. Adding B after A sets
    // B.previous to A, B.next to the head, A.next to B and head.previous to B.
    link.previous = head.previous;
    link.next = &head;
    head.previous->next = &link;
    head.previous = &link;
}

void FbxPluginLoader::RemoveFromContainer(FbxEventListener* container,
                                          FbxExtensionPlugin* plugin) {
    // Without the Contains test, a plug-in listed in another container would be unlinked from that
    // one.
    if (container == nullptr || plugin == nullptr || !container->Contains(plugin)) return;
    Unlink(plugin->link_);
}

FbxPluginLoader::State FbxPluginLoader::Start(const FbxPluginLoadArgs& args) {
    state_ = kIdle;
    args_ = args;
    if (args_.emitter == nullptr) args_.emitter = &Emitter();
    if (args_.container == nullptr) args_.container = this;
    // The result is not needed: the state comes from the plug-ins found in the container, which
    // may include ones listed before this call.
    Load(args_);

    FbxEventListener& container = *args_.container;
    int count = 0;
    int failed = 0;
    for (FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;) {
        FbxExtensionPlugin* next = container.NextPlugin(plugin);
        ++count;
        if (!plugin->Initialize(args_)) {
            // Taken out at once: a plug-in that did not start is never
            // stopped.
            ++failed;
            Unlink(plugin->link_);
        }
        plugin = next;
    }
    // Tested first because an empty container also has failed == 0. With three plug-ins, one
    // failure gives kSomeFailed and three give kAllFailed.
    if (count == 0) {
        state_ = kIdle;
    } else if (failed == 0) {
        state_ = kAllStarted;
    } else if (failed == count) {
        state_ = kAllFailed;
    } else {
        state_ = kSomeFailed;
    }
    return state_;
}

void FbxPluginLoader::Stop() {
    if (state_ == kAllFailed) return;
    // A container passed to Start must outlive this loader or its last Stop, which still walks it.
    FbxEventListener& container = *args_.container;
    for (FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;
         plugin = container.NextPlugin(plugin)) {
        plugin->Terminate();
    }
    // Handlers the plug-ins left on our emitter are objects of their
    // modules: they go before the modules do.
    Emitter().ReleaseHandlers();
    Unload(args_);
    state_ = kIdle;
}

FbxModuleHandle FbxPluginLoader::LoadModule(const char* path) {
    const platform::ScopedErrorMode errorMode(kLoadErrorMode);
    return FbxModuleLoader::Load(path);
}

bool FbxPluginLoader::Register(FbxModuleHandle module, const FbxPluginLoadArgs& args) {
    auto registration = reinterpret_cast<FbxPluginRegistrationFn>(
        FbxModuleLoader::Symbol(module, kPluginRegistrationExport));
    if (registration == nullptr) return false;
    registration(args.container, module);
    return true;
}

bool FbxPluginLoader::UnregisterAndRelease(FbxModuleHandle module,
                                           const FbxPluginLoadArgs& args) {
    auto unregistration = reinterpret_cast<FbxPluginRegistrationFn>(
        FbxModuleLoader::Symbol(module, kPluginUnregistrationExport));
    if (unregistration != nullptr) unregistration(args.container, module);
    // Plug-ins live in their module's memory: a link left in the list would
    // point into a module that is gone.
    FbxEventListener& container = *args.container;
    // Runs before the release because Module() reads the plug-in's own memory.
    for (FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;) {
        FbxExtensionPlugin* next = container.NextPlugin(plugin);
        if (plugin->Module() == module) Unlink(plugin->link_);
        plugin = next;
    }
    return FbxModuleLoader::Unload(module);
}

// ---- Folder loader ----

FbxPluginFolderLoader::FbxPluginFolderLoader(const char* folder, const char* extension)
    : folder_(folder), extension_(extension) {}

// Stop calls the virtual Unload, so it has to run here, while the derived part and its module list
// still exist; the base destructor would be too late.
FbxPluginFolderLoader::~FbxPluginFolderLoader() { Stop(); }

bool FbxPluginFolderLoader::Load(const FbxPluginLoadArgs& args) {
    if (folder_.IsBlank()) return false;
    bool registered = false;
    FbxFolderScan scan;
    for (bool found = scan.Open(folder_.Text()); found; found = scan.Next()) {
        if (scan.EntryIsFolder() || !extension_.EqualsText(scan.EntryExtension())) continue;
        const FbxCharString path = folder_ + "/" + scan.EntryName();
        FbxModuleHandle module = LoadModule(path.Text());
        if (module == nullptr) continue;
        if (!modules_.Append(module)) {
            // Without a place in the list it could never be released.
            FbxModuleLoader::Unload(module);
            continue;
        }
        // Register stands left of the || so that it runs for every module, even after an earlier
        // one succeeded.
        registered = Register(module, args) || registered;
    }
    return registered;
}

void FbxPluginFolderLoader::Unload(const FbxPluginLoadArgs& args) {
    for (FbxModuleHandle module : modules_) UnregisterAndRelease(module, args);
    // Emptying the list keeps a second Stop, such as the destructor's, from releasing the same
    // handles again.
    modules_.Release();
}

// ---- File loader ----

FbxPluginFileLoader::FbxPluginFileLoader(const char* path) : path_(path) {}

FbxPluginFileLoader::~FbxPluginFileLoader() { Stop(); }

bool FbxPluginFileLoader::Load(const FbxPluginLoadArgs& args) {
    if (module_ != nullptr || path_.IsBlank()) return false;
    // "tools.so" becomes "./tools.so", while "plugins/tools.so" is used unchanged.
    const FbxCharString path = NamesAFolder(path_.Text()) ? path_ : "./" + path_;
    module_ = LoadModule(path.Text());
    return module_ != nullptr && Register(module_, args);
}

void FbxPluginFileLoader::Unload(const FbxPluginLoadArgs& args) {
    if (module_ == nullptr) return;
    // The handle is dropped only once the system has released the module; until then Load keeps
    // refusing to open another.
    if (UnregisterAndRelease(module_, args)) module_ = nullptr;
}

}  // namespace rezida
