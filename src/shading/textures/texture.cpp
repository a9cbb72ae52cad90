/*
 * Describes how a texture is mapped, wrapped, blended and placed, partly in properties built from
 * a table of rows and partly in plain members. The mapping type and planar normal live in both:
 * the setters change the member and then the "CurrentMappingType" property, and OnPropertyEvent
 * turns a written index back into members, so a write made straight to the property reaches them
 * too. ResetMembers touches the plain members alone. Derived textures build on the copy, reset and
 * equality given here.
 */
#include "shading/textures/texture.h"

#include <iterator>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxTextureProperty;
using K = FbxValueKind;

// A name's position is the index "TextureTypeUse" holds, and kIndexUse lists the uses in the same
// order, so a name inserted in the middle would shift the meaning of stored values. The null
// closes the list.
constexpr const char* kUses[] = {
    "Color",     "Spherical Reflection Map", "Sphere Map", "Shadow Map",
    "Light Map", "Bump Map (NormalMap)",     nullptr};
constexpr const char* kMappings[] = {"None",       "UV",        "Z",           "X",
                                     "Y",          "Spherical", "Cylindrical", "Environment",
                                     "Projection", "Box",       "Face",        nullptr};
constexpr const char* kWrapModes[] = {"Repeat", "Clamp", nullptr};
constexpr const char* kBlendModes[] = {"Translucent", "Additive", "Modulate", "Modulate2", nullptr};

// Carried by the rows for texture alpha, translation, rotation and scaling; the other rows are
// built without it.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kTextureTypeUse, "TextureTypeUse", "Enum", K::kEnum, {}, 0, kUses},
    {P::kTextureAlpha, "Texture alpha", "Number", K::kNumber, {1}, A},
    {P::kCurrentMappingType, "CurrentMappingType", "Enum", K::kEnum, {}, 0, kMappings},
    {P::kWrapModeU, "WrapModeU", "Enum", K::kEnum, {}, 0, kWrapModes},
    {P::kWrapModeV, "WrapModeV", "Enum", K::kEnum, {}, 0, kWrapModes},
    {P::kUVSwap, "UVSwap", "Bool", K::kBool},
    {P::kPremultiplyAlpha, "PremultiplyAlpha", "Bool", K::kBool, {1}},
    {P::kTranslation, "Translation", "Vector", K::kVector, {}, A},
    {P::kRotation, "Rotation", "Vector", K::kVector, {}, A},
    {P::kScaling, "Scaling", "Vector", K::kVector, {1, 1, 1}, A},
    {P::kTextureRotationPivot, "TextureRotationPivot", "Vector", K::kVector},
    {P::kTextureScalingPivot, "TextureScalingPivot", "Vector", K::kVector},
    {P::kCurrentTextureBlendMode, "CurrentTextureBlendMode", "Enum", K::kEnum, {1}, 0, kBlendModes},
    {P::kUVSet, "UVSet", "KString", K::kKString, {.text = "default"}},
};
// clang-format on
static_assert(std::size(kRows) == FbxTexture::kPropertyCount);
// The handles are looked up by enum value, so a row out of place would make accessors work on
// another property. Count and order are therefore checked when compiling.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxTextureProperty");

// "TextureTypeUse" index of each use; any other use is written as 0.
constexpr int kUseIndex[] = {0, 3, 4, 1, 2, 5};
// The use of each index.
constexpr FbxTextureUse kIndexUse[] = {
    kTextureUseStandard,           kTextureUseSphericalReflexionMap,
    kTextureUseSphereReflexionMap, kTextureUseShadowMap,
    kTextureUseLightMap,           kTextureUseBumpNormalMap};

// The "CurrentMappingType" index files carry for a mapping; -1 when planar
// mapping has no valid normal (nothing is written then).
int MappingIndex(FbxTextureMappingType type, FbxTexturePlanarNormal normal) {
    // These numbers and the switch in OnPropertyEvent are inverses and must be changed together.
    // Planar mapping with normal Y gives 3, for instance, and 3 read back gives planar and Y.
    switch (type) {
        case kMappingUV:
            return 0;
        case kMappingPlanar:
            switch (normal) {
                case kPlanarNormalZ:
                    return 1;
                case kPlanarNormalX:
                    return 2;
                case kPlanarNormalY:
                    return 3;
            }
            // Reached only when the normal is none of the three enumerators; WriteMappingIndex
            // ignores the negative result.
            return -1;
        case kMappingSpherical:
            return 4;
        case kMappingCylindrical:
            return 5;
        case kMappingEnvironment:
            return 6;
        case kMappingBox:
            return 8;
        case kMappingFace:
            return 9;
        case kMappingNone:
            break;
    }
    // No mapping, or a type outside the enum, is written as 10, which the event handler reads back
    // as kMappingNone through its default case.
    return 10;
}

bool IsNameTail(char c) {
    // Compared by character value and not through the C character functions, so the result does
    // not depend on the locale and negative char values do no harm.
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

}  // namespace

FbxClassInfo* FbxTexture::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Texture);
}

FbxClassInfo* FbxTexture::ClassIdOf() const { return StaticClassId(); }

FbxTexture* FbxTexture::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxTexture>(manager, name);
}

FbxTexture* FbxTexture::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxTexture>(container, name);
}

void FbxTexture::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

bool FbxTexture::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    // Comes after the base initialisation and ignores cloneSource, so a clone's plain members
    // start from the initial values as well.
    ResetMembers();
    return result;
}

void FbxTexture::ResetMembers() noexcept {
    alphaSource_ = kAlphaSourceNone;
    cropping_[0] = cropping_[1] = cropping_[2] = cropping_[3] = 0;
    mappingType_ = kMappingUV;
    // The normal is remembered even while the mapping is not planar. On a freshly reset texture,
    // SetMappingType(kMappingPlanar) therefore writes index 2, the one for X.
    planarNormal_ = kPlanarNormalX;
    modelUVScaling_ = FbxVec2(1.0, 1.0);
    modelUVTranslation_ = FbxVec2(0.0, 0.0);
}

// InitStorage calls ResetMembers and not this virtual method, so an override, such as the one that
// also empties a block, does not run from the base initialisation.
void FbxTexture::ResetParameters() { ResetMembers(); }

FbxObject& FbxTexture::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* texture = dynamic_cast<const FbxTexture*>(&other);
    if (texture == nullptr) return *this;
    // The base copy goes first. Should it raise value-set events, OnPropertyEvent may rewrite the
    // mapping members, and the direct assignments below then have the last word.
    FbxObject::CopyFromPeer(other);
    alphaSource_ = texture->alphaSource_;
    mappingType_ = texture->mappingType_;
    planarNormal_ = texture->planarNormal_;
    modelUVScaling_ = texture->modelUVScaling_;
    modelUVTranslation_ = texture->modelUVTranslation_;
    return *this;
}

bool FbxTexture::OnPropertyEvent(int eventType, const FbxPropertyRef& property) {
    // Only the planar cases touch planarNormal_, so a chosen normal survives a change to UV
    // mapping and back.
    if (eventType == kPropertyValueSet && property == Property(P::kCurrentMappingType)) {
        switch (property.GetInteger()) {
            case 0:
                mappingType_ = kMappingUV;
                break;
            case 1:
                mappingType_ = kMappingPlanar;
                planarNormal_ = kPlanarNormalZ;
                break;
            case 2:
                mappingType_ = kMappingPlanar;
                planarNormal_ = kPlanarNormalX;
                break;
            case 3:
                mappingType_ = kMappingPlanar;
                planarNormal_ = kPlanarNormalY;
                break;
            case 4:
                mappingType_ = kMappingSpherical;
                break;
            case 5:
                mappingType_ = kMappingCylindrical;
                break;
            case 6:
                mappingType_ = kMappingEnvironment;
                break;
            case 8:
                mappingType_ = kMappingBox;
                break;
            case 9:
                mappingType_ = kMappingFace;
                break;
            default:
                // "Projection" (7), "Face" (10) and anything a file may hold
                // beyond the list.
                mappingType_ = kMappingNone;
                break;
        }
    }
    // The base class receives every event, handled above or not, and supplies the result.
    return FbxObject::OnPropertyEvent(eventType, property);
}

void FbxTexture::SetCropping(std::int32_t first, std::int32_t second, std::int32_t third,
                             std::int32_t fourth) noexcept {
    cropping_[0] = first;
    cropping_[1] = second;
    cropping_[2] = third;
    cropping_[3] = fourth;
}

void FbxTexture::WriteMappingIndex(int index) {
    // A negative index means there is nothing to write: the member keeps its new value and the
    // property its old one.
    if (index < 0) return;
    const std::int32_t value = index;
    (void)Property(P::kCurrentMappingType).WriteValue(&value, FbxValueKind::kEnum, true);
}

void FbxTexture::SetMappingType(FbxTextureMappingType type) {
    // The member is set before the property. If the write comes back as an event, the index leads
    // to the same type again: box gives 8, and 8 gives box.
    mappingType_ = type;
    WriteMappingIndex(MappingIndex(type, planarNormal_));
}

void FbxTexture::SetPlanarMappingNormal(FbxTexturePlanarNormal normal) {
    planarNormal_ = normal;
    // The index depends on the normal only for planar mapping. For other types the normal is just
    // stored, and is used when the type next becomes planar.
    if (mappingType_ == kMappingPlanar) WriteMappingIndex(MappingIndex(kMappingPlanar, normal));
}

bool FbxTexture::SetTextureUse(FbxTextureUse use) {
    // The range test guards the table lookup. A use of 1 writes index 3, while a use of 9 writes
    // 0.
    const std::int32_t index = use >= 0 && use <= 5 ? kUseIndex[use] : 0;
    return Property(P::kTextureTypeUse).WriteValue(&index, FbxValueKind::kEnum, true);
}

FbxTextureUse FbxTexture::TextureUse() const {
    const int index = Property(P::kTextureTypeUse).GetInteger();
    // Index 0 and any index outside the table read as the standard use, so an unexpected stored
    // value cannot reach past kIndexUse.
    return index >= 1 && index <= 5 ? kIndexUse[index] : kTextureUseStandard;
}

bool FbxTexture::SetSwapUV(bool swap) {
    return Property(P::kUVSwap).WriteValue(&swap, FbxValueKind::kBool, true);
}

bool FbxTexture::SwapUV() const { return Property(P::kUVSwap).GetBool(); }

bool FbxTexture::SetPremultipliedAlpha(bool premultiplied) {
    return Property(P::kPremultiplyAlpha).WriteValue(&premultiplied, FbxValueKind::kBool, true);
}

bool FbxTexture::PremultipliedAlpha() const { return Property(P::kPremultiplyAlpha).GetBool(); }

bool FbxTexture::SetWrapMode(int u, int v) {
    const std::int32_t first = u;
    const std::int32_t second = v;
    (void)Property(P::kWrapModeU).WriteValue(&first, FbxValueKind::kEnum, true);
    return Property(P::kWrapModeV).WriteValue(&second, FbxValueKind::kEnum, true);
}

int FbxTexture::WrapModeU() const { return Property(P::kWrapModeU).GetInteger(); }

int FbxTexture::WrapModeV() const { return Property(P::kWrapModeV).GetInteger(); }

bool FbxTexture::SetBlendMode(int mode) {
    const std::int32_t value = mode;
    return Property(P::kCurrentTextureBlendMode).WriteValue(&value, FbxValueKind::kEnum, true);
}

int FbxTexture::BlendMode() const { return Property(P::kCurrentTextureBlendMode).GetInteger(); }

bool FbxTexture::SetDefaultAlpha(double alpha) {
    return Property(P::kTextureAlpha).WriteValue(&alpha, FbxValueKind::kNumber, true);
}

double FbxTexture::DefaultAlpha() const { return Property(P::kTextureAlpha).GetDouble(); }

void FbxTexture::SetTranslation(double u, double v) {
    const FbxVec3 value(u, v, 0.0);
    (void)Property(P::kTranslation).WriteValue(&value, FbxValueKind::kVector, true);
}

void FbxTexture::SetRotation(double u, double v, double w) {
    const FbxVec3 value(u, v, w);
    (void)Property(P::kRotation).WriteValue(&value, FbxValueKind::kVector, true);
}

void FbxTexture::SetScale(double u, double v) {
    // The third component is 1, the neutral factor, where SetTranslation puts 0; both agree with
    // the defaults in kRows.
    const FbxVec3 value(u, v, 1.0);
    (void)Property(P::kScaling).WriteValue(&value, FbxValueKind::kVector, true);
}

namespace {

FbxVec4 WithUnitW(const FbxPropertyRef& property) {
    const FbxVec3 value = property.GetVec3();
    // The property holds three components; the fourth is always 1 here, and Equals does not
    // compare it.
    return FbxVec4(value.x(), value.y(), value.z(), 1.0);
}

}  // namespace

FbxVec4 FbxTexture::TranslationVector() const { return WithUnitW(Property(P::kTranslation)); }

FbxVec4 FbxTexture::RotationVector() const { return WithUnitW(Property(P::kRotation)); }

FbxVec4 FbxTexture::ScalingVector() const { return WithUnitW(Property(P::kScaling)); }

FbxCharString FbxTexture::NormalisedName(const char* name) {
    if (name == nullptr) return FbxCharString();
    FbxCharString text(name);
    // Trailing digits and blanks are cut, so "Wood 12" loses "2", "1" and the space and becomes
    // "Wood". Digits inside a name stay, as in "a1b". A name made only of digits becomes empty,
    // where the length test stops the loop.
    int length = text.Length();
    while (length > 0 && IsNameTail(text.Text()[length - 1])) --length;
    return text.Head(length);
}

bool FbxTexture::Equals(const FbxTexture& other) const {
    // Names are compared without their numbering, so "Wood" and "Wood 2" pass this test.
    if (!NormalisedName(NameText()).Equals(NormalisedName(other.NameText()))) return false;
    const FbxVec4 t = TranslationVector(), ot = other.TranslationVector();
    const FbxVec4 r = RotationVector(), orr = other.RotationVector();
    const FbxVec4 s = ScalingVector(), os = other.ScalingVector();
    // Comparisons are exact, without tolerance, and a NaN on either side makes the textures
    // unequal. Translation and scaling are compared in u and v only, as their setters fix the
    // third component; rotation is compared in all three.
    if (!(t.x() == ot.x() && t.y() == ot.y())) return false;
    if (!(r.x() == orr.x() && r.y() == orr.y() && r.z() == orr.z())) return false;
    if (!(s.x() == os.x() && s.y() == os.y())) return false;
    if (!(DefaultAlpha() == other.DefaultAlpha())) return false;
    for (int i = 0; i < 4; ++i) {
        if (cropping_[i] != other.cropping_[i]) return false;
    }
    // The planar normal counts even when neither mapping is planar, so two UV textures that
    // remember different normals are unequal.
    if (alphaSource_ != other.alphaSource_ || mappingType_ != other.mappingType_ ||
        planarNormal_ != other.planarNormal_) {
        return false;
    }
    if (Property(P::kTextureTypeUse).GetInteger() !=
            other.Property(P::kTextureTypeUse).GetInteger() ||
        SwapUV() != other.SwapUV() || PremultipliedAlpha() != other.PremultipliedAlpha()) {
        return false;
    }
    // Wrap modes, blend mode, UV set and the two pivots take no part in the answer.
    return modelUVScaling_.x() == other.modelUVScaling_.x() &&
           modelUVScaling_.y() == other.modelUVScaling_.y() &&
           modelUVTranslation_.x() == other.modelUVTranslation_.x() &&
           modelUVTranslation_.y() == other.modelUVTranslation_.y();
}

FbxTexture* FbxCastToTexture(FbxObject* object) {
    // A null object gives null, so callers may pass a lookup result without testing it first.
    if (object == nullptr || !object->IsOfClass(FbxTexture::StaticClassId())) return nullptr;
    return dynamic_cast<FbxTexture*>(object);
}

}  // namespace rezida
