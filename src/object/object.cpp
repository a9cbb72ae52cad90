/*
 * Implements the base behaviour that scene objects share: identity, names, class tests, flags,
 * user data and the counting of content users. Creation goes through the manager's MakeObject, and
 * FinishAllocation then prepares the new object and marks it created. Dispose runs the other way:
 * it takes the object off the manager, tears it down, destroys it and frees its block. InitStorage
 * and TearDown must stay paired, since one raises the class's instance count and the other lowers
 * it. Many methods here are plain defaults that do nothing or answer false, null or empty.
 */
#include "object/object.h"

#include <climits>
#include <cstring>

#include "foundation/memory_hooks.h"
#include "object/class_table.h"
#include "object/object_manager.h"

namespace rezida {
namespace {

// Ids are never reused within the process, across managers too; the first
// object gets 0.
std::uint64_t nextUniqueId = 0;
// One switch for the whole process, not one per manager.
bool skipSourceDestruction = false;

// Names in a name space are written with this character after it:
// "ns:Cube".
constexpr char kNameSpaceSeparator = ':';

}  // namespace

FbxObject::FbxObject(FbxObjectManager* manager, const char* name)
    : names_(name), manager_(manager), uniqueId_(nextUniqueId++) {}

FbxObject::~FbxObject() = default;

FbxClassInfo* FbxObject::ClassIdOf() const { return StaticClassId(); }

FbxClassInfo* FbxObject::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Object); }

// Only the names are taken over; id, flags and user data stay the object's own. Copying from
// itself or from an object of another class leaves it unchanged, with no error reported.
FbxObject& FbxObject::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    names_.CopyNames(other.names_);
    return *this;
}

// Both accepted clone types end in CopyFromPeer; they differ only in whether MakeObject is handed
// this object as clone source. Any other type gives null before anything is made. The copy is made
// from ClassIdOf, not from a class stored at run time.
FbxObject* FbxObject::Duplicate(int cloneType, FbxObject* container, void* /*reserved*/) {
    if (manager_ == nullptr) return nullptr;
    FbxObject* cloneSource = nullptr;
    if (cloneType == kCloneReference) {
        cloneSource = this;
    } else if (cloneType != kCloneCopy) {
        return nullptr;
    }
    FbxObject* copy = manager_->MakeObject(ClassIdOf(), NameText(), container, cloneSource);
    if (copy != nullptr) copy->CopyFromPeer(*this);
    return copy;
}

bool FbxObject::TestMarkBit() const { return TestObjectFlag(kFlagMark); }

// Answers the whole flag word after the change, not just the mark bit.
std::uint32_t FbxObject::ChangeMarkBit(bool on) {
    ModifyObjectFlag(kFlagMark, on);
    return flags_;
}

bool FbxObject::WriteContent(FbxCallerStream& /*stream*/) const { return false; }

bool FbxObject::ReadContent(FbxCallerStream& /*stream*/) { return false; }

// Without a manager the default text is used, and the id itself when there is no default.
const char* FbxObject::TranslateText(const char* id, const char* defaultText) const {
    if (manager_ != nullptr) return manager_->LocalizedText(id, defaultText);
    return defaultText != nullptr ? defaultText : id;
}

FbxCharString FbxObject::UrlText() const { return FbxCharString(); }

bool FbxObject::AssignUrl(const char* /*text*/) { return false; }

void FbxObject::CompactMemory() {}

bool FbxObject::InitStorage(FbxObject* /*cloneSource*/) {
    FbxClassInfo::CountInstance(ClassIdOf());
    return false;
}

void FbxObject::BuildProperties(bool /*forceSet*/) {}

void FbxObject::TearDown(bool /*recursive*/) {
    userData_.Release();
    FbxClassInfo::UncountInstance(ClassIdOf());
}

void FbxObject::ClearContent() {}

FbxOffloadPeripheral* FbxObject::ContentStore() const { return nullptr; }

bool FbxObject::ReservedTest() const { return false; }

void FbxObject::AttachToDocument(FbxObject* /*document*/) {}

const char* FbxObject::SubTypeName() const { return FbxClassInfo::SubtypeName(StoredClassId()); }

FbxCharStringList FbxObject::TypeFlagList() const { return FbxCharStringList(); }

bool FbxObject::OnConnectionEvent(const FbxConnectionEvent& /*event*/) { return true; }

bool FbxObject::OnPropertyEvent(int /*eventType*/, const FbxPropertyRef& /*property*/) {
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

// Null passes straight through, so the result of an allocation can be handed over unchecked. The
// created flag is set last, so it is not yet set by this method while InitStorage runs.
FbxObject* FbxObject::FinishAllocation(FbxObject* object, FbxObject* cloneSource) {
    if (object == nullptr) return nullptr;
    object->InitStorage(cloneSource);
    object->ModifyObjectFlag(kFlagCreated, true);
    return object;
}

void FbxObject::Dispose(bool recursive) {
    if (manager_ != nullptr) manager_->ForgetObject(this);
    TearDown(recursive);
    // The block starts at the most derived object.
    void* block = dynamic_cast<void*>(this);
    // The block address has to be taken before this call, because dynamic_cast needs a living
    // object. Afterwards no member may be touched.
    this->~FbxObject();
    FbxMemoryHooks::Release(block);
}

void FbxObject::SetSkipSourceDestruction(bool skip) noexcept { skipSourceDestruction = skip; }

bool FbxObject::SkipSourceDestruction() noexcept { return skipSourceDestruction; }

// A class stored on the object wins over the one its C++ type declares; IsOfClass, the name prefix
// and the subtype name all follow this choice.
FbxClassInfo* FbxObject::StoredClassId() const {
    return storedClassId_ != nullptr ? storedClassId_ : ClassIdOf();
}

bool FbxObject::IsOfClass(const FbxClassInfo* classId) const {
    return FbxClassInfo::DerivesFrom(StoredClassId(), classId);
}

bool FbxObject::HasRuntimeClass() const { return StoredClassId() != ClassIdOf(); }

// Compares declared classes, so two objects with different stored classes still match if their
// ClassIdOf is the same.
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

// With name space "ns", "ns:Cube" has the separator at index 2 and is cut from index 3, giving
// "Cube". "nsCube" fails the separator test and comes back whole, as does any name when the name
// space is empty.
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

// Cuts at the first "::", so "A::B::C" gives "B::C". The result points into the given text and
// lives only as long as it does; null gives an empty text.
const char* FbxObject::DropTypePrefixText(const char* text) noexcept {
    if (text == nullptr) return "";
    const char* separator = std::strstr(text, "::");
    return separator != nullptr ? separator + 2 : text;
}

// Cuts at the last single colon, so "a:b:Cube" gives "Cube". Like DropTypePrefixText, it returns a
// pointer into its argument.
const char* FbxObject::NameAfterLastColon(const char* text) noexcept {
    if (text == nullptr) return "";
    const char* colon = std::strrchr(text, ':');
    return colon != nullptr ? colon + 1 : text;
}

FbxObject* FbxObject::AsDocument() {
    return IsOfClass(FbxClassTable::Id(FbxClassSlot::Document)) ? this : nullptr;
}

void FbxObject::SetUserData(const void* key, void* value) {
    for (UserDataPair& pair : userData_) {
        if (pair.key == key) {
            pair.value = value;
            return;
        }
    }
    const int count = userData_.Count();
    // Stops here because count + 1 would overflow.
    if (count == INT_MAX) return;
    // One more pair exactly: objects rarely hold more than one or two.
    if (!userData_.Resize(count + 1)) return;
    userData_[count] = UserDataPair{key, value};
}

// Null means either that the key is absent or that null was stored under it.
void* FbxObject::UserData(const void* key) const noexcept {
    for (const UserDataPair& pair : userData_) {
        if (pair.key == key) return pair.value;
    }
    return nullptr;
}

// Answers 1 when this call loaded the content, 2 when it was loaded already, and 0 without a store
// or when loading failed. Only the first two add a user.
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

// Content leaves memory with its last user. After two loads the count is 2: the first unload
// lowers it to 1 and answers 0, the second reaches 0, unloads and answers 1. The answer 2 means
// nothing was loaded.
int FbxObject::UnloadContent() {
    FbxOffloadPeripheral* peripheral = ContentStore();
    if (peripheral == nullptr) return 0;
    if (!HasContentLoaded()) return 2;
    if (contentLoadCount_ > 0) --contentLoadCount_;
    if (contentLoadCount_ >= 1) return 0;
    // The content is cleared only once the peripheral has succeeded. On failure the loaded flag
    // stays set, so a later call tries again.
    if (!peripheral->Unload(this)) return 0;
    ClearContent();
    ModifyObjectFlag(kFlagContentLoaded, false);
    return 1;
}

// Gives up one use without unloading or changing the loaded flag, and answers how many remain,
// never below 0.
int FbxObject::DropContentUser() noexcept {
    if (contentLoadCount_ > 0) --contentLoadCount_;
    return contentLoadCount_;
}

}  // namespace rezida
