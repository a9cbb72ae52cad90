// Real files written by other programs: each opens, walks completely and
// holds what its inspector reported; damaged ones fail cleanly.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "codec/codec_test_support.h"
#include "codec/codec_walker.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"

namespace rezida {
namespace {

// One row per real file. Each row becomes its own run of the parameterised test, which opens the
// file and compares every member below with what the codec reports.
struct Fixture {
    // Name inside the "ok/" folder, which the test puts in front. The name also becomes the test's
    // name, so it must stay unique once its punctuation has turned into underscores.
    const char* file;
    bool binary;
    int version;
    int records;  // top-level records, the header extension included
    // Compared as exact text with what ObjectsByClass builds: single spaces between entries, none
    // at the end, keys in byte order. A record whose last value is empty keeps its slash, as in
    // "Material/=1". A new row has to follow the same form.
    const char* objects;
    // Compared with the array count of the walk made after a rewind, not with a count taken under
    // "Objects" alone.
    int arrays;
};

// Every real file of up to a few hundred kilobytes, with what its inspector
// reported: top-level records, "Objects" children by type name and class, and
// arrays.
const Fixture kFixtures[] = {
    {"converter_blendshape_7500_ascii.fbx", false, 7500, 7,
     "AnimationCurve/=9 AnimationCurveNode/=3 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/BlendShape=1 Deformer/BlendShapeChannel=2 Geometry/Mesh=1 Geometry/Shape=2 "
     "Material/=1 Model/Mesh=1",
     57},
    {"converter_blendshape_7500_binary.fbx", true, 7500, 10,
     "AnimationCurve/=9 AnimationCurveNode/=3 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/BlendShape=1 Deformer/BlendShapeChannel=2 Geometry/Mesh=1 Geometry/Shape=2 "
     "Material/=1 Model/Mesh=1",
     57},
    {"converter_cube_7500_ascii.fbx", false, 7500, 7,
     "Geometry/Mesh=1 Material/=1 Model/Mesh=1",
     4},
    {"converter_cube_7500_binary.fbx", true, 7500, 10,
     "Geometry/Mesh=1 Material/=1 Model/Mesh=1",
     4},
    {"converter_hierarchy_7500_ascii.fbx", false, 7500, 7,
     "Geometry/Mesh=1 Material/=1 Model/Mesh=1 Model/Null=2",
     4},
    {"converter_hierarchy_7500_binary.fbx", true, 7500, 10,
     "Geometry/Mesh=1 Material/=1 Model/Mesh=1 Model/Null=2",
     4},
    {"converter_obj_ngon_7500_ascii.fbx", false, 7500, 7,
     "Geometry/Mesh=2 Material/=3 Model/Mesh=2 Model/Null=1 Texture/=2 Video/Clip=2",
     12},
    {"converter_obj_ngon_7500_binary.fbx", true, 7500, 10,
     "Geometry/Mesh=2 Material/=3 Model/Mesh=2 Model/Null=1 Texture/=2 Video/Clip=2",
     12},
    {"converter_skinned_cylinder_7500_ascii.fbx", false, 7500, 7,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3",
     198},
    {"converter_skinned_cylinder_7500_binary.fbx", true, 7500, 10,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3",
     198},
    {"converter_textured_ngon_embedded_7500_ascii.fbx", false, 7500, 7,
     "Geometry/Mesh=2 Material/=2 Model/Mesh=2 Model/Null=1 Texture/=2 Video/Clip=2",
     18},
    {"converter_textured_ngon_embedded_7500_binary.fbx", true, 7500, 10,
     "Geometry/Mesh=2 Material/=2 Model/Mesh=2 Model/Null=1 Texture/=2 Video/Clip=2",
     18},
    {"modeller_blendshape_7400_binary.fbx", true, 7400, 11,
     "AnimationCurve/=13 AnimationCurveNode/=7 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/BlendShape=1 Deformer/BlendShapeChannel=2 Geometry/Mesh=1 Geometry/Shape=2 "
     "Model/Mesh=1 Pose/BindPose=1",
     78},
    {"modeller_cube_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Model/Mesh=1",
     4},
    {"modeller_default_scene_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Material/=1 Model/Camera=1 Model/Light=1 Model/Mesh=1 "
     "NodeAttribute/Camera=1 NodeAttribute/Light=1",
     7},
    {"modeller_hierarchy_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Model/Mesh=1 Model/Null=2 NodeAttribute/Null=2",
     4},
    {"modeller_scene_256_objects_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=129 Material/=1 Model/Mesh=256 Model/Null=16 NodeAttribute/Null=16",
     903},
    {"modeller_skinned_cylinder_7400_binary.fbx", true, 7400, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1 Pose/BindPose=1",
     207},
    {"modeller_skinned_cylinder_anim2_7400_binary.fbx", true, 7400, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Model/LimbNode=3 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1",
     180},
    {"modeller_textured_ngon_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Material/=2 Model/Mesh=1 Texture/=2 Video/Clip=2",
     12},
    {"modeller_textured_ngon_embedded_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Material/=2 Model/Mesh=1 Texture/=2 Video/Clip=2",
     12},
    {"reencoded_blendshape_7400_ascii.fbx", false, 7400, 8,
     "AnimationCurve/=13 AnimationCurveNode/=7 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/BlendShape=1 Deformer/BlendShapeChannel=2 Geometry/Mesh=1 Geometry/Shape=2 "
     "Model/Mesh=1 Pose/BindPose=1",
     78},
    {"reencoded_blendshape_7500_binary.fbx", true, 7500, 11,
     "AnimationCurve/=13 AnimationCurveNode/=7 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/BlendShape=1 Deformer/BlendShapeChannel=2 Geometry/Mesh=1 Geometry/Shape=2 "
     "Model/Mesh=1 Pose/BindPose=1",
     78},
    {"reencoded_cube_7400_ascii.fbx", false, 7400, 8,
     "Geometry/Mesh=1 Model/Mesh=1",
     4},
    {"reencoded_cube_bigendian_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Model/Mesh=1",
     4},
    {"reencoded_cube_7500_binary.fbx", true, 7500, 11,
     "Geometry/Mesh=1 Model/Mesh=1",
     4},
    {"reencoded_cube_zlib_all_7400_binary.fbx", true, 7400, 11,
     "Geometry/Mesh=1 Model/Mesh=1",
     4},
    {"reencoded_default_scene_7400_ascii.fbx", false, 7400, 8,
     "Geometry/Mesh=1 Material/=1 Model/Camera=1 Model/Light=1 Model/Mesh=1 "
     "NodeAttribute/Camera=1 NodeAttribute/Light=1",
     7},
    {"reencoded_hierarchy_7400_ascii.fbx", false, 7400, 8,
     "Geometry/Mesh=1 Model/Mesh=1 Model/Null=2 NodeAttribute/Null=2",
     4},
    {"reencoded_hierarchy_7500_binary.fbx", true, 7500, 11,
     "Geometry/Mesh=1 Model/Mesh=1 Model/Null=2 NodeAttribute/Null=2",
     4},
    {"reencoded_skinned_cylinder_7400_ascii.fbx", false, 7400, 8,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1 Pose/BindPose=1",
     207},
    {"reencoded_skinned_cylinder_bigendian_7400_binary.fbx", true, 7400, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1 Pose/BindPose=1",
     207},
    {"reencoded_skinned_cylinder_raw_7400_binary.fbx", true, 7400, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1 Pose/BindPose=1",
     207},
    {"reencoded_skinned_cylinder_7500_binary.fbx", true, 7500, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Deformer/Cluster=3 Deformer/Skin=1 Geometry/Mesh=1 Material/=1 Model/LimbNode=3 "
     "Model/Mesh=1 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1 Pose/BindPose=1",
     207},
    {"reencoded_skinned_cylinder_anim2_7400_ascii.fbx", false, 7400, 8,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Model/LimbNode=3 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1",
     180},
    {"reencoded_skinned_cylinder_anim2_7500_binary.fbx", true, 7500, 11,
     "AnimationCurve/=36 AnimationCurveNode/=12 AnimationLayer/=1 AnimationStack/=1 "
     "Model/LimbNode=3 Model/Null=1 NodeAttribute/LimbNode=3 NodeAttribute/Null=1",
     180},
    {"reencoded_textured_ngon_7400_ascii.fbx", false, 7400, 8,
     "Geometry/Mesh=1 Material/=2 Model/Mesh=1 Texture/=2 Video/Clip=2",
     12},
    {"reencoded_textured_ngon_embedded_7400_ascii.fbx", false, 7400, 8,
     "Geometry/Mesh=1 Material/=2 Model/Mesh=1 Texture/=2 Video/Clip=2",
     12},
    {"reencoded_textured_ngon_embedded_7500_binary.fbx", true, 7500, 11,
     "Geometry/Mesh=1 Material/=2 Model/Mesh=1 Texture/=2 Video/Clip=2",
     12},
};

// The top-level records of section 0; a binary file's header extension is
// read before the section and counts apart.
int TopLevelRecords(FbxFileCodec& codec) {
    // Binary files start at one for the header extension. The binary converter cube expects 10, so
    // its section must hold 9 records; its ASCII twin starts at zero and must find all 7 among the
    // fields.
    int records = codec.IsBinary() ? 1 : 0;
    // The index runs over field names and the inner call adds the records sharing each name. The
    // sum is right only because a repeated record is one name with several instances; a name
    // listed twice would have its instances counted twice.
    for (int i = 0; i < codec.FieldCount(); ++i) {
        records += codec.FieldInstanceCount(codec.FieldNameAt(i));
    }
    return records;
}

// "Type/Class=count" of the children of "Objects", in name order.
std::string ObjectsByClass(FbxFileCodec& codec) {
    // The sorted map gives the order the table relies on, whatever order the file has. Keys
    // compare with their slash included, so "AnimationCurve/" comes before "AnimationCurveNode/"
    // because '/' sorts below 'N'.
    std::map<std::string, int> counts;
    // The codec must stand at the top level here, as "Objects" is looked up among the current
    // fields. The marker text equals no row, so an absent or blockless "Objects" shows up as a
    // readable mismatch.
    if (!codec.BeginField("Objects") || !codec.BeginBlock()) return "<no Objects>";
    for (int i = 0; i < codec.FieldCount(); ++i) {
        // Held as an own string because it is still needed for the key after the inner loop has
        // opened fields and read other strings.
        const std::string type = codec.FieldNameAt(i);
        // The count is asked again on every pass, which works because each pass closes its field
        // and so returns to the level of the "Objects" children.
        for (int j = 0; j < codec.FieldInstanceCount(type.c_str()); ++j) {
            codec.BeginFieldAt(i, j);
            // Each read overwrites the one before, so only the final value remains, and that is
            // the class: a "Model" record ending in "Mesh" counts under "Model/Mesh". Declared
            // inside the loop, it starts empty for every record, so one without values cannot
            // inherit the class of the record before it.
            std::string last;
            while (codec.RemainingValueCount() > 0) last = codec.ReadNextString();
            // A key seen for the first time is created at zero, so its first record makes it 1.
            ++counts[type + "/" + last];
            codec.EndField();
        }
    }
    // Closed in the reverse order of opening, block before field, which brings the codec back to
    // the top level for the caller.
    codec.EndBlock();
    codec.EndField();
    std::string text;
    for (const auto& [key, count] : counts) {
        // The space goes before every entry but the first, giving "Geometry/Mesh=1 Model/Mesh=1"
        // with nothing trailing to upset the exact comparison.
        if (!text.empty()) text += " ";
        text += key + "=" + std::to_string(count);
    }
    return text;
}

// Adds no set-up of its own; it only binds the row type to the suite so that GetParam returns a
// Fixture.
class FixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(FixtureTest, OpensWalksAndMatchesItsInventory) {
    const Fixture& f = GetParam();
    const testing::Bytes bytes = testing::ReadFixture(std::string("ok/") + f.file);
    ASSERT_FALSE(bytes.empty());
    // Declared before the codec, which is given its address: locals are destroyed in reverse
    // order, so the status outlives the codec.
    FbxResult status;
    FbxFileCodec codec(&status);
    // An assertion rather than an expectation, since everything below needs an open codec. The
    // later checks are expectations, so one wrong figure does not hide the others.
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    EXPECT_EQ(codec.IsBinary(), f.binary);
    EXPECT_EQ(codec.FileVersion(), f.version);
    EXPECT_EQ(TopLevelRecords(codec), f.records);
    // The left side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(ObjectsByClass(codec), f.objects);
    // The inventory has moved through the fields, so the walk needs a rewind to start again from
    // the first one.
    codec.RewindFields();
    testing::WalkStats stats;
    EXPECT_TRUE(testing::WalkFile(codec, stats)) << status.Message();
    EXPECT_EQ(stats.arrays, f.arrays);
    EXPECT_GT(stats.elements, 0);
    // Read last, so it reflects the state after opening, taking the inventory and walking.
    EXPECT_EQ(status.Code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Real, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "converter_cube_7500_ascii.fbx" becomes
                             // "converter_cube_7500_ascii_fbx".
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char may hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(FixtureErrorsTest, UnterminatedBlocksFailCleanly) {
    // These names carry their folder themselves, unlike those in the table.
    for (const char* file : {"errors/converter_unterminated_blendshape_7500_binary.fbx",
                             "errors/converter_unterminated_cube_7500_binary.fbx",
                             "errors/converter_unterminated_hierarchy_7500_binary.fbx",
                             "errors/converter_unterminated_obj_ngon_7500_binary.fbx",
                             "errors/converter_unterminated_skinned_cylinder_7500_binary.fbx",
                             "errors/converter_unterminated_textured_ngon_embedded_7500_binary.fbx"}) {
        const testing::Bytes bytes = testing::ReadFixture(file);
        // Tells an empty fixture apart from a damaged one; otherwise the failed read expected
        // below could come from having no bytes at all.
        ASSERT_FALSE(bytes.empty()) << file;
        FbxResult status;
        FbxFileCodec codec(&status);
        testing::WalkStats stats;
        // Damage may surface while opening or while walking, and either counts. The walk runs only
        // on a codec that opened.
        const bool read = testing::OpenBytes(codec, bytes) && testing::WalkFile(codec, stats);
        EXPECT_FALSE(read) << file;
        // The same code is expected whichever of the two stages fails.
        EXPECT_EQ(status.Code(), 7) << file;
    }
}

// Cuts fall every 13 bytes: 0, 13 and 26 lie inside the header and expect code 1, while 39 is the
// first to expect 7. The loop adds 150 to the cut instead of subtracting it from the unsigned
// size, which would wrap for a shorter file.
TEST(FixtureHostileTest, EveryTruncationOfARealFileFailsCleanly) {
    const testing::Bytes bytes = testing::ReadFixture("ok/modeller_cube_7400_binary.fbx");
    // Cuts inside the footer leave a whole file without footers; every cut
    // up to the identity block damages it.
    for (std::size_t cut = 0; cut + 150 < bytes.size(); cut += 13) {
        // Keeps the first cut bytes, so the first round tries an empty buffer.
        const testing::Bytes truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // A new status and codec for each cut, so no error carries over from the previous one.
        FbxResult status;
        FbxFileCodec codec(&status);
        testing::WalkStats stats;
        const bool read = testing::OpenBytes(codec, truncated) && testing::WalkFile(codec, stats);
        EXPECT_FALSE(read) << cut;
        // Without its 27 header bytes the file is no FBX file at all.
        EXPECT_EQ(status.Code(), cut < 27 ? 1 : 7) << cut;
    }
}

}  // namespace
}  // namespace rezida
