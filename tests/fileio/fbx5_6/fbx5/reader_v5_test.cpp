// The FBX 5 property blocks: user properties of the older layout and the
// "Properties" block of per-name values, over files of the project's writer.
#include "fileio/fbx5_6/fbx5/reader_v5.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node_attribute.h"

namespace rezida::testing {
namespace {

using Fbx5BlockTest = Fbx7Test;

// Wraps the fields of one user property. The entry without fields in the test below is built
// directly, because it needs a value in their place.
Rec UserProperty(std::vector<Rec> fields) { return R("UserProperty", {}, std::move(fields)); }

// A file with one top-level block, "Thing". The version is not an FBX 5 one, which does no harm
// because EnterThing sets the layout on the codec itself.
FileDescription ThingFile(std::vector<Rec> fields) {
    FileDescription fileDesc;
    fileDesc.version = 6100;
    Rec thing = R("Thing", {}, std::move(fields));
    thing.block = true;
    fileDesc.records = {std::move(thing)};
    return fileDesc;
}

// Opens the file with an FBX 5 reader and enters the block of "Thing".
bool EnterThing(FbxReaderV5& reader, const std::string& path, bool oldLayout) {
    // The steps depend on each other. The codec exists only after the file is opened, the layout
    // has to be set before any field is read, and a section must be open before "Thing" can be
    // found. An index of -1 means that none is open yet. On success the reader stands inside the
    // block, where the read methods expect it.
    if (!reader.ForwardFileOpen(path.c_str())) return false;
    FbxFileCodec* codec = reader.Codec();
    if (codec == nullptr) return false;
    codec->SetOldLayout(oldLayout);
    if (codec->CurrentSectionIndex() == -1 && !codec->OpenFirstSection()) return false;
    return codec->BeginField("Thing") && codec->EnterBlock();
}

// Reads the same list of properties in both forms and under both layouts. Only the older layout
// may add them to the node.
TEST_F(Fbx5BlockTest, UserPropertiesOfTheOlderLayoutTakeTheirTypeIntoTheirName) {
    // The entries cover a plain vector, a flag, a number with limits, a colour out of range, a
    // property without a name, a type that does not exist and a record without a block.
    const FileDescription base = ThingFile({
        UserProperty({R("Name", {S("Dir")}), R("Type", {S("vector")}), R("Label", {S("Direction")}),
                      R("Value", {D(1.0), D(2.0), D(3.0)})}),
        UserProperty({R("Name", {S("On")}), R("Type", {S("Bool")}), R("Value", {I(1)})}),
        UserProperty({R("Name", {S("Speed")}), R("Type", {S("Number")}), R("Value", {D(2.5)}),
                      R("Min", {D(0.0)}), R("Max", {D(10.0)})}),
        UserProperty({R("Name", {S("Tint")}), R("Type", {S("Color")}),
                      R("Value", {D(2.0), D(-1.0), D(0.5)})}),
        UserProperty({R("Type", {S("Integer")}), R("Value", {I(7)})}),
        UserProperty({R("Name", {S("Odd")}), R("Type", {S("NoSuchType")})}),
        R("UserProperty", {S("no block")}),
    });
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription fileDesc = base;
        fileDesc.binary = binary;
        const std::string path = Write("user.fbx", fileDesc);
        // The file is written once and read twice. The layout is forced on the codec, so the same
        // bytes serve for both cases.
        for (const bool oldLayout : {true, false}) {
            SCOPED_TRACE(oldLayout ? "older layout" : "newer layout");
            // A new node for each pass, so properties added under one layout cannot be seen under
            // the other.
            FbxNode* node = FbxNode::Create(manager, "Thing");
            ASSERT_NE(node, nullptr);
            FbxResult status;
            FbxReaderV5 reader(manager, nullptr, 0, &status);
            ASSERT_TRUE(EnterThing(reader, path, oldLayout));
            reader.ReadUserProperties(node);
            if (!oldLayout) {
                // The newer layout leaves the block unread, so even the first property is missing.
                EXPECT_FALSE(node->PropertyByName("Dir").IsUsable());
                node->Dispose();
                continue;
            }
            // The vector is the exception to the naming rule: it is found as plain "Dir", while
            // the other types checked here carry theirs, as in "On (Bool)".
            const FbxPropertyRef dir = node->PropertyByName("Dir");
            ASSERT_TRUE(dir.IsUsable());
            EXPECT_EQ(dir.GetVec3(), FbxVec3(1.0, 2.0, 3.0));
            EXPECT_STREQ(dir.Label(), "Direction");
            for (const std::uint32_t flag :
                 {FbxPropertyFlags::kUserDefined, FbxPropertyFlags::kAnimatable,
                  FbxPropertyFlags::kFromFile}) {
                EXPECT_TRUE(dir.TestFlag(flag)) << flag;
            }
            // Without "Min" and "Max" fields the range is open on both sides. "Speed" gives both
            // and gets 0 to 10.
            EXPECT_EQ(dir.Minimum(), -std::numeric_limits<double>::infinity());
            EXPECT_EQ(dir.Maximum(), std::numeric_limits<double>::infinity());
            EXPECT_TRUE(node->PropertyByName("On (Bool)").GetBool());
            const FbxPropertyRef speed = node->PropertyByName("Speed (Number)");
            EXPECT_EQ(speed.GetDouble(), 2.5);
            EXPECT_EQ(speed.Minimum(), 0.0);
            EXPECT_EQ(speed.Maximum(), 10.0);
            // Colour components are clamped to [0, 1].
            EXPECT_EQ(node->PropertyByName("Tint (Color)").GetVec3(), FbxVec3(1.0, 0.0, 0.5));
            // A property without a "Name" field is called "UserProp", and the type is added to
            // that as usual.
            EXPECT_EQ(node->PropertyByName("UserProp (Integer)").GetInteger(), 7);
            node->Dispose();
        }
    }
}

// The reader fills properties that already exist, matching them by name on the node and on its
// attribute. The test therefore adds them before it reads.
TEST_F(Fbx5BlockTest, APropertiesBlockFillsTheObjectAndItsAttributeByName) {
    const auto file = [](int version) {
        return ThingFile(
            {R("Properties", {},
               {R("Version", {I(version)}), R("Label", {S("text")}), R("MyCount", {I(5)}),
                R("Moved", {D(1.0), D(2.0), D(3.0)}), R("Extra", {D(4.5)})})});
    };
    // 100 is the lowest version of the block whose values are taken. With 99 the call still
    // returns true, but every property keeps its default.
    for (const int version : {100, 99}) {
        SCOPED_TRACE(version);
        FbxNode* node = FbxNode::Create(manager, "Thing");
        ASSERT_NE(node, nullptr);
        auto* null = dynamic_cast<FbxNodeAttribute*>(manager->MakeObject(
            FbxClassTable::Id(FbxClassSlot::Null), "Attribute", nullptr, nullptr));
        ASSERT_NE(null, nullptr);
        (void)node->AttachAttribute(null);
        ASSERT_EQ(node->NodeAttribute(), null);
        // Properties are added by type name with an empty label, and the references returned stay
        // in use to read the values back after the block is read.
        const auto add = [&](const FbxObject& owner, const char* type, const char* name) {
            return owner.AddProperty(manager->ValueTypeByName(type), name, "", false);
        };
        const FbxPropertyRef label = add(*node, "KString", "Label");
        const FbxPropertyRef count = add(*node, "Integer", "MyCount");
        const FbxPropertyRef moved = add(*node, "Vector", "Moved");
        // Makes "Moved" animatable, which is the only reason its values (1, 2, 3) from the file
        // must not arrive.
        ASSERT_TRUE(moved.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
        // "Extra" is added to the attribute and not to the node, so its 4.5 can arrive only if the
        // reader looks there too.
        const FbxPropertyRef extra = add(*null, "Number", "Extra");

        FbxResult status;
        FbxReaderV5 reader(manager, nullptr, 0, &status);
        // Entered as the newer layout, the one whose models carry a "Properties" block.
        ASSERT_TRUE(EnterThing(reader, Write("properties.fbx", file(version)), false));
        EXPECT_TRUE(reader.ReadPropertiesBlock(node));
        if (version >= 100) {
            EXPECT_STREQ(label.GetString().Text(), "text");
            EXPECT_EQ(count.GetInteger(), 5);
            EXPECT_EQ(extra.GetDouble(), 4.5);
        } else {
            EXPECT_STREQ(label.GetString().Text(), "");
            EXPECT_EQ(count.GetInteger(), 0);
            EXPECT_EQ(extra.GetDouble(), 0.0);
        }
        // Animatable properties keep their own values.
        EXPECT_EQ(moved.GetVec3(), FbxVec3(0.0, 0.0, 0.0));
        // Without a "Properties" field nothing happens.
        EXPECT_TRUE(reader.ReadPropertiesBlock(node));
        node->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
