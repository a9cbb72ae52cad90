// The character: the constraint that describes a two- or four-legged rig
// for a character solver. 201 numbered node slots ("links", by character
// node id) name the parts of the skeleton, each bound to a scene node with
// offsets; 236 solver settings are properties; an input (another character
// or a control set plug) and a control set of its own complete it. Every node
// a character or its control set names keeps a back-reference to it, so that
// destroying the node clears the slot (FbxCharacter::ForgetNode).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node_transform_data.h"
#include "scene/rigging/constraint.h"

namespace rezida {

class FbxCharacterControlSet;
class FbxConnectionEvent;
class FbxControlSetPlug;
class FbxNode;

// One link of a character. The readers fill the template name, the offsets
// and the rotation space, which are otherwise kept, reset, copied and cloned
// with the record only.
class FbxCharacterLinkRecord {
public:
    // Handle 0 is the id's link property; 1 to 5 are never set.
    static constexpr int kPropertyCount = 6;

    FbxCharacterLinkRecord() = default;
    // Copies every field but the handles, which start invalid.
    FbxCharacterLinkRecord(const FbxCharacterLinkRecord& other) { Assign(other); }
    FbxCharacterLinkRecord& operator=(const FbxCharacterLinkRecord&) = delete;

    // Back to the initial values, the handles invalid.
    void Reset();
    // Every field but the handles.
    void Assign(const FbxCharacterLinkRecord& other);
    // A record with a node or a template name is in use.
    bool IsUsed() const noexcept { return node != nullptr || !templateName.IsBlank(); }

    FbxNode* node = nullptr;
    FbxCharString templateName;
    FbxVec4 offsetT{0.0, 0.0, 0.0, 1.0};
    FbxVec4 offsetR{0.0, 0.0, 0.0, 1.0};
    FbxVec4 offsetS{1.0, 1.0, 1.0, 1.0};
    FbxVec4 parentOffsetR{0.0, 0.0, 0.0, 1.0};
    // The rotation space: whether the file gave one, the limits, pre- and
    // post-rotation, the rotation order and the axis length.
    std::int32_t flag = 0;
    FbxTransformLimits rotationLimits;
    FbxVec4 preRotation{0.0, 0.0, 0.0, 1.0};
    FbxVec4 postRotation{0.0, 0.0, 0.0, 1.0};
    std::int32_t rotationOrder = 0;
    std::int32_t extraIntegerB = 1;
    double axisLength = 0.0;
    FbxPropertyRef properties[kPropertyCount];
};

// The groups of character node ids, as files group their links.
enum class FbxCharacterGroup : int {
    kBase,
    kAuxiliary,
    kSpine,
    kRoll,
    kSpecial,
    kLeftHand,
    kRightHand,
    kProps,
    kGameModeParent,
    kNeck,
    kLeftFoot,
    kRightFoot,
    kFloorContact,
    kCount,
};

// The character's own properties, in declaration order.
enum class FbxCharacterProperty : int {
    kSourceObject,
    kDestinationObject,
    kActor,
    kCharacter,
    kControlSet,
    kPullIterationCount,
    kPosture,
    kForceActorSpace,
    kScaleCompensation,
    kScaleCompensationMode,
    kHipsHeightCompensation,
    kHipsHeightCompensationMode,
    kAnkleHeightCompensation,
    kAnkleHeightCompensationMode,
    kAnkleProximityCompensation,
    kAnkleProximityCompensationMode,
    kMassCenterCompensation,
    kApplyLimits,
    kChestReduction,
    kCollarReduction,
    kNeckReduction,
    kHeadReduction,
    kReachActorLeftAnkle,
    kReachActorRightAnkle,
    kReachActorLeftKnee,
    kReachActorRightKnee,
    kReachActorChest,
    kReachActorHead,
    kReachActorLeftWrist,
    kReachActorRightWrist,
    kReachActorLeftElbow,
    kReachActorRightElbow,
    kReachActorLeftFingerBase,
    kReachActorRightFingerBase,
    kReachActorLeftToesBase,
    kReachActorRightToesBase,
    kReachActorLeftFingerBaseRotation,
    kReachActorRightFingerBaseRotation,
    kReachActorLeftToesBaseRotation,
    kReachActorRightToesBaseRotation,
    kReachActorLeftAnkleRotation,
    kReachActorRightAnkleRotation,
    kReachActorHeadRotation,
    kReachActorLeftWristRotation,
    kReachActorRightWristRotation,
    kReachActorChestRotation,
    kReachActorLowerChestRotation,
    kHipsTOffset,
    kChestTOffset,
    kLeftUpLegRoll,
    kLeftUpLegRollMode,
    kLeftLegRoll,
    kLeftLegRollMode,
    kRightUpLegRoll,
    kRightUpLegRollMode,
    kRightLegRoll,
    kRightLegRollMode,
    kLeftArmRoll,
    kLeftArmRollMode,
    kLeftForeArmRoll,
    kLeftForeArmRollMode,
    kRightArmRoll,
    kRightArmRollMode,
    kRightForeArmRoll,
    kRightForeArmRollMode,
    kLeftUpLegRollEx,
    kLeftUpLegRollExMode,
    kLeftLegRollEx,
    kLeftLegRollExMode,
    kRightUpLegRollEx,
    kRightUpLegRollExMode,
    kRightLegRollEx,
    kRightLegRollExMode,
    kLeftArmRollEx,
    kLeftArmRollExMode,
    kLeftForeArmRollEx,
    kLeftForeArmRollExMode,
    kRightArmRollEx,
    kRightArmRollExMode,
    kRightForeArmRollEx,
    kRightForeArmRollExMode,
    kRollExtractionMode,
    kFootFloorContact,
    kFootAutomaticToes,
    kFootFloorPivot,
    kFootBottomToAnkle,
    kFootBackToAnkle,
    kFootMiddleToAnkle,
    kFootFrontToMiddle,
    kFootInToAnkle,
    kFootOutToAnkle,
    kFootContactSize,
    kFootContactStiffness,
    kFootFingerContactRollStiffness,
    kHandFloorContact,
    kHandAutomaticFingers,
    kHandFloorPivot,
    kHandBottomToWrist,
    kHandBackToWrist,
    kHandMiddleToWrist,
    kHandFrontToMiddle,
    kHandInToWrist,
    kHandOutToWrist,
    kHandContactSize,
    kHandContactStiffness,
    kHandFingerContactRollStiffness,
    kCtrlPullLeftToeBase,
    kCtrlPullLeftFoot,
    kCtrlPullLeftKnee,
    kCtrlPullRightToeBase,
    kCtrlPullRightFoot,
    kCtrlPullRightKnee,
    kCtrlPullLeftFingerBase,
    kCtrlPullLeftHand,
    kCtrlPullLeftElbow,
    kCtrlPullRightFingerBase,
    kCtrlPullRightHand,
    kCtrlPullRightElbow,
    kCtrlChestPullLeftHand,
    kCtrlChestPullRightHand,
    kCtrlPullHead,
    kCtrlResistHipsPosition,
    kCtrlEnforceGravity,
    kCtrlResistHipsOrientation,
    kCtrlResistChestPosition,
    kCtrlResistChestOrientation,
    kCtrlResistLeftCollar,
    kCtrlResistRightCollar,
    kCtrlResistLeftKnee,
    kCtrlResistMaximumExtensionLeftKnee,
    kCtrlResistCompressionFactorLeftKnee,
    kCtrlResistRightKnee,
    kCtrlResistMaximumExtensionRightKnee,
    kCtrlResistCompressionFactorRightKnee,
    kCtrlResistLeftElbow,
    kCtrlResistMaximumExtensionLeftElbow,
    kCtrlResistCompressionFactorLeftElbow,
    kCtrlResistRightElbow,
    kCtrlResistMaximumExtensionRightElbow,
    kCtrlResistCompressionFactorRightElbow,
    kCtrlSpineStiffness,
    kCtrlNeckStiffness,
    kMirrorMode,
    kShoulderCorrection,
    kLeftKneeKillPitch,
    kRightKneeKillPitch,
    kLeftElbowKillPitch,
    kRightElbowKillPitch,
    kHipsTranslationMode,
    kWriteReference,
    kSyncMode,
    kDamping,
    kOrientationDamping,
    kOrientationDampingMode,
    kDisplacementDamping,
    kDisplacementDampingMode,
    kDisplacementMemory,
    kDisplacementMemoryMode,
    kHipsDisplacementDamping,
    kHipsDisplacementDampingMode,
    kAnkleDisplacementDamping,
    kAnkleDisplacementDampingMode,
    kWristDisplacementDamping,
    kWristDisplacementDampingMode,
    kStabilization,
    kAnkleStabilizationTime,
    kAnkleStabilizationTimeMode,
    kAnkleStabilizationPerimeter,
    kAnkleStabilizationPerimeterMode,
    kAnkleStabilizationAngularPerimeter,
    kAnkleStabilizationAngularPerimeterMode,
    kAnkleStabilizationFloorProximity,
    kAnkleStabilizationFloorProximityMode,
    kAnkleStabilizationDamping,
    kAnkleStabilizationDampingMode,
    kAnkleStabilizationRecoveryTime,
    kAnkleStabilizationRecoveryTimeMode,
    kLeftHandThumbTip,
    kLeftHandIndexTip,
    kLeftHandMiddleTip,
    kLeftHandRingTip,
    kLeftHandPinkyTip,
    kLeftHandExtraFingerTip,
    kRightHandThumbTip,
    kRightHandIndexTip,
    kRightHandMiddleTip,
    kRightHandRingTip,
    kRightHandPinkyTip,
    kRightHandExtraFingerTip,
    kLeftFootThumbTip,
    kLeftFootIndexTip,
    kLeftFootMiddleTip,
    kLeftFootRingTip,
    kLeftFootPinkyTip,
    kLeftFootExtraFingerTip,
    kRightFootThumbTip,
    kRightFootIndexTip,
    kRightFootMiddleTip,
    kRightFootRingTip,
    kRightFootPinkyTip,
    kRightFootExtraFingerTip,
    kFingerSolving,
    kFootFingerContact,
    kFootContactType,
    kFootFingerContactMode,
    kHandFingerContact,
    kHandContactType,
    kHandFingerContactMode,
    kContactBehaviour,
    kHikVersion,
    kCharacterize,
    kLockXForm,
    kLockPick,
    kRealisticShoulder,
    kCollarStiffnessX,
    kCollarStiffnessY,
    kCollarStiffnessZ,
    kExtraCollarRatio,
    kLeftLegMaxExtensionAngle,
    kRightLegMaxExtensionAngle,
    kLeftArmMaxExtensionAngle,
    kRightArmMaxExtensionAngle,
    kStretchStartArmsAndLegs,
    kStretchStopArmsAndLegs,
    kSnSScaleArmsAndLegs,
    kSnSReachLeftWrist,
    kSnSReachRightWrist,
    kSnSReachLeftAnkle,
    kSnSReachRightAnkle,
    kSnSScaleSpine,
    kSnSScaleSpineChildren,
    kSnSSpineFreedom,
    kSnSReachChestEnd,
    kSnSScaleNeck,
    kSnSNeckFreedom,
    kSnSReachHead,
    kCount,
};

// What the character needs of the animation subsystem, which lies above the
// scene: the inversion of what curve nodes hold for a property. Installed by
// that subsystem with its classes; left null, animated values stay as they
// are.
struct FbxCharacterAnimationHooks {
    // In every layer of every stack of the scene, the property's curve node
    // (none is made) gets channel 0 and every key of channel 0's curves
    // inverted: 100 minus the value for a number, the negation for a bool.
    void (*invertAnimatedValues)(FbxObject& scene, const FbxPropertyRef& property,
                                 bool boolean) = nullptr;
};

class FbxCharacter : public FbxConstraint {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxCharacterProperty::kCount);
    static constexpr int kNodeIdCount = 201;
    static constexpr int kLastNodeId = kNodeIdCount - 1;
    static constexpr int kGroupCount = static_cast<int>(FbxCharacterGroup::kCount);
    // The id in no group.
    static constexpr int kReferenceNodeId = 67;
    // Link properties carry their id plus this as their user tag.
    static constexpr int kLinkTagBase = 1000;
    // Characters written before this version keep four roll settings
    // inverted.
    static constexpr int kCurrentVersion = 460;
    // Input types.
    enum : int { kInputCharacter = 1, kInputControlSet = 2, kInputNone = 4 };

    FbxCharacter(FbxObjectManager* manager, const char* name);
    ~FbxCharacter() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCharacter* Create(FbxObjectManager* manager, const char* name);
    static FbxCharacter* CreateIn(FbxObject* container, const char* name);
    // The object when its class is FbxCharacter or derives from it; null
    // otherwise and for null.
    static FbxCharacter* AsCharacter(FbxObject* object);

    static void InstallAnimationHooks(const FbxCharacterAnimationHooks& hooks) noexcept;
    static const FbxCharacterAnimationHooks& AnimationHooks() noexcept;

    // ---- Overrides. ----

    // Names and settings, then the used link records without their nodes,
    // then the control set's settings, links and effectors.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Clone type 0: the copy, whose control set names the clones of this
    // control set's nodes (from the copy set when one is given).
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    // Version 460, a control set, and one tagged link property per node id.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // Releases the links and destroys the control set.
    void TearDown(bool recursive) override;
    FbxCharStringList TypeFlagList() const override;
    // Binds the nodes connected to link properties, takes a connected
    // character or control set plug as input, and refuses a second
    // connection of the same source to the root property.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kCharacter; }

    const FbxPropertyRef& Property(FbxCharacterProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    static const char* PropertyName(FbxCharacterProperty which) noexcept;

    // ---- Links. ----

    // Null for an id outside 0 .. 200.
    FbxCharacterLinkRecord* CharacterLink(int id);
    const FbxCharacterLinkRecord* CharacterLink(int id) const;
    // Replaces the record (all but its handles), moving the node's
    // back-reference; with `updateProperty` the link property's only source
    // becomes the new node. False for an id outside 0 .. 200, and when the
    // node cannot take the back-reference (the record then holds no node).
    bool SetCharacterLink(int id, const FbxCharacterLinkRecord& record, bool updateProperty = true);
    // False outside 0 .. 200 and for an unused record; else copies the
    // record (all but its handles) when `out` is given.
    bool GetCharacterLink(int id, FbxCharacterLinkRecord* out) const;
    // Releases every link: the nodes drop their back-references, the records
    // return to their initial values, the control set to its defaults, and
    // the character's names become empty.
    void ResetLinks();
    // The node is going away: the slot of the back-reference (kind, index,
    // sub-index) stops naming it. Nothing is asked of the node.
    void ForgetNode(const FbxNode* node, int kind, int index, int subIndex);

    // ---- Input and control set. ----

    // Makes a character (type 1) or a control set plug (type 2) the input:
    // "SourceObject" and "Character" or "ControlSet" name it. Nothing for
    // null, another type or an object of the wrong class.
    void SetInput(int type, FbxObject* object);
    FbxObject* InputObject() const;
    int InputType() const;
    FbxCharacterControlSet* ControlSet() const noexcept { return controlSet_; }

    // ---- Version. ----

    int Version() const noexcept { return version_; }
    // The readers store the file's version before the upgrade.
    void SetVersion(int version) noexcept { version_ = version; }
    bool NeedsUpgrade() const noexcept { return version_ < kCurrentVersion; }
    // Below version 460 the four roll settings stored inverted are turned
    // back; the version is 460 afterwards in every case.
    void UpgradeProperties();
    // Sets the version, then inverts the four roll settings whatever it is.
    void StampAndInvertRolls(int version);
    // A number becomes 100 minus itself, a bool its negation, and so do the
    // values animated for it in every layer of the scene; other kinds are
    // left alone. False for an invalid handle.
    bool InvertProperty(const FbxPropertyRef& property);

    // ---- Node ids (tables shared by every character). ----

    static int GroupNodeCount(FbxCharacterGroup group) noexcept;
    // No bound check: callers stay inside GroupNodeCount.
    static int GroupNodeId(FbxCharacterGroup group, int position) noexcept;
    static const char* GroupNodeName(FbxCharacterGroup group, int position) noexcept;
    static int GroupNodeVersion(FbxCharacterGroup group, int position) noexcept;
    // The first row of that name (exact), over every group or, with
    // `limit`, over groups 0 to `group`.
    static bool FindGroupEntryByName(const char* name, bool limit, FbxCharacterGroup& group,
                                     int& position) noexcept;
    static bool FindGroupEntryById(int id, FbxCharacterGroup& group, int& position) noexcept;
    // Every id 0 to 200 has a name; 67, in no group, is "Reference".
    static bool NodeNameById(int id, const char*& name) noexcept;
    static bool NodeVersionById(int id, int& version) noexcept;
    static bool NodeIdByName(const char* name, int& id) noexcept;

    // ---- Parameters of the oldest layout. ----

    static constexpr int kParameterCount = 199;
    // The first row of that name (exact): its value property, mode property
    // (either may be null) and vector component. Nothing is written when no
    // row matches.
    static bool FindParameter(const char* parameter, const char*& valueProperty,
                              const char*& modeProperty, int& component) noexcept;
    static bool ParameterAt(int index, const char*& valueProperty, const char*& modeProperty,
                            int& component, const char*& parameter) noexcept;
    static int ParameterCount() noexcept { return kParameterCount; }

    // ---- The other end of a connection event made on this character. ----

    // The owner of the event's source when that is an object's root
    // property and the object is of the class; null otherwise.
    static FbxControlSetPlug* EventOtherPlug(const FbxConnectionEvent& event);
    static FbxCharacter* EventOtherCharacter(const FbxConnectionEvent& event);
    static FbxNode* EventOtherNode(const FbxConnectionEvent& event);

private:
    // Assigns the record, moving the back-reference from the old node to
    // the new one. False, with no node in the record, when the new node
    // cannot take the reference.
    bool ReplaceLinkRecord(int id, const FbxCharacterLinkRecord& record);
    // The control set of the copy names the clones of this one's nodes.
    void CloneControlSetInto(FbxCharacter& copy, FbxObject* container, void* cloneMap) const;

    FbxPropertyRef properties_[kPropertyCount];
    int version_ = kCurrentVersion;
    FbxCharacterLinkRecord links_[kNodeIdCount];
    // Owned; made by InitStorage, destroyed by TearDown.
    FbxCharacterControlSet* controlSet_ = nullptr;
};

}  // namespace rezida
