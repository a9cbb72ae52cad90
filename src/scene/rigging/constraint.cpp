/*
 * Builds the constraint classes on top of the object property system: static row tables describe
 * each class's properties, and `BuildProperties` turns them into the property references that the
 * accessors index by enum. Relations such as the constrained object are single links, replaced
 * through `AssignOnlySource` and read through `FirstSourceOf`, while weighted sources accumulate
 * through `AddWeightedSource`. What belongs to one source, its weight and for parent constraints
 * its two offsets, lives in extra properties of the constraint, found by the source's name plus a
 * suffix. The property references must therefore be built before an accessor is used, and an
 * offset must be declared before it can be stored.
 */
#include "scene/rigging/constraint.h"

#include <cstdint>
#include <iterator>
#include <span>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using K = FbxValueKind;
// Goes in the last column of a row. Rows that omit it, such as the switches and the object
// relations, are declared without the animatable flag.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// The suffixes are half of the lookup key for per-source properties. Declaring, writing and
// reading share these constants, so changing one also changes which existing properties are found.
constexpr const char* kWeightSuffix = ".Weight";
constexpr const char* kOffsetTSuffix = ".Offset T";
constexpr const char* kOffsetRSuffix = ".Offset R";

// clang-format off
constexpr FbxPropertyRow kBaseRows[] = {
    {FbxConstraint::kActive, "Active", "Bool", K::kBool, {1}},
    {FbxConstraint::kLock, "Lock", "Bool", K::kBool},
    {FbxConstraint::kWeight, "Weight", "Weight", K::kNumber, {100}, A},
};

// The three axis constraints differ in their tables only by the name of the offset property, so
// that name is the template parameter and the other rows are written once.
template <const char* kOffsetName>
struct AxesRows {
    using P = FbxConstraintAxes;
    // Static storage matters here: the constructors hand over a bare pointer to this array, and
    // the object keeps it in `rows_` until `BuildProperties` reads it.
    static constexpr FbxPropertyRow kRows[] = {
        {P::kConstrainedObject, "Constrained Object", "object", K::kReference},
        {P::kSource, "Source", "object", K::kReference},
        {P::kAffectX, "AffectX", "Bool", K::kBool, {1}},
        {P::kAffectY, "AffectY", "Bool", K::kBool, {1}},
        {P::kAffectZ, "AffectZ", "Bool", K::kBool, {1}},
        // Every offset starts at (0, 0, 0), the scaling one included.
        {P::kOffset, kOffsetName, "Vector", K::kVector, {0, 0, 0}, A},
    };
};

// Named arrays rather than literals, because a string literal cannot be a template argument while
// an array with static storage can.
constexpr char kTranslationName[] = "Translation";
constexpr char kRotationName[] = "Rotation";
constexpr char kScalingName[] = "Scaling";

// Translation and rotation switches start at 1, whereas the scaling switches give no default of
// their own. A new parent constraint is thus set up to affect position and rotation on every axis.
constexpr FbxPropertyRow kParentRows[] = {
    {FbxConstraintParent::kConstrainedObject, "Constrained object (Child)", "object", K::kReference},
    {FbxConstraintParent::kSource, "Source (Parent)", "object", K::kReference},
    {FbxConstraintParent::kAffectTranslationX, "AffectTranslationX", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectTranslationY, "AffectTranslationY", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectTranslationZ, "AffectTranslationZ", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectRotationX, "AffectRotationX", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectRotationY, "AffectRotationY", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectRotationZ, "AffectRotationZ", "Bool", K::kBool, {1}},
    {FbxConstraintParent::kAffectScalingX, "AffectScalingX", "Bool", K::kBool},
    {FbxConstraintParent::kAffectScalingY, "AffectScalingY", "Bool", K::kBool},
    {FbxConstraintParent::kAffectScalingZ, "AffectScalingZ", "Bool", K::kBool},
};

// `AimVector` starts on the X axis and both up vectors on the Y axis, so the default aim and up
// directions are perpendicular.
constexpr FbxPropertyRow kAimRows[] = {
    {FbxConstraintAim::kConstrainedObject, "Constrained Object", "object", K::kReference},
    {FbxConstraintAim::kAimAtObject, "Aim At Object", "object", K::kReference},
    {FbxConstraintAim::kWorldUpObject, "World Up Object", "object", K::kReference},
    {FbxConstraintAim::kWorldUpType, "WorldUpType", "Enum", K::kEnum, {4}},
    {FbxConstraintAim::kRotationOffset, "RotationOffset", "Vector", K::kVector, {0, 0, 0}, A},
    {FbxConstraintAim::kWorldUpVector, "WorldUpVector", "Vector", K::kVector, {0, 1, 0}, A},
    {FbxConstraintAim::kUpVector, "UpVector", "Vector", K::kVector, {0, 1, 0}, A},
    {FbxConstraintAim::kAimVector, "AimVector", "Vector", K::kVector, {1, 0, 0}, A},
    {FbxConstraintAim::kAffectX, "AffectX", "Bool", K::kBool, {1}},
    {FbxConstraintAim::kAffectY, "AffectY", "Bool", K::kBool, {1}},
    {FbxConstraintAim::kAffectZ, "AffectZ", "Bool", K::kBool, {1}},
};

// Only `PoleVector` and `Twist` are animatable. The empty braces in the `Twist` row leave its
// default unspecified and are there so that the flag can follow in the next column.
constexpr FbxPropertyRow kChainRows[] = {
    {FbxConstraintSingleChainIK::kFirstJoint, "First Joint", "object", K::kReference},
    {FbxConstraintSingleChainIK::kEndJoint, "End Joint", "object", K::kReference},
    {FbxConstraintSingleChainIK::kEffector, "Effector", "object", K::kReference},
    {FbxConstraintSingleChainIK::kPoleVectorObject, "Pole Vector Object", "object", K::kReference},
    {FbxConstraintSingleChainIK::kSolverType, "SolverType", "Enum", K::kEnum},
    {FbxConstraintSingleChainIK::kPoleVectorType, "PoleVectorType", "Enum", K::kEnum},
    {FbxConstraintSingleChainIK::kEvaluateTSAnim, "EvaluateTSAnim", "Enum", K::kEnum},
    {FbxConstraintSingleChainIK::kPoleVector, "PoleVector", "Vector", K::kVector, {0, 1, 0}, A},
    {FbxConstraintSingleChainIK::kTwist, "Twist", "Number", K::kNumber, {}, A},
};
// clang-format on

static_assert(std::size(kBaseRows) == FbxConstraint::kPropertyCount);
// One instantiation stands for all three, since the name parameter does not alter the number of
// rows. `FbxConstraintAxes::BuildProperties` relies on this count when it makes a span from a bare
// pointer.
static_assert(std::size(AxesRows<kTranslationName>::kRows) == FbxConstraintAxes::kPropertyCount);
// These checks catch a missing or surplus row, but not rows out of enum order or a row carrying
// the wrong enumerator.
static_assert(std::size(kParentRows) == FbxConstraintParent::kPropertyCount);
static_assert(std::size(kAimRows) == FbxConstraintAim::kPropertyCount);
static_assert(std::size(kChainRows) == FbxConstraintSingleChainIK::kPropertyCount);

// The property of a per-source name: `text` followed by the suffix.
FbxPropertyRef FindSourceProperty(const FbxObject& constraint, const FbxCharString& text,
                                  const char* suffix) {
    // For a source text "Hips" and the weight suffix this looks up "Hips.Weight". The caller
    // chooses the text: weights and offset writes pass the current name, offset reads pass a name
    // derived from the initial one.
    const FbxCharString name = text.ConcatText(suffix);
    return constraint.PropertyByName(name.Text(), true);
}

// Declares a per-source property and makes it animatable; flag 1 stays
// clear, so these never look like properties the class declares.
FbxPropertyRef DeclareSourceProperty(FbxObject& constraint, const char* typeName,
                                     const FbxCharString& name) {
    // The call needs this output, but nothing here depends on it: the animatable flag is set on
    // whatever usable property comes back.
    bool created = false;
    const FbxPropertyRef property = FbxDeclareProperty(&constraint, typeName, name.Text(), created);
    if (property.IsUsable()) property.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
    return property;
}

}  // namespace

// ---- FbxConstraint ----

FbxClassInfo* FbxConstraint::StaticClassId() noexcept {
    // The slot ties the C++ class to its entry in the class table. A new constraint class needs
    // its own slot, and its `StaticClassId` and `ClassIdOf` must agree on it.
    return FbxClassTable::Id(FbxClassSlot::Constraint);
}
// Virtual, so a call through a base pointer gives the id of the object's actual class. A subclass
// without its own override would report its parent's id.
FbxClassInfo* FbxConstraint::ClassIdOf() const { return StaticClassId(); }
FbxConstraint* FbxConstraint::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraint>(manager, name);
}
FbxConstraint* FbxConstraint::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraint>(container, name);
}

// The parent class's properties come first and the constraint's own follow, an order the
// subclasses continue by calling this method before building their rows.
void FbxConstraint::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kBaseRows, baseProperties_, forceSet);
}

// An object named "Hips" gives "Hips.Weight". The name is taken at the time of the call, so the
// result changes when the object is renamed.
FbxCharString FbxConstraint::WeightPropertyName(const FbxObject& object) {
    return object.NameCopy().ConcatText(kWeightSuffix);
}

// The weight is kept on the constraint and not on the source, so one object can carry a different
// weight in each constraint that uses it.
void FbxConstraint::StoreSourceWeight(const FbxObject* source, double weight) {
    if (source == nullptr) return;
    const FbxPropertyRef property =
        DeclareSourceProperty(*this, "Number", WeightPropertyName(*source));
    if (property.IsUsable()) (void)property.WriteValue(&weight, FbxValueKind::kNumber, true);
}

// A stored weight of 0 is returned as 0, distinct from the fallback of 100 used when the read
// fails. The local's initial 0 never reaches the caller unless the read reports success.
double FbxConstraint::SourceWeightOf(const FbxObject* source) const {
    if (source == nullptr) return kFullWeight;
    const FbxPropertyRef property = FindSourceProperty(*this, source->NameCopy(), kWeightSuffix);
    double weight = 0.0;
    if (!property.ReadValue(&weight, FbxValueKind::kNumber)) return kFullWeight;
    return weight;
}

// The owner is asked before anything is touched, because the old sources are removed before the
// new one is linked and there is no step that restores them.
bool FbxConstraint::AssignOnlySource(const FbxPropertyRef& property, FbxObject* object) {
    if (!property.AskBeforeSet()) return false;
    (void)property.UnlinkAllSourceObjects();
    // Passing null therefore clears the relation and still returns false. A caller that uses null
    // to clear should not take that result to mean the old object is still linked.
    if (!property.LinkSourceObject(object, 0)) return false;
    (void)property.ChooseValueSource(0);
    // The announcement comes last, once the new link is in place. Its result is the method's
    // result, so false can also come back with the new object already linked.
    return property.AnnounceSet();
}

// Reads index 0 only, which suffices for relations set by `AssignOnlySource`, since that leaves at
// most one source.
FbxObject* FbxConstraint::FirstSourceOf(const FbxPropertyRef& property) {
    // The owner is asked, but a refusal does not hide the relation.
    (void)property.AskBeforeGet();
    return property.SourceObjectAt(0);
}

// Unlike `AssignOnlySource`, this keeps the sources already linked and neither asks the owner
// first nor announces the change afterwards.
void FbxConstraint::AddWeightedSource(const FbxPropertyRef& property, FbxObject* source,
                                      double weight) {
    if (source == nullptr) return;
    (void)property.LinkSourceObject(source, 0);
    // The weight is found by name and not by link position, so the order of the sources does not
    // affect which weight belongs to which.
    StoreSourceWeight(source, weight);
}

// ---- Position, rotation and scale ----

void FbxConstraintAxes::BuildProperties(bool forceSet) {
    // The base rows must be built here as well, or "Active", "Lock" and "Weight" would be missing
    // from the object.
    FbxConstraint::BuildProperties(forceSet);
    // `rows_` carries no length, so the span supplies it. The table passed to the constructor must
    // hold at least `kPropertyCount` rows, or this would read past its end.
    FbxBuildPropertyRows(*this, std::span<const FbxPropertyRow>(rows_, kPropertyCount), properties_,
                         forceSet);
}

FbxObject* FbxConstraintAxes::ConstrainedOf() const {
    return FirstSourceOf(properties_[kConstrainedObject]);
}
// Counts the links directly, without asking the owner as `ConstrainedOf` does through
// `FirstSourceOf`.
int FbxConstraintAxes::SourceCount() const { return properties_[kSource].CountSourceObjects(); }
FbxObject* FbxConstraintAxes::SourceAt(int index) const {
    return properties_[kSource].SourceObjectAt(index);
}
void FbxConstraintAxes::AddSource(FbxObject* source, double weight) {
    AddWeightedSource(properties_[kSource], source, weight);
}
// Replaces any earlier constrained object; null removes it and returns false.
bool FbxConstraintAxes::AssignConstrained(FbxObject* object) {
    return AssignOnlySource(properties_[kConstrainedObject], object);
}

// The choice of table is all that sets up a position constraint's properties: its offset is
// declared as "Translation", and the inherited `BuildProperties` does the rest.
FbxConstraintPosition::FbxConstraintPosition(FbxObjectManager* manager, const char* name)
    : FbxConstraintAxes(manager, name, AxesRows<kTranslationName>::kRows) {}
FbxClassInfo* FbxConstraintPosition::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintPosition);
}
FbxClassInfo* FbxConstraintPosition::ClassIdOf() const { return StaticClassId(); }
FbxConstraintPosition* FbxConstraintPosition::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintPosition>(manager, name);
}
FbxConstraintPosition* FbxConstraintPosition::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintPosition>(container, name);
}
bool FbxConstraintPosition::RemoveSource(FbxObject* source) {
    // Null is the only case that returns false. The unlink result is dropped, so true does not
    // tell whether the source was linked.
    if (source == nullptr) return false;
    (void)AxisProperty(kSource).UnlinkSourceObject(source);
    return true;
}

// Selects the table whose offset property is named "Rotation"; the axis switches and relations are
// those of the position constraint.
FbxConstraintRotation::FbxConstraintRotation(FbxObjectManager* manager, const char* name)
    : FbxConstraintAxes(manager, name, AxesRows<kRotationName>::kRows) {}
FbxClassInfo* FbxConstraintRotation::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintRotation);
}
FbxClassInfo* FbxConstraintRotation::ClassIdOf() const { return StaticClassId(); }
FbxConstraintRotation* FbxConstraintRotation::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintRotation>(manager, name);
}
FbxConstraintRotation* FbxConstraintRotation::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintRotation>(container, name);
}

// Selects the table whose offset property is named "Scaling". As in the other two tables, the
// offset default is zero, not one.
FbxConstraintScale::FbxConstraintScale(FbxObjectManager* manager, const char* name)
    : FbxConstraintAxes(manager, name, AxesRows<kScalingName>::kRows) {}
FbxClassInfo* FbxConstraintScale::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintScale);
}
FbxClassInfo* FbxConstraintScale::ClassIdOf() const { return StaticClassId(); }
FbxConstraintScale* FbxConstraintScale::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintScale>(manager, name);
}
FbxConstraintScale* FbxConstraintScale::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintScale>(container, name);
}

// ---- Parent-child ----

FbxClassInfo* FbxConstraintParent::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintParent);
}
FbxClassInfo* FbxConstraintParent::ClassIdOf() const { return StaticClassId(); }
FbxConstraintParent* FbxConstraintParent::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintParent>(manager, name);
}
FbxConstraintParent* FbxConstraintParent::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintParent>(container, name);
}

// This class derives from `FbxConstraint` directly, so it names its fixed table and its own
// reference array instead of going through `rows_`.
void FbxConstraintParent::BuildProperties(bool forceSet) {
    FbxConstraint::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kParentRows, properties_, forceSet);
}

FbxObject* FbxConstraintParent::ConstrainedOf() const {
    return FirstSourceOf(properties_[kConstrainedObject]);
}
int FbxConstraintParent::SourceCount() const { return properties_[kSource].CountSourceObjects(); }
FbxObject* FbxConstraintParent::SourceAt(int index) const {
    return properties_[kSource].SourceObjectAt(index);
}
bool FbxConstraintParent::AssignConstrained(FbxObject* object) {
    return AssignOnlySource(properties_[kConstrainedObject], object);
}

void FbxConstraintParent::AddSource(FbxObject* source, double weight) {
    // `AddWeightedSource` ignores null too, but the name is read from the source below, so null
    // has to be stopped here.
    if (source == nullptr) return;
    AddWeightedSource(properties_[kSource], source, weight);
    // Both offsets are declared under the source's current name, the same name `StoreOffset` looks
    // up. For "Hips" they are "Hips.Offset T" and "Hips.Offset R".
    const FbxCharString name = source->NameCopy();
    (void)DeclareSourceProperty(*this, "Translation", name.ConcatText(kOffsetTSuffix));
    (void)DeclareSourceProperty(*this, "Translation", name.ConcatText(kOffsetRSuffix));
    // Zero in the first three components means no offset; the fourth is fixed at 1, matching what
    // `OffsetOf` returns.
    const FbxVec4 none(0.0, 0.0, 0.0, 1.0);
    // Must follow the declarations, because `StoreOffset` only writes to a property it can find.
    // Adding the same source again writes zeros to its offsets.
    StoreOffsetT(source, none);
    // `StoreOffsetR` is virtual while `StoreOffsetT` is not, so a subclass override also receives
    // this initial value.
    StoreOffsetR(source, none);
}

// Does not declare a missing property, unlike `StoreSourceWeight`. Nothing is returned, so a
// caller is not told that a write was skipped.
void FbxConstraintParent::StoreOffset(const FbxObject* source, const char* suffix,
                                      const FbxVec4& offset) {
    if (source == nullptr) return;
    const FbxPropertyRef property = FindSourceProperty(*this, source->NameCopy(), suffix);
    if (property.IsUsable()) (void)property.WriteValue(&offset, FbxValueKind::kVector4, true);
}

void FbxConstraintParent::StoreOffsetT(const FbxObject* source, const FbxVec4& offset) {
    StoreOffset(source, kOffsetTSuffix, offset);
}

void FbxConstraintParent::StoreOffsetR(const FbxObject* source, const FbxVec4& offset) {
    StoreOffset(source, kOffsetRSuffix, offset);
}

FbxVec4 FbxConstraintParent::OffsetOf(const FbxObject* source, const char* suffix) const {
    const FbxVec4 none(0.0, 0.0, 0.0, 1.0);
    if (source == nullptr) return none;
    // The readers name the offsets after the source as the file named it:
    // its initial name, without the class prefix a file may carry.
    FbxCharString name(source->InitialNameText());
    const char* prefix = source->ClassNamePrefix();
    // A null or empty prefix skips the search and gives -1, the same as a prefix that does not
    // occur, so the name is used whole.
    const int at = prefix != nullptr && prefix[0] != '\0' ? name.FindText(prefix) : -1;
    if (at >= 0) {
        const FbxCharString prefixText(prefix);
        // Cuts the prefix out at the position where it was found, keeping the text on both sides.
        // With a 7-character prefix at position 0 of "Model::Hips", the head is empty and the
        // slice from 7 leaves "Hips".
        name = name.Head(at).Concat(name.SliceFrom(at + prefixText.Length()));
    }
    const FbxPropertyRef property = FindSourceProperty(*this, name, suffix);
    if (!property.IsUsable()) return none;
    const FbxVec3 value = property.GetVec3();
    // Only three components are read, and the fourth is set to 1 here. A different fourth
    // component passed to `StoreOffsetT` or `StoreOffsetR` does not come back.
    return FbxVec4(value.x(), value.y(), value.z(), 1.0);
}

FbxVec4 FbxConstraintParent::OffsetTOf(const FbxObject* source) const {
    return OffsetOf(source, kOffsetTSuffix);
}

FbxVec4 FbxConstraintParent::OffsetROf(const FbxObject* source) const {
    return OffsetOf(source, kOffsetRSuffix);
}

// ---- Aim ----

FbxClassInfo* FbxConstraintAim::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintAim);
}
FbxClassInfo* FbxConstraintAim::ClassIdOf() const { return StaticClassId(); }
FbxConstraintAim* FbxConstraintAim::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintAim>(manager, name);
}
FbxConstraintAim* FbxConstraintAim::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintAim>(container, name);
}

// Base rows first, then the aim rows into this class's own array, which its enum indexes
// separately from the base properties.
void FbxConstraintAim::BuildProperties(bool forceSet) {
    FbxConstraint::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kAimRows, properties_, forceSet);
}

FbxObject* FbxConstraintAim::ConstrainedOf() const {
    return FirstSourceOf(properties_[kConstrainedObject]);
}
// The aim targets are this class's sources. The world up object is a relation of its own and is
// not counted here.
int FbxConstraintAim::SourceCount() const {
    return properties_[kAimAtObject].CountSourceObjects();
}
FbxObject* FbxConstraintAim::SourceAt(int index) const {
    return properties_[kAimAtObject].SourceObjectAt(index);
}
// Several targets can be linked, each with its own "<name>.Weight" property on this constraint.
void FbxConstraintAim::AddSource(FbxObject* source, double weight) {
    AddWeightedSource(properties_[kAimAtObject], source, weight);
}
bool FbxConstraintAim::AssignConstrained(FbxObject* object) {
    return AssignOnlySource(properties_[kConstrainedObject], object);
}
// Holds at most one object and stores no weight for it. Null clears it and returns false, as for
// the constrained object.
bool FbxConstraintAim::AssignWorldUpObject(FbxObject* object) {
    return AssignOnlySource(properties_[kWorldUpObject], object);
}
FbxObject* FbxConstraintAim::WorldUpObjectOf() const {
    return FirstSourceOf(properties_[kWorldUpObject]);
}

// ---- Single-chain IK ----

FbxClassInfo* FbxConstraintSingleChainIK::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ConstraintSingleChainIK);
}
FbxClassInfo* FbxConstraintSingleChainIK::ClassIdOf() const { return StaticClassId(); }
FbxConstraintSingleChainIK* FbxConstraintSingleChainIK::Create(FbxObjectManager* manager,
                                                               const char* name) {
    return FbxCreateObject<FbxConstraintSingleChainIK>(manager, name);
}
FbxConstraintSingleChainIK* FbxConstraintSingleChainIK::CreateIn(FbxObject* container,
                                                                 const char* name) {
    return FbxCreateObjectIn<FbxConstraintSingleChainIK>(container, name);
}

// The chain adds its rows to the base ones but leaves `ConstrainedOf`, `SourceCount` and
// `SourceAt` at their base versions.
void FbxConstraintSingleChainIK::BuildProperties(bool forceSet) {
    FbxConstraint::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kChainRows, properties_, forceSet);
}

// Pole objects are the chain's only weighted relation. Their weights use the same naming as other
// constraints' sources, so `SourceWeightOf` reads them back.
void FbxConstraintSingleChainIK::AddPoleSource(FbxObject* source, double weight) {
    AddWeightedSource(properties_[kPoleVectorObject], source, weight);
}
int FbxConstraintSingleChainIK::PoleSourceCount() const {
    return properties_[kPoleVectorObject].CountSourceObjects();
}
FbxObject* FbxConstraintSingleChainIK::PoleSourceAt(int index) const {
    return properties_[kPoleVectorObject].SourceObjectAt(index);
}
// The first joint, the end joint and the effector each hold one object. Assigning replaces the
// previous one, and no weight is stored.
bool FbxConstraintSingleChainIK::AssignFirstJoint(FbxObject* object) {
    return AssignOnlySource(properties_[kFirstJoint], object);
}
FbxObject* FbxConstraintSingleChainIK::FirstJointOf() const {
    return FirstSourceOf(properties_[kFirstJoint]);
}
bool FbxConstraintSingleChainIK::AssignEndJoint(FbxObject* object) {
    return AssignOnlySource(properties_[kEndJoint], object);
}
FbxObject* FbxConstraintSingleChainIK::EndJointOf() const {
    return FirstSourceOf(properties_[kEndJoint]);
}
bool FbxConstraintSingleChainIK::AssignEffector(FbxObject* object) {
    return AssignOnlySource(properties_[kEffector], object);
}
FbxObject* FbxConstraintSingleChainIK::EffectorOf() const {
    return FirstSourceOf(properties_[kEffector]);
}

// ---- Custom ----

FbxClassInfo* FbxConstraintCustom::StaticClassId() noexcept {
    // Has no row table and no `BuildProperties` override here, so building a custom constraint
    // runs the base version.
    return FbxClassTable::Id(FbxClassSlot::ConstraintCustom);
}
FbxClassInfo* FbxConstraintCustom::ClassIdOf() const { return StaticClassId(); }
FbxConstraintCustom* FbxConstraintCustom::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxConstraintCustom>(manager, name);
}
FbxConstraintCustom* FbxConstraintCustom::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxConstraintCustom>(container, name);
}

}  // namespace rezida
