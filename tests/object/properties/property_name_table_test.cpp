/*
 * Checks a table that files property ids under a parent id and a name, and gives back the smallest
 * id filed for that pair, or -1 when there is none. Names go in as handles from the text pool but
 * are searched by plain text, so both forms must hash alike; the first test checks this and the
 * later ones depend on it. The pool is created before a name is interned and destroyed only after
 * the tables, which are local to the test bodies, are gone.
 */
#include "object/properties/property_name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

class PropertyNameTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FbxTextPool::Create()); }
    void TearDown() override { FbxTextPool::Destroy(); }
};

// A look-up by plain text hashes it as the pool hashed the pooled name, so
// a name filed by handle is found by its text, whatever its length.
TEST_F(PropertyNameTableTest, FindsPooledNamesByTheirPlainText) {
    const char* const names[] = {"",   "X", "Lcl Rotation", "Translation", "GeometricTranslationXY",
                                 "a|b"};
    for (const char* name : names) {
        const std::string copy = name;  // another address than the pooled text
        EXPECT_EQ(FbxTextPool::HashOf(FbxTextPool::Intern(name)), FbxTextPool::HashOf(copy.c_str()))
            << name;
    }
    // An empty handle counts as the empty text, so both give one hash.
    EXPECT_EQ(FbxTextPool::HashOf(FbxPooledText()), FbxTextPool::HashOf(""));
}

TEST_F(PropertyNameTableTest, KeysAreParentAndExactNameAndTheSmallestIdKeepsOne) {
    FbxPropertyNameTable table;
    EXPECT_EQ(table.Find(0, "Visibility"), -1);  // nothing filed yet
    struct Filed {
        std::int32_t parentId;
        const char* name;
        std::int32_t id;
    };
    // Filed out of id order, as an index built store by store files them.
    const Filed filed[] = {{0, "Visibility", 9}, {0, "Visibility", 4}, {0, "Visibility", 7},
                           {4, "Visibility", 5}, {0, "visibility", 8}, {0, "", 2}};
    for (const Filed& entry : filed) {
        ASSERT_TRUE(table.Add(entry.parentId, FbxTextPool::Intern(entry.name), entry.id));
    }
    // Six entries make four keys: parent 0 with "Visibility" was filed with 9, 4 and 7 and keeps
    // 4.
    EXPECT_EQ(table.Count(), 4);
    struct Case {
        std::int32_t parentId;
        const char* name;
        std::int32_t id;
    };
    // Names match in full and by case, so "Visibilit" and "VISIBILITY" both miss.
    const Case cases[] = {{0, "Visibility", 4}, {4, "Visibility", 5},  {0, "visibility", 8},
                          {0, "", 2},           {1, "Visibility", -1}, {0, "Visibilit", -1},
                          {0, "VISIBILITY", -1}};
    for (const Case& c : cases) {
        const std::string text = c.name;
        EXPECT_EQ(table.Find(c.parentId, text.c_str()), c.id) << c.parentId << " " << c.name;
    }
    table.Release();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.Find(0, "Visibility"), -1);
}

TEST_F(PropertyNameTableTest, EveryNameSurvivesTheGrowthOfTheTable) {
    FbxPropertyNameTable table;
    std::vector<std::string> names;
    for (int i = 0; i < 700; ++i) names.push_back("Property" + std::to_string(i));
    for (int i = 0; i < 700; ++i) {
        ASSERT_TRUE(table.Add(i % 3, FbxTextPool::Intern(names[i].c_str()), i + 1));
    }
    EXPECT_EQ(table.Count(), 700);
    for (int i = 0; i < 700; ++i) {
        EXPECT_EQ(table.Find(i % 3, names[i].c_str()), i + 1) << i;
        // For i = 5 the name is filed under parent 2, so asking under parent 3 must miss.
        EXPECT_EQ(table.Find(i % 3 + 1, names[i].c_str()), -1) << i;
    }
}

TEST(PropertyNameTableMemory, AFailedAddLeavesTheTableAsItWas) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("Name" + std::to_string(i));
    ASSERT_TRUE(FbxTextPool::Create());
    std::vector<FbxPooledText> pooled;
    for (const std::string& name : names) pooled.push_back(FbxTextPool::Intern(name.c_str()));
    // The names are interned beforehand, so the allocations in the body are the table's.
    ForEachFailedAllocation([&] {
        FbxPropertyNameTable table;
        int filed = 0;
        for (int i = 0; i < 40; ++i) {
            if (!table.Add(0, pooled[i], i)) break;
            ++filed;
        }
        EXPECT_EQ(table.Count(), filed);
        for (int i = 0; i < 40; ++i) {
            // If the add of index 12 fails, names 0 to 11 still give their index and the rest give
            // -1.
            EXPECT_EQ(table.Find(0, names[i].c_str()), i < filed ? i : -1) << i;
        }
    });
    FbxTextPool::Destroy();
}

}  // namespace
}  // namespace rezida::testing
