/*
 * Checks how a deformer is set up, connected to a cache object and copied. The cache is held as a
 * source connection on the deformer's root property, which is why ConnectCache and Cache see links
 * that LinkSourceObject added directly. Each test makes its objects in the fixture's manager,
 * connects them and then reads the result back through Cache.
 */
#include "geometry/deformers/vertex_cache_deformer.h"

#include <gtest/gtest.h>

#include "geometry/cache/cache.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

class VertexCacheDeformerTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }
    FbxCache* NewCache(const char* name) { return FbxCache::Create(Manager(), name); }
};

TEST_F(VertexCacheDeformerTest, ANewDeformerHasItsDefaultsAndCountsAsKind3) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(Manager(), "deformer");
    ASSERT_NE(deformer, nullptr);
    EXPECT_EQ(deformer->DeformerKind(), FbxDeformer::kVertexCache);
    EXPECT_STREQ(deformer->ChannelNameProperty().GetString().Text(), "");
    EXPECT_TRUE(deformer->ActiveProperty().GetBool());
    EXPECT_STREQ(deformer->CacheSetProperty().GetString().Text(), "FbxCacheExport");
    EXPECT_EQ(deformer->ChannelTypeProperty().GetInteger(), 0);
    const char* texts[] = {"Positions", "Normals", "UVs", "UserDefined"};
    ASSERT_EQ(deformer->ChannelTypeProperty().EnumCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(deformer->ChannelTypeProperty().EnumValue(i), texts[i]);
    }
    EXPECT_STREQ(deformer->TypeFlagList().ItemAt(0)->text.Text(), "Deformer");
    EXPECT_FALSE(deformer->MultiLayerFlag());
    EXPECT_EQ(deformer->Cache(), nullptr);

    FbxMesh* mesh = FbxMesh::Create(Manager(), "mesh");
    // Attaching the first deformer gives 0. The mesh filters by kind when counting and looking up,
    // so the same deformer counts under kVertexCache and not under kSkin.
    EXPECT_EQ(mesh->AttachDeformer(deformer), 0);
    EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kVertexCache), 1);
    EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 0);
    EXPECT_EQ(mesh->Deformer(0, FbxDeformer::kVertexCache), deformer);
}

TEST_F(VertexCacheDeformerTest, ADeformerHoldsOneCacheAtMost) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(Manager(), "deformer");
    FbxCache* a = NewCache("a");
    FbxCache* b = NewCache("b");
    deformer->ConnectCache(a);
    deformer->ConnectCache(b);
    // Null is ignored and does not disconnect: b, which replaced a, is still held afterwards.
    deformer->ConnectCache(nullptr);
    EXPECT_EQ(deformer->Cache(), b);
    deformer->ConnectCache(b);
    EXPECT_EQ(deformer->Cache(), b);

    // Two caches connected by a file's connections: a third replaces both.
    (void)deformer->RootProperty().LinkSourceObject(a, 0);
    FbxCache* c = NewCache("c");
    deformer->ConnectCache(c);
    EXPECT_EQ(deformer->Cache(), c);
    // Cache() gives one object and would hide an old link left beside c, so the links to a and b
    // are checked one by one.
    EXPECT_FALSE(deformer->RootProperty().HasSourceObject(a));
    EXPECT_FALSE(deformer->RootProperty().HasSourceObject(b));

    // Destroying the deformer leaves the cache to the manager.
    deformer->Dispose();
    EXPECT_EQ(c->Format(), FbxCache::kUnknownFormat);
}

TEST_F(VertexCacheDeformerTest, CopiesShareTheCache) {
    FbxVertexCacheDeformer* source = FbxVertexCacheDeformer::Create(Manager(), "source");
    FbxCache* cache = NewCache("cache");
    source->ConnectCache(cache);
    (void)source->ChannelNameProperty().SetString("skinCache");
    FbxVertexCacheDeformer* copy = FbxVertexCacheDeformer::Create(Manager(), "copy");
    // The copy takes the connection, not a duplicate of the cache: both deformers then give the
    // same pointer, and the source keeps its link.
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->Cache(), cache);
    EXPECT_EQ(source->Cache(), cache);
    EXPECT_STREQ(copy->ChannelNameProperty().GetString().Text(), "skinCache");

    // A source without a cache leaves the copy's own.
    FbxVertexCacheDeformer* bare = FbxVertexCacheDeformer::Create(Manager(), "bare");
    copy->CopyFromPeer(*bare);
    EXPECT_EQ(copy->Cache(), cache);
}

}  // namespace
}  // namespace rezida
