// Damaged files: a small scene cut at every length, with bytes changed, and
// read with each of its allocations failing in turn. Every read ends in a
// clean failure or a scene, never a crash, an overrun or a leak.
#include <cstdint>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7.h"
#include "sample_scenes.h"
#include "support/counting_hooks.h"
#include "codec/vector_stream.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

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

    // The small scene, or with `mesh` the skinned quadrilaterals.
    std::vector<unsigned char> Bytes(bool binary, bool mesh = false) {
        const std::string path =
            Write(std::string(mesh ? "quads" : "small") + (binary ? "_b.fbx" : "_a.fbx"),
                  mesh ? SkinnedQuadScene(binary) : SmallScene(binary));
        const std::string text = testing::ScratchFolder::ReadFile(path);
        return std::vector<unsigned char>(text.begin(), text.end());
    }

    FbxScene* scene_ = nullptr;
};

TEST_F(Fbx7Robustness, TheSmallScenesReadWhole) {
    for (const bool binary : {true, false}) {
        EXPECT_TRUE(ReadBytes(Bytes(binary))) << (binary ? "binary" : "ascii");
        EXPECT_TRUE(ReadBytes(Bytes(binary, true))) << (binary ? "binary" : "ascii");
    }
}

// A read costs a few milliseconds (most of it the scene's own clearing), so
// the sweeps take lengths, bytes and allocations at strides that are prime
// to the sizes of the records, which still reach every kind of record.
TEST_F(Fbx7Robustness, TruncationsEndCleanly) {
    for (const int form : {0, 1, 2, 3}) {
        const bool binary = (form & 1) == 0;
        SCOPED_TRACE(std::string(binary ? "binary" : "ascii") + (form >= 2 ? " quads" : ""));
        const std::vector<unsigned char> whole = Bytes(binary, form >= 2);
        for (std::size_t length = 0; length < whole.size(); length += binary ? 13 : 9) {
            (void)ReadBytes(std::vector<unsigned char>(whole.begin(), whole.begin() + length));
        }
    }
}

TEST_F(Fbx7Robustness, ChangedBytesEndCleanly) {
    for (const int form : {0, 1, 2, 3}) {
        const bool binary = (form & 1) == 0;
        SCOPED_TRACE(std::string(binary ? "binary" : "ascii") + (form >= 2 ? " quads" : ""));
        const std::vector<unsigned char> whole = Bytes(binary, form >= 2);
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
    for (const bool mesh : {false, true}) {
        const std::vector<unsigned char> bytes = Bytes(true, mesh);
        const std::uint64_t before = testing::CountingHooks::Allocations();
        ASSERT_TRUE(ReadBytes(bytes));
        const std::uint64_t total = testing::CountingHooks::Allocations() - before;
        for (std::uint64_t i = 0; i < total; i += 29) {
            testing::CountingHooks::FailAllocationAfter(static_cast<std::int64_t>(i));
            (void)ReadBytes(bytes);
            testing::CountingHooks::FailAllocationAfter(-1);
        }
    }
}

}  // namespace
}  // namespace rezida
