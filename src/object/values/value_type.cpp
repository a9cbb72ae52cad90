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

// The process-wide registry. Not guarded: it is used from the thread that
// drives the object managers.
struct Registry {
    FbxDynArray<FbxValueType> types;
    // Types made by Add that are not registered (a name already known, or no
    // memory to register it): their stores are still referenced by the
    // properties typed with them, so they live until the registry is
    // forgotten.
    FbxDynArray<FbxValueType> unregistered;
    // The registered names hashed case-folded (positions in `types`, -1 for
    // a free slot): a look-up compares one or two names. A type is
    // registered only once it has its slot here.
    FbxDynArray<int> hashed;
    FbxValueType builtIns[kBuiltInCount];
    FbxValueType kinds[FbxValueKind::kCount];
};

// ASCII letters folded as the table's comparison folds them.
std::uint32_t FoldedHash(const char* name) noexcept {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
        const unsigned char folded = *c >= 'A' && *c <= 'Z' ? *c + ('a' - 'A') : *c;
        hash = (hash ^ folded) * 16777619u;
    }
    return hash;
}

void PlaceHashed(Registry& registry, int position) noexcept {
    const std::uint32_t mask = static_cast<std::uint32_t>(registry.hashed.Count() - 1);
    std::uint32_t at = FoldedHash(registry.types[position].NameText()) & mask;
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
    for (std::uint32_t at = FoldedHash(name) & mask;; at = (at + 1) & mask) {
        const int position = registry.hashed[static_cast<int>(at)];
        if (position == -1) return -1;
        if (FbxCompareTableKeys(registry.types[position].NameText(), name, false) == 0) {
            return position;
        }
    }
}

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

int BuiltInIndex(const char* name) {
    for (int i = 0; i < kBuiltInCount; ++i) {
        if (std::strcmp(kBuiltInTypes[i].name, name) == 0) return i;
    }
    return -1;
}

FbxValueType BuiltIn(const char* name) {
    const int index = BuiltInIndex(name);
    return index >= 0 ? TheRegistry().builtIns[index] : FbxValueType();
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
    if (!FbxValueKind::IsDefined(kind)) return FbxValueType();
    return TheRegistry().kinds[kind];
}

const char* FbxValueType::FileTypeName() const {
    for (const FileName& entry : kFileNames) {
        if (BuiltIn(entry.type) == *this) return entry.name;
    }
    const std::int32_t kind = KindOf();
    for (const FileName& entry : kFileNames) {
        if (BuiltIn(entry.type).KindOf() == kind) return entry.name;
    }
    return "unknown";
}

// ---- FbxValueTypeRegistry ----

namespace {

// Add, told whether the name may be registered already.
FbxValueType AddType(const char* name, std::int32_t kind, bool mayBeKnown) {
    FbxValueType type(name, kind);
    if (!type.IsValid()) return type;
    Registry& registry = TheRegistry();
    if (!mayBeKnown || !FbxValueTypeRegistry::ByName(name).IsValid()) {
        if (registry.types.Append(type)) {
            if (HashNewest(registry)) return type;
            registry.types.RemoveLast();
        }
    }
    if (!registry.unregistered.Append(type)) {
        // Nowhere to keep it: a type nobody could free is not handed out.
        type.Destroy();
    }
    return type;
}

}  // namespace

FbxValueType FbxValueTypeRegistry::Add(const char* name, std::int32_t kind) {
    return AddType(name, kind, true);
}

void FbxValueTypeRegistry::AddBuiltIns() {
    Registry& registry = TheRegistry();
    // The built-in names differ from each other even without regard to
    // case, so into an empty registry they go without a look-up each.
    const bool empty = registry.types.IsEmpty() && registry.unregistered.IsEmpty();
    for (int i = 0; i < kBuiltInCount; ++i) {
        registry.builtIns[i] = AddType(kBuiltInTypes[i].name, kBuiltInTypes[i].kind, !empty);
    }
    for (std::int32_t kind = 1; kind < FbxValueKind::kCount; ++kind) {
        registry.kinds[kind] = BuiltIn(kKindTypeNames[kind]);
    }
}

FbxValueType FbxValueTypeRegistry::ByName(const char* name) {
    if (name == nullptr) return FbxValueType();
    const Registry& registry = TheRegistry();
    const int position = HashedPosition(registry, name);
    if (position >= 0) return registry.types[position];
    for (const Alias& alias : kAliases) {
        if (std::strcmp(alias.alias, name) != 0) continue;
        const int target = HashedPosition(registry, alias.type);
        return target >= 0 ? registry.types[target] : FbxValueType();
    }
    return FbxValueType();
}

int FbxValueTypeRegistry::Count() noexcept { return TheRegistry().types.Count(); }

FbxValueType FbxValueTypeRegistry::At(int index) noexcept {
    Registry& registry = TheRegistry();
    return index >= 0 && index < registry.types.Count() ? registry.types[index] : FbxValueType();
}

void FbxValueTypeRegistry::Forget() noexcept {
    Registry& registry = TheRegistry();
    for (FbxValueType& type : registry.types) type.Destroy();
    for (FbxValueType& type : registry.unregistered) type.Destroy();
    registry.types.Release();
    registry.unregistered.Release();
    registry.hashed.Release();
    for (FbxValueType& type : registry.builtIns) type = FbxValueType();
    for (FbxValueType& type : registry.kinds) type = FbxValueType();
}

}  // namespace rezida
