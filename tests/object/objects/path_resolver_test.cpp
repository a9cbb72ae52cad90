/*
 * Checks the table that maps a name to a folder and a description. Entries keep the order in which
 * they were added, a second add under the same name overwrites the first, and lookups that find
 * nothing give null. A failed allocation must not leave an entry half changed, and the tables of
 * two managers must not share entries.
 */
#include "object/objects/path_resolver.h"

#include <gtest/gtest.h>

#include "object/objects/object_manager.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

TEST(PathResolver, KeepsOneFolderPerName) {
    FbxPathResolver resolver;
    EXPECT_EQ(resolver.Count(), 0);
    EXPECT_TRUE(resolver.AddFolder("shaders", "/opt/shaders", "shading files"));
    EXPECT_TRUE(resolver.AddFolder("texts", "/opt/texts", nullptr));
    EXPECT_TRUE(resolver.AddFolder("shaders", "/srv/shaders", "moved"));
    // The third add reused the entry at index 0 instead of appending, so "texts" keeps index 1.
    ASSERT_EQ(resolver.Count(), 2);
    EXPECT_STREQ(resolver.FolderOf("shaders"), "/srv/shaders");
    EXPECT_STREQ(resolver.DescriptionAt(0), "moved");
    EXPECT_STREQ(resolver.NameAt(1), "texts");
    // A null description is stored as an empty string, unlike a missing entry, which reads as
    // null.
    EXPECT_STREQ(resolver.DescriptionAt(1), "");
    EXPECT_EQ(resolver.FolderOf("missing"), nullptr);
    EXPECT_EQ(resolver.NameAt(2), nullptr);
    EXPECT_EQ(resolver.FolderAt(-1), nullptr);

    EXPECT_TRUE(resolver.RemoveFolder("shaders"));
    EXPECT_FALSE(resolver.RemoveFolder("shaders"));
    // Removal closes the gap: the entry at index 1 moves to 0, so indices held across a removal
    // are stale.
    EXPECT_STREQ(resolver.NameAt(0), "texts");
}

TEST(PathResolver, RefusesBlankNamesAndFolders) {
    FbxPathResolver resolver;
    EXPECT_FALSE(resolver.AddFolder(nullptr, "/a", ""));
    EXPECT_FALSE(resolver.AddFolder("", "/a", ""));
    EXPECT_FALSE(resolver.AddFolder("a", nullptr, ""));
    EXPECT_FALSE(resolver.AddFolder("a", "", ""));
    EXPECT_EQ(resolver.Count(), 0);
}

TEST(PathResolver, AFailedAddLeavesTheTableAsItWas) {
    testing::ForEachFailedAllocation([] {
        FbxPathResolver resolver;
        // Either add can be the one that fails, so the body has to hold for both outcomes and may
        // not assert success.
        if (!resolver.AddFolder("shaders", "/opt/shaders", "first")) {
            EXPECT_EQ(resolver.Count(), 0);
            return;
        }
        const bool added = resolver.AddFolder("shaders", "/srv/shaders", "second");
        // The replacement is all or nothing: the old folder remains readable when the new one
        // could not be stored.
        EXPECT_STREQ(resolver.FolderOf("shaders"), added ? "/srv/shaders" : "/opt/shaders");
        EXPECT_EQ(resolver.Count(), 1);
    });
}

TEST(PathResolver, EveryManagerHasItsOwnEmptyTable) {
    FbxObjectManager* first = FbxObjectManager::MakeManager();
    FbxObjectManager* second = FbxObjectManager::MakeManager();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->PathResolver().Count(), 0);
    ASSERT_TRUE(first->PathResolver().AddFolder("texts", "/opt/texts", ""));
    EXPECT_EQ(second->PathResolver().Count(), 0);
    // Disposing of the manager frees the entries: the test's leak check
    // would see them otherwise.
    first->Dispose();
    second->Dispose();
}

}  // namespace
}  // namespace rezida
