// A document gives a video to what names a media file but has none.
#include <gtest/gtest.h>

#include "media_test_support.h"
#include "object/objects/object_criterion.h"
#include "scene/documents/document.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/video.h"

namespace rezida {
namespace {

// Each test gets an empty document, since SetUp runs before each one.
class DocumentMediaTest : public testing::MediaTest {
protected:
    // The base SetUp comes first because it prepares the manager that the document is created in.
    void SetUp() override {
        MediaTest::SetUp();
        document = FbxDocument::Create(manager, "doc");
        ASSERT_NE(document, nullptr);
    }
    static FbxVideo* VideoOf(const FbxPropertyRef& property) {
        const FbxObjectCriterion videos = FbxObjectCriterion::ClassIsA(FbxVideo::StaticClassId());
        // More than one video also gives null, so a texture that received a duplicate fails the
        // test just like one without a video.
        if (property.CountSourceObjectsMatching(videos) != 1) return nullptr;
        return dynamic_cast<FbxVideo*>(property.SourceObjectMatchingAt(videos, 0));
    }

    FbxDocument* document = nullptr;
};

// Four textures cover the choices: a media name, no media name, no file at all, and a video
// already connected.
TEST_F(DocumentMediaTest, FileTexturesGetAVideoNamedAfterTheirMedia) {
    FbxFileTexture* named = FbxFileTexture::CreateIn(document, "named");
    named->StoreFileName("C:/maps/wood.png");
    named->StoreRelativeFileName("maps/wood.png");
    named->StoreMediaName("WoodClip");
    FbxFileTexture* unnamed = FbxFileTexture::CreateIn(document, "unnamed");
    unnamed->StoreFileName("C:/maps/stone.png");
    FbxFileTexture* blank = FbxFileTexture::CreateIn(document, "blank");
    FbxFileTexture* served = FbxFileTexture::CreateIn(document, "served");
    served->StoreFileName("C:/maps/kept.png");
    FbxVideo* existing = FbxVideo::CreateIn(document, "existing");
    // Connected to the texture's root property, the place where VideoOf and the document look for
    // a video.
    ASSERT_TRUE(served->RootProperty().LinkSourceObject(existing));

    document->CreateMissingVideos();

    FbxVideo* video = VideoOf(named->RootProperty());
    ASSERT_NE(video, nullptr);
    // The media name is preferred; without one, as for the next texture, the video takes the
    // texture's own name.
    EXPECT_STREQ(video->NameText(), "WoodClip");
    EXPECT_STREQ(video->FileName().Text(), "C:/maps/wood.png");
    EXPECT_STREQ(video->RelativeFileName(), "maps/wood.png");
    // The new video belongs to the document, not just to the texture.
    EXPECT_TRUE(document->HoldsMember(video));
    FbxVideo* second = VideoOf(unnamed->RootProperty());
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->NameText(), "unnamed");
    EXPECT_EQ(VideoOf(blank->RootProperty()), nullptr);
    EXPECT_EQ(VideoOf(served->RootProperty()), existing);

    // Running again makes nothing new.
    const int objects = manager->CountObjects();
    document->CreateMissingVideos();
    // The count covers the whole manager, so an extra video would show wherever it was put.
    EXPECT_EQ(manager->CountObjects(), objects);
}

// The file is named by the light, but the video goes to the node that carries it. The lights are
// made in the manager, so the document reaches them through its nodes.
TEST_F(DocumentMediaTest, NodesOfLightsWithAGoboGetAVideo) {
    FbxNode* lit = FbxNode::CreateIn(document, "lit");
    FbxLight* light = FbxLight::Create(manager, "light");
    ASSERT_EQ(lit->AttachAttribute(light), nullptr);
    light->Property(FbxLightProperty::kFileName).SetString("C:/gobos/leaves.tif");
    FbxNode* dark = FbxNode::CreateIn(document, "dark");
    ASSERT_EQ(dark->AttachAttribute(FbxLight::Create(manager, "plain")), nullptr);

    document->CreateMissingVideos();

    FbxVideo* video = VideoOf(lit->RootProperty());
    ASSERT_NE(video, nullptr);
    // The light's file name without its folders serves as the video's name, extension included.
    EXPECT_STREQ(video->NameText(), "leaves.tif");
    EXPECT_STREQ(video->FileName().Text(), "C:/gobos/leaves.tif");
    EXPECT_EQ(VideoOf(dark->RootProperty()), nullptr);
}

}  // namespace
}  // namespace rezida
