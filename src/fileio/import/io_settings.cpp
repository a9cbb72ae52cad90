/*
 * Builds and serves a tree of options kept as properties in a store that each settings object owns
 * alone. InitStorage makes the store and fills it through BuildProperties; groups and options pass
 * through MakeChild, which sets label, value, limits and flags and then hangs a label record on
 * the option's user pointer. The typed getters and setters resolve a path with OptionAt and read
 * or write the property's value. Label records of the object's own options live in blocks, so
 * TearDown has to detach them from the options before it frees the blocks, and only then tears
 * down the base object.
 */
#include "fileio/import/io_settings.h"

#include <cstring>
#include <new>

#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "platform/user_folders.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

// OptionAt accepts this name alone or as a prefix; the length below has to be changed together
// with the text.
constexpr const char* kRootName = "IOSRoot";
constexpr int kRootNameLength = 7;

// Indexed like FbxUiLanguage and in step with the subkeys below: index 3 is JPN here and subkey
// 411 there.
constexpr const char* kLanguageCodes[kUiLanguageCount] = {"ENU", "DEU", "FRA",
                                                          "JPN", "KOR", "CHS"};
// The subkeys below a product's settings key that name its label language.
constexpr const char* kLanguageSubkeys[kUiLanguageCount] = {
    "\\MAX-1:409", "\\MAX-1:407", "\\MAX-1:40C", "\\MAX-1:411", "\\MAX-1:412", "\\MAX-1:804"};

constexpr const char* kMergeModeDescriptions[] = {
    "Adds content to the scene.",
    "Adds new content and updates only animation on matching objects in the scene.",
    "Updates only animation on matching objects in the scene.",
};

// A null second text compares as an empty one.
bool SameTextNoCase(const char* a, const char* b) {
    return FbxCharString(a).CompareTextNoCase(b != nullptr ? b : "") == 0;
}

// The bits that MakeChild clears on an option it finds again when the new flags don't ask for
// them; other bits of such an option stay.
constexpr std::uint32_t kCreationBits =
    FbxIOSettings::kHidden | FbxIOSettings::kNotSaved | FbxIOSettings::kDisabled;

// The creation bits of a group or option: hidden when not visible, not saved
// when not savable, disabled when not enabled.
std::uint32_t CreationFlags(bool visible, bool savable, bool enabled) {
    // Visible and enabled but not savable gives 0x40; savable but neither visible nor enabled
    // gives 0x408000.
    return (visible ? 0u : FbxIOSettings::kHidden) | (savable ? 0u : FbxIOSettings::kNotSaved) |
           (enabled ? 0u : FbxIOSettings::kDisabled);
}

}  // namespace

FbxIOSettings::FbxIOSettings(FbxObjectManager* manager, const char* name)
    : FbxObject(manager, name) {}

// After TearDown the list of label blocks is already empty, and the first call then does nothing.
FbxIOSettings::~FbxIOSettings() {
    FreeLabelBlocks();
    FreeMadeRows();
}

FbxClassInfo* FbxIOSettings::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::IOSettings);
}

FbxClassInfo* FbxIOSettings::ClassIdOf() const { return StaticClassId(); }

FbxIOSettings* FbxIOSettings::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxIOSettings>(manager, name);
}

FbxIOSettings* FbxIOSettings::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxIOSettings>(container, name);
}

bool FbxIOSettings::InitStorage(FbxObject* /*cloneSource*/) {
    // The class template would share every option's items, labels and label
    // records between all settings objects; each object gets a store of its
    // own instead. The instance count still follows the object, so the
    // class bookkeeping of the teardown stays balanced.
    FbxClassInfo::CountInstance(ClassIdOf());
    // The null parent matters later: MakeChild and ReleaseAllLabels take their shorter branches
    // for a store without one.
    FbxPropertyStore* store = FbxPropertyStore::MakeDerived(nullptr);
    if (store == nullptr) return false;
    // Owner and root store have to be in place before BuildProperties, which starts from
    // RootProperty().
    store->SetOwner(this);
    SetRootStore(store);
    store->BeginCreate();
    BuildProperties(true);
    store->EndCreate();

    ModifyObjectFlag(kFlagSystem, true);
    currentLanguage_ = 0;
    // Reset clears the direction and the settings pointer too, so both are assigned after it.
    importRate_.Reset();
    importRate_.direction = 0;
    importRate_.settings = this;
    exportRate_.Reset();
    exportRate_.direction = 1;
    exportRate_.settings = this;
    return true;
}

void FbxIOSettings::BuildProperties(bool /*forceSet*/) {
    const FbxPropertyRef root = RootProperty();
    root.ChangeFlag(kGroup, true);
    root.ChangeFlag(kHidden, true);
    // The default trees come first, so the options of readers and writers are added to a tree that
    // already has them. Without a manager the defaults are all there is.
    FillDefaultOptions(OwningManager(), *this, true);
    FillDefaultOptions(OwningManager(), *this, false);
    if (OwningManager() != nullptr) {
        OwningManager()->FillReaderOptions(*this);
        OwningManager()->FillWriterOptions(*this);
    }
}

void FbxIOSettings::TearDown(bool recursive) {
    // The records are detached while the properties still exist and before the blocks go; in the
    // other order the options' user pointers would be followed into freed memory.
    ReleaseAllLabels(RootProperty());
    FreeLabelBlocks();
    FreeMadeRows();
    FbxObject::TearDown(recursive);
}

// ---- Paths ----

FbxPropertyRef FbxIOSettings::OptionAt(const char* path) const {
    const FbxPropertyRef root = RootProperty();
    if (path == nullptr) return {};
    if (std::strcmp(path, kRootName) == 0) return root;
    // The length test wants at least one character after the bar: "IOSRoot|Import" becomes
    // "Import", while "IOSRoot|" alone is left as it is and looked up as an ordinary path.
    if (std::strlen(path) > kRootNameLength + 1 &&
        std::strncmp(path, kRootName, kRootNameLength) == 0 && path[kRootNameLength] == '|') {
        path += kRootNameLength + 1;
    }
    // Options made from row tables are tried first through their path table; one it can't give is
    // searched for level by level from the root.
    const FbxPropertyRef made = MadeOption(path);
    if (made.IsUsable()) return made;
    return root.DescendantByPath(path, true);
}

// The path is relative to the given property, and an "IOSRoot|" prefix is not dropped here.
FbxPropertyRef FbxIOSettings::OptionBelow(const FbxPropertyRef& property, const char* path) {
    if (!property.IsUsable() || path == nullptr) return {};
    return property.DescendantByPath(path, true);
}

// ---- Typed access ----

namespace {

template <typename T>
T ReadOption(const FbxPropertyRef& option, std::int32_t kind, const T& defaultValue) {
    // The value is read into a local, so a failed conversion hands back the default and not a
    // half-written value.
    T value{};
    if (!option.IsUsable() || !option.ReadValue(&value, kind)) return defaultValue;
    return value;
}

template <typename T>
bool WriteOption(const FbxPropertyRef& option, std::int32_t kind, const T& value) {
    // False tells either that the option is missing or that the property refused the value.
    return option.IsUsable() && option.WriteValue(&value, kind, true);
}

}  // namespace

bool FbxIOSettings::GetBoolOption(const char* path, bool defaultValue) const {
    return ReadOption(OptionAt(path), FbxValueKind::kBool, defaultValue);
}

bool FbxIOSettings::SetBoolOption(const char* path, bool value) {
    return WriteOption(OptionAt(path), FbxValueKind::kBool, value);
}

int FbxIOSettings::GetIntOption(const char* path, int defaultValue) const {
    return ReadOption(OptionAt(path), FbxValueKind::kInteger, defaultValue);
}

bool FbxIOSettings::SetIntOption(const char* path, int value) {
    return WriteOption(OptionAt(path), FbxValueKind::kInteger, value);
}

double FbxIOSettings::GetDoubleOption(const char* path, double defaultValue) const {
    return ReadOption(OptionAt(path), FbxValueKind::kNumber, defaultValue);
}

bool FbxIOSettings::SetDoubleOption(const char* path, double value) {
    return WriteOption(OptionAt(path), FbxValueKind::kNumber, value);
}

FbxTimeValue FbxIOSettings::GetTimeOption(const char* path, FbxTimeValue defaultValue) const {
    return ReadOption(OptionAt(path), FbxValueKind::kTime, defaultValue);
}

bool FbxIOSettings::SetTimeOption(const char* path, FbxTimeValue value) {
    return WriteOption(OptionAt(path), FbxValueKind::kTime, value);
}

FbxCharString FbxIOSettings::GetStringOption(const char* path, const char* defaultText) const {
    return ReadOption(OptionAt(path), FbxValueKind::kKString, FbxCharString(defaultText));
}

// The result of the write is dropped: a caller can't tell a missing path from a stored text.
void FbxIOSettings::SetStringOption(const char* path, const char* text) {
    (void)WriteOption(OptionAt(path), FbxValueKind::kKString, FbxCharString(text));
}

// An enum's selection is stored as a plain integer, so the index is not checked against the items
// here or in SetEnumOption.
int FbxIOSettings::GetEnumOption(const char* path, int defaultValue) const {
    return GetIntOption(path, defaultValue);
}

bool FbxIOSettings::SetEnumOption(const char* path, int index) {
    return SetIntOption(path, index);
}

// ---- Enum items ----

FbxCharString FbxIOSettings::GetEnumText(const char* path, const char* defaultText) const {
    const FbxPropertyRef option = OptionAt(path);
    // The -1 stands both for an option that can't be read and for a stored selection of -1; either
    // way the default text is returned, as it is when the item has no text.
    const int index = ReadOption(option, FbxValueKind::kInteger, -1);
    const char* text = index != -1 ? option.EnumValue(index) : nullptr;
    return FbxCharString(text != nullptr ? text : defaultText);
}

void FbxIOSettings::SelectEnumText(const char* path, const char* text) {
    const FbxPropertyRef option = OptionAt(path);
    const int index = EnumIndexOf(option, text, true);
    // A text that matches no item leaves the selection as it was.
    if (index >= 0) (void)WriteOption(option, FbxValueKind::kInteger, index);
}

void FbxIOSettings::RemoveEnumText(const char* path, const char* text) {
    const FbxPropertyRef option = OptionAt(path);
    const int selected = ReadOption(option, FbxValueKind::kInteger, -1);
    const int index = EnumIndexOf(option, text, true);
    // With items A, B, C and B selected (1), removing B writes 0, which selects A. Nothing is
    // written when the text is not found or the item can't be removed.
    if (index < 0 || !option.RemoveEnumValue(index)) return;
    // Other selections are kept as they stand, even past the last item.
    if (index == selected) (void)WriteOption(option, FbxValueKind::kInteger, 0);
}

bool FbxIOSettings::ClearEnumItems(const char* path) {
    const FbxPropertyRef option = OptionAt(path);
    if (!option.IsUsable()) return false;
    // Removes the first item as many times as there were items at the start, so the loop ends even
    // if a removal fails.
    for (int count = option.EnumCount(); count > 0; --count) (void)option.RemoveEnumValue(0);
    (void)WriteOption(option, FbxValueKind::kInteger, 0);
    return true;
}

int FbxIOSettings::EnumIndexAt(const char* path, const char* text) const {
    return EnumIndexOf(OptionAt(path), text, false);
}

int FbxIOSettings::EnumIndexOf(const FbxPropertyRef& option, const char* text, bool ignoreCase) {
    if (!option.IsUsable()) return -1;
    // A null text is searched for as an empty one.
    if (text == nullptr) text = "";
    for (int i = 0, count = option.EnumCount(); i < count; ++i) {
        const char* item = option.EnumValue(i);
        // Items without text are passed over but still count, so the result is the item's true
        // index.
        if (item == nullptr) continue;
        if (ignoreCase ? SameTextNoCase(item, text) : std::strcmp(item, text) == 0) return i;
    }
    return -1;
}

bool FbxIOSettings::HasEnumText(const FbxPropertyRef& option, const char* text) {
    return EnumIndexOf(option, text, true) >= 0;
}

// ---- Flags ----

bool FbxIOSettings::SetOptionFlags(const char* path, std::uint32_t bits, bool value) {
    const FbxPropertyRef option = OptionAt(path);
    return option.IsUsable() && option.ChangeFlag(bits, value);
}

void FbxIOSettings::SetOptionVisible(const FbxPropertyRef& option, bool recursive, bool visible) {
    if (!option.IsUsable()) return;
    // The stored bit is the opposite of the argument: visible clears it. With `recursive` the same
    // state is forced on the whole subtree, whatever the children had before.
    option.ChangeFlag(kHidden, !visible);
    if (!recursive) return;
    for (FbxPropertyRef child = option.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        SetOptionVisible(child, true, visible);
    }
}

// ---- Creation ----

FbxPropertyRef FbxIOSettings::MakeChild(const FbxPropertyRef& parent, const char* name,
                                        const FbxValueType& type, const char* label,
                                        const void* value, std::int32_t kind,
                                        const double* minimum, const double* maximum,
                                        std::uint32_t flags, bool known, bool* made) {
    bool found = false;
    const FbxPropertyRef child = parent.AppendChild(type, name, label, known, &found);
    // Set before the early return, so the caller's flag is also valid when no child could be made.
    if (made != nullptr) *made = child.IsUsable() && !found;
    if (!child.IsUsable()) return child;
    // A new child takes the label as it is made; one found is given it.
    if (found || label == nullptr) child.SetLabel(label);
    const FbxPropertyStore* store = child.Store();
    // Only a parent's value is compared with: in a store without one the
    // write stores the value whatever it is.
    if (value != nullptr) (void)child.WriteValue(value, kind, store->Parent() != nullptr);
    if (minimum != nullptr) child.StoreMinimum(*minimum);
    if (maximum != nullptr) child.StoreMaximum(*maximum);
    if (store->Parent() == nullptr) {
        // In a store without parent (every settings object's own) each bit
        // is the property's own record's, set or cleared alike whether the
        // bits go in one by one or together; a new child has every bit
        // clear.
        const std::uint32_t cleared = kCreationBits & ~flags;
        // For a found option given only the not-saved bit, 0x408040 without 0x40 leaves 0x408000
        // to clear: hidden and disabled. The group bit is not among them, so a group found again
        // stays one.
        if (found && cleared != 0) child.ChangeFlag(cleared, false);
        if (flags != 0) child.ChangeFlag(flags, true);
    } else {
        // With a parent store the three creation bits are written out either way, set or clear,
        // while the group bit and the remaining ones are only ever set.
        if ((flags & kGroup) != 0) child.ChangeFlag(kGroup, true);
        for (const std::uint32_t bit : {kHidden, kNotSaved, kDisabled}) {
            child.ChangeFlag(bit, (flags & bit) != 0);
        }
        const std::uint32_t rest = flags & ~(kCreationBits | kGroup);
        if (rest != 0) child.ChangeFlag(rest, true);
    }
    // Comes last because the record takes its ENU text from the label the child has at this
    // moment.
    AttachOwnLabels(child, !found);
    return child;
}

FbxPropertyRef FbxIOSettings::AddRootGroup(const char* name, const FbxValueType& type,
                                           const char* label) {
    const FbxPropertyRef root = RootProperty();
    bool found = false;
    const FbxPropertyRef group = root.AppendChild(type, name, label, true, &found);
    if (!group.IsUsable()) return group;
    if (found || label == nullptr) group.SetLabel(label);
    // Only the group bit is touched: a group found again keeps its hidden, not-saved and disabled
    // bits, unlike one configured through AddGroup.
    group.ChangeFlag(kGroup, true);
    AttachOwnLabels(group, !found);
    return group;
}

FbxPropertyRef FbxIOSettings::AddGroup(const FbxPropertyRef& parent, const char* name,
                                       const FbxValueType& type, const char* label, bool visible,
                                       bool savable, bool enabled) {
    if (!parent.IsUsable()) return {};
    // No value and no limits are passed, so configuring an existing group again leaves its value
    // alone.
    return MakeChild(parent, name, type, label, nullptr, 0, nullptr, nullptr,
                     kGroup | CreationFlags(visible, savable, enabled));
}

FbxPropertyRef FbxIOSettings::AddOption(const FbxPropertyRef& parent, const char* name,
                                        const FbxValueType& type, const char* label,
                                        const void* value, bool visible, bool savable,
                                        bool enabled) {
    return AddRangedOption(parent, name, type, label, value, nullptr, nullptr, visible, savable,
                           enabled);
}

FbxPropertyRef FbxIOSettings::AddRangedOption(const FbxPropertyRef& parent, const char* name,
                                              const FbxValueType& type, const char* label,
                                              const void* value, const double* minimum,
                                              const double* maximum, bool visible, bool savable,
                                              bool enabled) {
    if (!parent.IsUsable()) return {};
    // The kind comes from the type and not from the caller, so `value` has to point to data of
    // exactly that kind. A null value or limit is not written.
    return MakeChild(parent, name, type, label, value, value != nullptr ? type.KindOf() : 0,
                     minimum, maximum, CreationFlags(visible, savable, enabled));
}

// ---- Labels ----

FbxOptionLabels::~FbxOptionLabels() { FbxDelete(texts_); }

const char* FbxOptionLabels::Text(int language) const noexcept {
    if (language < 0 || language >= kUiLanguageCount) return "";
    // Tests enuSet_ and not texts_: setting only the DEU text makes the slots too, with an empty
    // ENU slot, and the pooled text must still be the answer.
    if (language == 0 && !enuSet_) return enu_;
    return texts_ != nullptr ? texts_->slot[language].Text() : "";
}

void FbxOptionLabels::SetText(int language, const char* text) {
    if (language < 0 || language >= kUiLanguageCount) return;
    // The slots are made on the first call; if that fails, the record keeps reading its pooled
    // text.
    if (texts_ == nullptr && (texts_ = FbxNew<Texts>()) == nullptr) return;
    texts_->slot[language] = text;
    // From here on the pooled text is no longer read, even when the text just set is empty.
    if (language == 0) enuSet_ = true;
}

// Records are made in blocks of this many: the default trees hold about two
// hundred options.
struct FbxIOSettings::LabelBlock {
    // Two hundred options take two blocks, with room for 256 records.
    static constexpr int kRecords = 128;
    // Provided, so that making a block leaves its record bytes as they are.
    LabelBlock() noexcept {}  // NOLINT(modernize-use-equals-default)

    // Blocks form a list with the newest first; `used` counts the records built in this one, from
    // index 0 up.
    LabelBlock* previous = nullptr;
    int used = 0;
    // Raw aligned memory: records are built in it by placement new and need their destructors
    // called by hand.
    alignas(FbxOptionLabels) unsigned char bytes[kRecords * sizeof(FbxOptionLabels)];

    FbxOptionLabels* At(int index) {
        return std::launder(reinterpret_cast<FbxOptionLabels*>(bytes) + index);
    }
};

namespace {

// A record of a block stays in it until the block is freed: releasing one
// only detaches it.
void DestroyLabels(FbxOptionLabels* labels, bool inBlock) {
    if (!inBlock) FbxDelete(labels);
}

}  // namespace

void FbxIOSettings::FreeLabelBlocks() noexcept {
    while (labelBlocks_ != nullptr) {
        LabelBlock* block = labelBlocks_;
        labelBlocks_ = block->previous;
        // Freeing the block alone would leak the texts the records own. Released records are still
        // counted in `used`, so each is destroyed here exactly once.
        for (int i = 0; i < block->used; ++i) block->At(i)->~FbxOptionLabels();
        FbxDelete(block);
    }
}

void FbxIOSettings::AttachOwnLabels(const FbxPropertyRef& option, bool fresh) {
    // A record of this object's blocks must only ever hang on this object's
    // options, which die with it.
    if (option.Store() != RootProperty().Store()) {
        AttachLabels(option);
        return;
    }
    // The old record's place is not reused: configuring an option again takes another one until
    // the blocks are freed.
    if (!fresh) ReleaseLabels(option);
    if (labelBlocks_ == nullptr || labelBlocks_->used == LabelBlock::kRecords) {
        auto* block = FbxNew<LabelBlock>();
        // The option then has no record, and LabelText gives an empty text for it.
        if (block == nullptr) return;
        block->previous = labelBlocks_;
        labelBlocks_ = block;
    }
    // The definition holds the label, the name and the user pointer alike:
    // it is found once for all three.
    FbxPropertyDefinition* definition =
        option.Id() > 0 ? option.Store()->NearestDefinition(option.Id()) : nullptr;
    if (definition == nullptr) {
        AttachLabels(option);
        return;
    }
    // Same choice as in AttachLabels: the name stands in for an empty label. The pointer is kept,
    // not the characters.
    const char* label = definition->Label().Text();
    auto* labels = ::new (labelBlocks_->At(labelBlocks_->used))
        FbxOptionLabels(label[0] != '\0' ? label : definition->Name().Text());
    // Without this mark ReleaseLabels would delete a record that was never allocated by itself.
    labels->inBlock_ = true;
    // Counted only once the record is built, since FreeLabelBlocks destroys all places below
    // `used`.
    ++labelBlocks_->used;
    definition->SetUserPointer(labels);
}

FbxOptionLabels* FbxIOSettings::LabelsOf(const FbxPropertyRef& option) {
    // The user pointer of an option is taken to be its label record without a check, so nothing
    // else may be stored there.
    return option.IsUsable() ? static_cast<FbxOptionLabels*>(option.UserPointer()) : nullptr;
}

void FbxIOSettings::AttachLabels(const FbxPropertyRef& option) {
    if (!option.IsUsable()) return;
    ReleaseLabels(option);
    auto* labels = FbxNew<FbxOptionLabels>(option.LabelOrName(true));
    if (labels == nullptr) return;
    // An option that does not take the pointer leaves the record without an owner, so it is
    // deleted at once.
    if (!option.SetUserPointer(labels)) FbxDelete(labels);
}

FbxCharString FbxIOSettings::LabelText(const FbxPropertyRef& option) const {
    const FbxOptionLabels* labels = LabelsOf(option);
    if (labels == nullptr) return FbxCharString();
    // A language outside 0..5 is read as ENU.
    const int language =
        currentLanguage_ >= 0 && currentLanguage_ < kUiLanguageCount ? currentLanguage_ : 0;
    const char* text = labels->Text(language);
    return FbxCharString(text[0] == '\0' ? labels->Text(0) : text);
}

void FbxIOSettings::SetLabelText(const FbxPropertyRef& option, const char* text) {
    FbxOptionLabels* labels = LabelsOf(option);
    // Without a record the option's own label is left alone too, so the two texts change together
    // or not at all.
    if (labels == nullptr) return;
    labels->SetText(0, text);
    option.SetLabel(text);
}

void FbxIOSettings::ReleaseLabels(const FbxPropertyRef& option) {
    FbxOptionLabels* labels = LabelsOf(option);
    if (labels == nullptr) return;
    // Cleared first, so the option never points to a deleted record. A record in a block keeps its
    // memory and texts until the block is freed.
    option.SetUserPointer(nullptr);
    DestroyLabels(labels, labels->inBlock_);
}

void FbxIOSettings::ReleaseAllLabels(const FbxPropertyRef& option) {
    if (!option.IsUsable()) return;
    const FbxPropertyStore* store = option.Store();
    // Id 0 is the root; any other start, or a store with a parent, is walked child by child below.
    if (option.Id() == 0 && store->Parent() == nullptr) {
        // The whole tree of a store without parent: each of its records holds
        // the definition, and so the label record, of one option; they are
        // visited without walking the tree.
        store->ForEachOwnRecord([](std::int32_t, const FbxPropertyRecord& record) {
            FbxPropertyDefinition* definition = record.definition;
            auto* labels = definition != nullptr
                               ? static_cast<FbxOptionLabels*>(definition->UserPointer())
                               : nullptr;
            if (labels == nullptr) return;
            definition->SetUserPointer(nullptr);
            DestroyLabels(labels, labels->inBlock_);
        });
        return;
    }
    ReleaseLabels(option);
    for (FbxPropertyRef child = option.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        ReleaseAllLabels(child);
    }
}

const char* FbxIOSettings::MergeModeDescription(int index) {
    // The 3 is the number of descriptions above and has to grow with the table.
    return index >= 0 && index < 3 ? kMergeModeDescriptions[index] : nullptr;
}

const char* FbxIOSettings::LanguageCode(int index) {
    return index >= 0 && index < kUiLanguageCount ? kLanguageCodes[index] : nullptr;
}

// ---- The user's folders and machine keys ----

FbxCharString FbxIOSettings::DocumentsFolder() {
    char buffer[1024];
    // A failure of the platform call gives an empty text, and the buffer is not read.
    if (!platform::UserDocumentsFolder(buffer, sizeof buffer)) return FbxCharString();
    return FbxCharString(buffer);
}

bool FbxIOSettings::RegistryKeyExists(const char* key) {
    return key != nullptr && platform::MachineSettingsKeyExists(key);
}

int FbxIOSettings::LanguageFromRegistry(const char* key) {
    for (int i = 0; i < kUiLanguageCount; ++i) {
        // Subkeys are tried in index order: if only "\MAX-1:411" and "\MAX-1:804" exist below the
        // key, the result is 3. A result of 0 means either that the ENU subkey exists or that none
        // does.
        if (RegistryKeyExists(FbxCharString(key).ConcatText(kLanguageSubkeys[i]).Text())) return i;
    }
    return 0;
}

FbxValueType FbxIOSettings::TypeNamed(const char* name) const {
    return FbxValueTypeRegistry::ByName(name);
}

}  // namespace rezida
