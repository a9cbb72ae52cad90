/*
 * Checks the object manager over its whole life: the process-wide state that the first manager
 * builds and the last one releases, the registry of classes that live managers share, and the
 * objects and documents each keeps for itself. Many tests give objects telling names, let the
 * manager end, and read from a shared log the order in which they were destroyed. Others remove
 * objects singly or in batches and compare the remaining lists. Work that belongs to other layers
 * is replaced by hooks, which are installed for the process and reset after each test.
 */
#include "object/objects/object_manager.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/strings/text_pool.h"
#include "foundation/threads/offload_peripheral.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "support/counting_hooks.h"
#include "test_classes.h"

namespace rezida {
namespace {

using rezida::testing::CountingHooks;
using rezida::testing::ManagerHolder;
using rezida::testing::ObjectLog;
using namespace rezida::testing;

// Frames each test with an empty log and a check that nothing was left alive.
class ObjectManagerTest : public ::testing::Test {
protected:
    // The logs are shared by the whole process, so what an earlier test destroyed has to be
    // cleared first.
    void SetUp() override {
        BindTestClasses();
        ObjectLog::Destroyed().clear();
        ObjectLog::SkipSeen().clear();
    }
    // Runs after the managers local to the test body are gone, so both counts must be zero. The
    // empty set of hooks keeps one test's hooks from being called in another.
    void TearDown() override {
        FbxObjectManager::InstallHooks(FbxManagerHooks{});
        EXPECT_EQ(FbxObjectManager::LiveManagerCount(), 0);
        EXPECT_EQ(ObjectLog::Live(), 0);
    }
};

// Counts the calls of the process-wide hooks.
struct HookCalls {
    // Counters behind functions, since the hooks below capture nothing and can only reach static
    // data.
    static int& Created() {
        static int n = 0;
        return n;
    }
    static int& Released() {
        static int n = 0;
        return n;
    }
    static void Install() {
        Created() = 0;
        Released() = 0;
        FbxManagerHooks hooks;
        hooks.createCurveEngineStores = [] { ++Created(); };
        hooks.releaseCurveEngineStores = [] { ++Released(); };
        FbxObjectManager::InstallHooks(hooks);
    }
};

// A new manager owns three libraries: root, system and user, in that order.
TEST_F(ObjectManagerTest, FreshManagerHoldsItsThreeLibrariesAndNoObject) {
    ManagerHolder manager;
    ASSERT_NE(manager.get(), nullptr);
    ASSERT_EQ(manager->CountDocuments(), 3);
    EXPECT_EQ(manager->DocumentAt(0), manager->RootLibrary());
    EXPECT_EQ(manager->DocumentAt(1), manager->SystemLibrary());
    EXPECT_EQ(manager->DocumentAt(2), manager->UserLibrary());
    EXPECT_EQ(manager->DocumentAt(3), nullptr);
    EXPECT_STREQ(manager->RootLibrary()->NameText(), "Fbx Libraries");
    EXPECT_STREQ(manager->SystemLibrary()->NameText(), "Fbx System Libraries");
    EXPECT_STREQ(manager->UserLibrary()->NameText(), "Fbx User   Libraries");
    for (int i = 0; i < 3; ++i) {
        // The system flag is what lets the libraries survive DestroyAllButSystem further down.
        EXPECT_TRUE(manager->DocumentAt(i)->TestObjectFlag(FbxObject::kFlagSystem));
    }
    // The libraries are counted as documents only, so a fresh manager has no objects.
    EXPECT_EQ(manager->CountObjects(), 0);
    EXPECT_EQ(manager->ClassCount(), kBoundClassCount);
}

// Follows the shared state through two overlapping managers and then through a new start.
TEST_F(ObjectManagerTest, FirstManagerBuildsProcessStateAndLastReleasesIt) {
    HookCalls::Install();
    // No manager is alive yet, so the text pool must not exist either.
    EXPECT_FALSE(FbxTextPool::Exists());
    auto* first = FbxObjectManager::MakeManager();
    EXPECT_EQ(HookCalls::Created(), 1);
    EXPECT_TRUE(FbxTextPool::Exists());
    EXPECT_NE(FbxOffloadPeripheral::GlobalNull(), nullptr);
    EXPECT_EQ(FbxObjectManager::FirstManager(), first);
    const int classes = first->ClassCount();
    EXPECT_EQ(first->ValueTypeCount(), 112);
    EXPECT_STREQ(first->ValueTypeByName("lcl translation").NameText(), "Lcl Translation");

    auto* second = FbxObjectManager::MakeManager();
    // Still one call: the second manager finds the shared state already built.
    EXPECT_EQ(HookCalls::Created(), 1);
    EXPECT_EQ(FbxObjectManager::LiveManagerCount(), 2);
    EXPECT_EQ(second->ClassCount(), classes) << "the second manager registers nothing";
    EXPECT_EQ(second->ValueTypeCount(), 112);
    EXPECT_EQ(second->CountDocuments(), 3) << "but still makes its libraries";

    // The first manager made is also the first to go; the shared state belongs to whichever
    // remains and must not be released with it.
    first->Dispose();
    EXPECT_EQ(HookCalls::Released(), 0);
    EXPECT_EQ(second->ClassCount(), classes);
    // The second manager moves up once the first is gone.
    EXPECT_EQ(FbxObjectManager::FirstManager(), second);
    EXPECT_NE(FbxClassTable::Id(FbxClassSlot::Object), nullptr);

    second->Dispose();
    EXPECT_EQ(HookCalls::Released(), 1);
    EXPECT_FALSE(FbxTextPool::Exists());
    EXPECT_EQ(FbxOffloadPeripheral::GlobalTmpFile(), nullptr);
    EXPECT_FALSE(FbxCriterionCache::Exists());
    EXPECT_EQ(FbxObjectManager::FirstManager(), nullptr);
    EXPECT_EQ(FbxObjectManager::LiveManagerCount(), 0);
    // After the last manager the identity slots are empty, so a class id read earlier must not be
    // used any longer.
    EXPECT_EQ(FbxClassTable::Id(FbxClassSlot::Object), nullptr);
    EXPECT_EQ(FbxValueTypeRegistry::Count(), 0);
    EXPECT_FALSE(FbxValueType::ForKind(14).IsValid());

    // A manager made after the last one registers everything again.
    ManagerHolder again;
    EXPECT_EQ(HookCalls::Created(), 2);
    EXPECT_EQ(again->ClassCount(), classes);
    EXPECT_EQ(again->ValueTypeCount(), 112);
}

// Class records are shared: each live manager resolves a type name to the same record, but the
// objects made from it belong to the manager that was asked.
TEST_F(ObjectManagerTest, TwoLiveManagersCreateTheSameClassesFromTypeNames) {
    ManagerHolder first;
    // Registered before the second manager exists, which must know the class all the same.
    FbxClassInfo* runtime = first->AddClass("Widget_Blue", FbxObject::StaticClassId(),
                                            &FbxAllocateObject<FbxObject>, "Widget", "Blue");
    ManagerHolder second;
    struct Case {
        const char* type;
        const char* subtype;
        FbxClassInfo* expected;
    };
    // Type and subtype together choose the class: "Geometry" with "Mesh" is the mesh, and without
    // a subtype the base geometry. A null or an empty subtype both find classes that have none.
    const Case cases[] = {
        {"Object", nullptr, FbxObject::StaticClassId()},
        {"Model", "", TestNode::StaticClassId()},
        {"Geometry", "Mesh", TestMesh::StaticClassId()},
        {"Geometry", nullptr, TestGeometryBase::StaticClassId()},
        {"Widget", "Blue", runtime},
    };
    for (FbxObjectManager* manager : {first.get(), second.get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            FbxClassInfo* found = manager->ClassByTypeName(c.type, c.subtype);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, c.expected);
            FbxObject* object = manager->MakeObject(found, "made", nullptr, nullptr);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->StoredClassId(), c.expected);
            EXPECT_EQ(object->OwningManager(), manager);
        }
    }
    // A class registered while both live reaches both.
    FbxClassInfo* late = second->AddClass("Late_One", FbxObject::StaticClassId(),
                                          &FbxAllocateObject<FbxObject>, "Late", "One");
    EXPECT_EQ(first->ClassByTypeName("Late", "One"), late);
    EXPECT_EQ(second->ClassByTypeName("Late", "One"), late);
}

// Makes and drops a full manager twice, then looks for objects, class instances, templates and
// memory blocks left behind.
TEST_F(ObjectManagerTest, ThousandObjectsOfMixedClassesLeaveNothingBehind) {
    ManagerHolder keeper;  // keeps the registry alive to read the counts
    FbxClassInfo* runtime = keeper->AddClass("Thing_Runtime", FbxObject::StaticClassId(),
                                             &FbxAllocateObject<FbxObject>, "Thing", "Runtime");
    FbxClassInfo* classes[] = {
        FbxObject::StaticClassId(), TestNode::StaticClassId(),   TestMesh::StaticClassId(),
        TestSkin::StaticClassId(),  TestCluster::StaticClassId(), TestScene::StaticClassId(),
        TestPose::StaticClassId(),  TestCharacterPose::StaticClassId(), runtime,
    };
    // The first round interns the names of the class templates and their
    // properties, which the text pool keeps while a manager lives.
    for (int round = 0; round < 2; ++round) {
        const int liveBefore = ObjectLog::Live();
        // Taken while the keeper is alive, so its own blocks are in both counts and cancel out.
        const std::size_t blocksBefore = CountingHooks::LiveBlocks();

        auto* manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
        FbxObject* scene = Make<TestScene>(manager, "scene");
        for (int i = 0; i < 1000; ++i) {
            // Goes round the nine classes in turn: object 0 gets the first, object 8 the runtime
            // class, and object 9 the first again.
            FbxClassInfo* classId = classes[i % std::size(classes)];
            const std::string name = "object" + std::to_string(i);
            // Every other object is a member of the scene.
            FbxObject* container = i % 2 == 0 ? scene : nullptr;
            ASSERT_NE(manager->MakeObject(classId, name.c_str(), container, nullptr), nullptr);
        }
        // The thousand objects, the scene and the three libraries. The two counts are added
        // because some of the classes are documents, which are listed separately.
        EXPECT_EQ(manager->CountObjects() + manager->CountDocuments(), 1000 + 4);
        // The members are the objects with an even number, half of the thousand.
        EXPECT_EQ(scene->RootProperty().CountSourceObjects(), 500);
        EXPECT_GT(FbxClassInfo::InstanceCount(TestNode::StaticClassId()), 0);
        manager->Dispose();

        EXPECT_EQ(ObjectLog::Live(), liveBefore);
        for (FbxClassInfo* classId : classes) {
            EXPECT_EQ(FbxClassInfo::InstanceCount(classId), 0) << FbxClassInfo::Name(classId);
            EXPECT_EQ(FbxClassInfo::TemplateHandle(classId), nullptr);
        }
        // Only the second round can be compared, as the first leaves the newly interned names in
        // the pool.
        if (round == 1) {
            EXPECT_EQ(CountingHooks::LiveBlocks(), blocksBefore);
        }
    }
}

// The order shows only after the manager has ended, hence the inner scope.
TEST_F(ObjectManagerTest, DestructionGoesLibrariesDocumentsThenObjects) {
    {
        ManagerHolder manager;
        Make<TestNode>(manager.get(), "node1");
        Make<TestScene>(manager.get(), "scene1");
        Make<TestNode>(manager.get(), "node2");
        Make<TestDocument>(manager.get(), "document2");
        // The three libraries and the two documents made here; the nodes are counted apart.
        EXPECT_EQ(manager->CountDocuments(), 5);
        EXPECT_EQ(manager->CountObjects(), 2);
    }
    // The libraries go in reverse order of creation; the documents and then the objects follow in
    // the order they were made, however the two were mixed.
    const std::vector<std::string> expected = {
        "Fbx User   Libraries", "Fbx System Libraries", "Fbx Libraries", "scene1", "document2",
        "node1", "node2"};
    EXPECT_EQ(ObjectLog::Destroyed(), expected);
}

// SkipSeen holds, for each destroyed object, whether source destruction was being skipped at that
// moment.
TEST_F(ObjectManagerTest, CharacterPosesAreDestroyedWithSourceDestructionSkipped) {
    {
        ManagerHolder manager;
        Make<TestNode>(manager.get(), "before");
        Make<TestCharacterPose>(manager.get(), "pose");
        Make<TestNode>(manager.get(), "after");
    }
    // Three libraries and three objects, so "before" is at 3, "pose" at 4 and "after" at 5.
    ASSERT_EQ(ObjectLog::Destroyed().size(), 6u);
    EXPECT_EQ(ObjectLog::Destroyed()[4], "pose");
    EXPECT_EQ(ObjectLog::SkipSeen(),
              (std::vector<bool>{false, false, false, false, true, false}));
    // The switch is static, so it has to be off again after the pose, or it would affect whatever
    // is destroyed later.
    EXPECT_FALSE(FbxObject::SkipSourceDestruction());
}

// Within a batch, forgetting an object only marks it; the lists change when the batch ends.
TEST_F(ObjectManagerTest, BatchRemovalAppliesAtTheEndInAddressOrder) {
    ManagerHolder manager;
    FbxObject* objects[6];
    for (FbxObject*& object : objects) object = FbxObject::Create(manager.get(), "o");
    manager->EndBatchRemoval();  // without a begin: nothing
    ASSERT_EQ(manager->CountObjects(), 6);

    manager->BeginBatchRemoval();
    manager->ForgetObject(objects[4]);
    manager->ForgetObject(objects[1]);
    // Neither removal shows yet: positions 1 and 4 still hold their objects.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(manager->ObjectAt(i), objects[i]);
    manager->EndBatchRemoval();

    ASSERT_EQ(manager->CountObjects(), 4);
    std::vector<FbxObject*> left;
    for (int i = 0; i < 4; ++i) left.push_back(manager->ObjectAt(i));
    // The price of a batch is the order of creation: the survivors are sorted by address.
    // std::less is used because it gives pointers a total order, which the plain operator does not
    // promise.
    EXPECT_TRUE(std::is_sorted(left.begin(), left.end(), std::less<FbxObject*>()));
    EXPECT_EQ(std::count(left.begin(), left.end(), objects[1]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), objects[4]), 0);
    // The forgotten ones are still ours to destroy.
    objects[1]->Dispose();
    objects[4]->Dispose();
}

// Objects leave the list from anywhere, one by one or in a batch, and the
// others keep their order; a later removal still finds its object where the
// earlier ones left it.
TEST_F(ObjectManagerTest, ObjectsLeaveFromTheMiddleAndTheOthersKeepTheirOrder) {
    ManagerHolder manager;
    // Mirrors the manager's list; each step below changes both, and expectOrder compares them
    // position by position.
    std::vector<FbxObject*> model;
    for (int i = 0; i < 300; ++i) model.push_back(FbxObject::Create(manager.get(), "o"));
    const auto expectOrder = [&] {
        // Fatal checks leave only the lambda, so the test itself goes on after a mismatch.
        ASSERT_EQ(manager->CountObjects(), static_cast<int>(model.size()));
        for (int i = 0; i < manager->CountObjects(); ++i) {
            ASSERT_EQ(manager->ObjectAt(i), model[static_cast<std::size_t>(i)]) << i;
        }
    };
    // A fixed seed, so each run disposes of objects at the same positions.
    std::mt19937 random(3);
    const auto disposeAt = [&](std::size_t at) {
        FbxObject* object = model[at];
        // Taken out of the model first, because the object must not be used after Dispose.
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        object->Dispose();
    };
    for (int i = 0; i < 120; ++i) {
        // Picks from 1 to size - 2, so never the first or the last: with 300 objects, 1 to 298.
        disposeAt(1 + random() % (model.size() - 2));
        if (i % 10 == 0) expectOrder();
    }
    expectOrder();
    // A batch sorts the survivors by address; the slots follow.
    manager->BeginBatchRemoval();
    disposeAt(model.size() / 2);
    manager->EndBatchRemoval();
    // Brings the model into the address order that the batch has left in the manager.
    std::sort(model.begin(), model.end(), std::less<FbxObject*>());
    expectOrder();
    // Now the whole range, first and last included, on the list that was sorted anew.
    for (int i = 0; i < 60; ++i) disposeAt(random() % model.size());
    expectOrder();
    // New objects go to the end and are not sorted in, even after a batch.
    for (int i = 0; i < 10; ++i) model.push_back(FbxObject::Create(manager.get(), "late"));
    // One of the ten late objects, the sixth, so an object added after the sort is found as well.
    disposeAt(model.size() - 5);
    expectOrder();
}

// Disposing of an object during a batch delays its leaving the object and document lists in the
// same way.
TEST_F(ObjectManagerTest, ObjectsDisposedDuringABatchLeaveTheListsWhenItEnds) {
    ManagerHolder manager;
    FbxObject* a = Make<TestNode>(manager.get(), "a");
    Make<TestNode>(manager.get(), "b");
    FbxObject* scene = Make<TestScene>(manager.get(), "scene");
    manager->BeginBatchRemoval();
    // A second begin inside the first. The single end below already applies the removals gathered
    // so far.
    manager->BeginBatchRemoval();
    a->Dispose();
    scene->Dispose();
    manager->EndBatchRemoval();
    // Only "b" is left, and the scene has left the three libraries alone among the documents.
    EXPECT_EQ(manager->CountObjects(), 1);
    EXPECT_EQ(manager->CountDocuments(), 3);
    // The outer batch is left open: the manager's destruction closes it.
}

// System objects survive the sweep, but the sweep leaves the lists in the order it walked them,
// from the back.
TEST_F(ObjectManagerTest, DestroyAllButSystemKeepsSystemObjectsInWalkOrder) {
    ManagerHolder manager;
    FbxObject* kept1 = Make<TestNode>(manager.get(), "kept1");
    Make<TestNode>(manager.get(), "gone1");
    FbxObject* kept2 = Make<TestNode>(manager.get(), "kept2");
    Make<TestScene>(manager.get(), "gone2");
    // The result is the position in the list of system objects.
    EXPECT_EQ(manager->AddSystemObject(kept1), 0);
    EXPECT_EQ(manager->AddSystemObject(kept2), 1);
    EXPECT_TRUE(kept2->TestObjectFlag(FbxObject::kFlagSystem));
    // Made at the first request and kept: asking again gives the same object. It carries the
    // system flag without being added by the test.
    FbxObject* evaluator = manager->DefaultEvaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(manager->DefaultEvaluator(), evaluator);
    EXPECT_TRUE(evaluator->TestObjectFlag(FbxObject::kFlagSystem));

    manager->DestroyAllButSystem();

    // Documents go before objects, so "gone2", the scene, is first although it was made last.
    EXPECT_EQ(ObjectLog::Destroyed(), (std::vector<std::string>{"gone2", "gone1"}));
    ASSERT_EQ(manager->CountObjects(), 3);
    // The evaluator was added last and now stands first, followed by kept2 and kept1. The
    // libraries below are reversed in the same way.
    EXPECT_EQ(manager->ObjectAt(0), evaluator);
    EXPECT_EQ(manager->ObjectAt(1), kept2);
    EXPECT_EQ(manager->ObjectAt(2), kept1);
    ASSERT_EQ(manager->CountDocuments(), 3);
    EXPECT_EQ(manager->DocumentAt(0), manager->UserLibrary());
    EXPECT_EQ(manager->DocumentAt(2), manager->RootLibrary());

    EXPECT_TRUE(manager->RemoveSystemObject(kept1));
    EXPECT_FALSE(manager->RemoveSystemObject(kept1));
    // Only kept2 remains: the evaluator has the flag but is not counted among the system objects
    // added.
    EXPECT_EQ(manager->SystemObjectCount(), 1);
    EXPECT_TRUE(manager->ClearSystemFlag(kept1));
    EXPECT_FALSE(kept1->TestObjectFlag(FbxObject::kFlagSystem));
}

// Whether an owner takes a source along depends on the classes of both, unless the recursive flag
// is set, which settles it for two existing objects.
TEST_F(ObjectManagerTest, OwnershipRuleFollowsTheOwnerAndSourceClasses) {
    ManagerHolder manager;
    int useCount = 1;
    // The hook captures nothing, so it reaches the local count through a static pointer, and the
    // test can change the answer later without installing new hooks.
    static int* currentUseCount = nullptr;
    currentUseCount = &useCount;
    FbxManagerHooks hooks;
    hooks.nodeAttributeUseCount = [](const FbxObject&) { return *currentUseCount; };
    FbxObjectManager::InstallHooks(hooks);

    FbxObject* scene = Make<TestScene>(manager.get(), "");
    FbxObject* node = Make<TestNode>(manager.get(), "");
    FbxObject* attribute = Make<TestNodeAttribute>(manager.get(), "");
    FbxObject* mesh = Make<TestMesh>(manager.get(), "");
    FbxObject* constraint = Make<TestConstraint>(manager.get(), "");
    FbxObject* skin = Make<TestSkin>(manager.get(), "");
    FbxObject* cluster = Make<TestCluster>(manager.get(), "");
    FbxObject* weights = Make<TestWeightedMap>(manager.get(), "");
    FbxObject* plain = FbxObject::Create(manager.get(), "");

    struct Case {
        FbxObject* owner;
        FbxObject* source;
        bool owned;  // with the recursive flag off; on, every case is owned
    };
    // Nodes own attributes, constraints and deformers such as the skin, but not plain objects. The
    // mesh owns its skin and weights but not the cluster, which belongs to the skin one level
    // down.
    const Case cases[] = {
        {scene, plain, true},      {node, attribute, true}, {node, mesh, true},
        {node, constraint, true},  {node, skin, true},      {node, plain, false},
        {mesh, skin, true},        {mesh, weights, true},   {mesh, cluster, false},
        {skin, cluster, true},     {skin, plain, false},    {plain, node, false},
        {attribute, skin, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FbxClassInfo::Name(c.owner->ClassIdOf()) + std::string(" owns ") +
                     FbxClassInfo::Name(c.source->ClassIdOf()));
        EXPECT_EQ(manager->OwnsSource(c.owner, c.source, false), c.owned);
        EXPECT_TRUE(manager->OwnsSource(c.owner, c.source, true));
    }
    // With two users the attribute is shared, and the node no longer owns it.
    useCount = 2;
    EXPECT_FALSE(manager->OwnsSource(node, attribute, false)) << "a shared attribute";
    // A null owner or source is never owned, even with the recursive flag on.
    EXPECT_FALSE(manager->OwnsSource(nullptr, plain, true));
    EXPECT_FALSE(manager->OwnsSource(scene, nullptr, true));
}

// Classes are shared between managers, so removing one reaches the objects of each live manager.
TEST_F(ObjectManagerTest, RemoveClassDestroysItsObjectsInEveryManager) {
    ManagerHolder first;
    FbxClassInfo* base = first->AddClass("Gadget", FbxObject::StaticClassId(),
                                         &FbxAllocateObject<FbxObject>, "Gadget", nullptr);
    // Names the first class as its parent, which fixes the order in which the two can be removed.
    FbxClassInfo* derived = first->AddClass("Gadget_Red", base, &FbxAllocateObject<FbxObject>,
                                            "Gadget", "Red");
    ManagerHolder second;
    first->MakeObject(derived, "one", nullptr, nullptr);
    second->MakeObject(base, "two", nullptr, nullptr);
    FbxObject* other = FbxObject::Create(second.get(), "other");
    const int classes = first->ClassCount();

    // The derived class names the base as its parent: the base stays while
    // it is registered, and so do the objects of both.
    EXPECT_FALSE(first->RemoveClass(base));
    EXPECT_FALSE(first->RemoveClass(nullptr));
    EXPECT_EQ(first->ClassCount(), classes);
    EXPECT_EQ(first->CountObjects(), 1);
    EXPECT_EQ(second->CountObjects(), 2);
    EXPECT_TRUE(FbxClassInfo::DerivesFrom(derived, base));
    EXPECT_STREQ(FbxClassInfo::NamePrefix(derived), FbxClassInfo::NamePrefix(base));

    ASSERT_TRUE(first->RemoveClass(derived));
    // Only the object of the derived class is gone; "two", of the base class, stays until its own
    // class is removed.
    EXPECT_EQ(first->CountObjects(), 0);
    EXPECT_EQ(second->CountObjects(), 2);
    ASSERT_TRUE(first->RemoveClass(base));
    // The removal was asked of the first manager, yet it destroyed "two" in the second. The object
    // of another class is untouched.
    ASSERT_EQ(second->CountObjects(), 1);
    EXPECT_EQ(second->ObjectAt(0), other);
    // The two Gadget classes are gone from the count, and the refused attempts above have changed
    // nothing.
    EXPECT_EQ(first->ClassCount(), classes - 2);
    EXPECT_EQ(second->ClassByName("Gadget"), nullptr);
    EXPECT_EQ(second->ClassByTypeName("Gadget", ""), nullptr);
    EXPECT_EQ(second->ClassByTypeName("Gadget", "Red"), nullptr);

    // A built-in class: its identity variable forgets the record.
    EXPECT_TRUE(first->RemoveClass(TestScene::StaticClassId()));
    EXPECT_EQ(TestScene::StaticClassId(), nullptr);
    EXPECT_EQ(first->ClassByTypeName("Scene", ""), nullptr);
}

// A request that cannot be met gives null and leaves no object behind.
TEST_F(ObjectManagerTest, MakeObjectRefusesMissingClassesAndAllocators) {
    ManagerHolder manager;
    EXPECT_EQ(manager->MakeObject(nullptr, "x", nullptr, nullptr), nullptr);
    // Registered, so the id is not null, yet no object can be made from it.
    FbxClassInfo* abstract = FbxClassTable::Id(FbxClassSlot::AnimEvaluator);
    ASSERT_NE(abstract, nullptr);
    EXPECT_EQ(manager->MakeObject(abstract, "x", nullptr, nullptr), nullptr);
    EXPECT_EQ(manager->AllocateByClass(nullptr, "x", nullptr), nullptr);
    EXPECT_EQ(manager->CountObjects(), 0);
}

// An object is either made and listed or not made at all; a failure halfway must not leave an
// entry in the manager's list.
TEST_F(ObjectManagerTest, MakeObjectSurvivesEveryFailedAllocation) {
    ManagerHolder manager;
    rezida::testing::ForEachFailedAllocation([&] {
        FbxObject* object = Make<TestNode>(manager.get(), "a name long enough to need a block");
        if (object != nullptr) {
            // A new object is appended, so it must be the last one.
            EXPECT_EQ(manager->ObjectAt(manager->CountObjects() - 1), object);
            object->Dispose();
        }
        // Checked in both cases: after the object was disposed of, and after it could not be made.
        EXPECT_EQ(manager->CountObjects(), 0);
    });
}

// Here the manager itself is made under failure. The fixture then checks that no manager or object
// is left over.
TEST_F(ObjectManagerTest, ManagerLifecycleSurvivesEveryFailedAllocation) {
    rezida::testing::ForEachFailedAllocation([] {
        FbxObjectManager* manager = FbxObjectManager::MakeManager();
        // No manager could be made, so there is nothing to dispose of in this round.
        if (manager == nullptr) return;
        Make<TestNode>(manager, "node");
        manager->Dispose();
    });
}

// The manager only passes these calls on; counting and making bind poses is done by hooks.
TEST_F(ObjectManagerTest, BindPoseOperationsGoThroughTheSceneLayer) {
    // Static, because the hooks capture nothing and need a place to leave what they were given.
    static FbxObjectManager* seenManager = nullptr;
    static FbxObject* seenScene = nullptr;
    ManagerHolder manager;
    FbxObject* scene = FbxObject::Create(manager.get(), "scene");
    // Without the scene layer there is nothing to count or make.
    EXPECT_EQ(manager->CountBindPoses(scene), 0);
    manager->CreateMissingBindPoses(scene);

    FbxManagerHooks hooks;
    hooks.countBindPoses = [](const FbxObject&) { return 3; };
    hooks.createMissingBindPoses = [](FbxObjectManager& m, FbxObject& s) {
        seenManager = &m;
        seenScene = &s;
    };
    FbxObjectManager::InstallHooks(hooks);
    EXPECT_EQ(manager->CountBindPoses(scene), 3);
    // The hook would answer 3, so the 0 shows that a null scene is stopped before it is asked.
    EXPECT_EQ(manager->CountBindPoses(nullptr), 0);
    manager->CreateMissingBindPoses(nullptr);
    // Still null: the call with a null scene did not reach the hook, which takes its scene by
    // reference.
    EXPECT_EQ(seenScene, nullptr);
    manager->CreateMissingBindPoses(scene);
    EXPECT_EQ(seenManager, manager.get());
    EXPECT_EQ(seenScene, scene);
}

// These functions are static and need no manager, so the fixture is not used.
TEST(ObjectManagerStatics, TypePrefixVersionAndFileVersion) {
    struct Case {
        const char* prefix;
        const char* name;
        const char* expected;
    };
    // The name loses everything up to its first "::" and then gets the new prefix, so "A::B::C"
    // becomes "Model::B::C". A null or empty prefix only strips. If nothing is left after
    // stripping, as with "Model::", the result is empty and gets no prefix.
    const Case cases[] = {
        {"Model::", "Cube", "Model::Cube"},      {"Model::", "Geometry::Cube", "Model::Cube"},
        {nullptr, "Model::Cube", "Cube"},        {"", "Model::Cube", "Cube"},
        {"Model::", "Model::", ""},              {"Model::", "A::B::C", "Model::B::C"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxObjectManager::WithTypePrefix(c.prefix, c.name).Text(), c.expected)
            << c.name;
    }
    EXPECT_STREQ(FbxObjectManager::VersionText(true), "2015.1 Release (228957)");
    EXPECT_STREQ(FbxObjectManager::VersionText(false), "2015.1");
    // The start values differ from the expected 7, 4 and 0, so each of the three has to be written
    // for the checks to hold.
    int major = 0, minor = 0, revision = -1;
    FbxObjectManager::DefaultFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(revision, 0);
}

}  // namespace
}  // namespace rezida
