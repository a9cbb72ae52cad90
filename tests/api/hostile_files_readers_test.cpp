// Small hostile files through rezidaInitialize: counts that would size
// gigabytes from a few bytes (orders, thumbnail sizes, shapes on a large
// base), shapes of file whose reading cost used to grow faster than the
// file (many takes, channels, definitions, names in descending order,
// embedded media of one name, deep chains, pose nodes, characters, an
// object of many links), a cycle of curve nodes and a damaged mesh. Each
// loads without crash, with its allocation bounded by the counting memory
// hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hostile_texts.h"
#include "rezida.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;
namespace hostile = rezida::testing::hostile;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct HostileCase {
    const char* label;
    // The file: a fixture of tests/data/hostile, or one written at test time
    // into the scratch folder.
    std::function<std::string(const t::ScratchFolder&)> file;
    // What the whole load may ask of the memory hooks, in all.
    std::uint64_t maxBytes;
};

std::function<std::string(const t::ScratchFolder&)> Fixture(const char* name) {
    return [name](const t::ScratchFolder&) { return t::TestDataPath(std::string("hostile/") + name); };
}

// A file written at test time from its text.
std::function<std::string(const t::ScratchFolder&)> Text(const char* name, std::string text) {
    return [name, text = std::move(text)](const t::ScratchFolder& folder) {
        return folder.WriteFile(name, text);
    };
}

std::vector<HostileCase> Cases() {
    return {
        {"NURBS orders of 200 million, FBX 7", Fixture("handmade_nurbs_huge_order_7400_ascii.fbx"),
         16 * kMiB},
        {"a NURBS curve order of 200 million, FBX 6",
         Fixture("handmade_nurbs_huge_order_6100_ascii.fbx"), 16 * kMiB},
        {"three thumbnails a template sizes 8192 by 8192",
         Fixture("handmade_thumbnail_template_size_7400_ascii.fbx"), 16 * kMiB},
        {"20,000 field names in descending order",
         Text("names_7400_ascii.fbx", hostile::FieldNames(20000, true)), 64 * kMiB},
        {"sixteen empty shapes on a small base", Fixture("handmade_empty_shapes_7400_ascii.fbx"),
         16 * kMiB},
        {"a small curve whose every other key is out of order",
         Fixture("handmade_curve_keys_out_of_order_7400_ascii.fbx"), 16 * kMiB},
        {"sibling channels named twice, FBX 6",
         Fixture("handmade_take_sibling_channels_6100_ascii.fbx"), 16 * kMiB},
        {"sibling channels named twice, FBX 5",
         Fixture("handmade_take_sibling_channels_5800_ascii.fbx"), 16 * kMiB},
        {"200 empty shapes on a 200,000-point base in a 1.2 MB file",
         Text("shapes_7400_ascii.fbx", hostile::EmptyShapes(200000, 200)), 256 * kMiB},
        {"a curve of 80,000 keys, every other out of order",
         Text("keys_7400_ascii.fbx", hostile::CurveKeys(80000, true)), 64 * kMiB},
        {"an FBX 6 take of 5,000 distinct sibling channels",
         Text("channels_6100_ascii.fbx", hostile::OlderTakes(6100, 1, 5000)), 64 * kMiB},
        {"an FBX 5 take of 5,000 distinct sibling channels",
         Text("channels_5800_ascii.fbx", hostile::OlderTakes(5800, 1, 5000)), 64 * kMiB},
        {"600 FBX 6 takes", Text("takes_6100_ascii.fbx", hostile::OlderTakes(6100, 600, 1)),
         64 * kMiB},
        {"600 FBX 5 takes", Text("takes_5800_ascii.fbx", hostile::OlderTakes(5800, 600, 1)),
         64 * kMiB},
        {"2,000 FBX 7 takes", Text("takes_7400_ascii.fbx", hostile::Fbx7Takes(2000)), 64 * kMiB},
        {"10,000 object types in FBX 7 \"Definitions\"",
         Text("types_7400_ascii.fbx", hostile::DefinitionTypes(10000)), 64 * kMiB},
        {"an FBX 7 chain of 1,000 models",
         Text("chain_7400_ascii.fbx", hostile::ModelChain(1000, true)), 64 * kMiB},
        {"a character pose of 1,000 nodes", Text("pose_7400_ascii.fbx", hostile::PoseNodes(1000)),
         64 * kMiB},
        {"200 videos embedding media of one file name",
         Text("media_7400_ascii.fbx", hostile::MediaOfOneName(200)), 64 * kMiB},
        {"20 characters", Text("characters_7400_ascii.fbx", hostile::Characters(20)), 64 * kMiB},
        {"a material linked to 1,000 models",
         Text("material_7400_ascii.fbx", hostile::MaterialOnManyModels(1000)), 64 * kMiB},
        {"an enum property of 20,000 texts",
         Text("enum_7400_ascii.fbx", hostile::EnumTexts(20000)), 64 * kMiB},
        {"two curve nodes linked to each other",
         Text("cycle_7400_ascii.fbx", hostile::CurveNodeCycle()), 16 * kMiB},
        {"a mesh corner outside the points",
         Text("corner_7400_ascii.fbx", hostile::GridMesh(100, true)), 16 * kMiB},
    };
}

TEST(HostileFilesReadersTest, EachLoadsWithBoundedAllocation) {
    const t::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        const std::string path = c.file(folder);
        const std::uint64_t before = t::CountingHooks::BytesRequested();
        RezidaModel* handle = nullptr;
        const std::int32_t code = rezidaInitialize(path.c_str(), &handle);
        const std::uint64_t asked = t::CountingHooks::BytesRequested() - before;
        EXPECT_LE(asked, c.maxBytes);
        // Whatever the code, a failed load holds nothing and a loaded model
        // releases cleanly.
        if (code != REZIDA_OK) {
            EXPECT_EQ(handle, nullptr);
        }
        rezidaFinalize(handle);
    }
}

}  // namespace
}  // namespace rezida
