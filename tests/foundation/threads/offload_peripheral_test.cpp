/*
 * Tests peripherals that take over the content of an object and give it back later. A test object
 * writes its text through a stream on Unload and reads it again on Load, and the tests clear or
 * change the text in between to prove that it came from the peripheral. For the temporary-file
 * kind they also look at the folder and the raw bytes of the file, at failures in the object, the
 * folder and the allocator, and at Reset and destruction. The last tests cover the kind that
 * stores nothing and the pair of global instances.
 */
#include "foundation/threads/offload_peripheral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/strings/path_util.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::CountingHooks;
using testing::ForEachFailedAllocation;
using testing::ScratchFolder;

// An object whose content is one text, stored as a 4-byte length and the bytes.
class TextObject final : public FbxContentOwner {
public:
    explicit TextObject(std::string text) : content(std::move(text)) {}

    bool HasContentLoaded() const override { return loaded; }
    bool WriteContent(FbxCallerStream& stream) const override {
        if (failWrite) return false;
        const auto length = static_cast<std::int32_t>(content.size());
        // An empty text is stored as its length alone; the second Write is skipped, so the stream
        // is not asked to write zero bytes.
        return stream.Write(&length, 4) == 4 &&
               (length == 0 || stream.Write(content.data(), length) == length);
    }
    bool ReadContent(FbxCallerStream& stream) override {
        std::int32_t length = 0;
        // A length outside 0 to 1048576 (1 << 20) is refused before it sizes the string, so
        // damaged data can't cause a huge allocation.
        if (stream.Read(&length, 4) != 4 || length < 0 || length > (1 << 20)) return false;
        std::string text(static_cast<std::size_t>(length), '\0');
        if (length != 0 && stream.Read(text.data(), length) != length) return false;
        // Assigned only after a full read, so a failed read leaves the old content as it was.
        content = text;
        return true;
    }

    std::string content;
    bool loaded = true;
    bool failWrite = false;
};

// The temporary files of the peripheral go to a folder of the test's own.
class TmpFilePeripheralTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        // Set before the test body makes a peripheral, so that its file lands where FilesInFolder
        // can see it.
        FbxPathUtil::SetTempOverride(folder_.Path().c_str());
    }
    // The override is global, so it must not outlast the test that set it.
    void TearDown() override { FbxPathUtil::SetTempOverride(nullptr); }

    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ScratchFolder folder_;
};

TEST_F(TmpFilePeripheralTest, UnloadedContentLoadsBackAnyNumberOfTimes) {
    FbxTmpFilePeripheral peripheral;
    TextObject mesh("vertices of the mesh");
    TextObject other("another object");
    EXPECT_TRUE(FilesInFolder().empty()) << "no file before the first need";
    ASSERT_TRUE(peripheral.Unload(&mesh));
    ASSERT_TRUE(peripheral.Unload(&other));
    mesh.content.clear();
    other.content.clear();
    // The second round shows that a Load leaves the record in place, and the alternating order
    // that each object gets its own.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(peripheral.Load(&mesh));
        EXPECT_EQ(mesh.content, "vertices of the mesh");
        ASSERT_TRUE(peripheral.Load(&other));
        EXPECT_EQ(other.content, "another object");
    }
    const std::vector<std::string> files = FilesInFolder();
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 tests for a prefix: it can match only at the start of the name.
    EXPECT_EQ(files[0].rfind("tolp", 0), 0u) << files[0];
}

TEST_F(TmpFilePeripheralTest, ASecondUnloadSupersedesTheFirstRecord) {
    FbxTmpFilePeripheral peripheral;
    TextObject object("first");
    ASSERT_TRUE(peripheral.Unload(&object));
    object.content = "second";
    ASSERT_TRUE(peripheral.Unload(&object));
    object.content.clear();
    ASSERT_TRUE(peripheral.Load(&object));
    EXPECT_EQ(object.content, "second");

    const std::string bytes = ScratchFolder::ReadFile(peripheral.FilePath());
    // tag, length, "first", then tag, length, "second".
    ASSERT_EQ(bytes.size(), 1u + 4 + 5 + 1 + 4 + 6);
    // The first record takes bytes 0 to 9 (1 + 4 + 5), so the second has its tag at 10, its length
    // at 11 to 14 and its text from 15. The old record stays in the file with its text intact,
    // marked by its tag.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), FbxTmpFilePeripheral::kTagSuperseded);
    EXPECT_EQ(bytes.substr(5, 5), "first");
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), FbxTmpFilePeripheral::kTagLive);
    EXPECT_EQ(bytes.substr(15), "second");
}

TEST_F(TmpFilePeripheralTest, RefusesWhatItCannotStoreOrGiveBack) {
    FbxTmpFilePeripheral peripheral;
    TextObject never("never unloaded");
    EXPECT_FALSE(peripheral.Load(&never));
    EXPECT_FALSE(peripheral.Load(nullptr));
    EXPECT_FALSE(peripheral.Unload(nullptr));
    EXPECT_FALSE(peripheral.CanUnload(nullptr));
    EXPECT_FALSE(peripheral.CanLoad(nullptr));
    // CanLoad is true for an object although nothing was stored for it and Load has just failed,
    // so it doesn't promise that a Load will succeed.
    EXPECT_TRUE(peripheral.CanUnload(&never));
    EXPECT_TRUE(peripheral.CanLoad(&never));

    TextObject unloaded("gone");
    unloaded.loaded = false;
    EXPECT_FALSE(peripheral.Unload(&unloaded));
    EXPECT_FALSE(peripheral.Load(&unloaded));

    TextObject failing("cannot write");
    failing.failWrite = true;
    EXPECT_FALSE(peripheral.Unload(&failing));
    EXPECT_FALSE(peripheral.Load(&failing)) << "a failed unload leaves no entry";
    // The same object succeeds once it can write, so the earlier failure left nothing that blocks
    // it.
    failing.failWrite = false;
    EXPECT_TRUE(peripheral.Unload(&failing));
    EXPECT_TRUE(peripheral.Load(&failing));
}

TEST_F(TmpFilePeripheralTest, ResetDeletesTheFileAndForgetsEveryRecord) {
    FbxTmpFilePeripheral peripheral;
    TextObject object("content");
    ASSERT_TRUE(peripheral.Unload(&object));
    const std::string oldFile = peripheral.FilePath();
    ASSERT_TRUE(std::filesystem::exists(oldFile));

    EXPECT_TRUE(peripheral.Reset());
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    EXPECT_FALSE(peripheral.Load(&object));
    ASSERT_EQ(FilesInFolder().size(), 1u) << "a new, empty file";
    // Reset replaces the file under a new name, and the peripheral can be used again straight
    // away.
    EXPECT_NE(peripheral.FilePath(), oldFile);

    ASSERT_TRUE(peripheral.Unload(&object));
    EXPECT_TRUE(peripheral.Load(&object));
}

TEST_F(TmpFilePeripheralTest, DestructionDeletesTheFile) {
    std::string path;
    {
        FbxTmpFilePeripheral peripheral;
        TextObject object("content");
        ASSERT_TRUE(peripheral.Unload(&object));
        path = peripheral.FilePath();
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(TmpFilePeripheralTest, WithoutATemporaryFolderNothingIsStored) {
    // Replaces the override from SetUp with a subfolder that doesn't exist; the text must come
    // through the refused calls unchanged.
    FbxPathUtil::SetTempOverride((folder_ / "missing").c_str());
    FbxTmpFilePeripheral peripheral;
    TextObject object("content");
    EXPECT_FALSE(peripheral.Unload(&object));
    EXPECT_FALSE(peripheral.Load(&object));
    EXPECT_FALSE(peripheral.Reset());
    EXPECT_EQ(object.content, "content");
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(TmpFilePeripheralTest, FailedAllocationsLeaveNoHalfEntry) {
    ForEachFailedAllocation([] {
        FbxTmpFilePeripheral peripheral;
        std::vector<TextObject> objects;
        // All objects are made before the first Unload, since a growing vector moves its elements
        // and would change the addresses handed to the peripheral.
        for (int i = 0; i < 25; ++i) objects.emplace_back("object " + std::to_string(i));
        for (TextObject& object : objects) {
            const bool stored = peripheral.Unload(&object);
            object.content.clear();
            // Whatever failed, a stored object loads back and another does not.
            EXPECT_EQ(peripheral.Load(&object), stored);
            if (stored) {
                // The pointer difference is the element's index, so the third object must read
                // back as "object 2".
                EXPECT_EQ(object.content, "object " + std::to_string(&object - objects.data()));
            }
        }
    });
}

TEST(NullPeripheral, RefusesContentSinceItCouldNotGiveItBack) {
    FbxNullPeripheral peripheral;
    TextObject object("content");
    EXPECT_FALSE(peripheral.Unload(&object));
    EXPECT_FALSE(peripheral.Load(&object));
    EXPECT_FALSE(peripheral.CanUnload(&object));
    EXPECT_FALSE(peripheral.CanLoad(&object));
    EXPECT_TRUE(peripheral.Reset());
    EXPECT_EQ(object.content, "content");
}

TEST(OffloadPeripheralGlobals, ExistOnlyBetweenCreateAndDestroy) {
    EXPECT_EQ(FbxOffloadPeripheral::GlobalTmpFile(), nullptr);
    EXPECT_EQ(FbxOffloadPeripheral::GlobalNull(), nullptr);
    ASSERT_TRUE(FbxOffloadPeripheral::CreateGlobals());
    FbxOffloadPeripheral* tmpFile = FbxOffloadPeripheral::GlobalTmpFile();
    FbxOffloadPeripheral* null = FbxOffloadPeripheral::GlobalNull();
    EXPECT_NE(tmpFile, nullptr);
    EXPECT_NE(null, nullptr);
    EXPECT_NE(tmpFile, null);
    // A second CreateGlobals succeeds and keeps the existing instances, so pointers already handed
    // out stay valid.
    ASSERT_TRUE(FbxOffloadPeripheral::CreateGlobals());
    EXPECT_EQ(FbxOffloadPeripheral::GlobalTmpFile(), tmpFile);
    EXPECT_EQ(FbxOffloadPeripheral::GlobalNull(), null);
    FbxOffloadPeripheral::DestroyGlobals();
    EXPECT_EQ(FbxOffloadPeripheral::GlobalTmpFile(), nullptr);
    EXPECT_EQ(FbxOffloadPeripheral::GlobalNull(), nullptr);
    FbxOffloadPeripheral::DestroyGlobals();
}

TEST(OffloadPeripheralGlobals, APeripheralThatCannotBeMadeStaysNull) {
    // With the first allocation failing, CreateGlobals reports false and leaves the temporary-file
    // instance null, yet still makes the null one. A later call fills the gap.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(FbxOffloadPeripheral::CreateGlobals());
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(FbxOffloadPeripheral::GlobalTmpFile(), nullptr);
    EXPECT_NE(FbxOffloadPeripheral::GlobalNull(), nullptr);
    EXPECT_TRUE(FbxOffloadPeripheral::CreateGlobals());
    EXPECT_NE(FbxOffloadPeripheral::GlobalTmpFile(), nullptr);
    FbxOffloadPeripheral::DestroyGlobals();
}

}  // namespace
}  // namespace rezida
