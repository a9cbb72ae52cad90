/*
 * Exercises the copying of object graphs: gathering what an object depends on, copying it through
 * FbxDuplicator, and wiring the copies to each other or to objects that were not copied.
 * Connections run from source to destination, so an object's sources are what it uses and its
 * destinations are what uses it or holds it. The tests build a small graph in one document,
 * duplicate part of it, and then check both the connections of the copies and that the originals
 * kept theirs. Object counts of the manager are taken before a copy, so that unexpected extra
 * copies show up as well.
 */
#include "scene/copying/duplicator.h"

#include <gtest/gtest.h>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "geometry/deformers/deformer.h"
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"
#include "scene/documents/document.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene_test_support.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using testing::SceneTest;

class DuplicatorTest : public SceneTest {
protected:
    // The base set-up has to run first, because the document is created in the manager.
    void SetUp() override {
        SceneTest::SetUp();
        document = FbxDocument::Create(manager, "doc");
        ASSERT_NE(document, nullptr);
    }

    // Makes an object of the plain base class, for tests where only the connections matter.
    FbxObject* Thing(const char* name, FbxObject* container) {
        return manager->MakeObject(FbxObject::StaticClassId(), name, container, nullptr);
    }
    // The first argument becomes a source of the second, so Link(material, a) reads as "a uses
    // material". The assertion leaves this helper only; after a failed link the calling test still
    // runs on.
    static void Link(FbxObject* source, FbxObject* destination) {
        ASSERT_TRUE(FbxPropertyRef::RootOf(destination).LinkSourceObject(source));
    }
    // Object references are not copied with the values; values are, and so
    // the copy of an object has its valued properties.
    static FbxPropertyRef Declare(FbxObject* object, const char* name,
                                  const char* type = "object") {
        // The flag telling whether the property is new is dropped, since the tests declare each
        // name once per object.
        bool created = false;
        return FbxDeclareProperty(object, type, name, created);
    }
    // Looks at the connections of the object's root property only. What is linked to a named
    // property has to be fetched through that property.
    static FbxObject* SourceOf(const FbxObject* object, int index = 0) {
        return FbxPropertyRef::RootOf(object).SourceObjectAt(index);
    }
    static int SourceCount(const FbxObject* object) {
        return FbxPropertyRef::RootOf(object).CountSourceObjects();
    }

    FbxDocument* document = nullptr;
};

TEST_F(DuplicatorTest, GatheringFollowsSourcesToTheDepthAndCriterion) {
    FbxObject* a = Thing("a", document);
    auto* material = Make<FbxSurfacePhong>("material", document);
    auto* texture = Make<FbxTexture>("texture", document);
    FbxObject* driver = Thing("driver", document);
    Link(material, a);
    Link(texture, material);
    // A property of `a` driven by a property of another object brings that
    // object along.
    const FbxPropertyRef input = Declare(a, "Input");
    const FbxPropertyRef output = Declare(driver, "Output");
    // Here the link joins two properties, not two objects, so the driver can be found only by
    // looking at the properties of a.
    ASSERT_TRUE(input.LinkSourceProperty(output));

    const FbxObjectCriterion any = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    FbxObjectSet all;
    // The three are material, texture and driver. The starting object is not part of its own
    // result, and the return value counts what this call added, which is why a repeated call gives
    // 0.
    EXPECT_EQ(FbxGatherSourceObjects(all, a, any, 255), 3);
    EXPECT_NE(all.Find(material), nullptr);
    EXPECT_NE(all.Find(texture), nullptr);
    EXPECT_NE(all.Find(driver), nullptr);
    EXPECT_EQ(all.Find(a), nullptr);
    // Gathering again adds nothing.
    EXPECT_EQ(FbxGatherSourceObjects(all, a, any, 255), 0);

    FbxObjectSet near;
    // One step reaches the material and the driver. The texture is a second step away, behind the
    // material.
    EXPECT_EQ(FbxGatherSourceObjects(near, a, any, 1), 2);
    EXPECT_EQ(near.Find(texture), nullptr);

    // The depths just outside the range give an empty result; 255, used above, is still accepted.
    for (const int depth : {0, -1, 256}) {
        FbxObjectSet none;
        EXPECT_EQ(FbxGatherSourceObjects(none, a, any, depth), 0) << depth;
    }
    FbxObjectSet none;
    EXPECT_EQ(FbxGatherSourceObjects(none, nullptr, any, 255), 0);

    // A criterion stops at what it refuses: the texture behind the material
    // is not reached through it.
    FbxObjectSet untextured;
    const FbxObjectCriterion noMaterial = FbxObjectCriterion::Negation(
        FbxObjectCriterion::ClassIsA(FbxSurfacePhong::StaticClassId()));
    // The texture would pass this criterion by its own class. It is missing because the refused
    // material was the only way to it, so a criterion prunes whole branches and does not merely
    // filter the result.
    EXPECT_EQ(FbxGatherSourceObjects(untextured, a, noMaterial, 255), 1);
    EXPECT_NE(untextured.Find(driver), nullptr);
}

TEST_F(DuplicatorTest, CopiesAreConnectedToTheCopiesOfTheirSources) {
    FbxObject* a = Thing("a", document);
    auto* material = Make<FbxSurfacePhong>("material", document);
    auto* texture = Make<FbxTexture>("texture", document);
    FbxObject* group = Thing("group", document);
    Link(material, a);
    Link(texture, material);
    Link(a, group);
    // Three more objects are expected afterwards: a, its material and its texture. The group is a
    // destination of a, so it is not copied.
    const int before = manager->CountObjects();

    FbxDuplicator duplicator;
    // One call gathers the sources, copies them and connects the copies. Source and target
    // document are the same here, which the duplicator reports afterwards through SameDocument.
    FbxObject* copy = duplicator.Duplicate(a, document);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_STREQ(copy->NameText(), "a");
    EXPECT_TRUE(duplicator.SameDocument());
    EXPECT_EQ(manager->CountObjects(), before + 3);

    ASSERT_EQ(SourceCount(copy), 1);
    FbxObject* materialCopy = SourceOf(copy);
    ASSERT_NE(materialCopy, nullptr);
    EXPECT_NE(materialCopy, material);
    EXPECT_TRUE(materialCopy->IsOfClass(FbxSurfacePhong::StaticClassId()));
    // The chain is followed one link at a time. A copy still connected to an original, or to both
    // the original and its copy, would fail on the count or on the comparison of pointers.
    ASSERT_EQ(SourceCount(materialCopy), 1);
    FbxObject* textureCopy = SourceOf(materialCopy);
    EXPECT_NE(textureCopy, texture);
    EXPECT_TRUE(textureCopy->IsOfClass(FbxTexture::StaticClassId()));
    // The originals keep their own connections only.
    EXPECT_EQ(SourceCount(a), 1);
    EXPECT_EQ(SourceCount(material), 1);

    // Destinations outside the set are shared: the copy joins the group;
    // the document it was made in holds it once.
    EXPECT_TRUE(FbxPropertyRef::RootOf(group).HasSourceObject(copy));
    EXPECT_EQ(
        FbxPropertyRef::RootOf(copy).CountDestinationObjectsOfClass(FbxDocument::StaticClassId()),
        1);
    // The copies of the sources do not join what the originals' owner
    // joined.
    EXPECT_FALSE(FbxPropertyRef::RootOf(group).HasSourceObject(materialCopy));

    // A null object gives a null result even on a duplicator that has already been used.
    EXPECT_EQ(duplicator.Duplicate(nullptr, document), nullptr);
}

TEST_F(DuplicatorTest, PoliciesDecideWhatOutsideTheSetIsShared) {
    FbxObject* shared = Thing("shared", document);
    FbxObject* outsider = Thing("outsider", document);
    struct Case {
        std::int32_t sources;
        std::int32_t destinations;
        bool sharesSource;
        bool joinsOutsider;
    };
    // In the first case the policy links copied sources only, and the shared object is never
    // copied, so the copy ends up without it. The second adds uncopied sources and gains it; the
    // third has no source policy and joins just the outsider.
    const Case cases[] = {
        {FbxDuplicateEntry::kLinkCopiedSources, 0, false, false},
        {FbxDuplicateEntry::kLinkCopiedSources | FbxDuplicateEntry::kLinkUncopiedSources, 0, true,
         false},
        {0, FbxDuplicateEntry::kLinkUncopiedDestinations, false, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh object, because the policies are stored with the set entry and
        // the outsider collects copies from one case to the next.
        FbxObject* a = Thing("a", document);
        Link(shared, a);
        Link(a, outsider);
        const FbxPropertyRef hidden = Declare(a, "Hidden", "Number");
        hidden.ChangeFlag(FbxPropertyFlags::kHidden, true);

        FbxDuplicateSet set;
        // The set holds this one object. DuplicateAll copies what is in the set and gathers
        // nothing, so the shared object and the outsider stay uncopied and the policies alone
        // decide about them.
        ASSERT_NE(
            set.Insert(a, FbxDuplicateEntry(c.sources, c.destinations, FbxObject::kCloneCopy)),
            nullptr);
        FbxDuplicator duplicator;
        EXPECT_TRUE(duplicator.DuplicateAll(set, document));
        // The set remembers which copy belongs to which original. That record is also what lets
        // the second run below find its work already done.
        FbxObject* copy = set.CopyOf(a);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(FbxPropertyRef::RootOf(copy).HasSourceObject(shared), c.sharesSource);
        EXPECT_EQ(FbxPropertyRef::RootOf(outsider).HasSourceObject(copy), c.joinsOutsider);
        // The property has a value type, so it comes along with the copy, and its flags have to
        // come with it.
        EXPECT_TRUE(
            FbxPropertyRef::RootOf(copy).ChildByName("Hidden").TestFlag(FbxPropertyFlags::kHidden));

        // A second run keeps the copies it has.
        const int objects = manager->CountObjects();
        EXPECT_TRUE(duplicator.DuplicateAll(set, document));
        EXPECT_EQ(set.CopyOf(a), copy);
        EXPECT_EQ(manager->CountObjects(), objects);
    }
}

TEST_F(DuplicatorTest, CurveNodesBringTheirLayerAndStackOnlyIntoAnotherDocument) {
    auto* stack = Make<FbxAnimStack>("Take", document);
    auto* layer = Make<FbxAnimLayer>("Layer0", document);
    auto* curveNode = Make<FbxAnimCurveNode>("T", document);
    // The ownership chain is stack, layer, curve node, while the curve node also drives a property
    // of a. Copying a reaches the curve node as a source; the layer and stack are destinations of
    // it and need separate handling.
    ASSERT_TRUE(stack->AddMember(layer));
    ASSERT_TRUE(layer->AddMember(curveNode));
    FbxObject* a = Thing("a", document);
    const FbxPropertyRef animated = Declare(a, "Animated", "Number");
    ASSERT_TRUE(animated.LinkSourceObject(curveNode));

    // Within the document the copied curve node goes onto the same layer.
    FbxDuplicator same;
    FbxObject* copy = same.Duplicate(a, document);
    ASSERT_NE(copy, nullptr);
    // The curve node is connected to the named property and not to the object's root, so the copy
    // is found through that property.
    FbxObject* curveCopy = FbxPropertyRef::RootOf(copy).ChildByName("Animated").SourceObjectAt(0);
    ASSERT_NE(curveCopy, nullptr);
    EXPECT_NE(curveCopy, curveNode);
    // The layer now holds the original curve node and its copy, and the document still has a
    // single layer.
    EXPECT_EQ(layer->MemberCount(), 2);
    EXPECT_TRUE(layer->HoldsMember(curveCopy));
    EXPECT_EQ(document->MemberCountOf<FbxAnimLayer>(), 1);

    // Into another document the layer and its stack are copied too.
    FbxDocument* other = FbxDocument::Create(manager, "other");
    FbxDuplicator across;
    FbxObject* moved = across.Duplicate(a, other);
    ASSERT_NE(moved, nullptr);
    // The layer of the first document cannot serve a curve node in the second one, so this is the
    // case that brings layer and stack along.
    EXPECT_FALSE(across.SameDocument());
    FbxObject* movedCurve = FbxPropertyRef::RootOf(moved).ChildByName("Animated").SourceObjectAt(0);
    ASSERT_NE(movedCurve, nullptr);
    // The other document was empty before the call, so the first layer and the first stack in it
    // are the copies.
    auto* layerCopy = other->MemberOfAt<FbxAnimLayer>(0);
    auto* stackCopy = other->MemberOfAt<FbxAnimStack>(0);
    ASSERT_NE(layerCopy, nullptr);
    ASSERT_NE(stackCopy, nullptr);
    EXPECT_NE(layerCopy, layer);
    // The memberships are rebuilt among the copies, and the original layer and stack gain nothing
    // from this call.
    EXPECT_TRUE(layerCopy->HoldsMember(movedCurve));
    EXPECT_TRUE(stackCopy->HoldsMember(layerCopy));
    EXPECT_FALSE(layer->HoldsMember(movedCurve));
    EXPECT_EQ(stack->MemberCount(), 1);
}

TEST_F(DuplicatorTest, ACopyInASceneDoesNotJoinTheRootNode) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    ASSERT_TRUE(scene->RootNode()->AppendChild(node));
    FbxObject* group = Thing("group", scene);
    Link(node, group);
    // Taken before the copy. The node has both the root node and the group as destinations, and
    // the two are treated differently.
    const int children = scene->RootNode()->ChildCount(false);

    FbxDuplicator duplicator;
    FbxObject* copy = duplicator.Duplicate(node, scene);
    ASSERT_NE(copy, nullptr);
    // The scene's root node is skipped; other destinations are shared.
    EXPECT_EQ(scene->RootNode()->ChildCount(false), children);
    EXPECT_TRUE(FbxPropertyRef::RootOf(group).HasSourceObject(copy));
}

TEST_F(DuplicatorTest, DeformersInUseAreLeftToTheirGeometry) {
    auto* geometry = Make<FbxMesh>("mesh", document);
    auto* skin = Make<FbxSkin>("skin", document);
    auto* loose = Make<FbxSkin>("loose", document);
    Link(skin, geometry);

    FbxDuplicator duplicator;
    // Being a skin is not enough: the answer depends on the connection to a geometry, so the
    // unconnected skin gives false.
    EXPECT_TRUE(duplicator.IsDeformationPart(skin));
    EXPECT_FALSE(duplicator.IsDeformationPart(loose));
    EXPECT_FALSE(duplicator.IsDeformationPart(geometry));
    // A deformer in use is refused when asked for directly, and is copied through its geometry
    // instead.
    EXPECT_EQ(duplicator.Duplicate(skin, document), nullptr);

    const int before = manager->CountObjects();
    FbxObject* copy = duplicator.Duplicate(geometry, document);
    ASSERT_NE(copy, nullptr);
    // The geometry and the one skin its class copies with it: the
    // duplicator copies no deformer of its own.
    EXPECT_EQ(manager->CountObjects(), before + 2);
    auto* geometryCopy = dynamic_cast<FbxMesh*>(copy);
    ASSERT_NE(geometryCopy, nullptr);
    // Two skins here would mean that the geometry's own copying and the duplicator had both made
    // one.
    ASSERT_EQ(geometryCopy->DeformerCountAll(), 1);
    EXPECT_NE(geometryCopy->DeformerAt(0), skin);
    EXPECT_NE(loose, nullptr);
}

TEST_F(DuplicatorTest, CharactersReferringToACopiedObjectComeWithTheirInput) {
    FbxObject* a = Thing("hips", document);
    auto* character = Make<FbxCharacter>("character", document);
    auto* input = Make<FbxCharacter>("input", document);
    const FbxPropertyRef target = character->Property(FbxCharacterProperty::kActor);
    // The character is a destination of a, so gathering sources from a would never reach it. This
    // is what the call with dependents adds.
    ASSERT_TRUE(target.LinkSourceObject(a));
    character->SetInput(FbxCharacter::kInputCharacter, input);

    FbxDuplicator duplicator;
    FbxDuplicateSet set;
    // The set is passed in so that the copies of the character and its input can be looked up by
    // their originals; the return value is the copy of a alone.
    FbxObject* copy = duplicator.DuplicateWithDependents(a, &set, document);
    ASSERT_NE(copy, nullptr);
    auto* characterCopy = dynamic_cast<FbxCharacter*>(set.CopyOf(character));
    auto* inputCopy = set.CopyOf(input);
    ASSERT_NE(characterCopy, nullptr);
    ASSERT_NE(inputCopy, nullptr);
    // The references between the copies point at copies, while the original character still refers
    // to the original object.
    EXPECT_EQ(characterCopy->Property(FbxCharacterProperty::kActor).SourceObjectAt(0), copy);
    EXPECT_EQ(characterCopy->InputObject(), inputCopy);
    EXPECT_EQ(target.SourceObjectAt(0), a);
    // Two originals and two copies.
    EXPECT_EQ(document->MemberCountOf<FbxCharacter>(), 4);
}

TEST_F(DuplicatorTest, DestinationQueriesByClass) {
    auto* layer = Make<FbxAnimLayer>("layer", document);
    auto* stack = Make<FbxAnimStack>("stack", document);
    FbxObject* a = Thing("a", document);
    Link(a, layer);
    Link(layer, stack);
    // The object was created in the document, which makes the document its one destination of that
    // class.
    EXPECT_EQ(FbxCountDocumentDestinations(a), 1);
    // The index counts destinations of the wanted class, and one past the end or below zero gives
    // null.
    EXPECT_EQ(FbxAnimLayerDestinationAt(a, 0), layer);
    EXPECT_EQ(FbxAnimLayerDestinationAt(a, 1), nullptr);
    EXPECT_EQ(FbxAnimLayerDestinationAt(a, -1), nullptr);
    // The stack is asked for from the layer, which is linked to it directly.
    EXPECT_EQ(FbxAnimStackDestinationAt(layer, 0), stack);
    EXPECT_EQ(FbxCountGeometryDestinations(a), 0);
    EXPECT_EQ(FbxCountBlendShapeChannelDestinations(a), 0);
    EXPECT_EQ(FbxAnimStackDestinationAt(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace rezida
