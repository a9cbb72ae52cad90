// The names of a geometry's target shapes around the writing of a take, and
// the folding of legacy shape curves into the curve nodes of the properties
// named after the shapes.
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The leading space is part of the suffix, which is eight characters long, so ShapeCurveName can
// append it to a trimmed name as it stands.
constexpr const char* kShapeSuffix = " (Shape)";

// The null test comes first because a string is then built from the pointer. A take name of
// nothing but blanks counts as no take.
bool IsBlankTake(const char* take) {
    return take == nullptr || FbxCharString(take).TrimmedCopy(FbxCharString::TrimBoth).IsBlank();
}

// The index is zero-based and the name one-based, padded to at least two digits: 0 gives "Shape
// 01", 11 gives "Shape 12", 99 gives "Shape 100".
FbxCharString NumberedShapeName(int i) {
    char buffer[256];
    (void)FormatToBuffer(buffer, sizeof buffer, "Shape %02d", i + 1);
    return FbxCharString(buffer);
}

// Entry i of the array becomes the text, or the text is appended when the
// array is shorter; an entry that cannot be made is dropped.
void RecordName(FbxDynArray<FbxCharString*>& names, int i, const FbxCharString& text, bool append) {
    // Overwriting keeps the string object and changes only its text; a slot that is absent or null
    // stays as it is.
    if (!append) {
        if (i < names.Count() && names[i] != nullptr) (void)names[i]->Assign(text);
        return;
    }
    // The array owns this copy once Append succeeds, and FreeShapeNames releases it. After a
    // refused append nothing else holds it, so it is deleted here.
    FbxCharString* copy = FbxNew<FbxCharString>(text);
    if (copy == nullptr) return;
    if (!names.Append(copy)) FbxDelete(copy);
}

}  // namespace

// Numbers as NumberedShapeName does and adds the suffix: index 0 gives "Shape 01 (Shape)". A
// negative index gives an empty string.
FbxCharString FbxGeometry::DefaultShapeCurveName(int i) {
    if (i < 0) return FbxCharString();
    char buffer[256];
    (void)FormatToBuffer(buffer, sizeof buffer, "Shape %02d (Shape)", i + 1);
    return FbxCharString(buffer);
}

// A name that already ends in the suffix comes back unchanged, so a second call does not add it
// again. Otherwise trailing blanks go first: "Smile  " becomes "Smile (Shape)".
FbxCharString FbxGeometry::ShapeCurveName(const char* name) {
    const FbxCharString text(name);
    const int suffix = static_cast<int>(std::strlen(kShapeSuffix));
    if (text.Length() >= suffix && text.Tail(suffix).EqualsText(kShapeSuffix)) return text;
    FbxCharString trimmed = text.TrimmedCopy(FbxCharString::TrimEnd);
    trimmed += kShapeSuffix;
    return trimmed;
}

// A usable property of that name is accepted with its flags and value untouched. A newly declared
// one is made animatable and set to zero, and the result is then that of the write.
bool FbxGeometry::EnsureShapeProperty(const char* name) {
    if (PropertyByName(name).IsUsable()) return true;
    bool created = false;
    const FbxPropertyRef property = FbxDeclareProperty(this, "Number", name, created);
    if (!property.IsUsable()) return false;
    (void)property.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
    const double zero = 0.0;
    return property.WriteValue(&zero, FbxValueKind::kNumber, false);
}

// The geometry's own property named after the shape wins over the channel's percentage. The lookup
// uses the name the shape bears at that moment, so callers fetch the property before they rename
// the shape.
FbxPropertyRef FbxGeometry::ShapeWeightProperty(const FbxShape* shape) const {
    if (shape == nullptr) return FbxPropertyRef();
    const FbxPropertyRef own = PropertyByName(shape->NameText());
    if (own.IsUsable()) return own;
    const FbxBlendShapeChannel* channel = shape->Channel();
    return channel != nullptr ? channel->DeformPercent() : FbxPropertyRef();
}

// Walks from the scene of the geometry's first node to the stack named after the take, then to
// that stack's first layer, and asks the hook for the property's curve node there. Further layers
// are not searched, and a gap at any step gives null.
FbxObject* FbxGeometry::TakeCurveNode(const char* take, const FbxPropertyRef& property) const {
    const FbxGeometryAnimationHooks& hooks = AnimationHooks();
    const FbxNode* node = NodeAt(0);
    const FbxObject* scene = node != nullptr ? node->OwningScene() : nullptr;
    FbxClassInfo* stackClass = FbxClassTable::Id(FbxClassSlot::AnimStack);
    FbxClassInfo* layerClass = FbxClassTable::Id(FbxClassSlot::AnimLayer);
    if (scene == nullptr || stackClass == nullptr || layerClass == nullptr ||
        hooks.curveNodeIn == nullptr) {
        return nullptr;
    }
    const FbxObject* stack = scene->RootProperty().SourceObjectOfClassNamed(stackClass, take);
    FbxObject* layer =
        stack != nullptr ? stack->RootProperty().SourceObjectOfClassAt(layerClass, 0) : nullptr;
    return layer != nullptr ? hooks.curveNodeIn(property, layer, false) : nullptr;
}

void FbxGeometry::ApplyShapeNames(const char* take, int i) {
    if (IsBlankTake(take)) return;
    FbxShape* shape = TargetShapeAtGlobal(i);
    const FbxCharString name = shape != nullptr ? shape->NameCopy() : FbxCharString();
    const FbxPropertyRef property = ShapeWeightProperty(shape);
    // A null shape yields an unusable property, so this return also protects the shape->Rename
    // call below.
    if (!property.IsUsable()) return;

    const bool mesh = AttributeKind() == FbxAttributeKind::kMesh;
    const FbxCharString shortName = mesh ? name : NumberedShapeName(i);
    // For a mesh shape "Smile" at index 0 the short name stays "Smile" and the curve name is
    // "Smile (Shape)"; for other kinds they are "Shape 01" and "Shape 01 (Shape)".
    const FbxCharString curveName = mesh ? ShapeCurveName(name.Text()) : DefaultShapeCurveName(i);
    // Entries are appended in call order, whatever the shape's index: the
    // arrays stay dense.
    const bool append = i >= shapeNames_.Count();
    // The append flag is worked out once, before shapeNames_ grows. With empty arrays and i = 0 it
    // is true for all three calls; testing the count again after the first would find one entry
    // and leave the other two arrays short.
    RecordName(shapeNames_, i, name, append);
    RecordName(shortShapeNames_, i, shortName, append);
    RecordName(curveNames_, i, curveName, append);
    shape->Rename(shortName.Text());

    if (FbxObject* curveNode = TakeCurveNode(take, property)) curveNode->Rename(name.Text());
}

void FbxGeometry::RestoreShapeNames(const char* take, int i) {
    // The index must lie within the shapes and within all three arrays, since shapes may have been
    // added or names never recorded since ApplyShapeNames ran.
    if (i < 0 || i >= TargetShapeTotal() || i >= shapeNames_.Count() ||
        i >= shortShapeNames_.Count() || i >= curveNames_.Count() || IsBlankTake(take)) {
        return;
    }
    FbxShape* shape = TargetShapeAtGlobal(i);
    const FbxPropertyRef property = ShapeWeightProperty(shape);
    if (!property.IsUsable()) return;
    FbxObject* curveNode = TakeCurveNode(take, property);
    // Everything both renames need is checked before the first, so the shape and its curve node
    // are renamed together or not at all.
    if (curveNode == nullptr || shapeNames_[i] == nullptr || curveNames_[i] == nullptr) return;
    shape->Rename(shapeNames_[i]->Text());
    curveNode->Rename(curveNames_[i]->Text());
}

void FbxGeometry::ApplyAllShapeNames(const char* take) {
    // Without a node there is no scene to find a take in, and ApplyShapeNames would still rename
    // the shapes; this test leaves them alone.
    if (NodeCount() < 1) return;
    const int total = TargetShapeTotal();
    for (int i = 0; i < total; ++i) ApplyShapeNames(take, i);
}

void FbxGeometry::RestoreAllShapeNames(const char* take) {
    if (NodeCount() < 1) return;
    const int total = TargetShapeTotal();
    for (int i = 0; i < total; ++i) RestoreShapeNames(take, i);
}

void FbxGeometry::MergeLegacyShapeCurves(FbxObject* layer, int i) {
    const FbxGeometryAnimationHooks& hooks = AnimationHooks();
    if (hooks.curveNodeIn == nullptr || hooks.channelCount == nullptr ||
        hooks.curveCount == nullptr || hooks.curveAt == nullptr || hooks.appendCurve == nullptr) {
        return;
    }
    const FbxShape* shape = TargetShapeAtGlobal(i);
    if (shape == nullptr || layer == nullptr) return;
    const FbxPropertyRef property = PropertyByName(shape->NameText());
    if (!property.IsUsable() || AttributeKind() == FbxAttributeKind::kMesh) return;
    FbxObject* target = hooks.curveNodeIn(property, layer, false);
    if (target == nullptr) return;

    // The legacy property is sought first under the shape's own name with the suffix, then under
    // the numbered default, such as "Shape 03 (Shape)" for index 2.
    FbxPropertyRef legacy = PropertyByName(ShapeCurveName(shape->NameText()).Text());
    if (!legacy.IsUsable()) legacy = PropertyByName(DefaultShapeCurveName(i).Text());
    // A shape already named "Smile (Shape)" finds its own property here. Going on would treat the
    // live curves as legacy ones and dispose of their node.
    if (!legacy.IsUsable() || legacy == property) return;
    FbxObject* legacyNode = hooks.curveNodeIn(legacy, layer, false);
    if (legacyNode == nullptr || legacyNode == target) return;
    const int channels = hooks.channelCount(*legacyNode);
    // Curves go to the channel of the same number, which only makes sense when both nodes have
    // equally many.
    if (channels == hooks.channelCount(*target)) {
        for (int channel = 0; channel < channels; ++channel) {
            const int curves = hooks.curveCount(*legacyNode, channel);
            for (int k = 0; k < curves; ++k) {
                if (FbxObject* curve = hooks.curveAt(*legacyNode, channel, k)) {
                    (void)hooks.appendCurve(*target, *curve, channel);
                }
            }
        }
    }
    legacyNode->Dispose(false);
}

void FbxGeometry::MergeAllLegacyShapeCurves(FbxObject* layer) {
    if (NodeCount() < 1) return;
    const int total = TargetShapeTotal();
    for (int i = 0; i < total; ++i) MergeLegacyShapeCurves(layer, i);
}

void FbxGeometry::FreeShapeNames() {
    shapeNames_.DeleteOwnedStrings();
    shortShapeNames_.DeleteOwnedStrings();
    curveNames_.DeleteOwnedStrings();
}

}  // namespace rezida
