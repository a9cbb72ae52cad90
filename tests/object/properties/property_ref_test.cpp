/*
 * Exercises property handles, each a pair of store and id, on two objects whose stores derive from
 * one template store. An object reads the template's value and flags until it gets its own, so
 * many tests write through one object and look through the other to see what is shared. Values and
 * flags stay with the object written to, while enum texts and limits set on an inherited property
 * show through both objects. Typed reads and writes also pass by the owning object, which may
 * refuse them and is told of changes.
 */
#include "object/properties/property_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"

#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "property_test_support.h"

namespace rezida::testing {
namespace {

// Two objects of one class: the template holds "Size" (Number, 1.5),
// "Mode" (Enum), "Group" with a child "Inner" (Integer) and "Label"
// (KString).
class PropertyRefTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The template is filled before the objects that derive from it are made. The order in
        // which its properties are created is also the order WalkingEveryProperty expects to get
        // back.
        templateStore = FbxPropertyStore::MakeRoot("FbxProbe", 0);
        ASSERT_NE(templateStore, nullptr);
        const FbxPropertyRef root(templateStore, 0);
        size = root.CreateChild("Size", Type("Number"), nullptr);
        const double defaultSize = 1.5;
        // InheritanceOfValues relies on this 1.5 as the class default: it is what both objects
        // read for Size until they are given a value of their own.
        ASSERT_TRUE(size.WriteValue(&defaultSize, FbxValueKind::kNumber, false));
        // Set on the template only, so that FlagsAndLetters can find the flag inherited through an
        // object.
        ASSERT_TRUE(size.ChangeFlag(FbxPropertyFlags::kDeclared, true));
        mode = root.CreateChild("Mode", Type("Enum"), nullptr);
        group = root.CreateChild("Group", Type("Compound"), nullptr);
        inner = group.CreateChild("Inner", Type("Integer"), "Inner label");
        text = root.CreateChild("Label", Type("KString"), nullptr);
        first = new ProbeObject("first", templateStore);
        second = new ProbeObject("second", templateStore);
    }
    void TearDown() override {
        // The objects go before the template, because their stores derive from it.
        delete second;
        delete first;
        FbxPropertyStore::Destroy(templateStore);
        ManagerTest::TearDown();
    }

    // The same property seen through an object.
    static FbxPropertyRef In(const ProbeObject* object, const FbxPropertyRef& property) {
        // An inherited property has the same id in the object's store as in the template, so
        // changing the store is enough.
        return {object->RootStore(), property.Id()};
    }

    FbxPropertyStore* templateStore = nullptr;
    ProbeObject* first = nullptr;
    ProbeObject* second = nullptr;
    FbxPropertyRef size, mode, group, inner, text;
};

TEST_F(PropertyRefTest, InvalidHandle) {
    FbxPropertyRef invalid;
    EXPECT_FALSE(invalid.IsUsable());
    EXPECT_EQ(invalid.GetDouble(), 0.0);
    EXPECT_FALSE(invalid.SetDouble(1.0));
    EXPECT_STREQ(invalid.NameText(), "");
    EXPECT_STREQ(invalid.Label(), "");
    // A usable handle asked for an index past its last text gives nullptr instead, as
    // EnumTextsAndLimits checks; callers cannot expect one answer for both cases.
    EXPECT_STREQ(invalid.EnumValue(0), "");
    EXPECT_FALSE(invalid.ParentOf().IsUsable());
    EXPECT_FALSE(invalid.ChildByName("Size").IsUsable());
    EXPECT_FALSE(invalid.ValueTypeOf().IsValid());
    EXPECT_EQ(invalid.AddEnumValue("x"), -1);
    EXPECT_EQ(invalid.Flags(), 0u);
    // 1 means inherited, the same answer as for a flag the object has not set itself.
    EXPECT_EQ(invalid.FlagInheritance(1), 1);
    EXPECT_EQ(invalid.CountSources(), 0);
    EXPECT_FALSE(invalid.EraseFromStore());
    EXPECT_FALSE(FbxPropertyRef::RootOf(nullptr).IsUsable());
}

TEST_F(PropertyRefTest, HandlesCompareByStoreThenId) {
    const FbxPropertyRef a(first->RootStore(), 1);
    const FbxPropertyRef b(first->RootStore(), 2);
    EXPECT_TRUE(a == FbxPropertyRef(first->RootStore(), 1));
    EXPECT_TRUE(a.NotEquals(b));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    const FbxPropertyRef other(second->RootStore(), 0);
    // The order of two stores is not fixed here; the test asks only that exactly one of the two
    // directions holds, as sorting needs.
    EXPECT_NE(a.Less(other), other.Less(a));
}

TEST_F(PropertyRefTest, NamesAndPaths) {
    const FbxPropertyRef root = first->Root();
    EXPECT_STREQ(root.NameText(), "first");
    // A root's path is its own name, but the path of a nested property leaves the root out:
    // "Group|Inner", not "first|Group|Inner". This is why PathName can be handed back to
    // DescendantByPath on the root, the round trip made below.
    EXPECT_EQ(root.PathName(), FbxCharString("first"));
    EXPECT_STREQ(FbxPropertyRef(templateStore, 0).NameText(), "FbxProbe");
    const FbxPropertyRef nested = root.DescendantByPath("Group|Inner");
    EXPECT_EQ(nested.Id(), inner.Id());
    EXPECT_EQ(nested.PathName(), FbxCharString("Group|Inner"));
    EXPECT_EQ(root.DescendantByPath(nested.PathName().Text()), nested);
    // A path starts at the children of the handle it is asked of and is not searched for deeper
    // down, so "Inner" alone finds nothing. A separator at the end is not ignored either.
    EXPECT_FALSE(root.DescendantByPath("Inner").IsUsable());
    EXPECT_FALSE(root.DescendantByPath("Group|").IsUsable());
    // The second argument asks for the same case: "size" finds "Size" with false and nothing with
    // true.
    EXPECT_EQ(root.ChildByName("size", false).Id(), size.Id());
    EXPECT_FALSE(root.ChildByName("size", true).IsUsable());
    EXPECT_EQ(root.FindTypedChild("Size", Type("Number")).Id(), size.Id());
    EXPECT_FALSE(root.FindTypedChild("Size", Type("Integer")).IsUsable());
    EXPECT_STREQ(nested.Label(), "Inner label");
    // Size was made without a label. With true the name stands in for the missing label, with
    // false the empty label comes back.
    EXPECT_STREQ(In(first, size).LabelOrName(true), "Size");
    EXPECT_STREQ(In(first, size).LabelOrName(false), "");
    EXPECT_EQ(nested.ParentOf().Id(), group.Id());
    EXPECT_FALSE(root.ParentOf().IsUsable());
    EXPECT_TRUE(nested.IsChildOf(In(first, group)));
    EXPECT_TRUE(nested.IsDescendantOf(root));
    // The root of the second object is no ancestor, although both stores derive from one template
    // and use the same ids: ancestry holds within one store.
    EXPECT_FALSE(nested.IsDescendantOf(FbxPropertyRef(second->RootStore(), 0)));
}

TEST_F(PropertyRefTest, PathSegmentsOfEveryLengthFindTheirProperty) {
    // Names just under, at and past the length a segment copy keeps on the
    // stack, each nested in the one before.
    const FbxPropertyRef root = first->Root();
    FbxPropertyRef parent = root;
    std::string path;
    std::vector<FbxPropertyRef> made;
    for (const int length : {63, 64, 65, 200}) {
        // Each name repeats one letter, 'a' in the first round to 'd' in the fourth, so no name is
        // the beginning of another. After the second round the path is 63 times 'a', a separator
        // and 64 times 'b', 128 characters in all.
        const std::string name(static_cast<std::size_t>(length), static_cast<char>('a' + made.size()));
        parent = parent.AppendChild(Type("Compound"), name.c_str(), "", true);
        ASSERT_TRUE(parent.IsUsable()) << length;
        made.push_back(parent);
        path += (path.empty() ? "" : "|") + name;
        EXPECT_EQ(root.DescendantByPath(path.c_str()), parent) << length;
        // One letter more or less in the last segment names nothing.
        EXPECT_FALSE(root.DescendantByPath((path + "x|").c_str()).IsUsable()) << length;
        EXPECT_FALSE(root.DescendantByPath((path.substr(0, path.size() - 1) + "|a").c_str())
                         .IsUsable())
            << length;
    }
    EXPECT_FALSE(root.DescendantByPath((path + "|").c_str()).IsUsable());
}

TEST_F(PropertyRefTest, WalkingEveryProperty) {
    const FbxPropertyRef root = first->Root();
    std::vector<std::int32_t> ids;
    // The next step is asked of the root with the current handle as its argument, and an unusable
    // handle ends the walk. The root itself is not visited, and Inner comes between its parent
    // Group and the later Label.
    for (FbxPropertyRef p = root.FirstDescendant(); p.IsUsable(); p = root.NextDescendant(p)) {
        ids.push_back(p.Id());
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{size.Id(), mode.Id(), group.Id(), inner.Id(),
                                              text.Id()}));
    std::vector<std::int32_t> children;
    // Here the step is asked of the child itself, and Inner is left out because it is a child of
    // Group.
    for (FbxPropertyRef p = root.FirstChild(); p.IsUsable(); p = p.NextSibling()) {
        children.push_back(p.Id());
    }
    EXPECT_EQ(children, (std::vector<std::int32_t>{size.Id(), mode.Id(), group.Id(), text.Id()}));
}

TEST_F(PropertyRefTest, AppendChildWithDuplicateCheck) {
    const FbxPropertyRef root = first->Root();
    // Starts as true so that the first call is seen to write false when it makes a new child.
    bool found = true;
    const FbxPropertyRef made = root.AppendChild(Type("Bool"), "Extra", "", true, &found);
    EXPECT_TRUE(made.IsUsable());
    EXPECT_FALSE(found);
    // With the check on, a child of that name is returned as it stands: it stays a Bool although a
    // Number was asked for. A caller that depends on the type must look at the handle it gets.
    const FbxPropertyRef again = root.AppendChild(Type("Number"), "Extra", "", true, &found);
    EXPECT_EQ(again, made);
    EXPECT_TRUE(found);
    EXPECT_EQ(again.ValueTypeOf(), Type("Bool"));
    EXPECT_EQ(again.ValueKind(), FbxValueKind::kBool);
    // Without the check a second "Extra" is made beside the first, so names under one parent need
    // not be unique.
    const FbxPropertyRef twin = root.AppendChild(Type("Number"), "Extra", "", false, &found);
    EXPECT_NE(twin, made);
    EXPECT_FALSE(found);
    // A property of one object is not seen by the other.
    EXPECT_FALSE(second->Root().ChildByName("Extra").IsUsable());
}

TEST_F(PropertyRefTest, FlagsAndLetters) {
    const FbxPropertyRef own = In(first, size);
    EXPECT_TRUE(own.TestFlag(FbxPropertyFlags::kDeclared));
    EXPECT_EQ(own.FlagInheritance(FbxPropertyFlags::kDeclared), 1);
    EXPECT_FALSE(own.TestFlag(FbxPropertyFlags::kLockField));
    // Setting one bit of the lock field is enough for TestFlag to answer true for the whole field.
    // It also makes that bit the object's own, so its inheritance turns to 0 while the other
    // object still sees no lock.
    ASSERT_TRUE(own.ChangeFlag(0x100, true));  // one lock bit
    EXPECT_TRUE(own.TestFlag(FbxPropertyFlags::kLockField));
    EXPECT_EQ(own.FlagInheritance(0x100), 0);
    EXPECT_TRUE(own.IsFlagOwn(0x100));
    EXPECT_FALSE(In(second, size).TestFlag(FbxPropertyFlags::kLockField));

    struct Case {
        const char* letters;
        std::uint32_t bits;
    };
    // L and M each fill a field of four bits, at bit 7 and at bit 11, from the digit that follows:
    // "L9" gives 9 << 7 = 0x480, and 'a' to 'e' go on from 10 to 14. With no digit, or with
    // another character such as 'x', the field is filled whole: 15 << 7 = 0x780. The last case
    // adds up to 0x36 + 0x100 + 0x2000 = 0x2136.
    const Case cases[] = {
        {"", 0},
        {"A", 0x2},
        {"A+", 0x6},
        {"AU", 0x12},
        {"H", 0x20},
        {"L", 0x780},
        {"L1", 0x80},
        {"L9", 9u << 7},
        {"La", 10u << 7},
        {"Le", 14u << 7},
        {"Lx", 0x780},
        {"M3", 3u << 11},
        {"M", 0x7800},
        {"A+UHL2M4", 0x2 | 0x4 | 0x10 | 0x20 | (2u << 7) | (4u << 11)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FbxPropertyRef::FlagsFromLetters(c.letters), c.bits) << c.letters;
    }
}

TEST_F(PropertyRefTest, EnumTextsAndLimits) {
    const FbxPropertyRef own = In(first, mode);
    // The result is the index of the new text, or -1 when the list already has the text or the
    // property is not an enum.
    EXPECT_EQ(own.AddEnumValue("Off"), 0);
    EXPECT_EQ(own.AddEnumValue("On"), 1);
    EXPECT_EQ(own.AddEnumValue("Auto"), 2);
    EXPECT_EQ(own.AddEnumValue("On"), -1);
    EXPECT_EQ(In(first, size).AddEnumValue("On"), -1);
    // Texts added through the first object are counted through the second, because the list is
    // that of the declaration both inherit.
    EXPECT_EQ(In(second, mode).EnumCount(), 3);
    // An index past the end appends when inserting but is refused when setting. The list runs from
    // Off, On, Auto, Last over Zero, On, Auto, Last to Zero, Auto, Last, since the texts after a
    // removed one move down.
    EXPECT_TRUE(own.InsertEnumValue(99, "Last"));
    EXPECT_TRUE(own.SetEnumValue(0, "Zero"));
    EXPECT_FALSE(own.SetEnumValue(9, "None"));
    EXPECT_TRUE(own.RemoveEnumValue(1));
    EXPECT_STREQ(own.EnumValue(0), "Zero");
    EXPECT_STREQ(own.EnumValue(1), "Auto");
    EXPECT_STREQ(own.EnumValue(2), "Last");
    EXPECT_EQ(own.EnumValue(3), nullptr);

    EXPECT_FALSE(In(first, text).StoreMinimum(1.0));
    EXPECT_FALSE(In(first, text).IsLimitable());
    EXPECT_TRUE(own.StoreMinimum(2.7));
    EXPECT_TRUE(own.HasMinimum());
    EXPECT_EQ(own.Minimum(), 2.0);  // kept as the property's integer
    EXPECT_FALSE(own.HasMaximum());
    // A missing limit reads as 0, so only HasMaximum tells it from a limit of 0.
    EXPECT_EQ(own.Maximum(), 0.0);
    // Limits are shared like the enum texts: the range stored through the second object is read
    // through the first.
    EXPECT_TRUE(In(second, size).StoreRange(-1.0, 4.0));
    EXPECT_EQ(In(first, size).Maximum(), 4.0);
}

TEST_F(PropertyRefTest, AddEnumValuesAppendsOnlyTheTextsTheListLacks) {
    // The list before, the texts added, the list after.
    struct Case {
        std::vector<const char*> before;
        std::vector<const char*> added;
        std::vector<const char*> after;
    };
    // Texts already held keep their place, whatever the order of the added ones: On, Off stays as
    // it is and only Auto goes behind it. A different text at the same index is not overwritten,
    // so Other keeps index 1 and On lands at 2.
    const Case cases[] = {
        {{}, {"Off", "On"}, {"Off", "On"}},
        {{"Off", "On"}, {"Off", "On"}, {"Off", "On"}},
        {{"Off", "On", "Auto"}, {"Off", "On"}, {"Off", "On", "Auto"}},
        {{"Off", "On"}, {"Off", "On", "Auto"}, {"Off", "On", "Auto"}},
        {{"On", "Off"}, {"Off", "On", "Auto"}, {"On", "Off", "Auto"}},
        {{"Off", "Other"}, {"Off", "On"}, {"Off", "Other", "On"}},
        {{"Off"}, {}, {"Off"}},
    };
    for (const Case& c : cases) {
        // Each case gets a store of its own, as texts left from the case before would change the
        // result. The store has no owner here, so the test destroys it at the end of the round.
        FbxPropertyStore* store = FbxPropertyStore::MakeRoot("Enums", 0);
        ASSERT_NE(store, nullptr);
        const FbxPropertyRef property =
            FbxPropertyRef(store, 0).CreateChild("Mode", Type("Enum"), nullptr);
        for (const char* text : c.before) property.AddEnumValue(text);
        std::vector<const char*> added = c.added;
        // The texts are passed without a count, so the nullptr is what ends the list; with nothing
        // to add, the array holds just that.
        added.push_back(nullptr);
        property.AddEnumValues(added.data());
        ASSERT_EQ(property.EnumCount(), static_cast<int>(c.after.size()));
        for (int i = 0; i < property.EnumCount(); ++i) {
            EXPECT_STREQ(property.EnumValue(i), c.after[static_cast<std::size_t>(i)]);
        }
        FbxPropertyStore::Destroy(store);
    }
    // A property of another kind takes no text.
    const char* const texts[] = {"Off", nullptr};
    In(first, size).AddEnumValues(texts);
    EXPECT_EQ(In(first, size).EnumCount(), 0);
}

TEST_F(PropertyRefTest, OwnerIsAskedAndTold) {
    const FbxPropertyRef own = In(first, size);
    ASSERT_TRUE(own.SetDouble(3.0));
    // The owner is asked before the write, event 0, and told after it, event 1. A read only asks,
    // event 2.
    EXPECT_EQ(first->propertyEvents, (std::vector<int>{0, 1}));
    EXPECT_EQ(first->lastProperty, own);
    first->propertyEvents.clear();
    EXPECT_EQ(own.GetDouble(), 3.0);
    EXPECT_EQ(first->propertyEvents, (std::vector<int>{2}));

    // A write equal to the stored value is not announced.
    first->propertyEvents.clear();
    // Inner reads 0 from the start, so writing 0 changes nothing. The owner is still asked, but
    // the result is false and no event 1 follows; false can therefore mean "unchanged" as well as
    // "refused".
    EXPECT_FALSE(In(first, inner).SetInteger(0));
    EXPECT_EQ(first->propertyEvents, (std::vector<int>{0}));

    // A refused set leaves the value; a refused read gives the zero value.
    first->refusedPropertyEvent = FbxPropertyRef::kAskBeforeSet;
    EXPECT_FALSE(own.SetDouble(8.0));
    first->refusedPropertyEvent = FbxPropertyRef::kAskBeforeGet;
    EXPECT_EQ(own.GetDouble(), 0.0);
    // -1 matches no event, so nothing is refused any more. The 3.0 read next shows that the
    // refused 8.0 was not stored and that the 0.0 came from the refused read, not from the
    // property.
    first->refusedPropertyEvent = -1;
    EXPECT_EQ(own.GetDouble(), 3.0);

    // Before the object is complete nobody is asked.
    first->ModifyObjectFlag(FbxObject::kFlagCreated, false);
    first->propertyEvents.clear();
    // The refusal is switched on although it must have no effect: the write passes because an
    // object without the created flag is not consulted.
    first->refusedPropertyEvent = FbxPropertyRef::kAskBeforeSet;
    EXPECT_TRUE(own.SetDouble(5.0));
    EXPECT_TRUE(first->propertyEvents.empty());
}

// Every accessor pair on a property of its own kind: the zero value first,
// then the value set read back.
TEST_F(PropertyRefTest, TypedAccessorsOfEveryKind) {
    struct Case {
        // Serves as the type to look up and as the name of the property made for the case.
        const char* type;
        std::function<bool(const FbxPropertyRef&)> isZero;
        std::function<bool(const FbxPropertyRef&)> set;
        std::function<bool(const FbxPropertyRef&)> isSet;
    };
    FbxAffine4 matrix;
    matrix.Element(3, 0) = 5.0;
    const FbxByteBlock blob = FbxByteBlock::FromBytes("abc", 3);
    const FbxDistanceValue distance(2.5f, "m");
    const FbxDateTimeValue date = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
    // Several values would not survive a narrower or signed path: 200 is beyond a signed byte,
    // 60000 beyond a signed 16-bit integer, 4000000000 beyond a signed 32-bit one, -5000000000
    // needs more than 32 bits, and 1 << 63 is above the largest signed 64-bit integer. The
    // fractions 0.25 and -1.5 are exact in binary, so comparing with == is sound.
    const Case cases[] = {
        {"Byte", [](auto& p) { return p.GetByte() == 0; }, [](auto& p) { return p.SetByte(-5); },
         [](auto& p) { return p.GetByte() == -5; }},
        {"UByte", [](auto& p) { return p.GetUByte() == 0; },
         [](auto& p) { return p.SetUByte(200); }, [](auto& p) { return p.GetUByte() == 200; }},
        {"Short", [](auto& p) { return p.GetShort() == 0; },
         [](auto& p) { return p.SetShort(-300); }, [](auto& p) { return p.GetShort() == -300; }},
        {"UShort", [](auto& p) { return p.GetUShort() == 0; },
         [](auto& p) { return p.SetUShort(60000); },
         [](auto& p) { return p.GetUShort() == 60000; }},
        {"UInteger", [](auto& p) { return p.GetUInteger() == 0; },
         [](auto& p) { return p.SetUInteger(4000000000u); },
         [](auto& p) { return p.GetUInteger() == 4000000000u; }},
        {"LongLong", [](auto& p) { return p.GetLongLong() == 0; },
         [](auto& p) { return p.SetLongLong(-5000000000LL); },
         [](auto& p) { return p.GetLongLong() == -5000000000LL; }},
        {"ULongLong", [](auto& p) { return p.GetULongLong() == 0; },
         [](auto& p) { return p.SetULongLong(1ULL << 63); },
         [](auto& p) { return p.GetULongLong() == 1ULL << 63; }},
        {"HalfFloat", [](auto& p) { return p.GetHalf().Bits() == 0; },
         [](auto& p) { return p.SetHalf(FbxHalfValue::FromBits(0x3c00)); },
         [](auto& p) { return p.GetHalf().Bits() == 0x3c00; }},
        {"Bool", [](auto& p) { return !p.GetBool(); }, [](auto& p) { return p.SetBool(true); },
         [](auto& p) { return p.GetBool(); }},
        {"Integer", [](auto& p) { return p.GetInteger() == 0; },
         [](auto& p) { return p.SetInteger(-7); }, [](auto& p) { return p.GetInteger() == -7; }},
        {"Enum", [](auto& p) { return p.GetInteger() == 0; },
         [](auto& p) { return p.SetInteger(2); }, [](auto& p) { return p.GetInteger() == 2; }},
        {"Float", [](auto& p) { return p.GetFloat() == 0.0f; },
         [](auto& p) { return p.SetFloat(0.25f); }, [](auto& p) { return p.GetFloat() == 0.25f; }},
        {"Number", [](auto& p) { return p.GetDouble() == 0.0; },
         [](auto& p) { return p.SetDouble(-1.5); }, [](auto& p) { return p.GetDouble() == -1.5; }},
        {"Vector2", [](auto& p) { return p.GetVec2() == FbxVec2(); },
         [](auto& p) { return p.SetVec2(FbxVec2(1, 2)); },
         [](auto& p) { return p.GetVec2() == FbxVec2(1, 2); }},
        {"Vector", [](auto& p) { return p.GetVec3() == FbxVec3(); },
         [](auto& p) { return p.SetVec3(FbxVec3(1, 2, 3)); },
         [](auto& p) { return p.GetVec3() == FbxVec3(1, 2, 3); }},
        {"Vector4", [](auto& p) { return p.GetVec4()[0] == 0.0 && p.GetVec4()[3] == 0.0; },
         [](auto& p) { return p.SetVec4(FbxVec4(1, 2, 3, 4)); },
         [](auto& p) {
             const FbxVec4 v = p.GetVec4();
             return v[0] == 1 && v[1] == 2 && v[2] == 3 && v[3] == 4;
         }},
        {"Matrix", [](auto& p) { return p.GetMatrix().Element(0, 0) == 0.0; },
         [&](auto& p) { return p.SetMatrix(matrix); },
         [&](auto& p) { return p.GetMatrix() == matrix; }},
        {"KString", [](auto& p) { return p.GetString().IsBlank(); },
         [](auto& p) { return p.SetString("text"); },
         [](auto& p) { return p.GetString() == "text"; }},
        {"Time", [](auto& p) { return p.GetTime() == FbxTimeValue(); },
         [](auto& p) { return p.SetTime(FbxTimeValue(12345)); },
         [](auto& p) { return p.GetTime() == FbxTimeValue(12345); }},
        {"Blob", [](auto& p) { return p.GetBlob().Size() == 0; },
         [&](auto& p) { return p.SetBlob(blob); }, [&](auto& p) { return p.GetBlob() == blob; }},
        {"Distance", [](auto& p) { return p.GetDistance() == FbxDistanceValue(); },
         [&](auto& p) { return p.SetDistance(distance); },
         [&](auto& p) { return p.GetDistance() == distance; }},
        {"DateTime", [](auto& p) { return p.GetDateTime() == FbxDateTimeValue(); },
         [&](auto& p) { return p.SetDateTime(date); },
         [&](auto& p) { return p.GetDateTime() == date; }},
    };
    const FbxPropertyRef root = first->Root();
    for (const Case& c : cases) {
        const FbxPropertyRef property = root.CreateChild(c.type, Type(c.type), nullptr);
        ASSERT_TRUE(property.IsUsable()) << c.type;
        EXPECT_TRUE(c.isZero(property)) << c.type;
        // The zero value has to be read before this step. The value set must also differ from it,
        // since a write equal to the stored value returns false.
        EXPECT_TRUE(c.set(property)) << c.type;
        EXPECT_TRUE(c.isSet(property)) << c.type;
    }
}

// Reads and writes of another kind go through the conversion.
TEST_F(PropertyRefTest, TypedAccessorsConvert) {
    const FbxPropertyRef root = first->Root();
    const FbxPropertyRef vector = root.CreateChild("V", Type("Vector"), nullptr);
    // A single number written to a vector fills all three components.
    ASSERT_TRUE(vector.SetDouble(2.5));
    EXPECT_EQ(vector.GetVec3(), FbxVec3(2.5, 2.5, 2.5));
    double into[3] = {0, 0, 0};
    vector.GetVec3Into(into);
    EXPECT_EQ(into[0], 2.5);
    EXPECT_EQ(into[2], 2.5);
    vector.GetVec3Into(nullptr);  // no buffer: nothing written
    EXPECT_EQ(vector.GetDouble(), 2.5);
    EXPECT_EQ(vector.GetVec2(), FbxVec2());  // refused: the zero value
    EXPECT_FALSE(vector.SetVec2(FbxVec2(1, 1)));
    const FbxPropertyRef string = root.CreateChild("S", Type("KString"), nullptr);
    // The number is kept as the text "42" and turned back into an integer when read as one.
    ASSERT_TRUE(string.SetInteger(42));
    EXPECT_EQ(string.GetString(), "42");
    EXPECT_EQ(string.GetInteger(), 42);
    const FbxPropertyRef flag = root.CreateChild("B", Type("Bool"), nullptr);
    // A number other than zero becomes true, and the text of a Bool is the word, not a digit.
    ASSERT_TRUE(flag.SetDouble(3.0));
    EXPECT_TRUE(flag.GetBool());
    EXPECT_EQ(flag.GetString(), "true");
    const FbxPropertyRef reference = root.CreateChild("R", Type("object"), nullptr);
    EXPECT_FALSE(reference.SetInteger(1));
    EXPECT_EQ(reference.GetInteger(), 0);
    const FbxPropertyRef single = root.CreateChild("F", Type("Float"), nullptr);
    const FbxPropertyRef number = root.CreateChild("N", Type("Number"), nullptr);
    // Unlike the typed setters, CopyValueFrom does not convert between kinds; CompareAndCopyValues
    // has the same refusal for an integer and a number.
    EXPECT_FALSE(number.CopyValueFrom(single));
}

TEST_F(PropertyRefTest, InheritanceOfValues) {
    const FbxPropertyRef own = In(first, size);
    // 1 means that the value comes from the store this one derives from, 0 that the object has its
    // own.
    EXPECT_EQ(own.ValueInheritState(), 1);
    EXPECT_FALSE(own.IsValueOverridden());
    EXPECT_TRUE(own.IsClassDefault());
    // The template already gives 1.5, so nothing changes and the object gets no value of its own.
    EXPECT_FALSE(own.SetDouble(1.5));
    ASSERT_TRUE(own.SetDouble(2.0));
    EXPECT_EQ(own.ValueInheritState(), 0);
    EXPECT_TRUE(own.IsValueOverridden());
    EXPECT_FALSE(own.IsClassDefault());
    EXPECT_EQ(In(second, size).GetDouble(), 1.5);
    // Writing the inherited value over an own one does not keep an equal copy: the property goes
    // back to inheriting, state 1.
    ASSERT_TRUE(own.SetDouble(1.5));
    EXPECT_EQ(own.ValueInheritState(), 1);
    // The state can also be chosen directly. 0 gives the object a value of its own even where a
    // setter would leave it inheriting, 1 turns back, and other numbers are refused.
    EXPECT_TRUE(own.ChooseValueSource(0));
    EXPECT_EQ(own.ValueInheritState(), 0);
    EXPECT_TRUE(own.ChooseValueSource(1));
    EXPECT_FALSE(own.ChooseValueSource(2));
}

// An object whose store derives from another object's store (a reference
// instance) sees the values of the object it references.
TEST_F(PropertyRefTest, ReferenceInstances) {
    // Makes a chain of three stores: template, first, copy. The copy is local, so it is gone
    // before TearDown deletes the object it derives from.
    ProbeObject copy("copy", first->RootStore());
    EXPECT_TRUE(copy.Root().HasReferencedStore());
    EXPECT_EQ(copy.Root().ReferencedOwner(), first);
    // Deriving from the template alone does not count as a reference, as that store belongs to no
    // object.
    EXPECT_FALSE(first->Root().HasReferencedStore());
    EXPECT_EQ(first->Root().DerivedStoreCount(), 1);
    const FbxPropertyRef mine = In(&copy, size);
    EXPECT_TRUE(mine.IsClassDefault());
    ASSERT_TRUE(In(first, size).SetDouble(4.0));
    EXPECT_EQ(mine.GetDouble(), 4.0);
    EXPECT_EQ(mine.ValueInheritState(), 1);
    // Overridden is measured against the class default, not the nearest store: the copy has no
    // value of its own, yet the 4.0 it inherits from first differs from the template's 1.5.
    EXPECT_TRUE(mine.IsValueOverridden());  // not the class default any more
    EXPECT_FALSE(mine.IsClassDefault());
    ASSERT_TRUE(mine.SetDouble(5.0));
    EXPECT_EQ(In(first, size).GetDouble(), 4.0);
}

TEST_F(PropertyRefTest, CompareAndCopyValues) {
    const FbxPropertyRef number = In(first, size);
    const FbxPropertyRef integer = In(first, inner);
    ASSERT_TRUE(number.SetDouble(1.0));
    ASSERT_TRUE(integer.SetInteger(1));
    // Comparing converts between kinds, so the number 1.0 equals the integer 1, whereas copying
    // between the same two is refused further down.
    EXPECT_TRUE(number.SameValueAs(integer));
    ASSERT_TRUE(integer.SetInteger(2));
    EXPECT_FALSE(number.SameValueAs(integer));
    EXPECT_FALSE(number.CopyValueFrom(integer));  // kinds differ
    EXPECT_EQ(number.GetDouble(), 1.0);
    ASSERT_TRUE(In(second, size).SetDouble(6.0));
    // The kinds agree here, and it does not matter that the two properties belong to different
    // objects.
    EXPECT_TRUE(number.CopyValueFrom(In(second, size)));
    EXPECT_EQ(number.GetDouble(), 6.0);
    EXPECT_FALSE(In(first, group).SameValueAs(In(first, group)));  // kind 0
}

TEST_F(PropertyRefTest, AddChildLikeCopiesTheDeclaration) {
    const FbxPropertyRef model = In(first, mode);
    model.AddEnumValue("Off");
    model.AddEnumValue("On");
    model.SetLabel("Mode label");
    model.StoreRange(0.0, 1.0);
    model.ChangeFlag(FbxPropertyFlags::kHidden | FbxPropertyFlags::kAnimatable, true);
    model.ChangeFlag(0x100, true);
    // Anything but 0 would do: the 0 read from the copy then shows that the value stayed behind.
    ASSERT_TRUE(model.SetInteger(1));

    const FbxPropertyRef copy = second->Root().ChildByName("Group").AddChildLike(model, true);
    ASSERT_TRUE(copy.IsUsable());
    EXPECT_STREQ(copy.NameText(), "Mode");
    EXPECT_EQ(copy.ValueTypeOf(), Type("Enum"));
    EXPECT_STREQ(copy.Label(), "Mode label");
    EXPECT_EQ(copy.EnumCount(), 2);
    EXPECT_EQ(copy.Minimum(), 0.0);
    EXPECT_EQ(copy.Maximum(), 1.0);
    EXPECT_TRUE(copy.TestFlag(FbxPropertyFlags::kHidden));
    EXPECT_TRUE(copy.TestFlag(FbxPropertyFlags::kAnimatable));
    // Of the flags set on the model, hidden and animatable are carried over but the lock bit is
    // not, so a copy of a locked property can be written.
    EXPECT_FALSE(copy.TestFlag(FbxPropertyFlags::kLockField));
    EXPECT_EQ(copy.GetInteger(), 0);  // the value is not copied
    // With true, a second call finds the child made by the first and returns it instead of making
    // a twin.
    EXPECT_EQ(second->Root().ChildByName("Group").AddChildLike(model, true), copy);
    EXPECT_FALSE(FbxPropertyRef().AddChildLike(model, true).IsUsable());
}

TEST_F(PropertyRefTest, Removal) {
    const FbxPropertyRef root = first->Root();
    const FbxPropertyRef extra = root.CreateChild("Extra", Type("Compound"), nullptr);
    const FbxPropertyRef a = extra.CreateChild("A", Type("Integer"), nullptr);
    a.CreateChild("A1", Type("Integer"), nullptr);
    extra.CreateChild("B", Type("Integer"), nullptr);
    // The result is false here although A, A1 and B are gone, so it must not be read as a sign
    // that nothing was removed.
    EXPECT_FALSE(extra.RemoveChildren());
    EXPECT_FALSE(extra.FirstChild().IsUsable());
    // Ids are given out in order, so A1, made straight after A, has the id a.Id() + 1. Its record
    // must go together with its parent's.
    EXPECT_FALSE(first->RootStore()->NearestRecord(a.Id() + 1) != nullptr);

    // The template's properties stay when removed through an object.
    FbxPropertyRef inherited = In(first, group);
    // The handle is cleared by the call, which is why a copy that is not const is used. Looking
    // the path up again still finds the group and its child.
    inherited.RemoveTree();
    EXPECT_FALSE(inherited.IsUsable());
    EXPECT_TRUE(root.DescendantByPath("Group|Inner").IsUsable());
    EXPECT_TRUE(second->Root().DescendantByPath("Group|Inner").IsUsable());
    FbxPropertyRef handle = In(first, size);
    // Removing a property the object only inherits is refused, while Extra below, made in the
    // object's own store, can be removed.
    EXPECT_FALSE(handle.Remove());

    FbxPropertyRef own = extra;
    EXPECT_TRUE(own.Remove());
    EXPECT_FALSE(root.ChildByName("Extra").IsUsable());
}

}  // namespace
}  // namespace rezida::testing
