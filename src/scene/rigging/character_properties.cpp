// The character's settings: the 236 properties its builder declares, and the
// upgrade of the four roll settings that writers before version 460 stored
// inverted.
#include "scene/rigging/character.h"

#include <cstdint>
#include <iterator>

#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"

namespace rezida {
namespace {

using P = FbxCharacterProperty;
using K = FbxValueKind;
// These short names keep the rows of kRows compact. A row gives, in order, the slot, the property
// name, the type name, the value kind, the default, the flags and the labels. LeftLegRoll, for
// example, is a "Number" of kind kNumber that starts at 60 and carries A. Fields left out at the
// end take their defaults, and an enum row writes 0 for the flags only to reach the label field
// behind them. Among the rows, A appears on numbers and on the two vectors, never on a bool, an
// enum or a reference.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;
// Carried by SyncMode alone.
constexpr std::uint32_t H = FbxPropertyFlags::kHidden;
// Carried by LockXForm and LockPick. Both are ordinary bools otherwise, so this flag is what sets
// them apart from a setting such as MirrorMode.
constexpr std::uint32_t N = FbxPropertyFlags::kNotSaved;

// In this and the following lists the order is part of the data, because an enum property holds a
// number and not a label. "Biped" is entry 0 and "Quadruped" entry 1, so a new label belongs at
// the end, just before the null. The null marks the end of the list: the rows hold no label count,
// and a list without it would be read past its last entry.
constexpr const char* kPostures[] = {"Biped", "Quadruped", nullptr};
// Ten mode rows share this list. Nine of them start at entry 1, "Auto";
// AnkleStabilizationDampingMode has an empty default instead. Changing the order here would
// therefore change the meaning of all ten at once.
constexpr const char* kOffAutoUser[] = {"Off", "Auto", "User", nullptr};
// Not interchangeable with the list above: "Auto" is entry 0 here and entry 1 there, while entry 1
// here is "User". A row moved from one list to the other needs its default changed too. The six
// rows that use this list leave their default empty, whereas a 1 carried over from the longer list
// would select "User".
constexpr const char* kAutoUser[] = {"Auto", "User", nullptr};
// Used by RollExtractionMode, which says how roll is extracted and is separate from the roll
// amounts and their bool modes.
constexpr const char* kRollExtraction[] = {"Relative", "Absolute", nullptr};
// The hands use the labels of the feet.
constexpr const char* kFloorPivots[] = {"Auto", "Ankle", "Toes", nullptr};
// Used by HipsTranslationMode only, so a change here reaches no other row.
constexpr const char* kHipsTranslationModes[] = {"World Rigid", "Body Rigid", nullptr};
// Runs parallel to the hand list below: "Normal" and "Hoof" stand at 0 and 3 in both, and the two
// entries between them name the matching joints, "Ankle" for "Wrist" and "ToeBase" for
// "FingerBase". Keeping the positions equal lets one number mean the same kind of contact for feet
// and hands.
constexpr const char* kFootContactTypes[] = {"Normal", "Ankle", "ToeBase", "Hoof", nullptr};
// A separate list is needed because the two middle labels differ from those of the feet; the floor
// pivots, in contrast, share one list.
constexpr const char* kHandContactTypes[] = {"Normal", "Wrist", "FingerBase", "Hoof", nullptr};
// Shared by FootFingerContactMode and HandFingerContactMode. Both start at entry 1, "Spread", so a
// label put in front would silently change their default to "Sticky".
constexpr const char* kFingerContactModes[] = {"Sticky", "Spread", "Sticky & Spread", nullptr};
// Used by ContactBehaviour only. The labels run from no syncing to constant syncing, with syncing
// on a key in between.
constexpr const char* kContactBehaviours[] = {"Never Sync", "Sync On Key", "Always Sync", nullptr};

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kSourceObject, "SourceObject", "object", K::kReference},
    {P::kDestinationObject, "DestinationObject", "object", K::kReference},
    {P::kActor, "Actor", "object", K::kReference},
    {P::kCharacter, "Character", "object", K::kReference},
    {P::kControlSet, "ControlSet", "object", K::kReference},
    {P::kPullIterationCount, "PullIterationCount", "Integer", K::kInteger, {10}},
    {P::kPosture, "Posture", "Enum", K::kEnum, {}, 0, kPostures},
    {P::kForceActorSpace, "ForceActorSpace", "Bool", K::kBool},
    {P::kScaleCompensation, "ScaleCompensation", "Number", K::kNumber, {100}, A},
    {P::kScaleCompensationMode, "ScaleCompensationMode", "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kHipsHeightCompensation, "HipsHeightCompensation", "Number", K::kNumber, {}, A},
    {P::kHipsHeightCompensationMode, "HipsHeightCompensationMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kAnkleHeightCompensation, "AnkleHeightCompensation", "Number", K::kNumber, {}, A},
    {P::kAnkleHeightCompensationMode, "AnkleHeightCompensationMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kAnkleProximityCompensation, "AnkleProximityCompensation", "Number", K::kNumber, {}, A},
    {P::kAnkleProximityCompensationMode, "AnkleProximityCompensationMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kMassCenterCompensation, "MassCenterCompensation", "Number", K::kNumber, {80}, A},
    {P::kApplyLimits, "ApplyLimits", "Bool", K::kBool},
    {P::kChestReduction, "ChestReduction", "Number", K::kNumber, {}, A},
    {P::kCollarReduction, "CollarReduction", "Number", K::kNumber, {}, A},
    {P::kNeckReduction, "NeckReduction", "Number", K::kNumber, {}, A},
    {P::kHeadReduction, "HeadReduction", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftAnkle, "ReachActorLeftAnkle", "Number", K::kNumber, {100}, A},
    {P::kReachActorRightAnkle, "ReachActorRightAnkle", "Number", K::kNumber, {100}, A},
    {P::kReachActorLeftKnee, "ReachActorLeftKnee", "Number", K::kNumber, {}, A},
    {P::kReachActorRightKnee, "ReachActorRightKnee", "Number", K::kNumber, {}, A},
    {P::kReachActorChest, "ReachActorChest", "Number", K::kNumber, {}, A},
    {P::kReachActorHead, "ReachActorHead", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftWrist, "ReachActorLeftWrist", "Number", K::kNumber, {}, A},
    {P::kReachActorRightWrist, "ReachActorRightWrist", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftElbow, "ReachActorLeftElbow", "Number", K::kNumber, {}, A},
    {P::kReachActorRightElbow, "ReachActorRightElbow", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftFingerBase, "ReachActorLeftFingerBase", "Number", K::kNumber, {}, A},
    {P::kReachActorRightFingerBase, "ReachActorRightFingerBase", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftToesBase, "ReachActorLeftToesBase", "Number", K::kNumber, {}, A},
    {P::kReachActorRightToesBase, "ReachActorRightToesBase", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftFingerBaseRotation, "ReachActorLeftFingerBaseRotation",
     "Number", K::kNumber, {}, A},
    {P::kReachActorRightFingerBaseRotation, "ReachActorRightFingerBaseRotation",
     "Number", K::kNumber, {}, A},
    {P::kReachActorLeftToesBaseRotation, "ReachActorLeftToesBaseRotation",
     "Number", K::kNumber, {}, A},
    {P::kReachActorRightToesBaseRotation, "ReachActorRightToesBaseRotation",
     "Number", K::kNumber, {}, A},
    {P::kReachActorLeftAnkleRotation, "ReachActorLeftAnkleRotation",
     "Number", K::kNumber, {100}, A},
    {P::kReachActorRightAnkleRotation, "ReachActorRightAnkleRotation",
     "Number", K::kNumber, {100}, A},
    {P::kReachActorHeadRotation, "ReachActorHeadRotation", "Number", K::kNumber, {}, A},
    {P::kReachActorLeftWristRotation, "ReachActorLeftWristRotation", "Number", K::kNumber, {}, A},
    {P::kReachActorRightWristRotation, "ReachActorRightWristRotation", "Number", K::kNumber, {}, A},
    {P::kReachActorChestRotation, "ReachActorChestRotation", "Number", K::kNumber, {}, A},
    {P::kReachActorLowerChestRotation, "ReachActorLowerChestRotation", "Number", K::kNumber, {}, A},
    {P::kHipsTOffset, "HipsTOffset", "Vector", K::kVector, {0, 0, 0}, A},
    {P::kChestTOffset, "ChestTOffset", "Vector", K::kVector, {0, 0, 0}, A},
    {P::kLeftUpLegRoll, "LeftUpLegRoll", "Number", K::kNumber, {}, A},
    {P::kLeftUpLegRollMode, "LeftUpLegRollMode", "Bool", K::kBool, {1}},
    {P::kLeftLegRoll, "LeftLegRoll", "Number", K::kNumber, {60}, A},
    {P::kLeftLegRollMode, "LeftLegRollMode", "Bool", K::kBool, {1}},
    {P::kRightUpLegRoll, "RightUpLegRoll", "Number", K::kNumber, {}, A},
    {P::kRightUpLegRollMode, "RightUpLegRollMode", "Bool", K::kBool, {1}},
    {P::kRightLegRoll, "RightLegRoll", "Number", K::kNumber, {60}, A},
    {P::kRightLegRollMode, "RightLegRollMode", "Bool", K::kBool, {1}},
    {P::kLeftArmRoll, "LeftArmRoll", "Number", K::kNumber, {}, A},
    {P::kLeftArmRollMode, "LeftArmRollMode", "Bool", K::kBool, {1}},
    {P::kLeftForeArmRoll, "LeftForeArmRoll", "Number", K::kNumber, {}, A},
    {P::kLeftForeArmRollMode, "LeftForeArmRollMode", "Bool", K::kBool, {1}},
    {P::kRightArmRoll, "RightArmRoll", "Number", K::kNumber, {}, A},
    {P::kRightArmRollMode, "RightArmRollMode", "Bool", K::kBool, {1}},
    {P::kRightForeArmRoll, "RightForeArmRoll", "Number", K::kNumber, {}, A},
    {P::kRightForeArmRollMode, "RightForeArmRollMode", "Bool", K::kBool, {1}},
    {P::kLeftUpLegRollEx, "LeftUpLegRollEx", "Number", K::kNumber, {40}, A},
    {P::kLeftUpLegRollExMode, "LeftUpLegRollExMode", "Bool", K::kBool, {1}},
    {P::kLeftLegRollEx, "LeftLegRollEx", "Number", K::kNumber, {80}, A},
    {P::kLeftLegRollExMode, "LeftLegRollExMode", "Bool", K::kBool, {1}},
    {P::kRightUpLegRollEx, "RightUpLegRollEx", "Number", K::kNumber, {40}, A},
    {P::kRightUpLegRollExMode, "RightUpLegRollExMode", "Bool", K::kBool, {1}},
    {P::kRightLegRollEx, "RightLegRollEx", "Number", K::kNumber, {80}, A},
    {P::kRightLegRollExMode, "RightLegRollExMode", "Bool", K::kBool, {1}},
    {P::kLeftArmRollEx, "LeftArmRollEx", "Number", K::kNumber, {40}, A},
    {P::kLeftArmRollExMode, "LeftArmRollExMode", "Bool", K::kBool, {1}},
    {P::kLeftForeArmRollEx, "LeftForeArmRollEx", "Number", K::kNumber, {40}, A},
    {P::kLeftForeArmRollExMode, "LeftForeArmRollExMode", "Bool", K::kBool, {1}},
    {P::kRightArmRollEx, "RightArmRollEx", "Number", K::kNumber, {40}, A},
    {P::kRightArmRollExMode, "RightArmRollExMode", "Bool", K::kBool, {1}},
    {P::kRightForeArmRollEx, "RightForeArmRollEx", "Number", K::kNumber, {40}, A},
    {P::kRightForeArmRollExMode, "RightForeArmRollExMode", "Bool", K::kBool, {1}},
    {P::kRollExtractionMode, "RollExtractionMode", "Enum", K::kEnum, {}, 0, kRollExtraction},
    {P::kFootFloorContact, "FootFloorContact", "Bool", K::kBool},
    {P::kFootAutomaticToes, "FootAutomaticToes", "Bool", K::kBool},
    {P::kFootFloorPivot, "FootFloorPivot", "Enum", K::kEnum, {}, 0, kFloorPivots},
    {P::kFootBottomToAnkle, "FootBottomToAnkle", "Number", K::kNumber},
    {P::kFootBackToAnkle, "FootBackToAnkle", "Number", K::kNumber, {4.5}},
    {P::kFootMiddleToAnkle, "FootMiddleToAnkle", "Number", K::kNumber, {13}},
    {P::kFootFrontToMiddle, "FootFrontToMiddle", "Number", K::kNumber, {7}},
    {P::kFootInToAnkle, "FootInToAnkle", "Number", K::kNumber, {5}},
    {P::kFootOutToAnkle, "FootOutToAnkle", "Number", K::kNumber, {5}},
    {P::kFootContactSize, "FootContactSize", "Number", K::kNumber, {100}},
    {P::kFootContactStiffness, "FootContactStiffness", "Number", K::kNumber, {}, A},
    {P::kFootFingerContactRollStiffness, "FootFingerContactRollStiffness",
     "Number", K::kNumber, {}, A},
    {P::kHandFloorContact, "HandFloorContact", "Bool", K::kBool},
    {P::kHandAutomaticFingers, "HandAutomaticFingers", "Bool", K::kBool},
    {P::kHandFloorPivot, "HandFloorPivot", "Enum", K::kEnum, {}, 0, kFloorPivots},
    {P::kHandBottomToWrist, "HandBottomToWrist", "Number", K::kNumber},
    {P::kHandBackToWrist, "HandBackToWrist", "Number", K::kNumber, {4.5}},
    {P::kHandMiddleToWrist, "HandMiddleToWrist", "Number", K::kNumber, {13}},
    {P::kHandFrontToMiddle, "HandFrontToMiddle", "Number", K::kNumber, {7}},
    {P::kHandInToWrist, "HandInToWrist", "Number", K::kNumber, {5}},
    {P::kHandOutToWrist, "HandOutToWrist", "Number", K::kNumber, {5}},
    {P::kHandContactSize, "HandContactSize", "Number", K::kNumber, {100}},
    {P::kHandContactStiffness, "HandContactStiffness", "Number", K::kNumber, {}, A},
    {P::kHandFingerContactRollStiffness, "HandFingerContactRollStiffness",
     "Number", K::kNumber, {}, A},
    {P::kCtrlPullLeftToeBase, "CtrlPullLeftToeBase", "Number", K::kNumber, {}, A},
    {P::kCtrlPullLeftFoot, "CtrlPullLeftFoot", "Number", K::kNumber, {}, A},
    {P::kCtrlPullLeftKnee, "CtrlPullLeftKnee", "Number", K::kNumber, {}, A},
    {P::kCtrlPullRightToeBase, "CtrlPullRightToeBase", "Number", K::kNumber, {}, A},
    {P::kCtrlPullRightFoot, "CtrlPullRightFoot", "Number", K::kNumber, {}, A},
    {P::kCtrlPullRightKnee, "CtrlPullRightKnee", "Number", K::kNumber, {}, A},
    {P::kCtrlPullLeftFingerBase, "CtrlPullLeftFingerBase", "Number", K::kNumber, {}, A},
    {P::kCtrlPullLeftHand, "CtrlPullLeftHand", "Number", K::kNumber, {100}, A},
    {P::kCtrlPullLeftElbow, "CtrlPullLeftElbow", "Number", K::kNumber, {}, A},
    {P::kCtrlPullRightFingerBase, "CtrlPullRightFingerBase", "Number", K::kNumber, {}, A},
    {P::kCtrlPullRightHand, "CtrlPullRightHand", "Number", K::kNumber, {100}, A},
    {P::kCtrlPullRightElbow, "CtrlPullRightElbow", "Number", K::kNumber, {}, A},
    {P::kCtrlChestPullLeftHand, "CtrlChestPullLeftHand", "Number", K::kNumber, {}, A},
    {P::kCtrlChestPullRightHand, "CtrlChestPullRightHand", "Number", K::kNumber, {}, A},
    {P::kCtrlPullHead, "CtrlPullHead", "Number", K::kNumber, {}, A},
    {P::kCtrlResistHipsPosition, "CtrlResistHipsPosition", "Number", K::kNumber, {}, A},
    {P::kCtrlEnforceGravity, "CtrlEnforceGravity", "Number", K::kNumber, {60}, A},
    {P::kCtrlResistHipsOrientation, "CtrlResistHipsOrientation", "Number", K::kNumber, {}, A},
    {P::kCtrlResistChestPosition, "CtrlResistChestPosition", "Number", K::kNumber, {}, A},
    {P::kCtrlResistChestOrientation, "CtrlResistChestOrientation", "Number", K::kNumber, {}, A},
    {P::kCtrlResistLeftCollar, "CtrlResistLeftCollar", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistRightCollar, "CtrlResistRightCollar", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistLeftKnee, "CtrlResistLeftKnee", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistMaximumExtensionLeftKnee, "CtrlResistMaximumExtensionLeftKnee",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistCompressionFactorLeftKnee, "CtrlResistCompressionFactorLeftKnee",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistRightKnee, "CtrlResistRightKnee", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistMaximumExtensionRightKnee, "CtrlResistMaximumExtensionRightKnee",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistCompressionFactorRightKnee, "CtrlResistCompressionFactorRightKnee",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistLeftElbow, "CtrlResistLeftElbow", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistMaximumExtensionLeftElbow, "CtrlResistMaximumExtensionLeftElbow",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistCompressionFactorLeftElbow, "CtrlResistCompressionFactorLeftElbow",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistRightElbow, "CtrlResistRightElbow", "Number", K::kNumber, {50}, A},
    {P::kCtrlResistMaximumExtensionRightElbow, "CtrlResistMaximumExtensionRightElbow",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlResistCompressionFactorRightElbow, "CtrlResistCompressionFactorRightElbow",
     "Number", K::kNumber, {50}, A},
    {P::kCtrlSpineStiffness, "CtrlSpineStiffness", "Number", K::kNumber, {}, A},
    {P::kCtrlNeckStiffness, "CtrlNeckStiffness", "Number", K::kNumber, {}, A},
    {P::kMirrorMode, "MirrorMode", "Bool", K::kBool},
    {P::kShoulderCorrection, "ShoulderCorrection", "Number", K::kNumber, {}, A},
    {P::kLeftKneeKillPitch, "LeftKneeKillPitch", "Bool", K::kBool},
    {P::kRightKneeKillPitch, "RightKneeKillPitch", "Bool", K::kBool},
    {P::kLeftElbowKillPitch, "LeftElbowKillPitch", "Bool", K::kBool},
    {P::kRightElbowKillPitch, "RightElbowKillPitch", "Bool", K::kBool},
    {P::kHipsTranslationMode, "HipsTranslationMode",
     "Enum", K::kEnum, {}, 0, kHipsTranslationModes},
    {P::kWriteReference, "WriteReference", "Bool", K::kBool},
    {P::kSyncMode, "SyncMode", "Bool", K::kBool, {}, H},
    {P::kDamping, "Damping", "Number", K::kNumber, {}, A},
    {P::kOrientationDamping, "OrientationDamping", "Number", K::kNumber, {}, A},
    {P::kOrientationDampingMode, "OrientationDampingMode", "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kDisplacementDamping, "DisplacementDamping", "Number", K::kNumber, {}, A},
    {P::kDisplacementDampingMode, "DisplacementDampingMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kDisplacementMemory, "DisplacementMemory", "Number", K::kNumber, {}, A},
    {P::kDisplacementMemoryMode, "DisplacementMemoryMode", "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kHipsDisplacementDamping, "HipsDisplacementDamping", "Number", K::kNumber, {}, A},
    {P::kHipsDisplacementDampingMode, "HipsDisplacementDampingMode",
     "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kAnkleDisplacementDamping, "AnkleDisplacementDamping", "Number", K::kNumber, {}, A},
    {P::kAnkleDisplacementDampingMode, "AnkleDisplacementDampingMode",
     "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kWristDisplacementDamping, "WristDisplacementDamping", "Number", K::kNumber, {}, A},
    {P::kWristDisplacementDampingMode, "WristDisplacementDampingMode",
     "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kStabilization, "Stabilization", "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationTime, "AnkleStabilizationTime", "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationTimeMode, "AnkleStabilizationTimeMode",
     "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kAnkleStabilizationPerimeter, "AnkleStabilizationPerimeter", "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationPerimeterMode, "AnkleStabilizationPerimeterMode",
     "Enum", K::kEnum, {}, 0, kAutoUser},
    {P::kAnkleStabilizationAngularPerimeter, "AnkleStabilizationAngularPerimeter",
     "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationAngularPerimeterMode, "AnkleStabilizationAngularPerimeterMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kAnkleStabilizationFloorProximity, "AnkleStabilizationFloorProximity",
     "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationFloorProximityMode, "AnkleStabilizationFloorProximityMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kAnkleStabilizationDamping, "AnkleStabilizationDamping", "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationDampingMode, "AnkleStabilizationDampingMode",
     "Enum", K::kEnum, {}, 0, kOffAutoUser},
    {P::kAnkleStabilizationRecoveryTime, "AnkleStabilizationRecoveryTime",
     "Number", K::kNumber, {}, A},
    {P::kAnkleStabilizationRecoveryTimeMode, "AnkleStabilizationRecoveryTimeMode",
     "Enum", K::kEnum, {1}, 0, kOffAutoUser},
    {P::kLeftHandThumbTip, "LeftHandThumbTip", "Number", K::kNumber, {0.5}},
    {P::kLeftHandIndexTip, "LeftHandIndexTip", "Number", K::kNumber, {0.5}},
    {P::kLeftHandMiddleTip, "LeftHandMiddleTip", "Number", K::kNumber, {0.5}},
    {P::kLeftHandRingTip, "LeftHandRingTip", "Number", K::kNumber, {0.5}},
    {P::kLeftHandPinkyTip, "LeftHandPinkyTip", "Number", K::kNumber, {0.5}},
    {P::kLeftHandExtraFingerTip, "LeftHandExtraFingerTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandThumbTip, "RightHandThumbTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandIndexTip, "RightHandIndexTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandMiddleTip, "RightHandMiddleTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandRingTip, "RightHandRingTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandPinkyTip, "RightHandPinkyTip", "Number", K::kNumber, {0.5}},
    {P::kRightHandExtraFingerTip, "RightHandExtraFingerTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootThumbTip, "LeftFootThumbTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootIndexTip, "LeftFootIndexTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootMiddleTip, "LeftFootMiddleTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootRingTip, "LeftFootRingTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootPinkyTip, "LeftFootPinkyTip", "Number", K::kNumber, {0.5}},
    {P::kLeftFootExtraFingerTip, "LeftFootExtraFingerTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootThumbTip, "RightFootThumbTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootIndexTip, "RightFootIndexTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootMiddleTip, "RightFootMiddleTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootRingTip, "RightFootRingTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootPinkyTip, "RightFootPinkyTip", "Number", K::kNumber, {0.5}},
    {P::kRightFootExtraFingerTip, "RightFootExtraFingerTip", "Number", K::kNumber, {0.5}},
    {P::kFingerSolving, "FingerSolving", "Bool", K::kBool, {1}},
    {P::kFootFingerContact, "FootFingerContact", "Bool", K::kBool},
    {P::kFootContactType, "FootContactType", "Enum", K::kEnum, {}, 0, kFootContactTypes},
    {P::kFootFingerContactMode, "FootFingerContactMode",
     "Enum", K::kEnum, {1}, 0, kFingerContactModes},
    {P::kHandFingerContact, "HandFingerContact", "Bool", K::kBool},
    {P::kHandContactType, "HandContactType", "Enum", K::kEnum, {}, 0, kHandContactTypes},
    {P::kHandFingerContactMode, "HandFingerContactMode",
     "Enum", K::kEnum, {1}, 0, kFingerContactModes},
    {P::kContactBehaviour, "ContactBehaviour", "Enum", K::kEnum, {}, 0, kContactBehaviours},
    {P::kHikVersion, "HikVersion", "Number", K::kNumber, {1.0}},
    {P::kCharacterize, "Characterize", "Bool", K::kBool, {1}},
    {P::kLockXForm, "LockXForm", "Bool", K::kBool, {}, N},
    {P::kLockPick, "LockPick", "Bool", K::kBool, {}, N},
    {P::kRealisticShoulder, "RealisticShoulder", "Number", K::kNumber, {}, A},
    {P::kCollarStiffnessX, "CollarStiffnessX", "Number", K::kNumber, {}, A},
    {P::kCollarStiffnessY, "CollarStiffnessY", "Number", K::kNumber, {}, A},
    {P::kCollarStiffnessZ, "CollarStiffnessZ", "Number", K::kNumber, {}, A},
    {P::kExtraCollarRatio, "ExtraCollarRatio", "Number", K::kNumber, {50}, A},
    {P::kLeftLegMaxExtensionAngle, "LeftLegMaxExtensionAngle", "Number", K::kNumber, {180}, A},
    {P::kRightLegMaxExtensionAngle, "RightLegMaxExtensionAngle", "Number", K::kNumber, {180}, A},
    {P::kLeftArmMaxExtensionAngle, "LeftArmMaxExtensionAngle", "Number", K::kNumber, {180}, A},
    {P::kRightArmMaxExtensionAngle, "RightArmMaxExtensionAngle", "Number", K::kNumber, {180}, A},
    {P::kStretchStartArmsAndLegs, "StretchStartArmsAndLegs", "Number", K::kNumber, {90}, A},
    {P::kStretchStopArmsAndLegs, "StretchStopArmsAndLegs", "Number", K::kNumber, {110}, A},
    {P::kSnSScaleArmsAndLegs, "SnSScaleArmsAndLegs", "Number", K::kNumber, {}, A},
    {P::kSnSReachLeftWrist, "SnSReachLeftWrist", "Number", K::kNumber, {}, A},
    {P::kSnSReachRightWrist, "SnSReachRightWrist", "Number", K::kNumber, {}, A},
    {P::kSnSReachLeftAnkle, "SnSReachLeftAnkle", "Number", K::kNumber, {}, A},
    {P::kSnSReachRightAnkle, "SnSReachRightAnkle", "Number", K::kNumber, {}, A},
    {P::kSnSScaleSpine, "SnSScaleSpine", "Number", K::kNumber, {}, A},
    {P::kSnSScaleSpineChildren, "SnSScaleSpineChildren", "Number", K::kNumber, {}, A},
    {P::kSnSSpineFreedom, "SnSSpineFreedom", "Number", K::kNumber, {10}, A},
    {P::kSnSReachChestEnd, "SnSReachChestEnd", "Number", K::kNumber, {}, A},
    {P::kSnSScaleNeck, "SnSScaleNeck", "Number", K::kNumber, {}, A},
    {P::kSnSNeckFreedom, "SnSNeckFreedom", "Number", K::kNumber, {10}, A},
    {P::kSnSReachHead, "SnSReachHead", "Number", K::kNumber, {}, A},
};
// clang-format on
static_assert(std::size(kRows) == FbxCharacter::kPropertyCount);
// PropertyName uses the enumerator's number directly as a row index, so a row in the wrong place
// would answer with another property's name. The count check alone would miss two rows that have
// changed places; this one stops the build. Adding a property therefore takes three matching
// steps: the enumerator, the row at the same position, and the property count.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxCharacterProperty");

// Stored inverted by writers before version 460.
constexpr FbxCharacterProperty kInvertedRolls[] = {
    P::kLeftLegRoll,
    P::kRightLegRoll,
    P::kLeftForeArmRoll,
    P::kRightForeArmRoll,
};

// The inverted value is 100 minus the stored one: 60 becomes 40, 0 becomes 100 and 50 stays 50.
// The operation undoes itself, so a second pass over the same roll turns 40 back into 60. For that
// reason an old value has to be inverted exactly once.
constexpr double kInversionBase = 100.0;

// One set of hooks serves every character, as it belongs to no object. InvertProperty reads it at
// the moment of each call, so hooks installed after an upgrade have no effect on the values
// already inverted.
FbxCharacterAnimationHooks animationHooks;

}  // namespace

// Replaces the whole set and does not merge: a hook left null in the argument also removes the one
// installed before. To change a single hook, copy the result of AnimationHooks, alter that copy
// and install it.
void FbxCharacter::InstallAnimationHooks(const FbxCharacterAnimationHooks& hooks) noexcept {
    animationHooks = hooks;
}

// The reference is to the shared set itself, so a later InstallAnimationHooks shows through it.
// Copy the set to keep an earlier state.
const FbxCharacterAnimationHooks& FbxCharacter::AnimationHooks() noexcept {
    return animationHooks;
}

// The name comes from the static table, so it can be asked for without a character, and the
// pointer stays valid for the whole run of the program.
const char* FbxCharacter::PropertyName(FbxCharacterProperty which) noexcept {
    const int index = static_cast<int>(which);
    // An enumerator can be cast from any number, so both ends are checked before the table is
    // read: with 236 rows, 235 is the last index that gives a name, while -1 and 236 give null.
    return index >= 0 && index < kPropertyCount ? kRows[index].name : nullptr;
}

// The constraint's properties are built first, so those of the base class are in place before the
// character adds its own.
void FbxCharacter::BuildProperties(bool forceSet) {
    FbxConstraint::BuildProperties(forceSet);
    // The table drives the whole build: a new setting needs a row there and no code here.
    // properties_ is handed over along with the rows, and forceSet goes on unchanged, so base and
    // character are built under the same rule.
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

// Brings the rolls of an older character to the present sense. Only the four listed properties
// change: the upper leg and upper arm rolls, the Ex rolls and all the roll modes keep their
// values.
void FbxCharacter::UpgradeProperties() {
    if (NeedsUpgrade()) {
        // The result is ignored on purpose of the loop: a roll that is not usable is skipped and
        // the remaining ones are still inverted. All four are number rows, so a LeftLegRoll of 60
        // becomes 40 and a LeftForeArmRoll of 0 becomes 100.
        for (FbxCharacterProperty roll : kInvertedRolls) (void)InvertProperty(Property(roll));
    }
    // Set whether or not anything was inverted, so the character carries the current version after
    // every call.
    version_ = kCurrentVersion;
}

// Unlike UpgradeProperties this makes no test: it inverts on every call, whatever version is
// given, and the caller decides whether that is due. Two calls in a row leave the rolls as they
// were, with the version of the second call. With an older version it can put current values into
// the inverted sense; 40 then becomes 60.
void FbxCharacter::StampAndInvertRolls(int version) {
    // Taken as given, without a check against the current version.
    version_ = version;
    for (FbxCharacterProperty roll : kInvertedRolls) (void)InvertProperty(Property(roll));
}

// Inverts the property's own value and then has its animation follow. False means only that the
// property is not usable. A property of a kind other than number or bool is left alone and still
// gives true, so the result does not tell whether a value changed.
bool FbxCharacter::InvertProperty(const FbxPropertyRef& property) {
    if (!property.IsUsable()) return false;
    // Read once and used again for the write, so the kind passed along matches the type of the
    // local value whose address is given: a double for a number, a single byte for a bool.
    const std::int32_t kind = property.ValueKind();
    if (kind == FbxValueKind::kNumber) {
        // There is no clamping: a stored 120 becomes -20, and inverting that gives 120 again.
        const double value = kInversionBase - property.GetDouble();
        (void)property.WriteValue(&value, kind, true);
    } else if (kind == FbxValueKind::kBool) {
        // A bool has no base to subtract from, so it is simply negated. That too undoes itself on
        // a second pass.
        const std::uint8_t value = property.GetBool() ? 0 : 1;
        (void)property.WriteValue(&value, kind, true);
    } else {
        // Leaves before the hook is reached, so the animation of such a property stays untouched
        // along with its value.
        return true;
    }
    // An animated roll also has values outside the property itself. If only the static value were
    // inverted, the two would disagree about the direction. The hook needs a scene to work in, so
    // for a character outside a scene only the static value changes.
    FbxObject* scene = OwningScene();
    // The hook is optional: while none is installed, the inversion stops at the static value and
    // still counts as done.
    if (scene != nullptr && animationHooks.invertAnimatedValues != nullptr) {
        // The last argument is true for a bool and false for a number, which tells the hook
        // whether to negate values or to subtract them from the base.
        animationHooks.invertAnimatedValues(*scene, property, kind == FbxValueKind::kBool);
    }
    return true;
}

}  // namespace rezida
