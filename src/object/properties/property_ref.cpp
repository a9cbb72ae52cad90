/*
 * Implements a light handle, a store pointer with a property id, through which callers reach one
 * property. Most methods check the handle, pass the id to the store and wrap an id that comes back
 * in a new handle, with -1 becoming an empty one. Value reads and writes also ask the owning
 * object first, and a write is announced to it afterwards. Copying, path names and tree removal
 * are built from these smaller calls. An empty handle is accepted throughout and gives a neutral
 * result instead of failing.
 */
#include "object/properties/property_ref.h"

#include <cstring>

#include "object/objects/object.h"
#include "object/properties/link_point.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida {

namespace {

// Kinds without limits: vectors of four, matrices and everything held as an
// object.
bool RefusesLimits(std::int32_t kind) {
    // The second test is a range, so it depends on the order of the kind constants: a kind
    // inserted between the two ends loses its limits as well.
    return kind == FbxValueKind::kVector4 || kind == FbxValueKind::kMatrix ||
           (kind >= FbxValueKind::kKString && kind <= FbxValueKind::kDateTime);
}

// Positions passed to the store's limit calls; reads, writes and presence tests must use the same
// ones.
constexpr int kMinimumSlot = 0;
constexpr int kMaximumSlot = 2;

}  // namespace

// ---- Handle basics ----

FbxPropertyRef FbxPropertyRef::RootOf(const FbxObject* object) noexcept {
    // Id 0 is the root property of a store, and NameText and PathName treat it specially.
    if (object == nullptr || object->RootStore() == nullptr) return {};
    return {object->RootStore(), 0};
}

bool FbxPropertyRef::Less(const FbxPropertyRef& other) const noexcept {
    // Orders by store address, then by id, so handles of one store sort together. The addresses
    // are compared as integers because the built-in less-than on unrelated pointers has no
    // specified result. The order between stores can differ from run to run.
    const auto a = reinterpret_cast<std::uintptr_t>(store_);
    const auto b = reinterpret_cast<std::uintptr_t>(other.store_);
    if (a != b) return a < b;
    return id_ < other.id_;
}

FbxObject* FbxPropertyRef::OwnerObject() const noexcept {
    return store_ != nullptr ? store_->Owner() : nullptr;
}

// ---- Creation ----

FbxPropertyRef FbxPropertyRef::CreateChild(const char* name, const FbxValueType& dataType,
                                           const char* label) const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->CreateProperty(id_, name, dataType.Store());
    if (id == -1) return {};
    const FbxPropertyRef child(store_, id);
    // A null label leaves the one the store gave; an empty string is still written.
    if (label != nullptr) child.SetLabel(label);
    return child;
}

FbxPropertyRef FbxPropertyRef::AppendChild(const FbxValueType& dataType, const char* name,
                                           const char* label, bool duplicateCheck,
                                           bool* found) const {
    // Set before anything can return, so the caller reads a definite value even when creation
    // fails.
    if (found != nullptr) *found = false;
    if (duplicateCheck) {
        const FbxPropertyRef existing = ChildByName(name, true);
        // The existing child is returned as it is: its type and label are not compared with the
        // arguments. The name match is case sensitive.
        if (existing.IsUsable()) {
            if (found != nullptr) *found = true;
            return existing;
        }
    }
    return CreateChild(name, dataType, label);
}

FbxPropertyRef FbxPropertyRef::AddChildLike(const FbxPropertyRef& model,
                                            bool duplicateCheck) const {
    if (!IsUsable()) return {};
    const char* name = model.NameText();
    if (duplicateCheck) {
        const FbxPropertyRef existing = ChildByName(name, true);
        // A child found here receives nothing from the model; the copying below is for new
        // children only.
        if (existing.IsUsable()) return existing;
    }
    const FbxPropertyRef child = CreateChild(name, model.ValueTypeOf(), "");
    if (!child.IsUsable()) return child;
    // Passing false copies an empty label as empty, so the child does not get the model's name as
    // its label.
    child.SetLabel(model.LabelOrName(false));
    // Decided once from the child's kind, so that limits are not even read from the model when the
    // child could not hold them.
    const bool limitable = !RefusesLimits(child.ValueKind());
    if (model.HasMinimum() && limitable) child.StoreMinimum(model.Minimum());
    if (model.HasMaximum() && limitable) child.StoreMaximum(model.Maximum());
    // The lock, mute and presentation bits are not copied.
    constexpr std::uint32_t kCopiedBits[] = {
        FbxPropertyFlags::kDeclared, FbxPropertyFlags::kAnimatable, FbxPropertyFlags::kAnimated,
        FbxPropertyFlags::kFromFile, FbxPropertyFlags::kUserDefined, FbxPropertyFlags::kNotSaved,
        FbxPropertyFlags::kHidden};
    const std::uint32_t modelFlags = model.Flags();
    // Each bit is written whether on or off, so a bit clear in the model is also cleared on the
    // child, whatever creation set.
    for (const std::uint32_t bit : kCopiedBits) child.ChangeFlag(bit, (modelFlags & bit) != 0);
    const int count = model.EnumCount();
    // Appending in index order keeps each text at the model's index when the child's list starts
    // empty.
    for (int i = 0; i < count; ++i) child.AddEnumValue(model.EnumValue(i));
    return child;
}

// ---- Navigation and lookup ----

FbxPropertyRef FbxPropertyRef::ParentOf() const {
    if (!IsUsable()) return {};
    const std::int32_t parent = store_->ParentId(id_);
    return parent != -1 ? FbxPropertyRef(store_, parent) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::FirstChild() const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->FirstChild(id_);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::NextSibling() const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->NextSibling(id_);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::FirstDescendant() const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->FirstDescendant(id_);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::NextDescendant(const FbxPropertyRef& current) const {
    // This handle is the top of the walk and `current` the position in it. An id means something
    // only within its own store, so a position from another store ends the walk at once.
    if (!IsUsable() || current.store_ != store_ || current.id_ == -1) return {};
    const std::int32_t id = store_->NextDescendant(id_, current.id_);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

bool FbxPropertyRef::IsChildOf(const FbxPropertyRef& other) const {
    // Handles of different stores are never parent and child, even when their ids would fit.
    return store_ != nullptr && store_ == other.store_ && store_->IsChildOf(id_, other.id_);
}

bool FbxPropertyRef::IsDescendantOf(const FbxPropertyRef& other) const {
    return store_ != nullptr && store_ == other.store_ && store_->IsDescendant(id_, other.id_);
}

FbxPropertyRef FbxPropertyRef::ChildByName(const char* name, bool caseSensitive) const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->FindChild(id_, name, nullptr, caseSensitive);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::FindTypedChild(const char* name, const FbxValueType& dataType,
                                              bool caseSensitive) const {
    if (!IsUsable()) return {};
    const std::int32_t id = store_->FindChild(id_, name, dataType.Store(), caseSensitive);
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::DescendantByPath(const char* path, bool caseSensitive) const {
    if (!IsUsable()) return {};
    // The separator must stay the one PathName writes, since IsClassDefault feeds the result of
    // one into the other.
    const std::int32_t id = store_->FindPath(id_, path, nullptr, caseSensitive, "|");
    return id != -1 ? FbxPropertyRef(store_, id) : FbxPropertyRef();
}

FbxCharString FbxPropertyRef::PathName() const {
    const FbxPropertyRef parent = ParentOf();
    // Recursion ends at a child of the root, so the root's name is left out: for root, "a" and "b"
    // nested in that order, "b" gives "a|b" and "a" gives just "a". A property without a parent
    // gives its own name.
    if (!parent.IsUsable() || parent.id_ == 0) return NameCopy();
    FbxCharString path = parent.PathName();
    path.AppendChar('|');
    path.AppendText(NameText());
    return path;
}

// ---- Definition attributes ----

const char* FbxPropertyRef::NameText() const {
    if (!IsUsable()) return "";
    // The root shows its owner's name, so it follows the object's name; only a store without an
    // owner uses the name kept in the store.
    if (id_ == 0 && store_->Owner() != nullptr) return store_->Owner()->NameText();
    return store_->Name(id_);
}

FbxCharString FbxPropertyRef::NameCopy() const { return FbxCharString(NameText()); }

const char* FbxPropertyRef::Label() const { return IsUsable() ? store_->Label(id_) : ""; }

bool FbxPropertyRef::SetLabel(const char* text) const {
    return IsUsable() && store_->SetLabel(id_, text);
}

const char* FbxPropertyRef::LabelOrName(bool fallback) const {
    const char* label = Label();
    // Without the fallback an empty label is returned as such, which lets a caller tell "no label"
    // from a label equal to the name.
    if (fallback && label[0] == '\0') return NameText();
    return label;
}

FbxValueType FbxPropertyRef::ValueTypeOf() const {
    if (!IsUsable()) return {};
    return FbxValueType::OfStore(store_->DataType(id_));
}

std::int32_t FbxPropertyRef::ValueKind() const {
    return store_ != nullptr ? store_->Kind(id_) : 0;
}

bool FbxPropertyRef::IsLimitable() const { return !RefusesLimits(ValueKind()); }

bool FbxPropertyRef::HasMinimum() const {
    return IsUsable() && store_->HasLimit(id_, kMinimumSlot);
}

bool FbxPropertyRef::HasMaximum() const {
    return IsUsable() && store_->HasLimit(id_, kMaximumSlot);
}

bool FbxPropertyRef::StoreMinimum(double value) const {
    if (!IsUsable() || RefusesLimits(ValueKind())) return false;
    // The limit is handed over as a double and tagged so; reading it back asks for the same kind.
    return store_->WriteLimit(id_, kMinimumSlot, &value, FbxValueKind::kNumber);
}

bool FbxPropertyRef::StoreMaximum(double value) const {
    if (!IsUsable() || RefusesLimits(ValueKind())) return false;
    return store_->WriteLimit(id_, kMaximumSlot, &value, FbxValueKind::kNumber);
}

double FbxPropertyRef::Minimum() const {
    double value = 0.0;
    // Anything a failed read left in the variable is discarded. A result of 0 can therefore mean a
    // limit of zero or no limit; HasMinimum tells them apart.
    if (IsUsable() && !store_->ReadLimit(id_, kMinimumSlot, &value, FbxValueKind::kNumber)) {
        value = 0.0;
    }
    return value;
}

double FbxPropertyRef::Maximum() const {
    double value = 0.0;
    if (IsUsable() && !store_->ReadLimit(id_, kMaximumSlot, &value, FbxValueKind::kNumber)) {
        value = 0.0;
    }
    return value;
}

bool FbxPropertyRef::StoreRange(double minimum, double maximum) const {
    // Both results are taken before they are combined: joining the calls directly with && would
    // skip the maximum whenever the minimum is refused.
    const bool low = StoreMinimum(minimum);
    const bool high = StoreMaximum(maximum);
    return low && high;
}

void FbxPropertyRef::AddEnumValues(const char* const* texts) const {
    if (IsUsable()) store_->AddEnumValues(id_, texts);
}

void FbxPropertyRef::AddConstantEnumValues(const char* const* texts) const {
    if (IsUsable()) store_->AddConstantEnumValues(id_, texts);
}

int FbxPropertyRef::AddEnumValue(const char* text) const {
    return IsUsable() ? store_->AddEnumValue(id_, text) : -1;
}

bool FbxPropertyRef::InsertEnumValue(int index, const char* text) const {
    return IsUsable() && store_->InsertEnumValue(id_, index, text);
}

bool FbxPropertyRef::SetEnumValue(int index, const char* text) const {
    return IsUsable() && store_->SetEnumValue(id_, index, text);
}

bool FbxPropertyRef::RemoveEnumValue(int index) const {
    return IsUsable() && store_->RemoveEnumValue(id_, index);
}

int FbxPropertyRef::EnumCount() const { return IsUsable() ? store_->EnumCount(id_) : 0; }

const char* FbxPropertyRef::EnumValue(int index) const {
    return IsUsable() ? store_->EnumValue(id_, index) : "";
}

std::int32_t FbxPropertyRef::UserTag() const { return IsUsable() ? store_->UserTag(id_) : 0; }

bool FbxPropertyRef::SetUserTag(std::int32_t tag) const {
    return IsUsable() && store_->SetUserTag(id_, tag);
}

void* FbxPropertyRef::UserPointer() const {
    return IsUsable() ? store_->UserPointer(id_) : nullptr;
}

bool FbxPropertyRef::SetUserPointer(void* pointer) const {
    return IsUsable() && store_->SetUserPointer(id_, pointer);
}

// ---- Flags ----

std::uint32_t FbxPropertyRef::Flags() const {
    // Only the store pointer is checked, so the id reaches the store as it stands.
    return store_ != nullptr ? store_->EffectiveFlags(id_) : 0;
}

// One matching bit is enough: with flags 0b0001, testing 0b0011 gives true. A caller that needs
// all the bits must compare them itself.
bool FbxPropertyRef::TestFlag(std::uint32_t bits) const { return (Flags() & bits) != 0; }

bool FbxPropertyRef::ChangeFlag(std::uint32_t bits, bool on) const {
    return store_ != nullptr && store_->ChangeFlag(id_, bits, on, true);
}

int FbxPropertyRef::FlagInheritance(std::uint32_t bits) const {
    return store_ != nullptr ? store_->FlagInheritance(bits, false, id_) : 1;
}

bool FbxPropertyRef::IsFlagOwn(std::uint32_t bits) const {
    // A result of 0 means the flag is decided here, which is why FlagInheritance answers 1 for an
    // empty handle.
    return store_ != nullptr && store_->FlagInheritance(bits, true, id_) == 0;
}

std::uint32_t FbxPropertyRef::OwnFlagBits(std::uint32_t bits) const {
    return store_ != nullptr ? store_->OwnFlagBits(bits, id_) : 0;
}

bool FbxPropertyRef::SetFlagInheritance(std::uint32_t bits, int mode) const {
    return store_ != nullptr && store_->SetFlagInheritance(mode, bits, id_);
}

std::uint32_t FbxPropertyRef::FlagsFromLetters(const char* letters) {
    // Letters add up and unknown ones are skipped: "A+L3" gives animatable, animated and 3 in the
    // lock field.
    std::uint32_t flags = 0;
    if (letters == nullptr) return flags;
    for (const char* cursor = letters; *cursor != '\0'; ++cursor) {
        switch (*cursor) {
            case 'A': flags |= FbxPropertyFlags::kAnimatable; break;
            case '+': flags |= FbxPropertyFlags::kAnimated; break;
            case 'U': flags |= FbxPropertyFlags::kUserDefined; break;
            case 'H': flags |= FbxPropertyFlags::kHidden; break;
            case 'L':
            case 'M': {
                const bool lock = *cursor == 'L';
                // Reading one ahead stays inside the string, since the current character is not
                // the terminator.
                const char digit = cursor[1];
                // The full field is the default, kept when no digit from 1 to 9 or a to e follows:
                // "L" alone gives 15, "Lb" gives 11. In "LA" the A is used up by the L and does
                // not set the animatable flag.
                std::uint32_t field = 15;
                if (digit >= '1' && digit <= '9') {
                    field = static_cast<std::uint32_t>(digit - '0');
                } else if (digit >= 'a' && digit <= 'e') {
                    field = static_cast<std::uint32_t>(digit - 'a' + 10);
                }
                // The value is or-ed in, so repeated letters merge: "L1L2" leaves 3 in the lock
                // field.
                flags |= field << (lock ? FbxPropertyFlags::kLockShift
                                        : FbxPropertyFlags::kMuteShift);
                // The character after the letter belongs to it.
                if (digit != '\0') ++cursor;
                break;
            }
            default: break;
        }
    }
    return flags;
}

// ---- Values ----

bool FbxPropertyRef::Notify(int eventType) const {
    FbxObject* owner = OwnerObject();
    // With no owner, or an owner not yet flagged as created, there is nobody to ask, so the
    // operation goes ahead. Values can thus be set during construction without events.
    if (owner == nullptr || !owner->TestObjectFlag(FbxObject::kFlagCreated)) return true;
    return owner->OnPropertyEvent(eventType, *this);
}

bool FbxPropertyRef::AskBeforeSet() const { return Notify(kAskBeforeSet); }
bool FbxPropertyRef::AnnounceSet() const { return Notify(kAnnounceSet); }
bool FbxPropertyRef::AskBeforeGet() const { return Notify(kAskBeforeGet); }

bool FbxPropertyRef::ReadValue(void* buffer, std::int32_t kind) const {
    // The owner is asked before the store is touched; a refusal leaves the buffer as the caller
    // passed it.
    if (!IsUsable() || !AskBeforeGet()) return false;
    return store_->ReadValue(id_, buffer, kind);
}

bool FbxPropertyRef::WriteValue(const void* value, std::int32_t kind, bool checkEqual) const {
    if (!IsUsable() || !AskBeforeSet()) return false;
    if (!store_->WriteValue(id_, value, kind, checkEqual)) return false;
    // The value is already stored at this point, so a false from the announcement does not mean
    // the write was undone.
    return AnnounceSet();
}

bool FbxPropertyRef::ChooseValueSource(int source) const {
    return store_ != nullptr && store_->ChooseValueSource(id_, source);
}

int FbxPropertyRef::ValueInheritState() const {
    return store_ != nullptr ? store_->ValueInheritance(id_, false) : 1;
}

bool FbxPropertyRef::IsValueOverridden() const {
    return store_ == nullptr || store_->ValueInheritance(id_, true) != 1;
}

bool FbxPropertyRef::IsClassDefault() const {
    // An empty handle counts as default, and so does a value for which the store reports 1.
    if (!IsUsable() || store_->ValueInheritance(id_, true) == 1) return true;
    // The same question with the other argument: 0 here means the value is set in this store, so
    // it is not the default.
    if (store_->ValueInheritance(id_, false) == 0) return false;
    if (OwnerObject() == nullptr) return false;
    // Without a referenced object, the inherited value can only be the class's own.
    if (!HasReferencedStore()) return true;
    // A reference instance: the value is the class default when it is in the
    // object referenced.
    const FbxPropertyRef there =
        FbxPropertyRef(store_->Parent(), 0).DescendantByPath(PathName().Text(), true);
    // The question repeats one store further up, so a chain of references is followed to its end.
    // A property that the referenced object lacks counts as default.
    return !there.IsUsable() || there.IsClassDefault();
}

// ---- Removal ----

bool FbxPropertyRef::EraseFromStore() {
    // The result is kept because the handle is emptied next, whether or not the erase succeeded.
    // Other handles with this id are not updated.
    const bool erased = IsUsable() && FbxPropertyStore::EraseProperty(store_, id_);
    *this = FbxPropertyRef();
    return erased;
}

bool FbxPropertyRef::Remove() {
    if (!IsUsable()) return false;
    // Connections go first: erasing empties this handle, and through an empty handle they could no
    // longer be reached.
    UnlinkAllSources();
    UnlinkAllDestinations();
    return EraseFromStore();
}

// Applies `remove` to each child of the property in turn. A child that is
// still there afterwards (one this store only inherits) is stepped over, so
// the walk ends.
template <typename RemoveChild>
static void ForEachChildRemoved(const FbxPropertyRef& parent, RemoveChild remove) {
    FbxPropertyStore* store = parent.Store();
    FbxPropertyRef child = parent.FirstChild();
    while (child.IsUsable()) {
        // Taken before the removal, because the id is what the test afterwards needs to look for
        // the property.
        const std::int32_t id = child.Id();
        remove(child);
        // A removed child has no sibling to continue from, so the walk restarts at the first
        // child. With children 3 (inherited), 5 and 6, the visits are 3, 5, 3, 6, 3: each restart
        // follows a real removal, so their number is bounded.
        if (store->NearestRecord(id) != nullptr) {
            child = FbxPropertyRef(store, id).NextSibling();
        } else {
            child = parent.FirstChild();
        }
    }
}

void FbxPropertyRef::RemoveTree() {
    if (!IsUsable()) return;
    // Children go before their parent, at every depth, while the parent can still list them. The
    // lambda takes its handle by value, so emptying it leaves the walk's own handle intact.
    ForEachChildRemoved(*this, [](FbxPropertyRef child) { child.RemoveTree(); });
    Remove();
}

bool FbxPropertyRef::RemoveChildren() const {
    if (!IsUsable()) return false;
    ForEachChildRemoved(*this, [](FbxPropertyRef child) {
        // Each child's subtrees are cleared before the child itself, while the property this was
        // called on stays in place.
        ForEachChildRemoved(child, [](FbxPropertyRef grandchild) { grandchild.RemoveTree(); });
        child.Remove();
    });
    return false;
}

// ---- Store access ----

void FbxPropertyRef::BeginCreate() const {
    if (store_ != nullptr) store_->BeginCreate();
}

void FbxPropertyRef::EndCreate() const {
    if (store_ != nullptr) store_->EndCreate();
}

bool FbxPropertyRef::HasReferencedStore() const {
    // IsClassDefault relies on this test before it looks into the store's parent.
    return store_ != nullptr && store_->ReferencedOwner() != nullptr;
}

FbxObject* FbxPropertyRef::ReferencedOwner() const {
    return store_ != nullptr ? store_->ReferencedOwner() : nullptr;
}

int FbxPropertyRef::DerivedStoreCount() const {
    return store_ != nullptr ? store_->DerivedStoreCount() : 0;
}

// Both act on the property's own link entry only: one its store merely
// inherits belongs to another object (the source of a reference clone), whose
// connections are not this property's.
void FbxPropertyRef::DropLinkLists() const {
    if (!IsUsable()) return;
    // A null entry means the property has no connections of its own, and the call does nothing.
    if (FbxLinkEntry* entry = store_->OwnLinkEntry(id_)) entry->Point().DropLists();
}

void FbxPropertyRef::DestroyLinkViews() const {
    if (!IsUsable()) return;
    if (FbxLinkEntry* entry = store_->OwnLinkEntry(id_)) entry->Point().DestroyViews();
}

}  // namespace rezida
