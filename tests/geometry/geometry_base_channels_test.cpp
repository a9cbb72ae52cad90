/*
 * Checks how a geometry creates, finds, counts and removes channels over all its layers, addressed
 * by kind, by name or by position. A position counts the layers that hold such a channel, so it
 * can differ from the layer's index. Creating fills the layers that lack the kind and hands back
 * the last channel made. The tests on prepared channels then follow normals, tangents and
 * binormals from their sizing to the arrays that callers lock and fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/geometry_base.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
constexpr int kBump = 24;

class GeometryChannelsTest : public testing::RegisteredTypesTest {
protected:
    // A geometry of `layers` empty layers and three control points.
    FbxGeometryBase* NewGeometry(int layers) {
        FbxGeometryBase* geometry = FbxGeometryBase::Create(registered_.Manager(), "geometry");
        EXPECT_NE(geometry, nullptr);
        for (int i = 0; i < layers; ++i) EXPECT_EQ(geometry->AppendLayer(), i);
        // The three points give the size that channels in control point order are expected to take
        // below.
        EXPECT_TRUE(geometry->AllocateControlPoints(3));
        return geometry;
    }
};

TEST_F(GeometryChannelsTest, ChannelsAreMadeInEveryLayerLackingOne) {
    FbxGeometryBase* geometry = NewGeometry(3);
    FbxLayerChannel* middle = geometry->Layer(1)->CreateChannelOfKind(C::kNormal, false);

    // Layers 0 and 2 lack normals, so both get a channel while layer 1 keeps its own. The result
    // is the one made last, in layer 2.
    FbxLayerChannel* made = geometry->CreateChannelOfKind(C::kNormal);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(geometry->LayerCount(), 3);
    EXPECT_EQ(geometry->Layer(2)->NormalChannel(), made);
    EXPECT_NE(geometry->Layer(0)->NormalChannel(), nullptr);
    EXPECT_EQ(geometry->Layer(1)->NormalChannel(), middle);
    EXPECT_STREQ(made->Name().Text(), "");

    // Every layer holds one now: a fourth layer takes the new one.
    FbxNormalChannel* fourth = geometry->CreateChannelOf<C::kNormal>();
    EXPECT_EQ(geometry->LayerCount(), 4);
    EXPECT_EQ(geometry->Layer(3)->NormalChannel(), fourth);
    EXPECT_EQ(geometry->CountChannelsOf<C::kNormal>(), 4);
    EXPECT_EQ(geometry->ChannelOf<C::kNormal>(3), fourth);

    // User data cannot be made without its members; kind 31 does not exist.
    for (int kind : {static_cast<int>(C::kUserData), 31}) {
        // The count is read again on each pass because a call that returns null still leaves one
        // more layer behind.
        const int layers = geometry->LayerCount();
        EXPECT_EQ(geometry->CreateChannelOfKind(kind), nullptr) << kind;
        EXPECT_EQ(geometry->LayerCount(), layers + 1) << kind;
    }
    EXPECT_EQ(geometry->CreateChannelOf<C::kUserData>(), nullptr);

    // The typed forms of a kind with two classes of slot.
    FbxCreaseChannel* crease = geometry->CreateChannelOf<C::kEdgeCrease>();
    ASSERT_NE(crease, nullptr);
    // No layer had an edge crease before, so each one received its own. Position and layer index
    // therefore agree, and the last position gives the returned channel.
    EXPECT_EQ(geometry->ChannelOfConst<C::kEdgeCrease>(geometry->LayerCount() - 1), crease);
    EXPECT_EQ(geometry->CountChannelsOf<C::kVertexCrease>(), 0);
}

TEST_F(GeometryChannelsTest, RemovingAChannelEmptiesOneSlotAndKeepsTheChannel) {
    FbxGeometryBase* geometry = NewGeometry(2);
    // Both layers get a channel, and the returned one belongs to layer 1; the one in layer 0 has
    // to be looked up.
    FbxSmoothingChannel* smoothing = geometry->CreateChannelOf<C::kSmoothing>();
    ASSERT_NE(smoothing, nullptr);
    FbxSmoothingChannel* first = geometry->ChannelOf<C::kSmoothing>(0);
    const int owned = geometry->OwnedChannelCount();

    EXPECT_TRUE(geometry->RemoveChannelOf<C::kSmoothing>(first));
    EXPECT_EQ(geometry->Layer(0)->SmoothingChannel(), nullptr);
    // Positions skip layers without the channel, so position 0 moves on to layer 1 once layer 0 is
    // empty.
    EXPECT_EQ(geometry->ChannelOf<C::kSmoothing>(0), smoothing);
    // The geometry still owns the removed channel. That keeps the pointer valid for the next call,
    // which finds no slot holding it and gives false.
    EXPECT_EQ(geometry->OwnedChannelCount(), owned);
    EXPECT_FALSE(geometry->RemoveChannelOf<C::kSmoothing>(first));
    // A null channel matches the first empty slot, which stays empty.
    EXPECT_TRUE(geometry->RemoveChannelOfKind(C::kSmoothing, nullptr));
    EXPECT_EQ(geometry->CountChannelsOf<C::kSmoothing>(), 1);
    EXPECT_TRUE(geometry->RemoveChannelOfKind(C::kSmoothing, smoothing));
    EXPECT_EQ(geometry->CountChannelsOf<C::kSmoothing>(), 0);
    EXPECT_FALSE(geometry->RemoveChannelOfKind(C::kHole, smoothing));
}

TEST_F(GeometryChannelsTest, UVChannelsAreMadeFoundAndRemovedByName) {
    FbxGeometryBase* geometry = NewGeometry(2);
    // With true, the call makes the UV channel that belongs to a texture kind, not the texture
    // channel itself.
    FbxLayerChannel* bump = geometry->Layer(1)->CreateChannelOfKind(kBump, true);

    FbxUVChannel* diffuse = geometry->CreateUVChannel("main", C::kDiffuseTexture);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(geometry->Layer(1)->UVChannelForTexture(C::kDiffuseTexture), diffuse);
    FbxUVChannel* earlier = geometry->Layer(0)->UVChannelForTexture(C::kDiffuseTexture);
    ASSERT_NE(earlier, nullptr);
    // Layer 0 lacked the channel as well and got one, but the name goes to the returned channel
    // alone. Otherwise two channels would answer to "main".
    EXPECT_STREQ(earlier->Name().Text(), "");
    // The diffuse UV channel is also what the kUV kind finds, so clearing one further down clears
    // the other.
    EXPECT_EQ(geometry->Layer(1)->ChannelOfKind(C::kUV, false), diffuse);
    EXPECT_EQ(geometry->UVChannelByName("main"), diffuse);
    EXPECT_EQ(geometry->UVChannelByNameConst(FbxCharString("main")), diffuse);
    EXPECT_EQ(geometry->UVChannelByName("Main"), nullptr);
    EXPECT_EQ(geometry->UVChannelByName(nullptr), nullptr);
    // Texture kind 0 takes UV channels of every texture kind, layer by layer: the unnamed one of
    // layer 0 is 0, "main" is 1 and the bump channel is 2.
    EXPECT_EQ(geometry->UVChannel(2, 0), bump);

    // A name in use, or a kind without UV channels, makes nothing.
    EXPECT_EQ(geometry->CreateUVChannel("main", kBump), nullptr);
    EXPECT_EQ(geometry->CreateUVChannel("other", C::kNormal), nullptr);
    // Two diffuse channels and one bump channel remain. A refused UV channel adds no layer, unlike
    // a failed CreateChannelOfKind.
    EXPECT_EQ(geometry->UVChannelCount(0), 3);
    EXPECT_EQ(geometry->LayerCount(), 2);

    FbxCharStringList names;
    names.Append("stale");
    // The list is emptied before it is filled, so "stale" is gone. The names follow the order of
    // UVChannel(n, 0), with an empty string for a channel without a name.
    geometry->UVChannelNames(names);
    std::vector<std::string> listed;
    for (int i = 0; i < names.Count(); ++i) listed.push_back(names.ItemAt(i)->text.Text());
    EXPECT_EQ(listed, (std::vector<std::string>{"", "main", ""}));

    EXPECT_TRUE(geometry->RemoveUVChannel(diffuse));
    EXPECT_EQ(geometry->Layer(1)->UVChannelForTexture(C::kDiffuseTexture), nullptr);
    EXPECT_EQ(geometry->Layer(1)->ChannelOfKind(C::kUV, false), nullptr);
    EXPECT_FALSE(geometry->RemoveUVChannel(diffuse));
    EXPECT_EQ(geometry->UVChannelByName("main"), nullptr);
}

TEST_F(GeometryChannelsTest, PreparedVectorChannelsAreDirectAndSizedByTheirOrder) {
    struct Case {
        const char* what;
        int n;
        std::int32_t mapping;
        std::int32_t expectedMapping;
        int expectedCount;
    };
    // A count of zero or less falls back to control point order, whatever mapping was asked for.
    // In that order the number of points sets the size: asking for 8 still gives 3 entries.
    const Case cases[] = {
        {"control point order", 3, C::kByControlPoint, C::kByControlPoint, 3},
        {"control point order ignores n", 8, C::kByControlPoint, C::kByControlPoint, 3},
        {"no count", 0, C::kByPolygonVertex, C::kByControlPoint, 3},
        {"negative count", -2, C::kByPolygonVertex, C::kByControlPoint, 3},
        {"corner order", 6, C::kByPolygonVertex, C::kByPolygonVertex, 6},
        // Three corners of one triangle over three points are still
        // corners: (2, 0, 1) must not read as points 0, 1, 2.
        {"corner order of the same count", 3, C::kByPolygonVertex, C::kByPolygonVertex, 3},
    };
    for (const Case& c : cases) {
        FbxGeometryBase* geometry = NewGeometry(0);
        FbxNormalChannel* old = geometry->CreateChannelOf<C::kNormal>();
        // The channel starts out indexed, with arrays of the wrong size, to show that preparing
        // reuses the channel but drops its indices and resizes its values.
        old->SetReference(C::kIndexToDirect);
        old->IndexArray().SetCount(4);
        old->DirectArray().SetCount(2);
        geometry->PrepareNormals(c.n, c.mapping);
        FbxNormalChannel* normals = geometry->NormalChannel(0);
        ASSERT_EQ(normals, old) << c.what;
        EXPECT_EQ(normals->Mapping(), c.expectedMapping) << c.what;
        EXPECT_EQ(normals->Reference(), C::kDirect) << c.what;
        EXPECT_EQ(normals->IndexArray().Count(), 0) << c.what;
        EXPECT_EQ(normals->DirectArray().Count(), c.expectedCount) << c.what;
    }

    FbxGeometryBase* geometry = NewGeometry(1);
    // Layer 5 does not exist, and the geometry has one layer. A single layer is appended and takes
    // the channel, so it lands in layer 1, with no empty layers made up to 5.
    geometry->PrepareTangents(4, 5, "tangents", C::kByPolygonVertex);
    ASSERT_EQ(geometry->LayerCount(), 2);
    FbxTangentChannel* tangents = geometry->Layer(1)->TangentChannel();
    ASSERT_NE(tangents, nullptr);
    EXPECT_STREQ(tangents->Name().Text(), "tangents");
    EXPECT_EQ(tangents->DirectArray().Count(), 4);
    // A count of 0 falls back to the three control points here too, though corner order was
    // requested.
    geometry->PrepareBinormals(0, 0, "binormals", C::kByPolygonVertex);
    ASSERT_NE(geometry->Layer(0)->BinormalChannel(), nullptr);
    EXPECT_EQ(geometry->Layer(0)->BinormalChannel()->DirectArray().Count(), 3);

    // The arrays handed out, as readers fill them.
    FbxChannelArray* array = nullptr;
    EXPECT_FALSE(geometry->LayerZeroNormalArray(nullptr));
    // Layer 0 has binormals by now but no normals, so there is no array to hand out.
    EXPECT_FALSE(geometry->LayerZeroNormalArray(&array));
    geometry->PrepareNormals(3, C::kByControlPoint);
    ASSERT_TRUE(geometry->LayerZeroNormalArray(&array));
    FbxVec4* values = array->LockAsVec4(FbxChannelArray::kReadWrite);
    ASSERT_NE(values, nullptr);
    values[2] = FbxVec4(0, 0, 1, 0);
    // The view is given back with the value kind it was locked as before the element is read
    // through the array.
    array->ReleaseView(values, FbxValueKind::kVector4);
    EXPECT_EQ(geometry->NormalChannel(0)->DirectArray().ElementAsVec4(2).z(), 1.0);
    EXPECT_FALSE(geometry->LayerZeroNormalIndexArray(&array));
    // A channel in direct reference has no index array to offer. The call then sets the pointer to
    // null, so the array from the earlier call is not left in it.
    EXPECT_EQ(array, nullptr);
    geometry->NormalChannel(0)->SetReference(C::kIndexToDirect);
    EXPECT_TRUE(geometry->LayerZeroNormalIndexArray(&array));
    EXPECT_EQ(array, &geometry->NormalChannel(0)->IndexArray());
    // The second argument is a layer index, not a position among the tangent channels: the
    // tangents are in layer 1, the binormals in layer 0.
    EXPECT_TRUE(geometry->TangentArray(&array, 1));
    EXPECT_EQ(array, &tangents->DirectArray());
    EXPECT_FALSE(geometry->TangentIndexArray(&array, 1));
    EXPECT_FALSE(geometry->BinormalArray(&array, 1));
    EXPECT_TRUE(geometry->BinormalArray(&array, 0));
    EXPECT_FALSE(geometry->BinormalIndexArray(&array, 7));
}

}  // namespace
}  // namespace rezida
