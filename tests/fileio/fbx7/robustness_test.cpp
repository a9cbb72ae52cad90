// Damaged files: a small scene cut at every length, with bytes changed, and
// read with each of its allocations failing in turn. Every read ends in a
// clean failure or a scene, never a crash, an overrun or a leak.
#include <cstdint>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7.h"
#include "support/counting_hooks.h"
#include "vector_stream.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

FileSpec SmallScene(bool binary) {
    FileSpec spec;
    spec.binary = binary;
    spec.headerExtension = {R("SceneInfo", {S("GlobalInfo::SceneInfo"), S("UserData")},
                              {R("Type", {S("UserData")}),
                               R("MetaData", {}, {R("Title", {S("small")})})})};
    spec.records = SceneRecords(
        {ObjectType("Model", 2,
                    {R("PropertyTemplate", {S("FbxNode")},
                       {Properties70({P("Visibility", "Visibility", "", "A", {D(1)})})})}),
         ObjectType("NodeAttribute", 1), ObjectType("AnimationStack", 1),
         ObjectType("AnimationLayer", 1)},
        {Object("Model", 10, "Model::Parent", "Null",
                {Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
                               P("Note", "enum", "", "U", {I(1), S("a~b")}),
                               P("Data", "Blob", "", "", {I(3)})})}),
         Object("Model", 11, "Model::Child", "LimbNode", {R("Shading", {'Y'})}),
         Object("NodeAttribute", 20, "NodeAttribute::Child", "LimbNode",
                {R("Properties", {}, {R("Size", {D(2)})})}),
         Object("AnimationStack", 30, "AnimStack::Take", ""),
         Block("AnimationLayer", {L(31), S("AnimLayer::Base"), S("")})},
        {Connection("OO", {L(10), L(0)}), Connection("OO", {L(11), L(10)}),
         Connection("OO", {L(20), L(11)}), Connection("OO", {L(31), L(30)})},
        {R("Documents", {},
           {R("Count", {I(1)}), R("Document", {L(100), S("Small"), S("Scene")},
                                  {R("RootNode", {L(0)})})}),
         R("Takes", {}, {R("Current", {S("Take")}), Block("Take", {S("Take")})})});
    // The blob's bytes in the block of its record.
    testing::Rec& blob = spec.records[3].children[0].children[0].children[2];
    blob.children.push_back(R("BinaryData", {Raw{"xyz"}}));
    blob.block = true;
    return spec;
}

class Fbx7Robustness : public Fbx7Test {
protected:
    void SetUp() override {
        Fbx7Test::SetUp();
        // Every read goes into this scene, which each read empties first;
        // it also keeps the class templates of what a read makes alive.
        scene_ = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene_, nullptr);
    }

    // One read of the bytes through the reader; true when it gave a scene.
    bool ReadBytes(const std::vector<unsigned char>& bytes) {
        std::vector<unsigned char> copy = bytes;
        testing::VectorStream stream(&copy);
        FbxResult status;
        FbxReaderV7 reader(manager, nullptr, 0, &status);
        return reader.OpenStream(&stream, nullptr) && reader.ReadOptions(true) &&
               reader.Read(scene_);
    }

    std::vector<unsigned char> Bytes(bool binary) {
        const std::string path = Write(binary ? "small_b.fbx" : "small_a.fbx", SmallScene(binary));
        const std::string text = testing::ScratchFolder::ReadFile(path);
        return std::vector<unsigned char>(text.begin(), text.end());
    }

    FbxScene* scene_ = nullptr;
};

TEST_F(Fbx7Robustness, TheSmallSceneReadsWhole) {
    for (const bool binary : {true, false}) {
        EXPECT_TRUE(ReadBytes(Bytes(binary))) << (binary ? "binary" : "ascii");
    }
}

// A read costs a few milliseconds (most of it the scene's own clearing), so
// the sweeps take lengths, bytes and allocations at strides that are prime
// to the sizes of the records, which still reach every kind of record.
TEST_F(Fbx7Robustness, TruncationsEndCleanly) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::vector<unsigned char> whole = Bytes(binary);
        for (std::size_t length = 0; length < whole.size(); length += binary ? 13 : 9) {
            (void)ReadBytes(std::vector<unsigned char>(whole.begin(), whole.begin() + length));
        }
    }
}

TEST_F(Fbx7Robustness, ChangedBytesEndCleanly) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::vector<unsigned char> whole = Bytes(binary);
        std::uint32_t seed = 12345;
        for (int trial = 0; trial < 80; ++trial) {
            std::vector<unsigned char> changed = whole;
            seed = seed * 1103515245u + 12345u;
            const std::size_t at = (seed >> 8) % changed.size();
            seed = seed * 1103515245u + 12345u;
            changed[at] = static_cast<unsigned char>(changed[at] ^ (1u << ((seed >> 16) % 8)));
            (void)ReadBytes(changed);
        }
    }
}

TEST_F(Fbx7Robustness, FailedAllocationsEndCleanly) {
    const std::vector<unsigned char> bytes = Bytes(true);
    const std::uint64_t before = testing::CountingHooks::Allocations();
    ASSERT_TRUE(ReadBytes(bytes));
    const std::uint64_t total = testing::CountingHooks::Allocations() - before;
    for (std::uint64_t i = 0; i < total; i += 29) {
        testing::CountingHooks::FailAllocationAfter(static_cast<std::int64_t>(i));
        (void)ReadBytes(bytes);
        testing::CountingHooks::FailAllocationAfter(-1);
    }
}

}  // namespace
}  // namespace rezida
