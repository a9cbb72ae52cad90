/*
 * Implements the sub-deformer base and the cluster, which binds a list of control points with
 * weights to one link node. The link node is a source of the root property, while the optional
 * associate node is a source of the separate SrcModelReference property, so the two are attached,
 * found and cleared by different paths. ResetState brings the cluster back to its defaults and
 * serves both as initial set-up and as the first step of a copy. Indices and weights are parallel
 * arrays paired by position. Matrices are stored as given and recomposed from their parts when
 * read.
 */
#include "geometry/deformers/sub_deformer.h"

#include "geometry/exact_copy.h"
#include "object/classes/class_table.h"
#include "object/values/value_type.h"
#include "scene/documents/property_declare.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The stored matrix through its translation, rotation and scaling.
FbxAffine4& Rebuilt(const FbxMatrix44& stored, FbxAffine4& out) {
    // Only translation, rotation and scaling are carried over, so anything else in the stored
    // matrix, such as shear, is missing from the result. A matrix read back may therefore differ
    // from the one stored.
    const FbxAffine4 matrix(stored);
    out.Compose(matrix.Translation(), matrix.RotationEuler(), matrix.Scaling());
    return out;
}

}  // namespace

// ---- Sub-deformer ----

FbxClassInfo* FbxSubDeformer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SubDeformer);
}

FbxClassInfo* FbxSubDeformer::ClassIdOf() const { return StaticClassId(); }

FbxSubDeformer* FbxSubDeformer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSubDeformer>(manager, name);
}

FbxSubDeformer* FbxSubDeformer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSubDeformer>(container, name);
}

bool FbxSubDeformer::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxObject::InitStorage(cloneSource);
    multiLayer_ = false;
    return made;
}

// ---- Cluster ----

FbxClassInfo* FbxCluster::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Cluster);
}

FbxClassInfo* FbxCluster::ClassIdOf() const { return StaticClassId(); }

FbxCluster* FbxCluster::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCluster>(manager, name);
}

FbxCluster* FbxCluster::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCluster>(container, name);
}

bool FbxCluster::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxSubDeformer::InitStorage(cloneSource);
    // ResetState can run here even if SrcModelReference is not usable yet, because
    // ClearAssociateNode then returns without touching it.
    ResetState();
    return made;
}

void FbxCluster::BuildProperties(bool forceSet) {
    FbxSubDeformer::BuildProperties(forceSet);
    bool created = false;
    srcModelReference_ = FbxDeclareProperty(this, "object", "SrcModelReference", created);
    // A property that already existed keeps its associate node unless forceSet asks for a fresh
    // start.
    if (created || forceSet) (void)srcModelReference_.UnlinkAllSources();
    (void)srcModelReference_.ChangeFlag(FbxPropertyFlags::kDeclared, true);
}

FbxCharStringList FbxCluster::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("SubDeformer");
    return list;
}

// Clears both the stored node names and the connections behind them, so that no name outlives its
// node. The root property loses the node that Link finds, that is, the first one.
void FbxCluster::ResetState() {
    userDataId_ = FbxCharString();
    userData_ = FbxCharString();
    linkMode_ = kAdditive;
    transform_ = FbxMatrix44();
    transformLink_ = FbxMatrix44();
    associateModel_ = FbxMatrix44();
    transformParent_ = FbxMatrix44();
    parentMatrixSet_ = false;
    indices_.Release();
    weights_.Release();
    linkName_ = FbxCharString();
    associateModelName_ = FbxCharString();
    if (FbxNode* link = Link()) (void)RootProperty().UnlinkSourceObject(link);
    (void)ClearAssociateNode();
}

FbxObject& FbxCluster::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxCluster*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    // Needed before the link is attached: AttachLinkNode does not remove an earlier node and Link
    // answers the first one, so an old bone left connected could still be taken for the link.
    ResetState();
    FbxSubDeformer::CopyFromPeer(other);
    // The link node is shared by the copy: both bind to the same bone.
    if (FbxNode* link = peer->Link()) AttachLinkNode(link);
    // A null associate node is passed on too, which clears the connection and the name. Both node
    // names come from the nodes' present names, not from the names stored in the peer.
    AttachAssociateNode(peer->AssociateNode());
    userDataId_ = peer->userDataId_;
    userData_ = peer->userData_;
    linkMode_ = peer->linkMode_;
    transform_ = peer->transform_;
    transformLink_ = peer->transformLink_;
    associateModel_ = peer->associateModel_;
    transformParent_ = peer->transformParent_;
    parentMatrixSet_ = peer->parentMatrixSet_;
    // If either array cannot be copied, both are emptied, since indices without their matching
    // weights would be of no use. The other values already copied stay.
    if (!FbxCopyExact(indices_, peer->indices_) || !FbxCopyExact(weights_, peer->weights_)) {
        indices_.Release();
        weights_.Release();
        NoteShortCopy();
    }
    return *this;
}

// ---- Link and associate nodes ----

void FbxCluster::AttachLinkNode(FbxNode* node) {
    if (node == nullptr) return;
    const FbxPropertyRef root = RootProperty();
    // The test avoids a second connection when the same node is attached again; such a call still
    // refreshes the stored name.
    if (!root.HasSourceObject(node)) (void)root.LinkSourceObject(node, 0);
    linkName_ = node->NameCopy();
}

FbxNode* FbxCluster::Link() const {
    return FbxCastToNode(RootProperty().SourceObjectOfClassAt(FbxNode::StaticClassId(), 0));
}

// Answers whether the property may be changed, which AttachAssociateNode uses as its permission to
// go on. False means the property is unusable or the change was refused, and the old connection is
// then left in place.
bool FbxCluster::ClearAssociateNode() {
    if (!srcModelReference_.IsUsable() || !srcModelReference_.AskBeforeSet()) return false;
    (void)srcModelReference_.UnlinkAllSources();
    return true;
}

// The order matters: permission and removal of the old node come first, then the new connection,
// and the change is announced only once that connection exists. With a null node the work ends
// after the clearing, and the stored name becomes empty.
void FbxCluster::AttachAssociateNode(FbxNode* node) {
    if (ClearAssociateNode() && node != nullptr &&
        srcModelReference_.LinkSourceObject(node, 0)) {
        (void)srcModelReference_.ChooseValueSource(0);
        (void)srcModelReference_.AnnounceSet();
    }
    associateModelName_ = node != nullptr ? node->NameCopy() : FbxCharString();
}

FbxNode* FbxCluster::AssociateNode() const {
    if (!srcModelReference_.IsUsable()) return nullptr;
    (void)srcModelReference_.AskBeforeGet();
    FbxObject* source = srcModelReference_.SourceObjectAt(0);
    // The stored class must be the node class itself. A source whose stored class is another one
    // gives null, even if that class derives from the node class.
    if (source == nullptr || source->StoredClassId() != FbxNode::StaticClassId()) return nullptr;
    return FbxCastToNode(source);
}

// ---- User texts ----

void FbxCluster::SetUserStrings(const char* id, const char* data) {
    userDataId_ = FbxCharString(id);
    userData_ = FbxCharString(data);
}

FbxCharString FbxCluster::UserDataFor(const char* id) const {
    // Letter case is ignored, so data stored under "Bone" is also found as "BONE". A null or
    // different id gives an empty text, which looks the same as stored data that is empty.
    if (id == nullptr || userDataId_.CompareTextNoCase(id) != 0) return FbxCharString();
    return userData_;
}

// ---- Influences ----

std::int32_t* FbxCluster::ControlPointIndices() noexcept {
    return indices_.IsEmpty() ? nullptr : indices_.Data();
}

const std::int32_t* FbxCluster::ControlPointIndices() const noexcept {
    return indices_.IsEmpty() ? nullptr : indices_.Data();
}

double* FbxCluster::ControlPointWeights() noexcept {
    return weights_.IsEmpty() ? nullptr : weights_.Data();
}

const double* FbxCluster::ControlPointWeights() const noexcept {
    return weights_.IsEmpty() ? nullptr : weights_.Data();
}

bool FbxCluster::SetControlPointCount(std::int32_t n) {
    if (n < 0) return false;
    // Callers fill both arrays up to n on success: an index array that could
    // not grow must not be reported as sized.
    const bool indices = indices_.Resize(n);
    // Runs even when the indices could not be resized, so after a false result the two arrays may
    // differ in length and must not be walked as pairs.
    const bool weights = weights_.Resize(n);
    return indices && weights;
}

bool FbxCluster::AppendControlPoint(std::int32_t index, double weight) {
    // A negative index counts as skipped, not failed: false is kept for arrays that could not
    // grow. The weight is stored unclamped, unlike a skin's blend weight, so index 3 with weight
    // 1.5 keeps 1.5.
    if (index < 0) return true;
    if (!indices_.Append(index)) return false;
    if (weights_.Append(weight)) return true;
    // An index without its weight would pair every later index with the
    // wrong weight.
    (void)indices_.RemoveAt(indices_.Count() - 1);
    return false;
}

// ---- Matrices ----

void FbxCluster::StoreMeshMatrix(const FbxAffine4& matrix) { transform_ = FbxMatrix44(matrix); }

void FbxCluster::StoreLinkMatrix(const FbxAffine4& matrix) { transformLink_ = FbxMatrix44(matrix); }

void FbxCluster::StoreAssociateMatrix(const FbxAffine4& matrix) {
    associateModel_ = FbxMatrix44(matrix);
}

void FbxCluster::StoreParentMatrix(const FbxAffine4& matrix) {
    // Records that a parent matrix was given, which the matrix alone cannot show. The flag stays
    // set until ResetState clears it or a copy takes over the peer's.
    parentMatrixSet_ = true;
    transformParent_ = FbxMatrix44(matrix);
}

FbxAffine4& FbxCluster::TransformMatrix(FbxAffine4& out) const { return Rebuilt(transform_, out); }

FbxAffine4& FbxCluster::TransformLinkMatrix(FbxAffine4& out) const {
    return Rebuilt(transformLink_, out);
}

FbxAffine4& FbxCluster::AssociateModelMatrix(FbxAffine4& out) const {
    return Rebuilt(associateModel_, out);
}

// Also answers when no parent matrix was stored, then from the default matrix that ResetState put
// there; parentMatrixSet_ tells the two cases apart.
FbxAffine4& FbxCluster::TransformParentMatrix(FbxAffine4& out) const {
    return Rebuilt(transformParent_, out);
}

}  // namespace rezida
