#include "object/objects/object_manager.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/text_pool.h"
#include "foundation/strings/xml_util.h"
#include "foundation/time/time_mode_table.h"
#include "object/classes/class_registry.h"
#include "object/classes/class_table.h"
#include "object/messages/localized_table.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"

namespace rezida {
namespace {

using S = FbxClassSlot;

// Process-wide: managers are made and destroyed on one thread at a time.
FbxManagerHooks hooks;
int liveManagerCount = 0;
FbxObjectManager* firstManager = nullptr;
// The live managers in construction order.
FbxObjectManager* oldestLive = nullptr;
FbxObjectManager* newestLive = nullptr;

bool ClassDerivesFrom(const FbxObject* object, FbxClassSlot slot) {
    return FbxClassInfo::DerivesFrom(object->ClassIdOf(), FbxClassTable::Id(slot));
}

// The process-wide state that exists once for all managers, made by the
// first manager of the process. Stores of the layers below are called
// directly, those of the layers above through the hooks.
void BuildProcessState() {
    FbxTimeModeTable::ResolveCurrent();
    if (hooks.createCurveEngineStores != nullptr) hooks.createCurveEngineStores();
    // A store that cannot be made leaves its service unavailable (property
    // names without pooled texts, no off-loading); the manager goes on.
    (void)FbxTextPool::Create();
    (void)FbxOffloadPeripheral::CreateGlobals();
}

// Undoes BuildProcessState, run by the last manager. In order: the text pool,
// the curve engine's stores, the off-load peripherals, the criterion cache,
// then libxml2's global state.
void ReleaseProcessState() {
    FbxTextPool::Destroy();
    if (hooks.releaseCurveEngineStores != nullptr) hooks.releaseCurveEngineStores();
    FbxOffloadPeripheral::DestroyGlobals();
    FbxCriterionCache::Destroy();
    FbxObjectManager::ReleaseXmlAndCacheGlobals();
}

template <typename List>
int IndexOf(const List& list, const FbxObject* object, int from = 0) {
    for (int i = from; i < list.Count(); ++i) {
        if (list[i] == object) return i;
    }
    return -1;
}

// Applies a batch of removals: both arrays are sorted by address, each
// pending entry is searched forward from the previous hit and nulled, and the
// survivors are packed (they stay in address order). The list is packed
// first.
template <typename List>
void ApplyRemovals(List& list, FbxDynArray<FbxObject*>& pending) {
    std::sort(list.begin(), list.end(), std::less<FbxObject*>());
    std::sort(pending.begin(), pending.end(), std::less<FbxObject*>());
    int from = 0;
    for (FbxObject* removed : pending) {
        const int hit = IndexOf(list, removed, from);
        if (hit < 0) continue;
        list[hit] = nullptr;
        from = hit + 1;
    }
    int kept = 0;
    for (FbxObject*& object : list) {
        if (object != nullptr) list.begin()[kept++] = object;
    }
    list.Truncate(kept);
    pending.Release();
}

// Moves the system objects behind the others, in reverse order (the order in
// which a walk from the last entry meets them), keeping the others in order.
// Returns the number of entries before them. The list is packed first.
template <typename List>
int PartitionSystemLast(List& list) {
    const auto isOther = [](FbxObject* object) {
        return !object->TestObjectFlag(FbxObject::kFlagSystem);
    };
    FbxObject** middle = std::stable_partition(list.begin(), list.end(), isOther);
    std::reverse(middle, list.end());
    return static_cast<int>(middle - list.begin());
}

}  // namespace

FbxObjectManager* FbxObjectManager::MakeManager() {
    return FbxNew<FbxObjectManager>();
}

FbxObjectManager::FbxObjectManager() {
    const bool first = liveManagerCount == 0;
    if (first) {
        BuildProcessState();
        firstManager = this;
    }
    if (hooks.makeFormatRegistry != nullptr) formatRegistry_ = hooks.makeFormatRegistry();
    if (first) {
        AddBuiltInClasses();
        AddBuiltInValueTypes();
    }
    rootLibrary_ = MakeLibrary("Fbx Libraries", nullptr);
    systemLibrary_ = MakeLibrary("Fbx System Libraries", rootLibrary_);
    userLibrary_ = MakeLibrary("Fbx User   Libraries", rootLibrary_);

    ++liveManagerCount;
    previousLive_ = newestLive;
    if (newestLive != nullptr) newestLive->nextLive_ = this;
    newestLive = this;
    if (oldestLive == nullptr) oldestLive = this;
}

FbxObject* FbxObjectManager::MakeLibrary(const char* name, FbxObject* container) {
    FbxObject* library = MakeObject(FbxClassTable::Id(S::Library), name, container, nullptr);
    if (library != nullptr) library->ModifyObjectFlag(FbxObject::kFlagSystem, true);
    return library;
}

void FbxObjectManager::Dispose() {
    FbxDelete(this);
}

FbxObjectManager::~FbxObjectManager() {
    // A batch left open would keep every destroyed object in its list, and
    // the loops below would never end.
    while (batchDepth_ > 0) EndBatchRemoval();
    UnloadPlugins();

    for (FbxObject** library : {&userLibrary_, &systemLibrary_, &rootLibrary_}) {
        if (*library != nullptr) (*library)->Dispose(false);
        *library = nullptr;
    }
    DestroyListHeadFirst(documents_);
    DestroyListHeadFirst(objects_);
    defaultEvaluator_ = nullptr;
    DestroyNotificationList();

    const bool last = liveManagerCount == 1;
    if (last) {
        ForgetValueTypes();
        ForgetBuiltIns();
    }
    if (formatRegistry_ != nullptr && hooks.disposeFormatRegistry != nullptr) {
        hooks.disposeFormatRegistry(formatRegistry_);
    }
    formatRegistry_ = nullptr;
    FbxDelete(messageEmitter_);
    messageEmitter_ = nullptr;

    if (previousLive_ != nullptr) previousLive_->nextLive_ = nextLive_;
    if (nextLive_ != nullptr) nextLive_->previousLive_ = previousLive_;
    if (oldestLive == this) oldestLive = nextLive_;
    if (newestLive == this) newestLive = previousLive_;
    if (last) {
        firstManager = nullptr;
        ReleaseProcessState();
    } else if (firstManager == this) {
        // The oldest manager still alive takes over as the first.
        firstManager = oldestLive;
    }
    --liveManagerCount;
}

FbxIOSettings* FbxObjectManager::IOSettingsPointer() const { return ioSettings_; }

void FbxObjectManager::AssignIOSettings(FbxIOSettings* settings) { ioSettings_ = settings; }

void FbxObjectManager::InstallHooks(const FbxManagerHooks& installed) noexcept {
    hooks = installed;
}

const FbxManagerHooks& FbxObjectManager::Hooks() noexcept { return hooks; }

void FbxObjectManager::SlotMoved(FbxObject*& object, int /*from*/, int to) const noexcept {
    // During a batch the list may still name objects already destroyed:
    // every slot is written again when the batch ends.
    if (batchDepth_ == 0) object->managerSlot_ = to;
}

void FbxObjectManager::PackList(ObjectList& list) {
    list.Pack([this](FbxObject*& object, int from, int to) { SlotMoved(object, from, to); });
}

void FbxObjectManager::RecordSlots(ObjectList& list) {
    for (int slot = list.FirstPosition(); slot < list.EndPosition(); ++slot) {
        if (list.IsLive(slot)) list.AtPosition(slot)->managerSlot_ = slot;
    }
}

void FbxObjectManager::DestroyListHeadFirst(ObjectList& list) {
    while (!list.IsEmpty()) DestroyWithSkipRule(list[0]);
}

void FbxObjectManager::DestroyWithSkipRule(FbxObject* object) {
    // Character poses hold nodes of the scene as sources they do not own.
    if (!ClassDerivesFrom(object, S::CharacterPose)) {
        object->Dispose(false);
        return;
    }
    const bool before = FbxObject::SkipSourceDestruction();
    FbxObject::SetSkipSourceDestruction(true);
    object->Dispose(false);
    FbxObject::SetSkipSourceDestruction(before);
}

bool FbxObjectManager::IsDocument(const FbxObject* object) const {
    return object->IsOfClass(FbxClassTable::Id(S::Document));
}

FbxObject* FbxObjectManager::MakeObject(FbxClassInfo* classId, const char* name,
                                        FbxObject* container, FbxObject* cloneSource) {
    FbxObject* object = AllocateByClass(classId, name, cloneSource);
    if (object == nullptr) return nullptr;
    object->StoreClassId(cloneSource != nullptr ? cloneSource->StoredClassId() : classId);
    // The new object already takes connection events (flag 0x1): joining a
    // container that is, or lies in, a document attaches it to the document.
    if (container != nullptr) container->RootProperty().LinkSourceObject(object);
    if (!RememberObject(object)) {
        object->Dispose(false);
        return nullptr;
    }
    return object;
}

bool FbxObjectManager::RememberObject(FbxObject* object) {
    if (object == nullptr) return false;
    ObjectList& list = IsDocument(object) ? documents_ : objects_;
    if (!list.MakeRoom([this](FbxObject*& moved, int from, int to) { SlotMoved(moved, from, to); })) {
        return false;
    }
    object->managerSlot_ = list.Append(object);
    return true;
}

void FbxObjectManager::ForgetObject(FbxObject* object) {
    if (object == nullptr) return;
    // The default evaluator is looked up on every property change: it must
    // never name an evaluator that is going away.
    if (object == defaultEvaluator_) defaultEvaluator_ = nullptr;
    const bool document = IsDocument(object);
    if (batchDepth_ > 0) {
        // When the removal cannot be noted it is made at once: the list must
        // never keep an object that no longer exists.
        if ((document ? pendingDocumentRemovals_ : pendingObjectRemovals_).Append(object)) return;
    }
    ObjectList& list = document ? documents_ : objects_;
    int slot = object->managerSlot_;
    if (slot < list.FirstPosition() || slot >= list.EndPosition() || list.AtPosition(slot) != object) {
        // Slots are not kept during a batch, when a removal that could not
        // be noted comes here.
        slot = list.FirstPosition();
        while (slot < list.EndPosition() && list.AtPosition(slot) != object) ++slot;
        if (slot == list.EndPosition()) return;
    }
    object->managerSlot_ = -1;
    // Without memory for the count of live slots the tombstone is packed
    // away at once.
    if (!list.RemoveAt(slot) || list.WorthPacking()) PackList(list);
}

void FbxObjectManager::EndBatchRemoval() {
    if (batchDepth_ <= 0) return;
    for (auto [list, pending] : {std::pair{&documents_, &pendingDocumentRemovals_},
                                 std::pair{&objects_, &pendingObjectRemovals_}}) {
        PackList(*list);
        ApplyRemovals(*list, *pending);
        RecordSlots(*list);
    }
    --batchDepth_;
}

bool FbxObjectManager::RememberObjects(const FbxDynArray<FbxObject*>& objects) {
    bool all = true;
    for (FbxObject* object : objects) all = RememberObject(object) && all;
    return all;
}

void FbxObjectManager::ForgetObjects(const FbxDynArray<FbxObject*>& objects) {
    for (FbxObject* object : objects) ForgetObject(object);
}

bool FbxObjectManager::OwnsSource(const FbxObject* owner, const FbxObject* source,
                                  bool recursive) {
    if (owner == nullptr || source == nullptr) return false;
    if (ClassDerivesFrom(owner, S::Scene)) return true;
    if (ClassDerivesFrom(owner, S::Node)) {
        if (ClassDerivesFrom(source, S::NodeAttribute)) {
            // Without the count an attribute may be shared; keeping it is safe.
            if (hooks.nodeAttributeUseCount == nullptr) return recursive;
            return hooks.nodeAttributeUseCount(*source) <= 1;
        }
        if (ClassDerivesFrom(source, S::Constraint)) return true;
        if (ClassDerivesFrom(source, S::Deformer)) return true;
        return recursive;
    }
    if (ClassDerivesFrom(owner, S::Geometry)) {
        if (ClassDerivesFrom(source, S::Deformer)) return true;
        if (ClassDerivesFrom(source, S::GeometryWeightedMap)) return true;
        return recursive;
    }
    if (ClassDerivesFrom(owner, S::Skin)) {
        if (ClassDerivesFrom(source, S::Cluster)) return true;
        return recursive;
    }
    return recursive;
}

FbxObject* FbxObjectManager::DocumentAt(int index) const noexcept {
    return index >= 0 && index < documents_.Count() ? documents_[index] : nullptr;
}

FbxObject* FbxObjectManager::ObjectAt(int index) const noexcept {
    return index >= 0 && index < objects_.Count() ? objects_[index] : nullptr;
}

int FbxObjectManager::AddSystemObject(FbxObject* object) {
    if (object == nullptr || !systemObjects_.Append(object)) return -1;
    object->ModifyObjectFlag(FbxObject::kFlagSystem, true);
    return systemObjects_.Count() - 1;
}

bool FbxObjectManager::RemoveSystemObject(FbxObject* object) {
    return systemObjects_.RemoveAt(IndexOf(systemObjects_, object));
}

bool FbxObjectManager::ClearSystemFlag(FbxObject* object) {
    if (object != nullptr) object->ModifyObjectFlag(FbxObject::kFlagSystem, false);
    return true;
}

void FbxObjectManager::DestroyAllButSystem() {
    if (defaultEvaluator_ != nullptr && hooks.resetEvaluatorCaches != nullptr) {
        hooks.resetEvaluatorCaches(*defaultEvaluator_);
    }
    // The system objects wait at the end of each list, in the order the
    // kept objects are restored in; the others go from the head. Testing the
    // flag again at each step keeps a system object that an owner destroyed
    // meanwhile from being destroyed twice.
    for (ObjectList* list : {&documents_, &objects_}) {
        PackList(*list);
        PartitionSystemLast(*list);
        RecordSlots(*list);
    }
    while (!documents_.IsEmpty() && !documents_[0]->TestObjectFlag(FbxObject::kFlagSystem)) {
        documents_[0]->Dispose(false);
    }
    while (!objects_.IsEmpty() && !objects_[0]->TestObjectFlag(FbxObject::kFlagSystem)) {
        DestroyWithSkipRule(objects_[0]);
    }
}

FbxClassInfo* FbxObjectManager::ClassByName(const char* className) const {
    return FbxClassRegistry::FindByName(className);
}

FbxClassInfo* FbxObjectManager::ClassByTypeName(const char* typeName, const char* subtype) const {
    return FbxClassRegistry::FindByType(typeName, subtype);
}

FbxClassInfo* FbxObjectManager::AddClass(const char* className, FbxClassInfo* parent,
                                         FbxObjectAllocator allocator, const char* typeName,
                                         const char* subtype) {
    FbxClassInfo* record = FbxClassInfo::Create(className, parent, allocator, typeName, subtype);
    return FbxClassRegistry::Adopt(record) ? record : nullptr;
}

bool FbxObjectManager::RegisterClassRecord(FbxClassInfo* record) {
    return FbxClassRegistry::RegisterExisting(record);
}

void FbxObjectManager::DestroyObjectsOfClass(const FbxClassInfo* record) {
    for (ObjectList* list : {&documents_, &objects_}) {
        for (int i = 0; i < list->Count();) {
            FbxObject* object = (*list)[i];
            if (!object->IsOfClass(record)) {
                ++i;
                continue;
            }
            // The destruction may take other entries along; start over.
            DestroyWithSkipRule(object);
            i = 0;
        }
    }
}

bool FbxObjectManager::RemoveClass(FbxClassInfo* record) {
    if (record == nullptr) return false;
    for (FbxClassInfo* other = FbxClassRegistry::Next(nullptr); other != nullptr;
         other = FbxClassRegistry::Next(other)) {
        if (other != record && FbxClassInfo::Parent(other) == record) return false;
    }
    // Objects of the class in any manager would keep the deleted record as
    // their class; documents are no exception.
    for (FbxObjectManager* manager = oldestLive; manager != nullptr; manager = manager->nextLive_) {
        if (manager != this) manager->DestroyObjectsOfClass(record);
    }
    DestroyObjectsOfClass(record);
    for (int slot = 0; slot < FbxClassTable::kSlotCount; ++slot) {
        if (FbxClassTable::Id(static_cast<FbxClassSlot>(slot)) == record) {
            FbxClassTable::SetId(static_cast<FbxClassSlot>(slot), nullptr);
        }
    }
    FbxClassRegistry::Remove(record);
    return true;
}

FbxClassInfo* FbxObjectManager::NextClass(const FbxClassInfo* record) const {
    return FbxClassRegistry::Next(record);
}

int FbxObjectManager::ClassCount() const { return FbxClassRegistry::Count(); }

FbxClassInfo* FbxObjectManager::OverrideAllocator(FbxClassInfo* record,
                                                  FbxObjectAllocator allocator) {
    FbxClassInfo::SetAllocator(record, allocator);
    return record;
}

FbxObject* FbxObjectManager::AllocateByClass(const FbxClassInfo* record, const char* name,
                                             FbxObject* cloneSource) {
    const FbxObjectAllocator allocator = FbxClassInfo::Allocator(record);
    if (allocator == nullptr) return nullptr;
    return allocator(this, name, cloneSource);
}

FbxValueType FbxObjectManager::ValueTypeByName(const char* name) const {
    return FbxValueTypeRegistry::ByName(name);
}

FbxValueType FbxObjectManager::AddValueType(const char* name, std::int32_t kind) {
    return FbxValueTypeRegistry::Add(name, kind);
}

int FbxObjectManager::ValueTypeCount() const { return FbxValueTypeRegistry::Count(); }

FbxValueType FbxObjectManager::ValueTypeAt(int index) const {
    return FbxValueTypeRegistry::At(index);
}

void FbxObjectManager::AddBuiltInClasses() {
    FbxClassTable::RegisterBuiltIns();
    // Kinds that cannot be registered show as "LOG"; nothing else depends
    // on them.
    (void)FbxLogMsg::RegisterStandardKinds();
}

// The forget steps of the bound classes (the functions of binding operators)
// and the log message kinds go before the records they came with.
void FbxObjectManager::ForgetBuiltIns() {
    FbxClassTable::ForgetBuiltIns();
    FbxLogMsg::UnregisterStandardKinds();
    FbxClassRegistry::Clear();
}

void FbxObjectManager::AddBuiltInValueTypes() { FbxValueTypeRegistry::AddBuiltIns(); }

void FbxObjectManager::ForgetValueTypes() noexcept { FbxValueTypeRegistry::Forget(); }

int FbxObjectManager::CountBindPoses(const FbxObject* scene) const {
    if (scene == nullptr || hooks.countBindPoses == nullptr) return 0;
    return hooks.countBindPoses(*scene);
}

void FbxObjectManager::CreateMissingBindPoses(FbxObject* scene) {
    if (scene == nullptr || hooks.createMissingBindPoses == nullptr) return;
    hooks.createMissingBindPoses(*this, *scene);
}

void FbxObjectManager::FillReaderOptions(FbxIOSettings& settings) {
    if (formatRegistry_ != nullptr && hooks.fillReaderOptions != nullptr) {
        hooks.fillReaderOptions(*formatRegistry_, settings);
    }
}

void FbxObjectManager::FillWriterOptions(FbxIOSettings& settings) {
    if (formatRegistry_ != nullptr && hooks.fillWriterOptions != nullptr) {
        hooks.fillWriterOptions(*formatRegistry_, settings);
    }
}

FbxObject* FbxObjectManager::DefaultEvaluator() {
    if (defaultEvaluator_ == nullptr) {
        defaultEvaluator_ = MakeObject(FbxClassTable::Id(S::AnimEvalClassic),
                                       "DuvIriDefaultEvaluator", nullptr, nullptr);
        if (defaultEvaluator_ != nullptr) {
            defaultEvaluator_->ModifyObjectFlag(FbxObject::kFlagSystem, true);
        }
    }
    return defaultEvaluator_;
}

const char* FbxObjectManager::LocalizedText(const char* id, const char* defaultText) const {
    for (const FbxLocalizedTable* table : localizationTables_) {
        if (table->HasText(id)) return table->Translate(id, defaultText);
    }
    return defaultText != nullptr ? defaultText : id;
}

void FbxObjectManager::ReleaseXmlAndCacheGlobals() {
    // The cache support of the platform keeps no process-wide state in this
    // build; libxml2 does.
    FbxXmlUtil::ReleaseParserGlobals();
}

FbxObjectManager* FbxObjectManager::FirstManager() noexcept { return firstManager; }

int FbxObjectManager::LiveManagerCount() noexcept { return liveManagerCount; }

FbxCharString FbxObjectManager::WithTypePrefix(const char* prefix, const char* name) {
    const char* rest = FbxObject::DropTypePrefixText(name);
    if (rest[0] == '\0' || prefix == nullptr || prefix[0] == '\0') return FbxCharString(rest);
    return FbxCharString(prefix) + rest;
}

const char* FbxObjectManager::VersionText(bool longForm) noexcept {
    return longForm ? "2015.1 Release (228957)" : "2015.1";
}

void FbxObjectManager::DefaultFileVersion(int& major, int& minor, int& revision) noexcept {
    constexpr int kVersion = 7400;
    major = kVersion / 1000;
    minor = kVersion % 1000 / 100;
    revision = kVersion % 100;
}

}  // namespace rezida
