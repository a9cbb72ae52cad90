/*
 * Exercises the registry that lists file formats for reading and writing, first with its built-in
 * entries and then with groups added by callbacks or by modules loaded from a path. An entry's id
 * is its position in its list, and readers and writers are numbered apart. Registration asks an
 * info callback for null-terminated arrays, then either appends the entries or puts them in place
 * of those with the same extension, and reports the first id and the number of entries. Each test
 * makes its own registry, so no registration carries over.
 */
#include "fileio/import/format_registry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// A plug-in's group of two formats, the first of the FBX family.
const void* PlugInInfo(int request, int /*index*/) {
    // The arrays are static because the registry gets bare pointers to them, and a null ends each
    // list. Extension and description belong together by position.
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

TEST(FormatRegistryTest, BuiltInReadersAreListedWithTheFbxReaderFirst) {
    FbxFormatRegistry registry;
    EXPECT_EQ(registry.ReaderCount(), 15);
    EXPECT_EQ(registry.NativeReaderId(), 0);
    const char* extensions[] = {"fbx", "dxf", "obj", "3ds", "dae", "abc", "bvh", "htr",
                                "trc", "asf", "amc", "c3d", "aoa", "mcd", "zip"};
    for (int id = 0; id < 15; ++id) {
        EXPECT_STREQ(registry.ReaderExtension(id), extensions[id]) << id;
        EXPECT_TRUE(registry.ReaderIsBuiltIn(id)) << id;
        EXPECT_EQ(registry.ReaderIsFbx(id), id == 0) << id;
    }
    EXPECT_STREQ(registry.ReaderDescription(0), "FBX (*.fbx)");
    EXPECT_STREQ(registry.ReaderDescription(14), "(*.zip)");
    EXPECT_STREQ(registry.WriterDescription(4), "FBX 6.0 ascii (*.fbx)");
    // One id below the range and one past its end: lookups answer null or false instead of reading
    // outside the list.
    for (const int id : {-1, 15}) {
        EXPECT_EQ(registry.ReaderExtension(id), nullptr);
        EXPECT_FALSE(registry.ReaderIsFbx(id));
        EXPECT_EQ(registry.CreateReader(nullptr, nullptr, id), nullptr);
    }
    // The formats of the platform kit are listed but make no reader.
    EXPECT_EQ(registry.CreateReader(nullptr, nullptr, 2), nullptr);
    EXPECT_EQ(registry.CreateWriter(nullptr, nullptr, 0), nullptr);
}

TEST(FormatRegistryTest, ExtensionsAndDescriptionsAreFoundWithoutCase) {
    FbxFormatRegistry registry;
    EXPECT_EQ(registry.ReaderIndexByExtension("ZIP"), 14);
    EXPECT_EQ(registry.ReaderIndexByExtension("xyz"), -1);
    EXPECT_EQ(registry.ReaderIndexByDescription("fbx (*.FBX)"), 0);
    // The same extension has id 7 among the writers but 2 among the readers, so ids must not be
    // mixed between the lists.
    EXPECT_EQ(registry.WriterIndexByExtension("OBJ"), 7);
    EXPECT_EQ(registry.WriterIndexByDescription("fbx ASCII (*.fbx)"), 1);

    struct Case {
        const char* name;
        bool found;
        int id;  // 99: left untouched
    } cases[] = {
        {"C:/models/Model.FBX", true, 0},
        {"scene.3ds", true, 3},
        {"noextension", false, 99},
        {"name.xyz", false, -1},
        // The last '.' of the whole name counts, even inside a folder.
        {"old.textures/model", false, -1},
        {"archive.tar.zip", true, 14},
        {nullptr, false, 99},
    };
    for (const Case& c : cases) {
        // Preset anew for each case to tell two failures apart: a name without a dot leaves 99 in
        // place, while an unknown extension writes -1. For old.textures/model the text after the
        // last dot is textures/model, which matches nothing.
        int id = 99;
        EXPECT_EQ(registry.FindReaderByExtension(c.name, &id), c.found) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    int id = 99;
    EXPECT_TRUE(registry.FindWriterByExtension("out.dae", &id));
    EXPECT_EQ(id, 8);
}

TEST(FormatRegistryTest, ModulesRegisterTheirFormatsByReplacingExtensions) {
    FbxFormatRegistry registry;
    int first = 0, count = 0;
    // With true as the last argument the module's obj takes over id 2 and the count stays at 15;
    // with false it is appended as id 15.
    registry.RegisterReaderModule(REZIDA_TEST_FORMAT_MODULE_GOOD, &first, &count, true);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(registry.ReaderCount(), 15);
    EXPECT_STREQ(registry.ReaderDescription(2), "Module OBJ reader (*.obj)");
    EXPECT_FALSE(registry.ReaderIsBuiltIn(2));

    registry.RegisterReaderModule(REZIDA_TEST_FORMAT_MODULE_GOOD, &first, &count, false);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(registry.ReaderCount(), 16);

    registry.RegisterWriterModule(REZIDA_TEST_FORMAT_MODULE_GOOD, &first, &count, true);
    EXPECT_EQ(first, 7);
    EXPECT_STREQ(registry.WriterDescription(7), "Module OBJ writer (*.obj)");

    for (const char* path : {REZIDA_TEST_FORMAT_MODULE_SILENT, "/no/such/module.so", ""}) {
        // Preset to values that differ from the failure answer of -1 and 0, so the reader call has
        // to write both.
        first = 0;
        count = 5;
        registry.RegisterReaderModule(path, &first, &count, false);
        EXPECT_EQ(first, -1) << path;
        EXPECT_EQ(count, 0) << path;
        registry.RegisterWriterModule(path, &first, &count, false);
        EXPECT_EQ(first, -1) << path;
    }
    EXPECT_EQ(registry.ReaderCount(), 16);
    EXPECT_EQ(registry.WriterCount(), 17);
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
    // RegisterWriter accepts a null create callback; the entries are built from the info callback.
    registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, false);
    EXPECT_EQ(first, 17);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.WriterCount(), 19);
    EXPECT_STREQ(static_cast<const char* const*>(registry.WriterVersions(17))[0], "1.0");
    EXPECT_FALSE(registry.WriterIsBuiltIn(17));
    EXPECT_FALSE(registry.WriterIsBuiltIn(18));
    // The flag behind the pointer counts for every entry of the group.
    EXPECT_TRUE(registry.WriterIsFbx(18));

    // Replacing takes the place and id of the first writer of the same
    // extension, whatever its case: "OBJ" replaces the built-in "obj" (7),
    // and "xyz" replaces the plug-in's own entry (18).
    registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, true);
    // Only the first id is reported. The group now sits at 7 and 18, so after a replacement the
    // ids need not follow one another.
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
        // Read rather than assumed to be 17, since an allocation may already have failed while the
        // registry was being built.
        const int before = registry.WriterCount();
        int first = 0, count = 0;
        registry.RegisterWriter(nullptr, PlugInInfo, &first, &count, nullptr, false);
        // The reported count covers only the entries that found room. With 17 before and one of
        // two stored, the count is 1 and the first id 17; with none stored they are 0 and -1.
        EXPECT_EQ(registry.WriterCount(), before + count);
        EXPECT_EQ(first, count > 0 ? before : -1);
        if (first >= 0) {
            EXPECT_FALSE(registry.WriterIsBuiltIn(first));
        }
    });
}

}  // namespace
}  // namespace rezida
