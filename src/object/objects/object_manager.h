// The owner of every object, and the start and end of the library's
// process-wide state: the first manager of the process builds it, the last one
// destroyed releases it.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/tombstone_array.h"
#include "object/classes/class_info.h"
#include "object/objects/path_resolver.h"
#include "object/objects/temporary_folders.h"
#include "object/values/value_type.h"

namespace rezida {

class FbxEventRecord;
class FbxFormatRegistry;
class FbxIOSettings;
class FbxLocalizedTable;
class FbxMessageEmitter;
class FbxNotificationList;
class FbxObject;
class FbxPluginLoader;
class FbxPropertyRef;
struct FbxPluginDefinition;
class FbxObjectManager;

// What the manager needs of the subsystems built above the object system. A
// subsystem fills its entries once, before the first manager is made (the
// exported layer does it for the whole library); an entry left null means the
// subsystem is not part of this program, and the manager goes without it.
struct FbxManagerHooks {
    // The key-curve engine's process-wide stores: made by the first manager,
    // released by the last.
    void (*createCurveEngineStores)() = nullptr;
    void (*releaseCurveEngineStores)() = nullptr;
    // The registry of readers and writers each manager owns, made with the
    // built-in readers (the FBX reader first) and writers; null when it cannot
    // be made.
    FbxFormatRegistry* (*makeFormatRegistry)() = nullptr;
    void (*disposeFormatRegistry)(FbxFormatRegistry* registry) = nullptr;
    // Ask every reader (writer) of the registry with an options function to
    // add its options to the settings object.
    void (*fillReaderOptions)(FbxFormatRegistry& registry, FbxIOSettings& settings) = nullptr;
    void (*fillWriterOptions)(FbxFormatRegistry& registry, FbxIOSettings& settings) = nullptr;
    // The number of nodes that use a node attribute; a node owns an attribute
    // that at most one node uses.
    int (*nodeAttributeUseCount)(const FbxObject& attribute) = nullptr;
    // Clears the cached results of an evaluator.
    void (*resetEvaluatorCaches)(FbxObject& evaluator) = nullptr;
    // Told that a property of the object was given a value: what the
    // evaluators computed from the old value must go.
    void (*propertyValueSet)(FbxObject& owner, const FbxPropertyRef& property) = nullptr;
    // The bind poses of a scene, and the making of one bind pose for the
    // skinned meshes of a scene that no bind pose of the manager holds yet.
    int (*countBindPoses)(const FbxObject& scene) = nullptr;
    void (*createMissingBindPoses)(FbxObjectManager& manager, FbxObject& scene) = nullptr;
};

class FbxObjectManager {
public:
    // A new manager through the memory hooks; null when its block cannot be
    // had.
    static FbxObjectManager* MakeManager();

    FbxObjectManager(const FbxObjectManager&) = delete;
    FbxObjectManager& operator=(const FbxObjectManager&) = delete;

    // Destroys the manager with every object left in it and frees it.
    virtual void Dispose();
    // The IO settings object in use, or null; the manager does not own it.
    virtual FbxIOSettings* IOSettingsPointer() const;
    virtual void AssignIOSettings(FbxIOSettings* settings);
    virtual ~FbxObjectManager();

    // Installs what the subsystems above provide (see FbxManagerHooks).
    static void InstallHooks(const FbxManagerHooks& hooks) noexcept;
    static const FbxManagerHooks& Hooks() noexcept;

    // ---- Object lifetime. ----

    // The one creation path: the class allocator builds the object, the
    // class id is stored (the clone source's with a clone source), the object
    // is connected as a source of the container's root property and
    // registered. Null for a null class, a class without allocator or when
    // memory runs out.
    FbxObject* MakeObject(FbxClassInfo* classId, const char* name, FbxObject* container,
                          FbxObject* cloneSource);
    // Puts the object into the documents list (documents and classes derived
    // from FbxDocument) or the objects list; false when the list cannot grow.
    bool RememberObject(FbxObject* object);
    // Removes the object from its list; during a batch removal the removal is
    // only noted, and applied when the batch ends.
    void ForgetObject(FbxObject* object);
    void BeginBatchRemoval() noexcept { ++batchDepth_; }
    void EndBatchRemoval();
    bool RememberObjects(const FbxDynArray<FbxObject*>& objects);
    void ForgetObjects(const FbxDynArray<FbxObject*>& objects);
    // Whether destroying the owner destroys the source (see the rule in the
    // source file); the recursive flag decides every other case.
    static bool OwnsSource(const FbxObject* owner, const FbxObject* source, bool recursive);

    int CountDocuments() const noexcept { return documents_.Count(); }
    FbxObject* DocumentAt(int index) const noexcept;
    int CountObjects() const noexcept { return objects_.Count(); }
    FbxObject* ObjectAt(int index) const noexcept;

    // System objects carry flag 0x2 and survive DestroyAllButSystem; the
    // manager does not own the list's objects beyond its usual lists.
    int AddSystemObject(FbxObject* object);
    bool RemoveSystemObject(FbxObject* object);
    int SystemObjectCount() const noexcept { return systemObjects_.Count(); }
    FbxObject* SystemObjectAt(int index) const noexcept { return systemObjects_[index]; }
    bool ClearSystemFlag(FbxObject* object);
    void DestroyAllButSystem();

    // ---- Classes. ----

    FbxClassInfo* ClassByName(const char* className) const;
    // The class registered under (FBX type name, subtype); a null subtype is
    // "". Every manager answers for every registered class.
    FbxClassInfo* ClassByTypeName(const char* typeName, const char* subtype) const;
    // Registers a new class; its record is returned even when the name was
    // taken already (the registered one stays). Null when memory runs out.
    FbxClassInfo* AddClass(const char* className, FbxClassInfo* parent,
                           FbxObjectAllocator allocator, const char* typeName,
                           const char* subtype);
    // Registers a record made with FbxClassInfo::Create; the registry owns it
    // once registered. False for null.
    bool RegisterClassRecord(FbxClassInfo* record);
    // Destroys every object of the class (or of classes derived from it) in
    // every live manager, then unregisters and deletes the record. Refused
    // (false, nothing changed) for null and while a registered class derives
    // from it: that record names it as its parent.
    [[nodiscard]] bool RemoveClass(FbxClassInfo* record);
    // The registered class after the given one in class-name order; the first
    // for null; null after the last.
    FbxClassInfo* NextClass(const FbxClassInfo* record) const;
    int ClassCount() const;
    FbxClassInfo* OverrideAllocator(FbxClassInfo* record, FbxObjectAllocator allocator);
    FbxObject* AllocateByClass(const FbxClassInfo* record, const char* name,
                               FbxObject* cloneSource);
    // The first manager's registration of the built-in classes (every class
    // bound in FbxClassTable, each followed by its subsystem's step) and of
    // the log message kinds; the last manager's ForgetBuiltIns undoes both and
    // deletes every class record.
    static void AddBuiltInClasses();
    static void ForgetBuiltIns();

    // ---- Data types (the process-wide registry of FbxValueTypeRegistry). ----

    // The registered type of that name (letter case ignored), a legacy alias,
    // or the undefined type.
    FbxValueType ValueTypeByName(const char* name) const;
    // A new type, registered unless the name is known.
    FbxValueType AddValueType(const char* name, std::int32_t kind);
    int ValueTypeCount() const;
    // The caller keeps the index below the count.
    FbxValueType ValueTypeAt(int index) const;
    // The 112 built-in types, registered by the first manager of the process;
    // the last one destroyed forgets every registered type.
    static void AddBuiltInValueTypes();
    static void ForgetValueTypes() noexcept;

    // ---- Services. ----

    FbxFormatRegistry* FormatRegistry() const noexcept { return formatRegistry_; }
    // The named search folders of this manager's libraries and shading
    // implementations.
    FbxPathResolver& PathResolver() noexcept { return pathResolver_; }
    // The temporary media folders of the files this manager's readers read;
    // removed after every object is gone.
    FbxTemporaryFolders& TemporaryFolders() noexcept { return temporaryFolders_; }
    void FillReaderOptions(FbxIOSettings& settings);
    void FillWriterOptions(FbxIOSettings& settings);
    // The evaluator used when no scene gives one; made on first call (null
    // when it cannot be made, or when the evaluator class is not part of the
    // program) and flagged as a system object.
    FbxObject* DefaultEvaluator();
    // The default evaluator when one was made; never makes it.
    FbxObject* MadeDefaultEvaluator() const noexcept { return defaultEvaluator_; }
    // "Fbx Libraries", and its two sources "Fbx System Libraries" and
    // "Fbx User   Libraries"; null when the library class is not part of the
    // program.
    FbxObject* RootLibrary() const noexcept { return rootLibrary_; }
    FbxObject* SystemLibrary() const noexcept { return systemLibrary_; }
    FbxObject* UserLibrary() const noexcept { return userLibrary_; }
    // The number of bind poses of the scene; 0 for null or when the scene
    // layer is not part of the program.
    int CountBindPoses(const FbxObject* scene) const;
    // Makes at most one bind pose, "DuvIRIBindPose", for the skinned meshes
    // of the scene that no bind pose holds yet (the scene and geometry layers
    // do the work); nothing for null.
    void CreateMissingBindPoses(FbxObject* scene);
    // The translation of a text id; the default text when no translation
    // table holds it, or the id itself when the default is null.
    const char* LocalizedText(const char* id, const char* defaultText) const;

    // ---- Messages, notifications, translation tables and plug-ins
    // (object_manager_messages.cpp, object_manager_plugins.cpp). ----

    // The emitter objects hand their messages to, made empty on first call;
    // null when it cannot be made.
    FbxMessageEmitter* MessageEmitter();
    // Takes the emitter (made with FbxNew; the manager owns it from now on),
    // or a new empty one for null, in place of the current one, which is
    // destroyed; its listeners move to the new one. The notification list
    // follows. False when no emitter could be had (nothing changed).
    bool ReplaceMessageEmitter(FbxMessageEmitter* emitter);

    // The notification list, made and initialised on the first call; null
    // when it cannot be made. Nothing on the road of reading a file asks for
    // it.
    FbxNotificationList* CreateNotificationList(const char* logFileName, const char* header);
    FbxNotificationList* NotificationList() const noexcept { return notificationList_; }
    void DestroyNotificationList();

    // The tables LocalizedText looks in, in the order they were added; the
    // manager does not own them. Removing a table not added is ignored.
    bool AddLocalizationTable(FbxLocalizedTable* table);
    void RemoveLocalizationTable(FbxLocalizedTable* table);
    // Every table reads the file; true when there is a table and every read
    // succeeded.
    bool LoadLocalizationFile(const char* path);

    // Loads the modules of a folder that have the extension (the system's
    // module extension for null) or one module, starts their plug-ins and
    // keeps the loader whatever happened; false only when every plug-in
    // failed to start.
    bool LoadPluginFolder(const char* folder, const char* extension);
    bool LoadPluginFile(const char* path);
    // Stops and destroys every loader, in the order they were made.
    void UnloadPlugins();
    int PluginLoaderCount() const noexcept { return pluginLoaders_.Count(); }
    FbxPluginLoader* PluginLoaderAt(int index) const noexcept;
    // Hands the event to the handlers the plug-ins registered for its type,
    // loaders in order, handlers in the order they were added.
    bool DispatchEvent(const FbxEventRecord& event);
    // The definitions of every started plug-in, in order.
    bool CollectPluginDefinitions(FbxDynArray<const FbxPluginDefinition*>& definitions) const;
    int CountPluginDefinitions() const;
    // The first definition with exactly that name and version, or null.
    const FbxPluginDefinition* FindPluginDefinition(const char* name, const char* version) const;

    // The first manager of the process, until the last one is destroyed.
    static FbxObjectManager* FirstManager() noexcept;
    // Managers constructed and not yet destroyed.
    static int LiveManagerCount() noexcept;

    // The name with its type prefix (up to and including the first "::")
    // replaced by `prefix`; a null or empty prefix, or an empty rest, leaves
    // the name without one.
    static FbxCharString WithTypePrefix(const char* prefix, const char* name);
    static const char* VersionText(bool longForm) noexcept;
    static void DefaultFileVersion(int& major, int& minor, int& revision) noexcept;
    // The last steps of the last manager's destruction: libxml2's
    // process-wide parser state and the cache support's.
    static void ReleaseXmlAndCacheGlobals();

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);
    FbxObjectManager();

    struct Vacancy {
        static bool Is(FbxObject* const& object) noexcept { return object == nullptr; }
        static void Mark(FbxObject*& object) noexcept { object = nullptr; }
    };
    using ObjectList = FbxTombstoneArray<FbxObject*, Vacancy>;

    // Destroys the first entry of the list until it is empty; the destroy
    // operation takes each one out.
    void DestroyListHeadFirst(ObjectList& list);
    // Packs the list, recording each object's new slot.
    void PackList(ObjectList& list);
    void SlotMoved(FbxObject*& object, int from, int to) const noexcept;
    static void RecordSlots(ObjectList& list);
    void DestroyWithSkipRule(FbxObject* object);
    bool IsDocument(const FbxObject* object) const;
    FbxObject* MakeLibrary(const char* name, FbxObject* container);
    void DestroyObjectsOfClass(const FbxClassInfo* record);

    // Kept in creation order and emptied from the front; each object knows
    // its slot, so that one destroyed from the middle leaves at once.
    ObjectList objects_;
    ObjectList documents_;
    FbxIOSettings* ioSettings_ = nullptr;
    FbxFormatRegistry* formatRegistry_ = nullptr;
    FbxDynArray<FbxObject*> systemObjects_;
    FbxObject* defaultEvaluator_ = nullptr;
    FbxDynArray<FbxObject*> pendingObjectRemovals_;
    FbxDynArray<FbxObject*> pendingDocumentRemovals_;
    int batchDepth_ = 0;
    FbxObject* rootLibrary_ = nullptr;
    FbxObject* systemLibrary_ = nullptr;
    FbxObject* userLibrary_ = nullptr;
    // The live managers, so that a class removal reaches the objects of all.
    FbxObjectManager* nextLive_ = nullptr;
    FbxObjectManager* previousLive_ = nullptr;

    FbxMessageEmitter* messageEmitter_ = nullptr;
    FbxNotificationList* notificationList_ = nullptr;
    FbxDynArray<FbxLocalizedTable*> localizationTables_;
    FbxDynArray<FbxPluginLoader*> pluginLoaders_;
    FbxPathResolver pathResolver_;
    FbxTemporaryFolders temporaryFolders_;
};

}  // namespace rezida
