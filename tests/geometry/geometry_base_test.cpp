/*
 * Checks a geometry's control points, the normals stored for them, channel lookup across layers,
 * the bounding box, copying and streaming. Points live in one array that grows on writing, while
 * normals go to a channel of layer 0 that must exist beforehand. The bounding box is not updated
 * by writing points: ComputeBoundingBox has to be called, and it works only while the
 * content-loaded flag is set. Copying and reading back rebuild points, layers and channels as the
 * geometry's own.
 */
#include "geometry/geometry_base.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/layers/memory_stream.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

using testing::MemoryStream;
using K = FbxValueKind;
using C = FbxLayerChannel;

// Gives EXPECT_EQ a type it can compare and print, covering all four components including w.
std::array<double, 4> Xyzw(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

std::array<double, 3> Triple(const FbxPropertyRef& property) {
    // Starts at -1 so that a read that writes nothing cannot pass for the zero box some tests
    // expect.
    FbxVec3 value(-1.0, -1.0, -1.0);
    EXPECT_TRUE(property.ReadValue(value.Data(), K::kVector));
    return {value[0], value[1], value[2]};
}

bool Flag(const FbxPropertyRef& property) {
    // Starts as false, the opposite of the defaults checked with it, so a value that was not
    // written shows up.
    bool value = false;
    EXPECT_TRUE(property.ReadValue(&value, K::kBool));
    return value;
}

class GeometryBaseTest : public testing::RegisteredTypesTest {
protected:
    FbxGeometryBase* NewGeometry(const char* name = "geometry") {
        FbxGeometryBase* geometry = FbxGeometryBase::Create(registered_.Manager(), name);
        EXPECT_NE(geometry, nullptr);
        return geometry;
    }
};

TEST_F(GeometryBaseTest, ANewGeometryHasNothingAndItsDisplayDefaults) {
    FbxGeometryBase* geometry = NewGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->LayerCount(), 0);
    EXPECT_EQ(geometry->ControlPointCount(), 0);
    EXPECT_EQ(geometry->ControlPoints(), nullptr);
    EXPECT_EQ(Triple(geometry->BBoxMin()), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(Triple(geometry->BBoxMax()), (std::array<double, 3>{0, 0, 0}));
    EXPECT_TRUE(Flag(geometry->PrimaryVisibility()));
    EXPECT_TRUE(Flag(geometry->CastsShadows()));
    EXPECT_TRUE(Flag(geometry->ReceiveShadows()));
    EXPECT_EQ(geometry->AttributeKind(), FbxAttributeKind::kUnknown);
    EXPECT_TRUE(geometry->IsOfClass(FbxLayerContainer::StaticClassId()));
    EXPECT_STREQ(geometry->ClassNamePrefix(), "Geometry::");
    FbxLayerContainer* container = FbxLayerContainer::Create(registered_.Manager(), "c");
    ASSERT_NE(container, nullptr);
    // The class test follows the base classes upwards: a geometry counts as a layer container, but
    // a plain container is no geometry.
    EXPECT_FALSE(container->IsOfClass(FbxGeometryBase::StaticClassId()));
    EXPECT_EQ(FbxGeometryBase::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(GeometryBaseTest, ControlPointsGrowExactlyToTheIndexWritten) {
    FbxGeometryBase* geometry = NewGeometry();
    // Writing to index 10 of an empty array makes exactly 11 points, with the ten before it at the
    // default value and no spare ones behind.
    geometry->StoreControlPoint(FbxVec4(1, 2, 3, 0.5), 10);
    ASSERT_EQ(geometry->ControlPointCount(), 11);
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(0)), Xyzw(FbxVec4()));
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(10)), Xyzw(FbxVec4(1, 2, 3, 0.5)));
    // Reading outside the array gives a default point and does not grow it, unlike writing.
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(11)), Xyzw(FbxVec4()));
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(-1)), Xyzw(FbxVec4()));
    geometry->StoreControlPoint(FbxVec4(9, 9, 9, 9), -1);
    EXPECT_EQ(geometry->ControlPointCount(), 11);
    // Resizing keeps the points already there, and a negative count is refused with the array left
    // at 12.
    EXPECT_TRUE(geometry->ResizeControlPoints(12));
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(10)), Xyzw(FbxVec4(1, 2, 3, 0.5)));
    EXPECT_FALSE(geometry->ResizeControlPoints(-1));
    EXPECT_EQ(geometry->ControlPointCount(), 12);
    geometry->ControlPoints()[3] = FbxVec4(4, 4, 4, 1);
    EXPECT_EQ(geometry->ControlPointAt(3).x(), 4.0);
    EXPECT_TRUE(geometry->AllocateControlPoints(2));
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(1)), Xyzw(FbxVec4()));
    // The fixed part is 264 and each point adds 32 bytes, four doubles of 8. Three points make 264
    // + 96 = 360.
    EXPECT_EQ(geometry->MemoryUsage(), 264 + 2 * 32);
    EXPECT_TRUE(geometry->AllocateControlPoints(3));
    EXPECT_EQ(geometry->MemoryUsage(), 360);
}

TEST_F(GeometryBaseTest, NormalsOfControlPointsGoToTheFirstLayer) {
    FbxGeometryBase* geometry = NewGeometry();
    // Without layers not even the point is stored.
    geometry->StoreControlPointAndNormal(FbxVec4(1, 1, 1, 1), FbxVec4(0, 0, 1, 0), 0, false);
    EXPECT_EQ(geometry->ControlPointCount(), 0);
    ASSERT_EQ(geometry->AppendLayer(), 0);
    // A layer alone is not enough: the normal channel is not created on demand, so the call fails.
    EXPECT_FALSE(geometry->StoreControlPointNormal(FbxVec4(0, 0, 1, 0), 0, false));
    geometry->StoreControlPointAndNormal(FbxVec4(1, 1, 1, 1), FbxVec4(0, 0, 1, 0), 0, false);
    EXPECT_EQ(geometry->ControlPointCount(), 1);  // a point without a normal channel

    auto* normals =
        static_cast<FbxNormalChannel*>(geometry->Layer(0)->CreateChannelOfKind(C::kNormal, false));
    EXPECT_TRUE(geometry->StoreControlPointNormal(FbxVec4(0, 1, 0, 0), 5, false));
    // The direct array grows to the index written, 5 + 1 = 6, just as the points do. The negative
    // index further down is refused before anything grows.
    EXPECT_EQ(normals->DirectArray().Count(), 6);
    EXPECT_EQ(normals->DirectArray().ElementAsVec4(5).y(), 1.0);
    EXPECT_FALSE(geometry->StoreControlPointNormal(FbxVec4(0, 1, 0, 0), -1, false));
    EXPECT_EQ(normals->DirectArray().Count(), 6);

    // The six normals stored directly are cleared first, so the counts below cover just the
    // entries made through the index array.
    normals->DirectArray().Clear();
    normals->SetReference(C::kIndexToDirect);
    // With true, an equal normal is looked up and reused. The first call stores it as direct entry
    // 0, and the second finds it there and writes another index to it.
    EXPECT_TRUE(geometry->StoreControlPointNormal(FbxVec4(1, 0, 0, 0), 1, true));
    EXPECT_TRUE(geometry->StoreControlPointNormal(FbxVec4(1, 0, 0, 0), 3, true));
    EXPECT_EQ(normals->DirectArray().Count(), 1);
    std::vector<std::int32_t> indices;
    for (int i = 0; i < normals->IndexArray().Count(); ++i) {
        // Starts at -1 so that a failed read cannot pass for index 0.
        std::int32_t value = -1;
        normals->IndexArray().ValueAt(i, &value, K::kInteger);
        indices.push_back(value);
    }
    // Writing index 3 grows the index array to four entries. Entries 0 and 2 were not written
    // themselves and hold 0, so they refer to the same normal.
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 0, 0, 0}));
    // With false, no equal normal is looked for: the same vector is appended as direct entry 1,
    // and index 0 is changed to refer to it.
    EXPECT_TRUE(geometry->StoreControlPointNormal(FbxVec4(1, 0, 0, 0), 0, false));
    EXPECT_EQ(normals->DirectArray().Count(), 2);
    std::int32_t first = -1;
    normals->IndexArray().ValueAt(0, &first, K::kInteger);
    EXPECT_EQ(first, 1);

    geometry->StoreControlPointAndNormal(FbxVec4(2, 2, 2, 1), FbxVec4(0, 0, 1, 0), 4, true);
    EXPECT_EQ(geometry->ControlPointCount(), 5);
    // This normal differs from both stored ones, so it becomes a third entry even though sharing
    // is on.
    EXPECT_EQ(normals->DirectArray().Count(), 3);
}

TEST_F(GeometryBaseTest, NormalAndUVChannelsAreFoundAcrossTheLayers) {
    constexpr int kBump = 24;
    FbxGeometryBase* geometry = NewGeometry();
    EXPECT_EQ(geometry->NormalLayerCount(), 0);
    EXPECT_EQ(geometry->UVChannelCount(0), 0);
    EXPECT_EQ(geometry->UVChannel(0, 0), nullptr);
    EXPECT_EQ(geometry->NormalChannel(0), nullptr);

    for (int i = 0; i < 3; ++i) ASSERT_EQ(geometry->AppendLayer(), i);
    FbxGeometryLayer* layers[] = {geometry->Layer(0), geometry->Layer(1), geometry->Layer(2)};
    // The layers differ on purpose: layer 0 has normals, layer 1 has diffuse and bump UV channels,
    // and layer 2 has normals and diffuse UV channels. Position and layer index therefore disagree
    // in the lookups below.
    FbxLayerChannel* firstNormals = layers[0]->CreateChannelOfKind(C::kNormal, false);
    FbxLayerChannel* lastNormals = layers[2]->CreateChannelOfKind(C::kNormal, false);
    FbxLayerChannel* diffuse = layers[1]->CreateChannelOfKind(C::kDiffuseTexture, true);
    FbxLayerChannel* bump = layers[1]->CreateChannelOfKind(kBump, true);
    FbxLayerChannel* lastDiffuse = layers[2]->CreateChannelOfKind(C::kDiffuseTexture, true);
    // A texture channel is no UV channel.
    ASSERT_NE(layers[0]->CreateChannelOfKind(kBump, false), nullptr);

    // The exported layer asks for exactly one layer with normals and takes
    // the first UV channel over every texture kind.
    EXPECT_EQ(geometry->NormalLayerCount(), 2);
    EXPECT_EQ(geometry->CountChannelsOfKind(C::kNormal), 2);
    EXPECT_EQ(geometry->NormalChannel(0), firstNormals);
    // Position 1 skips layer 1, which has no normals, and reaches layer 2.
    EXPECT_EQ(geometry->NormalChannelConst(1), lastNormals);
    EXPECT_EQ(geometry->ChannelOfKind(C::kNormal, 1), lastNormals);
    for (int outside : {2, -1}) EXPECT_EQ(geometry->NormalChannel(outside), nullptr) << outside;
    EXPECT_EQ(geometry->CountChannelsOfKind(C::kBinormal), 0);
    EXPECT_EQ(geometry->ChannelOfKind(C::kBinormal, 0), nullptr);

    struct Case {
        int n;
        int textureKind;
        FbxLayerChannel* expected;
    };
    // Kind 0 walks the layers in order and, within layer 1, gives diffuse before bump. A given
    // texture kind counts its own channels only, so diffuse position 1 is in layer 2. Kinds
    // without UV channels give null, as do positions out of range.
    const Case cases[] = {
        {0, 0, diffuse},
        {1, 0, bump},
        {2, 0, lastDiffuse},
        {3, 0, nullptr},
        {-1, 0, nullptr},
        {0, C::kDiffuseTexture, diffuse},
        {1, C::kDiffuseTexture, lastDiffuse},
        {0, kBump, bump},
        {1, kBump, nullptr},
        {0, C::kNormal, nullptr},
        {0, 31, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geometry->UVChannel(c.n, c.textureKind), c.expected)
            << c.n << " " << c.textureKind;
        EXPECT_EQ(geometry->UVChannelConst(c.n, c.textureKind), c.expected);
    }
    EXPECT_EQ(geometry->UVChannelCount(0), 3);
    EXPECT_EQ(geometry->UVChannelCount(C::kDiffuseTexture), 2);
    EXPECT_EQ(geometry->UVChannelCount(kBump), 1);
    EXPECT_EQ(geometry->UVChannelCount(C::kNormal), 0);
}

TEST_F(GeometryBaseTest, TheBoundingBoxSpansThePointsWhileTheContentIsLoaded) {
    FbxGeometryBase* geometry = NewGeometry();
    // The w values 7 and -7 lie outside the box of the other axes, so they would show if w took
    // part. Each axis is bounded separately: x from -4 to 1, y from -2 to 5, z from 0 to 3.
    geometry->StoreControlPoint(FbxVec4(1, -2, 3, 7), 0);
    geometry->StoreControlPoint(FbxVec4(-4, 5, 0, -7), 1);
    geometry->ComputeBoundingBox();
    EXPECT_EQ(Triple(geometry->BBoxMin()), (std::array<double, 3>{-4, -2, 0}));
    EXPECT_EQ(Triple(geometry->BBoxMax()), (std::array<double, 3>{1, 5, 3}));

    geometry->StoreControlPoint(FbxVec4(10, 10, 10, 1), 2);
    geometry->ModifyObjectFlag(FbxObject::kFlagContentLoaded, false);
    geometry->ComputeBoundingBox();
    // With the flag off the call leaves the box as it was, so the point at 10 is missing until the
    // flag is set again.
    EXPECT_EQ(Triple(geometry->BBoxMax()), (std::array<double, 3>{1, 5, 3}));
    geometry->ModifyObjectFlag(FbxObject::kFlagContentLoaded, true);

    // A NaN coordinate replaces both bounds of its axis.
    geometry->StoreControlPoint(FbxVec4(std::nan(""), 0, 0, 1), 3);
    geometry->ComputeBoundingBox();
    EXPECT_TRUE(std::isnan(Triple(geometry->BBoxMin())[0]));
    EXPECT_TRUE(std::isnan(Triple(geometry->BBoxMax())[0]));
    // The NaN stays within its axis: y still gets its maximum of 10 from the third point.
    EXPECT_EQ(Triple(geometry->BBoxMax())[1], 10.0);

    // Without points the box goes back to zero and drops the old bounds, the NaN among them.
    EXPECT_TRUE(geometry->AllocateControlPoints(0));
    geometry->ComputeBoundingBox();
    EXPECT_EQ(Triple(geometry->BBoxMin()), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(Triple(geometry->BBoxMax()), (std::array<double, 3>{0, 0, 0}));
}

TEST_F(GeometryBaseTest, CopiesReplaceLayersAndPointsAndShareNothing) {
    FbxGeometryBase* source = NewGeometry("source");
    source->StoreControlPoint(FbxVec4(1, 2, 3, 1), 1);
    source->AppendLayer();
    auto* uvs = static_cast<FbxUVChannel*>(source->Layer(0)->CreateChannelOfKind(C::kUV, false));
    EXPECT_TRUE(uvs->DirectArray().Resize(2));
    uvs->DirectArray().StoreVec2At(1, FbxVec2(0.5, 0.25));

    FbxGeometryBase* copy = NewGeometry("copy");
    // The copy starts with more points and layers than the source, so anything merged or left over
    // would change the counts below.
    copy->StoreControlPoint(FbxVec4(), 5);
    copy->AppendLayer();
    copy->AppendLayer();
    copy->CopyFromPeer(*source);
    EXPECT_STREQ(copy->NameText(), "source");
    ASSERT_EQ(copy->ControlPointCount(), 2);
    EXPECT_EQ(Xyzw(copy->ControlPointAt(1)), Xyzw(FbxVec4(1, 2, 3, 1)));
    ASSERT_EQ(copy->LayerCount(), 1);
    FbxUVChannel* copied = copy->Layer(0)->UVChannelForTexture(14);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, uvs);
    EXPECT_EQ(copied->Owner(), copy);
    // The channel is a new object owned by the copy, and no other channel is owned beside it.
    EXPECT_EQ(copy->OwnedChannelCount(), 1);
    // Changing the source afterwards shows that points and channel arrays are separate storage:
    // the copy still reads 1.0 and 0.5.
    source->ControlPoints()[1] = FbxVec4();
    uvs->DirectArray().StoreVec2At(1, FbxVec2());
    EXPECT_EQ(copy->ControlPointAt(1).x(), 1.0);
    EXPECT_EQ(copied->DirectArray().ElementAsVec2(1).x(), 0.5);

    // Only an object of the same class is copied.
    FbxLayerContainer* container = NewContainer();
    container->CopyFromPeer(*source);
    // Neither direction copies anything, not even the layers that both classes have.
    EXPECT_EQ(container->LayerCount(), 0);
    copy->CopyFromPeer(*container);
    EXPECT_EQ(copy->ControlPointCount(), 2);
}

TEST_F(GeometryBaseTest, ContentStreamsPointsAndLayersAndClearsAway) {
    FbxGeometryBase* geometry = NewGeometry();
    geometry->StoreControlPoint(FbxVec4(1, 2, 3, 4), 2);
    geometry->AppendLayer();
    geometry->AppendLayer();
    auto* normals =
        static_cast<FbxNormalChannel*>(geometry->Layer(1)->CreateChannelOfKind(C::kNormal, false));
    EXPECT_TRUE(normals->DirectArray().Resize(3));
    normals->SetMapping(C::kByControlPoint);
    MemoryStream stream;
    ASSERT_TRUE(geometry->WriteContent(stream));

    // Taken before clearing, to compare with the usage once the same content has been read back.
    const int usage = geometry->MemoryUsage();
    geometry->ClearContent();
    EXPECT_EQ(geometry->ControlPointCount(), 0);
    EXPECT_EQ(geometry->LayerCount(), 0);
    EXPECT_EQ(geometry->OwnedChannelCount(), 0);

    MemoryStream replay = stream.Replay();
    ASSERT_TRUE(geometry->ReadContent(replay));
    // The reader must use up exactly the bytes written. A difference would misplace whatever
    // follows in the same stream.
    EXPECT_EQ(replay.readPosition, stream.bytes.size());
    ASSERT_EQ(geometry->ControlPointCount(), 3);
    EXPECT_EQ(Xyzw(geometry->ControlPointAt(2)), Xyzw(FbxVec4(1, 2, 3, 4)));
    ASSERT_EQ(geometry->LayerCount(), 2);
    ASSERT_NE(geometry->Layer(1)->NormalChannel(), nullptr);
    EXPECT_EQ(geometry->Layer(1)->NormalChannel()->Mapping(), C::kByControlPoint);
    EXPECT_EQ(geometry->Layer(1)->NormalChannel()->DirectArray().Count(), 3);
    EXPECT_EQ(geometry->MemoryUsage(), usage);

    FbxGeometryBase* other = NewGeometry("other");
    // Cuts the stream at every fifth byte, short of its full length, and expects both reading and
    // writing to report the failure. The same geometry takes all the broken reads, so each one
    // starts from whatever the last one left.
    for (std::size_t limit = 0; limit < stream.bytes.size(); limit += 5) {
        MemoryStream shortRead = stream.Replay(limit);
        EXPECT_FALSE(other->ReadContent(shortRead)) << limit;
        MemoryStream shortWrite;
        shortWrite.limit = limit;
        EXPECT_FALSE(geometry->WriteContent(shortWrite)) << limit;
    }
    // Compacting must not drop content: the three points read back are still there.
    geometry->CompactMemory();
    EXPECT_EQ(geometry->ControlPointCount(), 3);
}

}  // namespace
}  // namespace rezida
