// The node's connections: its hierarchy, attributes and materials, the
// typed attribute queries, its targets, the property accessors and the
// character back-references.
#include <cstring>

#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_walk.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

// Children and parents both pass through this filter, because a node's root property also links
// objects that are not nodes, such as attributes and materials.
FbxObjectCriterion NodeCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId());
}

FbxObjectCriterion AttributeCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxNodeAttribute::StaticClassId());
}

FbxClassInfo* MaterialClass() { return FbxClassTable::Id(FbxClassSlot::SurfaceMaterial); }

FbxObjectCriterion MaterialCriterion() { return FbxObjectCriterion::ClassIsA(MaterialClass()); }

// Kinds not listed, such as cameras, lights, kShape and kLODGroup, are not geometry here. A new
// kind falls under the default until it is added to the list.
bool IsGeometryKind(FbxAttributeKind kind) {
    switch (kind) {
        case FbxAttributeKind::kMesh:
        case FbxAttributeKind::kNurbs:
        case FbxAttributeKind::kPatch:
        case FbxAttributeKind::kNurbsCurve:
        case FbxAttributeKind::kTrimNurbsSurface:
        case FbxAttributeKind::kBoundary:
        case FbxAttributeKind::kNurbsSurface:
        case FbxAttributeKind::kSubDiv:
        case FbxAttributeKind::kLine:
            return true;
        default:
            return false;
    }
}

bool IsOfSlot(const FbxObject* object, FbxClassSlot slot) {
    return object != nullptr && object->IsOfClass(FbxClassTable::Id(slot));
}

// Visits the node's descendants in the order of FbxWalkBelow. Stops when
// `visit` returns true; gives whether it did.
template <typename Visit>
bool VisitDescendants(const FbxNode& root, Visit visit) {
    bool stopped = false;
    (void)FbxWalkBelow(root, [&](const FbxNode& node) {
        // Once stopped, `visit` is not called again, even if the walk were to offer another node.
        if (!stopped) stopped = visit(node);
        return !stopped;
    });
    return stopped;
}

}  // namespace

// ---- Hierarchy ----

FbxNode* FbxNode::Parent() const { return ParentAt(0); }

// A parent is a destination of this node's root property, just as a child is a source of it.
// HasAncestorOrSelf relies on null past the last parent to end its loop.
FbxNode* FbxNode::ParentAt(int index) const {
    return FbxCastToNode(
        FbxPropertyRef::RootOf(this).DestinationObjectMatchingAt(NodeCriterion(), index));
}

int FbxNode::DirectChildCount() const {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    // Most nodes are leaves: a node without any source has no child, and
    // that answer needs no filtered view of its sources.
    if (root.CountSources() == 0) return 0;
    // Attributes and materials are sources of the same root, so only the filtered count gives the
    // children.
    return root.CountSourceObjectsMatching(NodeCriterion());
}

int FbxNode::ChildCount(bool recursive) const {
    if (!recursive) return DirectChildCount();
    int count = 0;
    // Returning false for each node keeps the walk going to its end, so the whole subtree is
    // counted, without this node itself.
    VisitDescendants(*this, [&count](const FbxNode&) {
        ++count;
        return false;
    });
    return count;
}

FbxNode* FbxNode::ChildAt(int index) const {
    return FbxCastToNode(
        FbxPropertyRef::RootOf(this).SourceObjectMatchingAt(NodeCriterion(), index));
}

// Moves the child rather than sharing it, but takes it only from its first parent; links to
// further parents stay. Appending a child that is already here unlinks it and links it again.
bool FbxNode::AppendChild(FbxNode* child) {
    if (child == nullptr) return false;
    if (FbxNode* parent = child->Parent()) {
        // Refused before the move, so that a refused link does not leave
        // the child detached.
        if (HasAncestorOrSelf(child)) return false;
        parent->DetachChild(child);
    }
    return FbxPropertyRef::RootOf(this).LinkSourceObject(child);
}

// Gives the child back whatever the unlink answers; UnlinkChild is the variant that reports
// whether a link was removed.
FbxNode* FbxNode::DetachChild(FbxNode* child) {
    if (child == nullptr) return nullptr;
    FbxPropertyRef::RootOf(this).UnlinkSourceObject(child);
    return child;
}

bool FbxNode::UnlinkChild(FbxObject* object) {
    return object != nullptr && FbxPropertyRef::RootOf(this).UnlinkSourceObject(object);
}

// Gives the first match, so of several nodes with the same name the earliest in visiting order
// wins. The comparison is exact, including case, and this node itself is not tested.
FbxNode* FbxNode::ChildByName(const char* name, bool recursive, bool initialName) const {
    if (name == nullptr) return nullptr;
    const auto matches = [name, initialName](const FbxNode& node) {
        const char* text = initialName ? node.InitialNameText() : node.NameText();
        return std::strcmp(text, name) == 0;
    };
    if (!recursive) {
        for (int i = 0; i < DirectChildCount(); ++i) {
            FbxNode* child = ChildAt(i);
            if (child != nullptr && matches(*child)) return child;
        }
        return nullptr;
    }
    const FbxNode* found = nullptr;
    VisitDescendants(*this, [&](const FbxNode& node) {
        if (!matches(node)) return false;
        found = &node;
        return true;
    });
    // The walk hands out const nodes, while callers expect one they can change, as they get from
    // ChildAt.
    return const_cast<FbxNode*>(found);
}

// Stores only a text, with no node linked. The list holds a pointer to the new string, so a failed
// append must delete the string here or it would leak. Gives the index of the name, or -1 on
// failure.
int FbxNode::AddChildName(const char* text) {
    auto* name = FbxNew<FbxCharString>(text);
    if (name == nullptr) return -1;
    if (!pendingChildNames_.Append(name)) {
        FbxDelete(name);
        return -1;
    }
    return pendingChildNames_.Count() - 1;
}

const char* FbxNode::ChildNameAt(int index) const {
    if (index < 0 || index >= pendingChildNames_.Count()) return nullptr;
    return pendingChildNames_[index]->Text();
}

// Tells whether linking `node` below this one would close a cycle. A null node gives false.
bool FbxNode::HasAncestorOrSelf(const FbxNode* node) const {
    if (node == this) return true;
    // A node without children is nobody's ancestor. This answers at once
    // for the usual top-down building of a hierarchy, which would otherwise
    // walk up the whole depth at every link.
    if (node == nullptr || node->DirectChildCount() == 0) return false;
    // The walk up from this node (every path, each node once: nodes can
    // have several parents) and a walk down from `node` take turns, and the
    // first to end answers: each link then costs the smaller of the two, so
    // joining nodes into one deep chain in any order stays near-linear.
    // Without the memory to go on the answer is yes, so that a caller
    // guarding against cycles refuses rather than risks one.
    FbxDynArray<const FbxNode*> pending;
    // Keeps the walk up from expanding a shared ancestor once per path, which could grow
    // exponentially where nodes have several parents.
    FbxOrderedSet<const FbxNode*> seen;
    // One level of the walk down: a node and the index of its next child to enter. The stack of
    // frames replaces recursion, so a deep chain does not use up the call stack.
    struct Frame {
        const FbxNode* node;
        int nextChild;
    };
    // The walk down keeps no set of visited nodes. It may enter a shared child more than once, but
    // the walk up takes each ancestor once, and its end also ends this loop.
    FbxDynArray<Frame> below;
    if (!pending.Append(this) || !below.Append(Frame{node, 0})) return true;
    for (;;) {
        // One node of the walk up.
        for (;;) {
            // All ancestors were seen and `node` was not among them.
            if (pending.IsEmpty()) return false;
            const FbxNode* current = pending.Last();
            pending.RemoveLast();
            const auto mark = seen.FindOrInsert(current);
            // No entry means that the set could not grow, so the cautious yes applies.
            if (mark.node == nullptr) return true;
            // An ancestor already handled does not count as this turn's step; the next pending one
            // is taken instead.
            if (!mark.inserted) continue;
            for (int i = 0;; ++i) {
                const FbxNode* parent = current->ParentAt(i);
                if (parent == nullptr) break;
                // Tested before the parent is queued, so the answer comes one step earlier than if
                // it waited to be taken from the list.
                if (parent == node) return true;
                if (!pending.Append(parent)) return true;
            }
            break;
        }
        // One node of the walk down.
        while (!below.IsEmpty() &&
               below.Last().nextChild >= below.Last().node->DirectChildCount()) {
            // Frames whose children have all been entered are dropped, which leads back to the
            // nearest node with a child still to visit.
            below.RemoveLast();
        }
        // The whole subtree of `node` was walked without meeting this node. For example, if `node`
        // has a single childless child, the second turn ends here, even when this node lies 1000
        // levels deep.
        if (below.IsEmpty()) return false;
        Frame& frame = below.Last();
        // The index moves on before the append below, because appending may relocate the frames
        // and leave `frame` dangling.
        const FbxNode* child = frame.node->ChildAt(frame.nextChild++);
        if (child == this) return true;
        if (child != nullptr && !below.Append(Frame{child, 0})) return true;
    }
}

// ---- Attributes ----

int FbxNode::AttributeCount() const {
    if (FbxNodeAttribute::StaticClassId() == nullptr) return 0;
    return FbxPropertyRef::RootOf(this).CountSourceObjectsMatching(AttributeCriterion());
}

FbxNodeAttribute* FbxNode::AttributeAt(int index) const {
    // Past the last attribute the fetch answers null: no count is needed.
    if (index < 0 || FbxNodeAttribute::StaticClassId() == nullptr) return nullptr;
    return FbxCastToNodeAttribute(
        FbxPropertyRef::RootOf(this).SourceObjectMatchingAt(AttributeCriterion(), index));
}

// Searches from the end, so the highest index would win if an attribute were listed twice. Null is
// never found, which AttachAttribute relies on when asked to attach nothing.
int FbxNode::FindAttributeFromLast(const FbxNodeAttribute* attribute) const {
    if (attribute == nullptr) return -1;
    for (int i = AttributeCount() - 1; i >= 0; --i) {
        if (AttributeAt(i) == attribute) return i;
    }
    return -1;
}

// The status is optional. It separates the two reasons for -1: a null attribute is an invalid
// parameter, one not attached here is an unknown error.
int FbxNode::AttributeIndex(const FbxNodeAttribute* attribute, FbxResult* status) const {
    if (status != nullptr) status->Reset();
    if (attribute == nullptr) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInvalidParameter);
        return -1;
    }
    const int index = FindAttributeFromLast(attribute);
    if (index < 0 && status != nullptr) {
        status->SetCodeFormatted(FbxResult::kUnknownError, "Cannot find node attribute");
    }
    return index;
}

int FbxNode::DefaultAttributeIndex() const {
    return Property(P::kDefaultAttributeIndex).GetInteger();
}

// Accepts only the index of an attribute now attached: with two attributes, 0 and 1. On refusal
// the property keeps its value.
bool FbxNode::SetDefaultAttributeIndex(int index, FbxResult* status) {
    if (status != nullptr) status->Reset();
    if (index < 0 || index >= AttributeCount()) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kIndexOutOfRange);
        return false;
    }
    Property(P::kDefaultAttributeIndex).SetInteger(index);
    return true;
}

// The stored index may be negative or past the last attribute; AttributeAt then gives null, so the
// node has no default attribute.
FbxNodeAttribute* FbxNode::NodeAttribute() const { return AttributeAt(DefaultAttributeIndex()); }

// Makes `attribute` the only one on the node and gives back the former default, which is detached
// but not disposed of. If it is already attached, only the default index changes, the others stay
// and the result is null. Null detaches everything.
FbxNodeAttribute* FbxNode::AttachAttribute(FbxNodeAttribute* attribute) {
    const FbxPropertyRef& defaultIndex = Property(P::kDefaultAttributeIndex);
    const int attached = FindAttributeFromLast(attribute);
    if (attached >= 0) {
        defaultIndex.SetInteger(attached);
        return nullptr;
    }
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    const int formerDefault = DefaultAttributeIndex();
    FbxNodeAttribute* former = nullptr;
    // Goes from last to first, since each unlink shortens the list: the lower positions stay put,
    // and `i` can still be compared with the former default index.
    for (int i = AttributeCount() - 1; i >= 0; --i) {
        FbxNodeAttribute* old = AttributeAt(i);
        // The unlink must come before the use count below, or this node would count as a user and
        // no attribute would ever reach 0.
        root.UnlinkSourceObject(old);
        if (i == formerDefault) {
            former = old;
        } else if (old != nullptr && old->NodeCount() == 0) {
            // Another node may still show the attribute: only one no node
            // uses any longer goes.
            old->Dispose(false);
        }
    }
    int newIndex = -1;
    // The former attributes are gone, so the new one stands at index 0.
    if (attribute != nullptr && root.LinkSourceObject(attribute)) newIndex = 0;
    // After attaching nothing, the property keeps its former value, which
    // now designates nothing.
    if (newIndex >= 0 && newIndex < AttributeCount()) defaultIndex.SetInteger(newIndex);
    return former;
}

bool FbxNode::AddAttribute(FbxNodeAttribute* attribute, FbxResult* status) {
    if (status != nullptr) status->Reset();
    if (attribute == nullptr || FindAttributeFromLast(attribute) >= 0) return false;
    const bool connected = FbxPropertyRef::RootOf(this).LinkSourceObject(attribute);
    // Only a negative default index is changed. Otherwise adding an attribute leaves the choice of
    // default as it was.
    if (connected && DefaultAttributeIndex() < 0) SetDefaultAttributeIndex(0, status);
    return connected;
}

FbxNodeAttribute* FbxNode::DetachAttribute(FbxNodeAttribute* attribute) {
    const int index = FindAttributeFromLast(attribute);
    return index >= 0 ? DetachAttributeAt(index) : nullptr;
}

// The attribute is only unlinked; it is returned to the caller and not disposed of.
FbxNodeAttribute* FbxNode::DetachAttributeAt(int index) {
    FbxNodeAttribute* attribute = AttributeAt(index);
    if (attribute == nullptr) return nullptr;
    FbxPropertyRef::RootOf(this).UnlinkSourceObject(attribute);
    const int defaultIndex = DefaultAttributeIndex();
    // Removing the default at 0 leaves the index at 0, now on the next one.
    if (index <= defaultIndex && defaultIndex - 1 >= 0 && defaultIndex - 1 < AttributeCount()) {
        // With default 2, removing index 0 gives 1, which is still the same attribute. Removing
        // index 2 itself also gives 1, so the attribute before it becomes the default. Removing an
        // index above the default changes nothing.
        Property(P::kDefaultAttributeIndex).SetInteger(defaultIndex - 1);
    }
    return attribute;
}

// ---- Typed attributes ----

FbxNodeAttribute* FbxNode::DefaultAttributeOf(FbxAttributeKind kind, FbxClassSlot classSlot) const {
    // Looks at the default attribute alone. Both its kind and its class must fit, so an attribute
    // of the right kind but another class gives null.
    FbxNodeAttribute* attribute = NodeAttribute();
    if (attribute == nullptr || attribute->AttributeKind() != kind) return nullptr;
    return IsOfSlot(attribute, classSlot) ? attribute : nullptr;
}

FbxNodeAttribute* FbxNode::GeometryAttribute() const {
    FbxNodeAttribute* attribute = NodeAttribute();
    if (attribute == nullptr || !IsGeometryKind(attribute->AttributeKind())) return nullptr;
    return IsOfSlot(attribute, FbxClassSlot::Geometry) ? attribute : nullptr;
}

FbxNodeAttribute* FbxNode::GeometryAttributeOf(FbxAttributeKind kind,
                                               FbxClassSlot classSlot) const {
    // The default attribute has precedence; otherwise the first attribute of the kind is taken.
    // With a camera as default at 0 and meshes at 1 and 2, asking for a mesh gives the one at 1,
    // but with the default at 2 it gives that one.
    FbxNodeAttribute* candidate = GeometryAttribute();
    if (candidate == nullptr || candidate->AttributeKind() != kind) {
        candidate = nullptr;
        const int count = AttributeCount();
        for (int i = 0; i < count && candidate == nullptr; ++i) {
            FbxNodeAttribute* attribute = AttributeAt(i);
            if (attribute != nullptr && attribute->AttributeKind() == kind) candidate = attribute;
        }
    }
    // The class is tested once, on the candidate chosen by kind; if it fails, no further attribute
    // is tried.
    return IsOfSlot(candidate, classSlot) ? candidate : nullptr;
}

// ---- Materials ----

int FbxNode::AddMaterial(FbxObject* material) {
    if (material != nullptr && material->IsOfClass(MaterialClass())) {
        FbxPropertyRef::RootOf(this).LinkSourceObject(material);
    }
    return MaterialCount() - 1;
}

int FbxNode::MaterialCount() const {
    // While the material class is not registered there is no filter to build, and the node counts
    // as having no materials.
    if (MaterialClass() == nullptr) return 0;
    return FbxPropertyRef::RootOf(this).CountSourceObjectsMatching(MaterialCriterion());
}

FbxObject* FbxNode::MaterialObjectAt(int index) const {
    if (MaterialClass() == nullptr) return nullptr;
    return FbxPropertyRef::RootOf(this).SourceObjectMatchingAt(MaterialCriterion(), index);
}

// Gives the first material with exactly this name, or -1. The index counts materials only, as
// MaterialObjectAt expects.
int FbxNode::MaterialIndexByName(const char* name) const {
    if (name == nullptr) return -1;
    const int count = MaterialCount();
    for (int i = 0; i < count; ++i) {
        const FbxObject* material = MaterialObjectAt(i);
        if (material != nullptr && std::strcmp(material->NameText(), name) == 0) return i;
    }
    return -1;
}

void FbxNode::DetachAllMaterials() {
    if (MaterialClass() == nullptr) return;
    // Removes the links by class in one call, with no index loop that would have to allow for a
    // shrinking list.
    FbxPropertyRef::RootOf(this).UnlinkSourceObjectsOfClass(MaterialClass());
}

// ---- Targets and property accessors ----

bool FbxNode::SetLookAtTarget(FbxNode* target) {
    // The target is connected to this property and not to the node's root, so it does not count
    // among the children.
    return Property(P::kLookAtProperty).SetReferenceTo(target);
}

bool FbxNode::SetUpVectorTarget(FbxNode* target) {
    return Property(P::kUpVectorProperty).SetReferenceTo(target);
}

FbxNode* FbxNode::TargetOf(const FbxPropertyRef& property) const {
    // An unusable property has no target. For a usable one the first source is read, after
    // AskBeforeGet has run.
    if (!property.IsUsable()) return nullptr;
    property.AskBeforeGet();
    return FbxCastToNode(property.SourceObjectAt(0));
}

FbxNode* FbxNode::LookAtTarget() const { return TargetOf(Property(P::kLookAtProperty)); }

FbxNode* FbxNode::UpVectorTarget() const { return TargetOf(Property(P::kUpVectorProperty)); }

void FbxNode::SetVisibility(bool visible) {
    const FbxPropertyRef& visibility = Property(P::kVisibility);
    // The flag is stored as a number, 1.0 or 0.0, and Visibility reads any value other than 0 as
    // visible, so 0.5 is visible too.
    if (visibility.IsUsable()) visibility.SetDouble(visible ? 1.0 : 0.0);
}

bool FbxNode::Visibility() const {
    const FbxPropertyRef& visibility = Property(P::kVisibility);
    // A NaN is not equal to 0 and so reads as visible.
    return visibility.IsUsable() && visibility.GetDouble() != 0.0;
}

// Writes x, y and z to three properties in a row, so the Y and Z entries of FbxNodeProperty must
// directly follow the X entry passed in. The fourth component is not stored.
void FbxNode::WriteTriple(FbxNodeProperty x, const FbxVec4& value) {
    const int first = static_cast<int>(x);
    for (int i = 0; i < 3; ++i) PropertyAt(first + i).SetDouble(value[i]);
}

FbxVec4 FbxNode::ReadTriple(FbxNodeProperty x) const {
    const int first = static_cast<int>(x);
    // The fourth component stays 0, as no property holds it.
    FbxVec4 value(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) value[i] = PropertyAt(first + i).GetDouble();
    return value;
}

void FbxNode::SetRotationStiffness(const FbxVec4& value) {
    WriteTriple(P::kRotationStiffnessX, value);
}
void FbxNode::SetMinDampRange(const FbxVec4& value) { WriteTriple(P::kMinDampRangeX, value); }
void FbxNode::SetMaxDampRange(const FbxVec4& value) { WriteTriple(P::kMaxDampRangeX, value); }
void FbxNode::SetMinDampStrength(const FbxVec4& value) { WriteTriple(P::kMinDampStrengthX, value); }
void FbxNode::SetMaxDampStrength(const FbxVec4& value) { WriteTriple(P::kMaxDampStrengthX, value); }
void FbxNode::SetPreferedAngle(const FbxVec4& value) { WriteTriple(P::kPreferedAngleX, value); }
FbxVec4 FbxNode::RotationStiffness() const { return ReadTriple(P::kRotationStiffnessX); }
FbxVec4 FbxNode::MinDampRange() const { return ReadTriple(P::kMinDampRangeX); }
FbxVec4 FbxNode::MaxDampRange() const { return ReadTriple(P::kMaxDampRangeX); }
FbxVec4 FbxNode::MinDampStrength() const { return ReadTriple(P::kMinDampStrengthX); }
FbxVec4 FbxNode::MaxDampStrength() const { return ReadTriple(P::kMaxDampStrengthX); }
FbxVec4 FbxNode::PreferedAngle() const { return ReadTriple(P::kPreferedAngleX); }

// ---- Character references ----

int FbxNode::AddCharacterRef(FbxObject* object, int kind, int index, int subIndex) {
    if (!characterRefs_.Append(FbxNodeCharacterRef{object, kind, index, subIndex})) return -1;
    return characterRefs_.Count() - 1;
}

// Gives the first entry equal to the four values taken together, or -1.
int FbxNode::FindCharacterRef(FbxObject* object, int kind, int index, int subIndex) const {
    if (object == nullptr) return -1;
    const FbxNodeCharacterRef wanted{object, kind, index, subIndex};
    for (int i = 0; i < characterRefs_.Count(); ++i) {
        if (characterRefs_[i] == wanted) return i;
    }
    return -1;
}

int FbxNode::RemoveCharacterRef(FbxObject* object, int kind, int index, int subIndex) {
    const int found = FindCharacterRef(object, kind, index, subIndex);
    if (found >= 0) characterRefs_.RemoveAt(found);
    // This is the index the entry had before its removal, or -1 when there was none. Of several
    // equal entries only the first is removed.
    return found;
}

bool FbxNode::CharacterRefAt(int index, FbxNodeCharacterRef& out) const {
    // On a bad index `out` is left untouched.
    if (index < 0 || index >= characterRefs_.Count()) return false;
    out = characterRefs_[index];
    return true;
}

// ---- Cloning ----

FbxNode* FbxNode::CloneWithTargets() {
    FbxNode* clone = FbxCastToNode(Duplicate(kCloneCopy, nullptr, nullptr));
    if (clone == nullptr) return nullptr;
    const auto duplicateTarget = [](FbxNode* target) {
        return target != nullptr ? FbxCastToNode(target->Duplicate(kCloneCopy, nullptr, nullptr))
                                 : nullptr;
    };
    // The two targets are copied separately, so a node that serves as both gives the clone two
    // distinct copies.
    if (FbxNode* target = duplicateTarget(LookAtTarget())) clone->SetLookAtTarget(target);
    if (FbxNode* target = duplicateTarget(UpVectorTarget())) clone->SetUpVectorTarget(target);
    const int count = AttributeCount();
    for (int i = 0; i < count; ++i) {
        FbxNodeAttribute* attribute = AttributeAt(i);
        if (attribute == nullptr) continue;
        FbxNodeAttribute* copy =
            FbxCastToNodeAttribute(attribute->Duplicate(kCloneCopy, nullptr, nullptr));
        // An attribute that could not be copied is skipped, and the later ones then sit at lower
        // indices in the clone than in this node.
        if (copy != nullptr) clone->AddAttribute(copy);
    }
    return clone;
}

}  // namespace rezida
