/*
 * Walks the node tree below a root and gathers the nodes a conversion has to change, together with
 * the curve nodes that animate them. Collect handles the first level itself and hands deeper
 * levels to CollectBelow, and both pass a chosen node to Select, which appends it and looks up its
 * curve nodes through the animation hooks. Results accumulate across calls, so a caller that
 * switches walks has to call Clear in between or it will process the earlier nodes again.
 */
#include "scene/conversions/conversion_node_set.h"

#include "foundation/strings/char_string.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/conversions/conversion_hooks.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/nodes/node_walk.h"

namespace rezida {

namespace {

constexpr int kInheritRrs = 2;

FbxScene* SceneOf(const FbxNode& node) {
    return static_cast<FbxScene*>(node.FirstDestinationOfClass(FbxScene::StaticClassId()));
}

}  // namespace

FbxConversionNodeSet::~FbxConversionNodeSet() { Clear(); }

void FbxConversionNodeSet::Clear() {
    translationCurveNodes_.Release();
    rotationCurveNodes_.Release();
    scalingCurveNodes_.Release();
    nodes_.Release();
    root_ = nullptr;
}

// A node without an attribute has no kind to compare and is therefore kept.
bool FbxConversionNodeSet::IsExcluded(const FbxNode& node,
                                      const FbxDynArray<int>& excluded) const {
    const FbxNodeAttribute* attribute = node.NodeAttribute();
    if (attribute == nullptr) return false;
    const int kind = static_cast<int>(attribute->AttributeKind());
    for (int value : excluded) {
        if (value == kind) return true;
    }
    return false;
}

// The curve node arrays do not run parallel to the node array: a node whose translation is
// animated in two stacks adds two translation entries, one without animation adds none.
void FbxConversionNodeSet::Select(FbxNode* node) {
    (void)nodes_.InsertAt(nodes_.Count(), node);
    AddCurveNodes(node);
}

void FbxConversionNodeSet::Collect(FbxNode* root, int mode, const FbxDynArray<int>& excluded) {
    root_ = root;
    if (root == nullptr) return;
    const int children = root->ChildCount(false);
    for (int i = 0; i < children; ++i) {
        FbxNode* child = root->ChildAt(i);
        if (child == nullptr) continue;
        if (mode == kNonInheriting) {
            // The first level carries the conversion itself: only what lies
            // below it is looked at.
            const int grandchildren = child->ChildCount(false);
            for (int g = 0; g < grandchildren; ++g) {
                CollectBelow(child->ChildAt(g), mode, excluded);
            }
            continue;
        }
        // Skipping here also drops the grandchildren, since the walk below the child is started
        // further down.
        if (IsExcluded(*child, excluded)) continue;
        Select(child);
        if (mode != kDescendants) continue;
        const int grandchildren = child->ChildCount(false);
        for (int g = 0; g < grandchildren; ++g) CollectBelow(child->ChildAt(g), mode, excluded);
    }
}

void FbxConversionNodeSet::CollectBelow(FbxNode* node, int mode,
                                        const FbxDynArray<int>& excluded) {
    // Whether the node is taken, and the walk goes on below it.
    const auto enter = [&](FbxNode& each) {
        if (IsExcluded(each, excluded)) return false;
        // The parent test matters when CollectBelow is called directly with a child of the
        // recorded root. Collect starts this walk at the grandchildren, whose parent is a
        // first-level node.
        const bool selected =
            mode != kNonInheriting || (!InheritsScaling(each) && each.Parent() != root_);
        if (selected) Select(&each);
        // In the non-inheriting walk the descent continues below nodes that were not selected,
        // because a node that ignores its parent's scaling can sit under one that takes it.
        return mode == kDescendants || mode == kNonInheriting;
    };
    if (node != nullptr && enter(*node)) (void)FbxWalkBelow(*node, enter);
}

void FbxConversionNodeSet::CollectScene(FbxScene* scene, int mode,
                                        const FbxDynArray<int>& excluded) {
    if (scene != nullptr) Collect(scene->RootNode(), mode, excluded);
}

bool FbxConversionNodeSet::InheritsScaling(const FbxNode& node) {
    if (SceneOf(node) == nullptr) return false;
    int type = 0;
    // A node that cannot tell its inherit type gets 0 and so counts as inheriting.
    if (!node.InheritType(type)) type = 0;
    return type != kInheritRrs;
}

void FbxConversionNodeSet::AddCurveNodes(FbxNode* node) {
    if (node == nullptr) return;
    FbxScene* scene = SceneOf(*node);
    const auto curveNodeInStack = FbxConversionHooks::Animation().curveNodeInStack;
    // Tested before the stack names are listed, so this early return leaves no strings to delete.
    if (scene == nullptr || curveNodeInStack == nullptr) return;

    FbxDynArray<FbxCharString*> names;
    scene->ListAnimStackNames(names);
    FbxClassInfo* stackClass = FbxClassTable::Id(FbxClassSlot::AnimStack);
    const struct {
        FbxNodeProperty property;
        FbxDynArray<FbxObject*>* curveNodes;
    } parts[] = {
        {FbxNodeProperty::kLclTranslation, &translationCurveNodes_},
        {FbxNodeProperty::kLclRotation, &rotationCurveNodes_},
        {FbxNodeProperty::kLclScaling, &scalingCurveNodes_},
    };
    for (const FbxCharString* name : names) {
        FbxObject* stack =
            FbxPropertyRef::RootOf(scene).SourceObjectOfClassNamed(stackClass, name->Text());
        if (stack == nullptr) continue;
        for (const auto& part : parts) {
            FbxObject* curveNode = curveNodeInStack(node->Property(part.property), stack);
            if (curveNode != nullptr) {
                (void)part.curveNodes->InsertAt(part.curveNodes->Count(), curveNode);
            }
        }
    }
    // The listed names belong to this function and are freed here. The loop above skips a missing
    // stack with continue rather than return, so this line is still reached.
    names.DeleteOwnedStrings();
}

}  // namespace rezida
