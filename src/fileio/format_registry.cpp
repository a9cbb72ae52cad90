/*
 * Keeps the list of file writers that a caller can pick by id, where an id is simply a position in
 * that list. A registration asks an info callback for parallel arrays of extensions and
 * descriptions and turns each extension into one entry. The constructor sends the built-in table
 * through the same path as outside callers, with a member flag raised meanwhile to mark those
 * entries. Lookups by id share one range check. The registry owns the entries but only borrows
 * their texts.
 */
#include "fileio/format_registry.h"

#include <array>
#include <utility>

#include "foundation/memory_hooks.h"

namespace rezida {

namespace {

// The built-in writers, one group per registration. The writers themselves
// are not part of this program: their entries carry the extensions,
// descriptions and flags that files and callers see, and create nothing.
struct BuiltInWriterGroup {
    // Four slots hold at most three formats, because RegisterWriter stops only at a null
    // extension.
    const char* extensions[4];
    const char* descriptions[4];
    std::uint8_t fbx_flag;
};

// The order here decides the ids. When every entry is stored, the first group gets 0 to 2, the
// second 3 to 5, dxf 6, and so on to mcd at 16.
constexpr BuiltInWriterGroup kBuiltInWriters[] = {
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
constexpr int kBuiltInWriterGroups =
    static_cast<int>(sizeof kBuiltInWriters / sizeof kBuiltInWriters[0]);

// The info callback of built-in group `Group`.
template <int Group>
const void* BuiltInWriterInfo(int request, int /*index*/) {
    const BuiltInWriterGroup& group = kBuiltInWriters[Group];
    switch (request) {
        case kFormatInfoExtensions:
            return group.extensions;
        case kFormatInfoDescriptions:
            return group.descriptions;
        case kFormatInfoFbxFlag:
            return &group.fbx_flag;
        // A request for versions ends here too, so built-in entries keep a null version list.
        default:
            return nullptr;
    }
}

// The callback type carries no user data, so the group number must be a template argument.
// Expanding the pack gives one function per group, in table order.
template <int... Groups>
constexpr auto MakeInfoTable(std::integer_sequence<int, Groups...>) {
    return std::array<FbxFormatInfoCallback, sizeof...(Groups)>{&BuiltInWriterInfo<Groups>...};
}

constexpr auto kBuiltInWriterInfo =
    MakeInfoTable(std::make_integer_sequence<int, kBuiltInWriterGroups>{});

// Extensions are matched without regard to the case of ASCII letters.
bool SameExtension(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    for (;; ++a, ++b) {
        const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        // Testing for a difference before the end stops both scans in time: "fb" against "fbx"
        // fails when '\0' meets 'x', before either text is overrun.
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

}  // namespace

FbxFormatRegistry::FbxFormatRegistry() { RegisterBuiltInFormats(); }

FbxFormatRegistry::~FbxFormatRegistry() { writers_.DeleteAll(); }

void FbxFormatRegistry::RegisterBuiltInFormats() {
    native_writer_id_ = -1;
    // RegisterWriter copies this into each entry's built_in_flag, so it must be lowered again
    // before outside registrations.
    registering_built_ins_ = true;
    for (int group = 0; group < kBuiltInWriterGroups; ++group) {
        int first = -1, count = 0;
        // Replacement stays off because the first two groups share one extension. With it on, all
        // six FBX entries would end up in slot 0 and only the last would survive.
        RegisterWriter(nullptr, kBuiltInWriterInfo[static_cast<std::size_t>(group)], &first, &count,
                       nullptr, false);
        if (group == 0) native_writer_id_ = first;
    }
    registering_built_ins_ = false;
}

void FbxFormatRegistry::RegisterWriter(FbxWriterCreateCallback create, FbxFormatInfoCallback info,
                                       int* first_id, int* count, FbxWriterOptionsCallback options,
                                       bool replace) {
    int first = -1, registered = 0;
    const auto* extensions =
        info != nullptr ? static_cast<const char* const*>(info(kFormatInfoExtensions, 0)) : nullptr;
    const auto* descriptions =
        info != nullptr ? static_cast<const char* const*>(info(kFormatInfoDescriptions, 0))
                        : nullptr;
    // Read once before anything is appended, so all entries of one call share it: the three of the
    // second built-in group get 3.
    const std::int32_t group_base = writers_.Count();
    for (int i = 0; extensions != nullptr && extensions[i] != nullptr; ++i) {
        auto* entry = FbxNew<FbxWriterEntry>();
        if (entry == nullptr) continue;
        entry->extension = extensions[i];
        // A group without descriptions gets entries without one.
        entry->description = descriptions != nullptr ? descriptions[i] : nullptr;
        entry->versions = info(kFormatInfoVersions, i);
        entry->create = create;
        entry->options = options;
        entry->group_base_id = group_base;
        // Only the first byte behind the pointer counts, whatever the index.
        if (const auto* flag = static_cast<const std::uint8_t*>(info(kFormatInfoFbxFlag, i))) {
            entry->fbx_flag = flag[0];
        }
        entry->built_in_flag = registering_built_ins_ ? 1 : 0;

        int id = -1;
        if (replace) {
            // The search also sees entries stored earlier in this same call. Only the first match
            // is replaced; later entries with that extension keep their places.
            for (int k = 0; k < writers_.Count(); ++k) {
                if (writers_[k] != nullptr &&
                    SameExtension(writers_[k]->extension, entry->extension)) {
                    // The old entry dies here, so a pointer to it must not be kept across a
                    // replacing registration.
                    FbxDelete(writers_[k]);
                    writers_[k] = entry;
                    id = k;
                    break;
                }
            }
        }
        if (id < 0) {
            // An entry the list refuses still belongs to this loop and is deleted, and the
            // remaining formats are tried.
            if (!writers_.Append(entry)) {
                FbxDelete(entry);
                continue;
            }
            id = writers_.Count() - 1;
        }
        // With replacement the ids of one call need not be consecutive, so first and count do not
        // always describe a range.
        if (first < 0) first = id;
        ++registered;
    }
    if (first_id != nullptr) *first_id = first;
    if (count != nullptr) *count = registered;
}

const FbxWriterEntry* FbxFormatRegistry::WriterAt(int id) const {
    // This also turns away -1, the first id reported by a registration that stored nothing.
    if (id < 0 || id >= writers_.Count()) return nullptr;
    return writers_[id];
}

bool FbxFormatRegistry::WriterIsFbx(int id) const {
    const FbxWriterEntry* entry = WriterAt(id);
    return entry != nullptr && entry->fbx_flag != 0;
}

bool FbxFormatRegistry::WriterIsBuiltIn(int id) const {
    const FbxWriterEntry* entry = WriterAt(id);
    return entry != nullptr && entry->built_in_flag != 0;
}

FbxFormatRegistry* MakeFormatRegistry() { return FbxNew<FbxFormatRegistry>(); }

void DisposeFormatRegistry(FbxFormatRegistry* registry) { FbxDelete(registry); }

}  // namespace rezida
