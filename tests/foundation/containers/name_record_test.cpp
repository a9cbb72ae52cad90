/*
 * Checks that FbxNameRecord keeps its initial name, current name, namespace and auxiliary text
 * apart, and that it splits the namespace into parts. Splitting returns strings owned by the
 * caller, which Texts turns into plain values and destroys. The last test repeats the split with
 * failing allocations.
 */
#include "foundation/containers/name_record.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Consumes the parts: the texts are copied out first, then the strings are destroyed and the array
// is left empty.
std::vector<std::string> Texts(FbxDynArray<FbxCharString*>& parts) {
    std::vector<std::string> texts;
    for (const FbxCharString* part : parts) texts.emplace_back(part->Text());
    parts.DeleteOwnedStrings();
    return texts;
}

TEST(NameRecord, NamesAndTheirSetters) {
    FbxNameRecord record("Cube");
    EXPECT_EQ(record.InitialName(), "Cube");
    EXPECT_EQ(record.CurrentName(), "Cube");
    EXPECT_TRUE(record.NameSpace().IsBlank());
    EXPECT_TRUE(record.AuxiliaryText().IsBlank());
    EXPECT_TRUE(record.NamesEqual());

    record.SetCurrentName("Cube 1");
    EXPECT_FALSE(record.NamesEqual());
    EXPECT_EQ(record.InitialName(), "Cube");
    record.SetNameSpace("ns");
    record.SetAuxiliaryText("aux");
    EXPECT_EQ(record.NameSpace(), "ns");
    EXPECT_EQ(record.AuxiliaryText(), "aux");

    FbxNameRecord other(nullptr);
    EXPECT_TRUE(other.InitialName().IsBlank());
    // CopyNames takes over the two names only, so this namespace must survive and the source's
    // auxiliary text must not appear.
    other.SetNameSpace("keep");
    other.CopyNames(record);
    EXPECT_EQ(other.InitialName(), "Cube");
    EXPECT_EQ(other.CurrentName(), "Cube 1");
    EXPECT_EQ(other.NameSpace(), "keep");
    EXPECT_TRUE(other.AuxiliaryText().IsBlank());

    other.SetBothNames("Sphere");
    EXPECT_TRUE(other.NamesEqual());
    EXPECT_EQ(other.CurrentName(), "Sphere");

    const FbxNameRecord names = FbxNameRecord::CopyNamesOnly(record);
    EXPECT_EQ(names.InitialName(), "Cube");
    EXPECT_EQ(names.CurrentName(), "Cube 1");
    EXPECT_TRUE(names.NameSpace().IsBlank());
    EXPECT_TRUE(names.AuxiliaryText().IsBlank());
}

TEST(NameRecord, NameSpacePartsComeLastPartFirst) {
    // Empty parts count, so "a::b" gives three and "a:" gives two, but an empty namespace gives
    // none. With a zero separator the text is not split.
    const struct {
        const char* nameSpace;
        char separator;
        std::vector<std::string> parts;
    } cases[] = {
        {"a:b:c", ':', {"c", "b", "a"}},
        {"single", ':', {"single"}},
        {"", ':', {}},
        {"a::b", ':', {"b", "", "a"}},
        {":a", ':', {"a", ""}},
        {"a:", ':', {"", "a"}},
        {"x|y", '|', {"y", "x"}},
        {"a:b", '\0', {"a:b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameSpace);
        FbxNameRecord record("n");
        record.SetNameSpace(c.nameSpace);
        FbxDynArray<FbxCharString*> parts = record.NameSpaceParts(c.separator);
        EXPECT_EQ(Texts(parts), c.parts);
    }
}

TEST(NameRecord, NameSpacePartsDropWhatCannotBeAllocated) {
    FbxNameRecord record("n");
    record.SetNameSpace("first:second:third");
    testing::ForEachFailedAllocation([&] {
        FbxDynArray<FbxCharString*> parts = record.NameSpaceParts(':');
        const std::vector<std::string> all = {"third", "second", "first"};
        const std::vector<std::string> got = Texts(parts);
        // What is kept is complete and in order.
        std::size_t next = 0;
        // Accepts any subset in the right order. With "third" and "first", next goes to 1, skips
        // "second" and ends at 3; in the reverse order the search for "third" would run off the
        // end and fail.
        for (const std::string& part : got) {
            while (next < all.size() && all[next] != part) ++next;
            ASSERT_LT(next, all.size()) << part;
            ++next;
        }
    });
}

}  // namespace
}  // namespace rezida
