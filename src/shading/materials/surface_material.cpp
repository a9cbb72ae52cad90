/*
 * Builds the properties of the three material classes from three tables, one per class, and maps
 * file numbers and texture kinds to property names. Each BuildProperties calls its parent's first
 * and then adds its own table, so a Phong material passes through all three. The classes share one
 * properties_ array, in which the tables occupy consecutive slots, and this is checked at compile
 * time. The Lambert and Phong builds end by writing their own shading model text, the last writer
 * being the most derived class.
 */
#include "shading/materials/surface_material.h"

#include <cstdint>
#include <iterator>
#include <span>

#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxSurfaceMaterialProperty;
using K = FbxValueKind;

// Here the flag itself fills the flags column; a row that leaves the column out is not animatable.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// The text default is the fourth member of a row's default, after three numbers, hence the zeros
// in front of it.
constexpr FbxPropertyRow kMaterialRows[] = {
    {P::kShadingModel, "ShadingModel", "KString", K::kKString,
     {0, 0, 0, FbxSurfaceMaterial::kDefaultShadingModel}},
    {P::kMultiLayer, "MultiLayer", "Bool", K::kBool},
};

// clang-format off
constexpr FbxPropertyRow kLambertRows[] = {
    {P::kEmissiveColor, "EmissiveColor", "Color", K::kVector, {}, A},
    {P::kEmissiveFactor, "EmissiveFactor", "Number", K::kNumber, {1}, A},
    {P::kAmbientColor, "AmbientColor", "Color", K::kVector, {0.2, 0.2, 0.2}, A},
    {P::kAmbientFactor, "AmbientFactor", "Number", K::kNumber, {1}, A},
    {P::kDiffuseColor, "DiffuseColor", "Color", K::kVector, {0.8, 0.8, 0.8}, A},
    {P::kDiffuseFactor, "DiffuseFactor", "Number", K::kNumber, {1}, A},
    // Bump and normal maps are directions, not colours.
    {P::kBump, "Bump", "Vector", K::kVector},
    {P::kNormalMap, "NormalMap", "Vector", K::kVector},
    {P::kBumpFactor, "BumpFactor", "Number", K::kNumber, {1}},
    {P::kTransparentColor, "TransparentColor", "Color", K::kVector, {}, A},
    // The one factor that starts at 0: a new material is opaque.
    {P::kTransparencyFactor, "TransparencyFactor", "Number", K::kNumber, {}, A},
    {P::kDisplacementColor, "DisplacementColor", "Color", K::kVector},
    {P::kDisplacementFactor, "DisplacementFactor", "Number", K::kNumber, {1}},
    {P::kVectorDisplacementColor, "VectorDisplacementColor", "Color", K::kVector},
    {P::kVectorDisplacementFactor, "VectorDisplacementFactor", "Number", K::kNumber, {1}},
};

// These rows take slots 17 to 21, after the 2 material rows and the 15 Lambert rows.
constexpr FbxPropertyRow kPhongRows[] = {
    {P::kSpecularColor, "SpecularColor", "Color", K::kVector, {0.2, 0.2, 0.2}, A},
    {P::kSpecularFactor, "SpecularFactor", "Number", K::kNumber, {1}, A},
    {P::kShininessExponent, "ShininessExponent", "Number", K::kNumber, {20}, A},
    {P::kReflectionColor, "ReflectionColor", "Color", K::kVector, {}, A},
    {P::kReflectionFactor, "ReflectionFactor", "Number", K::kNumber, {1}, A},
};
// clang-format on

constexpr bool TablesFollowSlots() {
    // The counter runs on across the tables: material rows have to hold slots 0 and 1, Lambert
    // rows 2 to 16 and Phong rows 17 to 21. A gap, a duplicate or a swapped pair fails at the
    // first row that differs.
    int slot = 0;
    for (const std::span<const FbxPropertyRow> table :
         {std::span<const FbxPropertyRow>(kMaterialRows),
          std::span<const FbxPropertyRow>(kLambertRows),
          std::span<const FbxPropertyRow>(kPhongRows)}) {
        for (const FbxPropertyRow& row : table) {
            if (row.slot != slot++) return false;
        }
    }
    // Catches rows missing at the very end, which no comparison above would notice: without
    // kReflectionFactor the counter would stop at 21 instead of 22.
    return slot == FbxSurfaceMaterial::kPropertyCount;
}

// The names in the order the file formats number them.
// clang-format off
constexpr const char* kNames[] = {
    "ShadingModel", "MultiLayer", "EmissiveColor", "EmissiveFactor", "AmbientColor",
    "AmbientFactor", "DiffuseColor", "DiffuseFactor", "SpecularColor", "SpecularFactor",
    "ShininessExponent", "Bump", "NormalMap", "BumpFactor", "TransparentColor",
    "TransparencyFactor", "ReflectionColor", "ReflectionFactor", "DisplacementColor",
    "DisplacementFactor", "VectorDisplacementColor", "VectorDisplacementFactor",
    FbxSurfaceMaterial::kDefaultShadingModel,
};
// clang-format on

// The property fed by each texture kind, from kind 14 on. "BumpFactor" and
// the two displacement factors take no texture.
constexpr int kFirstTextureKind = 14;
// The entries are positions in kNames, not property slots: "SpecularColor" is 8 there but slot 17
// in the enum. The first entry serves kind 14, where 6 is "DiffuseColor". Note that the normal map
// (12) comes before the bump (11).
constexpr int kTextureNameIndex[] = {6, 7, 2, 3, 4, 5, 8, 9, 10, 12, 11, 14, 15, 16, 17, 18, 20};

// The closing write of a shading model class's build, forced or not: with
// the equality check, so the template's own text is inherited, not copied.
bool WriteShadingModel(const FbxPropertyRef& property, const char* model) {
    // A handle that is not usable has no property behind it to write, so the caller gets false.
    if (!property.IsUsable()) return false;
    const FbxCharString text(model);
    return property.WriteValue(&text, K::kKString, true);
}

}  // namespace

static_assert(TablesFollowSlots(), "the rows follow FbxSurfaceMaterialProperty");
// 22 property names and the default shading model text. Inserting a name also shifts the positions
// that kTextureNameIndex refers to.
static_assert(std::size(kNames) == 23);
// One entry for each of the kinds 14 to 30.
static_assert(std::size(kTextureNameIndex) == 17);

// ---- FbxSurfaceMaterial ----

FbxClassInfo* FbxSurfaceMaterial::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SurfaceMaterial);
}

FbxClassInfo* FbxSurfaceMaterial::ClassIdOf() const { return StaticClassId(); }

FbxSurfaceMaterial* FbxSurfaceMaterial::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSurfaceMaterial>(manager, name);
}

FbxSurfaceMaterial* FbxSurfaceMaterial::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSurfaceMaterial>(container, name);
}

// Fills slots 0 and 1 only; on a plain material the remaining handles keep their initial state.
void FbxSurfaceMaterial::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kMaterialRows, properties_, forceSet);
}

const char* FbxSurfaceMaterial::PropertyNameAt(int index) noexcept {
    return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : nullptr;
}

// Two steps: the kind gives a position in kTextureNameIndex, and the entry there a position in
// kNames. Kind 30 gives 16, then 20, which is "VectorDisplacementColor"; kinds 13 and 31 give -1
// and 17, both outside the table, and so null.
const char* FbxSurfaceMaterial::PropertyForTextureKind(int kind) noexcept {
    const int index = kind - kFirstTextureKind;
    if (index < 0 || index >= static_cast<int>(std::size(kTextureNameIndex))) return nullptr;
    return kNames[kTextureNameIndex[index]];
}

// The class id decides first, then the C++ type: an object whose id derives from the material
// class but whose C++ type does not still gives null.
FbxSurfaceMaterial* FbxCastToSurfaceMaterial(FbxObject* object) {
    if (object == nullptr ||
        !FbxClassInfo::DerivesFrom(object->StoredClassId(), FbxSurfaceMaterial::StaticClassId())) {
        return nullptr;
    }
    return dynamic_cast<FbxSurfaceMaterial*>(object);
}

// ---- FbxSurfaceLambert ----

FbxClassInfo* FbxSurfaceLambert::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SurfaceLambert);
}

FbxClassInfo* FbxSurfaceLambert::ClassIdOf() const { return StaticClassId(); }

FbxSurfaceLambert* FbxSurfaceLambert::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSurfaceLambert>(manager, name);
}

FbxSurfaceLambert* FbxSurfaceLambert::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSurfaceLambert>(container, name);
}

// The shading model is written last because the material rows, built first, declare that property
// with the default text.
void FbxSurfaceLambert::BuildProperties(bool forceSet) {
    FbxSurfaceMaterial::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kLambertRows, properties_, forceSet);
    (void)RestoreShadingModel();
}

bool FbxSurfaceLambert::RestoreShadingModel() {
    return WriteShadingModel(Property(P::kShadingModel), "Lambert");
}

// ---- FbxSurfacePhong ----

FbxClassInfo* FbxSurfacePhong::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SurfacePhong);
}

FbxClassInfo* FbxSurfacePhong::ClassIdOf() const { return StaticClassId(); }

FbxSurfacePhong* FbxSurfacePhong::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSurfacePhong>(manager, name);
}

FbxSurfacePhong* FbxSurfacePhong::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSurfacePhong>(container, name);
}

// The Lambert build has already written "Lambert" by the time it returns, so the text has to be
// written again here, after the parent's call, for "Phong" to stand.
void FbxSurfacePhong::BuildProperties(bool forceSet) {
    FbxSurfaceLambert::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kPhongRows, properties_, forceSet);
    (void)RestoreShadingModel();
}

// Hides the Lambert method of the same name and is not virtual: a call through an
// FbxSurfaceLambert pointer or from the Lambert's own build writes "Lambert", even on a Phong
// object.
bool FbxSurfacePhong::RestoreShadingModel() {
    return WriteShadingModel(Property(P::kShadingModel), "Phong");
}

}  // namespace rezida
