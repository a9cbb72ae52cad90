// The "Model" blocks of FBX 5 files: display fields, the node attribute of
// each "Type", the older layout's limits, pivots and user properties, the
// newer layout's "Properties", and the names the older layout resolves after
// every model is read: the hierarchy (later children, two parents, cycles, a
// very deep chain), look-at and up-vector targets and cluster links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/import/fbx_reader_options.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "older_layout_records.h"
#include "scene/nodes/node_attribute.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/optical_reference.h"
#include "shading/node_attributes/skeleton.h"
#include "support/vector_near.h"

namespace rezida::testing {
namespace {

using older::Fbx5Older;
using older::OldModel;
using Fbx5ModelTest = Fbx7Test;

// Common start of the reader's option names. The pivot test appends "Pivot" to it.
constexpr const char kOptions[] = "Import|AdvOptGrp|FileFormat|Fbx|";

// Gives null both for a scene without a root and for a name that is not found, so tests assert on
// the result before using it where the node is in doubt.
FbxNode* NodeNamed(const FbxScene& scene, const char* name) {
    return scene.RootNode() != nullptr ? scene.RootNode()->ChildByName(name) : nullptr;
}

// A record without values of its own, only fields. It is marked as a block explicitly, so it
// counts as one even when `fields` is empty.
Rec Block(const char* name, std::vector<Rec> fields) {
    Rec record = R(name, {}, std::move(fields));
    record.block = true;
    return record;
}

// Puts all names into one "Children" record and adds the class prefix to each: "Hand" is written
// as "Model::Hand". The test of an empty name builds its record by hand, because this helper would
// turn "" into "Model::".
Rec Children(std::vector<std::string> names) {
    std::vector<Value> values;
    for (const std::string& name : names) values.push_back("Model::" + name);
    return R("Children", std::move(values));
}

// A prefix and a number, padded with zeros to `width` digits. Built by
// appending: GCC 12 at -O3 takes `"M" + std::to_string(i)` for an overlapping
// copy (-Wrestrict) that cannot happen.
std::string Numbered(const char* prefix, int i, std::size_t width = 0) {
    // Numbered("N", 7, 6) has one digit, so five zeros are put in and the result is "N000007".
    // With the default width of 0 nothing is padded, and a number longer than `width` is kept
    // whole.
    const std::string digits = std::to_string(i);
    std::string text = prefix;
    if (digits.size() < width) text.append(width - digits.size(), '0');
    text += digits;
    return text;
}

// The reader joins name and type, so UserProperty("Weight") is looked up on the node as "Weight
// (Number)" and holds 2.5.
Rec UserProperty(const char* name) {
    return Block("UserProperty", {R("Name", {S(name)}), R("Type", {S("Number")}),
                                  R("Value", {D(2.5)})});
}

// The same models in the newer layout: "Definitions" and "Objects".
FileDescription Fbx5Newer(std::vector<Rec> objects) {
    // Models sit inside "Objects" here, while Fbx5Older takes them directly. "Definitions" comes
    // first in the file and declares the "Model" type.
    FileDescription fileDesc;
    fileDesc.version = 5800;
    fileDesc.records = {R("Definitions", {}, {R("Version", {I(100)}), older::Type("Model")})};
    Rec block = R("Objects", {}, std::move(objects));
    block.block = true;
    fileDesc.records.push_back(std::move(block));
    return fileDesc;
}

// Reads four models with different display fields and checks the node state each gives, in both
// the binary and the ASCII form.
TEST_F(Fbx5ModelTest, DisplayFieldsVisibilityAndVersionsSetTheNode) {
    struct Case {
        const char* name;
        std::vector<Rec> fields;
        bool visible;
        int shading;
        int culling;
        bool legacy;
    };
    // The table fixes the matching rules. "TRUE" and "True" both hide a node but "yes" does not,
    // so only the word true counts, in any of these cases. "CullingOnCW" gives 2 while
    // "cullingoncw" gives 0, so culling names must match exactly. Version 232 clears the legacy
    // skeleton flag; 231 or no version at all leaves it set.
    const Case cases[] = {
        {"HiddenUpper", {R("Hidden", {S("TRUE")}), R("Version", {I(232)})}, false, 0, 0, false},
        {"HiddenMixed", {R("Hidden", {S("True")}), R("Shading", {'W'})}, false, 1, 0, true},
        {"HiddenYes", {R("Hidden", {S("yes")}), R("Culling", {S("CullingOnCW")})}, true, 0, 2, true},
        {"Shown", {R("Shading", {'T'}), R("Culling", {S("cullingoncw")}), R("Version", {I(231)})},
         true, 4, 0, true},
    };
    std::vector<Rec> models;
    for (const Case& c : cases) models.push_back(OldModel(c.name, c.fields));
    ForBothForms("display", Fbx5Older(models), [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FbxNode* node = NodeNamed(scene, c.name);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Visibility(), c.visible);
            // Visibility is held in two places, the node's own state and its show property, and
            // the reader has to keep them equal.
            EXPECT_EQ(node->Property(FbxNodeProperty::kShow).GetBool(), c.visible);
            EXPECT_EQ(node->ShadingMode(), c.shading);
            EXPECT_EQ(node->Culling(), c.culling);
            EXPECT_EQ(node->IsLegacySkeleton(), c.legacy);
        }
    });
}

// Every model carries the same user property, so whether it arrives on the node depends on the
// "Type" field alone.
TEST_F(Fbx5ModelTest, TheTypeFieldChoosesTheAttributeAndWhetherUserPropertiesAreRead) {
    struct Case {
        const char* type;  // null: no "Type" field
        FbxAttributeKind kind;
        int subtype;  // marker or skeleton type, -1 otherwise
        bool userProperties;
    };
    // Without "Type" a model becomes a mesh, but the word "Mesh" itself is not known and gives no
    // attribute. "null" in lower case is not known either, so the match is exact. kUnknown in this
    // table means that no attribute is expected. User properties are skipped for unknown types and
    // also for "CameraSwitcher", which does get its attribute.
    const Case cases[] = {
        {nullptr, FbxAttributeKind::kMesh, -1, true},
        {"Null", FbxAttributeKind::kNull, -1, true},
        {"Marker", FbxAttributeKind::kMarker, FbxMarker::kStandard, true},
        {"OpticalMarker", FbxAttributeKind::kMarker, FbxMarker::kOptical, true},
        {"IKEffector", FbxAttributeKind::kMarker, FbxMarker::kEffectorIK, true},
        {"FKEffector", FbxAttributeKind::kMarker, FbxMarker::kEffectorFK, true},
        {"Root", FbxAttributeKind::kSkeleton, FbxSkeleton::kRoot, true},
        {"Limb", FbxAttributeKind::kSkeleton, FbxSkeleton::kLimb, true},
        {"LimbNode", FbxAttributeKind::kSkeleton, FbxSkeleton::kLimbNode, true},
        {"Effector", FbxAttributeKind::kSkeleton, FbxSkeleton::kEffector, true},
        {"Nurb", FbxAttributeKind::kNurbs, -1, true},
        {"Patch", FbxAttributeKind::kPatch, -1, true},
        {"Light", FbxAttributeKind::kLight, -1, true},
        {"Camera", FbxAttributeKind::kCamera, -1, true},
        {"CameraSwitcher", FbxAttributeKind::kCameraSwitcher, -1, false},
        {"Optical", FbxAttributeKind::kOpticalReference, -1, true},
        {"Mesh", FbxAttributeKind::kUnknown, -1, false},
        {"null", FbxAttributeKind::kUnknown, -1, false},
    };
    std::vector<Rec> models;
    // Models are named by their index, M0 to M17, because the types cannot serve as names: the
    // first entry has none.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        std::vector<Rec> fields;
        if (cases[i].type != nullptr) fields.push_back(R("Type", {S(cases[i].type)}));
        fields.push_back(UserProperty("Weight"));
        models.push_back(OldModel(Numbered("M", i), fields));
    }
    ForBothForms("types", Fbx5Older(models), [&](FbxScene& scene) {
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.type != nullptr ? c.type : "(none)");
            FbxNode* node = NodeNamed(scene, Numbered("M", i).c_str());
            ASSERT_NE(node, nullptr);
            FbxNodeAttribute* attribute = node->NodeAttribute();
            // For an unknown type the node itself must still exist, which was asserted above; it
            // just has nothing attached.
            if (c.kind == FbxAttributeKind::kUnknown) {
                EXPECT_EQ(attribute, nullptr);
            } else {
                ASSERT_NE(attribute, nullptr);
                EXPECT_EQ(attribute->AttributeKind(), c.kind);
            }
            // The casts give null for other kinds and for a missing attribute, so the -1 entries
            // of the table are not compared with anything.
            if (auto* marker = dynamic_cast<FbxMarker*>(attribute)) {
                EXPECT_EQ(marker->MarkerType(), c.subtype);
            }
            if (auto* skeleton = dynamic_cast<FbxSkeleton*>(attribute)) {
                EXPECT_EQ(skeleton->SkeletonType(), c.subtype);
            }
            // An unread property gives an unusable reference and not an error, so the value is
            // fetched only where one is expected.
            const FbxPropertyRef user = node->PropertyByName("Weight (Number)");
            EXPECT_EQ(user.IsUsable(), c.userProperties);
            if (c.userProperties) {
                EXPECT_DOUBLE_EQ(user.GetDouble(), 2.5);
            }
        }
    });
}

// Reads a bone, a light and a camera switcher and checks where values change on the way from the
// field to the attribute.
TEST_F(Fbx5ModelTest, AttributeFieldsAreThoseOfTheFbx6Models) {
    const FileDescription fileDesc = Fbx5Older({
        OldModel("Bone", {R("Type", {S("LimbNode")}), R("Size", {D(0.5)})}),
        OldModel("Lamp", {R("Type", {S("Light")}), R("LightTypeVersion", {I(202)}),
                          R("LightType", {I(2)}), R("ConeAngle", {D(30.0)})}),
        OldModel("Switch", {R("Type", {S("CameraSwitcher")}), R("CameraId", {I(3)}),
                            R("CameraIndexName", {S("Model::Left"), S("Right")})}),
    });
    ForBothForms("fields", fileDesc, [&](FbxScene& scene) {
        // The size is scaled by 100 on reading: 0.5 in the file becomes 50.
        EXPECT_DOUBLE_EQ(NodeNamed(scene, "Bone")->Skeleton()->PropertyByName("Size").GetDouble(),
                         50.0);
        FbxLight* light = NodeNamed(scene, "Lamp")->Light();
        ASSERT_NE(light, nullptr);
        // The cone angle arrives under another name, "OuterAngle", with its value unchanged. The
        // file gives no intensity, and the property is then expected to be 0.
        EXPECT_DOUBLE_EQ(light->PropertyByName("OuterAngle").GetDouble(), 30.0);
        EXPECT_DOUBLE_EQ(light->PropertyByName("Intensity").GetDouble(), 0.0);
        EXPECT_EQ(light->PropertyByName("LightType").GetInteger(), 2);
        FbxCameraSwitcher* switcher = NodeNamed(scene, "Switch")->CameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        // Both names of the one "CameraIndexName" record are taken. "Model::Left" loses its
        // prefix, and "Right", written without one, is kept as it is.
        ASSERT_EQ(switcher->CameraNameCount(), 2);
        EXPECT_STREQ(switcher->CameraNameAt(0), "Left");
        EXPECT_STREQ(switcher->CameraNameAt(1), "Right");
    });
}

// Checks how the fields of an older "Limits" block spread over the rotation order, the limit
// records and the pre- and post-rotation of the node.
TEST_F(Fbx5ModelTest, OlderLimitsSetTheLimitRecordsAndTheRotationSpace) {
    struct Case {
        const char* name;
        std::vector<Rec> fields;
        int order;
        bool rotationActive;
        bool limitOnly;
        bool translationBounded;
    };
    // "RType" is translated and not copied: 0 gives order 6 and 2 gives order 0. "RAuto" works in
    // reverse, since 0 turns the rotation limits on and restricts the rotation space to them,
    // while 1 leaves both off. "TEnable" 1 together with "TAuto" 0 gives the translation both
    // bounds and an active state.
    const Case cases[] = {
        {"RTypeZero", {R("RType", {I(0)})}, 6, false, false, false},
        {"RTypeTwo", {R("RType", {I(2)})}, 0, false, false, false},
        {"RAutoZero", {R("RAuto", {I(0)})}, 0, true, true, false},
        {"RAutoOne", {R("RAuto", {I(1)})}, 0, false, false, false},
        {"TEnable", {R("TEnable", {I(1)}), R("TAuto", {I(0)})}, 0, false, false, true},
    };
    std::vector<Rec> models;
    for (const Case& c : cases) models.push_back(OldModel(c.name, {Block("Limits", c.fields)}));
    // Defaults are given for some axes only, so the checks below can also tell what an axis
    // without a field ends up with.
    models.push_back(OldModel(
        "Defaults", {Block("Limits", {R("TXDefault", {D(1.0)}), R("TZDefault", {D(3.0)}),
                                      R("RYDefault", {D(45.0)}), R("SXDefault", {D(2.0)}),
                                      R("RZAxis", {D(-90.0)}), R("AxisLen", {D(7.0)})})}));
    models.push_back(OldModel("NoLimits"));
    ForBothForms("limits", Fbx5Older(models), [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FbxNode* node = NodeNamed(scene, c.name);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->RotationOrder(0), c.order);
            EXPECT_EQ(node->RotationLimits().IsActive(), c.rotationActive);
            EXPECT_EQ(node->RotationSpaceForLimitOnly(0), c.limitOnly);
            EXPECT_EQ(node->TranslationLimits().HasBounds(), c.translationBounded);
            EXPECT_EQ(node->TranslationLimits().IsActive(), c.translationBounded);
        }
        FbxNode* node = NodeNamed(scene, "Defaults");
        // The rotation default goes into the pre-rotation and the axis field into the
        // post-rotation, each on its own axis: "RYDefault" 45 gives (0, 45, 0) and "RZAxis" -90
        // gives (0, 0, -90).
        EXPECT_TRUE(NearXYZ(node->PreRotation(0), FbxVec4(0, 45, 0, 0)));
        EXPECT_TRUE(NearXYZ(node->PostRotation(0), FbxVec4(0, 0, -90, 0)));
        // Translation defaults end up in the limit records: the X default of 1 is read back from
        // the minimum and the Z default of 3 from the maximum.
        EXPECT_DOUBLE_EQ(node->TranslationLimits().Min()[0], 1.0);
        EXPECT_DOUBLE_EQ(node->TranslationLimits().Max()[2], 3.0);
        // A scaling default sets minimum and maximum alike, so X is 2 in both. Y has no field and
        // takes 1, the neutral scale, and not 0.
        EXPECT_DOUBLE_EQ(node->ScalingLimits().Min()[0], 2.0);
        EXPECT_DOUBLE_EQ(node->ScalingLimits().Max()[0], 2.0);
        EXPECT_DOUBLE_EQ(node->ScalingLimits().Max()[1], 1.0);
        // Without a "Limits" block the node keeps its limits as created.
        FbxNode* plain = NodeNamed(scene, "NoLimits");
        // The scaling maximum is 0 here but 1 for the unset Y axis of "Defaults". The 1 therefore
        // comes from reading a "Limits" block, even one that does not name the axis.
        EXPECT_EQ(plain->RotationOrder(0), 0);
        EXPECT_DOUBLE_EQ(plain->ScalingLimits().Max()[0], 0.0);
    });
}

// One model holds both pivot blocks. The file is imported with the pivot option on and then off,
// and the two results are compared with the file and with a fresh node.
TEST_F(Fbx5ModelTest, OlderPivotsFillBothSetsUnlessTheOptionIsOff) {
    // Both blocks get the same vectors and differ only in "PivotEnabled", so the loop below can
    // expect equal values in the two sets.
    const auto set = [](const char* name, int enabled) {
        return Block(name, {R("PivotEnabled", {I(enabled)}),
                            R("TranslationOffset", {D(1.0), D(2.0), D(3.0)}),
                            R("RotationPivot", {D(4.0), D(5.0), D(6.0)}),
                            R("PreRotation", {D(10.0), D(0.0), D(0.0)}),
                            R("PostRotation", {D(0.0), D(20.0), D(0.0)}),
                            R("ScalingPivot", {D(7.0), D(8.0), D(9.0)})});
    };
    FileDescription fileDesc = Fbx5Older({OldModel(
        "Pivoted", {Block("Pivots", {R("Version", {I(100)}), set("Package", 0), set("File", 1)})})});
    // The flag also picks the form of the file: the run with the option on reads binary and the
    // run with it off reads ASCII.
    for (const bool pivots : {true, false}) {
        SCOPED_TRACE(pivots ? "option on" : "option off");
        fileDesc.binary = pivots;
        const std::string path = Write("pivots.fbx", fileDesc);
        // The file has to be open before the option is set and the option set before Import, which
        // is where the models are read.
        ASSERT_TRUE(Open(path)) << StatusText();
        (void)Settings()->SetBoolOption((std::string(kOptions) + "Pivot").c_str(), pivots);
        FbxScene* scene = FbxScene::Create(manager, "Scene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        FbxNode* node = NodeNamed(*scene, "Pivoted");
        ASSERT_NE(node, nullptr);
        // Gives the state a new node starts with, so the checks at the end need not write that
        // value down.
        const FbxNode* fresh = FbxNode::Create(manager, "Fresh");
        for (const int pivotSet : {0, 1}) {
            SCOPED_TRACE(pivotSet);
            if (!pivots) {
                // With the option off the vectors stay zero, although both blocks are in the file.
                EXPECT_TRUE(NearXYZ(node->RotationPivot(pivotSet), FbxVec4()));
                continue;
            }
            // The field "TranslationOffset" fills the rotation offset; the other fields go to the
            // member of the same name.
            EXPECT_TRUE(NearXYZ(node->RotationOffset(pivotSet), FbxVec4(1, 2, 3, 0)));
            EXPECT_TRUE(NearXYZ(node->RotationPivot(pivotSet), FbxVec4(4, 5, 6, 0)));
            EXPECT_TRUE(NearXYZ(node->PreRotation(pivotSet), FbxVec4(10, 0, 0, 0)));
            EXPECT_TRUE(NearXYZ(node->PostRotation(pivotSet), FbxVec4(0, 20, 0, 0)));
            EXPECT_TRUE(NearXYZ(node->ScalingPivot(pivotSet), FbxVec4(7, 8, 9, 0)));
        }
        // "PivotEnabled" 0 leaves the state as created; 1 makes the set active.
        EXPECT_EQ(node->PivotSetState(0), fresh->PivotSetState(0));
        // "Package" is set 0 and "File" is set 1. Only "File" has "PivotEnabled" 1, so only set 1
        // changes state, and only when the option is on.
        EXPECT_EQ(node->PivotSetState(1), pivots ? 0 : fresh->PivotSetState(1));
    }
}

// Each case lists models in file order and gives the tree expected once all names are resolved.
// Parents may name children that are read later or do not exist.
TEST_F(Fbx5ModelTest, TheHierarchyIsBuiltAfterEveryModelIsRead) {
    struct Case {
        const char* label;
        std::vector<Rec> models;
        const char* tree;
    };
    // In a tree the children follow their parent in brackets, in order. Lists are worked through
    // by the parents' names and not in file order: "Ann" takes "Kid" first and "Zed" then takes it
    // away, though "Zed" was read first. In the cycle "A" gets "B" first, so the list of "B" can
    // no longer take "A". Missing names are skipped, and models no one claims stay below the root.
    const Case cases[] = {
        {"a child named before it is read",
         {OldModel("Arm", {Children({"Hand", "Missing", "Elbow"})}), OldModel("Elbow"),
          OldModel("Hand", {Children({"Finger"})}), OldModel("Finger")},
         "(Arm(Hand(Finger),Elbow))"},
        {"a child of two models ends under the one sorting last",
         {OldModel("Zed", {Children({"Kid"})}), OldModel("Kid"), OldModel("Ann", {Children({"Kid"})})},
         "(Ann,Zed(Kid))"},
        {"a cycle is cut where it would close",
         {OldModel("B", {Children({"A"})}), OldModel("A", {Children({"B"})})}, "(A(B))"},
        {"a node listing itself stays where it is",
         {OldModel("Self", {Children({"Self", "Other"})}), OldModel("Other")},
         "(Self(Other))"},
        {"names end at the first empty one",
         {OldModel("P", {R("Children", {S("Model::Q"), S(""), S("Model::R")})}), OldModel("Q"),
          OldModel("R")},
         "(P(Q),R)"},
        {"a child named twice moves last",
         {OldModel("P", {Children({"Q", "R", "Q"})}), OldModel("Q"), OldModel("R")},
         "(P(R,Q))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ForBothForms("hierarchy", Fbx5Older(c.models), [&](FbxScene& scene) {
            ASSERT_NE(scene.RootNode(), nullptr);
            // The table leaves out the root's own name, so it is put in front before comparing.
            EXPECT_EQ(Tree(scene.RootNode()), scene.RootNode()->NameText() + std::string(c.tree));
            // Every model is a member of the scene once it is in the tree.
            EXPECT_EQ(scene.NodeCount(), scene.RootNode()->ChildCount(true) + 1);
        });
    }
}

// Target names are resolved with or without the "Model::" prefix, whatever the order of the models
// in the file.
TEST_F(Fbx5ModelTest, TargetsAreResolvedByNameAfterTheHierarchy) {
    // "Eye" names "Goal" before that model is read, and "Goal" then moves below "Holder". Finding
    // it needs a search that reaches deeper than the root's direct children.
    const FileDescription fileDesc = Fbx5Older({
        OldModel("Eye", {R("LookAtModel", {S("Model::Goal")}), R("UpVectorModel", {S("Sky")}),
                         R("PostTargetRotation", {D(1.0), D(2.0), D(3.0)})}),
        OldModel("Blind", {R("LookAtModel", {S("Model::Nowhere")})}),
        OldModel("Holder", {Children({"Goal"})}),
        OldModel("Goal"),
        OldModel("Sky"),
    });
    ForBothForms("targets", fileDesc, [&](FbxScene& scene) {
        FbxNode* eye = NodeNamed(scene, "Eye");
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->LookAtTarget(), NodeNamed(scene, "Goal"));
        EXPECT_EQ(eye->UpVectorTarget(), NodeNamed(scene, "Sky"));
        EXPECT_TRUE(NearXYZ(eye->PostTargetRotation(), FbxVec4(1, 2, 3, 0)));
        // A name without a model leaves the target null, and the import still succeeds.
        EXPECT_EQ(NodeNamed(scene, "Blind")->LookAtTarget(), nullptr);
    });
}

// Reads the same fields in both layouts. They hold a "Properties" block, a "Limits" block and a
// user property, and each layout must take its own part and pass over the rest.
TEST_F(Fbx5ModelTest, NewerLayoutModelsReadPropertiesAndOlderOnesLimits) {
    const std::vector<Rec> fields = {
        R("Type", {S("Optical")}),
        R("Properties", {}, {R("Version", {I(100)}), R("RotationOrder", {I(3)})}),
        Block("Limits", {R("RType", {I(0)})}),
        UserProperty("Extra"),
    };
    std::vector<Rec> newer = {older::Obj("Model", "Model::Thing", "", fields)};
    ForBothForms("newer", Fbx5Newer(newer), [&](FbxScene& scene) {
        FbxNode* node = dynamic_cast<FbxNode*>(SourceNamed(scene, "Thing"));
        ASSERT_NE(node, nullptr);
        // Read into the property and synced into pivot set 0.
        EXPECT_EQ(node->RotationOrder(0), 3);
        // User properties are not read in the newer layout, while the "Type" field still chooses
        // the attribute there.
        EXPECT_FALSE(node->PropertyByName("Extra (Number)").IsUsable());
        ASSERT_NE(node->OpticalReference(), nullptr);
    });
    ForBothForms("older", Fbx5Older({OldModel("Thing", fields)}), [&](FbxScene& scene) {
        FbxNode* node = NodeNamed(scene, "Thing");
        ASSERT_NE(node, nullptr);
        // "Properties" asks for order 3, but the older layout ignores it and the property stays 0.
        // The 6 in the pivot set comes from "RType" 0 in the "Limits" block.
        EXPECT_EQ(node->Property(FbxNodeProperty::kRotationOrder).GetInteger(), 0);
        EXPECT_EQ(node->RotationOrder(0), 6);
        EXPECT_TRUE(node->PropertyByName("Extra (Number)").IsUsable());
    });
}

// Clusters of the first skin of every geometry below the root take their
// link and associate nodes by the names they stored.
TEST_F(Fbx5ModelTest, ClusterLinksAreFoundByNameBelowTheRoot) {
    // The scene is built by hand: the root holds "Holder" and "Bone", and "Holder" holds
    // "Skinned". The mesh thus lies two levels down, out of reach for a search of the root's own
    // children.
    FbxScene* scene = FbxScene::Create(manager, "Scene");
    FbxNode* root = scene->RootNode();
    FbxNode* holder = FbxNode::Create(manager, "Holder");
    FbxNode* skinned = FbxNode::Create(manager, "Skinned");
    FbxNode* bone = FbxNode::Create(manager, "Bone");
    ASSERT_TRUE(root->AppendChild(holder) && holder->AppendChild(skinned) &&
                root->AppendChild(bone));
    FbxMesh* mesh = FbxMesh::Create(manager, "");
    (void)skinned->AttachAttribute(mesh);
    // The order of attaching matters, because only the clusters of the skin attached first are
    // resolved.
    FbxSkin* first = FbxSkin::Create(manager, "First");
    FbxSkin* second = FbxSkin::Create(manager, "Second");
    ASSERT_GE(mesh->AttachDeformer(first), 0);
    ASSERT_GE(mesh->AttachDeformer(second), 0);
    FbxCluster* linked = FbxCluster::Create(manager, "Linked");
    FbxCluster* lost = FbxCluster::Create(manager, "Lost");
    FbxCluster* unread = FbxCluster::Create(manager, "Unread");
    ASSERT_TRUE(first->AttachCluster(linked) && first->AttachCluster(lost) &&
                second->AttachCluster(unread));
    // Three outcomes are set up: names that exist, a name without a node, and a name that exists
    // but belongs to the second skin.
    ASSERT_TRUE(linked->StoreLinkName("Bone") && linked->StoreAssociateModelName("Holder"));
    ASSERT_TRUE(lost->StoreLinkName("Nobody"));
    ASSERT_TRUE(unread->StoreLinkName("Bone"));

    FbxResult status;
    // No file is opened for this reader, since resolving links needs only the node tree and the
    // names stored in the clusters.
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    reader.ResolveClusterLinks(root);
    EXPECT_EQ(linked->Link(), bone);
    EXPECT_EQ(linked->AssociateNode(), holder);
    // A link name that matches no node leaves the link null. This cluster stored no associate name
    // either, so that stays null too.
    EXPECT_EQ(lost->Link(), nullptr);
    EXPECT_EQ(lost->AssociateNode(), nullptr);
    // "Bone" exists and would be found, so the null link shows that the second skin was not
    // visited.
    EXPECT_EQ(unread->Link(), nullptr);
    scene->Dispose();
}

// A long chain of models, each the child of the one before, loads without
// walking the chain by recursion, and the scene goes again.
TEST_F(Fbx5ModelTest, AVeryDeepChainLoads) {
    // Far deeper than any walk by recursion survives under the sanitizers.
    // It takes minutes there (each node's properties cost), so it runs as a
    // ctest entry of its own.
    constexpr int kDepth = 100000;
    // Six digits hold every index below 100000, from N000000 to N099999. Equal length makes the
    // names sort in the order of the chain.
    const auto name = [](int i) { return Numbered("N", i, 6); };
    std::vector<Rec> models;
    models.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        // A type no one knows: the chain is nodes alone.
        std::vector<Rec> fields = {R("Type", {S("Link")})};
        // Every model but the last names the next one as its only child, so the finished tree has
        // a single branch.
        if (i + 1 < kDepth) fields.push_back(Children({name(i + 1)}));
        // The deepest model looks at the first one, so target lookup is tested across the whole
        // depth as well.
        if (i == kDepth - 1) fields.push_back(R("LookAtModel", {S("Model::N000000")}));
        models.push_back(OldModel(name(i), fields));
    }
    FileDescription fileDesc = Fbx5Older(models);
    fileDesc.binary = true;
    FbxScene* scene = Import(Write("deep.fbx", fileDesc));
    ASSERT_NE(scene, nullptr) << StatusText();
    int depth = 0;
    const FbxNode* node = scene->RootNode();
    const FbxNode* last = node;
    // Goes down in a loop, since the test must not recurse over this depth either. It stops at the
    // first node that does not have exactly one child, so a broken chain shows up as too small a
    // depth.
    while (node->DirectChildCount() == 1) {
        node = node->ChildAt(0);
        last = node;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    // The root counts as a node but not as a level of the chain, hence the 1 added here and not in
    // the check before.
    EXPECT_EQ(scene->NodeCount(), kDepth + 1);
    EXPECT_STREQ(last->LookAtTarget()->NameText(), "N000000");
    // Disposing is part of the test: taking down 100000 nested nodes must not exhaust the stack.
    scene->Dispose();
}

}  // namespace
}  // namespace rezida::testing
