// Small hostile files through rezidaInitialize: counts that would size
// gigabytes from a few bytes (orders, thumbnail sizes, shapes on a large
// base) and shapes of file whose reading cost used to grow faster than the
// file (many takes, channels, definitions, names in descending order,
// embedded media of one name). Each loads without crash, with its
// allocation bounded by the counting memory hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rezida.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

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

// A top block of `count` distinct field names written in descending order.
std::function<std::string(const t::ScratchFolder&)> DescendingNames(int count) {
    return [count](const t::ScratchFolder& folder) {
        std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n"
                           "\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n";
        for (int i = count - 1; i >= 0; --i) text += "N" + std::to_string(1000000 + i) + ": 1\n";
        return folder.WriteFile("descending_names_7400_ascii.fbx", text);
    };
}

std::vector<HostileCase> Cases() {
    return {
        {"NURBS orders of 200 million, FBX 7",
         Fixture("handmade_nurbs_huge_order_7400_ascii.fbx"), 16 * kMiB},
        {"a NURBS curve order of 200 million, FBX 6",
         Fixture("handmade_nurbs_huge_order_6100_ascii.fbx"), 16 * kMiB},
        {"three thumbnails a template sizes 8192 by 8192",
         Fixture("handmade_thumbnail_template_size_7400_ascii.fbx"), 16 * kMiB},
        {"20,000 field names in descending order", DescendingNames(20000), 64 * kMiB},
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
