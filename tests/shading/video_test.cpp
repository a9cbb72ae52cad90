/*
 * Checks how FbxVideo and FbxFileTexture keep their file names in step, along with their defaults,
 * copying, comparison and casts. The fixture creates objects on a shared manager, and its
 * connecting helper links a video as a source of the root property of a texture or light. Names
 * flow over that link: connecting hands the video's names to the user, and setters on either side
 * pass later changes across. The naming test depends on the order of its steps, since later ones
 * expect the names left by earlier ones.
 */
#include "shading/textures/video.h"

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "object/classes/class_info.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

class VideoTest : public testing::MediaTest {
protected:
    FbxVideo* Video(const char* name) { return FbxVideo::Create(manager, name); }
    FbxFileTexture* Texture(const char* name) { return FbxFileTexture::Create(manager, name); }
    // A failed ASSERT leaves only the function it stands in, so the calling test goes on after a
    // refused link and fails at its own expectations.
    static void Connect(FbxObject* video, FbxObject* user) {
        ASSERT_TRUE(user->RootProperty().LinkSourceObject(video));
    }
};

TEST_F(VideoTest, ANewVideoAndFileTexture) {
    const FbxClassInfo* classId = FbxVideo::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), "Video");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), "Video::");
    FbxVideo* video = Video("clip");
    EXPECT_TRUE(video->OriginalFormat());
    EXPECT_FALSE(video->UseMipMap());
    EXPECT_EQ(video->AccessMode(), FbxVideo::kDisk);
    EXPECT_STREQ(video->FileName().Text(), "");
    EXPECT_STREQ(video->RelativeFileName(), "");
    EXPECT_STREQ(video->Property(FbxVideoProperty::kInterlaceMode).EnumValue(6), "FullEvenOdd");
    EXPECT_EQ(video->TypeFlagList().Count(), 1);
    EXPECT_TRUE(video->SetStopFrame(12));
    EXPECT_EQ(video->StopFrame(), 12);
    // Starts at 99 so that the zero read below must have been written by the call.
    FbxTimeValue offset(99);
    video->Offset(offset);
    EXPECT_EQ(offset.Ticks(), 0);

    EXPECT_STREQ(FbxClassInfo::TypeName(FbxFileTexture::StaticClassId(), false), "Texture");
    FbxFileTexture* texture = Texture("t");
    // An unset name is an empty string, not null.
    ASSERT_NE(texture->FileName(), nullptr);
    EXPECT_STREQ(texture->FileName(), "");
    // The cast gives both list elements one type; a bare nullptr beside a string literal would not
    // let the loop deduce the list.
    for (const char* refused : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_FALSE(video->SetFileName(refused));
        EXPECT_FALSE(texture->StoreFileName(refused));
        EXPECT_FALSE(texture->StoreRelativeFileName(refused));
    }
    EXPECT_TRUE(texture->StoreFileName("a.png"));
    // A refused name leaves the stored one alone, so "a.png" is still there.
    EXPECT_FALSE(texture->StoreFileName(""));
    EXPECT_STREQ(texture->FileName(), "a.png");
    EXPECT_TRUE(texture->SetMaterialUse(0));
    EXPECT_EQ(texture->MaterialUse(), 0);
    // Values are not kept as given: 7 reads back as 1, while 0 above stays 0.
    EXPECT_TRUE(texture->SetMaterialUse(7));
    EXPECT_EQ(texture->MaterialUse(), 1);
    // Resetting the parameters touches neither the media name nor the file name.
    texture->StoreMediaName("m");
    texture->ResetParameters();
    EXPECT_STREQ(texture->MediaName().Text(), "m");
    EXPECT_STREQ(texture->FileName(), "a.png");
}

TEST_F(VideoTest, FileNamesStayEqualOnBothSides) {
    FbxVideo* video = Video("clip");
    ASSERT_TRUE(video->SetFileName("C:/media/p.png"));
    ASSERT_TRUE(video->SetRelativeFileName("p.png"));
    FbxFileTexture* first = Texture("first");
    // Gives the texture a name of its own first, to show that connecting overwrites it.
    first->StoreFileName("old.png");
    Connect(video, first);
    // Connection hands the video's names to the texture.
    EXPECT_STREQ(first->FileName(), "C:/media/p.png");
    EXPECT_STREQ(first->RelativeFileName(), "p.png");
    // The media name comes from the video's object name, not from its path.
    EXPECT_STREQ(first->MediaName().Text(), "clip");

    // The other direction: a name stored on the texture reaches the connected video.
    EXPECT_TRUE(first->StoreFileName("C:/media/q.png"));
    EXPECT_STREQ(video->FileName().Text(), "C:/media/q.png");
    EXPECT_TRUE(first->StoreRelativeFileName("q.png"));
    EXPECT_STREQ(video->RelativeFileName(), "q.png");

    // A second user gets the names on connection, but later changes reach
    // the first user only.
    FbxFileTexture* second = Texture("second");
    Connect(video, second);
    EXPECT_STREQ(second->FileName(), "C:/media/q.png");
    // Users are indexed in the order they were connected, and an index past the last one gives
    // null.
    EXPECT_EQ(video->FileTextureUser(0), first);
    EXPECT_EQ(video->FileTextureUser(1), second);
    EXPECT_EQ(video->FileTextureUser(2), nullptr);
    EXPECT_TRUE(video->SetFileName("C:/media/r.png"));
    EXPECT_STREQ(first->FileName(), "C:/media/r.png");
    EXPECT_STREQ(second->FileName(), "C:/media/q.png");
    // The same name again writes nothing.
    EXPECT_TRUE(video->SetFileName("C:/media/r.png"));

    // Of two videos, only the first hears of the texture's new name.
    FbxVideo* other = Video("other");
    Connect(other, second);
    // The texture is only the video's second user, yet its own change still reaches that video;
    // the limit to the first applies to each side's list separately.
    EXPECT_TRUE(second->StoreFileName("C:/media/s.png"));
    EXPECT_STREQ(video->FileName().Text(), "C:/media/s.png");
    EXPECT_STREQ(other->FileName().Text(), "");
}

TEST_F(VideoTest, AVideoWithoutPathStillNamesTheMedia) {
    FbxVideo* video = Video("empty");
    FbxFileTexture* texture = Texture("t");
    // An empty video name must not wipe this one on connection, though the media name is still
    // handed over.
    texture->StoreFileName("keep.png");
    Connect(video, texture);
    EXPECT_STREQ(texture->FileName(), "keep.png");
    EXPECT_STREQ(texture->MediaName().Text(), "empty");
}

TEST_F(VideoTest, ConnectingToALightSetsItsFileName) {
    FbxVideo* video = Video("gobo");
    ASSERT_TRUE(video->SetFileName("gobo.tif"));
    FbxLight* light = FbxLight::Create(manager, "light");
    // A light has no file name setter in play here; the name lands in its file name property.
    Connect(video, light);
    EXPECT_STREQ(light->Property(FbxLightProperty::kFileName).GetString().Text(), "gobo.tif");
}

TEST_F(VideoTest, CopiesAndEquality) {
    FbxVideo* video = Video("clip");
    // Both values differ from a new video's, so the copy and the later reset each show a visible
    // change.
    video->SetOriginalFormat(false);
    video->SetOriginalFilename("orig.mov");
    ASSERT_TRUE(video->SetRelativeFileName("rel.mov"));
    ASSERT_TRUE(video->SetFileName("abs.mov"));
    FbxVideo* copy = Video("copy");
    copy->CopyFromPeer(*video);
    EXPECT_FALSE(copy->OriginalFormat());
    EXPECT_STREQ(copy->OriginalFilename(), "orig.mov");
    EXPECT_STREQ(copy->RelativeFileName(), "rel.mov");
    EXPECT_STREQ(copy->FileName().Text(), "abs.mov");
    copy->ResetMembers();
    EXPECT_TRUE(copy->OriginalFormat());
    EXPECT_STREQ(copy->OriginalFilename(), "");

    // Two textures with different object names and equal file names compare equal until their
    // media names differ.
    FbxFileTexture* a = Texture("Wood1");
    FbxFileTexture* b = Texture("Wood2");
    a->StoreFileName("w.png");
    b->StoreFileName("w.png");
    a->StoreRelativeFileName("x/w.png");
    EXPECT_TRUE(a->Equals(*b)) << "relative names are not compared";
    b->StoreMediaName("other");
    EXPECT_FALSE(a->Equals(*b));
    FbxFileTexture* c = Texture("c");
    // Copying does carry the relative name, although comparison ignores it.
    c->CopyFromPeer(*a);
    EXPECT_STREQ(c->RelativeFileName(), "x/w.png");
    // The cast checks the object's class: a video gives null, a texture gives itself.
    EXPECT_EQ(FbxCastToFileTexture(video), nullptr);
    EXPECT_EQ(FbxCastToFileTexture(c), c);
}

}  // namespace
}  // namespace rezida
