// "Channel" fields of FBX 5 and FBX 6 files read into channel trees and
// written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/filters/kf_curve_filter_settings.h"
#include "channel_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/vector_stream.h"
#include "foundation/containers/result.h"

namespace rezida::testing {
namespace {

using ChannelFileTest = CurveTest;
using Bytes = std::vector<unsigned char>;

// An ASCII FBX 6 file whose top level holds the body; the codec is left at
// that level.
struct AsciiChannels {
    explicit AsciiChannels(const std::string& body)
        : text("; FBX 6.1.0 project file\n" + body), bytes(text.begin(), text.end()) {}

    bool Open() { return codec.OpenMemoryForRead(bytes.data(), bytes.size()); }

    // The order of the members matters: they are built from top to bottom, so the bytes can be
    // copied from the finished text and the codec can take the address of a status that exists.
    // They go in reverse, so the codec ends before what it refers to.
    std::string text;
    Bytes bytes;
    FbxResult status;
    FbxFileCodec codec{&status};
};

std::string Leaf(const std::string& name, double value, const std::string& extra = "") {
    // The extra lines stand right before the closing brace, so they must bring their own line
    // break.
    return "Channel: \"" + name + "\" {\nDefault: " + std::to_string(value) + "\n" + extra + "}\n";
}

// A parent "P" whose children are typed T, R and S, with the given
// constant leaf children.
KFCurveChannel* TransformParent() {
    KFCurveChannel* parent = KFCurveChannel::Create("P", nullptr, 0, 0);
    parent->AddChild(KFCurveChannel::Create("Lcl Translation",
                                            FixedType(KFCurveChannelType::kLclTranslationType), 1, 0));
    parent->AddChild(KFCurveChannel::Create("Lcl Rotation",
                                            FixedType(KFCurveChannelType::kLclRotationType), 2, 0));
    parent->AddChild(KFCurveChannel::Create("Lcl Scaling",
                                            FixedType(KFCurveChannelType::kLclScalingType), 3, 0));
    parent->AddChild(ConstantLeaf("X", 0.0f));
    return parent;
}

// Shows the ways a field finds its child: by the letter of a transform type, by the name, or by
// the name before a bracketed suffix. At most two spaces may stand before the bracket; with three,
// "X" is no longer found.
TEST_F(ChannelFileTest, FieldsFindTheChildTheyName) {
    const struct {
        const char* field;
        bool create;
        const char* filled;  // the child that reads the value; "" none
    } cases[] = {
        {"R", false, "Lcl Rotation"},
        {"S", false, "Lcl Scaling"},
        {"X", false, "X"},
        {"X (suffix)", false, "X"},
        {"X  (two spaces)", false, "X"},
        {"X   (three spaces)", false, ""},
        {"Nobody", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ChannelPtr parent(TransformParent());
        // The second field makes a skip visible. If the first field matches, the call reads 7 and
        // stops; if not, it goes on and reads 9.
        AsciiChannels file(Leaf(c.field, 7.0) + Leaf("X", 9.0));
        ASSERT_TRUE(file.Open());
        KFCurveChannel* read =
            KFCurveChannel::ReadChannel(file.codec, parent.get(), false, c.create, false);
        ASSERT_NE(read, nullptr);
        if (c.filled[0] == '\0') {
            // The unmatched field is skipped and the next one read.
            EXPECT_STREQ(read->Name(), "X");
            EXPECT_FLOAT_EQ(read->Curve()->DefaultValue(), 9.0f);
        } else {
            EXPECT_STREQ(read->Name(), c.filled);
            // The typed children are made without a curve, so this also shows that reading a
            // default value creates one.
            ASSERT_NE(read->Curve(), nullptr);
            EXPECT_FLOAT_EQ(read->Curve()->DefaultValue(), 7.0f);
        }
        // The create flag is false in each case, so an unmatched field must not leave a new child
        // behind.
        EXPECT_EQ(parent->ChildCount(), 4);
    }
}

// Names, children and default values of two trees, as a list.
void Flatten(const KFCurveChannel& channel, std::vector<std::string>& out) {
    // Each entry holds the number of children and a parent comes before its children, so equal
    // lists mean equal shape and not just equal names. A missing curve is written as "-", apart
    // from a default of 0.
    out.push_back(std::string(channel.Name()) + " " + std::to_string(channel.ChildCount()) + " " +
                  (channel.Curve() != nullptr ? std::to_string(channel.Curve()->DefaultValue())
                                              : std::string("-")));
    for (int i = 0; i < channel.ChildCount(); ++i) Flatten(*channel.Child(i), out);
}

// Thousands of distinct sibling names sharing a long prefix, each named
// again later, the transform letters, suffixed names, and a nested group
// of its own many children: reading the fields all at once (through the
// index of children) builds the tree reading them one by one builds.
TEST_F(ChannelFileTest, ManySiblingsFindTheChildTheyNameAsOneByOne) {
    const std::string prefix = "A channel whose name shares a long prefix with its siblings ";
    std::string group;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass repeats the 300 names with other values, so the group has 600 fields for
        // 300 children. Child 7, for example, is given 7 and later 1007.
        for (int i = 0; i < 300; ++i) group += Leaf(prefix + std::to_string(i), pass * 1000 + i);
    }
    std::string body;
    for (int pass = 0; pass < 2; ++pass) {
        // The value depends on the pass, so a field that reached the wrong child, or an order of
        // reading that differed, would show in the lists. Child 7 is given 3.5 in the first pass
        // and 4.5 in the second.
        for (int i = 0; i < 1500; ++i) body += Leaf(prefix + std::to_string(i), pass + i * 0.5);
        body += Leaf("T", 7.0 + pass) + Leaf("X (suffix)", 3.0 + pass) + Leaf("R", 1.0);
        body += "Channel: \"Group\" {\n" + group + "}\n";
        // This field must reach the child named with 7 and not make a new one. It comes after the
        // plain fields of its pass, so 71 is the last value given to that child.
        body += Leaf(prefix + "7 (suffix)", 70.0 + pass);
    }
    std::vector<std::string> trees[2];
    for (const bool atOnce : {true, false}) {
        // Reading changes the parent and uses up the file, so each way of reading gets fresh ones.
        ChannelPtr parent(TransformParent());
        AsciiChannels file(body);
        ASSERT_TRUE(file.Open());
        if (atOnce) {
            KFCurveChannel::ReadChannels(file.codec, parent.get(), false, true, false);
        } else {
            // ReadChannel takes one matching field per call and returns null when no more are
            // left.
            while (KFCurveChannel::ReadChannel(file.codec, parent.get(), false, true, false) !=
                   nullptr) {
            }
        }
        // Four children from the start, 1500 with the prefix and the group. The repeated names,
        // the suffixed ones and the letters T and R must add none.
        EXPECT_EQ(parent->ChildCount(), 4 + 1500 + 1);
        Flatten(*parent, trees[atOnce ? 0 : 1]);
    }
    EXPECT_EQ(trees[0], trees[1]);
}

TEST_F(ChannelFileTest, UnmatchedFieldsAreCreatedOrSkippedWithoutLimit) {
    // With the create flag a new child is made.
    {
        ChannelPtr parent(KFCurveChannel::Create("P", nullptr, 0, 0));
        AsciiChannels file(Leaf("New", 3.0));
        ASSERT_TRUE(file.Open());
        KFCurveChannel* read = KFCurveChannel::ReadChannel(file.codec, parent.get(), false, true, false);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(parent->ChildCount(), 1);
        // A child made from a field carries the field's name as its user name.
        EXPECT_STREQ(read->UserName(), "New");
    }
    // A parent with a curve of its own skips what matches none of its
    // children, even with the create flag; many such fields cost no stack.
    std::string body;
    // Skipping has to be a loop inside one call. A nested call for each skipped field would go
    // 100000 levels deep before X is reached.
    for (int i = 0; i < 100000; ++i) body += "Channel: \"U\" {\n}\n";
    body += Leaf("X", 5.0);
    // The leaf gives the parent a curve of its own, and this is what keeps the create flag from
    // adding "U".
    ChannelPtr parent(ConstantLeaf("P", 1.0f));
    parent->AddChild(ConstantLeaf("X", 0.0f));
    AsciiChannels file(body);
    ASSERT_TRUE(file.Open());
    KFCurveChannel* read = KFCurveChannel::ReadChannel(file.codec, parent.get(), false, true, false);
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->Curve()->DefaultValue(), 5.0f);
    EXPECT_EQ(parent->ChildCount(), 1);
}

TEST_F(ChannelFileTest, LayerTypesFollowTheChannelAfterReading) {
    const std::string xyz = Leaf("X", 1.0) + Leaf("Y", 2.0) + Leaf("Z", 3.0);
    // The name and children of a channel can outweigh the type in the file. "R" with X, Y and Z
    // becomes a rotation although the file says 0, and with only X and Y it ends as 0 although the
    // file says 2. "My Scaling" is recognized by its name. "Other" matches no transform and keeps
    // the 3 it was given.
    const struct {
        std::string body;
        int layerType;
    } cases[] = {
        {"Channel: \"R\" {\n" + xyz + "LayerType: 0\n}\n", KFCurveChannel::kRotation},
        {"Channel: \"R\" {\n" + Leaf("X", 1.0) + Leaf("Y", 2.0) + "LayerType: 2\n}\n", 0},
        {"Channel: \"T\" {\n" + xyz + "}\n", KFCurveChannel::kTranslation},
        {"Channel: \"My Scaling\" {\n" + xyz + "}\n", KFCurveChannel::kScaling},
        {"Channel: \"Other\" {\nLayerType: 3\n}\n", KFCurveChannel::kScaling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        AsciiChannels file(c.body);
        ASSERT_TRUE(file.Open());
        // The root belongs to the caller, so it goes straight into an owning pointer.
        ChannelPtr root(KFCurveChannel::ReadTree(file.codec, false, false));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->LayerType(), c.layerType);
    }
}

TEST_F(ChannelFileTest, TimeWarpsOfComponentsGoToTheirParent) {
    ChannelPtr warp(ConstantLeaf("Warp", 0.0f));
    // The table holds none of its channels: this one is held while it is
    // bound.
    warp->Hold();
    KFCurveTimeWarpPairs table{4};
    // Only ID 3 is bound. The fields below also use 9, which must end up as no warp.
    ASSERT_TRUE(table.Insert(3, warp.get()));
    // Reading takes the table from this installed pointer, so it must be set before ReadTree runs.
    KFCurveTimeWarpTable::Install(&table);
    // The warp of component X moves up to T, and the unknown ID of Y must not clear it again.
    // "Solo" has no parent to pass its warp to and keeps it.
    AsciiChannels file("Channel: \"T\" {\n" + Leaf("X", 1.0, "TimeWarpID: 3\n") +
                       Leaf("Y", 2.0, "TimeWarpID: 9\n") + "}\n" +
                       Leaf("Solo", 1.0, "TimeWarpID: 3\n"));
    ASSERT_TRUE(file.Open());
    ChannelPtr root(KFCurveChannel::ReadTree(file.codec, false, false));
    ChannelPtr solo(KFCurveChannel::ReadTree(file.codec, false, false));
    // Stands before the assertions on purpose. A failing ASSERT leaves the test at once, and the
    // installed pointer would then refer to a table that no longer exists.
    KFCurveTimeWarpTable::Install(nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(root->TimeWarp(), warp.get());
    EXPECT_EQ(root->Child(0)->TimeWarp(), nullptr);
    EXPECT_EQ(root->Child(1)->TimeWarp(), nullptr);
    EXPECT_EQ(solo->TimeWarp(), warp.get());
    root.reset();
    solo.reset();
}

TEST_F(ChannelFileTest, NestingPastTheCapIsLeftUnread) {
    std::string body;
    // Goes past the cap by more than one level, so reading has to stop by itself and not because
    // the file ends.
    const int depth = KFCurveChannel::kMaxFieldDepth + 20;
    for (int i = 0; i < depth; ++i) body += "Channel: \"C\" {\n";
    for (int i = 0; i < depth; ++i) body += "}\n";
    AsciiChannels file(body);
    ASSERT_TRUE(file.Open());
    ChannelPtr root(KFCurveChannel::ReadTree(file.codec, false, false));
    ASSERT_NE(root, nullptr);
    int levels = 1;
    // Each level has at most one child, so following the first child measures the depth.
    for (const KFCurveChannel* node = root.get(); node->ChildCount() > 0; node = node->Child(0)) {
        ++levels;
    }
    // The last channel made is left with its block unread.
    EXPECT_EQ(levels, KFCurveChannel::kMaxFieldDepth + 1);
}

// A tree with user names, keys, children, layer IDs and types and a layer
// chain reads back the same.
TEST_F(ChannelFileTest, WrittenTreesReadBackTheSame) {
    ChannelPtr tree(KFCurveChannel::Create("T", FixedType(KFCurveChannelType::kLclTranslationType),
                                           KFCurveChannel::kTranslation, 0));
    const char* names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        CurvePtr curve = NewCurve();
        // The values differ by axis, so swapped components would show: the second key holds 0, 5
        // and 10 for X, Y and Z.
        curve->AddKey(Sec(0), Record(0, 1.0f + i, kLinear));
        curve->AddKey(Sec(1), Record(1, 5.0f * i, kLinear));
        tree->AddChild(Node(names[i], std::move(curve)));
    }
    tree->Child(1)->SetUserName("Why");
    KFCurveChannel* layer = tree->AddLayer(1, true);
    ASSERT_NE(layer, nullptr);
    // The layer gets a single key where the base curves have two, so the key counts below tell
    // whether the two were mixed up.
    layer->Child(0)->Curve()->AddKey(Sec(2), Record(2, 8.0f, kLinear));

    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        Bytes bytes;
        VectorStream stream{&bytes};
        FbxResult status;
        {
            // The writer lives in a block of its own and is closed there, so the bytes are
            // complete before the reader opens them. The status is declared outside because the
            // reader reports to it as well.
            FbxFileCodec writer(&status);
            ASSERT_TRUE(writer.CreateStreamForWrite(&stream, nullptr, nullptr, 6100, binary, false));
            ASSERT_TRUE(writer.WriteHeaderAndBeginBody(nullptr));
            tree->Write(writer, false, true, false, "Channel", false, 4005);
            ASSERT_TRUE(writer.Close()) << status.Message();
        }
        FbxFileCodec reader(&status);
        ASSERT_TRUE(reader.OpenMemoryForRead(bytes.data(), bytes.size()));
        // One call brings back the head together with its chain; the layer is not read separately.
        ChannelPtr read(KFCurveChannel::ReadTree(reader, false, false));
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->Name(), "T");
        EXPECT_EQ(read->LayerType(), KFCurveChannel::kTranslation);
        ASSERT_EQ(read->ChildCount(), 3);
        EXPECT_STREQ(read->Child(1)->UserName(), "Why");
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(read->Child(i)->Curve(), nullptr);
            ASSERT_EQ(read->Child(i)->Curve()->KeyCount(), 2);
            EXPECT_FLOAT_EQ(read->Child(i)->Curve()->KeyValue(1), 5.0f * i);
        }
        const KFCurveChannel* next = read->NextLayer();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->LayerId(), 1);
        // The link back to the head is compared with the new tree, so it must be set up on
        // reading.
        EXPECT_EQ(next->BaseLayer(), read.get());
        ASSERT_EQ(next->ChildCount(), 3);
        EXPECT_EQ(next->Child(0)->Curve()->KeyCount(), 1);
        EXPECT_EQ(next->Child(0)->NameRecord(), read->Child(0)->NameRecord());
    }
}

// Default values only: no next layer is written.
TEST_F(ChannelFileTest, DefaultOnlyWritingLeavesTheLayersOut) {
    ChannelPtr tree(Components("V", 0, {1.0f, 2.0f}));
    // The tree needs a layer here, or its absence from the text would prove nothing.
    ASSERT_NE(tree->AddLayer(1, true), nullptr);
    Bytes bytes;
    VectorStream stream{&bytes};
    FbxResult status;
    {
        FbxFileCodec writer(&status);
        // Written as ASCII, because the test searches the output as text.
        ASSERT_TRUE(writer.CreateStreamForWrite(&stream, nullptr, nullptr, 6100, false, false));
        ASSERT_TRUE(writer.WriteHeaderAndBeginBody(nullptr));
        tree->Write(writer, true, false, false, "Channel", false, 4005);
        ASSERT_TRUE(writer.Close());
    }
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("LayerChannel"), std::string::npos);
    // Guards the check above, which an empty output would pass too.
    EXPECT_NE(text.find("Channel: \"V\""), std::string::npos);
}

}  // namespace
}  // namespace rezida::testing
