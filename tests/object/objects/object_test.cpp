/*
 * Checks the base object class through small scenarios, most of them run against the manager the
 * fixture makes anew for each test. Objects are created through the manager or a class's
 * allocator, changed through their own methods, and then read back as names, flags, counts and
 * connections. Two classes take part in many of the tests: the declared C++ class, and the stored
 * class, which may be one added at run time. Content loading is driven through a fake peripheral
 * that counts calls, and messages through a fake listener. Both fakes live on the stack, so a test
 * has to detach them, or dispose of the object that uses them, before it returns.
 */
#include "object/objects/object.h"

#include <gtest/gtest.h>

#include "object/classes/class_table.h"
#include "object/messages/log_emitter.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "object/objects/object_filter.h"
#include "object/objects/object_manager.h"
#include "test_classes.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class ObjectTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so the manager goes before the
    // binder. Keep this order: the objects a test leaves in the manager are of classes that the
    // binder serves.
    TestClassBinder binder_;
    ManagerHolder manager_;
};

TEST_F(ObjectTest, NewObjectStartsCreatedWithItsNamesAndRisingIds) {
    FbxObject* first = FbxObject::Create(manager_.get(), "Cube");
    FbxObject* unnamed = FbxObject::Create(manager_.get(), nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(unnamed, nullptr);
    // The starting word is 0x25, that is 0x20 + 0x4 + 0x1. The flag tests further down compute
    // their expected words from this value.
    EXPECT_EQ(first->FlagsWord(), 0x25u);
    EXPECT_EQ(first->ContentLoadCount(), 1);
    EXPECT_TRUE(first->HasContentLoaded());
    EXPECT_STREQ(first->NameText(), "Cube");
    EXPECT_STREQ(first->InitialNameText(), "Cube");
    // A null name is accepted and reads back as an empty string, never as a null pointer, for both
    // the current and the initial name.
    EXPECT_STREQ(unnamed->NameText(), "");
    EXPECT_STREQ(unnamed->InitialNameText(), "");
    // The step of exactly one holds only because nothing else is created between the two calls.
    EXPECT_EQ(unnamed->UniqueId(), first->UniqueId() + 1);
    EXPECT_EQ(first->OwningManager(), manager_.get());
    EXPECT_EQ(first->StoredClassId(), FbxObject::StaticClassId());

    // Ids keep rising across managers.
    ManagerHolder other;
    FbxObject* later = FbxObject::Create(other.get(), "later");
    // Only a greater id is asked for here, because a second manager was made in between and the
    // test leaves open whether that takes ids too.
    EXPECT_GT(later->UniqueId(), unnamed->UniqueId());
}

TEST_F(ObjectTest, InstanceCountFollowsTheObjectsOfAClass) {
    FbxClassInfo* node = TestNode::StaticClassId();
    // Counts are kept by class and not by manager, so this zero also requires that no earlier test
    // left a node alive.
    EXPECT_EQ(FbxClassInfo::InstanceCount(node), 0);
    FbxObject* a = Make<TestNode>(manager_.get(), "a");
    FbxObject* b = Make<TestNode>(manager_.get(), "b");
    EXPECT_EQ(FbxClassInfo::InstanceCount(node), 2);
    a->Dispose();
    EXPECT_EQ(FbxClassInfo::InstanceCount(node), 1);
    b->Dispose();
    EXPECT_EQ(FbxClassInfo::InstanceCount(node), 0);
}

// A class has live objects while an object of it, or of a class deriving
// from it, lives: the class the manager made the object as counts, also a
// run-time class below the declared one, and storing another class moves
// the object to that class's chain.
TEST_F(ObjectTest, LiveObjectsAreCountedAlongTheStoredClassChain) {
    FbxClassInfo* node = TestNode::StaticClassId();
    // The new class derives from the node class and also allocates nodes. The C++ type of the
    // object made is therefore the same as for its parent, and only the stored class tells the two
    // apart.
    FbxClassInfo* runtime = manager_->AddClass("Node_Runtime", node,
                                               &FbxAllocateObject<TestNode>, "Model", "Runtime");
    ASSERT_NE(runtime, nullptr);
    EXPECT_FALSE(FbxClassInfo::HasLiveObjects(node));
    EXPECT_FALSE(FbxClassInfo::HasLiveObjects(runtime));
    FbxObject* made = manager_->MakeObject(runtime, "made", nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(FbxClassInfo::HasLiveObjects(runtime));
    EXPECT_TRUE(FbxClassInfo::HasLiveObjects(node));
    EXPECT_TRUE(FbxClassInfo::HasLiveObjects(FbxObject::StaticClassId()));

    // The object leaves the chain that starts at the run-time class and joins the one that starts
    // at the node class. The node class stays live because it is on both.
    made->StoreClassId(node);
    EXPECT_FALSE(FbxClassInfo::HasLiveObjects(runtime));
    EXPECT_TRUE(FbxClassInfo::HasLiveObjects(node));
    // The run-time class is stored again so that the disposal below has to clear both levels of
    // the chain.
    made->StoreClassId(runtime);
    EXPECT_TRUE(FbxClassInfo::HasLiveObjects(runtime));

    made->Dispose();
    EXPECT_FALSE(FbxClassInfo::HasLiveObjects(runtime));
    EXPECT_FALSE(FbxClassInfo::HasLiveObjects(node));
}

TEST_F(ObjectTest, RecursiveDisposalEndsOnACycleOfSources) {
    // a -> b -> c -> a, each the source of the next: disposing any of them
    // with its sources reaches every one exactly once.
    FbxObject* a = FbxObject::Create(manager_.get(), "a");
    FbxObject* b = FbxObject::Create(manager_.get(), "b");
    FbxObject* c = FbxObject::Create(manager_.get(), "c");
    ASSERT_TRUE(a->RootProperty().LinkSourceObject(b));
    ASSERT_TRUE(b->RootProperty().LinkSourceObject(c));
    ASSERT_TRUE(c->RootProperty().LinkSourceObject(a));
    // Comparing with a count taken beforehand keeps the check independent of whatever else the
    // manager counts. The pointers a, b and c dangle after the disposal and must not be used
    // again.
    const int before = manager_->CountObjects();
    a->Dispose(true);
    EXPECT_EQ(manager_->CountObjects(), before - 3);
}

TEST_F(ObjectTest, DestinationsPassingAFilter) {
    // Accepts nodes and classes derived from them. The null test comes first because the class is
    // read through the pointer.
    struct NodesOnly : FbxObjectFilter {
        bool Match(const FbxObject* object) const override {
            return object != nullptr &&
                   FbxClassInfo::DerivesFrom(object->ClassIdOf(), TestNode::StaticClassId());
        }
    } nodesOnly;
    FbxObject* source = FbxObject::Create(manager_.get(), "source");
    FbxObject* plain = FbxObject::Create(manager_.get(), "plain");
    FbxObject* node = Make<TestNode>(manager_.get(), "node");
    ASSERT_TRUE(source->ConnectToDestination(plain));
    ASSERT_TRUE(source->ConnectToDestination(node));

    // A null filter lets both destinations through.
    EXPECT_EQ(source->CountDestinationsPassing(nullptr), 2);
    EXPECT_EQ(source->DestinationPassingAt(1, nullptr), node);
    EXPECT_EQ(source->CountDestinationsPassing(&nodesOnly), 1);
    // The index counts only objects that pass the filter. The node is destination 1 of the whole
    // list but number 0 here, and index 1 is already past the end and gives null.
    EXPECT_EQ(source->DestinationPassingAt(0, &nodesOnly), node);
    EXPECT_EQ(source->DestinationPassingAt(1, &nodesOnly), nullptr);
}

TEST_F(ObjectTest, EmittedMessagesReachTheManagersListenersAndAreReleased) {
    // The counter rises for a null message as well. After one real message and one null, a total
    // of 1 therefore shows that the null was not passed on to the listener.
    struct Counter : FbxLogEmitter {
        void Receive(const FbxMessage* message) override {
            if (message != nullptr) last = message->ClassName();
            ++received;
        }
        int received = 0;
        // Holds just the pointer to the class name, which is read after the emission has ended, so
        // that text has to outlive the message.
        const char* last = nullptr;
    } counter;
    FbxMessageEmitter* emitter = manager_->MessageEmitter();
    ASSERT_NE(emitter, nullptr);
    ASSERT_TRUE(emitter->AddListener(&counter));
    FbxObject* object = FbxObject::Create(manager_.get(), "speaker");
    object->EmitMessage(FbxMessage::Create("Probe"));
    object->EmitMessage(nullptr);
    EXPECT_EQ(counter.received, 1);
    EXPECT_STREQ(counter.last, "FbxMessage");
    // The listener is a local variable while the manager belongs to the fixture and lives longer,
    // so it must be taken off before the test body ends.
    EXPECT_TRUE(emitter->RemoveListener(&counter));
}

TEST_F(ObjectTest, TypePrefixAndLastColonHelpers) {
    struct Case {
        const char* text;
        const char* withoutPrefix;
        const char* afterLastColon;
    };
    // The prefix ends at the first double colon, so "A::B::C" keeps "B::C", and a single colon as
    // in "ns:Cube" is no prefix. The other helper cuts after the last colon of either kind and
    // gives "C" and "Cube" for the same texts.
    const Case cases[] = {
        {"Model::Cube", "Cube", "Cube"}, {"Cube", "Cube", "Cube"},
        {"A::B::C", "B::C", "C"},        {"ns:Cube", "ns:Cube", "Cube"},
        {"", "", ""},                    {"Cube::", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxObject::DropTypePrefixText(c.text), c.withoutPrefix) << c.text;
        EXPECT_STREQ(FbxObject::DropTypePrefix(FbxCharString(c.text)).Text(), c.withoutPrefix);
        EXPECT_STREQ(FbxObject::NameAfterLastColon(c.text), c.afterLastColon) << c.text;
    }
    // Null gives an empty string, so a caller can read the result without a test.
    EXPECT_STREQ(FbxObject::DropTypePrefixText(nullptr), "");
}

TEST_F(ObjectTest, NameOutsideNameSpaceStripsOnlyALeadingNameSpace) {
    struct Case {
        const char* nameSpace;
        const char* name;
        const char* expected;
    };
    // The name carries its name space as text, while the name space is also set separately. It is
    // cut only when the name starts with it and a colon follows: "ns" with "ns:Cube" gives "Cube",
    // but with "nsCube" nothing is cut.
    const Case cases[] = {
        {"ns", "ns:Cube", "Cube"},
        {"", "ns:Cube", "ns:Cube"},
        {"a:b", "a:b:Cube", "Cube"},
        // Neither an occurrence inside the name nor a name space without its
        // separator counts.
        {"a", "banana", "banana"},
        {"ns", "my_ns:Cube", "my_ns:Cube"},
        {"ns", "nsCube", "nsCube"},
        {"ns", "ns", "ns"},
        {"ns", "ns:", ""},
    };
    FbxObject* object = FbxObject::Create(manager_.get(), "");
    for (const Case& c : cases) {
        // One object serves all the cases, so name and name space are both set anew each time; a
        // value left from the previous case would spoil the result.
        object->Rename(c.name);
        object->SetNameSpace(c.nameSpace);
        EXPECT_STREQ(object->NameOutsideNameSpace().Text(), c.expected)
            << c.nameSpace << " / " << c.name;
    }
}

TEST_F(ObjectTest, PrefixedNameUsesTheNearestClassPrefix) {
    FbxObject* node = Make<TestNode>(manager_.get(), "Cube");
    FbxObject* mesh = Make<TestMesh>(manager_.get(), "Cube");
    FbxObject* plain = FbxObject::Create(manager_.get(), "Cube");
    EXPECT_STREQ(node->PrefixedName().Text(), "Model::Cube");
    EXPECT_STREQ(mesh->PrefixedName().Text(), "Geometry::Cube");
    // With no prefix to be found the name stands alone, without a leading "::".
    EXPECT_STREQ(plain->PrefixedName().Text(), "Cube");
    EXPECT_STREQ(mesh->SubTypeName(), "Mesh");
    EXPECT_STREQ(node->SubTypeName(), "");
}

TEST_F(ObjectTest, RuntimeClassesAreStoredAndReported) {
    FbxClassInfo* runtime = manager_->AddClass("Odd_Kind", FbxObject::StaticClassId(),
                                               &FbxAllocateObject<FbxObject>, "Odd", "Kind");
    FbxObject* object = manager_->MakeObject(runtime, "odd", nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->HasRuntimeClass());
    EXPECT_EQ(object->StoredClassId(), runtime);
    // The two ids differ on purpose: the stored class is the one added at run time, while this
    // call still reports the declared C++ class, which is what the allocator instantiated.
    EXPECT_EQ(object->ClassIdOf(), FbxObject::StaticClassId());
    // The subtype comes from the stored class, whose last argument above was "Kind".
    EXPECT_STREQ(object->SubTypeName(), "Kind");
    EXPECT_TRUE(object->IsOfClass(FbxObject::StaticClassId()));
    EXPECT_FALSE(object->IsOfClass(TestNode::StaticClassId()));
    EXPECT_FALSE(FbxObject::Create(manager_.get(), "")->HasRuntimeClass());
}

TEST_F(ObjectTest, CopyFromPeerOnlyBetweenDifferentObjectsOfOneClass) {
    FbxObject* a = Make<TestNode>(manager_.get(), "a");
    FbxObject* b = Make<TestNode>(manager_.get(), "b");
    FbxObject* other = Make<TestMesh>(manager_.get(), "other");
    b->Rename("b2");
    // A node and a mesh are of different classes, so the call changes nothing and reports no
    // error; the name below is still "a".
    a->CopyFromPeer(*other);
    EXPECT_STREQ(a->NameText(), "a");
    a->SetNameSpace("ns");
    a->CopyFromPeer(*b);
    EXPECT_STREQ(a->NameText(), "b2");
    // Current and initial name are copied separately. The peer was created as "b" and renamed to
    // "b2", and both values arrive.
    EXPECT_STREQ(a->InitialNameText(), "b");
    EXPECT_STREQ(a->NameSpaceText(), "ns") << "the name space is not copied";
    // Copying from itself just returns the same object, so calls can still be chained.
    EXPECT_EQ(&a->CopyFromPeer(*a), a);
}

TEST_F(ObjectTest, DuplicateMakesAnObjectOfTheDeclaredClass) {
    FbxObject* source = Make<TestNode>(manager_.get(), "source");
    source->Rename("renamed");
    // Both clone types give the same result for these fields: a new object with the current and
    // the initial name of its source.
    for (int cloneType : {FbxObject::kCloneCopy, FbxObject::kCloneReference}) {
        FbxObject* copy = source->Duplicate(cloneType, nullptr, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->ClassIdOf(), TestNode::StaticClassId());
        EXPECT_STREQ(copy->NameText(), "renamed");
        EXPECT_STREQ(copy->InitialNameText(), "source");
    }
    EXPECT_EQ(source->Duplicate(2, nullptr, nullptr), nullptr);
    // The source and the two copies make three. The refused clone type 2 therefore left no
    // half-made object in the manager.
    EXPECT_EQ(manager_->CountObjects(), 3);
}

TEST_F(ObjectTest, FlagsMarkBitAndContentUsers) {
    FbxObject* object = FbxObject::Create(manager_.get(), "o");
    EXPECT_FALSE(object->TestMarkBit());
    // The mark is bit 0x8: 0x25 + 0x8 = 0x2D. The call returns the whole word as it is after the
    // change, and clearing the mark restores 0x25.
    EXPECT_EQ(object->ChangeMarkBit(true), 0x2Du);
    EXPECT_TRUE(object->TestMarkBit());
    EXPECT_EQ(object->ChangeMarkBit(false), 0x25u);
    // Several flags can be set in one call. Bit 0x1 was set from the start and 0x2 is added now,
    // so both bits of the 0x3 tested below are present.
    object->ModifyObjectFlag(0x10000 | 0x2, true);
    EXPECT_TRUE(object->TestObjectFlag(0x10000));
    EXPECT_TRUE(object->TestObjectFlag(0x3));
    // Whether content is loaded is read from the flags word. The number of content users is held
    // apart from it and is still 1, which is why adding one user gives 2.
    object->SetFlagsWord(0);
    EXPECT_FALSE(object->HasContentLoaded());

    object->AddContentUser();
    EXPECT_EQ(object->ContentLoadCount(), 2);
    EXPECT_EQ(object->DropContentUser(), 1);
    EXPECT_EQ(object->DropContentUser(), 0);
    // The count stops at zero and never goes negative, so a surplus drop does no harm to later
    // counting.
    EXPECT_EQ(object->DropContentUser(), 0);
    EXPECT_FALSE(object->HasContentUsers());
}

// Counts the loads and unloads it is asked for; refuses them when told to.
class CountingPeripheral : public FbxOffloadPeripheral {
public:
    bool Reset() override { return true; }
    // The comma operator counts the call before the answer is given, so refused calls are counted
    // as well.
    bool Unload(FbxContentOwner*) override { return ++unloads, succeed; }
    bool Load(FbxContentOwner*) override { return ++loads, succeed; }
    bool CanUnload(const FbxContentOwner*) const override { return succeed; }
    bool CanLoad(const FbxContentOwner*) const override { return succeed; }
    int loads = 0;
    int unloads = 0;
    bool succeed = true;
};

// An object whose document would give this peripheral.
class OffloadedObject : public FbxObject {
public:
    using FbxObject::FbxObject;
    // Null until a test sets the pointer; the object then acts like one without a store.
    FbxOffloadPeripheral* ContentStore() const override { return peripheral; }
    void ClearContent() override { ++cleared; }
    FbxOffloadPeripheral* peripheral = nullptr;
    int cleared = 0;
};

TEST_F(ObjectTest, ContentLoadsAndUnloadsThroughThePeripheral) {
    FbxObject* plain = FbxObject::Create(manager_.get(), "plain");
    EXPECT_EQ(plain->LoadContent(), 0) << "a plain object has no peripheral";
    EXPECT_EQ(plain->UnloadContent(), 0);

    FbxObject* made = FbxAllocateObject<OffloadedObject>(manager_.get(), "o", nullptr);
    ASSERT_NE(made, nullptr);
    // The cast is valid because the allocator was instantiated with exactly this type.
    auto* owner = static_cast<OffloadedObject*>(made);
    CountingPeripheral peripheral;
    owner->peripheral = &peripheral;

    // A new object starts loaded with one user. This call only raises the count from 1 to 2 and
    // does not reach the peripheral.
    EXPECT_EQ(owner->LoadContent(), 2) << "loaded already: one more user";
    EXPECT_EQ(owner->ContentLoadCount(), 2);
    EXPECT_EQ(owner->UnloadContent(), 0) << "a user remains";
    EXPECT_EQ(owner->ContentLoadCount(), 1);
    // The last user goes, from 1 to 0, and only now is the peripheral asked to unload and the
    // object told to clear its content, once each.
    EXPECT_EQ(owner->UnloadContent(), 1);
    EXPECT_FALSE(owner->HasContentLoaded());
    EXPECT_EQ(owner->cleared, 1);
    EXPECT_EQ(peripheral.unloads, 1);
    EXPECT_EQ(owner->UnloadContent(), 2) << "nothing left to unload";

    peripheral.succeed = false;
    // A refused load leaves the object unloaded and adds no user. The successful load that follows
    // therefore ends with a count of 1, not 2.
    EXPECT_EQ(owner->LoadContent(), 0);
    EXPECT_FALSE(owner->HasContentLoaded());
    peripheral.succeed = true;
    EXPECT_EQ(owner->LoadContent(), 1);
    EXPECT_TRUE(owner->HasContentLoaded());
    EXPECT_EQ(owner->ContentLoadCount(), 1);
    // Two calls reached the peripheral: the refused one and the successful one.
    EXPECT_EQ(peripheral.loads, 2);
    // Disposed of here because the object points to the local peripheral, which ends with this
    // test body, while the manager lives on in the fixture.
    owner->Dispose();
}

TEST_F(ObjectTest, UserDataReplacesByKeyAndGrowsOnePairAtATime) {
    FbxObject* object = FbxObject::Create(manager_.get(), "o");
    // Only the addresses matter, as keys and as stored values; the integers are never read and
    // need no initial value.
    int keys[3];
    int values[3];
    EXPECT_EQ(object->UserData(&keys[0]), nullptr);
    for (int i = 0; i < 3; ++i) object->SetUserData(&keys[i], &values[i]);
    EXPECT_EQ(object->UserDataCount(), 3);
    // Setting a key that is already there replaces its value in place: the count stays 3 and the
    // neighbouring pair is untouched.
    object->SetUserData(&keys[1], &values[0]);
    EXPECT_EQ(object->UserDataCount(), 3);
    EXPECT_EQ(object->UserData(&keys[1]), &values[0]);
    EXPECT_EQ(object->UserData(&keys[2]), &values[2]);
    EXPECT_EQ(object->UserData(nullptr), nullptr);
}

TEST_F(ObjectTest, BaseOperationsWithoutContentOrDocument) {
    FbxObject* object = FbxObject::Create(manager_.get(), "o");
    FbxObject* scene = Make<TestScene>(manager_.get(), "s");
    EXPECT_EQ(object->AsDocument(), nullptr);
    EXPECT_EQ(scene->AsDocument(), scene);
    EXPECT_STREQ(object->TranslateText("id", "default"), "default");
    // Without a default text the id itself comes back, so there is still something to show.
    EXPECT_STREQ(object->TranslateText("id", nullptr), "id");
    EXPECT_EQ(object->ContentStore(), nullptr);
    EXPECT_FALSE(object->ReservedTest());
    EXPECT_EQ(object->TypeFlagList().Count(), 0);
    EXPECT_STREQ(object->UrlText().Text(), "");
    EXPECT_FALSE(object->AssignUrl("file.fbx"));
    // Without a container there is no manager to create in, and the result is null.
    EXPECT_EQ(FbxObject::CreateIn(nullptr, "x"), nullptr);
}

}  // namespace
}  // namespace rezida
