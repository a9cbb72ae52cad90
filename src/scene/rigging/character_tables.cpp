// The tables every character shares: the character node ids by group, as
// files group the links, and the parameters of the oldest layout mapped onto
// the character's properties.
#include "scene/rigging/character.h"

#include <cstring>
#include <iterator>
#include <span>

namespace rezida {
namespace {

// One node id of a group: the version of the layout in which it appeared.
struct NodeRow {
    // The ids are unique across the group tables, which lets FindGroupEntryById stop at the first
    // match. They don't follow from the position, so code has to look them up: in the spine group,
    // position 0 is id 10 but position 1 is id 29.
    int id;
    // Compared with strcmp, so spelling and case must match exactly. It points to a string
    // literal, so the pointers the lookups hand out stay valid for the whole run and must not be
    // freed.
    const char* name;
    // The rows use three values: 4000, 4500 and 4600. The functions here only report the number;
    // none of them filters rows by it, so a caller that targets a given layout has to compare it
    // itself.
    int version;
};

// clang-format off
constexpr NodeRow kBaseRows[] = {
    {0, "Hips", 4000}, {1, "LeftUpLeg", 4000}, {2, "LeftLeg", 4000}, {3, "LeftFoot", 4000},
    {5, "RightUpLeg", 4000}, {6, "RightLeg", 4000}, {7, "RightFoot", 4000}, {9, "Spine", 4000},
    {12, "LeftArm", 4000}, {13, "LeftForeArm", 4000}, {14, "LeftHand", 4000},
    {16, "RightArm", 4000}, {17, "RightForeArm", 4000}, {18, "RightHand", 4000}, {20, "Head", 4000},
};
// The rows at 4500 come after those at 4000, so the older links keep positions 0 to 4. "Neck" sits
// here with id 19, while Neck1 to Neck9 form a group of their own.
constexpr NodeRow kAuxiliaryRows[] = {
    {4, "LeftToeBase", 4000}, {8, "RightToeBase", 4000}, {11, "LeftShoulder", 4000},
    {15, "RightShoulder", 4000}, {19, "Neck", 4000}, {98, "LeftFingerBase", 4500},
    {99, "RightFingerBase", 4500}, {199, "LeftShoulderExtra", 4500},
    {200, "RightShoulderExtra", 4500},
};
// "Spine" itself is id 9 in the base group; this group starts at Spine1. Only Spine1 has a low id,
// and the rest run from 29, so Spine4 at position 3 is id 31.
constexpr NodeRow kSpineRows[] = {
    {10, "Spine1", 4000}, {29, "Spine2", 4000}, {30, "Spine3", 4000}, {31, "Spine4", 4000},
    {32, "Spine5", 4000}, {33, "Spine6", 4000}, {34, "Spine7", 4000}, {35, "Spine8", 4000},
    {36, "Spine9", 4000},
};
// The eight plain roll links come first, then the eight "Ex" links at 4600. Row order is not id
// order near the end: position 12 is id 93 and position 13 is id 92, and likewise 95 comes before
// 94. Sorting the rows by id would change what GroupNodeId returns for those positions.
constexpr NodeRow kRollRows[] = {
    {21, "LeftUpLegRoll", 4000}, {22, "LeftLegRoll", 4000}, {23, "RightUpLegRoll", 4000},
    {24, "RightLegRoll", 4000}, {25, "LeftArmRoll", 4000}, {26, "LeftForeArmRoll", 4000},
    {27, "RightArmRoll", 4000}, {28, "RightForeArmRoll", 4000}, {88, "LeftUpLegRollEx", 4600},
    {89, "LeftLegRollEx", 4600}, {90, "RightUpLegRollEx", 4600}, {91, "RightLegRollEx", 4600},
    {93, "LeftForeArmRollEx", 4600}, {92, "LeftArmRollEx", 4600}, {95, "RightForeArmRollEx", 4600},
    {94, "RightArmRollEx", 4600},
};
// A group may hold a single row; GroupNodeCount then returns 1 and position 0 is the only valid
// one.
constexpr NodeRow kSpecialRows[] = {
    {70, "HipsTranslation", 4000},
};
// Positions 0 to 14 hold three joints for each of five fingers, all at 4000. The 4500 links follow
// at positions 15 to 29: an "InHand" link and a fourth joint for each finger, then the extra
// finger. A finger's links are therefore not adjacent: LeftHandThumb3 is at position 2 and
// LeftHandThumb4 at position 16.
constexpr NodeRow kLeftHandRows[] = {
    {37, "LeftHandThumb1", 4000}, {38, "LeftHandThumb2", 4000}, {39, "LeftHandThumb3", 4000},
    {40, "LeftHandIndex1", 4000}, {41, "LeftHandIndex2", 4000}, {42, "LeftHandIndex3", 4000},
    {43, "LeftHandMiddle1", 4000}, {44, "LeftHandMiddle2", 4000}, {45, "LeftHandMiddle3", 4000},
    {46, "LeftHandRing1", 4000}, {47, "LeftHandRing2", 4000}, {48, "LeftHandRing3", 4000},
    {49, "LeftHandPinky1", 4000}, {50, "LeftHandPinky2", 4000}, {51, "LeftHandPinky3", 4000},
    {109, "LeftInHandThumb", 4500}, {110, "LeftHandThumb4", 4500}, {111, "LeftInHandIndex", 4500},
    {112, "LeftHandIndex4", 4500}, {113, "LeftInHandMiddle", 4500}, {114, "LeftHandMiddle4", 4500},
    {115, "LeftInHandRing", 4500}, {116, "LeftHandRing4", 4500}, {117, "LeftInHandPinky", 4500},
    {118, "LeftHandPinky4", 4500}, {119, "LeftInHandExtraFinger", 4500},
    {120, "LeftHandExtraFinger1", 4500}, {121, "LeftHandExtraFinger2", 4500},
    {122, "LeftHandExtraFinger3", 4500}, {123, "LeftHandExtraFinger4", 4500},
};
// Same order as the left hand, with each id 15 higher, so one position means the same link on both
// sides: position 16 is LeftHandThumb4 (110) on the left and RightHandThumb4 (125) on the right. A
// row added or moved in one table needs the same change in the other to keep this.
constexpr NodeRow kRightHandRows[] = {
    {52, "RightHandThumb1", 4000}, {53, "RightHandThumb2", 4000}, {54, "RightHandThumb3", 4000},
    {55, "RightHandIndex1", 4000}, {56, "RightHandIndex2", 4000}, {57, "RightHandIndex3", 4000},
    {58, "RightHandMiddle1", 4000}, {59, "RightHandMiddle2", 4000}, {60, "RightHandMiddle3", 4000},
    {61, "RightHandRing1", 4000}, {62, "RightHandRing2", 4000}, {63, "RightHandRing3", 4000},
    {64, "RightHandPinky1", 4000}, {65, "RightHandPinky2", 4000}, {66, "RightHandPinky3", 4000},
    {124, "RightInHandThumb", 4500}, {125, "RightHandThumb4", 4500},
    {126, "RightInHandIndex", 4500}, {127, "RightHandIndex4", 4500},
    {128, "RightInHandMiddle", 4500}, {129, "RightHandMiddle4", 4500},
    {130, "RightInHandRing", 4500}, {131, "RightHandRing4", 4500}, {132, "RightInHandPinky", 4500},
    {133, "RightHandPinky4", 4500}, {134, "RightInHandExtraFinger", 4500},
    {135, "RightHandExtraFinger1", 4500}, {136, "RightHandExtraFinger2", 4500},
    {137, "RightHandExtraFinger3", 4500}, {138, "RightHandExtraFinger4", 4500},
};
// The ids run without a gap, so Props3 at position 3 is id 74.
constexpr NodeRow kPropsRows[] = {
    {71, "Props0", 4000}, {72, "Props1", 4000}, {73, "Props2", 4000}, {74, "Props3", 4000},
    {75, "Props4", 4000},
};
// Six left and right pairs of three rows would be a wrong reading: the rows go in four runs of
// three, left leg, right leg, left arm, right arm, with ids 76 to 87 in step with the position.
constexpr NodeRow kGameModeParentRows[] = {
    {76, "GameModeParentLeftHipRoll", 4000}, {77, "GameModeParentLeftKnee", 4000},
    {78, "GameModeParentLeftKneeRoll", 4000}, {79, "GameModeParentRightHipRoll", 4000},
    {80, "GameModeParentRightKnee", 4000}, {81, "GameModeParentRightKneeRoll", 4000},
    {82, "GameModeParentLeftShoulderRoll", 4000}, {83, "GameModeParentLeftElbow", 4000},
    {84, "GameModeParentLeftElbowRoll", 4000}, {85, "GameModeParentRightShoulderRoll", 4000},
    {86, "GameModeParentRightElbow", 4000}, {87, "GameModeParentRightElbowRoll", 4000},
};
// The numbering in the names starts at 1 but positions start at 0, so Neck1 is position 0 with id
// 100 and Neck9 is position 8 with id 108.
constexpr NodeRow kNeckRows[] = {
    {100, "Neck1", 4500}, {101, "Neck2", 4500}, {102, "Neck3", 4500}, {103, "Neck4", 4500},
    {104, "Neck5", 4500}, {105, "Neck6", 4500}, {106, "Neck7", 4500}, {107, "Neck8", 4500},
    {108, "Neck9", 4500},
};
// Unlike the hands, each toe's five links are adjacent here, the "InFoot" link first and then
// joints 1 to 4. The id is 139 plus the position: position 7 is in the second run of five,
// LeftFootIndex2, id 146.
constexpr NodeRow kLeftFootRows[] = {
    {139, "LeftInFootThumb", 4500}, {140, "LeftFootThumb1", 4500}, {141, "LeftFootThumb2", 4500},
    {142, "LeftFootThumb3", 4500}, {143, "LeftFootThumb4", 4500}, {144, "LeftInFootIndex", 4500},
    {145, "LeftFootIndex1", 4500}, {146, "LeftFootIndex2", 4500}, {147, "LeftFootIndex3", 4500},
    {148, "LeftFootIndex4", 4500}, {149, "LeftInFootMiddle", 4500}, {150, "LeftFootMiddle1", 4500},
    {151, "LeftFootMiddle2", 4500}, {152, "LeftFootMiddle3", 4500}, {153, "LeftFootMiddle4", 4500},
    {154, "LeftInFootRing", 4500}, {155, "LeftFootRing1", 4500}, {156, "LeftFootRing2", 4500},
    {157, "LeftFootRing3", 4500}, {158, "LeftFootRing4", 4500}, {159, "LeftInFootPinky", 4500},
    {160, "LeftFootPinky1", 4500}, {161, "LeftFootPinky2", 4500}, {162, "LeftFootPinky3", 4500},
    {163, "LeftFootPinky4", 4500}, {164, "LeftInFootExtraFinger", 4500},
    {165, "LeftFootExtraFinger1", 4500}, {166, "LeftFootExtraFinger2", 4500},
    {167, "LeftFootExtraFinger3", 4500}, {168, "LeftFootExtraFinger4", 4500},
};
// Mirrors the left foot row by row, with each id 30 higher: position 7 is RightFootIndex2, id 176.
// Keep the two tables in the same order.
constexpr NodeRow kRightFootRows[] = {
    {169, "RightInFootThumb", 4500}, {170, "RightFootThumb1", 4500}, {171, "RightFootThumb2", 4500},
    {172, "RightFootThumb3", 4500}, {173, "RightFootThumb4", 4500}, {174, "RightInFootIndex", 4500},
    {175, "RightFootIndex1", 4500}, {176, "RightFootIndex2", 4500}, {177, "RightFootIndex3", 4500},
    {178, "RightFootIndex4", 4500}, {179, "RightInFootMiddle", 4500},
    {180, "RightFootMiddle1", 4500}, {181, "RightFootMiddle2", 4500},
    {182, "RightFootMiddle3", 4500}, {183, "RightFootMiddle4", 4500},
    {184, "RightInFootRing", 4500}, {185, "RightFootRing1", 4500}, {186, "RightFootRing2", 4500},
    {187, "RightFootRing3", 4500}, {188, "RightFootRing4", 4500}, {189, "RightInFootPinky", 4500},
    {190, "RightFootPinky1", 4500}, {191, "RightFootPinky2", 4500}, {192, "RightFootPinky3", 4500},
    {193, "RightFootPinky4", 4500}, {194, "RightInFootExtraFinger", 4500},
    {195, "RightFootExtraFinger1", 4500}, {196, "RightFootExtraFinger2", 4500},
    {197, "RightFootExtraFinger3", 4500}, {198, "RightFootExtraFinger4", 4500},
};
// Feet first, then hands, and the ids jump from 69 to 96 between them.
constexpr NodeRow kFloorContactRows[] = {
    {68, "LeftFloorContact", 4000}, {69, "RightFloorContact", 4000},
    {96, "LeftHandFloorContact", 4000}, {97, "RightHandFloorContact", 4000},
};
// clang-format on

constexpr std::span<const NodeRow> kGroups[] = {
    kBaseRows, kAuxiliaryRows, kSpineRows, kRollRows, kSpecialRows, kLeftHandRows,
    kRightHandRows, kPropsRows, kGameModeParentRows, kNeckRows, kLeftFootRows, kRightFootRows,
    kFloorContactRows,
};
// The enum value of a group is used directly as the index into kGroups, so the entries must stand
// in the order of FbxCharacterGroup. This check catches a group added on one side only; it can't
// catch two entries that changed places, which would silently give one group the rows of another.
static_assert(std::size(kGroups) == FbxCharacter::kGroupCount);

// The reference node belongs to no group, so the group searches don't find it. NodeNameById,
// NodeVersionById and NodeIdByName handle it separately after their search fails.
constexpr const char* kReferenceName = "Reference";
// Stands in for the version column that the reference node lacks, having no row.
constexpr int kReferenceVersion = 4000;

// A parameter of the oldest layout ("PARAM" blocks): the property its value
// goes into and the property its mode goes into (either may be missing), and
// the component for a vector value.
struct ParameterRow {
    // The name as the "PARAM" block spells it, which can differ from the property:
    // "ParamFootContactStiffness" goes into FootContactStiffness, and "Mirror" into MirrorMode.
    const char* name;
    // Null for a parameter that only carries a mode, such as "ForceActorSpace". Callers must test
    // it before use.
    const char* valueProperty = nullptr;
    // Null when the parameter has no mode. It can also name the same property as the value:
    // "FloorContact" gives FootFloorContact for both.
    const char* modeProperty = nullptr;
    // Index into a vector property, 0 to 2. "HipsTOffsetX", "HipsTOffsetY" and "HipsTOffsetZ" all
    // name HipsTOffset, with components 0, 1 and 2. Plain values also have 0, so a 0 here doesn't
    // tell whether the property is a vector.
    int component = 0;
};

// clang-format off
constexpr ParameterRow kParameters[] = {
    {"PullIterationCount", "PullIterationCount"},
    {"Posture", "Posture"},
    {"ForceActorSpace", nullptr, "ForceActorSpace"},
    {"ScaleCompensation", "ScaleCompensation", "ScaleCompensationMode"},
    {"HipsHeightCompensation", "HipsHeightCompensation", "HipsHeightCompensationMode"},
    {"AnkleHeightCompensation", "AnkleHeightCompensation", "AnkleHeightCompensationMode"},
    {"AnkleProximityCompensation", "AnkleProximityCompensation", "AnkleProximityCompensationMode"},
    {"MassCenterCompensation", "MassCenterCompensation"},
    {"ApplyLimits", nullptr, "ApplyLimits"},
    {"ChestReduction", "ChestReduction"},
    {"CollarReduction", "CollarReduction"},
    {"NeckReduction", "NeckReduction"},
    {"HeadReduction", "HeadReduction"},
    {"ParamFootContactStiffness", "FootContactStiffness"},
    {"ParamHandContactStiffness", "HandContactStiffness"},
    {"ParamFootFingerContactRollStiffness", "FootFingerContactRollStiffness"},
    {"ParamHandFingerContactRollStiffness", "HandFingerContactRollStiffness"},
    {"ReachActorLeftAnkle", "ReachActorLeftAnkle"},
    {"ReachActorRightAnkle", "ReachActorRightAnkle"},
    {"ReachActorLeftKnee", "ReachActorLeftKnee"},
    {"ReachActorRightKnee", "ReachActorRightKnee"},
    {"ReachActorChest", "ReachActorChest"},
    {"ReachActorHead", "ReachActorHead"},
    {"ReachActorLeftWrist", "ReachActorLeftWrist"},
    {"ReachActorRightWrist", "ReachActorRightWrist"},
    {"ReachActorLeftElbow", "ReachActorLeftElbow"},
    {"ReachActorRightElbow", "ReachActorRightElbow"},
    {"ReachActorRightFingerBase", "ReachActorRightFingerBase"},
    {"ReachActorLeftFingerBase", "ReachActorLeftFingerBase"},
    {"ReachActorRightToesBase", "ReachActorRightToesBase"},
    {"ReachActorLeftToesBase", "ReachActorLeftToesBase"},
    {"ReachActorRightFingerBaseRotation", "ReachActorRightFingerBaseRotation"},
    {"ReachActorLeftFingerBaseRotation", "ReachActorLeftFingerBaseRotation"},
    {"ReachActorRightToesBaseRotation", "ReachActorRightToesBaseRotation"},
    {"ReachActorLeftToesBaseRotation", "ReachActorLeftToesBaseRotation"},
    {"ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation"},
    {"ReachActorRightAnkleRotation", "ReachActorRightAnkleRotation"},
    {"ReachActorHeadRotation", "ReachActorHeadRotation"},
    {"ReachActorLeftWristRotation", "ReachActorLeftWristRotation"},
    {"ReachActorRightWristRotation", "ReachActorRightWristRotation"},
    {"ReachActorChestRotation", "ReachActorChestRotation"},
    {"ReachActorLowerChestRotation", "ReachActorLowerChestRotation"},
    {"HipsTOffsetX", "HipsTOffset"},
    {"HipsTOffsetY", "HipsTOffset", nullptr, 1},
    {"HipsTOffsetZ", "HipsTOffset", nullptr, 2},
    {"ChestTOffsetX", "ChestTOffset"},
    {"ChestTOffsetY", "ChestTOffset", nullptr, 1},
    {"ChestTOffsetZ", "ChestTOffset", nullptr, 2},
    {"LeftUpLegRollEx", "LeftUpLegRollEx", "LeftUpLegRollExMode"},
    {"LeftLegRollEx", "LeftLegRollEx", "LeftLegRollExMode"},
    {"RightUpLegRollEx", "RightUpLegRollEx", "RightUpLegRollExMode"},
    {"RightLegRollEx", "RightLegRollEx", "RightLegRollExMode"},
    {"LeftArmRollEx", "LeftArmRollEx", "LeftArmRollExMode"},
    {"LeftForeArmRollEx", "LeftForeArmRollEx", "LeftForeArmRollExMode"},
    {"RightArmRollEx", "RightArmRollEx", "RightArmRollExMode"},
    {"RightForeArmRollEx", "RightForeArmRollEx", "RightForeArmRollExMode"},
    {"LeftUpLegRoll", "LeftUpLegRoll", "LeftUpLegRollMode"},
    {"LeftLegRoll", "LeftLegRoll", "LeftLegRollMode"},
    {"RightUpLegRoll", "RightUpLegRoll", "RightUpLegRollMode"},
    {"RightLegRoll", "RightLegRoll", "RightLegRollMode"},
    {"LeftArmRoll", "LeftArmRoll", "LeftArmRollMode"},
    {"LeftForeArmRoll", "LeftForeArmRoll", "LeftForeArmRollMode"},
    {"RightArmRoll", "RightArmRoll", "RightArmRollMode"},
    {"RightForeArmRoll", "RightForeArmRoll", "RightForeArmRollMode"},
    {"FloorContact", "FootFloorContact", "FootFloorContact"},
    {"AutomaticToes", nullptr, "FootAutomaticToes"},
    {"RollExtractionMode", "RollExtractionMode"},
    {"FloorPivot", "FootFloorPivot"},
    {"FootBottomToAnkle", "FootBottomToAnkle"},
    {"FootBackToAnkle", "FootBackToAnkle"},
    {"FootMiddleToAnkle", "FootMiddleToAnkle"},
    {"FootFrontToMiddle", "FootFrontToMiddle"},
    {"FootInToAnkle", "FootInToAnkle"},
    {"FootOutToAnkle", "FootOutToAnkle"},
    {"ContactSize", "FootContactSize"},
    {"HandFloorContact", "HandFloorContact", "HandFloorContact"},
    {"AutomaticFingers", nullptr, "HandAutomaticFingers"},
    {"HandFloorPivot", "HandFloorPivot"},
    {"HandBottomToWrist", "HandBottomToWrist"},
    {"HandBackToWrist", "HandBackToWrist"},
    {"HandMiddleToWrist", "HandMiddleToWrist"},
    {"HandFrontToMiddle", "HandFrontToMiddle"},
    {"HandInToWrist", "HandInToWrist"},
    {"HandOutToWrist", "HandOutToWrist"},
    {"HandContactSize", "HandContactSize"},
    {"LeftHandThumbTip", "LeftHandThumbTip"},
    {"LeftHandIndexTip", "LeftHandIndexTip"},
    {"LeftHandMiddleTip", "LeftHandMiddleTip"},
    {"LeftHandRingTip", "LeftHandRingTip"},
    {"LeftHandPinkyTip", "LeftHandPinkyTip"},
    {"LeftHandExtraFingerTip", "LeftHandExtraFingerTip"},
    {"RightHandThumbTip", "RightHandThumbTip"},
    {"RightHandIndexTip", "RightHandIndexTip"},
    {"RightHandMiddleTip", "RightHandMiddleTip"},
    {"RightHandRingTip", "RightHandRingTip"},
    {"RightHandPinkyTip", "RightHandPinkyTip"},
    {"RightHandExtraFingerTip", "RightHandExtraFingerTip"},
    {"LeftFootThumbTip", "LeftFootThumbTip"},
    {"LeftFootIndexTip", "LeftFootIndexTip"},
    {"LeftFootMiddleTip", "LeftFootMiddleTip"},
    {"LeftFootRingTip", "LeftFootRingTip"},
    {"LeftFootPinkyTip", "LeftFootPinkyTip"},
    {"LeftFootExtraFingerTip", "LeftFootExtraFingerTip"},
    {"RightFootThumbTip", "RightFootThumbTip"},
    {"RightFootIndexTip", "RightFootIndexTip"},
    {"RightFootMiddleTip", "RightFootMiddleTip"},
    {"RightFootRingTip", "RightFootRingTip"},
    {"RightFootPinkyTip", "RightFootPinkyTip"},
    {"RightFootExtraFingerTip", "RightFootExtraFingerTip"},
    {"FingerSolving", nullptr, "FingerSolving"},
    {"FootFingerContact", "FootFingerContact", "FootFingerContact"},
    {"FootContactType", "FootContactType"},
    {"FootFingerContactMode", "FootFingerContactMode"},
    {"HandFingerContact", "HandFingerContact", "HandFingerContact"},
    {"HandContactType", "HandContactType"},
    {"HandFingerContactMode", "HandFingerContactMode"},
    {"CtrlPullLeftToeBase", "CtrlPullLeftToeBase"},
    {"CtrlPullLeftFoot", "CtrlPullLeftFoot"},
    {"CtrlPullLeftKnee", "CtrlPullLeftKnee"},
    {"CtrlPullRightToeBase", "CtrlPullRightToeBase"},
    {"CtrlPullRightFoot", "CtrlPullRightFoot"},
    {"CtrlPullRightKnee", "CtrlPullRightKnee"},
    {"CtrlPullLeftFingerBase", "CtrlPullLeftFingerBase"},
    {"CtrlPullLeftHand", "CtrlPullLeftHand"},
    {"CtrlPullLeftElbow", "CtrlPullLeftElbow"},
    {"CtrlPullRightFingerBase", "CtrlPullRightFingerBase"},
    {"CtrlPullRightHand", "CtrlPullRightHand"},
    {"CtrlPullRightElbow", "CtrlPullRightElbow"},
    {"CtrlChestPullLeftHand", "CtrlChestPullLeftHand"},
    {"CtrlChestPullRightHand", "CtrlChestPullRightHand"},
    {"CtrlPullHead", "CtrlPullHead"},
    {"CtrlResistHipsPosition", "CtrlResistHipsPosition"},
    {"CtrlEnforceGravity", "CtrlEnforceGravity"},
    {"CtrlResistHipsOrientation", "CtrlResistHipsOrientation"},
    {"CtrlResistChestPosition", "CtrlResistChestPosition"},
    {"CtrlResistChestOrientation", "CtrlResistChestOrientation"},
    {"CtrlResistLeftCollar", "CtrlResistLeftCollar"},
    {"CtrlResistRightCollar", "CtrlResistRightCollar"},
    {"CtrlResistLeftKnee", "CtrlResistLeftKnee"},
    {"CtrlResistMaximumExtensionLeftKnee", "CtrlResistMaximumExtensionLeftKnee"},
    {"CtrlResistCompressionFactorLeftKnee", "CtrlResistCompressionFactorLeftKnee"},
    {"CtrlResistRightKnee", "CtrlResistRightKnee"},
    {"CtrlResistMaximumExtensionRightKnee", "CtrlResistMaximumExtensionRightKnee"},
    {"CtrlResistCompressionFactorRightKnee", "CtrlResistCompressionFactorRightKnee"},
    {"CtrlResistLeftElbow", "CtrlResistLeftElbow"},
    {"CtrlResistMaximumExtensionLeftElbow", "CtrlResistMaximumExtensionLeftElbow"},
    {"CtrlResistCompressionFactorLeftElbow", "CtrlResistCompressionFactorLeftElbow"},
    {"CtrlResistRightElbow", "CtrlResistRightElbow"},
    {"CtrlResistMaximumExtensionRightElbow", "CtrlResistMaximumExtensionRightElbow"},
    {"CtrlResistCompressionFactorRightElbow", "CtrlResistCompressionFactorRightElbow"},
    {"ParamCtrlSpineStiffness", "CtrlSpineStiffness"},
    {"ParamCtrlNeckStiffness", "CtrlNeckStiffness"},
    {"Mirror", nullptr, "MirrorMode"},
    {"ShoulderCorrection", "ShoulderCorrection"},
    {"LeftKneeKillPitch", nullptr, "LeftKneeKillPitch"},
    {"RightKneeKillPitch", nullptr, "RightKneeKillPitch"},
    {"LeftElbowKillPitch", nullptr, "LeftElbowKillPitch"},
    {"RightElbowKillPitch", nullptr, "RightElbowKillPitch"},
    {"HipsTranslationMode", "HipsTranslationMode"},
    {"WriteReference", nullptr, "WriteReference"},
    {"SyncMode", nullptr, "SyncMode"},
    {"Damping", "Damping"},
    {"Orientation", "OrientationDamping", "OrientationDampingMode"},
    {"Displacement", "DisplacementDamping", "DisplacementDampingMode"},
    {"DisplacementMemory", "DisplacementMemory", "DisplacementMemoryMode"},
    {"HipsDisplacementDamping", "HipsDisplacementDamping", "HipsDisplacementDampingMode"},
    {"AnkleDisplacementDamping", "AnkleDisplacementDamping", "AnkleDisplacementDampingMode"},
    {"WristDisplacementDamping", "WristDisplacementDamping", "WristDisplacementDampingMode"},
    {"Stabilization", "Stabilization"},
    {"AnkleStabilizationTime", "AnkleStabilizationTime", "AnkleStabilizationTimeMode"},
    {"AnkleStabilizationPerimeter",
     "AnkleStabilizationPerimeter", "AnkleStabilizationPerimeterMode"},
    {"AnkleStabilizationAngularPerimeter",
     "AnkleStabilizationAngularPerimeter", "AnkleStabilizationAngularPerimeterMode"},
    {"AnkleStabilizationFloorProximity",
     "AnkleStabilizationFloorProximity", "AnkleStabilizationFloorProximityMode"},
    {"AnkleStabilizationDamping", "AnkleStabilizationDamping", "AnkleStabilizationDampingMode"},
    {"AnkleStabilizationRecoveryTime",
     "AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTimeMode"},
    {"ContactBehaviour", "ContactBehaviour"},
    {"ShoulderCorrection", "RealisticShoulder"},
    {"CollarStiffnessX", "CollarStiffnessX"},
    {"CollarStiffnessY", "CollarStiffnessY"},
    {"CollarStiffnessZ", "CollarStiffnessZ"},
    {"ExtraCollarRatio", "ExtraCollarRatio"},
    {"LeftLegMaxExtensionAngle", "LeftLegMaxExtensionAngle"},
    {"RightLegMaxExtensionAngle", "RightLegMaxExtensionAngle"},
    {"LeftArmMaxExtensionAngle", "LeftArmMaxExtensionAngle"},
    {"RightArmMaxExtensionAngle", "RightArmMaxExtensionAngle"},
    {"StretchStartArmsAndLegs", "StretchStartArmsAndLegs"},
    {"StretchStopArmsAndLegs", "StretchStopArmsAndLegs"},
    {"SnSScaleArmsAndLegs", "SnSScaleArmsAndLegs"},
    {"SnSReachLeftWrist", "SnSReachLeftWrist"},
    {"SnSReachRightWrist", "SnSReachRightWrist"},
    {"SnSReachLeftAnkle", "SnSReachLeftAnkle"},
    {"SnSReachRightAnkle", "SnSReachRightAnkle"},
    {"SnSScaleSpine", "SnSScaleSpine"},
    {"SnSScaleSpineChildren", "SnSScaleSpineChildren"},
    {"SnSSpineFreedom", "SnSSpineFreedom"},
    {"SnSReachChestEnd", "SnSReachChestEnd"},
    {"SnSScaleNeck", "SnSScaleNeck"},
    {"SnSNeckFreedom", "SnSNeckFreedom"},
    {"SnSReachHead", "SnSReachHead"},
};
// clang-format on
static_assert(std::size(kParameters) == FbxCharacter::kParameterCount);

// Shared by the three accessors below. The group must be valid and the position must lie between 0
// and GroupNodeCount(group) - 1, because neither is tested here. The reference it returns points
// into a constant table and stays valid.
const NodeRow& RowAt(FbxCharacterGroup group, int position) noexcept {
    // The first index picks the group's span, the second a row in it.
    return kGroups[static_cast<int>(group)][static_cast<std::size_t>(position)];
}

// An enum value made by a cast from an integer can lie outside the listed groups, so both ends are
// tested before the value is used as an index.
bool ValidGroup(FbxCharacterGroup group) noexcept {
    return static_cast<int>(group) >= 0 && static_cast<int>(group) < FbxCharacter::kGroupCount;
}

}  // namespace

// Gives 0 for an invalid group, so a loop over positions below this count does no steps and never
// reaches the accessors with a bad group.
int FbxCharacter::GroupNodeCount(FbxCharacterGroup group) noexcept {
    // The range test has to come first; only then may the group index kGroups. The span knows the
    // length of its table, so adding a row changes the count without an edit here.
    return ValidGroup(group) ? static_cast<int>(kGroups[static_cast<int>(group)].size()) : 0;
}

// Takes its position from a loop bounded by GroupNodeCount or from one of the Find functions;
// RowAt's preconditions apply to this and to the next two accessors.
int FbxCharacter::GroupNodeId(FbxCharacterGroup group, int position) noexcept {
    return RowAt(group, position).id;
}

// The caller gets a pointer to the table's own literal, not a copy.
const char* FbxCharacter::GroupNodeName(FbxCharacterGroup group, int position) noexcept {
    return RowAt(group, position).name;
}

// Reports the number for one position, since rows of the same group can differ: in the auxiliary
// group, position 4 is 4000 and position 5 is 4500.
int FbxCharacter::GroupNodeVersion(FbxCharacterGroup group, int position) noexcept {
    return RowAt(group, position).version;
}

// Searches the groups in order for an exact name. The group argument is both input and output:
// with limit set, its incoming value is the last group searched, so it must be set before the
// call; without limit it is only written. On failure, group and position keep the values they came
// with. "Reference" is not found here; NodeIdByName covers it.
bool FbxCharacter::FindGroupEntryByName(const char* name, bool limit, FbxCharacterGroup& group,
                                        int& position) noexcept {
    // strcmp must not be given a null pointer.
    if (name == nullptr) return false;
    // The limit is inclusive. With group index 3 (roll), groups 0 to 3 are searched, so
    // "LeftLegRoll" is found but "Neck1", in group 9, is not. It is read into a local before the
    // loop, because a match overwrites group.
    const int last = limit ? static_cast<int>(group) : kGroupCount - 1;
    // The second test matters when limit is set and the incoming group is past the last one: the
    // search then covers the existing groups and stops. A negative group makes last negative, so
    // nothing is searched and the result is false.
    for (int g = 0; g <= last && g < kGroupCount; ++g) {
        const std::span<const NodeRow> rows = kGroups[g];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (std::strcmp(rows[i].name, name) != 0) continue;
            // The loop index is the enum value again, the reverse of the cast in RowAt. Both
            // outputs are written together, so group and position always describe one row.
            group = static_cast<FbxCharacterGroup>(g);
            position = static_cast<int>(i);
            return true;
        }
    }
    // Reached without touching the outputs, so a caller can keep its own defaults for an unknown
    // name.
    return false;
}

// The reverse lookup from id to place. It goes through all groups, as group is output only here,
// unlike in FindGroupEntryByName. An unknown or negative id matches no row and gives false with
// both outputs unchanged. For example, id 92 gives the roll group, index 3, and position 13.
bool FbxCharacter::FindGroupEntryById(int id, FbxCharacterGroup& group, int& position) noexcept {
    for (int g = 0; g < kGroupCount; ++g) {
        const std::span<const NodeRow> rows = kGroups[g];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id != id) continue;
            group = static_cast<FbxCharacterGroup>(g);
            position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Turns an id into a name in two steps: the id gives a group and position, and these give the
// name. An id without a row is then compared with the reference node. On false, name is left as it
// was.
bool FbxCharacter::NodeNameById(int id, const char*& name) noexcept {
    // These starting values are never used as a result: the search writes both before it returns
    // true.
    FbxCharacterGroup group = FbxCharacterGroup::kBase;
    int position = 0;
    if (FindGroupEntryById(id, group, position)) {
        name = GroupNodeName(group, position);
        return true;
    }
    // The reference test comes after the group search because that node has no row; without it,
    // its id would be reported as unknown.
    if (id != kReferenceNodeId) return false;
    name = kReferenceName;
    return true;
}

// Follows the same path as NodeNameById, so the two accept exactly the same ids: 88 gives 4600,
// 100 gives 4500. On false, version is unchanged and must not be read as a layout number.
bool FbxCharacter::NodeVersionById(int id, int& version) noexcept {
    FbxCharacterGroup group = FbxCharacterGroup::kBase;
    int position = 0;
    if (FindGroupEntryById(id, group, position)) {
        version = GroupNodeVersion(group, position);
        return true;
    }
    if (id != kReferenceNodeId) return false;
    // Has to be set by hand, since no row supplies it.
    version = kReferenceVersion;
    return true;
}

// The inverse of NodeNameById: a name that one gives for an id leads back to that id here. The
// match is exact, so "neck" fails where "Neck" gives 19.
bool FbxCharacter::NodeIdByName(const char* name, int& id) noexcept {
    // Needed here as well as in the search: that function would return false for null, and the
    // strcmp with the reference name below would then receive it.
    if (name == nullptr) return false;
    FbxCharacterGroup group = FbxCharacterGroup::kBase;
    int position = 0;
    // With limit false, the starting value of group has no effect on the range and all groups are
    // searched.
    if (FindGroupEntryByName(name, false, group, position)) {
        id = GroupNodeId(group, position);
        return true;
    }
    if (std::strcmp(name, kReferenceName) != 0) return false;
    id = kReferenceNodeId;
    return true;
}

// Finds where a "PARAM" entry goes. On success any of the pointers may still be null, so the
// caller has to test each one: "ApplyLimits" gives a null valueProperty and a modeProperty. An
// unknown or null name gives false and leaves all three outputs alone.
bool FbxCharacter::FindParameter(const char* parameter, const char*& valueProperty,
                                 const char*& modeProperty, int& component) noexcept {
    if (parameter == nullptr) return false;
    for (const ParameterRow& row : kParameters) {
        // The first row with the name wins, so row order matters where a name occurs twice.
        // "ShoulderCorrection" has two rows, and a lookup by name gives the earlier one, whose
        // property is ShoulderCorrection.
        if (std::strcmp(row.name, parameter) != 0) continue;
        valueProperty = row.valueProperty;
        modeProperty = row.modeProperty;
        // Must be written even when it is 0, so that a value left from an earlier lookup, such as
        // 2 from "HipsTOffsetZ", doesn't carry over.
        component = row.component;
        return true;
    }
    return false;
}

// Access by index, for going through all parameters in table order; it also reaches a later row
// that repeats a name, which FindParameter does not. The parameter name comes last among the
// outputs, after the same three that FindParameter fills.
bool FbxCharacter::ParameterAt(int index, const char*& valueProperty, const char*& modeProperty,
                               int& component, const char*& parameter) noexcept {
    // The static_assert after the table ties kParameterCount to its real size, so this test keeps
    // the index inside it. An index out of range writes no output, so a loop can run until the
    // first false.
    if (index < 0 || index >= kParameterCount) return false;
    const ParameterRow& row = kParameters[index];
    valueProperty = row.valueProperty;
    modeProperty = row.modeProperty;
    component = row.component;
    parameter = row.name;
    return true;
}

}  // namespace rezida
