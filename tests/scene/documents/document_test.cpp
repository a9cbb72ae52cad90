/*
 * Tests documents: their members, anim stacks and take records, nesting, the information object,
 * reference copies and copying. Stacks are members found by name, while take records sit in a list
 * of the document's own; SetTakeRecord writes to both, so a stack of that name has to exist first.
 * An open FbxTakeBatch must give the same answers as a plain search, whatever changes meanwhile.
 * Nested documents are linked as owner and member, and the walks up to the outermost owner rely on
 * those links having no loop. The last tests repeat creation and copying while allocations fail.
 */
#include "scene/documents/document.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "foundation/threads/offload_peripheral.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/document_info.h"
#include "scene/documents/take_record.h"
#include "scene_test_support.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::SceneTest;
using testing::TestNode;

class DocumentTest : public SceneTest {
protected:
    // The four times differ by one tick each, so a swapped pair shows up. A base of 10 gives local
    // 11 to 12 and reference 13 to 14, and a different base for each take keeps takes apart.
    static FbxTakeRecord Take(const char* name, const char* description, std::int64_t base) {
        FbxTakeRecord record;
        record.name = name;
        record.importName = name;
        record.description = description;
        record.localStart = FbxTimeValue(base + 1);
        record.localStop = FbxTimeValue(base + 2);
        record.referenceStart = FbxTimeValue(base + 3);
        record.referenceStop = FbxTimeValue(base + 4);
        return record;
    }
    // Finds the first stack member with exactly this name by searching the document. A miss gives
    // null, which dynamic_cast passes through.
    static FbxAnimStack* Stack(FbxDocument* document, const char* name) {
        return dynamic_cast<FbxAnimStack*>(document->FindMember(
            FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId()), name));
    }
};

TEST_F(DocumentTest, ANewDocument) {
    const int objects = manager->CountObjects();
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    ASSERT_NE(document, nullptr);
    // The information object belongs to the document alone.
    ASSERT_NE(document->DocumentInfo(), nullptr);
    EXPECT_STREQ(document->DocumentInfo()->NameText(), "");
    // The count is the same as before the creation, so neither the new document nor its
    // information object shows up in CountObjects.
    EXPECT_EQ(manager->CountObjects(), objects);
    EXPECT_EQ(document->TakeRecordCount(), 0);
    EXPECT_EQ(document->ContentStore(), nullptr);
    EXPECT_STREQ(document->activeAnimStackName.GetString().Text(), "");
    EXPECT_EQ(document->sourceObject.CountSourceObjects(), 0);
    EXPECT_TRUE(document->activeAnimStackName.TestFlag(FbxPropertyFlags::kDeclared));
    EXPECT_EQ(document->MemberCount(), 0);
}

TEST_F(DocumentTest, ADocumentRefusesTheSameMemberTwice) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    auto* node = Make<TestNode>("N");
    EXPECT_TRUE(document->AddMember(node));
    // A document refuses a repeated add, unlike a plain collection, which would hold the node
    // twice.
    EXPECT_FALSE(document->AddMember(node));
    EXPECT_EQ(document->MemberCount(), 1);
}

TEST_F(DocumentTest, StacksAndTakeRecords) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    const FbxTakeRecord take = Take("Take 001", "walk", 0);
    // No stack of that name yet: nothing is stored.
    EXPECT_FALSE(document->SetTakeRecord(take));
    EXPECT_EQ(document->TakeRecordCount(), 0);

    // Starts out as an error, so that code 0 afterwards shows that MakeAnimStack really wrote its
    // success.
    FbxResult result(FbxResult::kUnknownError);
    ASSERT_TRUE(document->MakeAnimStack("Take 001", &result));
    EXPECT_EQ(result.Code(), 0);
    FbxAnimStack* stack = Stack(document, "Take 001");
    ASSERT_NE(stack, nullptr);
    // Making a stack also makes a first layer, "Layer0". The layer is a member of both the
    // document and the stack, so it can be reached from either.
    auto* layer = document->MemberOfAt<FbxAnimLayer>(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->NameText(), "Layer0");
    EXPECT_TRUE(stack->HoldsMember(layer));

    ASSERT_TRUE(document->SetTakeRecord(take));
    ASSERT_EQ(document->TakeRecordCount(), 1);
    // Besides storing the record, SetTakeRecord carries its description and both time spans over
    // to the stack. With base 0 these are ticks 1 to 2 and 3 to 4.
    EXPECT_STREQ(stack->description.GetString().Text(), "walk");
    EXPECT_EQ(stack->LocalTimeSpan().Start().Ticks(), 1);
    EXPECT_EQ(stack->LocalTimeSpan().Stop().Ticks(), 2);
    EXPECT_EQ(stack->ReferenceTimeSpan().Start().Ticks(), 3);
    EXPECT_EQ(stack->ReferenceTimeSpan().Stop().Ticks(), 4);

    // Storing again overwrites the record in place.
    ASSERT_TRUE(document->MakeAnimStack("Take 002"));
    ASSERT_TRUE(document->SetTakeRecord(Take("Take 002", "run", 10)));
    // Held across the next call to show that the record keeps its address when it is overwritten.
    // Base 100 then gives a local stop of 102 here and a reference stop of 104 on the stack, and
    // the count stays at 2.
    FbxTakeRecord* first = document->TakeRecordAt(0);
    ASSERT_TRUE(document->SetTakeRecord(Take("Take 001", "jog", 100)));
    EXPECT_EQ(document->TakeRecordCount(), 2);
    EXPECT_EQ(document->TakeRecordAt(0), first);
    EXPECT_STREQ(first->description.Text(), "jog");
    EXPECT_EQ(first->localStop.Ticks(), 102);
    EXPECT_EQ(document->TakeRecordByName("Take 002"), document->TakeRecordAt(1));
    // Names of take records are matched with regard to case.
    EXPECT_EQ(document->TakeRecordByName("take 002"), nullptr);
    EXPECT_STREQ(stack->description.GetString().Text(), "jog");
    EXPECT_EQ(stack->ReferenceTimeSpan().Stop().Ticks(), 104);
}

TEST_F(DocumentTest, ADuplicateStackNameIsRefused) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    ASSERT_TRUE(document->MakeAnimStack("Take 001"));
    FbxResult result;
    EXPECT_FALSE(document->MakeAnimStack("Take 001", &result));
    EXPECT_EQ(result.Code(), 1);
    EXPECT_STREQ(result.Message(), "An AnimStack with this name already exists: Take 001");
    // The refusal comes without side effects: there is still one stack and one layer, so no stray
    // layer is left from the second call.
    EXPECT_EQ(document->MemberCountOf<FbxAnimStack>(), 1);
    EXPECT_EQ(document->MemberCountOf<FbxAnimLayer>(), 1);
}

TEST_F(DocumentTest, ATakeBatchFindsTheStacksAndRecordsASearchFinds) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    // The names run from S0 to S299, so "S300" further down is a name without a stack.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(document->MakeAnimStack(("S" + std::to_string(i)).c_str()));
    }
    // Readers make stacks directly: a name can repeat, the first one wins.
    FbxAnimStack* firstDup = FbxAnimStack::CreateIn(document, "Dup");
    FbxAnimStack* secondDup = FbxAnimStack::CreateIn(document, "Dup");
    ASSERT_NE(secondDup, nullptr);
    // Reads the description through a fresh member search, which checks what the batch found by a
    // separate route. The text "none" keeps a missing stack apart from one with an empty
    // description.
    const auto described = [&](const char* name) {
        FbxAnimStack* stack = Stack(document, name);
        return stack != nullptr ? std::string(stack->description.GetString().Text()) : "none";
    };
    {
        // The batch stays open until the closing brace of this block, so the block's extent
        // decides which calls run inside it.
        const FbxTakeBatch batch(*document);
        // Steps of 7 store 43 records, from S0 to S294. S7, S14, S21 and S28 therefore have
        // records, while S20 and S299 have none yet.
        for (int i = 0; i < 300; i += 7) {
            const std::string name = "S" + std::to_string(i);
            ASSERT_TRUE(document->SetTakeRecord(Take(name.c_str(), name.c_str(), i)));
            EXPECT_EQ(described(name.c_str()), name);
        }
        ASSERT_TRUE(document->SetTakeRecord(Take("Dup", "first", 0)));
        EXPECT_STREQ(firstDup->description.GetString().Text(), "first");
        EXPECT_STREQ(secondDup->description.GetString().Text(), "");
        EXPECT_FALSE(document->SetTakeRecord(Take("S300", "", 0)));

        // Added, removed and renamed while the batch is open.
        ASSERT_TRUE(document->MakeAnimStack("Late"));
        EXPECT_TRUE(document->SetTakeRecord(Take("Late", "late", 0)));
        EXPECT_EQ(described("Late"), "late");
        // Dropping S14 shifts the members behind it. S299 is stored right after to show that
        // stacks further back are still matched to the right name.
        ASSERT_TRUE(document->DropAnimStack("S14"));
        EXPECT_FALSE(document->SetTakeRecord(Take("S14", "gone", 0)));
        EXPECT_TRUE(document->SetTakeRecord(Take("S299", "after", 0)));
        EXPECT_EQ(described("S299"), "after");
        // With the first "Dup" gone, the name must lead to the second one and not to the destroyed
        // stack. The existing record is overwritten, which is why it reads "second" below.
        firstDup->Dispose(false);
        EXPECT_TRUE(document->SetTakeRecord(Take("Dup", "second", 0)));
        EXPECT_STREQ(secondDup->description.GetString().Text(), "second");
        // A rename counts at once, even inside the batch: the old name finds no stack any more and
        // the new one does.
        Stack(document, "S20")->Rename("S20b");
        EXPECT_FALSE(document->SetTakeRecord(Take("S20", "old name", 0)));
        EXPECT_TRUE(document->SetTakeRecord(Take("S20b", "new name", 0)));
        EXPECT_EQ(described("S20b"), "new name");

        FbxTakeRecord* record = document->TakeRecordByName("S7");
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->description.Text(), "S7");
        // The lookup takes a plain text or an FbxCharString, and both forms must lead to the same
        // record.
        EXPECT_EQ(document->TakeRecordByName("Dup"),
                  document->TakeRecordByName(FbxCharString("Dup")));
        EXPECT_STREQ(document->TakeRecordByName("Dup")->description.Text(), "second");
        // A record outlives its stack.
        EXPECT_NE(document->TakeRecordByName("S14"), nullptr);
    }
    // Closed: names changed since are found by search.
    Stack(document, "S21")->Rename("S0");
    EXPECT_TRUE(document->SetTakeRecord(Take("S0", "again", 0)));
    EXPECT_STREQ(document->TakeRecordByName("S0")->description.Text(), "again");
    EXPECT_EQ(described("S0"), "again");
    {
        const FbxTakeBatch batch(*document);
        // S28 becomes a second "S1" while the batch is open. The original stands earlier in member
        // order, so it has to keep the name.
        Stack(document, "S28")->Rename("S1");
        // The first "S1" stays the one found, after a batch reopened.
        EXPECT_TRUE(document->SetTakeRecord(Take("S1", "one", 0)));
        EXPECT_EQ(described("S1"), "one");
        // Clearing inside the batch must also drop whatever the batch knows about records, or a
        // lookup would return one that is gone. The stack "S0" is still there, so its record can
        // be stored again and is then the only one.
        document->ClearTakeRecords();
        EXPECT_EQ(document->TakeRecordByName("S0"), nullptr);
        EXPECT_TRUE(document->SetTakeRecord(Take("S0", "cleared", 0)));
        EXPECT_EQ(document->TakeRecordCount(), 1);
        EXPECT_STREQ(document->TakeRecordByName("S0")->description.Text(), "cleared");
    }
}

TEST_F(DocumentTest, StackNamesAndTheActiveStack) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    for (const char* name : {"Walk", "Run", "Jump"}) ASSERT_TRUE(document->MakeAnimStack(name));
    EXPECT_TRUE(document->HasAnimStackNamed("Run"));
    EXPECT_FALSE(document->HasAnimStackNamed("run"));

    FbxDynArray<FbxCharString*> names;
    // What the list held before is replaced.
    ASSERT_TRUE(names.Append(FbxNew<FbxCharString>("stale")));
    document->ListAnimStackNames(names);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_STREQ(names[0]->Text(), "Walk");
    EXPECT_STREQ(names[2]->Text(), "Jump");

    EXPECT_TRUE(document->DropAnimStack("Run"));
    EXPECT_FALSE(document->DropAnimStack("Run"));
    // The list is used again without emptying it first, since each call replaces its content. The
    // last set of names belongs to the caller, who deletes it below.
    document->ListAnimStackNames(names);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_STREQ(names[1]->Text(), "Jump");
    names.DeleteOwnedStrings();

    const FbxCharString active("Jump");
    EXPECT_TRUE(document->activeAnimStackName.WriteValue(&active, FbxValueKind::kKString, true));
    EXPECT_STREQ(document->activeAnimStackName.GetString().Text(), "Jump");
}

TEST_F(DocumentTest, QualifiedNamesOfNestedDocuments) {
    FbxDocument* top = FbxDocument::Create(manager, "Top");
    FbxDocument* middle = FbxDocument::CreateIn(top, "Mid");
    FbxDocument* doc = FbxDocument::CreateIn(middle, "ns:Doc");
    ASSERT_NE(doc, nullptr);
    // The namespace prefix is left out of the qualified name: "ns:Doc" appears as "Doc" at the end
    // of "Top::Mid::Doc".
    doc->SetNameSpace("ns");
    EXPECT_STREQ(top->QualifiedName().Text(), "Top");
    EXPECT_STREQ(doc->QualifiedName().Text(), "Top::Mid::Doc");

    FbxDocument* direct = FbxDocument::CreateIn(top, "Doc");
    EXPECT_STREQ(direct->QualifiedName().Text(), "Top::Doc");

    FbxDynArray<FbxDocument*> chain;
    // The chain runs from the outermost owner down to the document itself: Top, Mid, Doc. The
    // second call starts the list anew, so Top alone gives a count of 1.
    FbxDocument::CollectOwnerChain(doc, chain, true);
    ASSERT_EQ(chain.Count(), 3);
    EXPECT_EQ(chain[0], top);
    EXPECT_EQ(chain[2], doc);
    FbxDocument::CollectOwnerChain(top, chain, true);
    EXPECT_EQ(chain.Count(), 1);
}

// A document never becomes its own owner, directly or through others, from
// either end of the connection and whichever of its owners is first: the
// walks up to the outermost document end.
TEST_F(DocumentTest, ADocumentNeverOwnsItsOwner) {
    FbxDocument* a = FbxDocument::Create(manager, "A");
    FbxDocument* b = FbxDocument::CreateIn(a, "B");
    FbxDocument* c = FbxDocument::CreateIn(b, "C");
    FbxDocument* y = FbxDocument::Create(manager, "Y");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(y, nullptr);
    // Linking through the root property makes the connection directly, so the refusals are tested
    // on the connection itself and not on AddMember.
    const auto root = [](FbxDocument* d) { return FbxPropertyRef::RootOf(d); };
    // These three links would each close a loop: A inside B, A inside C by way of B, and the same
    // link made from A's side.
    ASSERT_FALSE(root(b).LinkSourceObject(a));
    ASSERT_FALSE(root(c).LinkSourceObject(a));
    ASSERT_FALSE(root(a).LinkDestinationObject(c));
    // B is also held by Y, after A (made from B's side, which keeps both
    // owners): Y may not join B or C either, although A stays B's first
    // owner.
    ASSERT_TRUE(root(b).LinkDestinationObject(y));
    ASSERT_EQ(b->OwningDocument(), a);
    // Y holds B and B holds C, so Y inside C would close a loop. OwningDocument reports only A for
    // B, so following first owners alone would miss it.
    ASSERT_FALSE(root(c).LinkSourceObject(y));
    EXPECT_TRUE(root(a).UnlinkSourceObject(b));
    EXPECT_EQ(b->OwningDocument(), y);

    // With A unlinked, Y has moved up to be B's first owner, and the walk from C now goes through
    // B to Y.
    EXPECT_EQ(c->OutermostDocument(), y);
    EXPECT_EQ(c->ContentStore(), nullptr);
    EXPECT_STREQ(c->QualifiedName().Text(), "Y::B::C");
    // Siblings and strangers are still welcome.
    EXPECT_TRUE(root(a).LinkSourceObject(y));
    EXPECT_EQ(c->OutermostDocument(), a);
}

TEST_F(DocumentTest, AttachingToTheSameOwnerMovesToTheEnd) {
    FbxDocument* owner = FbxDocument::Create(manager, "O");
    FbxDocument* d = FbxDocument::CreateIn(owner, "D");
    auto* node = Make<TestNode>("N", owner);
    ASSERT_EQ(owner->MemberAt(0), d);
    // Attaching to the present owner disconnects and connects again, so the order D, N becomes N,
    // D. The count stays 2, as the document does not take a second connection.
    d->AttachToDocument(owner);
    EXPECT_EQ(owner->MemberAt(0), node);
    EXPECT_EQ(owner->MemberAt(1), d);
    EXPECT_EQ(owner->MemberCount(), 2);

    FbxDocument* other = FbxDocument::Create(manager, "Other");
    // A move leaves the old owner as well as joining the new one.
    EXPECT_TRUE(d->MoveToDocument(other));
    EXPECT_FALSE(owner->HoldsMember(d));
    EXPECT_EQ(d->OwningDocument(), other);
    EXPECT_TRUE(d->MoveToDocument(nullptr));
    // The first move to null detached D from its owner. Now there is no owner left to leave, so
    // the call reports false.
    EXPECT_FALSE(d->MoveToDocument(nullptr));
}

TEST_F(DocumentTest, MemberContentNeedsAPeripheral) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    // Filled with an unrelated code beforehand: with no members, UnloadMemberContent returns 0 and
    // leaves the result as it found it.
    FbxResult result(FbxResult::kIndexOutOfRange);
    EXPECT_EQ(document->UnloadMemberContent(&result), 0);
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);

    Make<TestNode>("N", document);
    // With a member there is something to unload, so the absent peripheral is reported with code 1
    // and a message. The return value is 0 in both cases, so the result is what tells them apart.
    EXPECT_EQ(document->UnloadMemberContent(&result), 0);
    EXPECT_EQ(result.Code(), 1);
    EXPECT_STREQ(result.Message(), "There is no Off-load peripheral associated to the Document");
    // The result is optional; a null pointer is accepted and the error goes unreported.
    EXPECT_EQ(document->LoadMemberContent(nullptr), 0);
}

TEST_F(DocumentTest, SourceObjects) {
    FbxDocument* document = FbxDocument::Create(manager, "Doc");
    auto* node = Make<TestNode>("N");
    EXPECT_FALSE(document->HoldsSourceObject(node));
    // Source objects are connected to a property of their own, so this link does not make the node
    // a member.
    ASSERT_TRUE(document->sourceObject.LinkSourceObject(node, 0));
    EXPECT_TRUE(document->HoldsSourceObject(node));
    const FbxObjectCriterion nodes = FbxObjectCriterion::ClassIsA(TestNode::StaticClassId());
    EXPECT_EQ(document->CountSourceObjects(nodes), 1);
    EXPECT_EQ(document->SourceObjectAt(nodes, 0), node);
    EXPECT_EQ(document->SourceObjectAt(nodes, 1), nullptr);
    // Source objects are not members.
    EXPECT_EQ(document->MemberCount(), 0);
}

TEST_F(DocumentTest, CopyTakesValuesRecordsAndInformation) {
    FbxDocument* source = FbxDocument::Create(manager, "Source");
    ASSERT_TRUE(source->MakeAnimStack("Take 001"));
    ASSERT_TRUE(source->SetTakeRecord(Take("Take 001", "walk", 0)));
    const FbxCharString active("Take 001");
    source->activeAnimStackName.WriteValue(&active, FbxValueKind::kKString, false);
    source->DocumentInfo()->title = "Title";
    const FbxCharString url("file.fbx");
    source->DocumentInfo()->documentUrl.WriteValue(&url, FbxValueKind::kKString, false);

    FbxDocument* copy = FbxDocument::Create(manager, "Copy");
    // Set so that the copy has something to overwrite. The source's author is empty, and the empty
    // value must replace "stale".
    copy->DocumentInfo()->author = "stale";
    copy->CopyFromPeer(*source);
    EXPECT_STREQ(copy->NameText(), "Source");
    EXPECT_STREQ(copy->activeAnimStackName.GetString().Text(), "Take 001");
    ASSERT_EQ(copy->TakeRecordCount(), 1);
    // The record is duplicated, so each document can change or clear its own list.
    EXPECT_NE(copy->TakeRecordAt(0), source->TakeRecordAt(0));
    EXPECT_STREQ(copy->TakeRecordAt(0)->description.Text(), "walk");
    EXPECT_STREQ(copy->DocumentInfo()->title.Text(), "Title");
    EXPECT_STREQ(copy->DocumentInfo()->author.Text(), "");
    EXPECT_STREQ(copy->DocumentInfo()->documentUrl.GetString().Text(), "file.fbx");

    // Records are appended, never merged.
    copy->CopyFromPeer(*source);
    // The name "Take 001" is already there, yet the second copy adds another record, which makes 1
    // + 1 = 2.
    EXPECT_EQ(copy->TakeRecordCount(), 2);
}

TEST_F(DocumentTest, WithoutInformationACopyTakesNone) {
    FbxDocument* source = FbxDocument::Create(manager, "Source");
    ASSERT_TRUE(source->MakeAnimStack("Take 001"));
    ASSERT_TRUE(source->SetTakeRecord(Take("Take 001", "walk", 0)));
    FbxDocument* copy = FbxDocument::Create(manager, "Copy");
    copy->AddMember(Make<TestNode>("N"));
    // For a document, dropping the members also removes the information object, which leaves
    // DocumentInfo null.
    EXPECT_TRUE(copy->DropAllMembers());
    EXPECT_EQ(copy->DocumentInfo(), nullptr);
    EXPECT_EQ(copy->MemberCount(), 0);
    copy->CopyFromPeer(*source);
    // Copying does not create an information object where the target has none, even though the
    // source has one. The take record is still taken over.
    EXPECT_EQ(copy->DocumentInfo(), nullptr);
    EXPECT_EQ(copy->TakeRecordCount(), 1);

    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "info");
    // A document holds its information object by itself, so the manager is made to forget this one
    // before it is attached; otherwise both would keep it as theirs.
    manager->ForgetObject(info);
    copy->AttachInfo(info);
    EXPECT_EQ(copy->DocumentInfo(), info);
}

TEST_F(DocumentTest, AReferenceCopyCopiesTheInformation) {
    FbxDocument* source = FbxDocument::Create(manager, "Source");
    source->DocumentInfo()->comment = "note";
    // The last argument names the object to refer to. The new document gets an information object
    // of its own with the source's values, not a pointer to the source's object.
    FbxObject* copy = manager->MakeObject(FbxDocument::StaticClassId(), "Copy", nullptr, source);
    auto* document = dynamic_cast<FbxDocument*>(copy);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->DocumentInfo(), nullptr);
    EXPECT_NE(document->DocumentInfo(), source->DocumentInfo());
    EXPECT_STREQ(document->DocumentInfo()->comment.Text(), "note");
}

TEST_F(DocumentTest, ReferenceCopiesAcrossDocuments) {
    FbxDocument* library = FbxDocument::Create(manager, "Library");
    FbxDocument* scene = FbxDocument::Create(manager, "Scene");
    FbxDocument* nested = FbxDocument::CreateIn(scene, "Nested");
    auto* asset = Make<TestNode>("Asset", library);
    // A library member without any reference copy, so it must not turn up among the sources
    // collected below.
    auto* other = Make<TestNode>("Other", library);
    // Reference copies of the asset: one in the scene, one in a document
    // nested in it; and a reference copy of the library document itself.
    FbxObject* first = manager->MakeObject(TestNode::StaticClassId(), "Copy1", scene, asset);
    FbxObject* second = manager->MakeObject(TestNode::StaticClassId(), "Copy2", nested, asset);
    FbxObject* docCopy =
        manager->MakeObject(FbxDocument::StaticClassId(), "LibraryCopy", scene, library);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(docCopy, nullptr);
    ASSERT_EQ(first->ReferencedObject(), asset);
    (void)other;

    FbxDynArray<FbxDocument*> documents;
    // The scene holds two reference copies, "Copy1" and "LibraryCopy", but is listed once. The
    // nested document is listed as well, because "Copy2" lies in it.
    EXPECT_EQ(library->CollectInstanceDocuments(documents), 2);
    EXPECT_EQ(documents[0], scene);
    EXPECT_EQ(documents[1], nested);
    // The same relation seen from the other end: what the scene refers to lies in the library. The
    // library refers to nothing, so its own list comes out empty.
    EXPECT_EQ(scene->CollectSourceDocuments(documents), 1);
    EXPECT_EQ(documents[0], library);
    EXPECT_EQ(library->CollectSourceDocuments(documents), 0);

    FbxDynArray<FbxObject*> objects;
    EXPECT_EQ(library->CollectInstancesIn(scene, objects), 3);
    // Members first (nested documents after their holder), then the copies
    // of the document itself.
    EXPECT_EQ(objects[0], first);
    EXPECT_EQ(objects[1], second);
    EXPECT_EQ(objects[2], docCopy);
    // "Copy1" and "Copy2" both refer to the asset, which is still listed once. The library
    // document, which "LibraryCopy" refers to, is not among the objects.
    EXPECT_EQ(scene->CollectSourcesIn(library, objects), 1);
    EXPECT_EQ(objects[0], asset);
    EXPECT_EQ(library->CollectInstancesIn(nullptr, objects), 0);
    EXPECT_EQ(scene->CollectSourcesIn(nullptr, objects), 0);
}

TEST_F(DocumentTest, CreationAndDestructionUnderFailingAllocations) {
    // With allocations failing, a null document is a valid outcome, and a failed stack means no
    // record is stored. Dispose then has to cope with a document that may be only partly filled.
    testing::ForEachFailedAllocation([&] {
        FbxDocument* document = FbxDocument::Create(manager, "Doc");
        if (document == nullptr) return;
        if (document->MakeAnimStack("Take")) (void)document->SetTakeRecord(Take("Take", "d", 0));
        document->Dispose(true);
    });
}

// A document copied into another and duplicated with each allocation
// failing in turn: a copy that says it is whole has every take record.
TEST_F(DocumentTest, CopiesReportTakeRecordsTheyCouldNotAllocate) {
    struct Made {
        FbxDocument* source;
        FbxDocument* target;
    };
    int failures = 0;
    // The first function builds the two documents, the second is the copy under test and the third
    // judges its outcome. The setup expects its own calls to succeed, so the failures are meant
    // for the copy.
    testing::ForEachFailedAllocationOf(
        [&] {
            FbxDocument* source = FbxDocument::Create(manager, "source");
            FbxResult result;
            for (const char* name : {"walk", "run"}) {
                EXPECT_TRUE(source->MakeAnimStack(name, &result));
                EXPECT_TRUE(source->SetTakeRecord(Take(name, "d", 0)));
            }
            return Made{source, FbxDocument::Create(manager, "target")};
        },
        [](const Made& made) { return made.target->CopyWholeFromPeer(*made.source); },
        [&](const Made& made, bool whole) {
            // An incomplete copy is counted and not treated as an error. The record count is
            // checked when the copy claims to be whole, as that claim is what a caller acts on.
            failures += whole ? 0 : 1;
            if (whole) {
                EXPECT_EQ(made.target->TakeRecordCount(), 2);
            }
            // Both documents are disposed in every round, whether or not the copy was whole, so
            // that none pile up in the manager.
            made.source->Dispose(true);
            made.target->Dispose(true);
        });
    // At least one round must have reported an incomplete copy; without this the test would also
    // pass if no failure ever reached the copy.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace rezida
