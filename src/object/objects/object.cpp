#include "object/objects/object.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_filter.h"
#include "object/objects/object_manager.h"
#include "object/properties/link_point.h"
#include "object/properties/object_property_changed.h"
#include "object/properties/property_ref.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "object/values/value_type.h"

namespace rezida {
namespace {

// Ids are never reused within the process, across managers too; the first
// object gets 0.
std::uint64_t nextUniqueId = 0;
bool skipSourceDestruction = false;

// Names in a name space are written with this character after it:
// "ns:Cube".
constexpr char kNameSpaceSeparator = ':';

// The property every object may carry for its location.
constexpr const char* kUrlProperty = "Url";

FbxClassInfo* SlotId(FbxClassSlot slot) { return FbxClassTable::Id(slot); }

// Calls `visit` with every source object of the property, in connection
// order.
template <typename Visit>
void ForEachSourceObject(const FbxPropertyRef& property, Visit visit) {
    for (int i = 0; i < property.CountSourceObjects(); ++i) visit(property.SourceObjectAt(i));
}

}  // namespace

FbxObject::FbxObject(FbxObjectManager* manager, const char* name)
    : names_(name), manager_(manager), uniqueId_(nextUniqueId++) {}

FbxObject::~FbxObject() = default;

FbxClassInfo* FbxObject::ClassIdOf() const { return StaticClassId(); }

FbxClassInfo* FbxObject::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Object); }

FbxObject& FbxObject::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    names_.CopyNames(other.names_);
    CopyPropertyValues(other);
    return *this;
}

FbxObject* FbxObject::Duplicate(int cloneType, FbxObject* container, void* /*reserved*/) {
    if (manager_ == nullptr) return nullptr;
    FbxObject* cloneSource = nullptr;
    if (cloneType == kCloneReference) {
        cloneSource = this;
    } else if (cloneType != kCloneCopy) {
        return nullptr;
    }
    FbxObject* copy = manager_->MakeObject(ClassIdOf(), NameText(), container, cloneSource);
    if (copy != nullptr && !copy->CopyWholeFromPeer(*this)) {
        copy->Dispose(false);
        return nullptr;
    }
    return copy;
}

bool FbxObject::CopyWholeFromPeer(const FbxObject& other) {
    copyShort_ = false;
    CopyFromPeer(other);
    const bool whole = !copyShort_;
    copyShort_ = false;
    return whole;
}

bool FbxObject::TestMarkBit() const { return TestObjectFlag(kFlagMark); }

std::uint32_t FbxObject::ChangeMarkBit(bool on) {
    ModifyObjectFlag(kFlagMark, on);
    return flags_;
}

bool FbxObject::WriteContent(FbxCallerStream& /*stream*/) const { return false; }

bool FbxObject::ReadContent(FbxCallerStream& /*stream*/) { return false; }

const char* FbxObject::TranslateText(const char* id, const char* defaultText) const {
    if (manager_ != nullptr) return manager_->LocalizedText(id, defaultText);
    return defaultText != nullptr ? defaultText : id;
}

FbxCharString FbxObject::UrlText() const {
    const FbxPropertyRef url = RootProperty().ChildByName(kUrlProperty);
    return url.IsUsable() ? url.GetString() : FbxCharString();
}

bool FbxObject::AssignUrl(const char* text) {
    const FbxPropertyRef url = RootProperty().ChildByName(kUrlProperty);
    return url.IsUsable() && url.SetString(FbxCharString(text));
}

void FbxObject::CompactMemory() {}

bool FbxObject::InitStorage(FbxObject* cloneSource) {
    FbxClassInfo* declared = ClassIdOf();
    FbxClassInfo::CountInstance(declared);
    if (!countedLive_) {
        FbxClassInfo::CountLiveObject(StoredClassId(), 1);
        countedLive_ = true;
    }
    bool first = false;
    FbxPropertyStore* store = nullptr;
    if (cloneSource != nullptr && cloneSource->rootStore_ != nullptr &&
        FbxClassInfo::DerivesFrom(declared, cloneSource->ClassIdOf())) {
        // A reference clone: the copy owns only what it changes.
        store = FbxPropertyStore::MakeDerived(cloneSource->rootStore_);
        flags_ = cloneSource->flags_;
    } else if (declared == nullptr) {
        // Without a class record there is no template to share.
        store = FbxPropertyStore::MakeDerived(nullptr);
    } else {
        FbxPropertyStore* classTemplate = FbxClassInfo::TemplateHandle(declared);
        if (classTemplate == nullptr) {
            classTemplate = FbxPropertyStore::MakeRoot(FbxClassInfo::Name(declared), 0);
            if (classTemplate == nullptr) return false;
            FbxClassInfo::SetTemplateHandle(declared, classTemplate);
            first = true;
        }
        store = FbxPropertyStore::MakeDerived(classTemplate);
    }
    if (store == nullptr) return false;
    store->SetOwner(this);
    rootStore_ = store;
    store->BeginCreate(first);
    BuildProperties(first);
    store->EndCreate();
    // The first object's properties become the class defaults, which it
    // then inherits like every later object.
    return first && store->PromoteToTemplate();
}

void FbxObject::BuildProperties(bool /*forceSet*/) {}

void FbxObject::TearDown(bool recursive) {
    FbxPropertyRef root = RootProperty();
    if (root.IsUsable() && !SkipSourceDestruction()) {
        // The list is read again at each step: a destroyed source may take
        // others with it. Past the last source the fetch answers null, so
        // no separate count is asked per step (a scene holds every object).
        for (int i = 0;;) {
            FbxObject* source = root.SourceObjectAt(i);
            if (source == nullptr) break;
            // A source already on its way out is finished by whoever
            // started it.
            if (!source->disposing_ && FbxObjectManager::OwnsSource(this, source, recursive)) {
                source->Dispose(recursive);
            } else {
                ++i;
            }
        }
        root.UnlinkAllSources();
        root.UnlinkAllDestinations();
    }
    userData_.Release();
    if (root.IsUsable()) root.EraseFromStore();
    rootStore_ = nullptr;
    rememberedDestination_ = nullptr;

    if (countedLive_) {
        FbxClassInfo::CountLiveObject(StoredClassId(), -1);
        countedLive_ = false;
    }
    FbxClassInfo* declared = ClassIdOf();
    if (FbxClassInfo::UncountInstance(declared) == 0) {
        // The next object of the class builds the template again.
        FbxPropertyStore::Destroy(FbxClassInfo::TemplateHandle(declared));
        FbxClassInfo::SetTemplateHandle(declared, nullptr);
    }
}

void FbxObject::ClearContent() {}

FbxOffloadPeripheral* FbxObject::ContentStore() const {
    const FbxObject* document = OwningDocument();
    return document != nullptr ? document->ContentStore() : nullptr;
}

bool FbxObject::ReservedTest() const { return false; }

void FbxObject::AttachToDocument(FbxObject* document) {
    FbxObject* current = OwningDocument();
    if (document == nullptr) {
        if (current != nullptr) DisconnectFromDestination(current);
        return;
    }
    // An object belongs to one document at most.
    if (current != nullptr && current != document) return;
    const FbxPropertyRef root = RootProperty();
    const FbxPropertyRef documentRoot = document->RootProperty();
    if (!documentRoot.HasSourceObject(this)) documentRoot.LinkSourceObject(this);
    const auto adopt = [document](FbxObject* source) {
        if (source != nullptr && source->OwningDocument() == nullptr) {
            source->AttachToDocument(document);
        }
    };
    ForEachSourceObject(root, adopt);
    // Every other property in id order; only those with a link entry of
    // their own can have sources, and a node has dozens of properties but
    // rarely a connected one.
    FbxPropertyStore* store = root.Store();
    if (store == nullptr) return;
    for (std::int32_t id = store->NextLinkedId(0); id != -1; id = store->NextLinkedId(id)) {
        if (store->ParentId(id) != -1) ForEachSourceObject(FbxPropertyRef(store, id), adopt);
    }
}

const char* FbxObject::SubTypeName() const { return FbxClassInfo::SubtypeName(StoredClassId()); }

FbxCharStringList FbxObject::TypeFlagList() const { return FbxCharStringList(); }

bool FbxObject::OnConnectionEvent(const FbxConnectionEvent& event) {
    if (event.throughSource != 0 || event.source == nullptr || event.destination == nullptr ||
        *event.source != RootProperty()) {
        return true;
    }
    const FbxPropertyRef& destination = *event.destination;
    FbxObject* owner = destination.Id() == 0 ? destination.OwnerObject() : nullptr;
    if (owner == nullptr || event.code != FbxConnectionEvent::kConnected) return true;
    // Joining a document, or an object that lies in one, makes the object a
    // member of that document.
    if (owner->IsOfClass(SlotId(FbxClassSlot::Document))) {
        AttachToDocument(owner);
    } else if (FbxObject* document = owner->OwningDocument()) {
        AttachToDocument(document);
    }
    return true;
}

bool FbxObject::OnPropertyEvent(int eventType, const FbxPropertyRef& property) {
    if (eventType == kPropertyValueSet) {
        if (const auto hook = FbxObjectManager::Hooks().propertyValueSet) hook(*this, property);
        const FbxObjectPropertyChanged event(property);
        emitter_.Emit(event);
    }
    return true;
}

FbxObject* FbxObject::Create(FbxObjectManager* manager, const char* name) {
    if (manager == nullptr) return nullptr;
    return manager->MakeObject(StaticClassId(), name, nullptr, nullptr);
}

FbxObject* FbxObject::CreateIn(FbxObject* container, const char* name) {
    if (container == nullptr || container->OwningManager() == nullptr) return nullptr;
    return container->OwningManager()->MakeObject(StaticClassId(), name, container, nullptr);
}

FbxObject* FbxObject::FinishAllocation(FbxObject* object, FbxObject* cloneSource) {
    if (object == nullptr) return nullptr;
    object->InitStorage(cloneSource);
    if (object->rootStore_ == nullptr) {
        // An object without properties could stand in no connection.
        object->TearDown(false);
        void* block = dynamic_cast<void*>(object);
        object->~FbxObject();
        FbxMemoryHooks::Release(block);
        return nullptr;
    }
    object->ModifyObjectFlag(kFlagCreated, true);
    return object;
}

void FbxObject::Dispose(bool recursive) {
    disposing_ = true;
    if (manager_ != nullptr) manager_->ForgetObject(this);
    TearDown(recursive);
    // The block starts at the most derived object.
    void* block = dynamic_cast<void*>(this);
    this->~FbxObject();
    FbxMemoryHooks::Release(block);
}

void FbxObject::SetSkipSourceDestruction(bool skip) noexcept { skipSourceDestruction = skip; }

bool FbxObject::SkipSourceDestruction() noexcept { return skipSourceDestruction; }

void FbxObject::StoreClassId(FbxClassInfo* classId) noexcept {
    // The object moves to the other class's chain of live counts.
    if (countedLive_) FbxClassInfo::CountLiveObject(StoredClassId(), -1);
    storedClassId_ = classId;
    if (countedLive_) FbxClassInfo::CountLiveObject(StoredClassId(), 1);
}

FbxClassInfo* FbxObject::StoredClassId() const {
    return storedClassId_ != nullptr ? storedClassId_ : ClassIdOf();
}

bool FbxObject::IsOfClass(const FbxClassInfo* classId) const {
    return FbxClassInfo::DerivesFrom(StoredClassId(), classId);
}

bool FbxObject::HasRuntimeClass() const { return StoredClassId() != ClassIdOf(); }

bool FbxObject::IsOtherOfSameClass(const FbxObject& other) const {
    return &other != this && ClassIdOf() == other.ClassIdOf();
}

void FbxObject::ModifyObjectFlag(std::uint32_t bits, bool on) noexcept {
    if (on) {
        flags_ |= bits;
    } else {
        flags_ &= ~bits;
    }
}

FbxCharString FbxObject::NameOutsideNameSpace() const {
    const FbxCharString& name = names_.CurrentName();
    const FbxCharString& nameSpace = names_.NameSpace();
    const int length = nameSpace.Length();
    if (length == 0 || name.Length() <= length ||
        std::strncmp(name.Text(), nameSpace.Text(), static_cast<std::size_t>(length)) != 0 ||
        name.CharAt(length) != kNameSpaceSeparator) {
        return name;
    }
    return name.SliceFrom(length + 1);
}

const char* FbxObject::ClassNamePrefix() const {
    return FbxClassInfo::NamePrefix(StoredClassId());
}

FbxCharString FbxObject::PrefixedName() const {
    return FbxCharString(ClassNamePrefix()) + names_.CurrentName();
}

FbxCharString FbxObject::DropTypePrefix(const FbxCharString& text) {
    return FbxCharString(DropTypePrefixText(text.Text()));
}

const char* FbxObject::DropTypePrefixText(const char* text) noexcept {
    if (text == nullptr) return "";
    const char* separator = std::strstr(text, "::");
    return separator != nullptr ? separator + 2 : text;
}

const char* FbxObject::NameAfterLastColon(const char* text) noexcept {
    if (text == nullptr) return "";
    const char* colon = std::strrchr(text, ':');
    return colon != nullptr ? colon + 1 : text;
}

FbxPropertyRef FbxObject::RootProperty() const { return FbxPropertyRef::RootOf(this); }

FbxPropertyRef FbxObject::ClassTemplate() const {
    FbxPropertyStore* store = FbxClassInfo::TemplateHandle(ClassIdOf());
    return store != nullptr ? FbxPropertyRef(store, 0) : FbxPropertyRef();
}

int FbxObject::PropertyCount() const {
    int count = 0;
    for (FbxPropertyRef p = FirstProperty(); p.IsUsable(); p = NextProperty(p)) ++count;
    return count;
}

FbxPropertyRef FbxObject::AddProperty(const FbxValueType& dataType, const char* name,
                                      const char* label, bool duplicateCheck, bool* found) const {
    return RootProperty().AppendChild(dataType, name, label, duplicateCheck, found);
}

FbxPropertyRef FbxObject::AddPropertyLike(const FbxPropertyRef& model, bool duplicateCheck) const {
    return RootProperty().AddChildLike(model, duplicateCheck);
}

FbxPropertyRef FbxObject::FirstProperty() const { return RootProperty().FirstDescendant(); }

FbxPropertyRef FbxObject::NextProperty(const FbxPropertyRef& current) const {
    return RootProperty().NextDescendant(current);
}

FbxPropertyRef FbxObject::PropertyByName(const char* name, bool caseSensitive) const {
    return RootProperty().ChildByName(name, caseSensitive);
}

FbxPropertyRef FbxObject::FindTypedProperty(const char* name, const FbxValueType& dataType,
                                            bool caseSensitive) const {
    return RootProperty().FindTypedChild(name, dataType, caseSensitive);
}

FbxPropertyRef FbxObject::PropertyByPath(const char* path, bool caseSensitive) const {
    return RootProperty().DescendantByPath(path, caseSensitive);
}

FbxPropertyRef FbxObject::ConnectedPropertyAt(int index) const {
    return RootProperty().DestinationPropertyAt(index);
}

int FbxObject::AnimCurveNodeCount() const {
    FbxClassInfo* curveNodeClass = FbxClassTable::Id(FbxClassSlot::AnimCurveNode);
    return curveNodeClass != nullptr ? RootProperty().CountSourceObjectsOfClass(curveNodeClass) : 0;
}

FbxObject* FbxObject::AnimCurveNodeAt(int index) const {
    FbxClassInfo* curveNodeClass = FbxClassTable::Id(FbxClassSlot::AnimCurveNode);
    if (curveNodeClass == nullptr || index < 0) return nullptr;
    return RootProperty().SourceObjectOfClassAt(curveNodeClass, index);
}

FbxObject* FbxObject::AnimStackAt(int index) const {
    FbxClassInfo* stackClass = FbxClassTable::Id(FbxClassSlot::AnimStack);
    if (stackClass == nullptr || index < 0) return nullptr;
    return RootProperty().SourceObjectOfClassAt(stackClass, index);
}

namespace {

// A store's properties from one id on, each with its children in id order,
// read in one pass over the ids. Stepping from sibling to sibling through
// the store scans every later id, so a walk over a whole tree that way costs
// the square of its size.
class ListedTree {
public:
    // False when memory runs out.
    bool Read(const FbxPropertyStore& store, std::int32_t root) {
        for (std::int32_t id = root; id != -1; id = store.NextId(id)) {
            if (!ids_.Append(id) || !firstChild_.Append(-1) || !lastChild_.Append(-1) ||
                !nextSibling_.Append(-1)) {
                return false;
            }
            // A parent is made before its children: it is listed already,
            // unless it lies outside the tree.
            const int at = ids_.Count() - 1;
            const int parentAt = id == root ? -1 : PositionOf(store.ParentId(id));
            if (parentAt == -1) continue;
            if (lastChild_[parentAt] == -1) {
                firstChild_[parentAt] = at;
            } else {
                nextSibling_[lastChild_[parentAt]] = at;
            }
            lastChild_[parentAt] = at;
        }
        return !ids_.IsEmpty() && ids_[0] == root;
    }

    std::int32_t IdAt(int at) const noexcept { return ids_[at]; }
    // Positions in the list; -1 when there is none.
    int FirstChildAt(int at) const noexcept { return firstChild_[at]; }
    int NextSiblingAt(int at) const noexcept { return nextSibling_[at]; }

private:
    int PositionOf(std::int32_t id) const noexcept {
        int low = 0;
        int high = ids_.Count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (ids_[middle] < id) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low < ids_.Count() && ids_[low] == id ? low : -1;
    }

    FbxDynArray<std::int32_t> ids_;
    FbxDynArray<std::int32_t> firstChild_;
    FbxDynArray<std::int32_t> lastChild_;
    FbxDynArray<std::int32_t> nextSibling_;
};

// The first child of each name under each property of a store, from one id
// on, kept up to date as the copy adds properties (every new id is above
// the ones read). Case-sensitive like the lookup it stands for; when memory
// runs out it gives way to that lookup.
class ChildNames {
public:
    ChildNames(const FbxPropertyStore& store, std::int32_t root) : store_(store), root_(root) {
        ReadNewIds();
    }

    // The id the store's own lookup by exact name would give.
    std::int32_t Find(std::int32_t parentId, const char* name) const {
        if (!complete_) return store_.FindChild(parentId, name, nullptr, true);
        const Map::Node* node = names_.Find(Key{parentId, name});
        return node != nullptr ? node->Value() : -1;
    }

    void ReadNewIds() {
        std::int32_t id = last_ == -1 ? root_ : store_.NextId(last_);
        for (; complete_ && id != -1; id = store_.NextId(id)) {
            // The earlier child keeps the name, as it is the first one found.
            if (names_.FindOrInsert(Key{store_.ParentId(id), store_.Name(id)}, id).node ==
                nullptr) {
                complete_ = false;
            }
            last_ = id;
        }
    }

private:
    struct Key {
        std::int32_t parentId;
        const char* name;  // pooled texts and literals, never freed
    };
    struct KeyOrder {
        int operator()(const Key& a, const Key& b) const noexcept {
            if (a.parentId != b.parentId) return a.parentId < b.parentId ? -1 : 1;
            return std::strcmp(a.name, b.name);
        }
    };
    using Map = FbxOrderedMap<Key, std::int32_t, KeyOrder>;

    const FbxPropertyStore& store_;
    Map names_;
    std::int32_t root_;
    std::int32_t last_ = -1;
    bool complete_ = true;
};

void CopyListedChildren(const FbxPropertyRef& destination, ChildNames& names,
                        const FbxPropertyRef& source, const ListedTree& tree, int sourceAt) {
    for (int at = tree.FirstChildAt(sourceAt); at != -1; at = tree.NextSiblingAt(at)) {
        const FbxPropertyRef child(source.Store(), tree.IdAt(at));
        if (child.ValueKind() == FbxValueKind::kReference) continue;
        FbxPropertyRef target(destination.Store(), names.Find(destination.Id(), child.NameText()));
        if (!target.IsUsable()) {
            target = destination.AddChildLike(child, false);
            if (!target.IsUsable()) continue;
            names.ReadNewIds();
        }
        target.CopyValueFrom(child);
        if (tree.FirstChildAt(at) != -1) CopyListedChildren(target, names, child, tree, at);
    }
}

// Calls `visit` with the properties below `root` in the order of the copy
// (each before its children, children in id order); `visit` answers whether
// to go below the property. No recursion: the walk climbs through parent
// ids.
template <typename Visit>
void ForEachBelow(const FbxPropertyStore& store, std::int32_t root, Visit visit) {
    std::int32_t current = store.FirstChild(root);
    while (current != -1) {
        const std::int32_t child = visit(current) ? store.FirstChild(current) : -1;
        if (child != -1) {
            current = child;
            continue;
        }
        while (current != -1 && current != root) {
            const std::int32_t next = store.NextSibling(current);
            if (next != -1) {
                current = next;
                break;
            }
            current = store.ParentId(current);
        }
        if (current == root) break;
    }
}

// Whether a write of the value over itself would be found equal: false for
// no value, a value without storage and one that is not equal to itself.
bool SelfEqual(const FbxValueSlot* value) {
    return value != nullptr && value->HasStorage() &&
           FbxValueKind::ValuesEqual(value->Storage(), value->Storage(), value->Kind());
}

// The part of the copy into a shared shape that acts: only a property whose
// value the object holds, or whose template value is not equal to itself,
// can be copied. Those are listed from the two stores' own records instead
// of walking every property of the class, and `copy` is called for each in
// the walk's order (each property before its children, children in id
// order), leaving out any that lies outside the subtree of `root` or at or
// below a reference, which the walk does not enter. False, with nothing
// done, when memory runs out for the list.
template <typename Copy>
bool CopyListedValues(const FbxPropertyStore& from, const FbxPropertyStore& to, std::int32_t root,
                      Copy copy) {
    // Room for the few values an object usually holds, taken at once.
    constexpr int kUsual = 32;
    FbxDynArray<std::int32_t> ids;
    bool listed = ids.Reserve(kUsual);
    to.ForEachOwnRecord([&](std::int32_t id, const FbxPropertyRecord& record) {
        if (listed && record.value != nullptr) listed = ids.Append(id);
    });
    from.ForEachOwnRecord([&](std::int32_t id, const FbxPropertyRecord& record) {
        if (listed && !SelfEqual(record.value)) listed = ids.Append(id);
    });
    if (!listed) return false;
    if (ids.IsEmpty()) return true;
    // Each kept id's chain of ids from below `root` down to it, stored one
    // after the other: the walk's order is the order of these chains.
    struct Entry {
        int first;
        int count;
    };
    FbxDynArray<std::int32_t> steps;
    FbxDynArray<Entry> entries;
    if (!steps.Reserve(2 * ids.Count()) || !entries.Reserve(ids.Count())) return false;
    for (const std::int32_t id : ids) {
        const int first = steps.Count();
        bool kept = id != root;
        for (std::int32_t at = id; kept && at != root; at = from.ParentId(at)) {
            // A parent always comes before its child, so the chain falls to
            // the root or ends outside its subtree.
            kept = at > root && from.Kind(at) != FbxValueKind::kReference;
            if (kept && !steps.Append(at)) return false;
        }
        if (!kept) {
            while (steps.Count() > first) steps.RemoveLast();
            continue;
        }
        std::reverse(steps.begin() + first, steps.end());
        if (!entries.Append(Entry{first, steps.Count() - first})) return false;
    }
    const auto before = [&](const Entry& a, const Entry& b) {
        return std::lexicographical_compare(steps.begin() + a.first,
                                            steps.begin() + a.first + a.count,
                                            steps.begin() + b.first,
                                            steps.begin() + b.first + b.count);
    };
    std::sort(entries.begin(), entries.end(), before);
    std::int32_t last = -1;
    for (const Entry& entry : entries) {
        const std::int32_t id = steps[entry.first + entry.count - 1];
        // An id both stores list comes twice, side by side.
        if (id == last) continue;
        last = id;
        copy(id);
    }
    return true;
}

// The copy of a class template's values into an object made from it that
// holds none of its own ids (the reset of an object to its class defaults):
// each property maps to itself, so only the values the object holds, and
// inherited ones that a write would not find equal to themselves, are
// copied; an inherited value that equals itself would be left as it is.
// False, with nothing done, when the template's names leave a property
// mapping to an earlier one of the same name (the general copy decides).
bool CopyIntoSharedShape(const FbxPropertyRef& destination, const FbxPropertyRef& source) {
    const FbxPropertyStore& from = *source.Store();
    FbxPropertyStore& to = *destination.Store();
    if (from.Parent() != nullptr || to.Parent() != &from || destination.Id() != source.Id() ||
        !to.SharesParentShape()) {
        return false;
    }
    const auto copied = [&](std::int32_t id) {
        return from.Kind(id) != FbxValueKind::kReference;
    };
    // The template's index knows whether any name repeats; only when one does
    // must the walk see whether it lies in the copied part.
    bool distinct = true;
    if (!from.NamesAreDistinct()) {
        ForEachBelow(from, source.Id(), [&](std::int32_t id) {
            const FbxPropertyDefinition* definition = from.NearestDefinition(id);
            if (definition == nullptr ||
                from.FindChild(from.ParentId(id), definition->Name().Text(), nullptr, true) != id) {
                distinct = false;
            }
            return distinct && copied(id);
        });
    }
    if (!distinct) return false;
    const auto copyOne = [&](std::int32_t id) {
        const FbxPropertyRecord* own = to.FindOwnRecord(id);
        if ((own != nullptr && own->value != nullptr) || !SelfEqual(from.NearestValue(id))) {
            (void)FbxPropertyRef(&to, id).CopyValueFrom(FbxPropertyRef(
                const_cast<FbxPropertyStore*>(&from), id));
        }
    };
    if (CopyListedValues(from, to, source.Id(), copyOne)) return true;
    // Out of memory for the list: the walk over every property.
    ForEachBelow(from, source.Id(), [&](std::int32_t id) {
        if (!copied(id)) return false;
        copyOne(id);
        return true;
    });
    return true;
}

}  // namespace

void FbxObject::CopyPropertySubtree(const FbxPropertyRef& destination,
                                    const FbxPropertyRef& source) {
    if (!destination.IsUsable() || !source.IsUsable()) return;
    if (CopyIntoSharedShape(destination, source)) return;
    ListedTree tree;
    if (tree.Read(*source.Store(), source.Id())) {
        ChildNames names(*destination.Store(), destination.Id());
        CopyListedChildren(destination, names, source, tree, 0);
        return;
    }
    // Out of memory for the list: the same copy, sibling by sibling.
    for (FbxPropertyRef child = source.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        if (child.ValueKind() == FbxValueKind::kReference) continue;
        const FbxPropertyRef target = destination.AddChildLike(child, true);
        if (!target.IsUsable()) continue;
        target.CopyValueFrom(child);
        if (child.FirstChild().IsUsable()) CopyPropertySubtree(target, child);
    }
}

void FbxObject::CopyPropertyValues(const FbxObject& other) {
    CopyPropertySubtree(RootProperty(), other.RootProperty());
}

void FbxObject::ResetPropertiesToClassDefaults() {
    CopyPropertySubtree(RootProperty(), ClassTemplate());
}

bool FbxObject::EqualsByProperties(const FbxObject& other) const {
    if (ClassIdOf() != other.ClassIdOf() || PropertyCount() != other.PropertyCount()) return false;
    const FbxPropertyRef root = RootProperty();
    const FbxPropertyRef otherRoot = other.RootProperty();
    FbxPropertyRef theirs = otherRoot.FirstDescendant();
    for (FbxPropertyRef mine = root.FirstDescendant(); mine.IsUsable();
         mine = root.NextDescendant(mine), theirs = otherRoot.NextDescendant(theirs)) {
        if (mine.ValueKind() == FbxValueKind::kReference) continue;
        FbxPropertyRef match = theirs;
        if (!match.IsUsable() || std::strcmp(match.NameText(), mine.NameText()) != 0) {
            match = otherRoot.FindTypedChild(mine.NameText(), mine.ValueTypeOf(), true);
        }
        if (!match.IsUsable() || !mine.SameValueAs(match)) return false;
    }
    return true;
}

bool FbxObject::HasReferencedObject() const { return RootProperty().HasReferencedStore(); }

FbxObject* FbxObject::ReferencedObject() const { return RootProperty().ReferencedOwner(); }

int FbxObject::ReferencingObjectCount() const { return RootProperty().DerivedStoreCount(); }

FbxObject* FbxObject::ReferencingObjectAt(int index) const {
    if (rootStore_ == nullptr) return nullptr;
    const FbxPropertyStore* derived = rootStore_->DerivedStoreAt(index);
    return derived != nullptr ? derived->Owner() : nullptr;
}

void FbxObject::DropRootConnections() {
    const FbxPropertyRef root = RootProperty();
    if (root.IsUsable()) root.DropLinkLists();
}

FbxObject* FbxObject::AsDocument() {
    return IsOfClass(SlotId(FbxClassSlot::Document)) ? this : nullptr;
}

FbxObject* FbxObject::FirstDestinationOfClass(const FbxClassInfo* classId) const {
    if (classId == nullptr) return nullptr;
    const FbxObjectCriterion isA = FbxObjectCriterion::ClassIsA(classId);
    return RootProperty().FirstDestination(isA).OwnerObject();
}

FbxObject* FbxObject::OwningDocument() const {
    return FirstDestinationOfClass(SlotId(FbxClassSlot::Document));
}

FbxObject* FbxObject::OwningScene() const {
    return FirstDestinationOfClass(SlotId(FbxClassSlot::Scene));
}

FbxObject* FbxObject::DestinationSceneAt(int index) const {
    FbxClassInfo* scene = SlotId(FbxClassSlot::Scene);
    if (scene == nullptr) return nullptr;
    return RootProperty().DestinationObjectOfClassAt(scene, index);
}

FbxObject* FbxObject::OwningLibrary() const {
    return FirstDestinationOfClass(SlotId(FbxClassSlot::Library));
}

FbxObject* FbxObject::OutermostDocument() {
    FbxObject* document = OwningDocument();
    if (document == nullptr) return AsDocument();
    // Documents nest without cycles: a document refuses to take one that
    // holds it already.
    while (FbxObject* outer = document->OwningDocument()) {
        if (outer == document) break;
        document = outer;
    }
    return document;
}

FbxObject* FbxObject::DestinationObjectAt(int index) const {
    return RootProperty().DestinationObjectAt(index);
}

int FbxObject::CountDestinationObjects() const {
    return RootProperty().CountDestinationObjects();
}

int FbxObject::SourceTextureCount() const {
    const FbxClassInfo* texture = FbxClassTable::Id(FbxClassSlot::Texture);
    if (texture == nullptr) return 0;
    return RootProperty().CountSourceObjectsMatching(FbxObjectCriterion::ClassIsA(texture));
}

FbxObject* FbxObject::SourceTextureAt(int index) const {
    const FbxClassInfo* texture = FbxClassTable::Id(FbxClassSlot::Texture);
    if (texture == nullptr || index < 0) return nullptr;
    return RootProperty().SourceObjectMatchingAt(FbxObjectCriterion::ClassIsA(texture), index);
}

int FbxObject::CountDestinationsPassing(const FbxObjectFilter* filter) const {
    const int count = CountDestinationObjects();
    if (filter == nullptr) return count;
    int passing = 0;
    for (int i = 0; i < count; ++i) {
        if (filter->Match(DestinationObjectAt(i))) ++passing;
    }
    return passing;
}

FbxObject* FbxObject::DestinationPassingAt(int index, const FbxObjectFilter* filter) const {
    if (filter == nullptr) return DestinationObjectAt(index);
    const int count = CountDestinationObjects();
    for (int i = 0; i < count; ++i) {
        FbxObject* destination = DestinationObjectAt(i);
        if (filter->Match(destination) && index-- == 0) return destination;
    }
    return nullptr;
}

bool FbxObject::ConnectToDestination(FbxObject* object) {
    if (object == nullptr) return false;
    return object->RootProperty().LinkSourceObject(this);
}

bool FbxObject::RememberDestination(FbxObject* object) {
    if (object == nullptr || !object->RootProperty().HasSourceObject(this)) return false;
    rememberedDestination_ = object;
    return true;
}

bool FbxObject::DisconnectFromDestination(FbxObject* object) {
    if (object == nullptr) return false;
    if (rememberedDestination_ == object) rememberedDestination_ = nullptr;
    return object->RootProperty().UnlinkSourceObject(this);
}

void FbxObject::SetUserData(const void* key, void* value) {
    for (UserDataPair& pair : userData_) {
        if (pair.key == key) {
            pair.value = value;
            return;
        }
    }
    const int count = userData_.Count();
    if (count == INT_MAX) return;
    // One more pair exactly: objects rarely hold more than one or two.
    if (!userData_.Resize(count + 1)) return;
    userData_[count] = UserDataPair{key, value};
}

void* FbxObject::UserData(const void* key) const noexcept {
    for (const UserDataPair& pair : userData_) {
        if (pair.key == key) return pair.value;
    }
    return nullptr;
}

int FbxObject::LoadContent() {
    FbxOffloadPeripheral* peripheral = ContentStore();
    if (peripheral == nullptr) return 0;
    if (HasContentLoaded()) {
        ++contentLoadCount_;
        return 2;
    }
    if (!peripheral->Load(this)) return 0;
    ModifyObjectFlag(kFlagContentLoaded, true);
    ++contentLoadCount_;
    return 1;
}

int FbxObject::UnloadContent() {
    FbxOffloadPeripheral* peripheral = ContentStore();
    if (peripheral == nullptr) return 0;
    if (!HasContentLoaded()) return 2;
    if (contentLoadCount_ > 0) --contentLoadCount_;
    if (contentLoadCount_ >= 1) return 0;
    if (!peripheral->Unload(this)) return 0;
    ClearContent();
    ModifyObjectFlag(kFlagContentLoaded, false);
    return 1;
}

int FbxObject::DropContentUser() noexcept {
    if (contentLoadCount_ > 0) --contentLoadCount_;
    return contentLoadCount_;
}

void FbxObject::EmitMessage(FbxMessage* message) {
    if (message == nullptr) return;
    FbxMessageEmitter* emitter = manager_ != nullptr ? manager_->MessageEmitter() : nullptr;
    if (emitter != nullptr) {
        emitter->EmitAndRelease(message);
    } else {
        message->Release();
    }
}

}  // namespace rezida
