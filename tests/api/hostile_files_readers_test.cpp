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
        // Appended piece by piece: GCC 12 at -O3 takes `"N" + std::to_string(...)`
        // for an overlapping copy (-Wrestrict) that cannot happen.
        for (int i = count - 1; i >= 0; --i) {
            text += 'N';
            text += std::to_string(1000000 + i);
            text += ": 1\n";
        }
        return folder.WriteFile("descending_names_7400_ascii.fbx", text);
    };
}

const char kFbx7Header[] =
    "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
    "\tFBXVersion: 7400\n}\n";

// Empty shapes on a base of `points` points at the origin, as text: at
// 200,000 points the file is 1.2 MB, and each shape would copy the base.
std::function<std::string(const t::ScratchFolder&)> EmptyShapes(int points, int shapes) {
    return [points, shapes](const t::ScratchFolder& folder) {
        std::string text = std::string(kFbx7Header) +
                           "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Deformer\" {\n\t\tCount: 1\n\t}\n}\nObjects:  {\n\tGeometry: 100, \"Geometry::Base\", \"Mesh\" {\n"
                           "\t\tVertices: *" + std::to_string(3 * points) + " {\n\t\t\ta: 0";
        for (int i = 1; i < 3 * points; ++i) text += ",0";
        text += "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n"
                "\tModel: 1, \"Model::Base\", \"Mesh\" {\n\t}\n"
                "\tDeformer: 30, \"Deformer::Face\", \"BlendShape\" {\n\t}\n";
        std::string links = "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",100,1\n\tC: \"OO\",30,100\n";
        for (int i = 0; i < shapes; ++i) {
            const std::string shape = std::to_string(1000 + i);
            const std::string channel = std::to_string(100000 + i);
            text += "\tGeometry: " + shape + ", \"Geometry::S" + std::to_string(i) +
                    "\", \"Shape\" {\n\t}\n\tDeformer: " + channel + ", \"SubDeformer::S" +
                    std::to_string(i) + "\", \"BlendShapeChannel\" {\n\t}\n";
            links += "\tC: \"OO\"," + channel + ",30\n\tC: \"OO\"," + shape + "," + channel + "\n";
        }
        return folder.WriteFile("empty_shapes_7400_ascii.fbx", text + "}\n" + links + "}\n");
    };
}

// A curve of `count` keys whose every other key comes before the one it
// follows, so that half of them are dropped as they are read.
std::function<std::string(const t::ScratchFolder&)> KeysOutOfOrder(int count) {
    return [count](const t::ScratchFolder& folder) {
        std::string times;
        std::string values;
        for (int i = 0; i < count; ++i) {
            const int slot = i > 0 ? (i % 2 == 0 ? i - 1 : i + 1) : 0;
            times += (i > 0 ? "," : "") + std::to_string(std::int64_t{1539538600} * slot);
            values += (i > 0 ? "," : "") + std::to_string(i % 13);
        }
        const std::string n = std::to_string(count);
        const std::string text =
            std::string(kFbx7Header) +
            "Definitions:  {\n\tVersion: 100\n\tObjectType: \"AnimationCurve\" {\n\t\tCount: 1\n\t}\n}\nObjects:  {\n\tAnimationCurve: 200, \"AnimCurve::\", \"\" {\n\t\tDefault: 0\n"
            "\t\tKeyVer: 4009\n\t\tKeyTime: *" + n + " {\n\t\t\ta: " + times +
            "\n\t\t}\n\t\tKeyValueFloat: *" + n + " {\n\t\t\ta: " + values +
            "\n\t\t}\n\t\tKeyAttrFlags: *1 {\n\t\t\ta: 8456\n\t\t}\n"
            "\t\tKeyAttrDataFloat: *4 {\n\t\t\ta: 0,0,218434821,0\n\t\t}\n"
            "\t\tKeyAttrRefCount: *1 {\n\t\t\ta: " + n + "\n\t\t}\n\t}\n}\n";
        return folder.WriteFile("keys_out_of_order_7400_ascii.fbx", text);
    };
}

// An FBX 6 file (or FBX 5 with `version` 5800) of one model and `takes`
// takes, each with `channels` distinct sibling channels under the model,
// their names sharing a long prefix.
std::function<std::string(const t::ScratchFolder&)> Takes(int version, int takes, int channels) {
    return [version, takes, channels](const t::ScratchFolder& folder) {
        const std::string v = std::to_string(version);
        std::string text = "; FBX " + v.substr(0, 1) + "." + v.substr(1, 1) + ".0 project file\n"
                           "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " + v +
                           "\n}\nDefinitions:  {\n\tVersion: 100\n\tCount: 1\n"
                           "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
                           "Objects:  {\n\tModel: \"Model::Bone\", \"Limb\" {\n\t}\n}\n"
                           "Takes:  {\n\tCurrent: \"Take0\"\n";
        for (int k = 0; k < takes; ++k) {
            text += "\tTake: \"Take" + std::to_string(k) +
                    "\" {\n\t\tLocalTime: 0,46186158000\n\t\tModel: \"Model::Bone\" {\n";
            for (int c = 0; c < channels; ++c) {
                text += "\t\t\tChannel: \"A channel whose name shares a long prefix " +
                        std::to_string(c) + "\" {\n\t\t\t\tDefault: 1\n\t\t\t}\n";
            }
            text += "\t\t}\n\t}\n";
        }
        return folder.WriteFile("takes_" + v + "_ascii.fbx", text + "}\n");
    };
}

// FBX 7 "Definitions" listing `count` object types, each once.
std::function<std::string(const t::ScratchFolder&)> DefinitionTypes(int count) {
    return [count](const t::ScratchFolder& folder) {
        std::string text = std::string(kFbx7Header) + "Definitions:  {\n\tVersion: 100\n";
        for (int i = 0; i < count; ++i) {
            text += "\tObjectType: \"Type" + std::to_string(i) + "\" {\n\t\tCount: 1\n\t}\n";
        }
        return folder.WriteFile("definition_types_7400_ascii.fbx", text + "}\n");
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
        {"sixteen empty shapes on a small base", Fixture("handmade_empty_shapes_7400_ascii.fbx"),
         16 * kMiB},
        {"a small curve whose every other key is out of order",
         Fixture("handmade_curve_keys_out_of_order_7400_ascii.fbx"), 16 * kMiB},
        {"sibling channels named twice, FBX 6",
         Fixture("handmade_take_sibling_channels_6100_ascii.fbx"), 16 * kMiB},
        {"sibling channels named twice, FBX 5",
         Fixture("handmade_take_sibling_channels_5800_ascii.fbx"), 16 * kMiB},
        {"200 empty shapes on a 200,000-point base in a 1.2 MB file", EmptyShapes(200000, 200),
         256 * kMiB},
        {"a curve of 80,000 keys, every other out of order", KeysOutOfOrder(80000), 64 * kMiB},
        {"an FBX 6 take of 5,000 distinct sibling channels", Takes(6100, 1, 5000), 64 * kMiB},
        {"an FBX 5 take of 5,000 distinct sibling channels", Takes(5800, 1, 5000), 64 * kMiB},
        {"300 FBX 6 takes", Takes(6100, 300, 1), 64 * kMiB},
        {"300 FBX 5 takes", Takes(5800, 300, 1), 64 * kMiB},
        {"10,000 object types in FBX 7 \"Definitions\"", DefinitionTypes(10000), 64 * kMiB},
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
