/*
 * Checks how class records are created, indexed, walked, replaced and dropped. A record is found
 * by its class name and by its pair of type name and subtype, and these are two separate indexes:
 * a record can be missing from one and present in the other. The records and the table of built-in
 * slots are shared by the whole process. They are filled when a manager is created after the test
 * classes are bound, and emptied when the last manager goes. Most tests therefore use a fixture
 * that holds one manager, while those that watch the start or the end of that life open managers
 * in a scope of their own.
 */
#include "object/classes/class_registry.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "test_classes.h"

namespace rezida {
namespace {

using namespace rezida::testing;
using S = FbxClassSlot;

// The member order matters: binder_ is constructed before manager_, so the classes are bound by
// the time the manager registers them, and the manager is destroyed first.
class ClassRegistryTest : public ::testing::Test {
protected:
    TestClassBinder binder_;
    ManagerHolder manager_;
};

// The names of the registered classes in the registry's walk order.
std::vector<std::string> WalkedNames() {
    // Null asks for the first record and is also the answer after the last one, so an empty
    // registry yields an empty list.
    std::vector<std::string> names;
    for (FbxClassInfo* c = FbxClassRegistry::Next(nullptr); c != nullptr;
         c = FbxClassRegistry::Next(c)) {
        names.emplace_back(FbxClassInfo::Name(c));
    }
    return names;
}

// Looks for the first neighbours that don't rise. Because the test is "a >= b", two equal names
// fail as well, so a true answer also proves that no class was walked twice. Lists of no or one
// name pass.
bool StrictlyIncreasing(const std::vector<std::string>& names) {
    return std::adjacent_find(names.begin(), names.end(),
                              [](const std::string& a, const std::string& b) {
                                  return a >= b;
                              }) == names.end();
}

// A null class id is an ordinary input: texts come back empty rather than null, setters report
// false, counts are 0 and pointers are null.
TEST(ClassInfo, OperationsTolerateANullClassId) {
    EXPECT_STREQ(FbxClassInfo::Name(nullptr), "");
    EXPECT_EQ(FbxClassInfo::Parent(nullptr), nullptr);
    EXPECT_FALSE(FbxClassInfo::DerivesFrom(nullptr, nullptr));
    EXPECT_STREQ(FbxClassInfo::TypeName(nullptr, true), "");
    EXPECT_STREQ(FbxClassInfo::SubtypeName(nullptr), "");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(nullptr), "");
    FbxClassInfo::SetNamePrefix(nullptr, "x");
    EXPECT_FALSE(FbxClassInfo::SetTypeName(nullptr, "x"));
    EXPECT_FALSE(FbxClassInfo::SetSubtype(nullptr, "x"));
    EXPECT_FALSE(FbxClassInfo::SetAllocator(nullptr, nullptr));
    EXPECT_EQ(FbxClassInfo::CountInstance(nullptr), 0);
    EXPECT_EQ(FbxClassInfo::UncountInstance(nullptr), 0);
    EXPECT_EQ(FbxClassInfo::TemplateHandle(nullptr), nullptr);
    // Delete sets the pointer it is given to null, so it needs a variable and can't take a
    // literal.
    FbxClassInfo* none = nullptr;
    FbxClassInfo::Delete(none);
}

TEST(ClassInfo, TextsGivenAtCreationStayApartFromTextsSetLater) {
    FbxClassInfo* record = FbxClassInfo::Create("Mesh", nullptr, nullptr, "Geometry", "Mesh");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(record), "Mesh");
    EXPECT_STREQ(FbxClassInfo::TypeName(record, false), "Geometry");
    EXPECT_STREQ(FbxClassInfo::SubtypeName(record), "Mesh");
    // Setting an empty text really clears the type name: the "Geometry" given at creation doesn't
    // show through again.
    EXPECT_TRUE(FbxClassInfo::SetTypeName(record, ""));
    EXPECT_TRUE(FbxClassInfo::SetSubtype(record, "Shape"));
    EXPECT_STREQ(FbxClassInfo::TypeName(record, false), "");
    EXPECT_STREQ(FbxClassInfo::SubtypeName(record), "Shape");
    EXPECT_STREQ(FbxClassInfo::Name(record), "Mesh");
    EXPECT_TRUE(FbxClassInfo::SetTypeName(record, "Model"));
    EXPECT_STREQ(FbxClassInfo::TypeName(record, false), "Model");
    FbxClassInfo::Delete(record);
}

// Missing texts are stored as empty ones, so readers of a record never have to check them for
// null. Counting and uncounting answer the count after the change (1, 2, then 1), while
// InstanceCount reads it without changing it.
TEST(ClassInfo, RecordsKeepTheirTextsAndCountInstances) {
    FbxClassInfo* record = FbxClassInfo::Create("Thing", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(record), "Thing");
    EXPECT_STREQ(FbxClassInfo::TypeName(record, false), "");
    EXPECT_TRUE(FbxClassInfo::SetTypeName(record, "T"));
    EXPECT_TRUE(FbxClassInfo::SetSubtype(record, nullptr));
    EXPECT_STREQ(FbxClassInfo::TypeName(record, false), "T");
    EXPECT_STREQ(FbxClassInfo::SubtypeName(record), "");
    EXPECT_EQ(FbxClassInfo::CountInstance(record), 1);
    EXPECT_EQ(FbxClassInfo::CountInstance(record), 2);
    EXPECT_EQ(FbxClassInfo::UncountInstance(record), 1);
    EXPECT_EQ(FbxClassInfo::InstanceCount(record), 1);
    FbxClassInfo::Delete(record);
    EXPECT_EQ(record, nullptr);
}

// Each row asks whether the first class has the second among its ancestors. A class counts as
// derived from itself (Node, Node), and the relation runs upwards only (Geometry, Mesh is false).
// Cluster shares the type name "Deformer" with Skin but doesn't derive from Deformer, so type
// names play no part in the answer.
TEST_F(ClassRegistryTest, ClassesDeriveAlongTheTable) {
    struct Case {
        S cls;
        S other;
        bool derives;
    };
    const Case cases[] = {
        {S::Mesh, S::Geometry, true},      {S::Mesh, S::NodeAttribute, true},
        {S::Mesh, S::Object, true},        {S::Scene, S::Document, true},
        {S::Scene, S::Collection, true},   {S::Library, S::Scene, false},
        {S::Node, S::Node, true},          {S::Geometry, S::Mesh, false},
        {S::Cluster, S::Deformer, false},  {S::Skin, S::Deformer, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FbxClassInfo::DerivesFrom(FbxClassTable::Id(c.cls), FbxClassTable::Id(c.other)),
                  c.derives)
            << FbxClassTable::ClassName(c.cls) << " / " << FbxClassTable::ClassName(c.other);
    }
    EXPECT_FALSE(FbxClassInfo::DerivesFrom(nullptr, FbxObject::StaticClassId()));
    EXPECT_EQ(FbxClassInfo::Parent(FbxClassTable::Id(S::Mesh)), FbxClassTable::Id(S::Geometry));
}

// The flag of TypeName decides what a class without a type name of its own answers: with false an
// empty text, with true the name of the nearest ancestor that has one. Library has none and gets
// "Document", while AnimEvaluator finds none before the root and gets "Object". Prefixes take no
// flag; Library, for instance, answers "Document::".
TEST_F(ClassRegistryTest, PrefixesAndTypeNamesInheritFromTheNearestAncestor) {
    struct Case {
        S cls;
        const char* prefix;
        const char* typeName;
        const char* inheritedTypeName;
    };
    const Case cases[] = {
        {S::Mesh, "Geometry::", "Geometry", "Geometry"},
        {S::Geometry, "Geometry::", "", "Geometry"},
        {S::Cluster, "SubDeformer::", "Deformer", "Deformer"},
        {S::Library, "Document::", "", "Document"},
        {S::Node, "Model::", "Model", "Model"},
        {S::Object, "", "Object", "Object"},
        {S::AnimEvalClassic, "AnimEvaluator::", "AnimationEvaluator", "AnimationEvaluator"},
        {S::AnimEvaluator, "AnimEvaluator::", "", "Object"},
    };
    for (const Case& c : cases) {
        FbxClassInfo* id = FbxClassTable::Id(c.cls);
        SCOPED_TRACE(FbxClassInfo::Name(id));
        EXPECT_STREQ(FbxClassInfo::NamePrefix(id), c.prefix);
        EXPECT_STREQ(FbxClassInfo::TypeName(id, false), c.typeName);
        EXPECT_STREQ(FbxClassInfo::TypeName(id, true), c.inheritedTypeName);
    }
}

// Both lookups are case-sensitive and answer null when nothing matches. A null subtype and an
// empty one are the same key, so ("Geometry", null) and ("Geometry", "") both lead to
// GeometryBase.
TEST_F(ClassRegistryTest, LookupsByNameAndByTypePair) {
    EXPECT_EQ(manager_->ClassByName("FbxNode"), TestNode::StaticClassId());
    EXPECT_EQ(manager_->ClassByName("fbxnode"), nullptr);
    EXPECT_EQ(manager_->ClassByName(nullptr), nullptr);
    EXPECT_EQ(manager_->ClassByName("FbxCamera"), nullptr) << "not part of this program";
    struct Case {
        const char* type;
        const char* subtype;
        S expected;
    };
    const Case cases[] = {
        {"Geometry", "Mesh", S::Mesh},       {"Geometry", nullptr, S::GeometryBase},
        {"Geometry", "", S::GeometryBase},   {"Deformer", "Cluster", S::Cluster},
        {"Deformer", "Skin", S::Skin},       {"Pose", "CharacterPose", S::CharacterPose},
        {"Pose", nullptr, S::Pose},          {"Model", nullptr, S::Node},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager_->ClassByTypeName(c.type, c.subtype), FbxClassTable::Id(c.expected))
            << c.type << " " << (c.subtype ? c.subtype : "(null)");
    }
    EXPECT_EQ(manager_->ClassByTypeName("geometry", "Mesh"), nullptr);
    EXPECT_EQ(manager_->ClassByTypeName("Geometry", "mesh"), nullptr);
    EXPECT_EQ(manager_->ClassByTypeName(nullptr, nullptr), nullptr);
    // Classes without a type name are not in the type index, nor is
    // FbxAnimCurveKFCurve, whose pair FbxAnimCurve took first.
    EXPECT_EQ(FbxClassRegistry::TypeIndexCount(), kBoundClassCount - 6);
}

// Adding under a taken name still returns a new record, but the name keeps leading to the older
// one. ClassCount follows the names: the second "FbxNode" leaves it as it was, while "MyModel"
// raises it by one even though its pair is taken.
TEST_F(ClassRegistryTest, FirstRegisteredClassAnswersForANameAndAPair) {
    const int count = manager_->ClassCount();
    FbxClassInfo* again = manager_->AddClass("FbxNode", FbxObject::StaticClassId(),
                                             &FbxAllocateObject<FbxObject>, "Shadow", "Node");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, TestNode::StaticClassId());
    EXPECT_EQ(manager_->ClassByName("FbxNode"), TestNode::StaticClassId());
    EXPECT_EQ(manager_->ClassCount(), count);
    // Its pair was free: objects of it can still be made from type names.
    EXPECT_EQ(manager_->ClassByTypeName("Shadow", "Node"), again);

    FbxClassInfo* samePair = manager_->AddClass("MyModel", FbxObject::StaticClassId(),
                                                &FbxAllocateObject<FbxObject>, "Model", nullptr);
    EXPECT_EQ(manager_->ClassByTypeName("Model", ""), TestNode::StaticClassId());
    EXPECT_EQ(manager_->ClassByName("MyModel"), samePair);
    EXPECT_EQ(manager_->ClassCount(), count + 1);

    // Removing the answering class lets the next registered one answer.
    ASSERT_TRUE(manager_->RemoveClass(TestNode::StaticClassId()));
    EXPECT_EQ(manager_->ClassByTypeName("Model", ""), samePair);
}

// Unlike AddClass, this call refuses a record whose name is taken. The result tells who owns the
// record: after true the registry does and the caller must not delete it, after false the caller
// still has to.
TEST_F(ClassRegistryTest, RegisterClassRecordTakesOwnershipUnlessTheNameIsTaken) {
    EXPECT_FALSE(manager_->RegisterClassRecord(nullptr));
    FbxClassInfo* fresh =
        FbxClassInfo::Create("Fresh", FbxObject::StaticClassId(), nullptr, "Fresh", nullptr);
    EXPECT_TRUE(manager_->RegisterClassRecord(fresh));
    EXPECT_EQ(manager_->ClassByName("Fresh"), fresh);
    EXPECT_EQ(manager_->ClassByTypeName("Fresh", nullptr), fresh);

    FbxClassInfo* clash = FbxClassInfo::Create("Fresh", nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(manager_->RegisterClassRecord(clash));
    FbxClassInfo::Delete(clash);  // still the caller's
}

TEST_F(ClassRegistryTest, NextClassWalksInClassNameOrder) {
    std::vector<std::string> names;
    for (FbxClassInfo* c = manager_->NextClass(nullptr); c != nullptr; c = manager_->NextClass(c)) {
        names.emplace_back(FbxClassInfo::Name(c));
    }
    ASSERT_EQ(static_cast<int>(names.size()), manager_->ClassCount());
    // The comparison is that of std::string, byte by byte, so capitals sort before small letters.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), "FbxAnimCurve");
}

// Run-time classes registered in an order unrelated to their names, past
// the room the built-in classes take: each is found by its name and its
// pair, the walk meets every class once in name order, and removing some
// leaves the others found.
TEST_F(ClassRegistryTest, ManyRuntimeClassesAreFoundWalkedAndRemoved) {
    const int builtIn = manager_->ClassCount();
    const int builtInPairs = FbxClassRegistry::TypeIndexCount();
    // Enough classes to make both indexes grow well beyond their built-in content.
    constexpr int kExtra = 300;
    std::vector<FbxClassInfo*> added;
    for (int i = 0; i < kExtra; ++i) {
        // 7 is prime to 300: the names arrive scattered over the order.
        const std::string name = "Run" + std::to_string(i * 7 % kExtra + 1000);
        // The name doubles as the subtype, which makes each pair unique under the shared type
        // "RunType". Each record therefore enters both indexes, and both counts grow by the full
        // 300.
        FbxClassInfo* record = manager_->AddClass(name.c_str(), FbxObject::StaticClassId(),
                                                  &FbxAllocateObject<FbxObject>, "RunType",
                                                  name.c_str());
        ASSERT_NE(record, nullptr);
        added.push_back(record);
    }
    EXPECT_EQ(manager_->ClassCount(), builtIn + kExtra);
    EXPECT_EQ(FbxClassRegistry::TypeIndexCount(), builtInPairs + kExtra);
    for (FbxClassInfo* record : added) {
        EXPECT_EQ(manager_->ClassByName(FbxClassInfo::Name(record)), record);
        EXPECT_EQ(manager_->ClassByTypeName("RunType", FbxClassInfo::SubtypeName(record)), record);
    }
    const std::vector<std::string> names = WalkedNames();
    EXPECT_EQ(static_cast<int>(names.size()), builtIn + kExtra);
    EXPECT_TRUE(StrictlyIncreasing(names));

    // Every third one goes: the rest are still found, the removed are not.
    for (int i = 0; i < kExtra; i += 3) {
        // The name is copied before the removal, because the lookup after it still needs the text
        // and the record is not touched again.
        const std::string name = FbxClassInfo::Name(added[i]);
        ASSERT_TRUE(manager_->RemoveClass(added[i]));
        EXPECT_EQ(manager_->ClassByName(name.c_str()), nullptr);
        // The cleared entry tells the loop below to pass over this record.
        added[i] = nullptr;
    }
    for (FbxClassInfo* record : added) {
        if (record == nullptr) continue;
        EXPECT_EQ(manager_->ClassByName(FbxClassInfo::Name(record)), record);
        EXPECT_EQ(manager_->ClassByTypeName("RunType", FbxClassInfo::SubtypeName(record)), record);
    }
    // The loop removed the entries 0, 3, up to 297, which are 100 of the 300, so 200 of the added
    // classes remain in each index.
    EXPECT_EQ(manager_->ClassCount(), builtIn + kExtra - kExtra / 3);
    EXPECT_EQ(FbxClassRegistry::TypeIndexCount(), builtInPairs + kExtra - kExtra / 3);
}

// A guessed place is taken only when the neighbours enclose the key: a
// wrong guess, one past either end, or one beside a record of the same name
// or pair must leave the indexes exactly as no guess would.
TEST_F(ClassRegistryTest, GuessedPlacesAreCheckedBeforeTheyAreTaken) {
    struct Case {
        const char* name;
        const char* type;
        int nameShift;  // the guesses, relative to the true places
        int typeShift;
        bool named;
        bool typed;
    };
    const Case cases[] = {
        {"GuessA", "GuessType", 0, 0, true, true},        // both right
        {"GuessB", "GuessTypeB", 1, -1, true, true},      // both off by one
        {"GuessC", "GuessTypeC", -500, 500, true, true},  // outside the index
        {"FbxNode", "GuessTypeD", 0, 0, false, true},     // the name is taken
        {"GuessE", "Model", 0, 0, true, false},           // the pair is taken
        {"GuessF", nullptr, 0, 0, true, false},           // no type: no pair
    };
    const int namesBefore = FbxClassRegistry::Count();
    const int pairsBefore = FbxClassRegistry::TypeIndexCount();
    int named = 0;
    int typed = 0;
    for (const Case& c : cases) {
        // The true places: how many indexed keys sort below the new ones
        // (a record answering for its pair is the one indexed under it).
        const std::string type = c.type != nullptr ? c.type : "";
        // The places are counted anew for each row, because records adopted by earlier rows move
        // the later ones: once GuessA is in, the true place of GuessB is one higher.
        int nameAt = 0;
        int typeAt = 0;
        for (FbxClassInfo* r = FbxClassRegistry::Next(nullptr); r != nullptr;
             r = FbxClassRegistry::Next(r)) {
            // The number of smaller names is the position the new name would take: if two indexed
            // names sort below it, it belongs at position 2.
            if (std::string(FbxClassInfo::Name(r)) < c.name) ++nameAt;
            const std::pair<std::string, std::string> pair{r->OwnTypeName(), r->OwnSubtype()};
            // A record that lost its pair to an earlier one, or has no type name, is not in the
            // type index and must not be counted. The lookup answers some other record or null for
            // it, so the comparison with r leaves it out. Pairs compare by type first and then by
            // subtype, and the new record's subtype is empty, so it sorts before others of its
            // type.
            if (FbxClassRegistry::FindByType(r->OwnTypeName(), r->OwnSubtype()) == r &&
                pair < std::pair<std::string, std::string>{type, ""}) {
                ++typeAt;
            }
        }
        FbxClassInfo* record = FbxClassInfo::Create(c.name, FbxObject::StaticClassId(), nullptr,
                                                    c.type, nullptr);
        ASSERT_NE(record, nullptr);
        // The placement carries data both ways: the guesses go in through byName and byType, and
        // Adopt reports through named and typed which index the record entered.
        FbxClassRegistry::Placement placement;
        placement.byName = nameAt + c.nameShift;
        placement.byType = typeAt + c.typeShift;
        // Adopt succeeds even when one of the keys is taken, as for "FbxNode" and for the type
        // "Model". The record is then indexed under its other key only.
        ASSERT_TRUE(FbxClassRegistry::Adopt(record, placement)) << c.name;
        EXPECT_EQ(placement.named, c.named) << c.name;
        EXPECT_EQ(placement.typed, c.typed) << c.name;
        named += c.named ? 1 : 0;
        typed += c.typed ? 1 : 0;
        if (c.named) {
            EXPECT_EQ(FbxClassRegistry::FindByName(c.name), record) << c.name;
        }
        if (c.typed) {
            EXPECT_EQ(FbxClassRegistry::FindByType(c.type, nullptr), record) << c.name;
        }
    }
    // Of the six records five enter the name index and four the type index. The sums are built
    // from the rows, so adding a row needs no change here.
    EXPECT_EQ(FbxClassRegistry::Count(), namesBefore + named);
    EXPECT_EQ(FbxClassRegistry::TypeIndexCount(), pairsBefore + typed);
    EXPECT_EQ(FbxClassRegistry::FindByName("FbxNode"), TestNode::StaticClassId());
    EXPECT_EQ(FbxClassRegistry::FindByType("Model", nullptr), TestNode::StaticClassId());
    const std::vector<std::string> names = WalkedNames();
    EXPECT_EQ(static_cast<int>(names.size()), namesBefore + named);
    EXPECT_TRUE(StrictlyIncreasing(names));
}

// The replaced allocator makes a TestNode where a pose is asked for. The object then answers its
// real class from ClassIdOf and the requested one from StoredClassId, and HasRuntimeClass reports
// true.
TEST_F(ClassRegistryTest, OverrideAllocatorReplacesHowObjectsAreMade) {
    FbxClassInfo* pose = TestPose::StaticClassId();
    EXPECT_EQ(manager_->OverrideAllocator(pose, &FbxAllocateObject<TestNode>), pose);
    FbxObject* made = manager_->MakeObject(pose, "p", nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassIdOf(), TestNode::StaticClassId());
    EXPECT_EQ(made->StoredClassId(), pose);
    EXPECT_TRUE(made->HasRuntimeClass());
}

// Uses no fixture, because a manager held by a fixture would live until after the test body, and
// the registry would not be empty when it is checked.
TEST(ClassRegistry, LastManagerEmptiesTheRegistry) {
    BindTestClasses();
    {
        ManagerHolder manager;
        // A class added at run time has to disappear together with the built-in ones.
        manager->AddClass("Extra", nullptr, nullptr, "Extra", nullptr);
        EXPECT_GT(manager->ClassCount(), 1);
    }
    EXPECT_EQ(FbxClassRegistry::Count(), 0);
    EXPECT_EQ(FbxClassRegistry::TypeIndexCount(), 0);
    EXPECT_EQ(FbxClassRegistry::Next(nullptr), nullptr);
    // The table's slots must be cleared too, or they would go on pointing at records that no
    // longer belong to the registry.
    for (int slot = 0; slot < FbxClassTable::kSlotCount; ++slot) {
        EXPECT_EQ(FbxClassTable::Id(static_cast<S>(slot)), nullptr);
    }
}

TEST(ClassTable, CurveClassesShareOneRecordAndTheirStepsRunOncePerProcess) {
    BindTestClasses();
    // The counters live as long as the process, and managers of earlier tests may have raised
    // them, so both start from zero here.
    CurveSteps::Installs() = 0;
    CurveSteps::Forgets() = 0;
    {
        ManagerHolder first;
        EXPECT_EQ(CurveSteps::Installs(), 1);
        EXPECT_TRUE(CurveSteps::SawJoinedAllocator());
        // The second manager finds the classes in place, so the install step doesn't run again.
        // The two are destroyed in reverse order, and the forget step runs once in all, which the
        // check after the scope confirms.
        ManagerHolder second;
        EXPECT_EQ(CurveSteps::Installs(), 1);

        FbxClassInfo* curve = second->ClassByTypeName("AnimationCurve", "");
        ASSERT_NE(curve, nullptr);
        EXPECT_STREQ(FbxClassInfo::Name(curve), "FbxAnimCurve");
        // The slot of AnimCurveKFCurve holds the shared FbxAnimCurve record. Looking up the name
        // "FbxAnimCurveKFCurve" leads to a different record, so the slot and the name must not be
        // taken for the same thing.
        EXPECT_EQ(FbxClassTable::Id(S::AnimCurveKFCurve), curve);
        FbxClassInfo* engineCurve = second->ClassByName("FbxAnimCurveKFCurve");
        ASSERT_NE(engineCurve, nullptr);
        EXPECT_NE(engineCurve, curve);
        EXPECT_STREQ(FbxClassInfo::NamePrefix(engineCurve), "AnimCurve::");

        FbxObject* made = second->MakeObject(curve, "curve", nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        // The record is named FbxAnimCurve, yet its allocator makes the derived curve class.
        // Because that class answers the shared record as its own, the object doesn't count as
        // having a run-time class.
        EXPECT_NE(dynamic_cast<TestAnimCurveKFCurve*>(made), nullptr);
        EXPECT_EQ(made->ClassIdOf(), curve);
        EXPECT_FALSE(made->HasRuntimeClass());
        EXPECT_STREQ(made->PrefixedName().Text(), "AnimCurve::curve");
        EXPECT_EQ(CurveSteps::Forgets(), 0);
    }
    EXPECT_EQ(CurveSteps::Forgets(), 1);
}

TEST(ClassTable, ListsTheBuiltInClassesInRegistrationOrder) {
    EXPECT_EQ(FbxClassTable::kSlotCount, 94);
    EXPECT_STREQ(FbxClassTable::ClassName(S::Object), "FbxObject");
    EXPECT_STREQ(FbxClassTable::ClassName(S::ProcessorShaderDependency),
                 "FbxProcessorShaderDependency");
    // None stands for the missing parent of the root, and it has an empty name rather than a null
    // one.
    EXPECT_EQ(FbxClassTable::Parent(S::Object), S::None);
    EXPECT_EQ(FbxClassTable::Parent(S::SurfacePhong), S::SurfaceLambert);
    EXPECT_EQ(FbxClassTable::Parent(S::DisplayLayer), S::CollectionExclusive);
    EXPECT_TRUE(FbxClassTable::IsBound(S::Object));
    EXPECT_FALSE(FbxClassTable::IsBound(S::Camera));
    EXPECT_STREQ(FbxClassTable::ClassName(S::None), "");
}

}  // namespace
}  // namespace rezida
