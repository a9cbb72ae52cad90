// Takes of FBX 5 files in both layouts: a new stack with one layer per
// take, channel trees copied into curves and property values, time warps,
// the animation option of the include group, import offsets that move the
// record's span, values written as channels, and camera switcher indices.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "older_layout_records.h"
#include "older_take_records.h"
#include "scene/documents/take_record.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"

namespace rezida::testing {
namespace {

using namespace older;
using TakesV5Test = Fbx7Test;

// The take "Walk" animating the models Bone and Other, in the older layout
// (top-level models) or the newer one ("Definitions" and "Objects").
FileDescription AnimatedFile(bool newer) {
    FileDescription file;
    file.version = 5800;
    if (newer) {
        file.records.push_back(R("Definitions", {}, {R("Version", {I(100)}), Type("Model")}));
        file.records.push_back(Section("Objects", {Obj("Model", "Model::Bone", "Limb"),
                                                   Obj("Model", "Model::Other", "Null")}));
    } else {
        file.records.push_back(R("Model", {S("Model::Bone")}, {R("Version", {I(194)})}));
        file.records.push_back(R("Model", {S("Model::Other")}, {R("Version", {I(194)})}));
    }
    file.records.push_back(Section(
        "Takes",
        {R("Current", {S("Walk")}),
         R("Take", {S("Walk")},
           {R("LocalTime", {L(0), L(2 * kSecond)}), R("ReferenceTime", {L(0), L(2 * kSecond)}),
            R("TimeWarps", {},
              {R("Version", {I(100)}),
               R("TW", {I(3)}, {Channel("Warp", Keys(0, {{0, 0}, {2, 2}}))})}),
            R("Model", {S("Model::Bone")},
              {R("Version", {D(1.1)}),
               Channel("Transform",
                       {Channel("T", Xyz(0)), Channel("R", Xyz(20)), Channel("S", Xyz(1))})}),
            R("Model", {S("Model::Other")},
              {Channel("Visibility", Join(Keys(0.5, {{1, 0}}), {R("TimeWarpID", {I(3)})}))}),
            R("Model", {S("Model::Nobody")}, {Channel("Visibility", Keys(1, {}))})}),
         R("Take", {S("Unread")}, {R("LocalTime", {L(0), L(kSecond)})})}));
    return file;
}

FbxAnimCurve* FirstCurve(FbxObject* object, const char* property, FbxAnimLayer* layer,
                         int channel) {
    FbxAnimCurveNode* node = object->PropertyByName(property).AnimCurveNodeIn(layer, false);
    return node != nullptr ? node->CurveAt(channel, 0) : nullptr;
}

// The scene, and the models the reader made (the older layout's models are
// tied into the scene only by the reader of models).
struct ReadTake {
    FbxScene* scene = nullptr;
    FbxObject* bone = nullptr;
    FbxObject* other = nullptr;
};

TEST_F(TakesV5Test, ATakeBecomesAStackWhoseCurvesCopyTheKeys) {
    for (const bool newer : {false, true}) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(newer ? "newer" : "older") + (binary ? " binary" : " ascii"));
            FileDescription file = AnimatedFile(newer);
            file.binary = binary;
            FbxResult status;
            FbxReaderV5 reader(manager, nullptr, 0, &status);
            FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
            ASSERT_NE(settings, nullptr);
            FillFbxReaderOptions(*settings, FbxReaderEntry{});
            reader.AttachSettings(settings);
            const std::string path = Write("take.fbx", file);
            ASSERT_TRUE(reader.ForwardFileOpen(path.c_str()));
            ASSERT_TRUE(reader.ReadOptions(true));
            ASSERT_EQ(reader.GetTakeList()->Count(), 2);
            FbxScene* scene = FbxScene::Create(manager, "scene");
            ASSERT_TRUE(reader.Read(scene)) << status.Message();
            FbxObject* bone = reader.ObjectNamed(newer ? "Model::Bone" : "Bone");
            FbxObject* other = reader.ObjectNamed(newer ? "Model::Other" : "Other");
            ASSERT_TRUE(bone && other);

            auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(*scene, "Walk"));
            ASSERT_NE(stack, nullptr);
            ASSERT_EQ(stack->LayerCount(), 1);
            EXPECT_STREQ(stack->AnimLayerAt(0)->NameText(), "Layer0");
            EXPECT_EQ(stack->LocalTimeSpan().Stop().Ticks(), 2 * kSecond);
            EXPECT_STREQ(scene->activeAnimStackName.GetString().Text(), "Walk");
            // Each take of the section is listed, so each gets its stack.
            EXPECT_NE(SourceNamed(*scene, "Unread"), nullptr);

            FbxAnimLayer* layer = stack->AnimLayerAt(0);
            const char* properties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
            const double bases[] = {0, 20, 1};
            for (int p = 0; p < 3; ++p) {
                const FbxVec3 value = bone->PropertyByName(properties[p]).GetVec3();
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_DOUBLE_EQ(value[axis], bases[p] + axis) << properties[p];
                    FbxAnimCurve* curve = FirstCurve(bone, properties[p], layer, axis);
                    ASSERT_NE(curve, nullptr) << properties[p] << axis;
                    ASSERT_EQ(curve->KeyCount(), 2);
                    EXPECT_EQ(curve->KeyTime(0).Ticks(), kSecond);
                    EXPECT_FLOAT_EQ(curve->KeyValue(1),
                                    static_cast<float>(bases[p] + 10 + axis));
                }
            }
            // A channel without children gives a number and one curve.
            EXPECT_DOUBLE_EQ(other->PropertyByName("Visibility").GetDouble(), 0.5);
            FbxAnimCurve* visibility = FirstCurve(other, "Visibility", layer, 0);
            ASSERT_NE(visibility, nullptr);
            EXPECT_EQ(visibility->KeyCount(), 1);
            // The time warp stays in the take's set as the channel tree read,
            // its keys with it; no curve is made of it.
            FbxTimeWarpSet* warps = scene->FindTimeWarpSet("Walk");
            ASSERT_NE(warps, nullptr);
            EXPECT_EQ(warps->warps.Count(), 0);
            ASSERT_EQ(warps->channels.Count(), 1);
            KFCurveChannel* warp = warps->channels.Find(3);
            ASSERT_NE(warp, nullptr);
            EXPECT_STREQ(warp->Name(), "Warp");
            ASSERT_NE(warp->Curve(), nullptr);
            ASSERT_EQ(warp->Curve()->KeyCount(), 2);
            EXPECT_FLOAT_EQ(warp->Curve()->KeyValue(1), 2.0f);
            EXPECT_EQ(SourceNamed(*scene, "Warp"), nullptr);

            // At each key time the evaluated local transform is the file's.
            auto* node = dynamic_cast<FbxNode*>(bone);
            ASSERT_NE(node, nullptr);
            (void)scene->activeAnimStackName.SetString(FbxCharString("Walk"));
            if (newer) {
                for (const double seconds : {1.0, 2.0}) {
                    const FbxTimeValue time(static_cast<std::int64_t>(seconds * kSecond));
                    const double add = seconds == 2.0 ? 10.0 : 0.0;
                    const FbxVec4& t =
                        node->LocalTranslationAt(time, FbxNode::kSourcePivot, false, true);
                    EXPECT_NEAR(t[1], 1 + add, 1e-5);
                    const FbxVec4& r =
                        node->LocalRotationAt(time, FbxNode::kSourcePivot, false, true);
                    EXPECT_NEAR(r[2], 22 + add, 1e-4);
                }
            }
            scene->Dispose();
        }
    }
}

// Many takes, each a stack of its own whose content is read through the
// first stack of the take's name: a name given twice makes a second stack
// and fills the first one again.
TEST_F(TakesV5Test, ManyTakesEachReadIntoTheFirstStackOfTheirName) {
    constexpr int kTakes = 120;
    constexpr int kRepeated = 7;
    const auto nameOf = [](int i) { return "Take" + std::to_string(i); };
    const auto take = [&](int i, double base) {
        return R("Take", {S(nameOf(i).c_str())},
                 {R("LocalTime", {L(0), L(2 * kSecond)}),
                  R("Model", {S("Model::Bone")}, {Channel("Transform", {Channel("T", Xyz(base))})})});
    };
    std::vector<Rec> takes;
    for (int i = 0; i < kTakes; ++i) takes.push_back(take(i, i));
    takes.push_back(take(kRepeated, 1000));
    FileDescription file;
    file.version = 5800;
    file.records.push_back(R("Definitions", {}, {R("Version", {I(100)}), Type("Model")}));
    file.records.push_back(Section("Objects", {Obj("Model", "Model::Bone", "Limb")}));
    file.records.push_back(Section("Takes", takes));
    ForBothForms("many_takes", file, [&](FbxScene& scene) {
        const FbxPropertyRef root = scene.RootProperty();
        const FbxObjectCriterion isStack =
            FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId());
        ASSERT_EQ(root.CountSourceObjectsMatching(isStack), kTakes + 1);
        FbxObject* bone = SourceNamed(scene, "Bone");
        ASSERT_NE(bone, nullptr);
        for (int i = 0; i <= kTakes; ++i) {
            auto* stack = dynamic_cast<FbxAnimStack*>(root.SourceObjectMatchingAt(isStack, i));
            ASSERT_NE(stack, nullptr);
            ASSERT_EQ(stack->NameText(), nameOf(i < kTakes ? i : kRepeated));
            FbxAnimCurve* curve = FirstCurve(bone, "Lcl Translation", stack->AnimLayerAt(0), 0);
            if (i == kTakes) {
                EXPECT_EQ(curve, nullptr);
                continue;
            }
            ASSERT_NE(curve, nullptr) << i;
            EXPECT_FLOAT_EQ(curve->KeyValue(0), i == kRepeated ? 1000.0f : static_cast<float>(i));
        }
    });
}

// The time warps a take keeps live as long as some scene holds the take's
// set: a copy of the scene shares them, and the last scene to go lets go of
// them once (the sanitizers and the counting hooks see a double release or
// a channel left behind).
TEST_F(TakesV5Test, TimeWarpsLiveAsLongAsASceneHoldsTheirSet) {
    ASSERT_TRUE(Open(Write("warps.fbx", AnimatedFile(true)))) << StatusText();
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    FbxTimeWarpSet* set = scene->FindTimeWarpSet("Walk");
    ASSERT_NE(set, nullptr);
    KFCurveChannel* warp = set->channels.Find(3);
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->Holders(), 1);

    FbxScene* copy = FbxScene::Create(manager, "copy");
    copy->CopyFromPeer(*scene);
    ASSERT_EQ(copy->FindTimeWarpSet("Walk"), set);
    scene->Dispose();
    ASSERT_EQ(set->channels.Find(3), warp);
    ASSERT_NE(warp->Curve(), nullptr);
    EXPECT_EQ(warp->Curve()->KeyCount(), 2);
    copy->Dispose();
}

// Every allocation of an import failing in turn: a warp channel the set
// could not take goes at once, one it took goes with the set, each with
// its key curve (the per-test check of live blocks sees one left behind).
TEST_F(TakesV5Test, TimeWarpsLeaveNothingBehindWhenAllocationsFail) {
    FileDescription file = AnimatedFile(false);
    file.binary = false;
    const std::string path = Write("warps.fbx", file);
    // The import without a failure keeps the warp and its keys.
    EXPECT_TRUE(ImportUnderFailedAllocations(manager, path, [](FbxScene& scene) {
        FbxTimeWarpSet* set = scene.FindTimeWarpSet("Walk");
        ASSERT_NE(set, nullptr);
        const KFCurveChannel* warp = set->channels.Find(3);
        ASSERT_TRUE(warp != nullptr && warp->Curve() != nullptr);
        EXPECT_EQ(warp->Curve()->KeyCount(), 2);
    }));
}

// FBX 5 files follow the include group's animation option, not the FBX
// option that governs FBX 6 files.
TEST_F(TakesV5Test, TheIncludeGroupDecidesWhetherTakesAreRead) {
    const std::string path = Write("options.fbx", AnimatedFile(true));
    const struct {
        const char* option;
        bool stack;
    } cases[] = {
        {"Import|IncludeGrp|Animation", false},
        {"Import|AdvOptGrp|FileFormat|Fbx|Animation", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(Open(path)) << StatusText();
        ASSERT_TRUE(Settings()->SetBoolOption(c.option, false));
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        EXPECT_EQ(SourceNamed(*scene, "Walk") != nullptr, c.stack);
        ASSERT_TRUE(Settings()->SetBoolOption(c.option, true));
        scene->Dispose();
    }
}

TEST_F(TakesV5Test, TheImportOffsetMovesTheKeysAndTheRecordsSpan) {
    for (const ShiftCase& c : ShiftCases()) {
        SCOPED_TRACE(c.mode * 100 + c.offset);
        ShiftScene made(manager, c.keys);
        FbxTakeRecord take;
        take.name = "Take";
        take.importName = "Take";
        take.importOffsetType = c.mode;
        take.importOffset = FbxTimeValue(static_cast<std::int64_t>(c.offset * kSecond));
        take.localStop = FbxTimeValue(2 * kSecond);
        FbxResult status;
        FbxReaderV5 reader(manager, nullptr, 0, &status);
        EXPECT_TRUE(reader.ShiftTakeTime(made.scene, &take));
        ASSERT_EQ(made.curve->KeyCount(), static_cast<int>(c.expected.size()));
        for (int k = 0; k < made.curve->KeyCount(); ++k) {
            EXPECT_EQ(made.curve->KeyTime(k).Ticks(),
                      static_cast<std::int64_t>(c.expected[k] * kSecond));
        }
        EXPECT_EQ(take.localStart.Ticks(), static_cast<std::int64_t>(c.start * kSecond));
    }
}

// A file whose one record "Thing" holds the channels.
FileDescription ThingFile(std::vector<Rec> channels) {
    FileDescription file;
    file.version = 5800;
    Rec thing = R("Thing", {}, std::move(channels));
    thing.block = true;
    file.records = {thing};
    return file;
}

// The reader's codec entered into the block of the file's "Thing" record.
::testing::AssertionResult EnterThingBlock(FbxReaderV5& reader, const std::string& path) {
    if (!reader.ForwardFileOpen(path.c_str())) return ::testing::AssertionFailure() << "not opened";
    FbxFileCodec* codec = reader.Codec();
    if (codec == nullptr) return ::testing::AssertionFailure() << "no codec";
    if (codec->CurrentSectionIndex() == -1 && !codec->OpenFirstSection()) {
        return ::testing::AssertionFailure() << "no section";
    }
    if (!codec->BeginField("Thing") || !codec->EnterBlock()) {
        return ::testing::AssertionFailure() << "no Thing block";
    }
    return ::testing::AssertionSuccess();
}

// Model values written as channels: values only, no curve node.
TEST_F(TakesV5Test, ChannelDefaultsSetValuesOnly) {
    const std::string path = Write(
        "defaults.fbx", ThingFile({Channel("Transform", {Channel("T", Xyz(3))}),
                                   Channel("Visibility", Keys(0.25, {{1, 1}}))}));
    FbxResult status;
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(EnterThingBlock(reader, path));
    ShiftScene made(manager, {});
    FbxNode* node = FbxNode::CreateIn(made.scene, "Thing");
    reader.ReadChannelDefaults(node);
    const FbxVec3 t = node->PropertyByName("Lcl Translation").GetVec3();
    EXPECT_DOUBLE_EQ(t[0], 3.0);
    EXPECT_DOUBLE_EQ(t[2], 5.0);
    EXPECT_DOUBLE_EQ(node->PropertyByName("Visibility").GetDouble(), 0.25);
    EXPECT_EQ(node->PropertyByName("Visibility").AnimCurveNodeIn(made.layer, false), nullptr);
    EXPECT_EQ(node->PropertyByName("Lcl Translation").AnimCurveNodeIn(made.layer, false), nullptr);
}

// A channel gives its value to the property of exactly its name, whatever
// other channels the tree holds (by first letter or not).
TEST_F(TakesV5Test, ChannelDefaultsFindTheirPropertyByExactName) {
    const struct {
        const char* channel;
        const char* property;
        bool applied;
    } cases[] = {
        {"Weight", "Weight", true},       // a name no other channel starts like
        {"Width", "Weight", false},       // the same first letter, another name
        {"weight", "Weight", false},      // the case differs
        {"Weigh", "Weight", false},       // a prefix
        {"Visibility", "Visibility", true},
        {"Transform", "Transform", false},  // the transform group is no channel of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " -> " + c.property);
        const std::string path = Write(
            "exact_names.fbx", ThingFile({Channel("Transform", {Channel("T", Xyz(3))}),
                                          Channel(c.channel, Keys(0.75, {{1, 1}}))}));
        FbxResult status;
        FbxReaderV5 reader(manager, nullptr, 0, &status);
        ASSERT_TRUE(EnterThingBlock(reader, path));
        ShiftScene made(manager, {});
        FbxNode* node = FbxNode::CreateIn(made.scene, "Thing");
        FbxPropertyRef property = node->PropertyByName(c.property);
        if (!property.IsUsable()) {
            property = node->AddProperty(manager->ValueTypeByName("Number"), c.property, "", false);
        }
        ASSERT_TRUE(property.IsUsable());
        const double before = property.GetDouble();
        reader.ReadChannelDefaults(node);
        EXPECT_DOUBLE_EQ(property.GetDouble(), c.applied ? 0.75 : before);
        // The transform channel is found beside it in every case.
        EXPECT_DOUBLE_EQ(node->PropertyByName("Lcl Translation").GetVec3()[0], 3.0);
    }
}

TEST_F(TakesV5Test, SwitcherKeysBecomePositionsAmongTheScenesCameras) {
    ShiftScene made(manager, {});
    FbxScene* scene = made.scene;
    FbxCameraSwitcher* switcher = MakeSwitcherScene(scene);
    const FbxPropertyRef& index = switcher->CameraIndexProperty();
    FbxAnimCurve* curve = index.AnimCurveFor(made.layer, index.NameText(), nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->SetDefaultValue(2.0f);
    const float values[] = {1, 2, 5};
    for (int k = 0; k < 3; ++k) {
        curve->SetKeyValue(curve->InsertKey(FbxTimeValue(k * kSecond)), values[k]);
    }

    FbxResult status;
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    reader.FixCameraSwitcherAnimation(scene);
    EXPECT_FLOAT_EQ(curve->KeyValue(0), 2.0f);
    EXPECT_FLOAT_EQ(curve->KeyValue(1), 1.0f);
    EXPECT_FLOAT_EQ(curve->KeyValue(2), 5.0f);
    EXPECT_FLOAT_EQ(curve->DefaultValue(), 1.0f);
}

// Shape weights of a NURBS written under "<shape> (Shape)" join the
// animated property named like the shape; a mesh keeps both.
TEST_F(TakesV5Test, OlderShapeAnimationJoinsThePropertyOfTheShapesName) {
    for (const bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "nurbs");
        ShiftScene made(manager, {});
        FbxScene* scene = made.scene;
        FbxGeometry* geometry = mesh ? static_cast<FbxGeometry*>(FbxMesh::CreateIn(scene, "G"))
                                     : static_cast<FbxGeometry*>(FbxNurbs::CreateIn(scene, "G"));
        ASSERT_NE(geometry, nullptr);
        (void)made.node->AttachAttribute(geometry);
        FbxBlendShape* blendShape = FbxBlendShape::CreateIn(scene, "Blend");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateIn(scene, "Channel");
        ASSERT_GE(geometry->AttachDeformer(blendShape), 0);
        ASSERT_TRUE(blendShape->AttachChannel(channel));
        ASSERT_TRUE(channel->AttachTargetShape(FbxShape::CreateIn(scene, "Bump"), 100.0));
        FbxAnimCurveNode* nodes[2] = {};
        const char* names[2] = {"Bump", "Bump (Shape)"};
        for (int i = 0; i < 2; ++i) {
            const FbxPropertyRef property = geometry->RootProperty().CreateChild(
                names[i], FbxValueTypeRegistry::ByName("Number"), "");
            ASSERT_TRUE(property.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
            nodes[i] = property.AnimCurveNodeIn(made.layer, true);
            ASSERT_NE(nodes[i], nullptr);
        }
        FbxAnimCurve* older = nodes[1]->CreateCurveAt(nodes[1]->NameText(), 0);
        ASSERT_NE(older, nullptr);
        FbxConvertShapeAnimation(*geometry, made.layer);
        const FbxPropertyRef bump = geometry->PropertyByName("Bump (Shape)", true);
        if (mesh) {
            EXPECT_EQ(bump.AnimCurveNodeIn(made.layer, false), nodes[1]);
            EXPECT_EQ(nodes[0]->CurveCount(0), 0);
        } else {
            EXPECT_EQ(bump.AnimCurveNodeIn(made.layer, false), nullptr);
            ASSERT_EQ(nodes[0]->CurveCount(0), 1);
            EXPECT_EQ(nodes[0]->CurveAt(0, 0), older);
        }
    }
}

}  // namespace
}  // namespace rezida::testing
