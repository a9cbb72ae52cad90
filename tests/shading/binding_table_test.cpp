/*
 * Exercises binding tables, the entries they hold and the typed views laid over one side of an
 * entry. An entry pairs a source with a destination, each with its own text and kind, and the
 * boolean in the kind calls picks the side: true for the source, false for the destination. The
 * table tests append and fill entries, then search or copy them, while the view tests work on a
 * bare entry on the stack. Later checks in a test often rely on state left by earlier ones, so the
 * order of steps matters.
 */
#include "shading/implementations/binding_table.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "shading/implementations/binding_entry_view.h"
#include "shading/implementations/binding_operator.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using Kind = FbxBindingEntryKind;

class BindingTableTest : public testing::MediaTest {};

// Gives the two sides different kinds, so that a copy which swapped or merged the sides would fail
// the kind checks.
void Fill(FbxBindingEntry* entry, const char* source, const char* destination) {
    entry->SetSource(source);
    entry->SetEntryKind(Kind::kProperty, true);
    entry->SetDestination(destination);
    entry->SetEntryKind(Kind::kSemantic, false);
}

TEST_F(BindingTableTest, ANewTableAndItsEntries) {
    EXPECT_EQ(FbxBindingTableBase::Create(manager, "abstract"), nullptr);
    FbxBindingTable* table = FbxBindingTable::Create(manager, "table");
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->CodeTagProperty().GetString().Text(), "shader");
    EXPECT_STREQ(table->DescTagProperty().GetString().Text(), "shader");
    for (const FbxPropertyRef& empty :
         {table->TargetNameProperty(), table->TargetTypeProperty(),
          table->CodeAbsoluteUrlProperty(), table->CodeRelativeUrlProperty(),
          table->DescAbsoluteUrlProperty(), table->DescRelativeUrlProperty()}) {
        EXPECT_TRUE(empty.GetString().IsBlank());
    }
    EXPECT_STREQ(table->DescAbsoluteUrlProperty().ValueTypeOf().NameText(), "XRefUrl");
    EXPECT_EQ(FbxBindingTable::CreateIn(nullptr, "t"), nullptr);

    EXPECT_EQ(table->EntryCount(), 0);
    EXPECT_EQ(table->EntryAt(0), nullptr);
    FbxBindingEntry* first = table->AddNewEntry();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Source(), "");
    EXPECT_STREQ(first->Destination(), "");
    EXPECT_STREQ(first->EntryKind(true), Kind::kUnknown);
    EXPECT_STREQ(first->EntryKind(false), Kind::kUnknown);
    EXPECT_EQ(first->UserData(), nullptr);

    // Entries are held apart: earlier pointers survive later appends.
    Fill(first, "Maya|DiffuseTexture", "diffuse");
    // Together with the first entry this makes 21, so index 20 is the last valid one and 21 is
    // just past the end. All of them repeat the first entry's source, so the source search below
    // has 21 candidates.
    for (int i = 0; i < 20; ++i) Fill(table->AddNewEntry(), "Maya|DiffuseTexture", "other");
    EXPECT_EQ(table->EntryAt(0), first);
    EXPECT_EQ(table->EntryCount(), 21);
    EXPECT_EQ(table->EntryAt(-1), nullptr);
    EXPECT_EQ(table->EntryAt(21), nullptr);

    // The earliest entry wins; case counts.
    EXPECT_EQ(table->FindEntryBySource("Maya|DiffuseTexture"), first);
    EXPECT_EQ(table->FindEntryBySource("maya|DiffuseTexture"), nullptr);
    // Entries 1 to 20 share this destination, so the earliest match is at index 1.
    EXPECT_EQ(table->FindEntryByDestination("other"), table->EntryAt(1));
    EXPECT_EQ(table->FindEntryByDestination(nullptr), nullptr);
}

TEST_F(BindingTableTest, CopyReplacesTheEntriesAndClearsUserData) {
    FbxBindingTable* from = FbxBindingTable::Create(manager, "from");
    FbxBindingTable* to = FbxBindingTable::Create(manager, "to");
    int marker = 0;
    for (const char* name : {"a", "b"}) {
        FbxBindingEntry* entry = from->AddNewEntry();
        Fill(entry, name, name);
        entry->SetUserData(&marker);
    }
    // Three old entries against two incoming ones: appending would leave five and overwriting in
    // place would leave three, so a count of two shows that the old entries were dropped.
    for (int i = 0; i < 3; ++i) Fill(to->AddNewEntry(), "old", "old");
    (void)from->TargetNameProperty().SetString("root");

    to->CopyFromPeer(*from);
    ASSERT_EQ(to->EntryCount(), 2);
    EXPECT_STREQ(to->TargetNameProperty().GetString().Text(), "root");
    for (int i = 0; i < 2; ++i) {
        const FbxBindingEntry* copy = to->EntryAt(i);
        const FbxBindingEntry* original = from->EntryAt(i);
        // Entries are duplicated, not shared between tables. The user data pointer is the one part
        // left behind: null in the copy, untouched in the original.
        EXPECT_NE(copy, original);
        EXPECT_STREQ(copy->Source(), original->Source());
        EXPECT_STREQ(copy->Destination(), original->Destination());
        EXPECT_STREQ(copy->EntryKind(true), Kind::kProperty);
        EXPECT_STREQ(copy->EntryKind(false), Kind::kSemantic);
        EXPECT_EQ(copy->UserData(), nullptr);
        EXPECT_EQ(original->UserData(), &marker);
    }
    EXPECT_EQ(to->FindEntryBySource("old"), nullptr);

    // Only from another object of the same class.
    FbxBindingOperator* op = FbxBindingOperator::Create(manager, "op");
    to->CopyFromPeer(*op);
    // Copying a table onto itself must not clear the entries it is about to read.
    to->CopyFromPeer(*to);
    EXPECT_EQ(to->EntryCount(), 2);
}

TEST_F(BindingTableTest, CopyThatRunsOutOfMemoryKeepsTheEntries) {
    FbxBindingTable* from = FbxBindingTable::Create(manager, "from");
    // Filled before the runs with failing allocations start, so the source is complete in each of
    // them.
    for (int i = 0; i < 3; ++i) Fill(from->AddNewEntry(), "new", "new");
    testing::ForEachFailedAllocation([&] {
        FbxBindingTable* to = FbxBindingTable::Create(manager, "to");
        // Creating the table can itself be what fails; this return leaves only the lambda, and
        // there is nothing to dispose yet.
        if (to == nullptr) return;
        FbxBindingEntry* old = to->AddNewEntry();
        if (old != nullptr) {
            Fill(old, "old", "old");
            to->CopyFromPeer(*from);
            // Either the table's own entry or all three copies, never a mix.
            if (to->EntryCount() == 1) {
                // One old entry against three new ones lets the count alone tell the outcomes
                // apart; 2 or 4 would mean a partial or appended copy.
                EXPECT_STREQ(to->EntryAt(0)->Source(), "old");
            } else {
                EXPECT_EQ(to->EntryCount(), 3);
            }
        }
        to->Dispose();
    });
}

TEST_F(BindingTableTest, TextViewsReadAndWriteOnlyTheirKind) {
    FbxBindingEntry entry;
    entry.SetSource("Op1");
    entry.SetEntryKind(Kind::kOperator, true);

    // The arguments are the entry, the side and the create flag. Without that flag a view whose
    // kind differs from the side's reads as blank and drops writes.
    FbxPropertyEntryView property(&entry, true, false);
    EXPECT_FALSE(property.IsKindOf());
    EXPECT_TRUE(property.Text().IsBlank());
    property.SetText("ignored");
    EXPECT_STREQ(entry.Source(), "Op1");

    FbxOperatorEntryView op(&entry, true, false);
    EXPECT_TRUE(op.IsKindOf());
    EXPECT_STREQ(op.Text().Text(), "Op1");

    // The create flag gives the side the view's kind, leaving its text.
    FbxPropertyEntryView taking(&entry, true, true);
    EXPECT_STREQ(entry.EntryKind(true), Kind::kProperty);
    EXPECT_STREQ(entry.Source(), "Op1");
    // The same kind of view that was ignored above can write now, because its constructor changed
    // the side's kind to match.
    taking.SetText("Maya|Color");
    EXPECT_STREQ(entry.Source(), "Maya|Color");
    EXPECT_STREQ(entry.EntryKind(false), Kind::kUnknown);

    // Constructed only for its effect: the base view's own kind is the unknown one, so the create
    // flag resets the side to it.
    const FbxBindingEntryView unknown(&entry, true, true);
    EXPECT_STREQ(entry.EntryKind(true), Kind::kUnknown);
    // A view over no entry is allowed: it matches no kind, cannot apply its own and reads as
    // blank, even with the create flag set.
    FbxConstantEntryView none(nullptr, true, true);
    EXPECT_FALSE(none.IsKindOf());
    EXPECT_FALSE(none.ApplyKind());
    EXPECT_TRUE(none.Text().IsBlank());
    // The kind name belongs to the view's class, not to the entry, whose destination side is still
    // unknown here.
    EXPECT_STREQ(FbxBindingsEntryView(&entry, false, false).KindName(), Kind::kBindings);
}

TEST_F(BindingTableTest, SemanticNamesAndIndexes) {
    struct Case {
        const char* text;
        const char* name;
        int index;
    };
    // Only the last run of digits is split off, so TEX1COORD2 gives TEX1COORD and 2. Text that is
    // all digits stays whole, and so does A1, where one character would remain, while NX is long
    // enough to be split. An index too large for an int stops at 2147483647.
    const Case cases[] = {
        {"TEXCOORD1", "TEXCOORD", 1},
        {"TEXCOORD12", "TEXCOORD", 12},
        {"DIFFUSE", "DIFFUSE", 0},
        {"A1", "A1", 0},
        {"123", "123", 0},
        {"", "", 0},
        {"TEX1COORD2", "TEX1COORD", 2},
        {"NX99999999999999", "NX", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FbxBindingEntry entry;
        FbxSemanticEntryView view(&entry, false, true);
        view.SetText(c.text);
        EXPECT_STREQ(entry.EntryKind(false), Kind::kSemantic);
        // True asks for the text as stored, false for the name without its index.
        EXPECT_STREQ(view.SemanticName(true).Text(), c.text);
        EXPECT_STREQ(view.SemanticName(false).Text(), c.name);
        EXPECT_EQ(view.SemanticIndex(), c.index);
    }
    // A semantic view writes whatever the side's kind.
    FbxBindingEntry entry;
    // Created without the flag, so the kind stays unknown; a property view in the same position
    // would have dropped the text.
    FbxSemanticEntryView view(&entry, true, false);
    view.SetText("COLOR0");
    EXPECT_STREQ(entry.Source(), "COLOR0");
    EXPECT_STREQ(entry.EntryKind(true), Kind::kUnknown);
}

}  // namespace
}  // namespace rezida
