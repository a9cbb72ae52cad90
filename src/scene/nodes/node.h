// The element of the scene graph: every transformable thing of a scene is a
// node. A node keeps its transform and the settings that shape it as typed
// properties, hangs in a parent/child hierarchy made of connections (a child
// is a source of its parent's root property) and points at the attributes
// that say what it is and the materials its geometry uses, both connected
// the same way. For evaluation it also keeps two pivot sets and a transform
// data record (see the pivot and transform operations below).
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/strings/char_string_list.h"
#include "foundation/time/time_value.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/conversions/conversion_hooks.h"
#include "scene/nodes/node_attribute.h"
#include "scene/nodes/node_transform_data.h"
#include "scene/nodes/pivot_sets.h"

namespace rezida {

class FbxAffine4;
class FbxAnimEvaluator;
class FbxCachedEffect;
class FbxCamera;
class FbxCameraStereo;
class FbxCameraSwitcher;
class FbxCollection;
class FbxGeometry;
class FbxLight;
class FbxLine;
class FbxLODGroup;
class FbxMarker;
class FbxMesh;
class FbxNull;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxOpticalReference;
class FbxPatch;
class FbxSkeleton;
class FbxSubDiv;
class FbxSurfaceMaterial;
class FbxTrimNurbsSurface;

// The 71 properties of a node, in the order the class declares them.
enum class FbxNodeProperty : int {
    kQuaternionInterpolate,
    kRotationOffset,
    kRotationPivot,
    kScalingOffset,
    kScalingPivot,
    kTranslationActive,
    kTranslationMin,
    kTranslationMax,
    kTranslationMinX,
    kTranslationMinY,
    kTranslationMinZ,
    kTranslationMaxX,
    kTranslationMaxY,
    kTranslationMaxZ,
    kRotationOrder,
    kRotationSpaceForLimitOnly,
    kRotationStiffnessX,
    kRotationStiffnessY,
    kRotationStiffnessZ,
    kAxisLen,
    kPreRotation,
    kPostRotation,
    kRotationActive,
    kRotationMin,
    kRotationMax,
    kRotationMinX,
    kRotationMinY,
    kRotationMinZ,
    kRotationMaxX,
    kRotationMaxY,
    kRotationMaxZ,
    kInheritType,
    kScalingActive,
    kScalingMin,
    kScalingMax,
    kScalingMinX,
    kScalingMinY,
    kScalingMinZ,
    kScalingMaxX,
    kScalingMaxY,
    kScalingMaxZ,
    kGeometricTranslation,
    kGeometricRotation,
    kGeometricScaling,
    kMinDampRangeX,
    kMinDampRangeY,
    kMinDampRangeZ,
    kMaxDampRangeX,
    kMaxDampRangeY,
    kMaxDampRangeZ,
    kMinDampStrengthX,
    kMinDampStrengthY,
    kMinDampStrengthZ,
    kMaxDampStrengthX,
    kMaxDampStrengthY,
    kMaxDampStrengthZ,
    kPreferedAngleX,
    kPreferedAngleY,
    kPreferedAngleZ,
    kLookAtProperty,
    kUpVectorProperty,
    kShow,
    kNegativePercentShapeSupport,
    kDefaultAttributeIndex,
    kFreeze,
    kLODBox,
    kLclTranslation,
    kLclRotation,
    kLclScaling,
    kVisibility,
    kVisibilityInheritance,
    kCount,
};

// A back-reference from a character or a control set that names the node in
// one of its slots.
struct FbxNodeCharacterRef {
    // Kinds of slot.
    enum : int {
        kCharacterLink = 0,
        kControlSetLink = 1,
        kControlSetEffector = 2,
        kControlSetAuxiliaryEffector = 3,
    };

    FbxObject* object = nullptr;
    int kind = 0;
    int index = 0;
    int subIndex = 0;

    friend bool operator==(const FbxNodeCharacterRef&, const FbxNodeCharacterRef&) = default;
};

// What the node needs of the animation subsystem, which is built above the
// scene library: operations on animation curve nodes. The subsystem fills
// them once, before the first object manager is made; an entry left null
// means animation is not part of the program, and what it would contribute
// is absent.
struct FbxNodeAnimationHooks {
    // Unites the key interval of the curve node's curves into the range;
    // true when any curve contributed.
    bool (*curveNodeInterval)(FbxObject& curveNode, FbxTimeRange& range) = nullptr;
    // Gives the curve node a quaternion interpolation mode (0 to 4).
    bool (*setCurveNodeQuaternionMode)(FbxObject& curveNode, int mode) = nullptr;
};

class FbxNode : public FbxObject {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxNodeProperty::kCount);

    // Culling of the node's geometry.
    enum : int { kCullingOff = 0, kCullingOnCCW = 1, kCullingOnCW = 2 };
    // Pivot sets.
    enum : int { kSourcePivot = 0, kDestinationPivot = 1 };

    FbxNode(FbxObjectManager* manager, const char* name);
    ~FbxNode() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNode* Create(FbxObjectManager* manager, const char* name);
    static FbxNode* CreateIn(FbxObject* container, const char* name);

    static void InstallAnimationHooks(const FbxNodeAnimationHooks& hooks) noexcept;
    static const FbxNodeAnimationHooks& AnimationHooks() noexcept;

    // ---- Overrides of FbxObject. ----

    // Pivot sets, target rotations, shading mode, transform data, culling,
    // then names and property values.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // Clears the character slots that name the node, leaves every pose that
    // holds it and its scene evaluator's cache, and drops the pending child
    // names before the object teardown: nothing keeps the freed node.
    void TearDown(bool recursive) override;
    // The default attribute's subtype, "Null" without one.
    const char* SubTypeName() const override;
    // A copy of the default attribute's list, or the single item "Null".
    FbxCharStringList TypeFlagList() const override;
    // Refuses a node connection that would make a node its own ancestor.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;
    // A set value invalidates the node's evaluation in its scene's
    // evaluator.
    bool OnPropertyEvent(int eventType, const FbxPropertyRef& property) override;

    // ---- Properties. ----

    // A handle made from the id the property has in the node's store: a
    // scene of many nodes keeps one id per property instead of a handle.
    FbxPropertyRef Property(FbxNodeProperty which) const noexcept {
        const std::int32_t id = propertyIds_[static_cast<int>(which)];
        FbxPropertyStore* store = RootStore();
        if (id >= 0 && store != nullptr) return FbxPropertyRef(store, id);
        return id == -1 ? FbxPropertyRef() : DeclaredPropertyByName(which);
    }
    // The property's name as the class declares it.
    static const char* PropertyName(FbxNodeProperty which) noexcept;

    // ---- Hierarchy. ----

    // The first node destination; ParentAt the i-th.
    FbxNode* Parent() const;
    FbxNode* ParentAt(int index) const;
    // Node sources; with the flag each child adds its own recursive count.
    int ChildCount(bool recursive = false) const;
    int DirectChildCount() const;
    FbxNode* ChildAt(int index) const;
    // Moves the child under this node, last among its children (also when
    // it is a child already). False for null, and for a node that is this
    // node or one of its ancestors.
    bool AppendChild(FbxNode* child);
    // Disconnects the child from this node; gives it, or null for null.
    FbxNode* DetachChild(FbxNode* child);
    // Disconnects the object from this node's sources.
    bool UnlinkChild(FbxObject* object);
    // Depth first, pre-order; names compared byte for byte.
    FbxNode* ChildByName(const char* name, bool recursive = true, bool initialName = false) const;
    // Names of children still to attach (the oldest readers name the
    // children of a node before every node exists).
    int AddChildName(const char* text);
    int ChildNameCount() const noexcept { return pendingChildNames_.Count(); }
    // Null outside the list.
    const char* ChildNameAt(int index) const;

    // ---- Attributes. ----

    int AttributeCount() const;
    FbxNodeAttribute* AttributeAt(int index) const;
    // -1 with code 3 for null, with code 1 when the attribute is not the
    // node's.
    int AttributeIndex(const FbxNodeAttribute* attribute, FbxResult* status = nullptr) const;
    int DefaultAttributeIndex() const;
    // False with code 4 for an index outside 0 .. count - 1.
    bool SetDefaultAttributeIndex(int index, FbxResult* status = nullptr);
    FbxNodeAttribute* NodeAttribute() const;
    // Makes the attribute the node's only one and its default; detaches the
    // others and gives the former default. An attribute already attached only
    // becomes the default (null returned). See the source for the rules.
    FbxNodeAttribute* AttachAttribute(FbxNodeAttribute* attribute);
    bool AddAttribute(FbxNodeAttribute* attribute, FbxResult* status = nullptr);
    // The detached attribute stays alive and is given back.
    FbxNodeAttribute* DetachAttribute(FbxNodeAttribute* attribute);
    FbxNodeAttribute* DetachAttributeAt(int index);

    // ---- Typed attributes. ----

    // The default attribute when it is of the kind and of the class (or a
    // class derived from it); null otherwise.
    FbxNodeAttribute* DefaultAttributeOf(FbxAttributeKind kind, FbxClassSlot classSlot) const;
    // The default attribute when it is geometry (mesh, NURBS, patch, NURBS
    // curve, trimmed surface, boundary, NURBS surface, subdivision, line).
    FbxNodeAttribute* GeometryAttribute() const;
    // The geometry when it is of the kind, else the first attribute of the
    // kind; null unless that one is of the class.
    FbxNodeAttribute* GeometryAttributeOf(FbxAttributeKind kind, FbxClassSlot classSlot) const;

    // The typed faces of the two rules; a caller names the class by
    // including its header.
    template <typename T = FbxNull>
    T* Null() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kNull, FbxClassSlot::Null));
    }
    template <typename T = FbxMarker>
    T* Marker() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kMarker, FbxClassSlot::Marker));
    }
    template <typename T = FbxSkeleton>
    T* Skeleton() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kSkeleton, FbxClassSlot::Skeleton));
    }
    template <typename T = FbxGeometry>
    T* Geometry() const {
        return As<T>(GeometryAttribute());
    }
    template <typename T = FbxMesh>
    T* Mesh() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kMesh, FbxClassSlot::Mesh));
    }
    template <typename T = FbxNurbs>
    T* Nurbs() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kNurbs, FbxClassSlot::Nurbs));
    }
    template <typename T = FbxPatch>
    T* Patch() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kPatch, FbxClassSlot::Patch));
    }
    template <typename T = FbxNurbsCurve>
    T* NurbsCurve() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kNurbsCurve, FbxClassSlot::NurbsCurve));
    }
    template <typename T = FbxTrimNurbsSurface>
    T* TrimNurbsSurface() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kTrimNurbsSurface,
                                         FbxClassSlot::TrimNurbsSurface));
    }
    template <typename T = FbxNurbsSurface>
    T* NurbsSurface() const {
        return As<T>(
            GeometryAttributeOf(FbxAttributeKind::kNurbsSurface, FbxClassSlot::NurbsSurface));
    }
    template <typename T = FbxSubDiv>
    T* SubDiv() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kSubDiv, FbxClassSlot::SubDiv));
    }
    template <typename T = FbxLine>
    T* Line() const {
        return As<T>(GeometryAttributeOf(FbxAttributeKind::kLine, FbxClassSlot::Line));
    }
    template <typename T = FbxCamera>
    T* Camera() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kCamera, FbxClassSlot::Camera));
    }
    template <typename T = FbxCameraStereo>
    T* CameraStereo() const {
        return As<T>(
            DefaultAttributeOf(FbxAttributeKind::kCameraStereo, FbxClassSlot::CameraStereo));
    }
    template <typename T = FbxCameraSwitcher>
    T* CameraSwitcher() const {
        return As<T>(
            DefaultAttributeOf(FbxAttributeKind::kCameraSwitcher, FbxClassSlot::CameraSwitcher));
    }
    template <typename T = FbxLight>
    T* Light() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kLight, FbxClassSlot::Light));
    }
    template <typename T = FbxOpticalReference>
    T* OpticalReference() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kOpticalReference,
                                        FbxClassSlot::OpticalReference));
    }
    template <typename T = FbxLODGroup>
    T* LODGroup() const {
        return As<T>(DefaultAttributeOf(FbxAttributeKind::kLODGroup, FbxClassSlot::LODGroup));
    }
    template <typename T = FbxCachedEffect>
    T* CachedEffect() const {
        return As<T>(
            DefaultAttributeOf(FbxAttributeKind::kCachedEffect, FbxClassSlot::CachedEffect));
    }

    // ---- Materials (sources of class FbxSurfaceMaterial). ----

    // Connects a material, also one connected already (it then counts
    // twice); anything else connects nothing. Gives the count minus 1.
    int AddMaterial(FbxObject* material);
    int MaterialCount() const;
    FbxObject* MaterialObjectAt(int index) const;
    template <typename T = FbxSurfaceMaterial>
    T* MaterialAt(int index) const {
        return As<T>(MaterialObjectAt(index));
    }
    int MaterialIndexByName(const char* name) const;
    void DetachAllMaterials();

    // ---- Targets and property accessors. ----

    bool SetLookAtTarget(FbxNode* target);
    bool SetUpVectorTarget(FbxNode* target);
    FbxNode* LookAtTarget() const;
    FbxNode* UpVectorTarget() const;
    void SetVisibility(bool visible);
    // "Visibility" not 0 (a NaN counts as visible).
    bool Visibility() const;
    void SetRotationStiffness(const FbxVec4& value);
    void SetMinDampRange(const FbxVec4& value);
    void SetMaxDampRange(const FbxVec4& value);
    void SetMinDampStrength(const FbxVec4& value);
    void SetMaxDampStrength(const FbxVec4& value);
    void SetPreferedAngle(const FbxVec4& value);
    FbxVec4 RotationStiffness() const;
    FbxVec4 MinDampRange() const;
    FbxVec4 MaxDampRange() const;
    FbxVec4 MinDampStrength() const;
    FbxVec4 MaxDampStrength() const;
    FbxVec4 PreferedAngle() const;
    // Zero until set; a value is lost when no memory can be had for it.
    void SetPostTargetRotation(const FbxVec4& value) noexcept;
    const FbxVec4& PostTargetRotation() const noexcept;
    void SetUpTargetRotation(const FbxVec4& value) noexcept;
    const FbxVec4& UpTargetRotation() const noexcept;
    // 0 to 5; the readers map the letters of "Shading".
    void SetShadingMode(int mode) noexcept { shadingMode_ = mode; }
    int ShadingMode() const noexcept { return shadingMode_; }
    void SetCulling(int culling) noexcept { culling_ = culling; }
    int Culling() const noexcept { return culling_; }
    // Set by the readers for a node written before skeletons kept their
    // inherit type.
    void SetLegacySkeleton(bool on) noexcept { legacySkeleton_ = on; }
    bool IsLegacySkeleton() const noexcept { return legacySkeleton_; }

    // ---- Character references. ----

    // Gives the new record's index, -1 when the list cannot grow.
    int AddCharacterRef(FbxObject* object, int kind, int index, int subIndex);
    // The index the removed record had; -1 when absent or for null.
    int RemoveCharacterRef(FbxObject* object, int kind, int index, int subIndex);
    int FindCharacterRef(FbxObject* object, int kind, int index, int subIndex) const;
    int CharacterRefCount() const noexcept { return characterRefs_.Count(); }
    // False outside the list.
    bool CharacterRefAt(int index, FbxNodeCharacterRef& out) const;

    // ---- Cloning. ----

    // A copy of the node; its look-at and up-vector targets and its
    // attributes are duplicated with it.
    FbxNode* CloneWithTargets();

    // ---- Pivot sets (set 0 the source, 1 the destination). ----

    const FbxVec4& RotationOffset(int set) const noexcept;
    const FbxVec4& RotationPivot(int set) const noexcept;
    const FbxVec4& PreRotation(int set) const noexcept;
    const FbxVec4& PostRotation(int set) const noexcept;
    const FbxVec4& ScalingOffset(int set) const noexcept;
    const FbxVec4& ScalingPivot(int set) const noexcept;
    FbxVec4 GeometricTranslation(int set) const noexcept;
    FbxVec4 GeometricRotation(int set) const noexcept;
    FbxVec4 GeometricScaling(int set) const noexcept;
    int RotationOrder(int set) const noexcept;
    bool RotationSpaceForLimitOnly(int set) const noexcept;
    int QuaternionMode(int set) const noexcept;
    int PivotSetState(int set) const noexcept { return pivotSets_.State(set); }

    // The first six, and the rotation order and rotation-space flag, also go
    // into the transform data for set 0.
    void SetRotationOffset(int set, const FbxVec4& value);
    void SetRotationPivot(int set, const FbxVec4& value);
    void SetPreRotation(int set, const FbxVec4& value);
    void SetPostRotation(int set, const FbxVec4& value);
    void SetScalingOffset(int set, const FbxVec4& value);
    void SetScalingPivot(int set, const FbxVec4& value);
    void SetGeometricTranslation(int set, const FbxVec4& value);
    void SetGeometricRotation(int set, const FbxVec4& value);
    void SetGeometricScaling(int set, const FbxVec4& value);
    void SetRotationOrder(int set, int order);
    void SetRotationSpaceForLimitOnly(int set, bool on);
    // For set 0 the mode is written to "QuaternionInterpolate" first.
    void SetQuaternionMode(int set, int mode);

    // State 0 makes a set active; state 1 is ignored.
    void SetPivotSetState(int set, int state);
    void SetPivotSetStateRecursive(int set, int state);
    void ResetPivotSets() noexcept { pivotSets_.Reset(); }

    // The properties into set 0 and the transform data (the readers run it
    // once per node after its properties).
    void SyncTransformDataFromProperties();
    // Set 0 and the limits back into the properties.
    void SyncPropertiesFromPivotSet();
    // A set's rotation settings, offsets and pivots into the transform data.
    void SyncTransformDataFromPivotSet(int set);

    // ---- Pivot conversion: the subtree's transforms re-expressed without
    // pivots, offsets, pre- and post-rotation (for formats that have none),
    // its animation converted so that the motion stays the same. ----

    // Folds the pivots into the offsets (unless `keepPivots`), converts the
    // animation of every stack from set 0 into an empty set 1, then clears
    // both sets; with `resetLimits` every limit goes too. Animation is
    // resampled at `frameRate` frames a second; a rate that is not a number
    // above 0, or whose frame is shorter than a tick, changes nothing.
    void FlattenPivots(double frameRate, bool reduceKeys, bool keepPivots, bool resetLimits);
    // Each node under a parent puts set 0's rotation pivot into its rotation
    // offset and its scaling offset into its scaling pivot; its geometry,
    // its children, the clusters that link to it and its bind-pose entries
    // follow. `offset` is added to this node's rotation offset.
    void MovePivotsIntoOffsets(const FbxVec4& offset);
    // The set's pivots, offsets, geometric transform, rotation order and
    // quaternion mode back to defaults on the subtree, pre- and post-rotation
    // too unless they serve the limits only; geometries lose their pivot.
    void ClearPivotSetRecursive(int set);
    // The animation of the stack (every stack of the scene for null) of the
    // subtree re-expressed from the other set into `destinationSet`, a
    // geometry that several nodes share converted once.
    void TransferAnimationTree(FbxObject* stack, int destinationSet, double frameRate,
                               bool reduceKeys);
    void TransferAnimationRecursive(FbxObject* stack, int destinationSet, double frameRate,
                                    bool reduceKeys, FbxGeometryVisitedSet& visited);
    // This node only; the work is the animation library's.
    void TransferAnimation(FbxObject* stack, int destinationSet, double frameRate, bool reduceKeys,
                           FbxGeometryVisitedSet& visited);
    // Every translation, rotation and scaling limit off and at its default
    // bounds on the subtree.
    void ClearLimitsRecursive();

    // ---- Limits and inheritance. ----

    FbxTransformLimits& TranslationLimits() noexcept { return transformData_.TranslationLimits(); }
    FbxTransformLimits& RotationLimits() noexcept { return transformData_.RotationLimits(); }
    FbxTransformLimits& ScalingLimits() noexcept { return transformData_.ScalingLimits(); }
    // The limit record's active bit, then "RotationActive".
    void SetRotationActive(bool on);
    void SetRotationActiveProperty(bool on);
    bool RotationActive() const;
    // "InheritType", then the transform data.
    void SetInheritType(int type);
    // False when the property cannot be read.
    bool InheritType(int& type) const;
    FbxNodeTransformData& TransformData() noexcept { return transformData_; }
    const FbxNodeTransformData& TransformData() const noexcept { return transformData_; }
    FbxPivotSets& PivotSets() noexcept { return pivotSets_; }
    const FbxPivotSets& PivotSets() const noexcept { return pivotSets_; }

    // ---- Evaluation. ----

    // The evaluator of the node's scene, else the manager's default one;
    // null when there is none.
    FbxAnimEvaluator* Evaluator() const;
    // The node's transforms at a time, computed by its evaluator. The
    // reference stays valid until the evaluator's next evaluation; without
    // an evaluator it is to the identity (or zero vectors).
    const FbxAffine4& GlobalTransformAt(FbxTimeValue time, int pivotSet = kSourcePivot,
                                        bool applyTarget = false, bool force = false);
    const FbxAffine4& LocalTransformAt(FbxTimeValue time, int pivotSet = kSourcePivot,
                                       bool applyTarget = false, bool force = false);
    const FbxVec4& LocalTranslationAt(FbxTimeValue time, int pivotSet = kSourcePivot,
                                      bool applyTarget = false, bool force = false);
    // Euler degrees.
    const FbxVec4& LocalRotationAt(FbxTimeValue time, int pivotSet = kSourcePivot,
                                   bool applyTarget = false, bool force = false);
    const FbxVec4& LocalScalingAt(FbxTimeValue time, int pivotSet = kSourcePivot,
                                  bool applyTarget = false, bool force = false);

    // The time span over which the node, its default attribute and its
    // descendants are animated in one layer of a stack (the scene's first
    // stack for null). The range is first made empty (start the largest
    // time, stop the smallest). False without scene, stack or layer, or when
    // nothing is animated.
    bool AnimationInterval(FbxTimeRange& range, FbxObject* stack = nullptr, int layerIndex = 0);
    bool AnimationIntervalInLayer(FbxTimeRange& range, const FbxObject& layer);

    // ---- Geometric queries (answered by the geometry library). ----

    // The world box of the node's meshes at the time, deformed by skins and
    // blend shapes. False without a mesh: the centre is then zero, the
    // minimum the largest double and the maximum its negative.
    bool BoundingBox(FbxVec4& minimum, FbxVec4& maximum, FbxVec4& centre, FbxTimeValue time);
    // The nearest hit of the ray with the node's triangle meshes at the
    // time, in world space (w 1); with `cull` triangles facing away miss.
    bool RayHit(FbxVec4& point, const FbxVec4& origin, const FbxVec4& direction, bool cull,
                FbxTimeValue time);

private:
    template <typename T, typename Source>
    static T* As(Source* object) {
        return dynamic_cast<T*>(object);
    }

    // The declared property found by its name, for an id kept as too large.
    FbxPropertyRef DeclaredPropertyByName(FbxNodeProperty which) const noexcept;
    FbxPropertyRef PropertyAt(int index) const noexcept {
        return Property(static_cast<FbxNodeProperty>(index));
    }
    bool SetTarget(const FbxPropertyRef& property, FbxNode* target);
    FbxNode* TargetOf(const FbxPropertyRef& property) const;
    // Searches from the last attribute to the first; -1 when absent.
    int FindAttributeFromLast(const FbxNodeAttribute* attribute) const;
    // Whether `node` is this node or one of its ancestors.
    bool HasAncestorOrSelf(const FbxNode* node) const;
    void WriteTriple(FbxNodeProperty x, const FbxVec4& value);
    FbxVec4 ReadTriple(FbxNodeProperty x) const;
    void StorePivotVector(int set, FbxPivotVector which, const FbxVec4& value);
    void CopyPivotSetFrom(const FbxNode& other, int set);
    void SyncLimitsFromProperties(FbxTransformLimits& limits, FbxNodeProperty active,
                                  FbxNodeProperty min, FbxNodeProperty max,
                                  FbxNodeProperty firstMinFlag);
    void SyncPropertiesFromLimits(const FbxTransformLimits& limits, FbxNodeProperty active,
                                  FbxNodeProperty min, FbxNodeProperty max,
                                  FbxNodeProperty firstMinFlag);
    void GiveQuaternionModeToRotationCurves(int mode);
    // Teardown steps: the slots of characters and control sets that name
    // this node, and the pose entries that hold it.
    void ClearCharacterSlots();
    void LeavePoses();
    bool UniteIntervalsOfObject(const FbxObject& object, FbxTimeRange& range,
                                const FbxObject& layer) const;

    // Every handle of a declared property names the node's own store; -1
    // until the property is declared (or when it could not be). Ids are
    // kept in 16 bits (see FbxBuildPropertyRows).
    std::int16_t propertyIds_[kPropertyCount];
    int culling_ = kCullingOff;
    bool legacySkeleton_ = false;
    FbxNodeTransformData transformData_;
    FbxPivotSets pivotSets_;
    FbxDynArray<FbxCharString*> pendingChildNames_;
    // The target rotations, made on the first store of a value other than
    // zero: every reader stores both, and most nodes have none.
    struct TargetRotations {
        FbxVec4 post;
        FbxVec4 up;
    };
    // The pair to store `value` into; null when `value` is zero and there is
    // no pair yet (reads give zero already), or without memory.
    TargetRotations* TargetRotationsFor(const FbxVec4& value) noexcept;
    TargetRotations* targetRotations_ = nullptr;
    int shadingMode_ = 0;
    FbxDynArray<FbxNodeCharacterRef> characterRefs_;
};

// The object when its class is FbxNode or derives from it; null otherwise
// and for null.
FbxNode* FbxCastToNode(FbxObject* object);

// The same for the geometry classes, named by including their headers.
template <typename T = FbxGeometry>
T* FbxCastToGeometry(FbxObject* object) {
    return dynamic_cast<T*>(object);
}
template <typename T = FbxNurbs>
T* FbxCastToNurbs(FbxObject* object) {
    return dynamic_cast<T*>(object);
}
template <typename T = FbxNurbsSurface>
T* FbxCastToNurbsSurface(FbxObject* object) {
    return dynamic_cast<T*>(object);
}
template <typename T = FbxPatch>
T* FbxCastToPatch(FbxObject* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace rezida
