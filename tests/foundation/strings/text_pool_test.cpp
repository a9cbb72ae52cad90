#include "foundation/strings/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;

// The pool lives from the first object manager to the last; each test plays
// that part.
class TextPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FbxTextPool::Create()); }
    void TearDown() override { FbxTextPool::Destroy(); }
};

TEST(TextPoolAbsent, GivesNullHandlesThatReadAsEmpty) {
    ASSERT_FALSE(FbxTextPool::Exists());
    const FbxPooledText text = FbxTextPool::Intern("Lcl Translation");
    EXPECT_TRUE(text.IsNull());
    EXPECT_STREQ(text.Text(), "");
    EXPECT_TRUE(FbxTextPool::InternOrNull("x").IsNull());
    EXPECT_EQ(FbxTextPool::Count(), 0);
    FbxTextPool::Destroy();  // nothing to destroy: harmless
    EXPECT_FALSE(FbxTextPool::Exists());
}

TEST_F(TextPoolTest, EqualTextsShareOneHandleAndCaseMatters) {
    const FbxPooledText first = FbxTextPool::Intern("Lcl Translation");
    std::string copy = "Lcl Translation";  // a different buffer with the same bytes
    const FbxPooledText second = FbxTextPool::Intern(copy.c_str());
    const FbxPooledText lower = FbxTextPool::Intern("lcl translation");
    EXPECT_FALSE(first.IsNull());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, lower);
    EXPECT_STREQ(first.Text(), "Lcl Translation");
    EXPECT_STREQ(lower.Text(), "lcl translation");
    EXPECT_EQ(FbxTextPool::Count(), 2);
}

TEST_F(TextPoolTest, NullTextIsTheEmptyTextOrTheNullHandle) {
    const FbxPooledText empty = FbxTextPool::Intern("");
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(FbxTextPool::Intern(nullptr), empty);
    EXPECT_EQ(FbxTextPool::InternOrNull(""), empty);
    EXPECT_TRUE(FbxTextPool::InternOrNull(nullptr).IsNull());
    EXPECT_NE(empty, FbxPooledText());
    EXPECT_EQ(FbxTextPool::Count(), 1);
}

TEST_F(TextPoolTest, HandlesStayValidWhileThePoolGrows) {
    std::vector<FbxPooledText> handles;
    for (int i = 0; i < 5000; ++i)
        handles.push_back(FbxTextPool::Intern(("Property" + std::to_string(i)).c_str()));
    EXPECT_EQ(FbxTextPool::Count(), 5000);
    for (int i = 0; i < 5000; ++i) {
        const std::string text = "Property" + std::to_string(i);
        EXPECT_STREQ(handles[i].Text(), text.c_str());
        EXPECT_EQ(FbxTextPool::Intern(text.c_str()), handles[i]) << text;
    }
    EXPECT_EQ(FbxTextPool::Count(), 5000);
}

TEST_F(TextPoolTest, TextsOfEveryLengthKeepTheirBytesBesideEachOther) {
    // Lengths around the pool's block size, each followed by a short text
    // that lands right behind it (or in the next block).
    const std::size_t lengths[] = {0, 1, 4000, 16383, 16384, 16385, 40000, 7};
    std::vector<std::string> texts;
    std::vector<FbxPooledText> handles;
    for (const std::size_t length : lengths) {
        texts.push_back(std::string(length, static_cast<char>('a' + length % 26)));
        texts.push_back("after" + std::to_string(length));
    }
    for (const std::string& text : texts) handles.push_back(FbxTextPool::Intern(text.c_str()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_FALSE(handles[i].IsNull()) << i;
        EXPECT_EQ(std::string(handles[i].Text()), texts[i]) << i;
        EXPECT_EQ(FbxTextPool::Intern(texts[i].c_str()), handles[i]) << i;
    }
    EXPECT_EQ(FbxTextPool::Count(), static_cast<int>(texts.size()));
}

// Every byte counts in the hash, the last ones of a text that does not fill
// whole eight-byte steps included: texts that differ in one byte only, at
// the start, the middle or the end, hash apart at every length, and a pooled
// text keeps the hash of its plain text.
TEST_F(TextPoolTest, EveryByteOfATextCountsInItsHash) {
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string base(length, 'k');
        const FbxPooledText pooled = FbxTextPool::Intern(base.c_str());
        EXPECT_EQ(FbxTextPool::HashOf(pooled), FbxTextPool::HashOf(base.c_str())) << length;
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            std::string changed = base;
            changed[at] = 'q';
            EXPECT_NE(FbxTextPool::HashOf(changed.c_str()), FbxTextPool::HashOf(base.c_str()))
                << length << " " << at;
        }
    }
}

TEST_F(TextPoolTest, CreatingAgainKeepsTheTextsOfTheLivingPool) {
    const FbxPooledText text = FbxTextPool::Intern("DiffuseColor");
    ASSERT_TRUE(FbxTextPool::Create());
    EXPECT_EQ(FbxTextPool::Intern("DiffuseColor"), text);
    EXPECT_EQ(FbxTextPool::Count(), 1);
}

TEST(TextPoolMemory, FailedAllocationsGiveTheNullHandleAndKeepThePoolWhole) {
    // 2,049 texts take the table past its first two sizes (2,048 and 4,096
    // slots kept at most half full) and the texts past one block, so the
    // sweep meets the growth as well as the text blocks.
    std::vector<std::string> texts;
    for (int i = 0; i < 2049; ++i) texts.push_back("Text" + std::to_string(i) + "-padding");
    ForEachFailedAllocation([&] {
        if (!FbxTextPool::Create()) return;
        std::vector<FbxPooledText> handles;
        int stored = 0;
        for (const std::string& text : texts) {
            handles.push_back(FbxTextPool::Intern(text.c_str()));
            if (!handles.back().IsNull()) ++stored;
        }
        EXPECT_EQ(FbxTextPool::Count(), stored);
        EXPECT_GE(stored, static_cast<int>(texts.size()) - 1);
        // Once memory is back, every text interns, and the stored ones keep
        // their handles.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const FbxPooledText again = FbxTextPool::Intern(texts[i].c_str());
            EXPECT_STREQ(again.Text(), texts[i].c_str());
            if (!handles[i].IsNull()) {
                EXPECT_EQ(again, handles[i]);
            }
        }
        EXPECT_EQ(FbxTextPool::Count(), static_cast<int>(texts.size()));
        FbxTextPool::Destroy();
    });
}

}  // namespace
}  // namespace rezida
