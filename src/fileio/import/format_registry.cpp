/*
 * Keeps one list of reader formats and one of writer formats, in which an entry's position is its
 * id, and answers lookups and creation requests from them. The constructor registers the built-in
 * formats; later ones come through the Register methods or from modules, and all of them pass
 * through RegisterEntries, which asks an info callback for the texts and flags and gets its
 * entries from EntrySlots. Lookups scan the lists, while CreateWith calls the entry's create
 * callback. Entries point to the callback's texts without copying them, so those must outlive the
 * registry.
 */
#include "fileio/import/format_registry.h"

#include <array>
#include <functional>
#include <type_traits>
#include <utility>

#include "fileio/import/fbx_reader_factory.h"
#include "fileio/import/fbx_reader_options.h"
#include "foundation/files/module_loader.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"

namespace rezida {

namespace {

// The built-in formats of the platform kit are not part of this program:
// their entries carry the extensions, descriptions and flags that files and
// callers see, and create nothing, so asking for one fails cleanly.
struct BuiltInGroup {
    // A null ends each list, so a group holds at most three extensions. The description at an
    // index belongs to the extension at the same index.
    const char* extensions[4];
    const char* descriptions[4];
    std::uint8_t fbx_flag;
};

// The order of the rows fixes the ids. With the FBX reader registered first as one entry, "dxf"
// becomes reader 1, "obj" 2 and "zip" 14.
constexpr BuiltInGroup kBuiltInReaders[] = {
    {{"dxf", nullptr}, {"AutoCAD DXF (*.dxf)", nullptr}, 0},
    {{"obj", nullptr}, {"Alias OBJ (*.obj)", nullptr}, 0},
    {{"3ds", nullptr}, {"3D Studio 3DS (*.3ds)", nullptr}, 0},
    {{"dae", nullptr}, {"Collada DAE (*.dae)", nullptr}, 0},
    {{"abc", nullptr}, {"Alembic ABC (*.abc)", nullptr}, 0},
    {{"bvh", nullptr}, {"Biovision BVH (*.bvh)", nullptr}, 0},
    {{"htr", nullptr}, {"Motion Analysis HTR (*.htr)", nullptr}, 0},
    {{"trc", nullptr}, {"Motion Analysis TRC (*.trc)", nullptr}, 0},
    {{"asf", nullptr}, {"Acclaim ASF (*.asf)", nullptr}, 0},
    {{"amc", nullptr}, {"Acclaim AMC (*.amc)", nullptr}, 0},
    {{"c3d", nullptr}, {"Vicon C3D (*.c3d)", nullptr}, 0},
    {{"aoa", nullptr}, {"Adaptive Optics AOA (*.aoa)", nullptr}, 0},
    {{"mcd", nullptr}, {"Superfluo MCD (*.mcd)", nullptr}, 0},
    {{"zip", nullptr}, {"(*.zip)", nullptr}, 0},
};

// The first group takes ids 0 to 2, the second 3 to 5, and "dxf" follows at 6. Six entries share
// the extension "fbx", so only their descriptions tell them apart.
constexpr BuiltInGroup kBuiltInWriters[] = {
    {{"fbx", "fbx", "fbx", nullptr},
     {"FBX binary (*.fbx)", "FBX ascii (*.fbx)", "FBX encrypted (*.fbx)", nullptr},
     1},
    {{"fbx", "fbx", "fbx", nullptr},
     {"FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)", nullptr},
     1},
    {{"dxf", nullptr}, {"AutoCAD DXF (*.dxf)", nullptr}, 0},
    {{"obj", nullptr}, {"Alias OBJ (*.obj)", nullptr}, 0},
    {{"dae", nullptr}, {"Collada DAE (*.dae)", nullptr}, 0},
    {{"bvh", nullptr}, {"Biovision BVH (*.bvh)", nullptr}, 0},
    {{"htr", nullptr}, {"Motion Analysis HTR (*.htr)", nullptr}, 0},
    {{"trc", nullptr}, {"Motion Analysis TRC (*.trc)", nullptr}, 0},
    {{"asf", nullptr}, {"Acclaim ASF (*.asf)", nullptr}, 0},
    {{"amc", nullptr}, {"Acclaim AMC (*.amc)", nullptr}, 0},
    {{"c3d", nullptr}, {"Vicon C3D (*.c3d)", nullptr}, 0},
    {{"aoa", nullptr}, {"Adaptive Optics AOA (*.aoa)", nullptr}, 0},
    {{"mcd", nullptr}, {"Superfluo MCD (*.mcd)", nullptr}, 0},
};

// Counts groups where EntryCountOf counts extensions: the writer table has 13 groups but 17
// entries.
template <std::size_t Count>
constexpr int CountOf(const BuiltInGroup (&)[Count]) {
    return static_cast<int>(Count);
}

// The entries a table of groups registers: one per extension.
template <std::size_t Count>
constexpr int EntryCountOf(const BuiltInGroup (&table)[Count]) {
    int entries = 0;
    for (const BuiltInGroup& group : table) {
        for (const char* extension : group.extensions) {
            // Stops at the first null just as RegisterEntries does, so the compile-time count
            // agrees with what gets registered.
            if (extension == nullptr) break;
            ++entries;
        }
    }
    return entries;
}

// The info callback of built-in group `Group` of a table.
template <const BuiltInGroup* Table, int Group>
const void* BuiltInInfo(int request, int /*index*/) {
    const BuiltInGroup& group = Table[Group];
    switch (request) {
        // Texts are returned as whole arrays, which the caller indexes itself; that is why the
        // index parameter goes unused.
        case kFormatInfoExtensions:
            return group.extensions;
        case kFormatInfoDescriptions:
            return group.descriptions;
        case kFormatInfoFbxFlag:
            return &group.fbx_flag;
        default:
            // A request for versions ends here, so built-in writers have a null versions pointer.
            return nullptr;
    }
}

// An info callback has no parameter that could say which group is meant, so each group gets its
// own instance of BuiltInInfo. Element 3 of the result answers for row 3 of the table.
template <const BuiltInGroup* Table, int... Groups>
constexpr auto MakeInfoTable(std::integer_sequence<int, Groups...>) {
    return std::array<FbxFormatInfoCallback, sizeof...(Groups)>{&BuiltInInfo<Table, Groups>...};
}

constexpr auto kBuiltInReaderInfo = MakeInfoTable<kBuiltInReaders>(
    std::make_integer_sequence<int, CountOf(kBuiltInReaders)>{});
constexpr auto kBuiltInWriterInfo = MakeInfoTable<kBuiltInWriters>(
    std::make_integer_sequence<int, CountOf(kBuiltInWriters)>{});

// Texts are matched without regard to the case of ASCII letters.
bool SameText(const char* a, const char* b) {
    // Two nulls match, so looking up a null description finds the first entry that has none.
    if (a == nullptr || b == nullptr) return a == b;
    for (;; ++a, ++b) {
        // Adding 32 turns 'A' (65) into 'a' (97). Bytes outside A to Z are compared as they are.
        const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (ca != cb) return false;
        // Reached only when both characters are equal, so both texts end here. "ob" and "obj" have
        // already differed at the third character.
        if (ca == '\0') return true;
    }
}

// Where entries are made and dropped: the registry's own slots hold the
// entries of the built-in formats (`take` is set while those register),
// every other entry is made alone through the memory hooks. Any entry may be
// dropped, a built-in one replaced by a later registration among them.
template <typename Entry>
class EntrySlots {
public:
    // The used count is a pointer because it belongs to the registry: a new EntrySlots is made for
    // each registration and must go on where the last one stopped.
    template <std::size_t Count>
    EntrySlots(Entry (&slots)[Count], int* used, bool take)
        : slots_(slots), capacity_(static_cast<int>(Count)), used_(used), take_(take) {}

    Entry* Make() const {
        // Once the slots are full, built-in entries too come from the memory hooks. Drop therefore
        // goes by the address of an entry, not by its built-in flag.
        if (take_ && *used_ < capacity_) return &slots_[(*used_)++];
        return FbxNew<Entry>();
    }
    // A slot is left as made: it is never handed out again.
    void Drop(Entry* entry) const {
        if (!InSlots(entry)) FbxDelete(entry);
    }

private:
    bool InSlots(const Entry* entry) const {
        // std::less orders pointers into unrelated objects, which the plain operator does not
        // guarantee; an entry made alone is unrelated to the slot array. The end of the range is
        // exclusive.
        const std::less<const Entry*> before;
        return !before(entry, slots_) && before(entry, slots_ + capacity_);
    }

    Entry* slots_;
    int capacity_;
    int* used_;
    bool take_;
};

// Makes one entry per extension until the null that ends the array. On an empty list, a group of
// three extensions gets ids 0, 1 and 2, and the caller receives first id 0 and count 3. Without an
// info callback or extensions nothing is registered, and the caller receives -1 and 0.
template <typename Entry, typename Create, typename Options>
void RegisterEntries(FbxDynArray<Entry*>& list, EntrySlots<Entry> slots, bool built_in,
                     Create create, FbxFormatInfoCallback info, int* first_id, int* count,
                     Options options, bool replace) {
    int first = -1, registered = 0;
    const auto* extensions =
        info != nullptr ? static_cast<const char* const*>(info(kFormatInfoExtensions, 0)) : nullptr;
    const auto* descriptions =
        info != nullptr ? static_cast<const char* const*>(info(kFormatInfoDescriptions, 0))
                        : nullptr;
    // Taken before anything is appended, so that CreateWith can turn an id back into an index
    // within the group: for a group starting at 3, id 4 gives index 1.
    const std::int32_t group_base = list.Count();
    for (int i = 0; extensions != nullptr && extensions[i] != nullptr; ++i) {
        Entry* entry = slots.Make();
        if (entry == nullptr) continue;
        entry->extension = extensions[i];
        // A group without descriptions gets entries without one.
        entry->description = descriptions != nullptr ? descriptions[i] : nullptr;
        // The branch is dropped at compile time for readers, so their entry type needs no versions
        // field.
        if constexpr (std::is_same_v<Entry, FbxWriterEntry>) {
            entry->versions = info(kFormatInfoVersions, i);
        }
        entry->create = create;
        entry->options = options;
        entry->group_base_id = group_base;
        // Only the first byte behind the pointer counts, whatever the index.
        if (const auto* flag = static_cast<const std::uint8_t*>(info(kFormatInfoFbxFlag, i))) {
            entry->fbx_flag = flag[0];
        }
        entry->built_in_flag = built_in ? 1 : 0;

        int id = -1;
        if (replace) {
            for (int k = 0; k < list.Count(); ++k) {
                // Only the first entry with the same extension gives way, and its id passes to the
                // new one. Registering "OBJ" with replace over reader 2, "obj", leaves the list as
                // long as before.
                if (list[k] != nullptr && SameText(list[k]->extension, entry->extension)) {
                    // An entry made alone is freed here, so pointers from ReaderAt or WriterAt
                    // must not be kept across a registration that replaces.
                    slots.Drop(list[k]);
                    list[k] = entry;
                    id = k;
                    break;
                }
            }
        }
        if (id < 0) {
            if (!list.Append(entry)) {
                // The list did not take the entry, so nothing else would free it.
                slots.Drop(entry);
                continue;
            }
            id = list.Count() - 1;
        }
        // Replaced entries keep their scattered ids, so first id and count describe an unbroken
        // range only when the entries were all appended.
        if (first < 0) first = id;
        ++registered;
    }
    if (first_id != nullptr) *first_id = first;
    if (count != nullptr) *count = registered;
}

// Holds the range check for the accessors that take an id. The result can also be null for an id
// in range if the list holds a null there.
template <typename Entry>
const Entry* EntryAt(const FbxDynArray<Entry*>& list, int id) {
    if (id < 0 || id >= list.Count()) return nullptr;
    return list[id];
}

// A field of the entry with that id; the field's zero value for an id out
// of range or a missing entry.
template <typename Entry, typename T>
T FieldAt(const FbxDynArray<Entry*>& list, int id, T Entry::*field) {
    const Entry* entry = EntryAt(list, id);
    return entry != nullptr ? entry->*field : T{};
}

template <typename Entry>
int IndexOf(const FbxDynArray<Entry*>& list, const char* text, const char* Entry::*field) {
    // The lowest id wins when several entries match: "fbx" among the built-in writers gives 0,
    // never 1 to 5.
    for (int id = 0; id < list.Count(); ++id) {
        if (list[id] != nullptr && SameText(list[id]->*field, text)) return id;
    }
    return -1;
}

// The lower-cased text after the last '.' of the whole name; false without
// one.
bool ExtensionOfName(const char* file_name, FbxCharString& extension) {
    if (file_name == nullptr) return false;
    const FbxCharString name(file_name);
    // "scene.v2.FBX" gives "fbx", since only the last dot counts.
    const int dot = name.FindLastChar('.');
    if (dot < 0) return false;
    extension = name.SliceFrom(dot + 1).LowerCopy();
    return true;
}

// Registers the formats of a module's two exports; nothing when the module
// does not load or lacks either. The module stays loaded for good: the
// registry keeps its callbacks and texts.
template <typename Options, typename Entry>
void RegisterModule(FbxDynArray<Entry*>& list, EntrySlots<Entry> slots, bool built_in,
                    const char* path,
                    const char* create_export, const char* info_export, int* first_id, int* count,
                    bool replace) {
    // Set up front because the early return below skips RegisterEntries, which otherwise writes
    // both.
    if (first_id != nullptr) *first_id = -1;
    if (count != nullptr) *count = 0;
    const FbxModuleHandle module = FbxModuleLoader::Load(path);
    // The cast checks nothing: the export must have exactly the signature of the entry's create
    // callback, or calling it is undefined.
    const auto create =
        reinterpret_cast<decltype(Entry::create)>(FbxModuleLoader::Symbol(module, create_export));
    const auto info =
        reinterpret_cast<FbxFormatInfoCallback>(FbxModuleLoader::Symbol(module, info_export));
    if (create == nullptr || info == nullptr) return;
    // Formats from modules get no options callback, so the Fill methods pass over them.
    RegisterEntries(list, slots, built_in, create, info, first_id, count, Options{nullptr},
                    replace);
}

// The object the create callback of the entry with that id makes; null for
// an id out of range or an entry without create callback.
template <typename Entry, typename Io>
std::invoke_result_t<decltype(Entry::create), FbxObjectManager*, Io*, int, int> CreateWith(
    const FbxDynArray<Entry*>& list, FbxObjectManager* manager, Io* io, int id) {
    const Entry* entry = EntryAt(list, id);
    if (entry == nullptr || entry->create == nullptr) return nullptr;
    // The callback receives its index within the group as well as the id: for a group starting at
    // 5, id 7 arrives as 2 and 7.
    return entry->create(manager, io, id - entry->group_base_id, id);
}

}  // namespace

FbxFormatRegistry::FbxFormatRegistry() { RegisterBuiltInFormats(); }

FbxFormatRegistry::~FbxFormatRegistry() {
    // These slots are only used for dropping: entries made alone are freed, while those in the
    // arrays go with the registry itself. The arrays are still alive in the destructor body, so
    // the address test holds.
    const EntrySlots<FbxReaderEntry> readerSlots(builtInReaders_, &builtInReadersUsed_, false);
    for (FbxReaderEntry* entry : readers_) readerSlots.Drop(entry);
    const EntrySlots<FbxWriterEntry> writerSlots(builtInWriters_, &builtInWritersUsed_, false);
    for (FbxWriterEntry* entry : writers_) writerSlots.Drop(entry);
}

void FbxFormatRegistry::RegisterBuiltInFormats() {
    native_reader_id_ = -1;
    native_writer_id_ = -1;
    // While this is set, entries come from the registry's slots and are marked built-in. It has to
    // be cleared at the end, or later registrations would count as built-in too.
    registering_built_ins_ = true;
    // Ties the constants to the tables: 1 + 14 = 15 reader entries and 17 writer entries. Adding a
    // row without raising the constant does not compile.
    static_assert(kBuiltInReaderEntries == 1 + EntryCountOf(kBuiltInReaders));
    static_assert(kBuiltInWriterEntries == EntryCountOf(kBuiltInWriters));
    // Every manager makes these lists: room for the built-in entries is
    // taken at once rather than grown step by step. A list that cannot take
    // it grows as entries come.
    (void)readers_.Reserve(readers_.Count() + kBuiltInReaderEntries);
    (void)writers_.Reserve(writers_.Count() + kBuiltInWriterEntries);
    int first = -1, count = 0;
    RegisterReader(&CreateFbxReader, &FbxReaderInfo, &first, &count, &FillFbxReaderOptions, false);
    // Saved at once, because the loop below reuses the variable for every other group.
    native_reader_id_ = first;
    for (const FbxFormatInfoCallback info : kBuiltInReaderInfo) {
        RegisterReader(nullptr, info, &first, &count, nullptr, false);
    }
    for (std::size_t group = 0; group < kBuiltInWriterInfo.size(); ++group) {
        RegisterWriter(nullptr, kBuiltInWriterInfo[group], &first, &count, nullptr, false);
        // The native writer is the first entry of the first group, "FBX binary (*.fbx)", so that
        // row must stay at the top of the table.
        if (group == 0) native_writer_id_ = first;
    }
    registering_built_ins_ = false;
}

void FbxFormatRegistry::RegisterReader(FbxReaderCreateCallback create, FbxFormatInfoCallback info,
                                       int* first_id, int* count, FbxReaderOptionsCallback options,
                                       bool replace) {
    const EntrySlots<FbxReaderEntry> slots(builtInReaders_, &builtInReadersUsed_,
                                           registering_built_ins_);
    RegisterEntries(readers_, slots, registering_built_ins_, create, info, first_id, count, options,
                    replace);
}

void FbxFormatRegistry::RegisterWriter(FbxWriterCreateCallback create, FbxFormatInfoCallback info,
                                       int* first_id, int* count, FbxWriterOptionsCallback options,
                                       bool replace) {
    const EntrySlots<FbxWriterEntry> slots(builtInWriters_, &builtInWritersUsed_,
                                           registering_built_ins_);
    RegisterEntries(writers_, slots, registering_built_ins_, create, info, first_id, count, options,
                    replace);
}

void FbxFormatRegistry::RegisterReaderModule(const char* path, int* first_id, int* count,
                                             bool replace) {
    const EntrySlots<FbxReaderEntry> slots(builtInReaders_, &builtInReadersUsed_,
                                           registering_built_ins_);
    // The built-in mark is off once construction is over, so entries of modules registered later
    // are made alone and not marked built-in.
    RegisterModule<FbxReaderOptionsCallback>(readers_, slots, registering_built_ins_, path,
                                             "CreateReader", "GetInfoReader", first_id, count,
                                             replace);
}

void FbxFormatRegistry::RegisterWriterModule(const char* path, int* first_id, int* count,
                                             bool replace) {
    const EntrySlots<FbxWriterEntry> slots(builtInWriters_, &builtInWritersUsed_,
                                           registering_built_ins_);
    RegisterModule<FbxWriterOptionsCallback>(writers_, slots, registering_built_ins_, path,
                                             "CreateWriter", "GetInfoWriter", first_id, count,
                                             replace);
}

FbxFileReader* FbxFormatRegistry::CreateReader(FbxObjectManager* manager, FbxImporter* importer,
                                               int id) const {
    return CreateWith(readers_, manager, importer, id);
}

FbxFileWriter* FbxFormatRegistry::CreateWriter(FbxObjectManager* manager, FbxIOBase* exporter,
                                               int id) const {
    return CreateWith(writers_, manager, exporter, id);
}

// Expects the extension without its dot, as the entries store it: "fbx" matches, ".fbx" does not.
int FbxFormatRegistry::ReaderIndexByExtension(const char* extension) const {
    return IndexOf(readers_, extension, &FbxReaderEntry::extension);
}

int FbxFormatRegistry::WriterIndexByExtension(const char* extension) const {
    return IndexOf(writers_, extension, &FbxWriterEntry::extension);
}

int FbxFormatRegistry::ReaderIndexByDescription(const char* description) const {
    return IndexOf(readers_, description, &FbxReaderEntry::description);
}

// This is the way to a particular FBX writer: "FBX ascii (*.fbx)" gives 1, where the extension
// alone gives 0.
int FbxFormatRegistry::WriterIndexByDescription(const char* description) const {
    return IndexOf(writers_, description, &FbxWriterEntry::description);
}

bool FbxFormatRegistry::FindReaderByExtension(const char* file_name, int* id) const {
    FbxCharString extension;
    if (!ExtensionOfName(file_name, extension)) return false;
    const int found = ReaderIndexByExtension(extension.Text());
    // A name without a dot returns earlier and leaves the caller's id untouched; an unknown
    // extension writes -1.
    if (id != nullptr) *id = found;
    return found != -1;
}

bool FbxFormatRegistry::FindWriterByExtension(const char* file_name, int* id) const {
    FbxCharString extension;
    if (!ExtensionOfName(file_name, extension)) return false;
    const int found = WriterIndexByExtension(extension.Text());
    if (id != nullptr) *id = found;
    return found != -1;
}

// The entry stays the registry's own; the pointer ends with the registry or when a replacing
// registration drops the entry.
const FbxReaderEntry* FbxFormatRegistry::ReaderAt(int id) const { return EntryAt(readers_, id); }

const FbxWriterEntry* FbxFormatRegistry::WriterAt(int id) const { return EntryAt(writers_, id); }

bool FbxFormatRegistry::ReaderIsFbx(int id) const {
    return FieldAt(readers_, id, &FbxReaderEntry::fbx_flag) != 0;
}

bool FbxFormatRegistry::WriterIsFbx(int id) const {
    return FieldAt(writers_, id, &FbxWriterEntry::fbx_flag) != 0;
}

bool FbxFormatRegistry::ReaderIsBuiltIn(int id) const {
    // The flag belongs to the entry, not to the id: after a later registration replaces a built-in
    // reader, the same id answers false.
    return FieldAt(readers_, id, &FbxReaderEntry::built_in_flag) != 0;
}

bool FbxFormatRegistry::WriterIsBuiltIn(int id) const {
    return FieldAt(writers_, id, &FbxWriterEntry::built_in_flag) != 0;
}

const char* FbxFormatRegistry::ReaderExtension(int id) const {
    return FieldAt(readers_, id, &FbxReaderEntry::extension);
}

const char* FbxFormatRegistry::WriterExtension(int id) const {
    return FieldAt(writers_, id, &FbxWriterEntry::extension);
}

const char* FbxFormatRegistry::ReaderDescription(int id) const {
    return FieldAt(readers_, id, &FbxReaderEntry::description);
}

const char* FbxFormatRegistry::WriterDescription(int id) const {
    return FieldAt(writers_, id, &FbxWriterEntry::description);
}

const void* FbxFormatRegistry::WriterVersions(int id) const {
    return FieldAt(writers_, id, &FbxWriterEntry::versions);
}

void FbxFormatRegistry::FillReaderOptions(FbxIOSettings& settings) const {
    for (const FbxReaderEntry* entry : readers_) {
        // Runs once per entry, not per group, so a callback registered with three extensions is
        // called three times on the same settings and has to bear repetition.
        if (entry != nullptr && entry->options != nullptr) entry->options(settings, *entry);
    }
}

void FbxFormatRegistry::FillWriterOptions(FbxIOSettings& settings) const {
    for (const FbxWriterEntry* entry : writers_) {
        // Built-in writers are registered without an options callback, so only writers added
        // through RegisterWriter with one contribute here.
        if (entry != nullptr && entry->options != nullptr) entry->options(settings, *entry);
    }
}

// The registry comes from FbxNew, so it must be given back through DisposeFormatRegistry and not
// through a plain delete.
FbxFormatRegistry* MakeFormatRegistry() { return FbxNew<FbxFormatRegistry>(); }

void DisposeFormatRegistry(FbxFormatRegistry* registry) { FbxDelete(registry); }

}  // namespace rezida
