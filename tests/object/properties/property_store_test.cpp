#include "object/properties/property_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/values/value_kind.h"
#include "property_test_support.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

// The prefix followed by the number. Built by appending: GCC 12 at -O3 takes
// `"P" + std::to_string(i)` for an overlapping copy (-Wrestrict) that cannot
// happen.
std::string NumberedName(const char* prefix, int number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

// A class template built the way objects build theirs: the first instance
// declares the properties in its own store, then hands them to the template.
class TemplateTest : public TextPoolTest {
protected:
    void SetUp() override {
        TextPoolTest::SetUp();
        templateStore = FbxPropertyStore::MakeRoot("FbxProbe", 0);
        ASSERT_NE(templateStore, nullptr);
        builder = FbxPropertyStore::MakeDerived(templateStore);
        ASSERT_NE(builder, nullptr);
        builder->BeginCreate();
        size = builder->CreatePropertyOfKind(0, "Size", FbxValueKind::kNumber);
        const double defaultSize = 2.5;
        builder->WriteValue(size, &defaultSize, FbxValueKind::kNumber, false);
        builder->ChangeFlag(size, 0x1 | 0x2, true);
        mode = builder->CreatePropertyOfKind(0, "Mode", FbxValueKind::kEnum);
        builder->AddEnumValue(mode, "Off");
        group = builder->CreatePropertyOfKind(0, "Group", 0);
        inner = builder->CreatePropertyOfKind(group, "Inner", FbxValueKind::kInteger);
        builder->EndCreate();
        ASSERT_TRUE(builder->PromoteToTemplate());
        other = FbxPropertyStore::MakeDerived(templateStore);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        FbxPropertyStore::Destroy(other);
        FbxPropertyStore::Destroy(builder);
        FbxPropertyStore::Destroy(templateStore);
        TextPoolTest::TearDown();
    }

    double ReadNumber(FbxPropertyStore* store, std::int32_t id) {
        double value = -1.0;
        EXPECT_TRUE(store->ReadValue(id, &value, FbxValueKind::kNumber));
        return value;
    }

    FbxPropertyStore* templateStore = nullptr;
    FbxPropertyStore* builder = nullptr;
    FbxPropertyStore* other = nullptr;
    std::int32_t size = -1;
    std::int32_t mode = -1;
    std::int32_t group = -1;
    std::int32_t inner = -1;
};

TEST_F(TemplateTest, PromotionLeavesTheFirstInstanceOwningNothing) {
    EXPECT_EQ(size, 1);
    EXPECT_EQ(inner, 4);
    for (std::int32_t id = 0; id < templateStore->IdLimit(); ++id) {
        EXPECT_EQ(builder->FindOwnRecord(id), nullptr) << id;
        EXPECT_NE(templateStore->FindOwnRecord(id), nullptr) << id;
    }
    EXPECT_EQ(ReadNumber(builder, size), 2.5);
    EXPECT_EQ(ReadNumber(other, size), 2.5);
    EXPECT_EQ(builder->EffectiveFlags(size), 0x3u);
    EXPECT_STREQ(other->Name(inner), "Inner");
    EXPECT_EQ(other->ParentId(inner), group);
}

// What the first instance declared moves to the template; a record that
// holds a connection stays with the instance, which keeps only the link
// entry, while its definition, value and flags still go to the template.
TEST_F(TextPoolTest, PromotionMovesEverythingButConnections) {
    for (const bool linked : {false, true}) {
        FbxPropertyStore* root = FbxPropertyStore::MakeRoot("FbxPromoted", 0);
        FbxPropertyStore* source = FbxPropertyStore::MakeRoot("FbxSource", 0);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(source, nullptr);
        FbxPropertyStore* first = FbxPropertyStore::MakeDerived(root);
        ASSERT_NE(first, nullptr);
        first->BeginCreate(true);
        const std::int32_t flagged = first->CreatePropertyOfKind(0, "Flagged", FbxValueKind::kNumber);
        const double value = 1.5;
        first->WriteValue(flagged, &value, FbxValueKind::kNumber, false);
        first->ChangeFlag(flagged, 0x4, true);
        const std::int32_t plain = first->CreatePropertyOfKind(0, "Plain", FbxValueKind::kInteger);
        first->EndCreate();
        if (linked) {
            ASSERT_TRUE(first->Link(flagged, source, 0, 0));
        }
        ASSERT_TRUE(first->PromoteToTemplate()) << linked;
        FbxPropertyStore* second = FbxPropertyStore::MakeDerived(root);
        ASSERT_NE(second, nullptr);
        for (const std::int32_t id : {flagged, plain}) {
            const FbxPropertyRecord* held = root->FindOwnRecord(id);
            ASSERT_NE(held, nullptr) << linked << " " << id;
            EXPECT_NE(held->definition, nullptr) << linked << " " << id;
            EXPECT_NE(held->value, nullptr) << linked << " " << id;
            EXPECT_EQ(held->link, nullptr) << linked << " " << id;
        }
        double read = 0.0;
        EXPECT_TRUE(second->ReadValue(flagged, &read, FbxValueKind::kNumber));
        EXPECT_EQ(read, 1.5) << linked;
        EXPECT_EQ(second->EffectiveFlags(flagged), 0x4u) << linked;
        EXPECT_STREQ(second->Name(plain), "Plain");
        EXPECT_EQ(first->FindOwnRecord(plain), nullptr) << linked;
        const FbxPropertyRecord* kept = first->FindOwnRecord(flagged);
        EXPECT_EQ(kept != nullptr, linked);
        if (kept != nullptr) {
            EXPECT_NE(kept->link, nullptr);
            EXPECT_EQ(kept->definition, nullptr);
            EXPECT_EQ(kept->value, nullptr);
            EXPECT_TRUE(first->HasLink(flagged, source, 0));
        }
        // New properties after the promotion take ids past the moved ones.
        EXPECT_EQ(second->CreatePropertyOfKind(0, "Later", FbxValueKind::kBool), plain + 1);
        if (linked) {
            EXPECT_TRUE(first->Unlink(flagged, source, 0));
        }
        FbxPropertyStore::Destroy(second);
        FbxPropertyStore::Destroy(first);
        FbxPropertyStore::Destroy(root);
        FbxPropertyStore::Destroy(source);
    }
}

TEST_F(TemplateTest, DefinitionAttributesAreSharedAcrossTheClass) {
    ASSERT_TRUE(builder->SetLabel(size, "Size label"));
    EXPECT_STREQ(other->Label(size), "Size label");
    EXPECT_EQ(other->AddEnumValue(mode, "On"), 1);
    EXPECT_EQ(builder->EnumCount(mode), 2);
    EXPECT_STREQ(builder->EnumValue(mode, 1), "On");
    EXPECT_EQ(builder->AddEnumValue(mode, "On"), -1);
    EXPECT_EQ(builder->AddEnumValue(size, "On"), -1);  // not an enum
    EXPECT_EQ(builder->EnumValue(size, 0), nullptr);
    EXPECT_STREQ(builder->EnumValue(99, 0), "");
}

// Each text of a list is added as AddEnumValue adds it, in order, a text the
// property holds already being left out wherever it stands.
TEST_F(TemplateTest, EnumTextListsAddOnlyTheTextsNotHeld) {
    const char* const once[] = {"Off", nullptr};
    const char* const more[] = {"Off", "On", nullptr};
    const char* const turned[] = {"On", "Off", nullptr};
    const char* const longer[] = {"Off", "On", "Auto", nullptr};
    const char* const none[] = {nullptr};
    const struct {
        const char* const* texts;
        std::vector<std::string> held;
    } cases[] = {
        {once, {"Off"}},
        {more, {"Off", "On"}},
        {turned, {"Off", "On"}},
        {none, {"Off", "On"}},
        {longer, {"Off", "On", "Auto"}},
        {more, {"Off", "On", "Auto"}},
    };
    for (const auto& c : cases) {
        other->AddEnumValues(mode, c.texts);
        std::vector<std::string> held;
        for (int i = 0; i < other->EnumCount(mode); ++i) {
            held.emplace_back(other->EnumValue(mode, i));
        }
        EXPECT_EQ(held, c.held);
    }
    // Not an enum: nothing is made.
    other->AddEnumValues(size, longer);
    EXPECT_EQ(other->EnumCount(size), 0);
}

// Texts of a constant table are what adding them one by one would give; the
// property refers to the table while it is not edited, and an edit works on
// a copy, never on the table.
constexpr const char* kConstantModes[] = {"Off", "On", "Auto", nullptr};
constexpr const char* kRepeatedModes[] = {"Off", "On", "Off", nullptr};

std::vector<std::string> EnumTexts(const FbxPropertyStore* store, std::int32_t id) {
    std::vector<std::string> texts;
    for (int i = 0; i < store->EnumCount(id); ++i) texts.emplace_back(store->EnumValue(id, i));
    return texts;
}

TEST_F(TemplateTest, ConstantEnumTablesGiveWhatAddingEachTextGives) {
    using Texts = std::vector<std::string>;
    const struct {
        const char* name;
        void (*edit)(FbxPropertyStore* store, std::int32_t id);
        Texts held;
    } cases[] = {
        {"Plain", [](FbxPropertyStore*, std::int32_t) {}, {"Off", "On", "Auto"}},
        {"Again",
         [](FbxPropertyStore* store, std::int32_t id) {
             store->AddConstantEnumValues(id, kConstantModes);
         },
         {"Off", "On", "Auto"}},
        {"Added",
         [](FbxPropertyStore* store, std::int32_t id) {
             EXPECT_EQ(store->AddEnumValue(id, "On"), -1);
             EXPECT_EQ(store->AddEnumValue(id, "Manual"), 3);
         },
         {"Off", "On", "Auto", "Manual"}},
        {"Set",
         [](FbxPropertyStore* store, std::int32_t id) {
             EXPECT_TRUE(store->SetEnumValue(id, 1, "Lit"));
             EXPECT_FALSE(store->SetEnumValue(id, 3, "Past"));
         },
         {"Off", "Lit", "Auto"}},
        {"Removed",
         [](FbxPropertyStore* store, std::int32_t id) {
             EXPECT_TRUE(store->RemoveEnumValue(id, 0));
             EXPECT_FALSE(store->RemoveEnumValue(id, 2));
         },
         {"On", "Auto"}},
        {"Inserted",
         [](FbxPropertyStore* store, std::int32_t id) {
             EXPECT_TRUE(store->InsertEnumValue(id, 0, "First"));
         },
         {"First", "Off", "On", "Auto"}},
    };
    for (const auto& c : cases) {
        const std::int32_t id = other->CreatePropertyOfKind(0, c.name, FbxValueKind::kEnum);
        const std::uint64_t before = CountingHooks::Allocations();
        other->AddConstantEnumValues(id, kConstantModes);
        EXPECT_EQ(CountingHooks::Allocations(), before) << c.name;  // referred to, not copied
        c.edit(other, id);
        EXPECT_EQ(EnumTexts(other, id), c.held) << c.name;
        EXPECT_EQ(other->EnumValue(id, static_cast<int>(c.held.size())), nullptr) << c.name;
    }
    EXPECT_STREQ(kConstantModes[1], "On");  // the table itself is never edited
    // A table with a repeat, and a property holding texts already, take the
    // texts one by one, however often the table is declared.
    for (const char* name : {"Repeated", "RepeatedAgain"}) {
        const std::int32_t repeated = other->CreatePropertyOfKind(0, name, FbxValueKind::kEnum);
        other->AddConstantEnumValues(repeated, kRepeatedModes);
        EXPECT_EQ(EnumTexts(other, repeated), (Texts{"Off", "On"})) << name;
    }
    other->AddConstantEnumValues(mode, kConstantModes);
    EXPECT_EQ(EnumTexts(other, mode), (Texts{"Off", "On", "Auto"}));
    other->AddConstantEnumValues(size, kConstantModes);  // not an enum
    EXPECT_EQ(other->EnumCount(size), 0);
}

// A long list is searched through an index: a repeat is refused at every
// length, and every edit that moves or changes texts leaves the search right.
TEST_F(TemplateTest, LongEnumListsRefuseEveryRepeatThroughEdits) {
    const std::int32_t id = other->CreatePropertyOfKind(0, "Long", FbxValueKind::kEnum);
    other->AddConstantEnumValues(id, kConstantModes);
    const auto text = [](int i) { return "Text" + std::to_string(i); };
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(other->AddEnumValue(id, text(i).c_str()), i + 3) << i;
        // A repeat of the first, of a middle one and of the newest.
        EXPECT_EQ(other->AddEnumValue(id, "Off"), -1) << i;
        EXPECT_EQ(other->AddEnumValue(id, text(i / 2).c_str()), -1) << i;
        EXPECT_EQ(other->AddEnumValue(id, text(i).c_str()), -1) << i;
    }
    // Each edit, then a text that is now new and one that is now held.
    const struct {
        void (*edit)(FbxPropertyStore* store, std::int32_t id);
        const char* added;
        const char* refused;
    } cases[] = {
        {[](FbxPropertyStore* store, std::int32_t id) {
             ASSERT_TRUE(store->SetEnumValue(id, 10, "Renamed"));
         },
         "Text7", "Renamed"},
        {[](FbxPropertyStore* store, std::int32_t id) {
             ASSERT_TRUE(store->RemoveEnumValue(id, 0));
         },
         "Off", "Text299"},
        {[](FbxPropertyStore* store, std::int32_t id) {
             ASSERT_TRUE(store->InsertEnumValue(id, 0, "Front"));
         },
         "Back", "Front"},
    };
    for (const auto& c : cases) {
        c.edit(other, id);
        const int count = other->EnumCount(id);
        EXPECT_EQ(other->AddEnumValue(id, c.added), count) << c.added;
        EXPECT_EQ(other->AddEnumValue(id, c.added), -1) << c.added;
        EXPECT_EQ(other->AddEnumValue(id, c.refused), -1) << c.refused;
        EXPECT_EQ(other->EnumCount(id), count + 1);
    }
}

TEST_F(TemplateTest, EditingAConstantEnumTableSurvivesEveryFailedAllocation) {
    ForEachFailedAllocation([&] {
        const std::int32_t id = other->CreatePropertyOfKind(0, "Edited", FbxValueKind::kEnum);
        if (id == -1) return;
        other->AddConstantEnumValues(id, kConstantModes);
        const std::vector<std::string> expected =
            other->SetEnumValue(id, 0, "Dark") ? std::vector<std::string>{"Dark", "On", "Auto"}
                                               : std::vector<std::string>{"Off", "On", "Auto"};
        EXPECT_EQ(EnumTexts(other, id), expected);
    });
}

// A store without parent (a class template, a settings tree) has nothing to
// compare a write with: the write needs no room for a converted copy, so it
// goes through even when memory has run out.
TEST_F(TemplateTest, ACheckedWriteIntoAStoreWithoutParentAllocatesNothing) {
    // The default itself, another value, and the default again.
    for (const double value : {2.5, 9.0, 2.5}) {
        const std::uint64_t before = CountingHooks::Allocations();
        CountingHooks::FailAllocationAfter(0);
        EXPECT_TRUE(templateStore->WriteValue(size, &value, FbxValueKind::kNumber, true));
        const bool failed = CountingHooks::FailureDelivered();
        CountingHooks::FailAllocationAfter(-1);
        EXPECT_FALSE(failed);
        EXPECT_EQ(CountingHooks::Allocations(), before);
        EXPECT_EQ(ReadNumber(templateStore, size), value);
    }
}

TEST_F(TemplateTest, WritesEqualToTheDefaultStoreNothingAndDropOverrides) {
    const double same = 2.5;
    const double changed = 7.0;
    EXPECT_FALSE(other->WriteValue(size, &same, FbxValueKind::kNumber, true));
    EXPECT_EQ(other->FindOwnRecord(size), nullptr);
    EXPECT_EQ(other->ValueInheritance(size, false), 1);

    EXPECT_TRUE(other->WriteValue(size, &changed, FbxValueKind::kNumber, true));
    EXPECT_EQ(ReadNumber(other, size), 7.0);
    EXPECT_EQ(ReadNumber(builder, size), 2.5);
    EXPECT_EQ(other->ValueInheritance(size, false), 0);

    // The default written again gives the override back.
    EXPECT_TRUE(other->WriteValue(size, &same, FbxValueKind::kNumber, true));
    EXPECT_EQ(other->FindOwnRecord(size), nullptr);
    EXPECT_EQ(ReadNumber(other, size), 2.5);

    // An integer equal to the default is equal after conversion too.
    const std::int32_t three = 3;
    EXPECT_TRUE(other->WriteValue(size, &three, FbxValueKind::kInteger, true));
    EXPECT_EQ(ReadNumber(other, size), 3.0);
}

// A checked write compares with the inherited value in the value's own kind,
// whatever that kind: equal stores nothing, different takes an own value, and
// the default written over it gives the own value back. A NaN equals nothing,
// not even the NaN it inherits.
TEST_F(TextPoolTest, CheckedWritesCompareEveryKindWithTheInheritedValue) {
    using K = FbxValueKind;
    FbxPropertyStore* classTemplate = FbxPropertyStore::MakeRoot("FbxProbe", 0);
    ASSERT_NE(classTemplate, nullptr);
    FbxPropertyStore* object = FbxPropertyStore::MakeDerived(classTemplate);
    ASSERT_NE(object, nullptr);
    const FbxCharString text("default"), otherText("other");
    const FbxVec3 vector(1.0, 2.0, 3.0), otherVector(1.0, 2.0, 4.0);
    const std::uint8_t on = 1, off = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double number = 2.0, otherNumber = -2.0;
    const FbxTimeValue ticks(7), otherTicks(8);
    struct Case {
        const char* name;
        std::int32_t kind;
        const void* fallback;
        const void* other;
        bool equalToItself;
    };
    const Case cases[] = {
        {"KString", K::kKString, &text, &otherText, true},
        {"Vector", K::kVector, &vector, &otherVector, true},
        {"Bool", K::kBool, &on, &off, true},
        {"Number", K::kNumber, &number, &otherNumber, true},
        {"Time", K::kTime, &ticks, &otherTicks, true},
        {"NaN", K::kNumber, &nan, &number, false},
    };
    for (const Case& c : cases) {
        const std::int32_t id = classTemplate->CreatePropertyOfKind(0, c.name, c.kind);
        ASSERT_NE(id, -1) << c.name;
        ASSERT_TRUE(classTemplate->WriteValue(id, c.fallback, c.kind, false)) << c.name;
        // The default again: nothing stored, unless it never equals itself.
        EXPECT_EQ(object->WriteValue(id, c.fallback, c.kind, true), !c.equalToItself) << c.name;
        EXPECT_EQ(object->FindOwnRecord(id) != nullptr, !c.equalToItself) << c.name;
        EXPECT_TRUE(object->WriteValue(id, c.other, c.kind, true)) << c.name;
        EXPECT_EQ(object->ValueInheritance(id, false), 0) << c.name;
        EXPECT_TRUE(object->WriteValue(id, c.fallback, c.kind, true)) << c.name;
        EXPECT_EQ(object->ValueInheritance(id, false), c.equalToItself ? 1 : 0) << c.name;
    }
    // A value of another kind is compared after conversion to it.
    const std::int32_t two = 2;
    const std::int32_t numberId = classTemplate->FindChild(0, "Number", nullptr, true);
    EXPECT_FALSE(object->WriteValue(numberId, &two, K::kInteger, true));
    FbxPropertyStore::Destroy(object);
    FbxPropertyStore::Destroy(classTemplate);
}

// A property is declared with a definition and a value in one block: either
// part given up leaves the other whole, and the block goes with the second.
TEST_F(TextPoolTest, ADeclaredPropertysDefinitionAndValueOutliveEachOther) {
    using K = FbxValueKind;
    FbxPropertyStore* store = FbxPropertyStore::MakeRoot("FbxProbe", 0);
    ASSERT_NE(store, nullptr);
    const FbxCharString text("a text long enough to need its own block");
    for (const bool valueFirst : {true, false}) {
        const std::int32_t id =
            store->CreatePropertyOfKind(0, valueFirst ? "ValueFirst" : "DefinitionFirst",
                                        K::kKString);
        ASSERT_NE(id, -1);
        ASSERT_TRUE(store->WriteValue(id, &text, K::kKString, false));
        const std::size_t live = CountingHooks::LiveBlocks();
        if (valueFirst) {
            store->OverrideValue(id, FbxPropertyStore::kOverrideDrop);
            EXPECT_EQ(store->NearestValue(id), nullptr);
            EXPECT_EQ(CountingHooks::LiveBlocks(), live - 1);  // the text only
            EXPECT_STREQ(store->Name(id), "ValueFirst");
            ASSERT_TRUE(store->SetLabel(id, "Still here"));
            EXPECT_STREQ(store->Label(id), "Still here");
            store->OverrideDefinition(id, FbxPropertyStore::kOverrideDrop);
        } else {
            store->OverrideDefinition(id, FbxPropertyStore::kOverrideDrop);
            EXPECT_EQ(store->NearestDefinition(id), nullptr);
            EXPECT_EQ(CountingHooks::LiveBlocks(), live);
            FbxCharString read;
            ASSERT_TRUE(store->ReadValue(id, &read, K::kKString));
            EXPECT_STREQ(read.Text(), text.Text());
            store->OverrideValue(id, FbxPropertyStore::kOverrideDrop);
        }
        EXPECT_EQ(CountingHooks::LiveBlocks(), live - 2);
    }
    FbxPropertyStore::Destroy(store);
}

// A class declaring its template carves its definitions and values from a
// few blocks; the template it gives them to works as one declared property by
// property, and everything goes back when the stores go, whichever goes first.
TEST_F(TextPoolTest, ADeclaredTemplateTakesFewBlocksAndWorksTheSame) {
    using K = FbxValueKind;
    const std::int32_t kinds[] = {K::kNumber, K::kKString, K::kVector, K::kMatrix, K::kEnum};
    constexpr int kProperties = 80;
    std::uint64_t allocations[2] = {};
    // The names stay in the text pool: put them there before counting.
    for (int i = 0; i < kProperties; ++i) {
        ASSERT_FALSE(FbxTextPool::Intern(("P" + std::to_string(i)).c_str()).IsNull());
    }
    for (const bool forTemplate : {false, true}) {
        for (const bool templateFirst : {false, true}) {
            const std::size_t live = CountingHooks::LiveBlocks();
            FbxPropertyStore* classTemplate = FbxPropertyStore::MakeRoot("FbxProbe", 0);
            ASSERT_NE(classTemplate, nullptr);
            FbxPropertyStore* builder = FbxPropertyStore::MakeDerived(classTemplate);
            ASSERT_NE(builder, nullptr);
            const std::uint64_t before = CountingHooks::Allocations();
            builder->BeginCreate(forTemplate);
            for (int i = 0; i < kProperties; ++i) {
                const std::string name = "P" + std::to_string(i);
                const std::int32_t id =
                    builder->CreatePropertyOfKind(i < 10 ? 0 : 1 + i % 10, name.c_str(),
                                                  kinds[i % 5]);
                ASSERT_EQ(id, i + 1);
                const double value = i;
                (void)builder->WriteValue(id, &value, K::kNumber, false);
            }
            builder->EndCreate();
            allocations[forTemplate] = CountingHooks::Allocations() - before;
            ASSERT_TRUE(builder->PromoteToTemplate());
            FbxPropertyStore* object = FbxPropertyStore::MakeDerived(classTemplate);
            ASSERT_NE(object, nullptr);
            for (int i = 0; i < kProperties; ++i) {
                const std::int32_t id = i + 1;
                EXPECT_EQ(object->Name(id), "P" + std::to_string(i));
                EXPECT_EQ(object->Kind(id), kinds[i % 5]);
                EXPECT_EQ(object->ParentId(id), i < 10 ? 0 : 1 + i % 10);
                if (kinds[i % 5] == K::kNumber) {
                    double read = -1.0;
                    ASSERT_TRUE(object->ReadValue(id, &read, K::kNumber));
                    EXPECT_EQ(read, i);
                    const double other = 1000.0 + i;
                    EXPECT_TRUE(object->WriteValue(id, &other, K::kNumber, true));
                }
            }
            if (templateFirst) FbxPropertyStore::Destroy(classTemplate);
            FbxPropertyStore::Destroy(builder);
            FbxPropertyStore::Destroy(object);
            if (!templateFirst) FbxPropertyStore::Destroy(classTemplate);
            EXPECT_EQ(CountingHooks::LiveBlocks(), live);
        }
    }
    // A block per property and value without the arena, a handful in all
    // with it; the rest (record nodes, names, texts) is the same.
    EXPECT_GE(allocations[false], allocations[true] + kProperties - 10);
}

TEST_F(TemplateTest, FlagsAgainstTheTemplate) {
    // Setting a flag the template has set stores nothing.
    EXPECT_TRUE(other->ChangeFlag(size, 0x2, true));
    EXPECT_EQ(other->FindOwnRecord(size), nullptr);
    EXPECT_EQ(other->FlagInheritance(0x2, false, size), 1);

    // Clearing it makes the bit explicit here and clears it.
    EXPECT_TRUE(other->ChangeFlag(size, 0x2, false));
    ASSERT_NE(other->FindOwnRecord(size), nullptr);
    EXPECT_EQ(other->FindOwnRecord(size)->flags.mask, 0x2u);
    EXPECT_EQ(other->EffectiveFlags(size), 0x1u);
    EXPECT_EQ(other->FlagInheritance(0x2, false, size), 0);
    EXPECT_EQ(builder->EffectiveFlags(size), 0x3u);

    // Setting it again agrees with the template: the record goes away.
    EXPECT_TRUE(other->ChangeFlag(size, 0x2, true));
    EXPECT_EQ(other->FindOwnRecord(size), nullptr);
    EXPECT_EQ(other->EffectiveFlags(size), 0x3u);

    EXPECT_FALSE(other->ChangeFlag(99, 0x2, true));
    EXPECT_EQ(other->EffectiveFlags(99), 0u);
}

TEST_F(TemplateTest, IdsAreNeverSharedWithinTheFamily) {
    const std::int32_t own = other->CreatePropertyOfKind(0, "Extra", FbxValueKind::kInteger);
    EXPECT_EQ(own, templateStore->IdLimit());
    EXPECT_EQ(builder->FindChild(0, "Extra", nullptr, true), -1);
    const std::int32_t later = templateStore->CreatePropertyOfKind(0, "Later", 0);
    EXPECT_GT(later, own);
    EXPECT_EQ(other->FindChild(0, "Later", nullptr, true), later);
    EXPECT_EQ(other->NextId(inner), own);
}

TEST_F(TemplateTest, TreeNavigationFollowsCreationOrder) {
    const std::int32_t extra = other->CreatePropertyOfKind(group, "Extra", 0);
    EXPECT_EQ(other->FirstChild(0), size);
    EXPECT_EQ(other->NextSibling(size), mode);
    EXPECT_EQ(other->NextSibling(mode), group);
    EXPECT_EQ(other->NextSibling(group), -1);
    EXPECT_EQ(other->FirstChild(group), inner);
    EXPECT_EQ(other->NextSibling(inner), extra);
    EXPECT_EQ(builder->NextSibling(inner), -1);
    EXPECT_EQ(other->NextSibling(0), -1);
    EXPECT_EQ(other->FirstChild(-1), -1);
    EXPECT_TRUE(other->IsDescendant(extra, group));
    EXPECT_TRUE(other->IsDescendant(extra, 0));
    EXPECT_FALSE(other->IsDescendant(size, group));
    EXPECT_FALSE(other->IsDescendant(group, group));
    EXPECT_TRUE(other->IsChildOf(inner, group));
    EXPECT_EQ(other->FirstDescendant(group), inner);
    EXPECT_EQ(other->NextDescendant(group, inner), extra);
    EXPECT_EQ(other->NextDescendant(group, extra), -1);
    EXPECT_EQ(other->FirstDescendant(0), size);
}

TEST_F(TemplateTest, FindChildAndPath) {
    EXPECT_EQ(other->FindChild(0, "Size", nullptr, true), size);
    EXPECT_EQ(other->FindChild(0, "size", nullptr, true), -1);
    EXPECT_EQ(other->FindChild(0, "size", nullptr, false), size);
    EXPECT_EQ(other->FindChild(0, "Inner", nullptr, true), -1);
    EXPECT_EQ(other->FindPath(0, "Group|Inner", nullptr, true, "|"), inner);
    EXPECT_EQ(other->FindPath(0, "group|inner", nullptr, false, "|"), inner);
    EXPECT_EQ(other->FindPath(0, "Group|", nullptr, true, "|"), -1);
    EXPECT_EQ(other->FindPath(0, "|Group", nullptr, true, "|"), -1);
    EXPECT_EQ(other->FindPath(0, "Size|Inner", nullptr, true, "|"), -1);

    // While a class declares its properties only exact names are found.
    other->BeginCreate();
    EXPECT_EQ(other->FindChild(0, "size", nullptr, false), -1);
    EXPECT_EQ(other->FindChild(0, "Size", nullptr, false), size);
    EXPECT_EQ(other->FindChild(group, "Inner", nullptr, true), inner);
    const std::int32_t added = other->CreatePropertyOfKind(0, "Added", 0);
    EXPECT_EQ(other->FindChild(0, "Added", nullptr, true), added);
    other->EndCreate();
    EXPECT_EQ(other->FindChild(0, "added", nullptr, false), added);
}

// A store large enough to answer exact names through its index finds the
// first child of each name, and keeps finding right across additions to it
// and to its template, erasures and typed lookups.
TEST_F(TemplateTest, ALargeStoreFindsNamesRightAcrossChanges) {
    constexpr int kCount = 400;
    const auto nameOf = [](int i) { return NumberedName("P", i); };
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = nameOf(i);
        ASSERT_EQ(other->FindChild(0, name.c_str(), nullptr, true), -1);
        ids.push_back(other->CreatePropertyOfKind(0, name.c_str(), FbxValueKind::kNumber));
        ASSERT_EQ(other->FindChild(0, name.c_str(), nullptr, true), ids.back());
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(other->FindChild(0, nameOf(i).c_str(), nullptr, true), ids[i]);
    }
    EXPECT_EQ(other->FindChild(0, "Size", nullptr, true), size);
    EXPECT_EQ(other->FindChild(group, "Inner", nullptr, true), inner);
    EXPECT_EQ(other->FindChild(0, "p7", nullptr, true), -1);
    EXPECT_EQ(other->FindChild(0, "p7", nullptr, false), ids[7]);
    // A second child of a name leaves the first found.
    const std::int32_t second = other->CreatePropertyOfKind(0, "P3", FbxValueKind::kNumber);
    EXPECT_EQ(other->FindChild(0, "P3", nullptr, true), ids[3]);
    // Gone from the store, gone from the lookups.
    ASSERT_TRUE(FbxPropertyStore::EraseProperty(other, ids[3]));
    EXPECT_EQ(other->FindChild(0, "P3", nullptr, true), second);
    // A name the template gains is found through the instance.
    const std::int32_t late = templateStore->CreatePropertyOfKind(0, "Late", 0);
    EXPECT_EQ(other->FindChild(0, "Late", nullptr, true), late);
    // A typed lookup passes over a first bearer of another type.
    FbxPropertyStore* type = FbxPropertyStore::MakeRoot("Typed", FbxValueKind::kNumber);
    ASSERT_NE(type, nullptr);
    const std::int32_t typed = other->CreateProperty(0, "P9", type);
    EXPECT_EQ(other->FindChild(0, "P9", type, true), typed);
    EXPECT_EQ(other->FindChild(0, "P9", nullptr, true), ids[9]);
    FbxPropertyStore::Destroy(type);
}

// Instances of one template draw their own properties' ids from the block
// they share, so each one's ids lie among the others': each finds its own
// properties of a name, never another instance's, and the template's through
// itself, also where it holds a record of its own for a template id.
TEST_F(TemplateTest, InstancesOfOneTemplateFindTheirOwnNamesAmongSharedIds) {
    constexpr int kCount = 300;
    const auto nameOf = [](int i) { return NumberedName("L", i); };
    FbxPropertyStore* second = FbxPropertyStore::MakeDerived(templateStore);
    ASSERT_NE(second, nullptr);
    const double value = 7.0;
    ASSERT_TRUE(second->WriteValue(size, &value, FbxValueKind::kNumber, true));
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> own;
    // Interleaved, as objects made one after another take their ids.
    for (int i = 0; i < kCount; ++i) {
        const std::string name = nameOf(i);
        first.push_back(other->CreatePropertyOfKind(0, name.c_str(), FbxValueKind::kNumber));
        own.push_back(second->CreatePropertyOfKind(0, name.c_str(), FbxValueKind::kNumber));
        ASSERT_NE(first.back(), own.back());
    }
    for (int i = 0; i < kCount; i += 37) {
        EXPECT_EQ(other->FindChild(0, nameOf(i).c_str(), nullptr, true), first[i]);
        EXPECT_EQ(second->FindChild(0, nameOf(i).c_str(), nullptr, true), own[i]);
    }
    EXPECT_EQ(second->FindChild(0, "Size", nullptr, true), size);
    EXPECT_EQ(second->FindChild(group, "Inner", nullptr, true), inner);
    EXPECT_EQ(second->FindChild(0, nameOf(kCount).c_str(), nullptr, true), -1);
    FbxPropertyStore::Destroy(second);
}

// A store holding only its template's ids walks and finds through the
// template's index; the answers stay those of the records as the template
// gains, loses and repeats names and as the store takes ids of its own.
TEST_F(TemplateTest, AStoreSharingItsTemplatesIdsWalksAndFindsAsItsRecordsSay) {
    EXPECT_TRUE(templateStore->NamesAreDistinct());
    EXPECT_FALSE(other->NamesAreDistinct());
    const double value = 7.0;
    ASSERT_TRUE(other->WriteValue(size, &value, FbxValueKind::kNumber, true));
    EXPECT_EQ(other->FindChild(0, "Group", nullptr, true), group);
    EXPECT_EQ(other->FirstChild(group), inner);
    EXPECT_EQ(other->NextSibling(inner), -1);
    EXPECT_EQ(other->NextSibling(-5), -1);
    EXPECT_EQ(other->FirstChild(1000), -1);

    const std::int32_t late = templateStore->CreatePropertyOfKind(group, "Late", 0);
    EXPECT_EQ(other->NextSibling(inner), late);
    EXPECT_EQ(other->FindChild(group, "Late", nullptr, true), late);
    // A second bearer of a name leaves the first found.
    const std::int32_t again = templateStore->CreatePropertyOfKind(0, "Size", 0);
    EXPECT_EQ(other->FindChild(0, "Size", nullptr, true), size);
    EXPECT_EQ(other->NextSibling(group), again);
    EXPECT_FALSE(templateStore->NamesAreDistinct());
    ASSERT_TRUE(FbxPropertyStore::EraseProperty(templateStore, late));
    EXPECT_EQ(other->FindChild(group, "Late", nullptr, true), -1);
    EXPECT_EQ(other->NextSibling(inner), -1);

    const std::int32_t own = other->CreatePropertyOfKind(group, "Own", 0);
    EXPECT_EQ(other->NextSibling(inner), own);
    EXPECT_EQ(other->FindChild(group, "Own", nullptr, true), own);
    EXPECT_EQ(templateStore->FindChild(group, "Own", nullptr, true), -1);
    EXPECT_EQ(templateStore->NextSibling(inner), -1);

    // While a class declares its properties into a store sharing the
    // template's ids, the names added meanwhile are found after the
    // template's.
    FbxPropertyStore* fresh = FbxPropertyStore::MakeDerived(templateStore);
    ASSERT_NE(fresh, nullptr);
    fresh->BeginCreate();
    EXPECT_EQ(fresh->FindChild(0, "size", nullptr, false), -1);
    const std::int32_t added = fresh->CreatePropertyOfKind(group, "Added", 0);
    EXPECT_EQ(fresh->FindChild(group, "Added", nullptr, true), added);
    EXPECT_EQ(fresh->FindChild(group, "Inner", nullptr, true), inner);
    EXPECT_EQ(fresh->FindChild(group, "Own", nullptr, true), -1);
    fresh->EndCreate();
    EXPECT_EQ(fresh->NextSibling(inner), added);
    FbxPropertyStore::Destroy(fresh);
}

// A class template's name index, taken over from its first instance's
// declaration when nothing changed in between, finds every record by name as
// a walk of the records would, before and after the template changes.
TEST_F(TextPoolTest, APromotedTemplateFindsEveryRecordByName) {
    enum class Between { kNothing, kAdd, kErase, kEraseFirstOfTwin };
    const struct {
        const char* label;
        bool forTemplate;
        bool twin;  // a name declared twice under the root
        Between between;
    } cases[] = {
        {"declared for a template", true, false, Between::kNothing},
        {"declared plainly", false, false, Between::kNothing},
        {"a name declared twice", true, true, Between::kNothing},
        {"added to before the first look-up", true, false, Between::kAdd},
        {"erased from before the first look-up", true, false, Between::kErase},
        {"first of two bearers erased", true, true, Between::kEraseFirstOfTwin},
    };
    // The first id under the parent with the name, as the records say.
    const auto expectedFor = [](const FbxPropertyStore* store, std::int32_t parentId,
                                const char* name) {
        for (std::int32_t id = 0; id < store->IdLimit(); ++id) {
            const FbxPropertyRecord* record = store->FindOwnRecord(id);
            if (record != nullptr && record->parentId == parentId &&
                std::strcmp(store->Name(id), name) == 0) {
                return id;
            }
        }
        return std::int32_t{-1};
    };
    for (const auto& c : cases) {
        FbxPropertyStore* root = FbxPropertyStore::MakeRoot("FbxNamed", 0);
        ASSERT_NE(root, nullptr) << c.label;
        FbxPropertyStore* first = FbxPropertyStore::MakeDerived(root);
        ASSERT_NE(first, nullptr) << c.label;
        first->BeginCreate(c.forTemplate);
        const std::int32_t alpha = first->CreatePropertyOfKind(0, "Alpha", FbxValueKind::kNumber);
        const std::int32_t group = first->CreatePropertyOfKind(0, "Group", 0);
        first->CreatePropertyOfKind(group, "Alpha", FbxValueKind::kInteger);
        const std::int32_t beta = first->CreatePropertyOfKind(group, "Beta", FbxValueKind::kBool);
        if (c.twin) first->CreatePropertyOfKind(0, "Alpha", FbxValueKind::kBool);
        first->EndCreate();
        ASSERT_TRUE(first->PromoteToTemplate()) << c.label;
        FbxPropertyStore* object = FbxPropertyStore::MakeDerived(root);
        ASSERT_NE(object, nullptr) << c.label;
        std::vector<std::string> gone;
        const auto erase = [&](std::int32_t id) {
            gone.emplace_back(root->Name(id));
            ASSERT_TRUE(FbxPropertyStore::EraseProperty(root, id)) << c.label;
        };
        switch (c.between) {
            case Between::kNothing:
                break;
            case Between::kAdd:
                root->CreatePropertyOfKind(group, "Gamma", 0);
                break;
            case Between::kErase:
                erase(beta);
                break;
            case Between::kEraseFirstOfTwin:
                erase(alpha);
                break;
        }
        const auto expectEveryNameFound = [&](const char* when) {
            for (std::int32_t id = 0; id < root->IdLimit(); ++id) {
                const FbxPropertyRecord* record = root->FindOwnRecord(id);
                if (record == nullptr) continue;
                const char* name = root->Name(id);
                const std::int32_t expected = expectedFor(root, record->parentId, name);
                EXPECT_EQ(root->FindChild(record->parentId, name, nullptr, true), expected)
                    << c.label << ", " << when << ": " << name;
                EXPECT_EQ(object->FindChild(record->parentId, name, nullptr, true), expected)
                    << c.label << ", " << when << ": " << name;
            }
            for (const std::string& name : gone) {
                for (const std::int32_t parentId : {0, group}) {
                    EXPECT_EQ(root->FindChild(parentId, name.c_str(), nullptr, true),
                              expectedFor(root, parentId, name.c_str()))
                        << c.label << ", " << when << ": erased " << name;
                }
            }
        };
        expectEveryNameFound("after promotion");
        EXPECT_EQ(root->NamesAreDistinct(), !c.twin || c.between == Between::kEraseFirstOfTwin)
            << c.label;
        root->CreatePropertyOfKind(0, "Later", FbxValueKind::kNumber);
        expectEveryNameFound("after a later add");
        erase(group);
        expectEveryNameFound("after an erase");
        FbxPropertyStore::Destroy(object);
        FbxPropertyStore::Destroy(first);
        FbxPropertyStore::Destroy(root);
    }
}

TEST_F(TemplateTest, LimitsLiveInTheDefinition) {
    const double low = -1.5;
    EXPECT_FALSE(other->HasLimit(size, 0));
    ASSERT_TRUE(other->WriteLimit(size, 0, &low, FbxValueKind::kNumber));
    EXPECT_TRUE(builder->HasLimit(size, 0));
    double read = 0.0;
    ASSERT_TRUE(builder->ReadLimit(size, 0, &read, FbxValueKind::kNumber));
    EXPECT_EQ(read, -1.5);
    EXPECT_FALSE(builder->ReadLimit(size, 2, &read, FbxValueKind::kNumber));
    // A property without storage (kind 0) takes no limit.
    EXPECT_FALSE(other->WriteLimit(group, 0, &low, FbxValueKind::kNumber));
}

TEST_F(TemplateTest, RemovingThroughAnInheritingStoreLeavesTheTemplateIntact) {
    EXPECT_FALSE(FbxPropertyStore::EraseProperty(other, size));
    EXPECT_EQ(other->FindChild(0, "Size", nullptr, true), size);
    EXPECT_EQ(builder->FindChild(0, "Size", nullptr, true), size);

    // An override is the store's own and can go.
    const double changed = 9.0;
    ASSERT_TRUE(other->WriteValue(size, &changed, FbxValueKind::kNumber, true));
    EXPECT_TRUE(FbxPropertyStore::EraseProperty(other, size));
    EXPECT_EQ(ReadNumber(other, size), 2.5);

    // A property of the store alone disappears.
    const std::int32_t own = other->CreatePropertyOfKind(0, "Own", 0);
    EXPECT_TRUE(FbxPropertyStore::EraseProperty(other, own));
    EXPECT_EQ(other->FindChild(0, "Own", nullptr, true), -1);
}

TEST_F(TemplateTest, DestroyingAStoreFlattensTheStoresDerivedFromIt) {
    // `derived` derives from `other` (a reference instance) and overrides
    // one value; `other` overrides another value and a flag.
    FbxPropertyStore* derived = FbxPropertyStore::MakeDerived(other);
    ASSERT_NE(derived, nullptr);
    const std::int32_t one = 1;
    const double changed = 4.0;
    ASSERT_TRUE(other->WriteValue(size, &changed, FbxValueKind::kNumber, true));
    ASSERT_TRUE(other->ChangeFlag(size, 0x20, true));
    ASSERT_TRUE(derived->WriteValue(inner, &one, FbxValueKind::kInteger, true));
    const std::uint32_t flagsBefore = derived->EffectiveFlags(size);

    FbxPropertyStore::Destroy(other);
    other = nullptr;
    EXPECT_EQ(derived->Parent(), nullptr);
    EXPECT_EQ(templateStore->DerivedStoreCount(), 1);  // the builder alone
    EXPECT_EQ(ReadNumber(derived, size), 4.0);
    std::int32_t innerValue = 0;
    ASSERT_TRUE(derived->ReadValue(inner, &innerValue, FbxValueKind::kInteger));
    EXPECT_EQ(innerValue, 1);
    EXPECT_EQ(derived->EffectiveFlags(size), flagsBefore);
    EXPECT_STREQ(derived->Name(inner), "Inner");
    EXPECT_EQ(derived->Kind(mode), FbxValueKind::kEnum);
    EXPECT_EQ(derived->FindPath(0, "Group|Inner", nullptr, true, "|"), inner);
    FbxPropertyStore::Destroy(derived);
}

TEST_F(TemplateTest, ValueSourceAndDefaults) {
    EXPECT_FALSE(other->ChooseValueSource(size, 2));
    EXPECT_TRUE(other->ChooseValueSource(size, 0));
    EXPECT_EQ(other->ValueInheritance(size, false), 0);
    const double changed = 3.0;
    ASSERT_TRUE(other->WriteValue(size, &changed, FbxValueKind::kNumber, false));
    double value = 0.0;
    ASSERT_TRUE(other->ReadDefaultValue(size, &value, FbxValueKind::kNumber));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(other->ChooseValueSource(size, 1));
    EXPECT_EQ(ReadNumber(other, size), 2.5);
    EXPECT_EQ(other->ValueInheritance(99, false), 1);
}

TEST_F(TemplateTest, OverridesOfEachPart) {
    FbxPropertyDefinition* own = other->OverrideDefinition(size, FbxPropertyStore::kOverrideTake);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->Name().Text(), "Size");
    EXPECT_EQ(own->Label().Text()[0], '\0');
    EXPECT_EQ(other->Kind(size), FbxValueKind::kNumber);
    ASSERT_TRUE(other->SetLabel(size, "Mine"));
    EXPECT_STREQ(builder->Label(size), "");
    other->OverrideDefinition(size, FbxPropertyStore::kOverrideGiveBack);
    EXPECT_EQ(other->FindOwnRecord(size), nullptr);

    // A property of this store alone has nothing to give back to in mode 1.
    const std::int32_t extra = other->CreatePropertyOfKind(0, "Extra", FbxValueKind::kInteger);
    other->OverrideValue(extra, FbxPropertyStore::kOverrideGiveBack);
    EXPECT_NE(other->NearestValue(extra), nullptr);
    other->OverrideValue(extra, FbxPropertyStore::kOverrideDrop);
    EXPECT_EQ(other->NearestValue(extra), nullptr);
}

TEST_F(TemplateTest, FlagInheritanceThroughReferences) {
    FbxPropertyStore* derived = FbxPropertyStore::MakeDerived(other);
    ASSERT_NE(derived, nullptr);
    // Decided by the template alone: inherited.
    EXPECT_EQ(derived->FlagInheritance(0x20, true, size), 1);
    // Explicit in the referenced store and in the template: decided here too.
    ASSERT_TRUE(other->ChangeFlag(size, 0x20, true));
    EXPECT_EQ(derived->FlagInheritance(0x20, false, size), 1);
    EXPECT_EQ(derived->FlagInheritance(0x20, true, size), 0);
    ASSERT_TRUE(derived->ChangeFlag(size, 0x10, true));
    EXPECT_EQ(derived->FlagInheritance(0x10, true, size), 0);
    // Explicit in two stores of the chain above: decided here as well.
    ASSERT_TRUE(derived->SetFlagInheritance(0, 0x20, size));
    EXPECT_EQ(derived->FlagInheritance(0x20, false, size), 0);
    EXPECT_EQ(derived->EffectiveFlags(size) & 0x20u, 0x20u);
    ASSERT_TRUE(derived->SetFlagInheritance(1, 0x20 | 0x10, size));
    EXPECT_EQ(derived->FlagInheritance(0x20, false, size), 1);
    EXPECT_FALSE(derived->SetFlagInheritance(2, 0x20, size));
    FbxPropertyStore::Destroy(derived);
}

// The own bits answered at once are those FlagInheritance through references
// answers 0 for, bit by bit, wherever in a chain of four stores the bits are
// decided (a store between two that decide a bit may hold no record at all).
TEST_F(TemplateTest, OwnFlagBitsAnswerEachBitAlone) {
    FbxPropertyStore* middle = FbxPropertyStore::MakeDerived(other);
    ASSERT_NE(middle, nullptr);
    FbxPropertyStore* leaf = FbxPropertyStore::MakeDerived(middle);
    ASSERT_NE(leaf, nullptr);
    FbxPropertyStore* const chain[] = {other, middle, leaf};
    auto expect_each_bit = [&](const char* step) {
        for (FbxPropertyStore* store : chain) {
            std::uint32_t one_by_one = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (store->FlagInheritance(1u << bit, true, size) == 0) one_by_one |= 1u << bit;
            }
            EXPECT_EQ(store->OwnFlagBits(0xFF, size), one_by_one) << step;
            EXPECT_EQ(store->OwnFlagBits(0x0F, size), one_by_one & 0x0F) << step;
        }
    };
    expect_each_bit("template only");
    ASSERT_TRUE(other->ChangeFlag(size, 0x20, true));
    expect_each_bit("decided above the middle");
    ASSERT_TRUE(leaf->ChangeFlag(size, 0x10, true));
    expect_each_bit("decided in the leaf");
    ASSERT_TRUE(middle->ChangeFlag(size, 0x20 | 0x40, false));
    expect_each_bit("decided twice above the leaf");
    ASSERT_TRUE(leaf->SetFlagInheritance(0, 0x80, size));
    expect_each_bit("taken over");
    EXPECT_EQ(leaf->OwnFlagBits(0xFF, 9999), 0u);
    FbxPropertyStore::Destroy(leaf);
    FbxPropertyStore::Destroy(middle);
}

// Building and promoting a template, deriving from it and destroying it all
// end cleanly whichever allocation fails.
TEST_F(TextPoolTest, TemplateLifecycleSurvivesEveryFailedAllocation) {
    FbxTextPool::Intern("FbxSweep");
    FbxTextPool::Intern("Value");
    FbxTextPool::Intern("Child");
    for (const bool forTemplate : {false, true}) {
        ForEachFailedAllocation([forTemplate] {
            FbxPropertyStore* root = FbxPropertyStore::MakeRoot("FbxSweep", 0);
            if (root == nullptr) return;
            FbxPropertyStore* first = FbxPropertyStore::MakeDerived(root);
            if (first != nullptr) {
                first->BeginCreate(forTemplate);
                const std::int32_t value =
                    first->CreatePropertyOfKind(0, "Value", FbxValueKind::kNumber);
                const double two = 2.0;
                first->WriteValue(value, &two, FbxValueKind::kNumber, false);
                first->ChangeFlag(value, 0x2, true);
                const std::int32_t child =
                    first->CreatePropertyOfKind(value, "Child", FbxValueKind::kKString);
                first->EndCreate();
                const bool promoted = first->PromoteToTemplate();
                // Whatever index the template has, it finds what it holds.
                if (promoted && child != -1) {
                    EXPECT_EQ(root->FindChild(value, "Child", nullptr, true), child);
                }
                FbxPropertyStore* second = FbxPropertyStore::MakeDerived(root);
                if (second != nullptr) {
                    const double three = 3.0;
                    second->WriteValue(value, &three, FbxValueKind::kNumber, true);
                    second->ChangeFlag(value, 0x2, false);
                }
                FbxPropertyStore::Destroy(root);  // flattens both
                FbxPropertyStore::Destroy(second);
                FbxPropertyStore::Destroy(first);
            } else {
                FbxPropertyStore::Destroy(root);
            }
        });
    }
}

}  // namespace
}  // namespace rezida::testing
