#include "fileio/format_registry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// A plug-in's group of two formats, the first of the FBX family.
const void* PlugInInfo(int request, int /*index*/) {
    static const char* const extensions[] = {"OBJ", "xyz", nullptr};
    static const char* const descriptions[] = {"Plug-in OBJ (*.obj)", "Plug-in XYZ (*.xyz)",
                                               nullptr};
    static const char* const versions[] = {"1.0", nullptr};
    static const std::uint8_t fbx = 1;
    switch (request) {
        case kFormatInfoExtensions:
            return extensions;
        case kFormatInfoDescriptions:
            return descriptions;
        case kFormatInfoVersions:
            return versions;
        case kFormatInfoFbxFlag:
            return &fbx;
        default:
            return nullptr;
    }
}

TEST(FormatRegistryTest, BuiltInWritersAreListedAndMarked) {
    FbxFormatRegistry registry;
    EXPECT_EQ(registry.WriterCount(), 17);
    EXPECT_EQ(registry.NativeWriterId(), 0);
    for (int id = 0; id < 17; ++id) {
        EXPECT_TRUE(registry.WriterIsBuiltIn(id)) << id;
        EXPECT_EQ(registry.WriterIsFbx(id), id <= 5) << id;
    }
    for (const int id : {-1, 17}) {
        EXPECT_FALSE(registry.WriterIsBuiltIn(id));
        EXPECT_FALSE(registry.WriterIsFbx(id));
    }
}

TEST(FormatRegistryTest, PlugInWritersAreAppendedOrReplaceByExtension) {
    FbxFormatRegistry registry;
    int first = 0, count = 0;
    registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, false);
    EXPECT_EQ(first, 17);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.WriterCount(), 19);
    EXPECT_FALSE(registry.WriterIsBuiltIn(17));
    EXPECT_FALSE(registry.WriterIsBuiltIn(18));
    // The flag behind the pointer counts for every entry of the group.
    EXPECT_TRUE(registry.WriterIsFbx(18));

    // Replacing takes the place and id of the first writer of the same
    // extension, whatever its case: "OBJ" replaces the built-in "obj" (7),
    // and "xyz" replaces the plug-in's own entry (18).
    registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, true);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.WriterCount(), 19);
    EXPECT_FALSE(registry.WriterIsBuiltIn(7));
    EXPECT_TRUE(registry.WriterIsFbx(7));
    EXPECT_TRUE(registry.WriterIsBuiltIn(6));

    // A group that lists nothing registers nothing.
    registry.RegisterWriter(
        nullptr, [](int, int) -> const void* { return nullptr; }, &first, &count, nullptr, false);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
}

TEST(FormatRegistryTest, AnEntryWithoutRoomGetsNoId) {
    testing::ForEachFailedAllocation([] {
        FbxFormatRegistry registry;
        const int before = registry.WriterCount();
        int first = 0, count = 0;
        registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, false);
        EXPECT_EQ(registry.WriterCount(), before + count);
        EXPECT_EQ(first, count > 0 ? before : -1);
        if (first >= 0) {
            EXPECT_FALSE(registry.WriterIsBuiltIn(first));
        }
    });
}

}  // namespace
}  // namespace rezida
