// "Model" blocks of FBX 5 files: a node's display fields, the names of its
// children and targets, the node attribute its "Type" names, and either the
// older layout's "Limits" and "Pivots" blocks or the newer layout's
// "Properties". The older layout names other nodes by name only; those names
// become the hierarchy, the targets and the cluster links once every model
// is read.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/node_names.h"
#include "fileio/fields/node_attribute_fields.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"
#include "scene/views/limits_view.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/null.h"
#include "shading/node_attributes/optical_reference.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {

namespace {

enum class Kind { kMesh, kNull, kMarker, kSkeleton, kNurbs, kPatch, kLight, kCamera, kSwitcher, kOptical };

// The "Type" values of a model and the attribute each makes; `type` is the
// marker or skeleton type.
struct AttributeRow {
    const char* typeName;
    Kind kind;
    int type;
};

constexpr AttributeRow kAttributeRows[] = {
    {"Null", Kind::kNull, 0},
    {"Marker", Kind::kMarker, FbxMarker::kStandard},
    {"OpticalMarker", Kind::kMarker, FbxMarker::kOptical},
    {"IKEffector", Kind::kMarker, FbxMarker::kEffectorIK},
    {"FKEffector", Kind::kMarker, FbxMarker::kEffectorFK},
    {"Root", Kind::kSkeleton, FbxSkeleton::kRoot},
    {"Limb", Kind::kSkeleton, FbxSkeleton::kLimb},
    {"LimbNode", Kind::kSkeleton, FbxSkeleton::kLimbNode},
    {"Effector", Kind::kSkeleton, FbxSkeleton::kEffector},
    {"Nurb", Kind::kNurbs, 0},
    {"Patch", Kind::kPatch, 0},
    {"Light", Kind::kLight, 0},
    {"Camera", Kind::kCamera, 0},
    {"CameraSwitcher", Kind::kSwitcher, 0},
    {"Optical", Kind::kOptical, 0},
};

constexpr const char kPivotOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Pivot";
constexpr const char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

bool OptionOn(FbxReaderV5& reader, const char* path) {
    const FbxIOSettings* settings = reader.AttachedSettings();
    return settings == nullptr || settings->GetBoolOption(path, true);
}

FbxVec4 ToVec4(const double values[3]) { return FbxVec4(values[0], values[1], values[2], 0.0); }

// The three doubles of a field, when the block has it.
bool ReadTriple(FbxFileCodec& codec, const char* name, FbxVec4* value) {
    FbxVec3 read;
    if (!FbxReadVec3Field(codec, name, &read)) return false;
    *value = FbxVec4(read[0], read[1], read[2], 0.0);
    return true;
}

// Three one-double fields ("TXDefault", "TYDefault", "TZDefault").
FbxVec4 ReadAxisFields(FbxFileCodec& codec, const char* const names[3], double fallback) {
    double values[3];
    for (int i = 0; i < 3; ++i) values[i] = codec.ReadDoubleField(names[i], fallback);
    return ToVec4(values);
}

// "Hidden" hides only when its text is "True" in any case: the oldest
// writers spelled it several ways, and anything else leaves the node shown.
void ReadModelShading(FbxFileCodec& codec, FbxNode* node) {
    node->SetVisibility(true);
    const FbxPropertyRef& show = node->Property(FbxNodeProperty::kShow);
    (void)show.SetBool(true);
    if (codec.BeginField("Hidden")) {
        const FbxCharString hidden(codec.ReadNextString());
        codec.EndField();
        if (hidden.CompareTextNoCase("True") == 0) {
            node->SetVisibility(false);
            (void)show.SetBool(false);
        }
    }
}

// The names of the "Children" field, kept on the node until every model is
// read; the list ends at the first empty name.
void ReadChildrenNames(FbxFileCodec& codec, FbxNode* node) {
    if (!codec.BeginField("Children")) return;
    for (int left = codec.RemainingValueCount(); left > 0; --left) {
        const char* name = FbxObject::DropTypePrefixText(codec.ReadNextString());
        if (name == nullptr || name[0] == '\0') break;
        if (node->AddChildName(name) < 0) break;
    }
    codec.EndField();
}

void ReadPivotSet(FbxFileCodec& codec, FbxNode* node, int set) {
    if (codec.ReadIntField("PivotEnabled", 0) != 0) node->SetPivotSetState(set, 0);
    FbxVec4 value;
    if (ReadTriple(codec, "TranslationOffset", &value)) node->SetRotationOffset(set, value);
    if (ReadTriple(codec, "RotationPivot", &value)) node->SetRotationPivot(set, value);
    if (ReadTriple(codec, "PreRotation", &value)) node->SetPreRotation(set, value);
    if (ReadTriple(codec, "PostRotation", &value)) node->SetPostRotation(set, value);
    if (ReadTriple(codec, "ScalingPivot", &value)) node->SetScalingPivot(set, value);
}

// Walks the root and every node below it in depth-first pre-order, children
// in order, with an explicit stack.
template <typename Visit>
void VisitTree(FbxNode* root, Visit visit) {
    FbxDynArray<FbxNode*> pending;
    if (!pending.Append(root)) return;
    while (!pending.IsEmpty()) {
        FbxNode* node = pending.Last();
        pending.RemoveLast();
        if (node == nullptr) continue;
        visit(node);
        for (int i = node->DirectChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(node->ChildAt(i))) return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Models

void FbxReaderV5::ReadModel(FbxNode* node) {
    if (codec_->ReadIntField("Version", 100) < 232) node->SetLegacySkeleton(true);
    ReadModelShading(*codec_, node);
    FbxReadShadingLetter(*codec_, node);
    FbxReadCullingText(*codec_, node);
    ReadModelTargets(node);
    ReadChildrenNames(*codec_, node);
    ReadNodeAttribute(node);
    if (codec_->IsOldLayout()) {
        ReadOldLimits(node);
        if (OptionOn(*this, kPivotOption)) ReadOldPivots(node);
    } else {
        (void)ReadPropertiesBlock(node);
        node->SyncTransformDataFromProperties();
    }
    ReadChannelDefaults(node);
}

void FbxReaderV5::ReadModelTargets(FbxNode* node) {
    if (codec_->BeginField("LookAtModel")) {
        (void)lookAtTargets_.Insert(FbxObject::DropTypePrefixText(codec_->ReadNextString()), node);
        codec_->EndField();
    }
    FbxReadTargetRotations(*codec_, node);
    if (codec_->BeginField("UpVectorModel")) {
        (void)upVectorTargets_.Insert(FbxObject::DropTypePrefixText(codec_->ReadNextString()),
                                      node);
        codec_->EndField();
    }
}

void FbxReaderV5::ReadNodeAttribute(FbxNode* node) {
    FbxObjectManager* manager = Manager();
    const AttributeRow* row = nullptr;
    bool typed = false;
    if (codec_->BeginField("Type")) {
        typed = true;
        const FbxCharString type(codec_->ReadNextString());
        codec_->EndField();
        for (const AttributeRow& candidate : kAttributeRows) {
            if (type.EqualsText(candidate.typeName)) {
                row = &candidate;
                break;
            }
        }
    }
    // A "Type" no one knows gives a node without attribute and leaves the
    // model's user properties unread; without a "Type" the model is a mesh.
    if (typed && row == nullptr) {
        textureList_.Release();
        return;
    }
    const Kind kind = row != nullptr ? row->kind : Kind::kMesh;
    FbxNodeAttribute* attribute = nullptr;
    if (manager != nullptr) {
        switch (kind) {
            case Kind::kMesh:
                attribute = FbxMesh::Create(manager, "");
                if (attribute != nullptr) {
                    (void)ReadMesh(attribute);
                    (void)node->AttachAttribute(attribute);
                }
                break;
            case Kind::kNull:
                attribute = FbxNull::Create(manager, "");
                if (attribute != nullptr) {
                    FbxReadNullFields(*codec_, attribute);
                    (void)node->AttachAttribute(attribute);
                }
                break;
            case Kind::kMarker: {
                FbxMarker* marker = FbxMarker::Create(manager, "");
                attribute = marker;
                if (marker != nullptr) {
                    marker->SetMarkerType(row->type);
                    (void)node->AttachAttribute(marker);
                    FbxReadMarkerFields(*codec_, manager, marker);
                }
                break;
            }
            case Kind::kSkeleton: {
                FbxSkeleton* skeleton = FbxSkeleton::Create(manager, "");
                attribute = skeleton;
                if (skeleton != nullptr) {
                    (void)skeleton->SetSkeletonType(row->type);
                    FbxReadSkeletonFields(*codec_, skeleton, row->type);
                    (void)node->AttachAttribute(skeleton);
                }
                break;
            }
            case Kind::kNurbs:
                attribute = FbxNurbs::Create(manager, "");
                if (attribute != nullptr) {
                    (void)ReadNurbs(attribute);
                    (void)node->AttachAttribute(attribute);
                }
                break;
            case Kind::kPatch:
                attribute = FbxPatch::Create(manager, "");
                if (attribute != nullptr) {
                    (void)ReadPatch(attribute);
                    (void)node->AttachAttribute(attribute);
                }
                break;
            case Kind::kLight:
                attribute = FbxLight::Create(manager, "");
                if (attribute != nullptr) {
                    (void)node->AttachAttribute(attribute);
                    FbxReadLightFields(*codec_, attribute);
                }
                break;
            case Kind::kCamera:
                attribute = FbxCamera::Create(manager, "");
                if (attribute != nullptr) {
                    (void)ReadCamera(attribute);
                    (void)node->AttachAttribute(attribute);
                }
                break;
            case Kind::kSwitcher:
                attribute = FbxCameraSwitcher::Create(manager, "");
                if (attribute != nullptr) {
                    (void)node->AttachAttribute(attribute);
                    FbxReadCameraSwitcherFields(*codec_, attribute);
                }
                break;
            case Kind::kOptical:
                attribute = FbxOpticalReference::Create(manager, "");
                if (attribute != nullptr) (void)node->AttachAttribute(attribute);
                break;
        }
    }
    // A switcher's user properties stay unread.
    if (codec_->IsOldLayout() && kind != Kind::kSwitcher) {
        ReadUserProperties(node);
    }
    // The next model's geometry counts its texture indices from its own
    // embedded textures again.
    textureList_.Release();
}

// ---------------------------------------------------------------------------
// The older layout's limits and pivots

void FbxReaderV5::ReadOldLimits(FbxNode* node) {
    if (!codec_->BeginField("Limits")) return;
    if (codec_->EnterBlock()) {
        FbxLimitsView limits(node);
        FbxFileCodec& codec = *codec_;
        limits.SetAutomatic(kLimitTranslation, codec.ReadIntField("TAuto", 1) != 0);
        limits.SetAutomatic(kLimitRotation, codec.ReadIntField("RAuto", 1) != 0);
        limits.SetAutomatic(kLimitScaling, codec.ReadIntField("SAuto", 1) != 0);
        limits.SetBounded(kLimitTranslation, codec.ReadIntField("TEnable", 0) != 0);
        limits.SetBounded(kLimitRotation, codec.ReadIntField("REnable", 0) != 0);
        limits.SetBounded(kLimitScaling, codec.ReadIntField("SEnable", 0) != 0);
        static const char* const kT[3] = {"TXDefault", "TYDefault", "TZDefault"};
        static const char* const kR[3] = {"RXDefault", "RYDefault", "RZDefault"};
        static const char* const kS[3] = {"SXDefault", "SYDefault", "SZDefault"};
        static const char* const kAxis[3] = {"RXAxis", "RYAxis", "RZAxis"};
        limits.StoreDefault(kLimitTranslation, ReadAxisFields(codec, kT, 0.0));
        limits.StoreDefault(kLimitRotation, ReadAxisFields(codec, kR, 0.0));
        const FbxVec4 scaling = ReadAxisFields(codec, kS, 1.0);
        limits.StoreDefault(kLimitScaling, scaling);
        limits.SetMaximum(kLimitScaling, scaling);
        limits.SetEulerRotation(codec.ReadIntField("RType", 1));
        (void)codec.ReadIntField("RClampType", 0);
        limits.StorePostRotation(ReadAxisFields(codec, kAxis, 0.0));
        // The axis length only ever lived in the view; the node keeps none.
        limits.SetFactor(codec.ReadDoubleField("AxisLen", 1.0));
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV5::ReadOldPivots(FbxNode* node) {
    if (!codec_->BeginField("Pivots")) return;
    if (codec_->EnterBlock()) {
        (void)codec_->ReadIntField("Version", 0);
        const struct {
            const char* name;
            int set;
        } kSets[] = {{"Package", FbxNode::kSourcePivot}, {"File", FbxNode::kDestinationPivot}};
        for (const auto& entry : kSets) {
            if (!codec_->BeginField(entry.name)) continue;
            if (codec_->EnterBlock()) {
                ReadPivotSet(*codec_, node, entry.set);
                codec_->EndBlock();
            }
            codec_->EndField();
        }
        codec_->EndBlock();
    }
    codec_->EndField();
}

// ---------------------------------------------------------------------------
// Names resolved after the older layout's models

bool FbxReaderV5::ResolveOldLayoutReferences(FbxNode* root) {
    if (!codec_->IsOldLayout() || root == nullptr) return true;
    BuildHierarchy(root);
    if (OptionOn(*this, kLinkOption)) ResolveClusterLinks(root);
    ResolveLookAtTargets(root);
    ResolveUpVectorTargets(root);
    return true;
}

// Each node takes the children its "Children" field names, in the order of
// the node table (sorted by name), so that a node named by two models ends
// under the later one; a name that would make a node its own ancestor is
// refused. The nodes left without a parent go under the root.
//
// The parents are worked out on indices first and the links made top-down
// afterwards: a node then joins the scene before its children hang below
// it, so the scene takes its members in the same order as when whole
// subtrees are moved under the root, without walking a deep subtree by
// recursion.
void FbxReaderV5::BuildHierarchy(FbxNode* root) {
    const int count = nodes_.Count();
    FbxDynArray<int> parent;
    FbxDynArray<int> childCount;
    FbxDynArray<std::int64_t> sequence;
    if (!parent.Resize(count) || !childCount.Resize(count) || !sequence.Resize(count)) {
        // Without room to work the hierarchy out, every node stays reachable.
        for (int i = 0; i < count; ++i) (void)root->AppendChild(nodes_.ItemAt(i));
        return;
    }
    for (int i = 0; i < count; ++i) {
        parent[i] = -1;
        childCount[i] = 0;
        sequence[i] = 0;
    }
    // Whether `node` is `of` or one of its ancestors; a childless node is
    // nobody's ancestor, which keeps a top-down chain from walking its depth.
    const auto isAncestorOrSelf = [&](int node, int of) {
        if (node == of) return true;
        if (childCount[node] == 0) return false;
        for (int up = parent[of]; up >= 0; up = parent[up]) {
            if (up == node) return true;
        }
        return false;
    };
    std::int64_t next = 0;
    for (int i = 0; i < count; ++i) {
        const FbxNode* node = nodes_.ItemAt(i);
        for (int k = 0; k < node->ChildNameCount(); ++k) {
            int child = -1;
            (void)nodes_.Find(node->ChildNameAt(k), &child);
            if (child < 0 || isAncestorOrSelf(child, i)) continue;
            if (parent[child] >= 0) --childCount[parent[child]];
            parent[child] = i;
            ++childCount[i];
            // Appending a child again moves it last.
            sequence[child] = next++;
        }
    }
    // The children of each node in the order they were appended.
    FbxDynArray<int> ordered;
    FbxDynArray<int> first;
    if (!ordered.Reserve(count) || !first.Resize(count + 1)) {
        for (int i = 0; i < count; ++i) (void)root->AppendChild(nodes_.ItemAt(i));
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (parent[i] >= 0) (void)ordered.Append(i);
    }
    std::sort(ordered.begin(), ordered.end(), [&](int a, int b) {
        if (parent[a] != parent[b]) return parent[a] < parent[b];
        return sequence[a] < sequence[b];
    });
    int at = 0;
    for (int i = 0; i <= count; ++i) {
        while (at < ordered.Count() && parent[ordered[at]] < i) ++at;
        first[i] = at;
    }
    struct Frame {
        int node;
        int nextChild;
    };
    FbxDynArray<Frame> stack;
    for (int i = 0; i < count; ++i) {
        if (parent[i] >= 0) continue;
        if (!root->AppendChild(nodes_.ItemAt(i))) continue;
        if (!stack.Append(Frame{i, first[i]})) return;
        while (!stack.IsEmpty()) {
            Frame& top = stack.Last();
            if (top.nextChild >= first[top.node + 1]) {
                stack.RemoveLast();
                continue;
            }
            const int child = ordered[top.nextChild++];
            const int of = top.node;
            if (!nodes_.ItemAt(of)->AppendChild(nodes_.ItemAt(child))) continue;
            if (!stack.Append(Frame{child, first[child]})) return;
        }
    }
}

void FbxReaderV5::ResolveClusterLinks(FbxNode* root) {
    const FbxNodeNames byName(root);
    VisitTree(root, [&byName](FbxNode* node) {
        auto* geometry = node->Geometry();
        if (geometry == nullptr || geometry->DeformerCount(FbxDeformer::kSkin) < 1) return;
        auto* skin = dynamic_cast<FbxSkin*>(geometry->Deformer(0, FbxDeformer::kSkin));
        if (skin == nullptr) return;
        for (int i = 0; i < skin->ClusterCount(); ++i) {
            FbxCluster* cluster = skin->Cluster(i);
            if (cluster == nullptr) continue;
            if (FbxNode* link = byName.Find(cluster->LinkName().Text())) {
                cluster->AttachLinkNode(link);
            }
            if (cluster->AssociateModelName().Length() == 0) continue;
            if (FbxNode* associate = byName.Find(cluster->AssociateModelName().Text())) {
                cluster->AttachAssociateNode(associate);
            }
        }
    });
}

void FbxReaderV5::ResolveLookAtTargets(FbxNode* root) {
    const FbxNodeNames byName(root);
    lookAtTargets_.Sort();
    for (const auto& entry : lookAtTargets_) {
        if (auto* node = FbxCastToNode(entry.value)) {
            (void)node->SetLookAtTarget(byName.Find(entry.key));
        }
    }
}

void FbxReaderV5::ResolveUpVectorTargets(FbxNode* root) {
    const FbxNodeNames byName(root);
    upVectorTargets_.Sort();
    for (const auto& entry : upVectorTargets_) {
        if (auto* node = FbxCastToNode(entry.value)) {
            (void)node->SetUpVectorTarget(byName.Find(entry.key));
        }
    }
}

}  // namespace rezida
