// "P" records and the property templates of "Definitions", from files the
// project's writer makes, read in both forms.
#include <cstring>
#include <string>

#include "fbx7_test_support.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// A "Blob" record: the byte count, then the bytes in "BinaryData" chunks.
Rec BlobRecord(const char* name, int count, std::vector<std::string> chunks) {
    // The announced count is a value of the record itself, while the bytes sit in child records,
    // so a caller can make the two disagree: a count of 3 over the chunk "abcdef", for example.
    Rec record = P(name, "Blob", "", "", {I(count)});
    for (const std::string& chunk : chunks) record.children.push_back(R("BinaryData", {Raw{chunk}}));
    // Set whatever the number of chunks, so a blob with no chunks still has a block, just one
    // without children.
    record.block = true;
    return record;
}

// Wraps the given property records in a single Model with id 10, connected to id 0, which the
// reader turns into the scene's root. The tests find the node again by the name "Probe", so the
// name here and in the lookups must agree.
FileDescription ProbeFile(std::vector<Rec> records) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords({ObjectType("Model", 1)},
                                {Object("Model", 10, "Model::Probe", "Null", {Properties70(records)})},
                                {testing::Connection("OO", {L(10), L(0)})});
    return fileDesc;
}

bool Flag(const FbxPropertyRef& property, std::uint32_t bit) { return property.TestFlag(bit); }

// Shows how one record becomes a property: the second string gives the type, the fourth holds the
// flag letters, and the values after them give the value and, for the user-defined numbers here,
// the lower and upper limit.
TEST_F(Fbx7Test, RecordsGiveValuesAndFlagsToExistingAndNewProperties) {
    // "Ratio" carries 0.5, 0 and 1, which the checks below expect as value, minimum and maximum;
    // "Count" does the same with 3, -2 and 9. The list also mixes in a date that cannot be parsed
    // and a type that does not exist, and the import must still succeed with both present.
    const FileDescription fileDesc = ProbeFile({
        P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
        P("Lcl Rotation", "Lcl Rotation", "", "A+", {D(4), D(5), D(6)}),
        P("Lcl Scaling", "Lcl Scaling", "", "", {D(1), D(1), D(2)}),
        P("Ratio", "Number", "", "AU", {D(0.5), D(0), D(1)}),
        P("Count", "int", "Integer", "U", {I(3), I(-2), I(9)}),
        P("Name", "KString", "", "", {S("hello")}),
        P("Switch", "bool", "", "", {I(1)}),
        P("When", "KTime", "Time", "", {L(46186158000LL)}),
        P("Stamp", "DateTime", "", "", {S("02/03/2004 05:06:07.008")}),
        P("BadStamp", "DateTime", "", "", {S("not a date")}),
        P("Length", "Distance", "", "", {static_cast<float>(2.5f), S("m")}),
        P("Unknown", "NoSuchType", "", "", {I(1)}),
    });
    // The checks run inside a lambda, so a failing ASSERT leaves that lambda and not the whole
    // test function.
    ForBothForms("values", fileDesc, [&](FbxScene& scene) {
        FbxNode* node = scene.NodeByName(FbxCharString("Probe"));
        ASSERT_NE(node, nullptr);
        // The flag letter "A" makes a property animatable without making it animated; the two are
        // separate flags, and both are checked for that reason.
        const FbxPropertyRef translation = node->PropertyByName("Lcl Translation");
        EXPECT_EQ(translation.GetVec3(), FbxVec3(1, 2, 3));
        EXPECT_TRUE(Flag(translation, FbxPropertyFlags::kAnimatable));
        EXPECT_FALSE(Flag(translation, FbxPropertyFlags::kAnimated));
        // "A+" sets both flags: the plus sign adds the animated flag to what "A" alone gives.
        const FbxPropertyRef rotation = node->PropertyByName("Lcl Rotation");
        EXPECT_TRUE(Flag(rotation, FbxPropertyFlags::kAnimatable));
        EXPECT_TRUE(Flag(rotation, FbxPropertyFlags::kAnimated));
        const FbxPropertyRef scaling = node->PropertyByName("Lcl Scaling");
        EXPECT_EQ(scaling.GetVec3(), FbxVec3(1, 1, 2));
        EXPECT_FALSE(Flag(scaling, FbxPropertyFlags::kAnimatable));
        EXPECT_FALSE(Flag(scaling, FbxPropertyFlags::kAnimated));

        const FbxPropertyRef ratio = node->PropertyByName("Ratio");
        // The node has no use for the later checks if this property was not made, so the test
        // stops here before reading a value or limits from it.
        ASSERT_TRUE(ratio.IsUsable());
        EXPECT_EQ(ratio.GetDouble(), 0.5);
        // "AU" is read letter by letter: U gives the user-defined flag and A the animatable one.
        // The from-file flag has no letter of its own in the record and is set by the reader.
        EXPECT_TRUE(Flag(ratio, FbxPropertyFlags::kUserDefined));
        EXPECT_TRUE(Flag(ratio, FbxPropertyFlags::kAnimatable));
        EXPECT_TRUE(Flag(ratio, FbxPropertyFlags::kFromFile));
        EXPECT_EQ(ratio.Minimum(), 0.0);
        EXPECT_EQ(ratio.Maximum(), 1.0);
        const FbxPropertyRef count = node->PropertyByName("Count");
        EXPECT_EQ(count.GetInteger(), 3);
        // The limits come back as doubles even though the property is an integer, hence -2.0 and
        // 9.0 for the written -2 and 9.
        EXPECT_EQ(count.Minimum(), -2.0);
        EXPECT_EQ(count.Maximum(), 9.0);

        EXPECT_STREQ(node->PropertyByName("Name").GetString().Text(), "hello");
        EXPECT_TRUE(node->PropertyByName("Switch").GetBool());
        // This number is larger than 32 bits can hold, so the check also shows that the time
        // passes through writer and reader as a 64-bit integer.
        EXPECT_EQ(node->PropertyByName("When").GetTime().Ticks(), 46186158000LL);
        const FbxDateTimeValue stamp = node->PropertyByName("Stamp").GetDateTime();
        // The text "02/03/2004 05:06:07.008" has the year as the third part of the date, and its
        // last three digits, 008, count as 8 milliseconds.
        EXPECT_EQ(stamp.Year(), 2004);
        EXPECT_EQ(stamp.Millisecond(), 8);
        // A date that does not parse leaves the property's value.
        EXPECT_FALSE(node->PropertyByName("BadStamp").GetDateTime().IsValid());
        const FbxDistanceValue length = node->PropertyByName("Length").GetDistance();
        // The number is written as a float, and 2.5 has an exact binary form, so it can be
        // compared without a tolerance. The text "m" beside it selects the unit checked next.
        EXPECT_EQ(length.Magnitude(), 2.5f);
        EXPECT_EQ(length.Unit(), FbxUnitScale::Meter());
        // A record whose type name is not known makes no property, and the lookup then gives a
        // reference that is not usable.
        EXPECT_FALSE(node->PropertyByName("Unknown").IsUsable());
    });
}

// Fields of other names may stand before, between and after the records,
// and the field name is matched without regard to case, like every field
// name: each record is still read, in order.
TEST_F(Fbx7Test, RecordsAreFoundAmongOtherFieldsWhateverTheirCase) {
    // Takes the record by value and renames that copy, so the result can go straight into the list
    // of records. The property's own name, the first value, keeps its case.
    const auto lower = [](Rec record) {
        record.name = "p";
        return record;
    };
    // Both files must end with the same values, so one set of checks serves them. "mixed" sets the
    // translation twice, first to 1, 2, 3 and later to 4, 5, 6, with foreign fields around the
    // records; "lower case" sets it once.
    const struct {
        const char* label;
        FileDescription file;
    } files[] = {
        {"mixed", ProbeFile({
                      R("Aside", {I(1)}),
                      P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
                      R("Zed", {S("x")}),
                      P("Lcl Scaling", "Lcl Scaling", "", "", {D(2), D(2), D(2)}),
                      P("Lcl Translation", "Lcl Translation", "", "A", {D(4), D(5), D(6)}),
                      R("Q", {I(2)}),
                  })},
        {"lower case", ProbeFile({
                           lower(P("Lcl Translation", "Lcl Translation", "", "A", {D(4), D(5), D(6)})),
                           lower(P("Lcl Scaling", "Lcl Scaling", "", "", {D(2), D(2), D(2)})),
                       })},
    };
    for (const auto& probe : files) {
        ForBothForms(probe.label, probe.file, [&](FbxScene& scene) {
            FbxNode* node = scene.NodeByName(FbxCharString("Probe"));
            ASSERT_NE(node, nullptr);
            // In the "mixed" file this is the value of the second translation record: a later
            // record of the same name overwrites an earlier one. Reading out of order, or stopping
            // at the first foreign field, would give 1, 2, 3 or the default instead.
            EXPECT_EQ(node->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(4, 5, 6));
            EXPECT_EQ(node->PropertyByName("Lcl Scaling").GetVec3(), FbxVec3(2, 2, 2));
        });
    }
}

TEST_F(Fbx7Test, EnumsCompoundsAndLockLevels) {
    // The order matters for the compound: "Group" stands before "Group|Inner", so the parent
    // exists when the child is read. "Missing|Child" names a parent that has no record at all.
    const FileDescription fileDesc = ProbeFile({
        P("Mode", "enum", "", "U", {I(1), S("Zero~One~Two")}),
        P("Bare", "enum", "", "U", {I(1), S("")}),
        P("Group", "Compound", "", ""),
        P("Group|Inner", "int", "Integer", "", {I(7)}),
        P("Missing|Child", "int", "Integer", "", {I(3)}),
        P("LockLast", "int", "Integer", "L", {I(0)}),
        P("LockZero", "int", "Integer", "L0", {I(0)}),
        P("LockTen", "int", "Integer", "La", {I(0)}),
        P("MuteThree", "int", "Integer", "M3H", {I(0)}),
    });
    ForBothForms("enums", fileDesc, [&](FbxScene& scene) {
        FbxNode* node = scene.NodeByName(FbxCharString("Probe"));
        ASSERT_NE(node, nullptr);
        const FbxPropertyRef mode = node->PropertyByName("Mode");
        // Asserted rather than expected, because the entries 0 and 2 are read next and exist only
        // when the list was split at each "~" into three names.
        ASSERT_EQ(mode.EnumCount(), 3);
        EXPECT_STREQ(mode.EnumValue(0), "Zero");
        EXPECT_STREQ(mode.EnumValue(2), "Two");
        // The integer of an enum is a position in its list, counted from zero: 1 stands for "One"
        // here.
        EXPECT_EQ(mode.GetInteger(), 1);
        const FbxPropertyRef bare = node->PropertyByName("Bare");
        EXPECT_EQ(bare.EnumCount(), 0);
        EXPECT_EQ(bare.GetInteger(), 1);

        EXPECT_TRUE(node->PropertyByName("Group").IsUsable());
        // A child is looked up by its path, with "|" between the parent's name and its own, and
        // not by name alone.
        EXPECT_EQ(node->PropertyByPath("Group|Inner").GetInteger(), 7);
        // The reader does not make up the absent parent; the child record is passed over and the
        // import goes on.
        EXPECT_FALSE(node->PropertyByPath("Missing|Child").IsUsable());

        // Cuts the lock bits out of the flags and shifts them down, so that the level can be
        // compared as a plain number from 0 to 15.
        const auto lock = [&](const char* name) {
            return (node->PropertyByName(name).Flags() & FbxPropertyFlags::kLockField) >>
                   FbxPropertyFlags::kLockShift;
        };
        // An "L" with no digit after it means the highest level, 15.
        EXPECT_EQ(lock("LockLast"), 15u);
        // A written 0 is also taken as 15 and not as unlocked.
        EXPECT_EQ(lock("LockZero"), 15u);
        // The level is one hexadecimal digit, so "La" gives 10.
        EXPECT_EQ(lock("LockTen"), 10u);
        const FbxPropertyRef muted = node->PropertyByName("MuteThree");
        // "M3H" is read as mute level 3 followed by the hidden flag: the digit belongs to the
        // letter before it, and reading goes on with the next letter.
        EXPECT_EQ((muted.Flags() & FbxPropertyFlags::kMuteField) >> FbxPropertyFlags::kMuteShift,
                  3u);
        EXPECT_TRUE(Flag(muted, FbxPropertyFlags::kHidden));
        // The mute level has its own bits and must not spill over into the lock level.
        EXPECT_EQ(muted.Flags() & FbxPropertyFlags::kLockField, 0u);
    });
}

TEST_F(Fbx7Test, BlobsTakeTheAnnouncedBytesOnly) {
    // The announced count rules over the chunks. "Cut" keeps 3 of its 6 bytes, and "Chunked" joins
    // 2 and 3 bytes into the 5 it announces, so chunk borders leave no trace in the value.
    const FileDescription fileDesc = ProbeFile({
        BlobRecord("Empty", 0, {}),
        BlobRecord("Cut", 3, {"abcdef"}),
        BlobRecord("Chunked", 5, {"ab", "cde"}),
        // More bytes announced than the chunks hold: nothing is made for
        // the count, and the read goes on with the next record.
        BlobRecord("Short", 600000000, {"abc"}),
        P("After", "int", "Integer", "", {I(5)}),
    });
    ForBothForms("blobs", fileDesc, [&](FbxScene& scene) {
        FbxNode* node = scene.NodeByName(FbxCharString("Probe"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->PropertyByName("Empty").GetBlob().Size(), 0);
        const FbxByteBlock cut = node->PropertyByName("Cut").GetBlob();
        // The size is asserted before the comparison, since memcmp reads three bytes and must not
        // run past a shorter block.
        ASSERT_EQ(cut.Size(), 3);
        EXPECT_EQ(std::memcmp(cut.Data(), "abc", 3), 0);
        const FbxByteBlock chunked = node->PropertyByName("Chunked").GetBlob();
        ASSERT_EQ(chunked.Size(), 5);
        EXPECT_EQ(std::memcmp(chunked.Data(), "abcde", 5), 0);
        // The three bytes that were there are not kept either: a blob that falls short stays empty
        // as a whole.
        EXPECT_EQ(node->PropertyByName("Short").GetBlob().Size(), 0);
        // The import still delivers a scene, so the shortfall shows only in the importer's status,
        // which keeps the message after the read.
        EXPECT_STREQ(importer->Status().Message(), "Error decoding binary data chunk");
        EXPECT_EQ(node->PropertyByName("After").GetInteger(), 5);
    });
}

// ---------------------------------------------------------------------------
// Templates

Rec NodeTemplate(std::vector<Rec> records) {
    // The first value names the class the template is for, here the node class; the records inside
    // have the same form as those of an object.
    return R("PropertyTemplate", {S("FbxNode")}, {Properties70(std::move(records))});
}

TEST_F(Fbx7Test, TemplatesGiveValuesThatObjectsDoNotSetThemselves) {
    FileDescription fileDesc;
    // Two models differ in one point: 10 records its own translation and 11 records nothing, so 11
    // shows the bare template. The material is connected to 11 and is reached through that node.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 2,
                    {NodeTemplate({P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
                                   P("Visibility", "Visibility", "", "A", {D(0)}),
                                   P("Extra", "Number", "", "AU", {D(4), D(0), D(8)})}),
                     // A second template of the class is not used.
                     NodeTemplate({P("Lcl Translation", "Lcl Translation", "", "A",
                                     {D(9), D(9), D(9)})})}),
         ObjectType("Material", 1,
                    {R("PropertyTemplate", {S("FbxSurfacePhong")},
                       {Properties70({P("DiffuseColor", "Color", "", "A", {D(0.1), D(0.2), D(0.3)})})})})},
        {Object("Model", 10, "Model::Own", "Null",
                {Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(4), D(5), D(6)})})}),
         Object("Model", 11, "Model::Plain", "Null"),
         Object("Material", 20, "Material::Paint", "Phong")},
        {testing::Connection("OO", {L(10), L(0)}), testing::Connection("OO", {L(11), L(0)}),
         testing::Connection("OO", {L(20), L(11)})});
    ForBothForms("templates", fileDesc, [&](FbxScene& scene) {
        FbxNode* own = scene.NodeByName(FbxCharString("Own"));
        FbxNode* plain = scene.NodeByName(FbxCharString("Plain"));
        ASSERT_NE(own, nullptr);
        ASSERT_NE(plain, nullptr);
        // The object's own record wins over the template's value.
        EXPECT_EQ(own->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(4, 5, 6));
        // These are the numbers of the first template. The second one would have given 9, 9, 9.
        EXPECT_EQ(plain->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(1, 2, 3));
        EXPECT_EQ(plain->PropertyByName("Visibility").GetDouble(), 0.0);
        // A user-defined property of the template is made on every object.
        const FbxPropertyRef extra = plain->PropertyByName("Extra");
        ASSERT_TRUE(extra.IsUsable());
        EXPECT_EQ(extra.GetDouble(), 4.0);
        // The limits of a template's record are carried over with its value: 4, 0 and 8 give the
        // value 4 and the maximum 8.
        EXPECT_EQ(extra.Maximum(), 8.0);
        // Recording one property itself does not cut an object off from the rest of its template:
        // this node sets its translation and still gets "Extra".
        EXPECT_TRUE(own->PropertyByName("Extra").IsUsable());
        // Materials take their template like every other type.
        auto* material = plain->MaterialAt<FbxSurfacePhong>(0);
        // The template names the class FbxSurfacePhong while the object says "Phong"; the lookup
        // by class shows that the two were brought together.
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(0.1, 0.2, 0.3));
    });
}

// Every object of a class takes the same from its template, the first one
// read and all after it: values, flags the template sets, and the template's
// own properties, made anew on each object.
TEST_F(Fbx7Test, TemplatesReachEveryObjectOfTheirClassAlike) {
    FileDescription fileDesc;
    std::vector<Rec> objects;
    std::vector<Rec> connections;
    for (int i = 0; i < 4; ++i) {
        // The ids run from 10 to 13 and the names from N0 to N3; the connections below use the
        // same ids to hang every node under the root.
        objects.push_back(Object("Model", 10 + i, "Model::N" + std::to_string(i), "Null"));
        connections.push_back(testing::Connection("OO", {L(10 + i), L(0)}));
    }
    // None of the four objects has property records, so whatever the checks find beyond the
    // defaults came from the template.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 4,
                    {NodeTemplate({P("Lcl Scaling", "Lcl Scaling", "", "A", {D(2), D(3), D(4)}),
                                   P("Visibility", "Visibility", "", "AH", {D(1)}),
                                   P("Made", "Number", "", "AU", {D(6), D(1), D(9)})})})},
        std::move(objects), std::move(connections));
    ForBothForms("templates for every object", fileDesc, [&](FbxScene& scene) {
        for (int i = 0; i < 4; ++i) {
            // The name is rebuilt as in the loop that made the objects and is added to the failure
            // messages, which tells which of the four nodes differs.
            const std::string name = "N" + std::to_string(i);
            FbxNode* node = scene.NodeByName(FbxCharString(name.c_str()));
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->PropertyByName("Lcl Scaling").GetVec3(), FbxVec3(2, 3, 4)) << name;
            // The H in "AH" sets the hidden flag, so a template passes on flags and not just
            // values, also for a property the node class already has.
            EXPECT_TRUE(node->PropertyByName("Visibility").TestFlag(FbxPropertyFlags::kHidden))
                << name;
            const FbxPropertyRef made = node->PropertyByName("Made");
            ASSERT_TRUE(made.IsUsable()) << name;
            EXPECT_EQ(made.GetDouble(), 6.0) << name;
            EXPECT_EQ(made.Maximum(), 9.0) << name;
        }
    });
}

}  // namespace
}  // namespace rezida
