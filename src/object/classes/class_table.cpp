/*
 * Holds the fixed list of built-in object classes and turns it into registered class records. Bind
 * notes per slot how a class is made and which hooks it has; RegisterBuiltIns then walks the rows
 * in order, creates a record for each bound class, hands it to the class registry and keeps its
 * pointer in the slot. Ranks worked out at compile time tell the registry where each record
 * belongs, which spares it the searches. ForgetBuiltIns runs the closing hooks and nulls the
 * slots, but the records themselves belong to the registry. Bindings must therefore be in place
 * before registration, and they survive forgetting.
 */
#include "object/classes/class_table.h"

#include <cstdint>

#include "object/classes/class_registry.h"
#include "object/objects/object.h"

namespace rezida {
namespace {

using S = FbxClassSlot;

// A null type name or subtype becomes the empty text in the record. A class without a type name is
// found by class name only, since the registry leaves it out of the type index.
struct Row {
    FbxClassSlot slot;
    const char* className;
    FbxClassSlot parent;
    const char* typeName;
    const char* subtype;
    // The class's own prefix of written object names; null when it takes its
    // nearest ancestor's.
    const char* namePrefix;
};

// Classes sharing a (type name, subtype) pair are answered for by the first
// one registered: FbxAnimCurve before FbxAnimCurveKFCurve, FbxGeometryBase
// before FbxProceduralGeometry, FbxSurfaceMaterial before its two shading
// models. Rows marked abstract are bound without an allocator; the platform
// classes with an allocator of the platform.
constexpr Row kRows[] = {
    {S::Object, "FbxObject", S::None, "Object", nullptr, nullptr},
    {S::Thumbnail, "FbxThumbnail", S::Object, "Thumbnail", nullptr, "Thumbnail::"},
    {S::DocumentInfo, "FbxDocumentInfo", S::Object, "SceneInfo", nullptr, nullptr},
    {S::GeometryWeightedMap, "FbxGeometryWeightedMap", S::Object, "GeometryWeightedMap", nullptr, "GeometryWeightedMap::"},
    {S::Pose, "FbxPose", S::Object, "Pose", nullptr, "Pose::"},
    {S::ControlSetPlug, "FbxControlSetPlug", S::Object, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"},
    {S::CharacterPose, "FbxCharacterPose", S::Object, "Pose", "CharacterPose", "Pose::"},
    {S::IOSettings, "FbxIOSettings", S::Object, nullptr, nullptr, nullptr},
    {S::Cache, "FbxCache", S::Object, "Cache", nullptr, "Cache::"},
    {S::GlobalSettings, "FbxGlobalSettings", S::Object, "GlobalSettings", nullptr, nullptr},
    {S::IOBase, "FbxIOBase", S::Object, nullptr, nullptr, nullptr},
    {S::Environment, "FbxEnvironment", S::Object, "RUvaEnvironment", nullptr, "RUvaEnvironment::"},
    {S::ObjectMetaData, "FbxObjectMetaData", S::Object, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"},
    {S::Collection, "FbxCollection", S::Object, "Collection", nullptr, "Collection::"},
    {S::CollectionExclusive, "FbxCollectionExclusive", S::Collection, "CollectionExclusive", nullptr, "CollectionExclusive::"},
    {S::Document, "FbxDocument", S::Collection, "Document", nullptr, "Document::"},
    {S::Scene, "FbxScene", S::Document, "Scene", nullptr, "Scene::"},
    {S::Library, "FbxLibrary", S::Document, nullptr, nullptr, nullptr},
    {S::Container, "FbxContainer", S::Object, "Container", "Container", "Container::"},
    {S::ContainerTemplate, "FbxContainerTemplate", S::Object, "Container", "ContainerTemplate", nullptr},
    {S::SceneReference, "FbxSceneReference", S::Object, "SceneReference", "SceneReference", "SceneReference::"},
    {S::SelectionSet, "FbxSelectionSet", S::Collection, "Collection", "SelectionSet", "SelectionSet::"},
    {S::SelectionNode, "FbxSelectionNode", S::Object, "SelectionNode", nullptr, "SelectionNode::"},
    {S::DisplayLayer, "FbxDisplayLayer", S::CollectionExclusive, "CollectionExclusive", "DisplayLayer", "DisplayLayer::"},
    {S::AnimStack, "FbxAnimStack", S::Collection, "AnimationStack", nullptr, "AnimStack::"},
    {S::AnimLayer, "FbxAnimLayer", S::Collection, "AnimationLayer", nullptr, "AnimLayer::"},
    {S::AnimCurveNode, "FbxAnimCurveNode", S::Object, "AnimationCurveNode", nullptr, "AnimCurveNode::"},
    {S::AnimCurveBase, "FbxAnimCurveBase", S::Object, nullptr, nullptr, nullptr},  // abstract
    {S::AnimCurve, "FbxAnimCurve", S::AnimCurveBase, "AnimationCurve", nullptr, "AnimCurve::"},  // made by the allocator of FbxAnimCurveKFCurve
    {S::AnimCurveKFCurve, "FbxAnimCurveKFCurve", S::AnimCurve, "AnimationCurve", nullptr, nullptr},
    {S::AnimEvaluator, "FbxAnimEvaluator", S::Object, nullptr, nullptr, "AnimEvaluator::"},  // abstract
    {S::AnimEvalClassic, "FbxAnimEvalClassic", S::AnimEvaluator, "AnimationEvaluator", nullptr, nullptr},
    {S::Importer, "FbxImporter", S::IOBase, nullptr, nullptr, nullptr},
    {S::Exporter, "FbxExporter", S::IOBase, nullptr, nullptr, nullptr},  // platform class
    {S::Node, "FbxNode", S::Object, "Model", nullptr, "Model::"},
    {S::GenericNode, "FbxGenericNode", S::Object, "GenericNode", "GenericNode", nullptr},
    {S::Deformer, "FbxDeformer", S::Object, "Deformer", nullptr, "Deformer::"},
    {S::SubDeformer, "FbxSubDeformer", S::Object, "SubDeformer", nullptr, "SubDeformer::"},
    {S::Constraint, "FbxConstraint", S::Object, "Constraint", "Constraint", "Constraint::"},
    {S::Video, "FbxVideo", S::Object, "Video", "Clip", "Video::"},
    {S::SurfaceMaterial, "FbxSurfaceMaterial", S::Object, "Material", nullptr, "Material::"},
    {S::NodeAttribute, "FbxNodeAttribute", S::Object, "NodeAttribute", "NodeAttribute", "NodeAttribute::"},
    {S::Skin, "FbxSkin", S::Deformer, "Deformer", "Skin", nullptr},
    {S::BlendShape, "FbxBlendShape", S::Deformer, "Deformer", "BlendShape", nullptr},
    {S::VertexCacheDeformer, "FbxVertexCacheDeformer", S::Deformer, "Deformer", "VertexCacheDeformer", nullptr},
    {S::Cluster, "FbxCluster", S::SubDeformer, "Deformer", "Cluster", nullptr},
    {S::BlendShapeChannel, "FbxBlendShapeChannel", S::SubDeformer, "Deformer", "BlendShapeChannel", nullptr},
    {S::ConstraintAim, "FbxConstraintAim", S::Constraint, "Constraint", "Aim", nullptr},
    {S::ConstraintParent, "FbxConstraintParent", S::Constraint, "Constraint", "Parent-Child", nullptr},
    {S::ConstraintPosition, "FbxConstraintPosition", S::Constraint, "Constraint", "Position From Positions", nullptr},
    {S::ConstraintRotation, "FbxConstraintRotation", S::Constraint, "Constraint", "Rotation From Rotations", nullptr},
    {S::ConstraintScale, "FbxConstraintScale", S::Constraint, "Constraint", "Scale From Scales", nullptr},
    {S::Character, "FbxCharacter", S::Constraint, "Constraint", "Character", nullptr},
    {S::ConstraintSingleChainIK, "FbxConstraintSingleChainIK", S::Constraint, "Constraint", "Single Chain IK", nullptr},
    {S::ConstraintCustom, "FbxConstraintCustom", S::Constraint, "Constraint", "Custom", nullptr},
    {S::CachedEffect, "FbxCachedEffect", S::NodeAttribute, nullptr, nullptr, nullptr},
    {S::LODGroup, "FbxLODGroup", S::NodeAttribute, "NodeAttribute", "LodGroup", nullptr},
    {S::Null, "FbxNull", S::NodeAttribute, "NodeAttribute", "Null", nullptr},
    {S::Marker, "FbxMarker", S::NodeAttribute, nullptr, nullptr, nullptr},
    {S::Camera, "FbxCamera", S::NodeAttribute, "NodeAttribute", "Camera", nullptr},
    {S::CameraStereo, "FbxCameraStereo", S::Camera, "NodeAttribute", "CameraStereo", nullptr},
    {S::CameraSwitcher, "FbxCameraSwitcher", S::NodeAttribute, "NodeAttribute", "CameraSwitcher", nullptr},
    {S::Light, "FbxLight", S::NodeAttribute, "NodeAttribute", "Light", nullptr},
    {S::Skeleton, "FbxSkeleton", S::NodeAttribute, nullptr, nullptr, nullptr},
    {S::OpticalReference, "FbxOpticalReference", S::NodeAttribute, "NodeAttribute", "Optical", nullptr},
    {S::LayerContainer, "FbxLayerContainer", S::NodeAttribute, nullptr, nullptr, nullptr},
    {S::GeometryBase, "FbxGeometryBase", S::LayerContainer, "Geometry", nullptr, "Geometry::"},
    {S::Shape, "FbxShape", S::GeometryBase, "Geometry", "Shape", nullptr},
    {S::Geometry, "FbxGeometry", S::GeometryBase, nullptr, nullptr, nullptr},
    {S::Mesh, "FbxMesh", S::Geometry, "Geometry", "Mesh", nullptr},
    {S::Patch, "FbxPatch", S::Geometry, "Geometry", "Patch", nullptr},
    {S::Nurbs, "FbxNurbs", S::Geometry, "Geometry", "Nurb", nullptr},
    {S::NurbsSurface, "FbxNurbsSurface", S::Geometry, "Geometry", "NurbsSurface", nullptr},
    {S::NurbsCurve, "FbxNurbsCurve", S::Geometry, "Geometry", "NurbsCurve", nullptr},
    {S::Line, "FbxLine", S::Geometry, "Geometry", "Line", nullptr},
    {S::TrimNurbsSurface, "FbxTrimNurbsSurface", S::Geometry, "Geometry", "TrimNurbsSurface", nullptr},
    {S::Boundary, "FbxBoundary", S::Geometry, "Geometry", "Boundary", nullptr},
    {S::ProceduralGeometry, "FbxProceduralGeometry", S::Geometry, "Geometry", nullptr, nullptr},
    {S::SubDiv, "FbxSubDiv", S::Geometry, "Geometry", "Subdiv", nullptr},
    {S::Implementation, "FbxImplementation", S::Object, "Implementation", nullptr, "Implementation::"},
    {S::BindingTableBase, "FbxBindingTableBase", S::Object, nullptr, nullptr, nullptr},  // abstract
    {S::BindingTable, "FbxBindingTable", S::BindingTableBase, "BindingTable", nullptr, "BindingTable::"},
    {S::BindingOperator, "FbxBindingOperator", S::BindingTableBase, "BindingOperator", nullptr, "BindingOperator::"},
    {S::Texture, "FbxTexture", S::Object, nullptr, nullptr, nullptr},
    {S::FileTexture, "FbxFileTexture", S::Texture, "Texture", nullptr, "Texture::"},
    {S::LayeredTexture, "FbxLayeredTexture", S::Texture, "LayeredTexture", nullptr, "LayeredTexture::"},
    {S::ProceduralTexture, "FbxProceduralTexture", S::Texture, "ProceduralTexture", nullptr, "ProceduralTexture::"},
    {S::SurfaceLambert, "FbxSurfaceLambert", S::SurfaceMaterial, "Material", nullptr, nullptr},
    {S::SurfacePhong, "FbxSurfacePhong", S::SurfaceLambert, "Material", nullptr, nullptr},
    {S::CameraManipulator, "FbxCameraManipulator", S::Object, nullptr, nullptr, nullptr},  // platform class
    {S::Processor, "FbxProcessor", S::Object, nullptr, nullptr, nullptr},  // platform class
    {S::ProcessorXRefCopy, "FbxProcessorXRefCopy", S::Processor, nullptr, nullptr, nullptr},  // platform class
    {S::ProcessorXRefCopyUserLibrary, "FbxProcessorXRefCopyUserLibrary", S::ProcessorXRefCopy, nullptr, nullptr, nullptr},  // platform class
    {S::ProcessorShaderDependency, "FbxProcessorShaderDependency", S::Processor, nullptr, nullptr, nullptr},  // platform class
};
// A slot added without its row, or a row without its slot, stops the build here.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == FbxClassTable::kSlotCount);

// Checks that row i describes slot i, because the lookups below index the rows directly by slot
// number. Row 0 is exempt from the parent check, being the root with no parent.
constexpr bool RowsFollowSlots() {
    for (int i = 0; i < FbxClassTable::kSlotCount; ++i) {
        if (static_cast<int>(kRows[i].slot) != i) return false;
        // Parents come first, so that registering in table order finds them.
        if (i > 0 && static_cast<int>(kRows[i].parent) >= i) return false;
    }
    return true;
}
static_assert(RowsFollowSlots());

// The byte order of two texts, a null one as the empty one: -1, 0 or 1.
constexpr int CompareTexts(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    // Stops at the first difference or at the end of the first text; a shorter second text differs
    // there by its terminator. "FbxNode" against "FbxNodeAttribute" ends with the terminator
    // against 'A', which gives -1.
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    // Bytes compare as unsigned, as strcmp does in the registry. With a signed char, bytes above
    // 127 would sort first here and last there, and the ranks would no longer match the indexes.
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    return (x > y) - (x < y);
}

// Must order pairs exactly as the registry's type index does, type name first and subtype on a
// tie, or the guessed places miss.
constexpr int ComparePairs(const Row& a, const Row& b) {
    const int order = CompareTexts(a.typeName, b.typeName);
    return order != 0 ? order : CompareTexts(a.subtype, b.subtype);
}

// For each row, how many rows sort before it by class name, and by (type
// name, subtype): its place in the registry's indexes among the built-in
// records indexed before it. Rows of one pair share a rank.
struct Ranks {
    int byName[FbxClassTable::kSlotCount] = {};
    int byType[FbxClassTable::kSlotCount] = {};
};

// Compares each row with every other, which is quadratic but costs nothing at run time, as the
// result initialises a constexpr table. Only strictly smaller rows count, so equal pairs get equal
// ranks.
constexpr Ranks RanksOfRows() {
    Ranks ranks;
    for (int i = 0; i < FbxClassTable::kSlotCount; ++i) {
        for (int j = 0; j < FbxClassTable::kSlotCount; ++j) {
            if (CompareTexts(kRows[j].className, kRows[i].className) < 0) ++ranks.byName[i];
            if (ComparePairs(kRows[j], kRows[i]) < 0) ++ranks.byType[i];
        }
    }
    return ranks;
}

constexpr Ranks kRanks = RanksOfRows();

// std::popcount is a library call where the build does not assume the
// processor's instruction; this is a dozen inline operations.
constexpr int CountBits(std::uint64_t bits) noexcept {
    // Adds neighbouring bit counts in fields of 2, then 4, then 8 bits. 0xF0F0 becomes 0xA0A0,
    // then 0x4040, then 0x0404: four set bits in each of the two bytes.
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // The multiplication gathers the sum of the eight byte counts in the top byte, here 4 + 4 = 8.
    // The sum is at most 64, so it cannot overflow that byte.
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}
static_assert(CountBits(0) == 0 && CountBits(~std::uint64_t{0}) == 64 &&
              CountBits(0x8000000000000001u) == 2 && CountBits(0xF0F0u) == 8);

// The ranks of the records indexed so far, as bits: the records indexed
// before a row with a smaller rank are its place.
class RankSet {
public:
    // Rank 70 sets bit 6 of word 1. The shifted one has to be 64 bits wide, as the shift goes up
    // to 63. Adding a rank twice changes nothing.
    void Add(int rank) noexcept { words_[rank / 64] |= std::uint64_t{1} << (rank % 64); }
    int CountBelow(int rank) const noexcept {
        int count = 0;
        for (int word = 0; word < rank / 64; ++word) count += CountBits(words_[word]);
        // Masks off the rank itself and those above it. For rank 70 the mask is 0x3F, which keeps
        // ranks 64 to 69, while word 0 was counted whole in the loop. A multiple of 64 gives an
        // empty mask.
        const std::uint64_t below = (std::uint64_t{1} << (rank % 64)) - 1;
        return count + CountBits(words_[rank / 64] & below);
    }

private:
    // Rounded up to whole words: the 94 slots take (94 + 63) / 64 = 2.
    std::uint64_t words_[(FbxClassTable::kSlotCount + 63) / 64] = {};
};

// The flag is separate from the allocator because an abstract class is bound with a null allocator
// and must still be registered.
struct Binding {
    bool bound = false;
    FbxObjectAllocator allocator = nullptr;
    FbxClassTable::AfterRegistration afterRegistration = nullptr;
    FbxClassTable::BeforeForget beforeForget = nullptr;
};

struct TableState {
    // Pointers to records the registry owns; nothing in this table deletes them.
    FbxClassInfo* ids[FbxClassTable::kSlotCount] = {};
    // Only the first slot, FbxObject, starts out bound. The remaining elements take the defaults
    // and stay unbound until Bind is called for them.
    Binding bindings[FbxClassTable::kSlotCount] = {
        {true, &FbxAllocateObject<FbxObject>, nullptr, nullptr},
    };
};

TableState& State() noexcept {
    // Built on first use, so a Bind made while another unit's static objects are being initialised
    // already finds it.
    static TableState state;
    return state;
}

bool InRange(FbxClassSlot slot) noexcept {
    return static_cast<int>(slot) >= 0 && static_cast<int>(slot) < FbxClassTable::kSlotCount;
}

// The curve classes share one record: FbxAnimCurve has no allocator of its
// own and makes FbxAnimCurveKFCurve objects, whose class-identity variable
// answers with the FbxAnimCurve record.
void JoinCurveClasses() {
    FbxClassInfo* curve = FbxClassTable::Id(S::AnimCurve);
    FbxClassInfo* engineCurve = FbxClassTable::Id(S::AnimCurveKFCurve);
    // With either class unbound or its record not made, both slots stay as they are.
    if (curve == nullptr || engineCurve == nullptr) return;
    FbxClassInfo::SetAllocator(curve, FbxClassInfo::Allocator(engineCurve));
    // Only the slot changes. The record made for FbxAnimCurveKFCurve stays in the registry, which
    // still owns it and can find it by class name.
    FbxClassTable::SetId(S::AnimCurveKFCurve, curve);
}

}  // namespace

FbxClassInfo* FbxClassTable::Id(FbxClassSlot slot) noexcept {
    return InRange(slot) ? State().ids[static_cast<int>(slot)] : nullptr;
}

void FbxClassTable::SetId(FbxClassSlot slot, FbxClassInfo* classId) noexcept {
    if (InRange(slot)) State().ids[static_cast<int>(slot)] = classId;
}

// Replaces the slot's whole binding, hooks included. It creates no record: the new allocator
// counts from the next RegisterBuiltIns, and a record already made keeps its own.
void FbxClassTable::Bind(FbxClassSlot slot, FbxObjectAllocator allocator,
                         AfterRegistration afterRegistration, BeforeForget beforeForget) noexcept {
    if (!InRange(slot)) return;
    State().bindings[static_cast<int>(slot)] =
        Binding{true, allocator, afterRegistration, beforeForget};
}

bool FbxClassTable::IsBound(FbxClassSlot slot) noexcept {
    return InRange(slot) && State().bindings[static_cast<int>(slot)].bound;
}

const char* FbxClassTable::ClassName(FbxClassSlot slot) noexcept {
    return InRange(slot) ? kRows[static_cast<int>(slot)].className : "";
}

FbxClassSlot FbxClassTable::Parent(FbxClassSlot slot) noexcept {
    return InRange(slot) ? kRows[static_cast<int>(slot)].parent : FbxClassSlot::None;
}

// Goes through the rows in table order, parents before children, and expects the bindings to be
// complete. Unbound classes are passed over without a record.
void FbxClassTable::RegisterBuiltIns() {
    TableState& state = State();
    // Into an empty registry the built-in records go at places known from
    // their ranks; otherwise the guesses miss and each is searched for.
    RankSet named;
    // Kept apart from the names because a record may enter one index and not the other, for
    // instance when it has no type name.
    RankSet typed;
    for (const Row& row : kRows) {
        const int slot = static_cast<int>(row.slot);
        const Binding& binding = state.bindings[slot];
        if (!binding.bound) continue;
        FbxClassInfo* parent = Id(row.parent);
        // A class whose parent has no record is skipped too, and through its null slot so are its
        // own descendants. Otherwise it would be registered as a root, cut off from its ancestors.
        if (row.parent != FbxClassSlot::None && parent == nullptr) continue;
        FbxClassInfo* record = FbxClassInfo::Create(row.className, parent, binding.allocator,
                                                    row.typeName, row.subtype);
        // A record that cannot be made or kept leaves the identity variable
        // null, which every class operation tolerates.
        FbxClassRegistry::Placement placement;
        // If FbxObject, FbxThumbnail and FbxDocumentInfo come first, their name guesses are 0, 1
        // and 0: the third sorts before both others. By type name the third, "SceneInfo", falls
        // between "Object" and "Thumbnail" and gets 1.
        placement.byName = named.CountBelow(kRanks.byName[slot]);
        placement.byType = typed.CountBelow(kRanks.byType[slot]);
        // False means the record was null or has already been deleted, so the local pointer must
        // be dropped. A name that is taken still gives true: the slot then holds a record the
        // registry owns but does not find by name.
        if (!FbxClassRegistry::Adopt(record, placement)) record = nullptr;
        if (placement.named) named.Add(kRanks.byName[slot]);
        // Only records that really entered are counted, or later guesses would be too high.
        // FbxAnimCurveKFCurve shares its pair with FbxAnimCurve; when that one is indexed, the
        // second is refused and adds nothing.
        if (placement.typed) typed.Add(kRanks.byType[slot]);
        // Set before the steps below, which may read the slot, and before the child rows, which
        // look up their parent through it.
        SetId(row.slot, record);
        if (row.namePrefix != nullptr) FbxClassInfo::SetNamePrefix(record, row.namePrefix);
        // Has to follow SetId, which would otherwise overwrite the joined slot with the separate
        // record.
        if (row.slot == S::AnimCurveKFCurve) JoinCurveClasses();
        // Called for each bound class that gets this far, even when its record could not be kept,
        // so a hook may find its slot null.
        if (binding.afterRegistration != nullptr) binding.afterRegistration();
    }
}

void FbxClassTable::ForgetBuiltIns() {
    const TableState& state = State();
    // Runs backwards, so a derived class's hook comes before its parent's. All slots are still
    // filled as registration left them, and are nulled only after the last hook.
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        const Binding& binding = state.bindings[slot];
        if (binding.bound && binding.beforeForget != nullptr) binding.beforeForget();
    }
    ResetIds();
}

void FbxClassTable::ResetIds() noexcept {
    // Leaves the bindings alone, so that RegisterBuiltIns can fill the slots again later.
    for (FbxClassInfo*& id : State().ids) id = nullptr;
}

}  // namespace rezida
