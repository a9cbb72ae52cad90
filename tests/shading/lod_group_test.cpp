// LOD groups, optical references, cached effects and camera switchers.
#include "shading/node_attributes/lod_group.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/documents/property_declare.h"
#include "shading/materials/cached_effect.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/optical_reference.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

// The returned std::string is built from the joined text before the local string is destroyed, so
// callers hold their own copy.
std::string Flags(const FbxObject& object) {
    FbxCharString joined;
    object.TypeFlagList().Join(joined);
    return joined.Text();
}

class LesserAttributesTest : public testing::MediaTest {
protected:
    FbxObject* MakeCache(const char* name) {
        // The class is picked through its slot in the class table, so the tests handle the cache
        // as a plain FbxObject.
        return manager->MakeObject(FbxClassTable::Id(FbxClassSlot::Cache), name, nullptr, nullptr);
    }
};

TEST_F(LesserAttributesTest, LevelsOfDetail) {
    FbxLODGroup* group = FbxLODGroup::Create(manager, "group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Flags(*group), "LodGroup");
    EXPECT_EQ(group->ThresholdCount(), 0);
    FbxDistanceValue distance;
    EXPECT_FALSE(group->Threshold(1, distance));
    EXPECT_FALSE(group->Threshold(-1, distance));

    for (float d : {10.0f, 20.0f, 30.0f}) {
        // Thresholds become child properties named by position, so the three calls make Level0,
        // Level1 and Level2.
        EXPECT_TRUE(group->AddThreshold(FbxDistanceValue(d, FbxUnitScale())));
    }
    EXPECT_EQ(group->ThresholdCount(), 3);
    EXPECT_TRUE(group->ThresholdsProperty().ChildByName("Level2").IsUsable());
    EXPECT_STREQ(group->ThresholdsProperty().ChildByName("Level0").ValueTypeOf().NameText(),
                 "Distance");
    ASSERT_TRUE(group->Threshold(1, distance));
    EXPECT_EQ(distance.Magnitude(), 20.0f);
    // Setting changes an existing level and does not append: with three thresholds, index 3 is
    // refused and AddThreshold is the way to grow the list.
    EXPECT_FALSE(group->SetThreshold(3, distance));
    EXPECT_TRUE(group->SetThreshold(2, FbxDistanceValue(35.0f, FbxUnitScale())));
    ASSERT_TRUE(group->Threshold(2, distance));
    EXPECT_EQ(distance.Magnitude(), 35.0f);
    // One past the last level is in range but has no child.
    EXPECT_FALSE(group->Threshold(3, distance));

    EXPECT_TRUE(group->AddDisplayLevel(FbxLODGroup::kShow));
    EXPECT_TRUE(group->AddDisplayLevel(FbxLODGroup::kHide));
    int display = -1;
    ASSERT_TRUE(group->DisplayLevel(1, display));
    EXPECT_EQ(display, FbxLODGroup::kHide);
    EXPECT_TRUE(group->SetDisplayLevel(0, FbxLODGroup::kUseLOD));
    // Display levels follow the same rule but are counted apart from the thresholds: there are two
    // of them beside three thresholds, so index 2 is already out of range.
    EXPECT_FALSE(group->SetDisplayLevel(2, FbxLODGroup::kUseLOD));
    EXPECT_EQ(group->DisplayLevelCount(), 2);

    // A copy reaches the same levels and outlives the group it copied.
    FbxLODGroup* copy = FbxLODGroup::Create(manager, "copy");
    (void)copy->AddThreshold(FbxDistanceValue(1.0f, FbxUnitScale()));
    // The copy already had one threshold. Ending with three and not four shows that copying
    // replaces the levels.
    copy->CopyFromPeer(*group);
    // The source goes away before the copy is read, so a copy that still pointed at the source's
    // children would fail below.
    group->Dispose();
    EXPECT_EQ(copy->ThresholdCount(), 3);
    ASSERT_TRUE(copy->Threshold(2, distance));
    EXPECT_EQ(distance.Magnitude(), 35.0f);
}

TEST_F(LesserAttributesTest, LevelsReadFromAFileAreCounted) {
    // A reader makes the levels as children before anything counts them.
    FbxLODGroup* group = FbxLODGroup::Create(manager, "group");
    for (const char* name : {"Level0", "Level1", "Level2", "Level3"}) {
        bool created = false;
        (void)FbxDeclareChildProperty(group->ThresholdsProperty(), "Distance", name, created)
            .SetDistance(FbxDistanceValue(5.0f, FbxUnitScale()));
    }
    // AddThreshold was not called, so the count has to come from the children that exist.
    EXPECT_EQ(group->ThresholdCount(), 4);
    FbxDistanceValue distance;
    EXPECT_TRUE(group->Threshold(3, distance));
    // The next name depends on that count: with four levels found, the new one is Level4. A count
    // still at zero would aim at Level0, which is taken.
    EXPECT_TRUE(group->AddThreshold(distance));
    EXPECT_TRUE(group->ThresholdsProperty().ChildByName("Level4").IsUsable());
}

TEST_F(LesserAttributesTest, OpticalReference) {
    FbxOpticalReference* reference = FbxOpticalReference::Create(manager, "optical");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(Flags(*reference), "Marker");
    EXPECT_STREQ(reference->SubTypeName(), "Optical");
    EXPECT_EQ(FbxOpticalReference::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(LesserAttributesTest, CachedEffect) {
    FbxCachedEffect* effect = FbxCachedEffect::Create(manager, "effect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Category(), 3);
    EXPECT_EQ(effect->Cache(), nullptr);
    // Objects carry flag 4 from their construction; the writers rely on it.
    EXPECT_STREQ(effect->SubTypeName(), "CachedEffect");
    EXPECT_EQ(Flags(*effect), "Cached_Effect");
    // Clearing the flag on a live object changes both the subtype name and the type flags to
    // "Null", so the two are worked out from the flag when asked for.
    effect->ModifyObjectFlag(FbxObject::kFlagLegacyReader, false);
    EXPECT_STREQ(effect->SubTypeName(), "Null");
    EXPECT_EQ(Flags(*effect), "Null");

    FbxObject* first = MakeCache("first");
    FbxObject* second = MakeCache("second");
    EXPECT_TRUE(effect->SetCache(first, 1));
    EXPECT_EQ(effect->Cache(), first);
    // A null cache leaves the present one connected and changes the category alone. It is not a
    // way to disconnect the cache.
    EXPECT_TRUE(effect->SetCache(nullptr, 5));
    EXPECT_EQ(effect->Category(), 5);
    EXPECT_EQ(effect->Cache(), first);
    EXPECT_TRUE(effect->SetCache(second, 2));
    EXPECT_EQ(effect->Cache(), second);
    // Setting a new cache has to unlink the old one; otherwise the effect would have two caches
    // among its sources.
    EXPECT_FALSE(effect->RootProperty().HasSourceObject(first));

    FbxCachedEffect* copy = FbxCachedEffect::Create(manager, "copy");
    copy->CopyFromPeer(*effect);
    // The copy points to the same cache object as the effect and not to a duplicate of it.
    EXPECT_EQ(copy->Cache(), second);
    EXPECT_EQ(copy->Category(), 2);
}

TEST_F(LesserAttributesTest, CameraSwitcherNames) {
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(manager, "switcher");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->DefaultCameraIndex(), 1);
    EXPECT_EQ(switcher->CameraNameCount(), 0);
    EXPECT_TRUE(switcher->StoreDefaultCameraIndex(3));
    EXPECT_EQ(switcher->DefaultCameraIndex(), 3);

    EXPECT_EQ(switcher->AddCameraName("A"), 0);
    EXPECT_EQ(switcher->AddCameraName("B"), 1);
    // Names are not merged: the second "A" gets index 2 of its own, so a returned index always
    // belongs to the entry just added.
    EXPECT_EQ(switcher->AddCameraName("A"), 2);
    // A null name still takes a slot and is stored as empty text. A null from CameraNameAt
    // therefore means an index out of range, not a blank name.
    EXPECT_EQ(switcher->AddCameraName(nullptr), 3);
    EXPECT_STREQ(switcher->CameraNameAt(3), "");
    EXPECT_EQ(switcher->CameraNameAt(4), nullptr);
    EXPECT_EQ(switcher->CameraNameAt(-1), nullptr);
    switcher->ClearCameraNames();
    // Clearing a list that is already empty must work too.
    switcher->ClearCameraNames();
    EXPECT_EQ(switcher->CameraNameCount(), 0);

    FbxCameraSwitcher* two = FbxCameraSwitcher::Create(manager, "two");
    (void)two->AddCameraName("left");
    (void)two->AddCameraName("right");
    // The target holds five names and the source two, so copying has to drop the surplus as well
    // as overwrite.
    for (const char* name : {"1", "2", "3", "4", "5"}) (void)switcher->AddCameraName(name);
    switcher->CopyFromPeer(*two);
    ASSERT_EQ(switcher->CameraNameCount(), 2);
    EXPECT_STREQ(switcher->CameraNameAt(0), "left");
    EXPECT_STREQ(switcher->CameraNameAt(1), "right");
    // Different pointers for the same text: each switcher keeps its own strings, so clearing one
    // leaves the other's names valid.
    EXPECT_NE(switcher->CameraNameAt(0), two->CameraNameAt(0));
}

TEST_F(LesserAttributesTest, CameraSwitcherRunningOutOfMemory) {
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(manager, "switcher");
    testing::ForEachFailedAllocation([&] {
        // Read inside the body because the switcher is shared by the runs, and an earlier
        // successful add changes the count.
        const int before = switcher->CameraNameCount();
        const int index = switcher->AddCameraName("name");
        // A negative index reports failure, and the count must then be unchanged. An entry counted
        // but not filled would otherwise be left behind.
        EXPECT_EQ(switcher->CameraNameCount(), index < 0 ? before : before + 1);
    });
}

}  // namespace
}  // namespace rezida
