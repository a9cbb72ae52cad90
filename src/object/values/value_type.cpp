#include "object/values/value_type.h"

#include <cstring>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/pair_table.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"

namespace rezida {

namespace {

struct BuiltInType {
    const char* name;
    std::int32_t kind;
};

// Registration order matters: the first type registered with a kind names
// the kind, and the file type names fall back to the first type of a kind.
constexpr BuiltInType kBuiltInTypes[] = {
    {"Byte", 1},
    {"UByte", 2},
    {"Short", 3},
    {"UShort", 4},
    {"UInteger", 5},
    {"LongLong", 6},
    {"ULongLong", 7},
    {"HalfFloat", 8},
    {"Bool", 9},
    {"Integer", 10},
    {"Float", 11},
    {"Number", 12},
    {"Vector2", 13},
    {"Vector", 14},
    {"Vector4", 15},
    {"Matrix", 16},
    {"Enum", 17},
    {"stringlist", 17},
    {"Time", 19},
    {"TimeCode", 14},
    {"Reference", 20},
    {"KString", 18},
    {"charptr", 18},
    {"Action", 9},
    {"event", 0},
    {"Compound", 0},
    {"Blob", 21},
    {"Distance", 22},
    {"DateTime", 23},
    {"Color", 14},
    {"ColorAndAlpha", 15},
    {"object", 20},
    {"ReferenceProperty", 20},
    {"Real", 12},
    {"Translation", 14},
    {"Rotation", 14},
    {"Scaling", 14},
    {"Quaternion", 15},
    {"Lcl Translation", 14},
    {"Lcl Rotation", 14},
    {"Lcl Scaling", 14},
    {"Lcl Quaternion", 15},
    {"Matrix Transformation", 16},
    {"Matrix Translation", 16},
    {"Matrix Rotation", 16},
    {"Matrix Scaling", 16},
    {"Emissive", 14},
    {"EmissiveFactor", 12},
    {"Ambient", 14},
    {"AmbientFactor", 12},
    {"Diffuse", 14},
    {"DiffuseFactor", 12},
    {"NormalMap", 14},
    {"Bump", 12},
    {"Transparent", 14},
    {"TransparencyFactor", 12},
    {"Specular", 14},
    {"SpecularFactor", 12},
    {"Shininess", 12},
    {"Reflection", 14},
    {"ReflectionFactor", 12},
    {"Displacement", 14},
    {"VectorDisplacement", 14},
    {"Unknown Factor", 12},
    {"Unknown texture", 14},
    {"Url", 18},
    {"XRefUrl", 18},
    {"LayerElementUndefined", 0},
    {"LayerElementNormal", 15},
    {"LayerElementBinormal", 15},
    {"LayerElementTangent", 15},
    {"LayerElementMaterial", 20},
    {"LayerElementTexture", 20},
    {"LayerElementPolygonGroup", 10},
    {"LayerElementUV", 13},
    {"LayerElementVertexColor", 15},
    {"LayerElementSmoothing", 10},
    {"LayerElementCrease", 12},
    {"LayerElementHole", 9},
    {"LayerElementUserData", 20},
    {"LayerElementVisibility", 9},
    {"Intensity", 12},
    {"Cone angle", 12},
    {"Fog", 12},
    {"Shape", 12},
    {"FieldOfView", 12},
    {"FieldOfViewX", 12},
    {"FieldOfViewY", 12},
    {"OpticalCenterX", 12},
    {"OpticalCenterY", 12},
    {"Roll", 12},
    {"Camera Index", 10},
    {"TimeWarp", 12},
    {"Visibility", 12},
    {"Visibility Inheritance", 9},
    {"Translation UV", 14},
    {"Scaling UV", 14},
    {"TextureRotation", 14},
    {"HSB", 14},
    {"Orientation", 14},
    {"Look at", 14},
    {"Occlusion", 12},
    {"Weight", 12},
    {"IK Reach Translation", 12},
    {"IK Reach Rotation", 12},
    {"Presets", 17},
    {"Statistics", 18},
    {"Units", 18},
    {"Warning", 18},
    {"Web", 18},
    {"TextLine", 18},
    {"Alias", 17},
};
constexpr int kBuiltInCount = static_cast<int>(sizeof(kBuiltInTypes) / sizeof(kBuiltInTypes[0]));
static_assert(kBuiltInCount == 112);

// The built-in types that answer ForKind, by kind.
constexpr const char* kKindTypeNames[FbxValueKind::kCount] = {
    nullptr,   "Byte",  "UByte",   "Short",  "UShort", "UInteger", "LongLong", "ULongLong",
    "HalfFloat", "Bool", "Integer", "Float",  "Number", "Vector2",  "Vector",   "Vector4",
    "Matrix",  "Enum",  "KString", "Time",   "Reference", "Blob",  "Distance", "DateTime",
};

// Names of older files and writers, looked up exactly when the index has no
// such type.
struct Alias {
    const char* alias;
    const char* type;
};
constexpr Alias kAliases[] = {
    {"bool", "Bool"},          {"int", "Integer"},     {"ColorRGB", "Color"},
    {"ColorRGBA", "ColorAndAlpha"}, {"KTime", "Time"}, {"KTimeCode", "TimeCode"},
    {"enum", "Enum"},          {"double", "Number"},   {"Vector2D", "Vector2"},
    {"Vector3D", "Vector"},    {"Vector4D", "Vector4"}, {"float", "Float"},
    {"matrix4x4", "Matrix"},
};

// The names writers put for a type: the first pair with the same type, else
// the first with the same kind.
struct FileName {
    const char* type;
    const char* name;
};
constexpr FileName kFileNames[] = {
    {"Byte", "Byte"},
    {"UByte", "UByte"},
    {"Short", "Short"},
    {"UShort", "UShort"},
    {"UInteger", "UInteger"},
    {"LongLong", "LongLong"},
    {"ULongLong", "ULongLong"},
    {"HalfFloat", "HalfFloat"},
    {"Action", "Action"},
    {"Bool", "bool"},
    {"Integer", "int"},
    {"Color", "ColorRGB"},
    {"ColorAndAlpha", "ColorRGBA"},
    {"Time", "KTime"},
    {"TimeCode", "KTimeCode"},
    {"Enum", "enum"},
    {"Number", "double"},
    {"Vector2", "Vector2D"},
    {"Vector", "Vector3D"},
    {"Vector4", "Vector4D"},
    {"ReferenceProperty", "ReferenceProperty"},
    {"KString", "KString"},
    {"object", "object"},
    {"event", "event"},
    {"stringlist", "stringlist"},
    {"Float", "float"},
    {"charptr", "charptr"},
    {"Blob", "Blob"},
    {"Matrix", "matrix4x4"},
    {"Compound", "Compound"},
    {"Distance", "Distance"},
    {"Presets", "Presets"},
    {"Statistics", "Statistics"},
    {"Units", "Units"},
    {"Warning", "Warning"},
    {"DateTime", "DateTime"},
    {"Web", "Web"},
    {"TextLine", "TextLine"},
    {"Alias", "Alias"},
    {"Visibility Inheritance", "Visibility Inheritance"},
};
static_assert(sizeof(kFileNames) / sizeof(kFileNames[0]) == 40);

// A registered type. A built-in type's store is made when the type is first
// asked for: an import meets a few dozen of the 112, and every manager that
// is the only one alive registers them all again.
struct Entry {
    FbxValueType type;  // the undefined type while the store is not made
    // The type's name, for the index before the store exists: a text of the
    // built-in table or of the type's store.
    const char* name;
    std::int32_t kind;
    std::uint32_t hash;  // FoldedHash of the name
};

// The process-wide registry. Not guarded: it is used from the thread that
// drives the object managers.
struct Registry {
    FbxDynArray<Entry> types;
    // Types made by Add that are not registered (a name already known, or no
    // memory to register it): their stores are still referenced by the
    // properties typed with them, so they live until the registry is
    // forgotten.
    FbxDynArray<FbxValueType> unregistered;
    // The registered names hashed case-folded (positions in `types`, -1 for
    // a free slot): a look-up compares one or two names. A type is
    // registered only once it has its slot here.
    FbxDynArray<int> hashed;
    // Where each built-in type stands in `types`; -1 for one whose name was
    // registered before it, which is then kept in `unregisteredBuiltIns`.
    int builtInAt[kBuiltInCount];
    FbxValueType unregisteredBuiltIns[kBuiltInCount];
    bool builtInsAdded = false;
};

// Every byte with bit 0x20 set: names the table's comparison finds equal
// (ASCII letters folded) hash alike, and so do a few other pairs of
// characters, which the comparison then tells apart.
constexpr std::uint32_t FoldedHash(const char* name) noexcept {
    std::uint32_t hash = 2166136261u;
    for (; *name != 0; ++name) {
        hash = (hash ^ (static_cast<unsigned char>(*name) | 0x20u)) * 16777619u;
    }
    return hash;
}

// The built-in names hashed once, when the program is built.
struct BuiltInHashes {
    std::uint32_t of[kBuiltInCount];
};
constexpr BuiltInHashes MakeBuiltInHashes() {
    BuiltInHashes hashes{};
    for (int i = 0; i < kBuiltInCount; ++i) hashes.of[i] = FoldedHash(kBuiltInTypes[i].name);
    return hashes;
}
constexpr BuiltInHashes kBuiltInHashes = MakeBuiltInHashes();

// The hashed slots of a registry that holds the built-in types alone, at
// positions 0 to 111: what entering them one by one gives, worked out when
// the program is built.
constexpr int kBuiltInSlotCount = 256;
static_assert(2 * kBuiltInCount <= kBuiltInSlotCount);
struct BuiltInSlots {
    int at[kBuiltInSlotCount];
};
constexpr BuiltInSlots MakeBuiltInSlots() {
    BuiltInSlots slots{};
    for (int& slot : slots.at) slot = -1;
    constexpr std::uint32_t mask = kBuiltInSlotCount - 1;
    for (int i = 0; i < kBuiltInCount; ++i) {
        std::uint32_t at = kBuiltInHashes.of[i] & mask;
        while (slots.at[at] != -1) at = (at + 1) & mask;
        slots.at[at] = i;
    }
    return slots;
}
constexpr BuiltInSlots kBuiltInSlots = MakeBuiltInSlots();

void PlaceHashed(Registry& registry, int position) noexcept {
    const std::uint32_t mask = static_cast<std::uint32_t>(registry.hashed.Count() - 1);
    std::uint32_t at = registry.types[position].hash & mask;
    while (registry.hashed[static_cast<int>(at)] != -1) at = (at + 1) & mask;
    registry.hashed[static_cast<int>(at)] = position;
}

// Enters the newest type of `types`, growing the slots to keep them at most
// half full. False, with the slots as they were, when they cannot grow.
[[nodiscard]] bool HashNewest(Registry& registry) noexcept {
    const int count = registry.types.Count();
    if (count * 2 > registry.hashed.Count()) {
        int size = 256;
        while (size < count * 2) size *= 2;
        FbxDynArray<int> grown;
        if (!grown.Resize(size)) return false;
        for (int& slot : grown) slot = -1;
        registry.hashed.Swap(grown);
        for (int position = 0; position < count; ++position) PlaceHashed(registry, position);
        return true;
    }
    PlaceHashed(registry, count - 1);
    return true;
}

// The position of the registered type of that name; -1 when none has it.
int HashedPosition(const Registry& registry, const char* name) noexcept {
    if (registry.hashed.IsEmpty()) return -1;
    const std::uint32_t mask = static_cast<std::uint32_t>(registry.hashed.Count() - 1);
    const std::uint32_t hash = FoldedHash(name);
    for (std::uint32_t at = hash & mask;; at = (at + 1) & mask) {
        const int position = registry.hashed[static_cast<int>(at)];
        if (position == -1) return -1;
        const Entry& entry = registry.types[position];
        if (entry.hash != hash) continue;
        // Callers mostly spell a name as it was registered, often with the
        // very same text: the case-blind comparison is for the rest.
        if (entry.name == name || std::strcmp(entry.name, name) == 0 ||
            FbxCompareTableKeys(entry.name, name, false) == 0) {
            return position;
        }
    }
}

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The registered type at a position, its store made on first need; the
// undefined type when the store cannot be made.
FbxValueType TypeAt(Registry& registry, int position) noexcept {
    Entry& entry = registry.types[position];
    if (!entry.type.IsValid()) entry.type = FbxValueType(entry.name, entry.kind);
    return entry.type;
}

constexpr bool SameText(const char* a, const char* b) {
    for (; *a != 0 || *b != 0; ++a, ++b) {
        if (*a != *b) return false;
    }
    return true;
}

constexpr int BuiltInIndex(const char* name) {
    for (int i = 0; i < kBuiltInCount; ++i) {
        if (SameText(kBuiltInTypes[i].name, name)) return i;
    }
    return -1;
}

// The built-in type of each kind and the one of each file-name pair, by
// index in the built-in table.
struct BuiltInIndexes {
    int ofKind[FbxValueKind::kCount];
    int ofFileName[sizeof(kFileNames) / sizeof(kFileNames[0])];
};
constexpr BuiltInIndexes MakeBuiltInIndexes() {
    BuiltInIndexes indexes{};
    for (int kind = 0; kind < FbxValueKind::kCount; ++kind) {
        const char* name = kKindTypeNames[kind];
        indexes.ofKind[kind] = name != nullptr ? BuiltInIndex(name) : -1;
    }
    for (int i = 0; i < static_cast<int>(sizeof(kFileNames) / sizeof(kFileNames[0])); ++i) {
        indexes.ofFileName[i] = BuiltInIndex(kFileNames[i].type);
    }
    return indexes;
}
constexpr BuiltInIndexes kIndexes = MakeBuiltInIndexes();
static_assert(kIndexes.ofKind[FbxValueKind::kCount - 1] >= 0);

FbxValueType BuiltInAt(int index) {
    Registry& registry = TheRegistry();
    if (!registry.builtInsAdded) return FbxValueType();
    const int position = registry.builtInAt[index];
    return position >= 0 ? TypeAt(registry, position) : registry.unregisteredBuiltIns[index];
}

// Whether a type is the built-in one at an index, without making the
// built-in's store: a built-in not made yet is no type a caller holds.
// Before any registration every built-in is the undefined type.
bool IsBuiltIn(const FbxValueType& type, int index) {
    const Registry& registry = TheRegistry();
    if (!registry.builtInsAdded) return !type.IsValid();
    const int position = registry.builtInAt[index];
    const FbxValueType& builtIn = position >= 0 ? registry.types[position].type
                                                : registry.unregisteredBuiltIns[index];
    return builtIn.IsValid() && builtIn == type;
}

std::int32_t BuiltInKind(int index) {
    return TheRegistry().builtInsAdded ? kBuiltInTypes[index].kind : 0;
}

}  // namespace

// ---- FbxValueType ----

FbxValueType::FbxValueType(const char* name, std::int32_t kind) {
    store_ = FbxPropertyStore::MakeRoot(name, kind);
    id_ = store_ != nullptr ? 0 : -1;
}

FbxValueType FbxValueType::FromBase(const char* name, const FbxValueType& base) {
    return OfStore(FbxPropertyStore::MakeTyped(name, base.Store()));
}

FbxValueType FbxValueType::OfStore(FbxPropertyStore* store) noexcept {
    FbxValueType type;
    if (store != nullptr) {
        type.store_ = store;
        type.id_ = 0;
    }
    return type;
}

std::int32_t FbxValueType::KindOf() const { return IsValid() ? store_->Kind(id_) : 0; }

const char* FbxValueType::NameText() const { return IsValid() ? store_->Name(id_) : ""; }

void FbxValueType::Destroy() {
    FbxPropertyStore::Destroy(store_);
    *this = FbxValueType();
}

FbxValueType FbxValueType::ForKind(std::int32_t kind) {
    if (!FbxValueKind::IsDefined(kind) || kIndexes.ofKind[kind] < 0) return FbxValueType();
    return BuiltInAt(kIndexes.ofKind[kind]);
}

const char* FbxValueType::FileTypeName() const {
    constexpr int kPairs = static_cast<int>(sizeof(kFileNames) / sizeof(kFileNames[0]));
    for (int i = 0; i < kPairs; ++i) {
        if (IsBuiltIn(*this, kIndexes.ofFileName[i])) return kFileNames[i].name;
    }
    const std::int32_t kind = KindOf();
    for (int i = 0; i < kPairs; ++i) {
        if (BuiltInKind(kIndexes.ofFileName[i]) == kind) return kFileNames[i].name;
    }
    return "unknown";
}

// ---- FbxValueTypeRegistry ----

namespace {

// Enters a type into the registry, its store made already or not; false
// when there is no memory to do so.
[[nodiscard]] bool Register(Registry& registry, const Entry& entry) {
    if (!registry.types.Append(entry)) return false;
    if (HashNewest(registry)) return true;
    registry.types.RemoveLast();
    return false;
}

// A type made now that is not registered; kept so that it is freed with the
// registry.
FbxValueType KeepUnregistered(Registry& registry, FbxValueType type) {
    if (!registry.unregistered.Append(type)) {
        // Nowhere to keep it: a type nobody could free is not handed out.
        type.Destroy();
    }
    return type;
}

}  // namespace

FbxValueType FbxValueTypeRegistry::Add(const char* name, std::int32_t kind) {
    FbxValueType type(name, kind);
    if (!type.IsValid()) return type;
    Registry& registry = TheRegistry();
    if (!ByName(name).IsValid() &&
        Register(registry, Entry{type, type.NameText(), kind, FoldedHash(name)})) {
        return type;
    }
    return KeepUnregistered(registry, type);
}

void FbxValueTypeRegistry::AddBuiltIns() {
    Registry& registry = TheRegistry();
    // The built-in names differ from each other even without regard to
    // case, so into an empty registry they go without a look-up each, and
    // their hashed slots are known beforehand.
    const bool empty = registry.types.IsEmpty() && registry.unregistered.IsEmpty();
    registry.builtInsAdded = true;
    if (empty && registry.types.Reserve(kBuiltInCount) &&
        registry.hashed.Resize(kBuiltInSlotCount)) {
        for (int i = 0; i < kBuiltInCount; ++i) {
            const BuiltInType& builtIn = kBuiltInTypes[i];
            (void)registry.types.Append(
                Entry{FbxValueType(), builtIn.name, builtIn.kind, kBuiltInHashes.of[i]});
            registry.builtInAt[i] = i;
            registry.unregisteredBuiltIns[i] = FbxValueType();
        }
        for (int slot = 0; slot < kBuiltInSlotCount; ++slot) {
            registry.hashed[slot] = kBuiltInSlots.at[slot];
        }
        return;
    }
    // Room for them all at once; without it the array grows as it goes.
    (void)registry.types.Reserve(registry.types.Count() + kBuiltInCount);
    for (int i = 0; i < kBuiltInCount; ++i) {
        const BuiltInType& builtIn = kBuiltInTypes[i];
        registry.builtInAt[i] = -1;
        registry.unregisteredBuiltIns[i] = FbxValueType();
        if (empty || !ByName(builtIn.name).IsValid()) {
            const Entry entry{FbxValueType(), builtIn.name, builtIn.kind, kBuiltInHashes.of[i]};
            if (Register(registry, entry)) {
                registry.builtInAt[i] = registry.types.Count() - 1;
                continue;
            }
        }
        FbxValueType type(builtIn.name, builtIn.kind);
        if (type.IsValid()) registry.unregisteredBuiltIns[i] = KeepUnregistered(registry, type);
    }
}

FbxValueType FbxValueTypeRegistry::ByName(const char* name) {
    if (name == nullptr) return FbxValueType();
    Registry& registry = TheRegistry();
    const int position = HashedPosition(registry, name);
    if (position >= 0) return TypeAt(registry, position);
    for (const Alias& alias : kAliases) {
        if (std::strcmp(alias.alias, name) != 0) continue;
        const int target = HashedPosition(registry, alias.type);
        return target >= 0 ? TypeAt(registry, target) : FbxValueType();
    }
    return FbxValueType();
}

int FbxValueTypeRegistry::Count() noexcept { return TheRegistry().types.Count(); }

FbxValueType FbxValueTypeRegistry::At(int index) noexcept {
    Registry& registry = TheRegistry();
    return index >= 0 && index < registry.types.Count() ? TypeAt(registry, index)
                                                        : FbxValueType();
}

void FbxValueTypeRegistry::Forget() noexcept {
    Registry& registry = TheRegistry();
    for (Entry& entry : registry.types) entry.type.Destroy();
    for (FbxValueType& type : registry.unregistered) type.Destroy();
    registry.types.Release();
    registry.unregistered.Release();
    registry.hashed.Release();
    registry.builtInsAdded = false;
}

}  // namespace rezida
