// The object's property store, class templates, connections and documents.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "support/counting_hooks.h"
#include "test_classes.h"

namespace rezida {
namespace {

using namespace rezida::testing;

// A class registered at run time with two declared properties: "Weight"
// (default 1.5) and "Url".
class Weighted : public FbxObject {
public:
    using FbxObject::FbxObject;
    // The class info lives in a function-local static returned by reference, so the fixture can
    // store the result of a new registration for each test. It is null until that happens, so no
    // Weighted may be made before the fixture's constructor has run.
    static FbxClassInfo*& Id() {
        static FbxClassInfo* id = nullptr;
        return id;
    }
    // Counts every run of BuildProperties, forced or not. The count is shared by all objects of
    // the class, and the fixture sets it back to zero.
    static int& Builds() {
        static int n = 0;
        return n;
    }
    // Counts only the runs that had to write defaults, which is how the tests tell a template
    // build from the build of a later object.
    static int& ForcedBuilds() {
        static int n = 0;
        return n;
    }
    FbxClassInfo* ClassIdOf() const override { return Id(); }
    // The base class adds its properties before this one adds its own. The ids therefore run
    // "Weight", then "Url", then whatever a test adds, and the walk and reset tests rely on that
    // order.
    void BuildProperties(bool forceSet) override {
        FbxObject::BuildProperties(forceSet);
        ++Builds();
        if (forceSet) ++ForcedBuilds();
        // Later objects find the template's properties and create nothing.
        const FbxPropertyRef weight =
            AddProperty(FbxValueType::ForKind(FbxValueKind::kNumber), "Weight", "", true);
        AddProperty(FbxValueType::ForKind(FbxValueKind::kKString), "Url", "", true);
        // The default is written in a forced build only. In other builds the value already comes
        // from the class template, as the second object shows by reading 1.5 without any write of
        // its own.
        if (forceSet) weight.SetDouble(1.5);
    }
    // Looks the property up by name on each call, so nothing is cached that could go stale when
    // properties are copied or reset.
    FbxPropertyRef Weight() const { return PropertyByName("Weight"); }
};

// Gives each test its own manager with Weighted registered in it. Members are destroyed in reverse
// order, so the manager goes before the binder that was set up ahead of it.
class ObjectPropertiesTest : public ::testing::Test {
protected:
    ObjectPropertiesTest() {
        // This runs after both members are constructed, so the manager is ready to take the class.
        // The allocator named here is what makes the cast in MakeWeighted valid.
        Weighted::Id() = manager_->AddClass("Weighted", FbxObject::StaticClassId(),
                                            &FbxAllocateObject<Weighted>, "Weighted", nullptr);
        // The counters are statics that outlive a test; without these resets the exact counts
        // checked below would depend on which tests ran earlier.
        Weighted::Builds() = 0;
        Weighted::ForcedBuilds() = 0;
    }
    // Hooks are installed through a static function, not on one manager, so they would leak into
    // the next test. TearDown also runs when an ASSERT has left the test early, and it comes
    // before the manager is destroyed.
    void TearDown() override { FbxObjectManager::InstallHooks(FbxManagerHooks{}); }
    // Goes through the manager by class info, so the registered allocator and the property build
    // both run. A null result passes through the cast unchanged, which the failed-allocation test
    // depends on.
    Weighted* MakeWeighted(const char* name, FbxObject* container = nullptr) {
        return static_cast<Weighted*>(
            manager_->MakeObject(Weighted::Id(), name, container, nullptr));
    }

    TestClassBinder binder_;
    ManagerHolder manager_;
};

TEST_F(ObjectPropertiesTest, FirstObjectBuildsTheTemplateAndTheLastReleasesIt) {
    Weighted* first = MakeWeighted("first");
    ASSERT_NE(first, nullptr);
    // One forced run for the first object: it finds no template yet, so the defaults have to be
    // written.
    EXPECT_EQ(Weighted::ForcedBuilds(), 1);
    EXPECT_TRUE(first->ClassTemplate().IsUsable());
    EXPECT_TRUE(first->RootProperty().IsUsable());
    EXPECT_EQ(first->RootProperty().OwnerObject(), first);
    Weighted* second = MakeWeighted("second");
    // The second object adds one run, making two in total, but not a forced one: the forced count
    // stays at 1.
    EXPECT_EQ(Weighted::Builds(), 2);
    EXPECT_EQ(Weighted::ForcedBuilds(), 1);
    EXPECT_DOUBLE_EQ(second->Weight().GetDouble(), 1.5);
    EXPECT_EQ(second->PropertyCount(), 2);

    first->Dispose();
    // The template is held by the class as long as an instance remains. With two objects,
    // disposing the first keeps it and disposing the second releases it, whichever object caused
    // it to be built.
    EXPECT_NE(FbxClassInfo::TemplateHandle(Weighted::Id()), nullptr);
    second->Dispose();
    EXPECT_EQ(FbxClassInfo::TemplateHandle(Weighted::Id()), nullptr);
    EXPECT_EQ(FbxClassInfo::InstanceCount(Weighted::Id()), 0);

    Weighted* again = MakeWeighted("again");
    // With the template gone, the next object is a first one again and must rebuild it, defaults
    // included. The forced count goes from 1 to 2.
    EXPECT_EQ(Weighted::ForcedBuilds(), 2);
    EXPECT_DOUBLE_EQ(again->Weight().GetDouble(), 1.5);
}

TEST_F(ObjectPropertiesTest, ValuesCopyCompareAndResetToClassDefaults) {
    Weighted* a = MakeWeighted("a");
    Weighted* b = MakeWeighted("b");
    // Both objects still have the class defaults, so they are equal although their names differ:
    // the comparison looks at properties, not names.
    EXPECT_TRUE(a->EqualsByProperties(*b));
    ASSERT_TRUE(a->Weight().SetDouble(3.0));
    EXPECT_TRUE(a->DiffersByProperties(*b));
    b->CopyFromPeer(*a);
    // Copying from a peer carries the name over as well as the values, unlike CopyPropertyValues,
    // which deals with properties alone.
    EXPECT_STREQ(b->NameText(), "a");
    EXPECT_DOUBLE_EQ(b->Weight().GetDouble(), 3.0);
    EXPECT_TRUE(a->EqualsByProperties(*b));
    b->ResetPropertiesToClassDefaults();
    // The reset goes back to the template's 1.5, not to the value b had before some earlier change
    // and not to zero.
    EXPECT_DOUBLE_EQ(b->Weight().GetDouble(), 1.5);
    // A plain object has neither "Weight" nor "Url", so it cannot equal a Weighted, whatever the
    // values are.
    EXPECT_FALSE(a->EqualsByProperties(*FbxObject::Create(manager_.get(), "plain")));

    EXPECT_TRUE(a->AssignUrl("models/cube.fbx"));
    EXPECT_STREQ(a->UrlText().Text(), "models/cube.fbx");
    FbxObject* plain = FbxObject::Create(manager_.get(), "plain");
    // A plain object has no "Url" property to hold the text, so the assignment reports failure and
    // creates nothing. Reading the URL still gives an empty string and not a null pointer.
    EXPECT_FALSE(plain->AssignUrl("x"));
    EXPECT_STREQ(plain->UrlText().Text(), "");
}

// The copy finds each target by name as a lookup would: the first child of
// that name, including one the copy itself has just made.
TEST_F(ObjectPropertiesTest, ValueCopyFindsTheFirstChildOfEachName) {
    const FbxValueType number = FbxValueType::ForKind(FbxValueKind::kNumber);
    // CreateChild makes a new child even when a sibling has the same name, which AddProperty would
    // not do; the twins below depend on this. The check inside is an EXPECT because an ASSERT
    // cannot return from a lambda that yields a value.
    const auto add = [&](const FbxPropertyRef& parent, const char* name, double value) {
        const FbxPropertyRef child = parent.CreateChild(name, number, nullptr);
        EXPECT_TRUE(child.SetDouble(value));
        return child;
    };
    Weighted* a = MakeWeighted("a");
    const FbxPropertyRef extra = add(a->RootProperty(), "Extra", 2.0);
    add(extra, "Inner", 4.0);
    add(a->RootProperty(), "Twin", 5.0);
    add(a->RootProperty(), "Twin", 6.0);
    add(extra, "Inner", 8.0);
    // Seven is "Weight" and "Url" from the class, then "Extra", two "Inner" and two "Twin". Nested
    // properties count, the root does not.
    ASSERT_EQ(a->PropertyCount(), 7);

    Weighted* b = MakeWeighted("b");
    // b starts with five properties: the two of the class, two twins and a lower-case "extra". The
    // copy has to add just "Extra" and one "Inner" to arrive at seven.
    const FbxPropertyRef twin = add(b->RootProperty(), "Twin", 1.0);
    const FbxPropertyRef secondTwin = add(b->RootProperty(), "Twin", 1.0);
    const FbxPropertyRef lowerCase = add(b->RootProperty(), "extra", 1.0);
    b->CopyPropertyValues(*a);
    // Made once: the second "Inner" lands on the one made for the first.
    EXPECT_EQ(b->PropertyCount(), 7);
    // Both source twins find b's first "Twin": 5.0 is written, then 6.0 over it. The second twin
    // is not reached and keeps 1.0.
    EXPECT_DOUBLE_EQ(twin.GetDouble(), 6.0);
    EXPECT_DOUBLE_EQ(secondTwin.GetDouble(), 1.0);
    EXPECT_DOUBLE_EQ(lowerCase.GetDouble(), 1.0);
    const FbxPropertyRef copied = b->PropertyByName("Extra");
    ASSERT_TRUE(copied.IsUsable());
    // Names are matched with case, so "extra" is no target for "Extra" and a separate property is
    // made.
    EXPECT_NE(copied, lowerCase);
    EXPECT_DOUBLE_EQ(copied.GetDouble(), 2.0);
    // The first "Inner" creates the child with 4.0. The second finds that child and overwrites it
    // with 8.0.
    EXPECT_DOUBLE_EQ(copied.ChildByName("Inner").GetDouble(), 8.0);

    // Copying again, and onto itself, finds everything and makes nothing.
    b->CopyPropertyValues(*a);
    b->CopyPropertyValues(*b);
    EXPECT_EQ(b->PropertyCount(), 7);
    EXPECT_DOUBLE_EQ(b->Weight().GetDouble(), 1.5);
}

// A class template that repeats a name among siblings resets an object as a
// copy by name does: both template values land on the first bearer.
TEST_F(ObjectPropertiesTest, ResetFindsTheFirstBearerOfARepeatedTemplateName) {
    Weighted* a = MakeWeighted("a");
    Weighted* b = MakeWeighted("b");
    const FbxValueType number = FbxValueType::ForKind(FbxValueKind::kNumber);
    const FbxPropertyRef classTemplate = a->ClassTemplate();
    // The property is added to the template directly, after both objects exist, so the reset must
    // work from the template as it is now and not from the properties the objects were built with.
    ASSERT_TRUE(classTemplate.CreateChild("Single", number, nullptr).SetDouble(2.0));
    b->ResetPropertiesToClassDefaults();
    EXPECT_DOUBLE_EQ(b->PropertyByName("Single").GetDouble(), 2.0);

    ASSERT_TRUE(classTemplate.CreateChild("Twin", number, nullptr).SetDouble(5.0));
    ASSERT_TRUE(classTemplate.CreateChild("Twin", number, nullptr).SetDouble(6.0));
    b->ResetPropertiesToClassDefaults();
    const FbxPropertyRef twin = b->PropertyByName("Twin");
    // The first template twin holds 5.0, so 6.0 on the object can only come from the second one
    // being written to the same target. The template still reads 5.0 because a reset writes to the
    // object alone.
    EXPECT_DOUBLE_EQ(twin.GetDouble(), 6.0);
    EXPECT_DOUBLE_EQ(classTemplate.ChildByName("Twin").GetDouble(), 5.0);
}

// A reset writes back only what differs from the class, in the order of a
// walk of the class's properties (each before its children, children in id
// order), never below a reference, and always a default that is not equal
// to itself.
TEST_F(ObjectPropertiesTest, ResetWritesBackInTheClassOrderAndSkipsReferences) {
    // Static so that the hook below can reach it without capturing anything. It is cleared at once
    // because it would keep its entries if the test ran again in the same process.
    static std::vector<std::string> written;
    written.clear();
    FbxManagerHooks hooks;
    hooks.propertyValueSet = [](FbxObject&, const FbxPropertyRef& property) {
        written.emplace_back(property.NameText());
    };
    Weighted* a = MakeWeighted("a");
    Weighted* b = MakeWeighted("b");
    const FbxValueType number = FbxValueType::ForKind(FbxValueKind::kNumber);
    const FbxPropertyRef classTemplate = a->ClassTemplate();
    // "Inner" is made after "Later", so its id comes after it while the walk
    // meets it first, below "First".
    const FbxPropertyRef first = classTemplate.CreateChild("First", number, nullptr);
    ASSERT_TRUE(classTemplate.CreateChild("Later", number, nullptr).SetDouble(1.0));
    ASSERT_TRUE(first.CreateChild("Inner", number, nullptr).SetDouble(2.0));
    // A reference property with a number below it. The reset does not go below "Link", so "Held"
    // keeps 30.0 and does not return to the template's 3.0.
    const FbxPropertyRef reference = classTemplate.CreateChild(
        "Link", FbxValueType::ForKind(FbxValueKind::kReference), nullptr);
    ASSERT_TRUE(reference.CreateChild("Held", number, nullptr).SetDouble(3.0));
    // NaN does not compare equal to itself, so a check for a difference finds one even though b
    // never changed "Odd". This is why it appears in the list of writes.
    ASSERT_TRUE(classTemplate.CreateChild("Odd", number, nullptr).SetDouble(std::nan("")));

    struct Case {
        const char* path;
        double value;
        double afterReset;
    };
    // The rows are in a different order from the walk on purpose: "Later" is set before "Inner"
    // and "Weight" comes last, so a reset that followed the order of the changes would fail.
    const Case cases[] = {
        {"Later", 10.0, 1.0}, {"First|Inner", 20.0, 2.0}, {"Link|Held", 30.0, 30.0},
        {"First", 40.0, 0.0}, {"Weight", 50.0, 1.5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b->PropertyByPath(c.path).SetDouble(c.value)) << c.path;
    }
    // The hook goes in after the values are set and comes out straight after the reset, so the
    // list holds the writes of the reset and nothing else.
    FbxObjectManager::InstallHooks(hooks);
    b->ResetPropertiesToClassDefaults();
    FbxObjectManager::InstallHooks(FbxManagerHooks{});
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(b->PropertyByPath(c.path).GetDouble(), c.afterReset) << c.path;
    }
    EXPECT_TRUE(std::isnan(b->PropertyByName("Odd").GetDouble()));
    // "Url" is missing because it was not changed, "Link" and "Held" because of the reference.
    // "Inner" precedes "Later" because the walk goes below "First" before it moves on to the next
    // sibling.
    EXPECT_EQ(written,
              (std::vector<std::string>{"Weight", "First", "Inner", "Later", "Odd"}));
}

TEST_F(ObjectPropertiesTest, PropertyOperationsOfTheRootProperty) {
    Weighted* a = MakeWeighted("a");
    const FbxValueType number = FbxValueType::ForKind(FbxValueKind::kNumber);
    bool found = false;
    // Adding a name that exists returns the existing property and sets the flag to true; a new
    // name sets it to false. The flag is written in both cases, so one variable can serve for both
    // calls.
    EXPECT_EQ(a->AddProperty(number, "Weight", "", true, &found), a->Weight());
    EXPECT_TRUE(found);
    const FbxPropertyRef extra = a->AddProperty(number, "Extra", "", true, &found);
    EXPECT_FALSE(found);
    const FbxPropertyRef inner = extra.CreateChild("Inner", number, nullptr);
    ASSERT_TRUE(inner.IsUsable());

    // The walk visits nested properties too, in id order.
    std::vector<std::string> walked;
    for (FbxPropertyRef p = a->FirstProperty(); p.IsUsable(); p = a->NextProperty(p)) {
        walked.emplace_back(p.NameText());
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"Weight", "Url", "Extra", "Inner"}));
    EXPECT_EQ(a->PropertyCount(), 4);

    // Lookup respects case unless the second argument is false.
    EXPECT_FALSE(a->PropertyByName("weight").IsUsable());
    EXPECT_EQ(a->PropertyByName("weight", false), a->Weight());
    // The bar separates the steps of a path, which starts at the root's children. "Inner" alone is
    // not found because it lies below "Extra".
    EXPECT_EQ(a->PropertyByPath("Extra|Inner"), inner);
    EXPECT_FALSE(a->PropertyByPath("Inner").IsUsable());
    EXPECT_EQ(a->FindTypedProperty("Weight", number), a->Weight());
    // The type is part of this lookup: the name matches, but a number property is not returned for
    // a string type.
    EXPECT_FALSE(a->FindTypedProperty("Weight", FbxValueType::ForKind(FbxValueKind::kKString))
                     .IsUsable());

    FbxObject* plain = FbxObject::Create(manager_.get(), "plain");
    const FbxPropertyRef like = plain->AddPropertyLike(a->Weight(), true);
    EXPECT_STREQ(like.NameText(), "Weight");
    // A second request for a like property finds the one made by the first and returns the same
    // handle.
    EXPECT_EQ(plain->AddPropertyLike(a->Weight(), true), like);

    // A source object's connected properties: the ones it feeds.
    EXPECT_FALSE(plain->ConnectedPropertyAt(0).IsUsable());
    // The link is made on the property's side but read from the source object's side. Past the
    // last connected property the result is an unusable handle, so callers can loop until they
    // meet one.
    ASSERT_TRUE(extra.LinkSourceObject(plain));
    EXPECT_EQ(plain->ConnectedPropertyAt(0), extra);
    EXPECT_FALSE(plain->ConnectedPropertyAt(1).IsUsable());
}

TEST_F(ObjectPropertiesTest, ReferenceCloneDerivesFromItsSource) {
    Weighted* source = MakeWeighted("source");
    // The mark is set before cloning so that the clone can be seen to take over the flags along
    // with the properties.
    source->ModifyObjectFlag(FbxObject::kFlagMark, true);
    auto* copy = static_cast<Weighted*>(source->Duplicate(FbxObject::kCloneReference, nullptr,
                                                          nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->HasReferencedObject());
    EXPECT_EQ(copy->ReferencedObject(), source);
    EXPECT_EQ(source->ReferencingObjectCount(), 1);
    EXPECT_TRUE(source->IsReferenced());
    EXPECT_EQ(source->ReferencingObjectAt(0), copy);
    EXPECT_TRUE(copy->TestMarkBit()) << "the copy starts with the source's flags";
    // The copy sees the source's values until it sets its own.
    source->Weight().SetDouble(7.0);
    EXPECT_DOUBLE_EQ(copy->Weight().GetDouble(), 7.0);

    FbxObject* plainCopy = source->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
    EXPECT_FALSE(plainCopy->HasReferencedObject());
    EXPECT_EQ(plainCopy->ReferencedObject(), nullptr);
    // A plain copy keeps no tie to its source, so the count stays at the one reference clone.
    // Disposing that clone takes it off the source's list and the count drops to 0.
    EXPECT_EQ(source->ReferencingObjectCount(), 1);
    copy->Dispose();
    EXPECT_EQ(source->ReferencingObjectCount(), 0);
}

// A reference clone inherits its source's properties but none of its
// connections: dropping the clone's root lists or views leaves the source's
// connections whole, at both ends.
TEST_F(ObjectPropertiesTest, ReferenceCloneDropsOnlyItsOwnConnections) {
    Weighted* source = MakeWeighted("source");
    FbxObject* holder = FbxObject::Create(manager_.get(), "holder");
    ASSERT_TRUE(source->ConnectToDestination(holder));
    FbxObject* copy = source->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RootProperty().CountDestinationObjects(), 0);
    // Both calls act on a root that has no connections of its own. If they reached through to the
    // inherited source instead, the checks that follow would find the link to holder gone.
    copy->DropRootConnections();
    copy->RootProperty().DestroyLinkViews();
    EXPECT_EQ(source->RootProperty().CountDestinationObjects(), 1);
    EXPECT_EQ(source->RootProperty().DestinationObjectAt(0), holder);
    EXPECT_TRUE(holder->RootProperty().HasSourceObject(source));
    EXPECT_TRUE(source->DisconnectFromDestination(holder));
    // Disconnecting afterwards must clear the holder's end too, which shows that the two ends
    // still matched after the clone's lists were dropped.
    EXPECT_EQ(holder->RootProperty().CountSources(), 0);
    copy->Dispose();
}

TEST_F(ObjectPropertiesTest, ObjectsMadeInAContainerJoinItsDocument) {
    FbxObject* scene = Make<TestScene>(manager_.get(), "scene");
    FbxObject* node = Make<TestNode>(manager_.get(), "node", scene);
    ASSERT_NE(node, nullptr);
    // Being made in a container means being connected as a source of its root, and the document is
    // found through that connection.
    EXPECT_TRUE(scene->RootProperty().HasSourceObject(node));
    EXPECT_EQ(node->OwningDocument(), scene);
    EXPECT_EQ(node->OwningScene(), scene);
    EXPECT_EQ(node->DestinationSceneAt(0), scene);
    EXPECT_EQ(node->DestinationSceneAt(1), nullptr);
    EXPECT_EQ(node->OwningLibrary(), nullptr);

    // A source of a member without a document joins the document too, and
    // so do the sources it brings.
    FbxObject* attribute = Make<TestNodeAttribute>(manager_.get(), "attribute");
    FbxObject* map = Make<TestWeightedMap>(manager_.get(), "map");
    // The map is connected while the attribute has no document, so nothing joins yet. Connecting
    // the attribute to the node then brings in both: the attribute directly and the map as its
    // source.
    ASSERT_TRUE(map->ConnectToDestination(attribute));
    ASSERT_TRUE(attribute->ConnectToDestination(node));
    EXPECT_EQ(attribute->OwningDocument(), scene);
    EXPECT_EQ(map->OwningDocument(), scene);
    EXPECT_EQ(attribute->DestinationObjectAt(0), node);
    // The two destinations are the node, connected first, and the scene, added by the joining.
    EXPECT_EQ(attribute->CountDestinationObjects(), 2);

    // A member of another document stays where it is.
    FbxObject* other = Make<TestDocument>(manager_.get(), "other");
    attribute->AttachToDocument(other);
    EXPECT_EQ(attribute->OwningDocument(), scene);
    // Null takes the object out of its document, whereas naming another document above changed
    // nothing because it already had one.
    attribute->AttachToDocument(nullptr);
    EXPECT_EQ(attribute->OwningDocument(), nullptr);

    // Only an object that is already a destination can be remembered. The map leads to the
    // attribute but not to the node, so the second call is refused and the first choice stands.
    // Disconnecting the attribute also forgets it.
    EXPECT_TRUE(map->RememberDestination(attribute));
    EXPECT_FALSE(map->RememberDestination(node));
    EXPECT_EQ(map->RememberedDestination(), attribute);
    EXPECT_TRUE(map->DisconnectFromDestination(attribute));
    EXPECT_FALSE(map->HasRememberedDestination());
}

TEST_F(ObjectPropertiesTest, SourcesOfEveryPropertyJoinTheDocumentInPropertyOrder) {
    // Sources of the root property first, then those of the other
    // properties by property, whatever order they were connected in; a
    // source that has a document already stays out.
    Weighted* member = MakeWeighted("member");
    const FbxPropertyRef extra =
        member->AddProperty(FbxValueType::ForKind(FbxValueKind::kNumber), "Extra", "", true);
    FbxObject* viaExtra = FbxObject::Create(manager_.get(), "viaExtra");
    FbxObject* viaUrl = FbxObject::Create(manager_.get(), "viaUrl");
    FbxObject* viaWeight = FbxObject::Create(manager_.get(), "viaWeight");
    FbxObject* viaRoot = FbxObject::Create(manager_.get(), "viaRoot");
    FbxObject* elsewhere = Make<TestDocument>(manager_.get(), "elsewhere");
    // This source already belongs to another document when it is linked to "Weight", so the scene
    // must pass over it while still taking viaWeight from the same property.
    FbxObject* settled = FbxObject::CreateIn(elsewhere, "settled");
    ASSERT_TRUE(extra.LinkSourceObject(viaExtra));
    ASSERT_TRUE(member->PropertyByName("Url").LinkSourceObject(viaUrl));
    ASSERT_TRUE(member->Weight().LinkSourceObject(settled));
    ASSERT_TRUE(member->Weight().LinkSourceObject(viaWeight));
    ASSERT_TRUE(viaRoot->ConnectToDestination(member));

    FbxObject* scene = Make<TestScene>(manager_.get(), "scene");
    // Connecting to the scene is what starts the collecting. The member itself joins first, then
    // its sources: root, "Weight", "Url", "Extra", the reverse of much of the order in which they
    // were linked.
    ASSERT_TRUE(member->ConnectToDestination(scene));
    const std::vector<FbxObject*> expected = {member, viaRoot, viaWeight, viaUrl, viaExtra};
    std::vector<FbxObject*> joined;
    for (int i = 0; i < scene->RootProperty().CountSourceObjects(); ++i) {
        joined.push_back(scene->RootProperty().SourceObjectAt(i));
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(settled->OwningDocument(), elsewhere);
}

TEST_F(ObjectPropertiesTest, TheDocumentIsTheFirstDocumentDestinationHoweverManyComeFirst) {
    // Plain destinations connected ahead of the documents, whether they are
    // few or many; then two documents, or none.
    for (const int ahead : {0, 3, 7, 8, 9, 20}) {
        for (const bool withDocuments : {true, false}) {
            SCOPED_TRACE(::testing::Message() << ahead << " ahead, documents " << withDocuments);
            FbxObject* member = FbxObject::Create(manager_.get(), "member");
            std::vector<FbxObject*> made = {member};
            for (int i = 0; i < ahead; ++i) {
                made.push_back(FbxObject::Create(manager_.get(), "plain"));
                ASSERT_TRUE(member->ConnectToDestination(made.back()));
            }
            // Stays null when no documents are made, so the same three checks cover both cases:
            // the first scene is found, or nothing is.
            FbxObject* first = nullptr;
            if (withDocuments) {
                first = Make<TestScene>(manager_.get(), "first");
                FbxObject* second = Make<TestScene>(manager_.get(), "second");
                made.push_back(first);
                made.push_back(second);
                ASSERT_TRUE(member->ConnectToDestination(first));
                ASSERT_TRUE(member->ConnectToDestination(second));
            }
            EXPECT_EQ(member->OwningDocument(), first);
            EXPECT_EQ(member->OwningScene(), first);
            EXPECT_EQ(member->DestinationSceneAt(0), first);
            // The member first: a scene would take its members with it.
            for (FbxObject* object : made) object->Dispose();
        }
    }
}

TEST_F(ObjectPropertiesTest, LibrariesNestUnderTheRootLibrary) {
    FbxObject* root = manager_->RootLibrary();
    // The two sources are the system library and the user library.
    EXPECT_EQ(root->RootProperty().CountSourceObjects(), 2);
    EXPECT_EQ(manager_->SystemLibrary()->OwningDocument(), root);
    EXPECT_EQ(manager_->UserLibrary()->OwningLibrary(), root);
    EXPECT_EQ(manager_->UserLibrary()->OutermostDocument(), root);
    // The root library has no document above it and counts as its own outermost one. A loose
    // object is not a document and belongs to none, so it gets null.
    EXPECT_EQ(root->OutermostDocument(), root);
    EXPECT_EQ(FbxObject::Create(manager_.get(), "loose")->OutermostDocument(), nullptr);
    FbxObject* inner = Make<TestDocument>(manager_.get(), "inner", manager_->UserLibrary());
    FbxObject* member = FbxObject::CreateIn(inner, "member");
    EXPECT_EQ(member->OwningDocument(), inner);
    // The search climbs from the member to inner, then to the user library, then to the root
    // library, while OwningDocument stops at the first step.
    EXPECT_EQ(member->OutermostDocument(), root);
}

TEST_F(ObjectPropertiesTest, DisposingANodeDestroysWhatItOwns) {
    FbxManagerHooks hooks;
    // The hook tells how many nodes use an attribute. For "own" it gives 1 and for "shared" 2,
    // which decides whether the attribute goes with the node.
    hooks.nodeAttributeUseCount = [](const FbxObject& attribute) {
        return attribute.RootProperty().CountDestinationObjectsOfClass(TestNode::StaticClassId());
    };
    FbxObjectManager::InstallHooks(hooks);

    FbxObject* node = Make<TestNode>(manager_.get(), "node");
    FbxObject* other = Make<TestNode>(manager_.get(), "other");
    FbxObject* own = Make<TestNodeAttribute>(manager_.get(), "own");
    FbxObject* shared = Make<TestNodeAttribute>(manager_.get(), "shared");
    FbxObject* skin = Make<TestSkin>(manager_.get(), "skin");
    FbxObject* cluster = Make<TestCluster>(manager_.get(), "cluster");
    FbxObject* constraint = Make<TestConstraint>(manager_.get(), "constraint");
    FbxObject* plain = FbxObject::Create(manager_.get(), "plain");
    for (FbxObject* source : {own, shared, skin, constraint, plain}) {
        ASSERT_TRUE(source->ConnectToDestination(node));
    }
    ASSERT_TRUE(shared->ConnectToDestination(other));
    // The cluster hangs on the skin and not on the node, so it can only be destroyed by way of the
    // skin.
    ASSERT_TRUE(cluster->ConnectToDestination(skin));
    ObjectLog::Destroyed().clear();

    node->Dispose();
    // What the node owns goes before the node, in connection order, and the cluster goes before
    // the skin that owns it. "shared" survives because the other node uses it, and "plain" because
    // a node does not own ordinary objects.
    EXPECT_EQ(ObjectLog::Destroyed(),
              (std::vector<std::string>{"own", "cluster", "skin", "constraint", "node"}));
    EXPECT_EQ(shared->CountDestinationObjects(), 1);
    EXPECT_EQ(plain->CountDestinationObjects(), 0);
    // The three left are "other", "shared" and "plain".
    EXPECT_EQ(manager_->CountObjects(), 3);
}

TEST_F(ObjectPropertiesTest, CriteriaTestTheEndsOfConnections) {
    FbxClassInfo* nodeClass = TestNode::StaticClassId();
    // The derived class uses the same C++ type as its parent, so only the class info tells the two
    // apart. That is what the exact and the is-a criterion must look at.
    FbxClassInfo* special = manager_->AddClass("SpecialNode", nodeClass,
                                               &FbxAllocateObject<TestNode>, "Special", "Node");
    FbxObject* node = Make<TestNode>(manager_.get(), "node");
    FbxObject* derived = manager_->MakeObject(special, "derived", nullptr, nullptr);
    Weighted* weighted = MakeWeighted("weighted");

    const FbxObjectCriterion isNode = FbxObjectCriterion::ClassIsA(nodeClass);
    const FbxObjectCriterion exactNode = FbxObjectCriterion::ClassExact(nodeClass);
    const FbxObjectCriterion element = FbxObjectCriterion::IsPropertyElement();
    const FbxObjectCriterion isObject = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    // Negating twice must give the same answer as the criterion itself for every handle below,
    // including the empty one.
    const FbxObjectCriterion notNotNode =
        FbxObjectCriterion::Negation(FbxObjectCriterion::Negation(isNode));
    const FbxObjectCriterion nodeOrElement = FbxObjectCriterion::EitherOf(isNode, element);
    const FbxObjectCriterion nodeAndElement = FbxObjectCriterion::BothOf(isNode, element);

    struct Case {
        const char* what;
        FbxPropertyRef handle;
        bool isNode, exactNode, element, isObject;
    };
    // An empty handle passes as a property element, since it is not a root. A template root is a
    // root without an object, so it is neither an element nor an object and fails all four.
    const Case cases[] = {
        {"node root", node->RootProperty(), true, true, false, true},
        {"derived root", derived->RootProperty(), true, false, false, true},
        {"other root", weighted->RootProperty(), false, false, false, true},
        {"property", weighted->Weight(), false, false, true, false},
        {"invalid", FbxPropertyRef(), false, false, true, false},
        {"template root", weighted->ClassTemplate(), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isNode.Node()->Test(c.handle), c.isNode);
        EXPECT_EQ(exactNode.Node()->Test(c.handle), c.exactNode);
        EXPECT_EQ(element.Node()->Test(c.handle), c.element);
        EXPECT_EQ(isObject.Node()->Test(c.handle), c.isObject);
        EXPECT_EQ(notNotNode.Node()->Test(c.handle), c.isNode);
        EXPECT_EQ(nodeOrElement.Node()->Test(c.handle), c.isNode || c.element);
        EXPECT_EQ(nodeAndElement.Node()->Test(c.handle), c.isNode && c.element);
    }

    // Through the faces, as link point views use them.
    FbxObject* scene = Make<TestScene>(manager_.get(), "scene");
    node->ConnectToDestination(scene);
    derived->ConnectToDestination(scene);
    weighted->ConnectToDestination(scene);
    const FbxPropertyRef sceneRoot = scene->RootProperty();
    // The is-a criterion counts node and derived, the exact one just node, and the negation leaves
    // weighted.
    EXPECT_EQ(sceneRoot.CountSourceObjectsMatching(isNode), 2);
    EXPECT_EQ(sceneRoot.CountSourceObjectsMatching(exactNode), 1);
    EXPECT_EQ(sceneRoot.SourceObjectMatchingAt(exactNode, 0), node);
    EXPECT_EQ(sceneRoot.CountSourceObjectsMatching(FbxObjectCriterion::Negation(isNode)), 1);
}

TEST_F(ObjectPropertiesTest, CreationSurvivesEveryFailedAllocation) {
    FbxObject* scene = Make<TestScene>(manager_.get(), "scene");
    // The scene is made beforehand, so the failures fall on the creation of the object in a
    // container and not on the setup.
    ForEachFailedAllocation([&] {
        const int before = manager_->CountObjects();
        Weighted* object = MakeWeighted("a name that needs its own block", scene);
        // Both outcomes are allowed, but nothing in between: null, or a complete object that the
        // manager counts. It is disposed at once so that each round starts from the same state.
        if (object != nullptr) {
            EXPECT_EQ(manager_->CountObjects(), before + 1);
            object->Dispose();
        }
        // Checked for both outcomes. After a failed creation it shows that no half-made object
        // stayed registered with the manager.
        EXPECT_EQ(manager_->CountObjects(), before);
    });
}

}  // namespace
}  // namespace rezida
