// Null, marker and skeleton attributes: the rules by which their types
// change their names and properties.
#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/null.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {
namespace {

// Several flags come out joined by "~", as in "Null~Skeleton~Root". Returning a std::string copies
// the text before the local buffer goes away.
std::string Flags(const FbxObject& object) {
    FbxCharString joined;
    object.TypeFlagList().Join(joined);
    return joined.Text();
}

class NodeAttributesTest : public testing::MediaTest {};

TEST_F(NodeAttributesTest, Null) {
    FbxNull* null = FbxNull::Create(manager, "null");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Property(FbxNullProperty::kSize).GetDouble(), 100.0);
    EXPECT_EQ(null->Property(FbxNullProperty::kLook).GetInteger(), FbxNull::kCross);
    EXPECT_STREQ(null->Property(FbxNullProperty::kLook).EnumValue(1), "Cross");
    EXPECT_EQ(Flags(*null), "Null");
    EXPECT_STREQ(null->SubTypeName(), "Null");

    FbxNull* other = FbxNull::Create(manager, "other");
    (void)other->Property(FbxNullProperty::kSize).SetDouble(5.0);
    (void)null->Property(FbxNullProperty::kLook).SetInteger(FbxNull::kNone);
    // The copy takes over values the source never changed as well: null had its look set to kNone,
    // and the source's untouched kCross replaces it, along with the size of 5.0.
    null->CopyFromPeer(*other);
    EXPECT_EQ(null->Property(FbxNullProperty::kSize).GetDouble(), 5.0);
    EXPECT_EQ(null->Property(FbxNullProperty::kLook).GetInteger(), FbxNull::kCross);
    // Without a container to make the object in, the result is null.
    EXPECT_EQ(FbxNull::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(NodeAttributesTest, MarkerTypesBringTheirProperties) {
    FbxMarker* marker = FbxMarker::Create(manager, "marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->MarkerType(), FbxMarker::kStandard);
    EXPECT_STREQ(marker->SubTypeName(), "Marker");
    EXPECT_EQ(Flags(*marker), "Marker");
    EXPECT_STREQ(marker->Property(FbxMarkerProperty::kLook).EnumValue(9), "Stick");
    // A property bound to a marker type can be missing altogether, so callers must test IsUsable()
    // before they rely on it.
    EXPECT_FALSE(marker->OcclusionProperty().IsUsable());
    EXPECT_FALSE(marker->IKPullProperty().IsUsable());

    // Changing the type adds the four IK properties, which start at 0.0 and can be animated.
    marker->SetMarkerType(FbxMarker::kEffectorIK);
    EXPECT_STREQ(marker->SubTypeName(), "IKEffector");
    for (const FbxPropertyRef& p :
         {marker->IKReachTranslationProperty(), marker->IKReachRotationProperty(),
          marker->IKPullProperty(), marker->IKPullHipsProperty()}) {
        // Stops the test before a value or flag is read through a property that does not exist.
        ASSERT_TRUE(p.IsUsable());
        EXPECT_EQ(p.GetDouble(), 0.0);
        EXPECT_TRUE(p.TestFlag(FbxPropertyFlags::kAnimatable));
    }
    EXPECT_STREQ(marker->IKReachRotationProperty().ValueTypeOf().NameText(), "IK Reach Rotation");
    marker->SetDefaultIKPull(0.25);
    EXPECT_EQ(marker->DefaultIKPull(), 0.25);
    // Another type's value reads 0 and cannot be set.
    EXPECT_EQ(marker->DefaultOcclusion(), 0.0);
    // The setter does not create the missing property; it leaves the marker as it was.
    marker->SetDefaultOcclusion(0.5);
    EXPECT_FALSE(marker->OcclusionProperty().IsUsable());

    marker->SetMarkerType(FbxMarker::kOptical);
    EXPECT_STREQ(marker->SubTypeName(), "OpticalMarker");
    // A type change also removes what the previous type brought: the IK properties go, and
    // occlusion comes in their place.
    EXPECT_FALSE(marker->IKPullProperty().IsUsable());
    EXPECT_FALSE(marker->IKReachTranslationProperty().IsUsable());
    ASSERT_TRUE(marker->OcclusionProperty().IsUsable());
    marker->SetDefaultOcclusion(0.5);
    // The same type again changes nothing.
    marker->SetMarkerType(FbxMarker::kOptical);
    // Had the second call removed the property and made it again, the 0.5 would be gone.
    EXPECT_EQ(marker->DefaultOcclusion(), 0.5);

    marker->SetMarkerType(FbxMarker::kEffectorFK);
    EXPECT_STREQ(marker->SubTypeName(), "FKEffector");
    EXPECT_FALSE(marker->OcclusionProperty().IsUsable());
    // The number 7 gets the plain subtype name "Marker", the same as the standard type.
    marker->SetMarkerType(7);
    EXPECT_STREQ(marker->SubTypeName(), "Marker");

    // Reset: class defaults and red, type 0, the type's properties kept.
    marker->SetMarkerType(FbxMarker::kOptical);
    (void)marker->Property(FbxMarkerProperty::kSize).SetDouble(3.0);
    // The size goes from 3.0 back to 100.0, but the type is put back without the clean-up that
    // SetMarkerType does.
    marker->Reset();
    EXPECT_EQ(marker->MarkerType(), FbxMarker::kStandard);
    EXPECT_EQ(marker->Property(FbxMarkerProperty::kSize).GetDouble(), 100.0);
    EXPECT_EQ(marker->Color().Red(), 1.0);
    EXPECT_EQ(marker->Color().Green(), 0.0);
    // After a reset the type alone no longer tells which properties exist: it reads standard while
    // occlusion is still there.
    EXPECT_TRUE(marker->OcclusionProperty().IsUsable());
    // Colour parts are held to the range 0 to 1, so 2.0 reads back as 1.0 and -1.0 as 0.0.
    marker->SetColor(FbxRgba(2.0, 0.5, -1.0, 1.0));
    EXPECT_EQ(marker->Color().Red(), 1.0);
    EXPECT_EQ(marker->Color().Blue(), 0.0);

    FbxMarker* copy = FbxMarker::Create(manager, "copy");
    marker->SetMarkerType(FbxMarker::kEffectorIK);
    copy->CopyFromPeer(*marker);
    EXPECT_EQ(copy->MarkerType(), FbxMarker::kEffectorIK);
}

TEST_F(NodeAttributesTest, SkeletonTypes) {
    FbxSkeleton* bone = FbxSkeleton::Create(manager, "bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->SkeletonType(), FbxSkeleton::kRoot);
    // A new bone already reads as a root, so this flag is what separates a type that was chosen
    // from the default.
    EXPECT_FALSE(bone->IsTypeSet());
    EXPECT_TRUE(bone->ColorProperty().TestFlag(FbxPropertyFlags::kNotSaved));
    EXPECT_TRUE(
        bone->Property(FbxSkeletonProperty::kLimbLength).TestFlag(FbxPropertyFlags::kHidden));
    // While the type has no colour of its own, the setter refuses and the colour keeps its default
    // of 0.8.
    EXPECT_FALSE(bone->SetLimbNodeColor(FbxVec3(1, 0, 0)));
    EXPECT_EQ(bone->LimbNodeColor().Red(), 0.8);

    // The rows are applied to one and the same bone in turn, so each also tests the change from
    // the type before it.
    struct Case {
        int type;
        const char* subtype;
        const char* flags;
        bool ownColor;
    };
    // An effector shares the names and flags of a root. The number 9 is accepted too, but leaves
    // both the subtype and the flags empty.
    const Case cases[] = {
        {FbxSkeleton::kRoot, "Root", "Null~Skeleton~Root", false},
        {FbxSkeleton::kLimb, "Limb", "Skeleton", true},
        {FbxSkeleton::kLimbNode, "LimbNode", "Skeleton", true},
        {FbxSkeleton::kEffector, "Root", "Null~Skeleton~Root", false},
        {9, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(bone->SetSkeletonType(c.type));
        EXPECT_TRUE(bone->IsTypeSet());
        EXPECT_STREQ(bone->SubTypeName(), c.subtype);
        EXPECT_EQ(Flags(*bone), c.flags);
        // The colour is marked as not saved exactly when the type has none of its own; for limbs
        // and limb nodes the mark is cleared.
        EXPECT_EQ(bone->ColorProperty().TestFlag(FbxPropertyFlags::kNotSaved), !c.ownColor);
        EXPECT_EQ(bone->SetLimbNodeColor(FbxVec3(0.1, 0.2, 0.3)), c.ownColor);
    }
    // The last row's type refuses a colour, yet the one set during the limb rows still counts as
    // set.
    EXPECT_TRUE(bone->IsLimbNodeColorSet());
}

TEST_F(NodeAttributesTest, SkeletonCopiesAndRoots) {
    FbxSkeleton* limb = FbxSkeleton::Create(manager, "limb");
    (void)limb->SetSkeletonType(FbxSkeleton::kLimb);
    (void)limb->Property(FbxSkeletonProperty::kLimbLength).SetDouble(4.0);
    (void)limb->SetLimbNodeColor(FbxVec3(0.1, 0.2, 0.3));
    FbxSkeleton* copy = FbxSkeleton::Create(manager, "copy");
    copy->CopyFromPeer(*limb);
    EXPECT_EQ(copy->SkeletonType(), FbxSkeleton::kLimb);
    EXPECT_TRUE(copy->IsTypeSet());
    EXPECT_EQ(copy->Property(FbxSkeletonProperty::kLimbLength).GetDouble(), 4.0);
    EXPECT_EQ(copy->LimbNodeColor().Blue(), 0.3);
    EXPECT_TRUE(copy->IsLimbNodeColorSet());
    // The mark on the colour follows the type that was copied: a limb's colour is saved.
    EXPECT_FALSE(copy->ColorProperty().TestFlag(FbxPropertyFlags::kNotSaved));

    FbxSkeleton* root = FbxSkeleton::Create(manager, "root");
    (void)root->Property(FbxSkeletonProperty::kLimbLength).SetDouble(7.0);
    // Copying a bone without a type over a limb undoes the limb's state, the colour set earlier
    // included.
    copy->CopyFromPeer(*root);
    EXPECT_EQ(copy->SkeletonType(), FbxSkeleton::kRoot);
    EXPECT_FALSE(copy->IsLimbNodeColorSet());
    // The source's limb length was written as 7.0, yet the copy, now of the root type, reports
    // none as set.
    EXPECT_FALSE(copy->IsLimbLengthSet());
    EXPECT_TRUE(copy->ColorProperty().TestFlag(FbxPropertyFlags::kNotSaved));

    // Roots by the nodes that use the bones.
    EXPECT_FALSE(root->IsSkeletonRoot());
    FbxNode* top = FbxNode::Create(manager, "top");
    FbxNode* middle = FbxNode::Create(manager, "middle");
    FbxNode* bottom = FbxNode::Create(manager, "bottom");
    // The nodes form a chain from top through middle to bottom, with the bones root, limb and copy
    // attached in that order.
    ASSERT_TRUE(top->AppendChild(middle));
    ASSERT_TRUE(middle->AppendChild(bottom));
    (void)top->AttachAttribute(root);
    (void)middle->AttachAttribute(limb);
    (void)bottom->AttachAttribute(copy);
    // The same bone answered false before a node used it, so the answer depends on the node and
    // not on the bone alone.
    EXPECT_TRUE(root->IsSkeletonRoot());
    // Its type is kRoot, but the node above carries a limb: the place in the tree decides, not the
    // type.
    EXPECT_FALSE(copy->IsSkeletonRoot());
    (void)middle->DetachAttribute(limb);
    // With the limb gone from middle, copy becomes a root although top still carries a bone, so
    // only the direct parent counts.
    EXPECT_TRUE(copy->IsSkeletonRoot());
}

}  // namespace
}  // namespace rezida
