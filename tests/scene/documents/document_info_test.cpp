/*
 * Checks document information objects and thumbnails. An information object keeps six texts as
 * plain fields and the rest as properties, and its thumbnail is an object connected to one of
 * them. Reset and copy treat these groups differently, which the tests follow value by value. A
 * thumbnail works out its byte size from a format code and a size code; ChooseSize fits the pixel
 * buffer to it, while StoreFormat leaves the buffer alone, so the order of these calls matters.
 */
#include "scene/documents/document_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "object/values/date_time_value.h"
#include "object/values/value_kind.h"
#include "scene/documents/thumbnail.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;
using testing::TestNode;

class DocumentInfoTest : public SceneTest {
protected:
    // WriteValue takes the address of a value together with its kind, so the text is wrapped in an
    // FbxCharString first. A failed ASSERT leaves this helper but not the calling test, which runs
    // on with the failure recorded.
    static void WriteText(const FbxPropertyRef& property, const char* text) {
        const FbxCharString value(text);
        ASSERT_TRUE(property.WriteValue(&value, FbxValueKind::kKString, false));
    }
};

TEST_F(DocumentInfoTest, ANewInformationObjectIsEmpty) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "");
    ASSERT_NE(info, nullptr);
    for (const FbxCharString* text : {&info->title, &info->subject, &info->author,
                                      &info->keywords, &info->revision, &info->comment}) {
        EXPECT_STREQ(text->Text(), "");
    }
    for (const FbxPropertyRef* property :
         {&info->documentUrl, &info->srcDocumentUrl, &info->originalApplicationVendor,
          &info->originalApplicationName, &info->originalApplicationVersion,
          &info->originalFileName, &info->lastSavedApplicationVendor,
          &info->lastSavedApplicationName, &info->lastSavedApplicationVersion,
          &info->documentEmbeddedUrl}) {
        ASSERT_TRUE(property->IsUsable());
        EXPECT_STREQ(property->GetString().Text(), "");
        EXPECT_TRUE(property->TestFlag(FbxPropertyFlags::kDeclared));
    }
    // A default-constructed date is what an unset date property reads as, and ResetValues brings
    // the property back to the same value.
    EXPECT_EQ(info->originalDateTimeGmt.GetDateTime(), FbxDateTimeValue());
    EXPECT_EQ(info->lastSavedDateTimeGmt.GetDateTime(), FbxDateTimeValue());
    EXPECT_EQ(info->SceneThumbnail(), nullptr);
    // Children are reached by their full path.
    EXPECT_EQ(FbxPropertyRef::RootOf(info).DescendantByPath("LastSaved|DateTime_GMT"),
              info->lastSavedDateTimeGmt);
    EXPECT_STREQ(info->originalFileName.PathName().Text(), "Original|FileName");
    EXPECT_TRUE(info->documentEmbeddedUrl.TestFlag(FbxPropertyFlags::kNotSaved));
    EXPECT_TRUE(info->sceneThumbnail.TestFlag(FbxPropertyFlags::kNotSaved));
    // The compound property lacks the flag that the listed properties under it carry, so the flag
    // cannot be used to find the parents.
    EXPECT_FALSE(info->original.TestFlag(FbxPropertyFlags::kDeclared));
}

TEST_F(DocumentInfoTest, TheSceneThumbnailMustBeAThumbnail) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "");
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    info->AttachSceneThumbnail(thumbnail);
    EXPECT_EQ(info->SceneThumbnail(), thumbnail);
    // Attaching replaces; null leaves none.
    FbxThumbnail* other = FbxThumbnail::Make(manager, "");
    info->AttachSceneThumbnail(other);
    EXPECT_EQ(info->SceneThumbnail(), other);
    // A count of 1 shows that the first thumbnail was disconnected. If it were left connected, the
    // property would gather a source object with each attach.
    EXPECT_EQ(info->sceneThumbnail.CountSourceObjects(), 1);
    info->AttachSceneThumbnail(nullptr);
    EXPECT_EQ(info->SceneThumbnail(), nullptr);

    // Linking directly goes round AttachSceneThumbnail, so an object of another class can end up
    // on the property. SceneThumbnail checks the type and returns null rather than a wrongly typed
    // pointer.
    ASSERT_TRUE(info->sceneThumbnail.LinkSourceObject(Make<TestNode>("N"), 0));
    EXPECT_EQ(info->SceneThumbnail(), nullptr);
}

TEST_F(DocumentInfoTest, ResetKeepsTheUrlsAndTheThumbnailAlive) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "");
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    info->AttachSceneThumbnail(thumbnail);
    info->keywords = "k";
    WriteText(info->documentUrl, "a.fbx");
    WriteText(info->srcDocumentUrl, "b.fbx");
    WriteText(info->lastSavedApplicationName, "app");
    WriteText(info->originalFileName, "c.fbx");
    WriteText(info->documentEmbeddedUrl, "a.fbm");
    const FbxDateTimeValue when = FbxDateTimeValue::FromFields(1, 2, 2003, 4, 5, 6, 7);
    ASSERT_TRUE(info->originalDateTimeGmt.WriteValue(&when, FbxValueKind::kDateTime, false));
    // Taken while the thumbnail is attached. An equal count after the reset shows that the
    // thumbnail was disconnected and not destroyed.
    const int objects = manager->CountObjects();

    // The document and source URLs survive the reset. The other values set above return to empty
    // or default, and the embedded URL is among those.
    info->ResetValues();
    EXPECT_STREQ(info->keywords.Text(), "");
    EXPECT_STREQ(info->documentUrl.GetString().Text(), "a.fbx");
    EXPECT_STREQ(info->srcDocumentUrl.GetString().Text(), "b.fbx");
    EXPECT_STREQ(info->lastSavedApplicationName.GetString().Text(), "");
    EXPECT_STREQ(info->originalFileName.GetString().Text(), "");
    EXPECT_STREQ(info->documentEmbeddedUrl.GetString().Text(), "");
    EXPECT_EQ(info->originalDateTimeGmt.GetDateTime(), FbxDateTimeValue());
    EXPECT_EQ(info->SceneThumbnail(), nullptr);
    EXPECT_EQ(manager->CountObjects(), objects);
}

TEST_F(DocumentInfoTest, CopyingInformation) {
    FbxDocumentInfo* source = FbxDocumentInfo::Create(manager, "source");
    source->title = "T";
    source->subject = "S";
    source->author = "A";
    source->keywords = "K";
    source->revision = "R";
    source->comment = "C";
    WriteText(source->originalApplicationVendor, "vendor");
    WriteText(source->srcDocumentUrl, "src.fbx");
    source->AttachSceneThumbnail(FbxThumbnail::Make(manager, ""));

    FbxDocumentInfo* copy = FbxDocumentInfo::Create(manager, "copy");
    copy->CopyFromPeer(*source);
    // The name is taken over along with the values, so "copy" is now called "source".
    EXPECT_STREQ(copy->NameText(), "source");
    // Paired with the expected texts by position, so both arrays must keep the same order.
    const FbxCharString* texts[] = {&copy->title,    &copy->subject,  &copy->author,
                                    &copy->keywords, &copy->revision, &copy->comment};
    const char* expected[] = {"T", "S", "A", "K", "R", "C"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(texts[i]->Text(), expected[i]);
    EXPECT_STREQ(copy->originalApplicationVendor.GetString().Text(), "vendor");
    EXPECT_STREQ(copy->srcDocumentUrl.GetString().Text(), "src.fbx");
    // The thumbnail connection is not copied.
    EXPECT_EQ(copy->SceneThumbnail(), nullptr);

    // Another class is not copied from.
    FbxThumbnail* stranger = FbxThumbnail::Make(manager, "stranger");
    copy->CopyFromPeer(*stranger);
    // Had the copy gone ahead, the name would now be "stranger"; a peer of another class leaves
    // even the name alone.
    EXPECT_STREQ(copy->NameText(), "source");
}

class ThumbnailTest : public SceneTest {};

TEST_F(ThumbnailTest, SizesAndFormats) {
    // Format 0 takes three bytes a pixel and format 1 takes four: 64 * 64 * 3 = 12288 and 64 * 64
    // * 4 = 16384. Format 7 counts as four bytes too. Sizes 0, 32 and -2 give no bytes, yet the
    // size code is kept as it was passed.
    const struct {
        int format;
        int size;
        int bytes;
    } cases[] = {
        {0, 64, 12288},   {1, 64, 16384}, {0, 128, 49152}, {1, 128, 65536},
        {7, 64, 16384},   {0, 0, 0},      {0, 32, 0},      {1, -2, 0},
    };
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->FormatCode(), 0);
    EXPECT_EQ(thumbnail->SizeCode(), 0);
    EXPECT_EQ(thumbnail->PixelBuffer(), nullptr);
    EXPECT_EQ(thumbnail->customHeight.GetInteger(), 100);
    EXPECT_EQ(thumbnail->customWidth.GetInteger(), 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.size);
        // The format has to be set first, because ChooseSize fits the buffer to the format in
        // force at that moment.
        thumbnail->StoreFormat(c.format);
        thumbnail->ChooseSize(c.size);
        EXPECT_EQ(thumbnail->SizeCode(), c.size);
        EXPECT_EQ(thumbnail->ByteSize(), c.bytes);
        EXPECT_EQ(thumbnail->PixelBufferSize(), c.bytes);
        EXPECT_EQ(thumbnail->PixelBuffer() != nullptr, c.bytes != 0);
        // The extra byte keeps the vector from being empty when the case has no bytes, as data()
        // of an empty vector may be null.
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.bytes) + 1, 0x5A);
        // The result follows the size code, not the byte count: size 32 has no buffer and still
        // reports true, while size 0 reports false.
        EXPECT_EQ(thumbnail->StorePixels(pixels.data()), c.size != 0);
        if (c.bytes > 0) {
            // The last byte is looked at because it would be missed if the copy stopped short.
            EXPECT_EQ(thumbnail->PixelBuffer()[c.bytes - 1], 0x5A);
        }
    }
}

TEST_F(ThumbnailTest, CustomSizeIsTakenWhenChosen) {
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    thumbnail->customWidth.SetInteger(10);
    thumbnail->customHeight.SetInteger(5);
    thumbnail->StoreFormat(1);
    thumbnail->ChooseSize(-1);
    // 10 * 5 pixels at four bytes make 200. The custom sides are read when ChooseSize(-1) runs, so
    // the new width has no effect until the second call, which gives 20 * 5 * 4 = 400.
    EXPECT_EQ(thumbnail->ByteSize(), 200);
    thumbnail->customWidth.SetInteger(20);
    EXPECT_EQ(thumbnail->ByteSize(), 200);
    thumbnail->ChooseSize(-1);
    EXPECT_EQ(thumbnail->ByteSize(), 400);

    // Sides from a file that make no image.
    const struct {
        // Negative sides are no image, and the large ones overflow: 65536 * 65536 is 2^32, which
        // is 0 in 32 bits. Such sides must end in size 0 and no buffer, even though a 400-byte
        // buffer existed before.
        int width, height;
    } hostile[] = {{-1, 5}, {5, -1}, {INT32_MAX, INT32_MAX}, {65536, 65536}};
    for (const auto& side : hostile) {
        thumbnail->customWidth.SetInteger(side.width);
        thumbnail->customHeight.SetInteger(side.height);
        thumbnail->ChooseSize(-1);
        EXPECT_EQ(thumbnail->ByteSize(), 0);
        EXPECT_EQ(thumbnail->PixelBuffer(), nullptr);
    }
}

TEST_F(ThumbnailTest, AFormatChangeNeverOverrunsTheBuffer) {
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    thumbnail->ChooseSize(64);
    ASSERT_EQ(thumbnail->PixelBufferSize(), 12288);
    // Changing the format raises ByteSize to 64 * 64 * 4 = 16384, but the buffer stays at 12288
    // until ChooseSize runs again. StorePixels is therefore handed more bytes than the buffer can
    // hold and must be bounded by the buffer.
    thumbnail->StoreFormat(1);
    EXPECT_EQ(thumbnail->ByteSize(), 16384);
    EXPECT_EQ(thumbnail->PixelBufferSize(), 12288);
    const std::vector<std::uint8_t> pixels(16384, 1);
    EXPECT_TRUE(thumbnail->StorePixels(pixels.data()));

    // A copy from it copies what both buffers hold.
    FbxThumbnail* copy = FbxThumbnail::Make(manager, "");
    copy->CopyFromPeer(*thumbnail);
    EXPECT_EQ(copy->FormatCode(), 1);
    EXPECT_EQ(copy->PixelBufferSize(), 16384);
    // The copy's buffer is sized for format 1, so it has 16384 bytes against 12288 in the source.
    // Index 12287 is the last byte that both buffers have.
    EXPECT_EQ(copy->PixelBuffer()[12287], 1);
}

TEST_F(ThumbnailTest, CopyTakesSizePropertiesAndPixels) {
    FbxThumbnail* source = FbxThumbnail::Make(manager, "source");
    source->customWidth.SetInteger(2);
    source->customHeight.SetInteger(3);
    source->ChooseSize(-1);
    // Two by three pixels in the default format 0, at three bytes each, make 18 bytes.
    const std::uint8_t pixels[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_TRUE(source->StorePixels(pixels));

    FbxThumbnail* copy = FbxThumbnail::Make(manager, "copy");
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->SizeCode(), -1);
    EXPECT_EQ(copy->customWidth.GetInteger(), 2);
    ASSERT_EQ(copy->ByteSize(), 18);
    // Different addresses with equal bytes show that the pixels were duplicated, so either
    // thumbnail can be resized or destroyed without touching the other.
    EXPECT_NE(copy->PixelBuffer(), source->PixelBuffer());
    EXPECT_EQ(std::memcmp(copy->PixelBuffer(), pixels, sizeof pixels), 0);
}

}  // namespace
}  // namespace rezida
