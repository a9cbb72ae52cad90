/*
 * Tests the channel classes a layer holds: creation, copying, streaming, ownership, name tokens
 * and the remapping of indices from polygons to polygon corners. One table describes the classes,
 * and two tests run it through the common base interface; the rest use concrete classes where
 * behaviour differs. A channel has a direct array, an index array and two modes, and the reference
 * mode decides which arrays a copy takes while streaming keeps both. Channels created with a null
 * owner must be destroyed by the test, whereas owned ones may be left to their container. The
 * remap tests share a small mesh, because remapping needs polygon sizes from the owner.
 */
#include "geometry/layers/layer_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "geometry/layer_container.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/memory_stream.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using testing::MemoryStream;
using K = FbxValueKind;
using C = FbxLayerChannel;

// Adds nothing to its base; RemapTest derives from it and uses the registered_ member that comes
// through it.
class LayerChannelTest : public testing::RegisteredTypesTest {};

using Create = FbxLayerChannel* (*)(FbxLayerContainer*, const char*);

// One row of expectations for a channel class. A new class with a plain owner-and-name creation
// function is covered by both table-driven tests once it has a row.
struct KindCase {
    // Label printed with failures, since one test body runs through the whole table.
    const char* what;
    Create create;
    // Compared with typeid of the dereferenced channel, which gives the dynamic type. A reference
    // is enough: type_info objects live until the program ends and cannot be copied.
    const std::type_info& type;
    std::int32_t elementKind;
    // Size of one direct element. The memory expectation multiplies it by the element count.
    int elementBytes;
    const char* valueType;
    std::int32_t reference;
    // Bytes MemorySize reports beyond the two arrays: 12 for the texture channel and 0 for the
    // other rows.
    int memoryExtra;
};

// Every channel class a layer can hold, as the creation functions make
// them (user data channels need a declaration and have their own tests).
const KindCase kKinds[] = {
    {"normal", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateNormal(o, n); },
     typeid(FbxNormalChannel), K::kVector4, 32, "LayerElementNormal", C::kDirect, 0},
    {"binormal", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateBinormal(o, n); },
     typeid(FbxBinormalChannel), K::kVector4, 32, "LayerElementBinormal", C::kDirect, 0},
    {"tangent", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateTangent(o, n); },
     typeid(FbxTangentChannel), K::kVector4, 32, "LayerElementTangent", C::kDirect, 0},
    {"material", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateMaterial(o, n); },
     typeid(FbxMaterialChannel), K::kReference, 8, "LayerElementMaterial", C::kDirect, 0},
    {"polygon group",
     [](FbxLayerContainer* o, const char* n) -> C* { return C::CreatePolygonGroup(o, n); },
     typeid(FbxPolygonGroupChannel), K::kInteger, 4, "LayerElementPolygonGroup", C::kDirect, 0},
    {"uv", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateUV(o, n); },
     typeid(FbxUVChannel), K::kVector2, 16, "LayerElementUV", C::kDirect, 0},
    {"vertex colour",
     [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateVertexColor(o, n); },
     typeid(FbxVertexColorChannel), K::kVector4, 32, "LayerElementVertexColor", C::kDirect, 0},
    {"smoothing",
     [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateSmoothing(o, n); },
     typeid(FbxSmoothingChannel), K::kInteger, 4, "LayerElementSmoothing", C::kDirect, 0},
    {"crease", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateCrease(o, n); },
     typeid(FbxCreaseChannel), K::kNumber, 8, "LayerElementCrease", C::kDirect, 0},
    {"hole", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateHole(o, n); },
     typeid(FbxHoleChannel), K::kBool, 1, "LayerElementHole", C::kDirect, 0},
    {"visibility",
     [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateVisibility(o, n); },
     typeid(FbxVisibilityChannel), K::kBool, 1, "LayerElementVisibility", C::kDirect, 0},
    {"texture", [](FbxLayerContainer* o, const char* n) -> C* { return C::CreateTexture(o, n); },
     typeid(FbxTextureChannel), K::kReference, 8, "LayerElementTexture", C::kIndexToDirect, 12},
};

// Gives the direct array `count` elements whose bytes are all `fill` (1 is
// a valid byte for every element kind, Bool included), and the index
// array the given indices.
void Fill(C& channel, int count, unsigned char fill, std::vector<std::int32_t> indices) {
    // Works through the base interface so that one helper serves all element kinds. Calls in these
    // tests ask for at least one element, so a null view counts as a failure.
    FbxChannelArray& direct = *channel.DirectChannelArray();
    EXPECT_TRUE(direct.Resize(count));
    // Locking with the array's own kind gives a view of the raw elements without asking for
    // another type.
    void* view = direct.Lock(FbxChannelArray::kReadWrite, direct.Kind());
    ASSERT_NE(view, nullptr);
    // The byte count is elements times element size: three normals give 3 * 32 = 96 bytes, three
    // hole flags only 3.
    std::memset(view, fill, static_cast<std::size_t>(count) * direct.ElementSize());
    // The view must be released before the array is used again; Release takes the address of the
    // pointer and the same kind as the lock.
    direct.Release(&view, direct.Kind());
    FbxChannelArray& index = *channel.IndexChannelArray();
    index.Clear();
    // AppendInt answers with a negative number on failure, so the check is for zero or more.
    for (std::int32_t i : indices) ASSERT_GE(index.AppendInt(i), 0);
}

// Copies the indices into a vector so that a mismatch prints whole lists. Inside RemapTest a
// member of the same name hides this function.
std::vector<std::int32_t> Indices(C& channel) {
    std::vector<std::int32_t> values;
    FbxChannelArray& index = *channel.IndexChannelArray();
    for (int i = 0; i < index.Count(); ++i) {
        std::int32_t value = 0;
        EXPECT_TRUE(index.ValueAt(i, &value, K::kInteger));
        values.push_back(value);
    }
    return values;
}

TEST_F(LayerChannelTest, EveryKindStartsEmptyWithItsTypeArraysAndReferenceMode) {
    for (const KindCase& k : kKinds) {
        // With a null owner nothing else will destroy the channel, hence the Destroy at the end of
        // the loop body.
        C* channel = k.create(nullptr, "");
        ASSERT_NE(channel, nullptr) << k.what;
        EXPECT_EQ(typeid(*channel), k.type) << k.what;
        EXPECT_EQ(channel->Mapping(), C::kNoMapping) << k.what;
        EXPECT_EQ(channel->Reference(), k.reference) << k.what;
        EXPECT_STREQ(channel->Name().Text(), "") << k.what;
        EXPECT_STREQ(channel->ValueType().NameText(), k.valueType) << k.what;
        EXPECT_EQ(channel->ValueType().KindOf(), k.elementKind) << k.what;
        EXPECT_EQ(channel->Owner(), nullptr) << k.what;
        FbxChannelArray& direct = *channel->DirectChannelArray();
        FbxChannelArray& index = *channel->IndexChannelArray();
        EXPECT_EQ(direct.Kind(), k.elementKind) << k.what;
        EXPECT_EQ(direct.ElementSize(), k.elementBytes) << k.what;
        EXPECT_EQ(index.Kind(), K::kInteger) << k.what;
        EXPECT_EQ(direct.Count(), 0) << k.what;
        EXPECT_EQ(index.Count(), 0) << k.what;
        // With both arrays empty, only the fixed extra remains.
        EXPECT_EQ(channel->MemorySize(), k.memoryExtra) << k.what;
        Fill(*channel, 2, 1, {0, 1, 1});
        // Two direct elements and three 4-byte indices. For normals this is 2 * 32 + 12 + 0 = 76,
        // for textures 2 * 8 + 12 + 12 = 40.
        EXPECT_EQ(channel->MemorySize(), 2 * k.elementBytes + 4 * 3 + k.memoryExtra) << k.what;
        EXPECT_TRUE(channel->Clear()) << k.what;
        EXPECT_EQ(direct.Count(), 0) << k.what;
        EXPECT_EQ(index.Count(), 0) << k.what;
        C::Destroy(channel);
    }
}

TEST_F(LayerChannelTest, EveryKindCopiesAndStoresEveryMappingAndReferenceMode) {
    for (const KindCase& k : kKinds) {
        for (std::int32_t mapping = C::kNoMapping; mapping <= C::kAllSame; ++mapping) {
            for (std::int32_t reference = C::kDirect; reference <= C::kIndexToDirect; ++reference) {
                // Both token functions return null outside their range, and a null pointer must
                // not be appended to a std::string, so the loops have to stay within the named
                // modes.
                const std::string what = std::string(k.what) + " " + C::MappingModeToken(mapping) +
                                         " " + C::ReferenceModeToken(reference);
                C* source = k.create(nullptr, "source");
                ASSERT_NE(source, nullptr) << what;
                source->SetMapping(mapping);
                source->SetReference(reference);
                Fill(*source, 3, 1, {2, 0, 1, 2});
                C* copy = k.create(nullptr, "copy");
                // The target starts with one zero-filled element and the index 9, values the
                // source does not have, so an array the copy should leave alone can be recognised
                // afterwards.
                Fill(*copy, 1, 0, {9});
                ASSERT_TRUE(copy->CopyArraysFrom(*source)) << what;
                EXPECT_EQ(copy->Mapping(), mapping) << what;
                EXPECT_EQ(copy->Reference(), reference) << what;
                // Copying arrays brings over the modes but not the name.
                EXPECT_STREQ(copy->Name().Text(), "copy") << what;
                // Direct mode copies the direct array, index mode copies the indices, and
                // index-to-direct copies both.
                const bool direct = reference != C::kIndex;
                const bool indexed = reference != C::kDirect;
                // When the direct array is not copied, one element faces the source's three, so
                // SameElements has to answer false.
                EXPECT_EQ(copy->DirectChannelArray()->SameElements(*source->DirectChannelArray()),
                          direct)
                    << what;
                EXPECT_EQ(copy->DirectChannelArray()->Count(), direct ? 3 : 1) << what;
                const std::vector<std::int32_t> indices =
                    indexed ? std::vector<std::int32_t>{2, 0, 1, 2} : std::vector<std::int32_t>{9};
                EXPECT_EQ(Indices(*copy), indices) << what;

                // The content form keeps both arrays, the modes and the name.
                MemoryStream stream;
                // Unlike copying, writing does not depend on the reference mode: the checks below
                // expect both arrays back in all three modes.
                ASSERT_TRUE(source->WriteContent(stream)) << what;
                C* read = k.create(nullptr, "");
                MemoryStream replay = stream.Replay();
                ASSERT_TRUE(read->ReadContent(replay)) << what;
                EXPECT_EQ(replay.readPosition, stream.bytes.size()) << what;
                EXPECT_EQ(read->Mapping(), mapping) << what;
                EXPECT_EQ(read->Reference(), reference) << what;
                EXPECT_STREQ(read->Name().Text(), "source") << what;
                // Reference elements come back only as live objects; the
                // filled bytes name none.
                C* expected = source;
                if (k.elementKind == K::kReference) {
                    expected = k.create(nullptr, "");
                    // Three zeroed elements stand for null references: the element count survives
                    // the stream even though the objects do not.
                    Fill(*expected, 3, 0, {});
                }
                EXPECT_TRUE(
                    read->DirectChannelArray()->SameElements(*expected->DirectChannelArray()))
                    << what;
                // Expected may be the source itself, which is destroyed below; without the test it
                // would be destroyed twice.
                if (expected != source) C::Destroy(expected);
                EXPECT_EQ(Indices(*read), (std::vector<std::int32_t>{2, 0, 1, 2})) << what;
                C::Destroy(read);
                C::Destroy(copy);
                C::Destroy(source);
            }
        }
    }
}

TEST_F(LayerChannelTest, CopyingAnIndexModeChannelCopiesOnlyTheIndices) {
    FbxNormalChannel* source = C::CreateNormal(nullptr, "source");
    FbxNormalChannel* target = C::CreateNormal(nullptr, "target");
    source->SetReference(C::kIndex);
    source->SetMapping(C::kByPolygonVertex);
    EXPECT_TRUE(source->DirectArray().Resize(2));
    source->DirectArray().StoreVec4At(0, FbxVec4(0, 0, 1, 0));
    ASSERT_GE(source->IndexArray().AppendInt(1), 0);
    ASSERT_GE(source->IndexArray().AppendInt(0), 0);
    EXPECT_TRUE(target->DirectArray().Resize(1));
    // An x of 1 differs from the source's 0, so the check below can tell whether this element was
    // overwritten.
    target->DirectArray().StoreVec4At(0, FbxVec4(1, 0, 0, 0));
    EXPECT_TRUE(target->CopyArraysFrom(*source));
    EXPECT_EQ(Indices(*target), (std::vector<std::int32_t>{1, 0}));
    ASSERT_EQ(target->DirectArray().Count(), 1);
    EXPECT_EQ(target->DirectArray().ElementAsVec4(0).x(), 1.0);
    // The modes follow the source even though its direct array does not.
    EXPECT_EQ(target->Mapping(), C::kByPolygonVertex);
    EXPECT_EQ(target->Reference(), C::kIndex);

    // Channels of another class are not copied.
    FbxBinormalChannel* other = C::CreateBinormal(nullptr, "");
    // Both classes hold elements of the same kind and size, so the refusal depends on the channel
    // class and not on the layout of the data.
    EXPECT_FALSE(other->CopyArraysFrom(*source));
    // The source is in index mode, so a remaining direct mode shows that the refusal came before
    // the modes were changed.
    EXPECT_EQ(other->Reference(), C::kDirect);
    C::Destroy(other);
    C::Destroy(target);
    C::Destroy(source);
}

// The token functions are static and need no channel, so a plain TEST is enough here.
TEST(LayerChannelTokens, ModeAndLayerElementTokensMapBothWays) {
    // A token's position in this list is the numeric mode, so the order matters as much as the
    // spelling.
    const char* const mappings[] = {
        "NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
    for (std::int32_t mode = 0; mode < 6; ++mode) {
        EXPECT_STREQ(C::MappingModeToken(mode), mappings[mode]);
        EXPECT_EQ(C::MappingModeFromToken(mappings[mode]), mode);
    }
    const char* const references[] = {"Direct", "Index", "IndexToDirect"};
    for (std::int32_t mode = 0; mode < 3; ++mode) {
        EXPECT_STREQ(C::ReferenceModeToken(mode), references[mode]);
        EXPECT_EQ(C::ReferenceModeFromToken(references[mode]), mode);
    }
    EXPECT_EQ(C::MappingModeToken(6), nullptr);
    EXPECT_EQ(C::MappingModeToken(-1), nullptr);
    EXPECT_EQ(C::ReferenceModeToken(3), nullptr);
    // Matching is exact: the accepted spelling is "ByVertice", and neither "ByVertex" nor a
    // lower-case form will do.
    EXPECT_EQ(C::MappingModeFromToken("ByVertex"), -1);
    EXPECT_EQ(C::MappingModeFromToken("byvertice"), -1);
    // Null is accepted as input and answered like an unknown token, with -1.
    EXPECT_EQ(C::ReferenceModeFromToken(nullptr), -1);

    // Kinds start at 1, so kind k is at position k - 1; vertex colour, kind 7, is at position 6.
    const char* const kinds[] = {
        "LayerElementNormal",     "LayerElementBinormal",     "LayerElementTangent",
        "LayerElementMaterial",   "LayerElementPolygonGroup", "LayerElementUV",
        "LayerElementColor",      "LayerElementSmoothing",    "LayerElementVertexCrease",
        "LayerElementEdgeCrease", "LayerElementHole",         "LayerElementUserData",
        "LayerElementVisibility",
    };
    for (int kind = 1; kind <= 13; ++kind) {
        EXPECT_STREQ(C::KindToken(kind), kinds[kind - 1]);
        EXPECT_EQ(C::KindFromToken(kinds[kind - 1]), kind);
    }
    // The three names that belong to one texture kind: its type name, its texture token and its UV
    // token.
    struct TextureCase {
        int kind;
        const char* typeName;
        const char* texture;
        const char* uv;
    };
    // The tokens are listed in full because they cannot be built from the type name by one
    // pattern: diffuse uses the plain forms without a suffix, and the emissive texture token
    // contains an underscore.
    const TextureCase textures[] = {
        {14, "Diffuse", "LayerElementTexture", "LayerElementUV"},
        {15, "DiffuseFactor", "LayerElementDiffuseFactorTextures", "LayerElementDiffuseFactorUV"},
        {16, "Emissive", "LayerElementEmissive_Textures", "LayerElementEmissiveUV"},
        {17, "EmissiveFactor", "LayerElementEmissiveFactorTextures",
         "LayerElementEmissiveFactorUV"},
        {18, "Ambient", "LayerElementAmbientTextures", "LayerElementAmbientUV"},
        {19, "AmbientFactor", "LayerElementAmbientFactorTextures", "LayerElementAmbientFactorUV"},
        {20, "Specular", "LayerElementSpecularTextures", "LayerElementSpecularUV"},
        {21, "SpecularFactor", "LayerElementSpecularFactorTextures",
         "LayerElementSpecularFactorUV"},
        {22, "Shininess", "LayerElementShininessTextures", "LayerElementShininessUV"},
        {23, "NormalMap", "LayerElementNormalMapTextures", "LayerElementNormalMapUV"},
        {24, "Bump", "LayerElementBumpTextures", "LayerElementBumpUV"},
        {25, "Transparent", "LayerElementTransparentTextures", "LayerElementTransparentUV"},
        {26, "TransparencyFactor", "LayerElementTransparencyFactorTextures",
         "LayerElementTransparencyFactorUV"},
        {27, "Reflection", "LayerElementReflectionTextures", "LayerElementReflectionUV"},
        {28, "ReflectionFactor", "LayerElementReflectionFactorTextures",
         "LayerElementReflectionFactorUV"},
        {29, "Displacement", "LayerElementDisplacementTextures", "LayerElementDisplacementUV"},
        {30, "VectorDisplacement", "LayerElementVectorDisplacementTextures",
         "LayerElementVectorDisplacementUV"},
    };
    for (const TextureCase& t : textures) {
        EXPECT_STREQ(C::TextureKindTypeName(t.kind), t.typeName);
        EXPECT_STREQ(C::TextureChannelToken(t.kind), t.texture);
        EXPECT_STREQ(C::UVChannelToken(t.kind), t.uv);
        // Textures and UV channels are looked up separately, so the kind alone does not say which
        // of the two a token meant.
        EXPECT_EQ(C::TextureKindFromToken(t.texture), t.kind);
        EXPECT_EQ(C::UVTextureKindFromToken(t.uv), t.kind);
    }
    for (int outside : {0, -1, 31}) {
        EXPECT_EQ(C::TextureChannelToken(outside), nullptr);
        EXPECT_EQ(C::UVChannelToken(outside), nullptr);
        EXPECT_EQ(C::TextureKindTypeName(outside), nullptr);
    }
    EXPECT_EQ(C::KindToken(0), nullptr);
    // KindToken covers the plain kinds 1 to 13; kind 14 is the first texture kind and has its
    // tokens in the other two tables.
    EXPECT_EQ(C::KindToken(14), nullptr);
    // The plain UV token names both the kind-6 channel and the diffuse UV.
    EXPECT_EQ(C::KindFromToken("LayerElementUV"), 6);
    // "LayerElementVertexColor" is the value type name of a vertex colour channel, not its token,
    // which is "LayerElementColor". The two must not be interchanged.
    EXPECT_EQ(C::TextureKindFromToken("LayerElementVertexColor"), -1);
    EXPECT_EQ(C::KindFromToken("LayerElementVertexColor"), -1);
    EXPECT_EQ(C::KindFromToken(nullptr), -1);
}

TEST_F(LayerChannelTest, NormalsStreamAndReadBack) {
    FbxNormalChannel* normals = C::CreateNormal(nullptr, "normals");
    normals->SetMapping(C::kByControlPoint);
    EXPECT_TRUE(normals->DirectArray().Resize(3));
    for (int i = 0; i < 3; ++i) normals->DirectArray().StoreVec4At(i, FbxVec4(i, 1, 2, 0));
    MemoryStream stream;
    ASSERT_TRUE(normals->WriteContent(stream));
    // The total is 123 bytes: a 4-byte count, three 32-byte elements, a 4-byte index count, 12
    // further bytes, and the seven letters of "normals" without a terminator.
    ASSERT_EQ(stream.bytes.size(), 4u + 96 + 4 + 12 + 7);

    FbxNormalChannel* read = C::CreateNormal(nullptr, "old");
    // A leftover index: reading must replace the arrays and not add to them, so the count is
    // expected to drop to 0.
    read->IndexArray().AppendInt(4);
    MemoryStream replay = stream.Replay();
    ASSERT_TRUE(read->ReadContent(replay));
    EXPECT_TRUE(read->DirectArray().SameElements(normals->DirectArray()));
    EXPECT_EQ(read->IndexArray().Count(), 0);
    EXPECT_EQ(read->Mapping(), C::kByControlPoint);
    EXPECT_EQ(read->Reference(), C::kDirect);
    EXPECT_STREQ(read->Name().Text(), "normals");

    // Every shorter stream fails, writing and reading alike.
    for (std::size_t limit = 0; limit < stream.bytes.size(); ++limit) {
        MemoryStream shortWrite;
        shortWrite.limit = limit;
        EXPECT_FALSE(normals->WriteContent(shortWrite)) << limit;
        MemoryStream shortRead = stream.Replay(limit);
        EXPECT_FALSE(read->ReadContent(shortRead)) << limit;
    }

    // A stored empty name leaves the reader's name alone.
    ASSERT_TRUE(normals->SetName(""));
    MemoryStream unnamed;
    ASSERT_TRUE(normals->WriteContent(unnamed));
    ASSERT_TRUE(read->SetName("kept"));
    MemoryStream unnamedReplay = unnamed.Replay();
    ASSERT_TRUE(read->ReadContent(unnamedReplay));
    EXPECT_STREQ(read->Name().Text(), "kept");
    C::Destroy(read);
    C::Destroy(normals);
}

TEST_F(LayerChannelTest, ReadingACountTheArrayCannotTakeFails) {
    FbxUVChannel* uvs = C::CreateUV(nullptr, "");
    MemoryStream stream;
    // The direct element count comes first in a channel's content, so these four bytes alone ask
    // for 2147483647 UV elements of 16 bytes, about 32 GiB.
    const std::int32_t huge = 0x7fffffff;
    stream.bytes.resize(sizeof huge);
    std::memcpy(stream.bytes.data(), &huge, sizeof huge);
    // Forces the allocation to fail so that the result does not depend on how much memory the
    // machine has.
    testing::CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(uvs->ReadContent(stream));
    // The hook must be switched off again before anything else allocates, or the failure would
    // spread beyond this read.
    testing::CountingHooks::FailAllocationAfter(-1);
    // A refused resize must leave the array empty and not with the count taken from the stream.
    EXPECT_EQ(uvs->DirectArray().Count(), 0);
    C::Destroy(uvs);
}

TEST_F(LayerChannelTest, OwnersListTheirChannelsAndDestroyTheRest) {
    FbxLayerContainer* first = NewContainer("first");
    FbxLayerContainer* second = NewContainer("second");
    FbxSmoothingChannel* smoothing = C::CreateSmoothing(first, "s");
    FbxMaterialChannel* material = C::CreateMaterial(first, "m");
    ASSERT_NE(smoothing, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(smoothing->Owner(), first);
    EXPECT_EQ(first->OwnedChannelCount(), 2);
    // The cast is unchecked and relies on a material channel's direct array being backed by this
    // storage class. The storage keeps its own owner and node instance, so both have to follow the
    // channel's.
    auto* storage = static_cast<FbxNodeMaterialStorage*>(material->DirectArray().Storage());
    EXPECT_EQ(storage->Owner(), first);
    EXPECT_EQ(storage->NodeInstance(), 0);

    EXPECT_TRUE(material->SetNodeInstance(2));
    EXPECT_EQ(storage->NodeInstance(), 2);
    // Changing the node instance must not register the channel a second time.
    EXPECT_EQ(first->OwnedChannelCount(), 2);
    // A change of owner does three things together: it redirects the storage, takes the channel
    // off the first container's list and puts it on the second's.
    EXPECT_TRUE(material->SetOwner(second, 1));
    EXPECT_EQ(storage->Owner(), second);
    EXPECT_EQ(first->OwnedChannelCount(), 1);
    EXPECT_EQ(second->OwnedChannelCount(), 1);

    // Destroying an owned channel also removes it from the container's list; otherwise the
    // container would later destroy it again.
    C::Destroy(smoothing);
    EXPECT_EQ(first->OwnedChannelCount(), 0);
    // The material channel goes with its owner.
}

TEST_F(LayerChannelTest, CreationThatFailsLeavesNothingBehind) {
    // Made before the failures begin, so they hit only the creation of the channel.
    FbxLayerContainer* owner = NewContainer("owner");
    ForEachFailedAllocation([&] {
        FbxMaterialChannel* channel = C::CreateMaterial(owner, "a name");
        if (channel == nullptr) {
            // Whichever allocation failed, a half-made channel must not stay on the owner's list.
            EXPECT_EQ(owner->OwnedChannelCount(), 0);
            return;
        }
        EXPECT_STREQ(channel->Name().Text(), "a name");
        EXPECT_EQ(owner->OwnedChannelCount(), 1);
        // The body runs repeatedly against the same owner, so the list has to be empty again
        // before the next run.
        C::Destroy(channel);
    });
}

TEST(TextureChannel, BlendModesAlphaAndMemorySize) {
    FbxTextureChannel* texture = C::CreateTexture(nullptr, "");
    EXPECT_EQ(texture->Reference(), C::kIndexToDirect);
    EXPECT_EQ(texture->Blend(), FbxTextureChannel::kTranslucent);
    EXPECT_EQ(texture->Alpha(), 1.0);
    EXPECT_TRUE(texture->DirectArray().Resize(2));
    for (int i = 0; i < 5; ++i) ASSERT_GE(texture->IndexArray().AppendInt(i % 2), 0);
    // Two 8-byte references, five 4-byte indices and the fixed 12 bytes: 16 + 20 + 12 = 48.
    EXPECT_EQ(texture->MemorySize(), 8 * 2 + 4 * 5 + 12);
    C::Destroy(texture);

    // The position is the numeric blend mode. Two names end in a tab that belongs to the name, so
    // trimming them would break the lookup.
    const char* const names[] = {
        "Translucent", "Add",         "Modulate",    "Modulate2",    "Over",        "Normal",
        "Dissolve",    "Darken",      "Colorburn",   "Linearburn",   "Darkercolor", "Lighten",
        "Screen\t",    "Colordodge",  "Lineardodge", "Lightercolor", "Softlight",   "Hardlight\t",
        "Vividlight",  "Linearlight", "Pinlight",    "Hardmix",      "Difference",  "Exclusion",
        "Subtract",    "Divide",      "Hue",         "Saturation",   "Color",       "Luminosity",
        "Overlay",     "MaxBlend",
    };
    for (std::int32_t mode = 0; mode < 32; ++mode) {
        EXPECT_STREQ(FbxTextureChannel::BlendModeName(mode), names[mode]);
        EXPECT_EQ(FbxTextureChannel::BlendModeFromName(names[mode]), mode);
    }
    // Six letters plus the tab. Checking the length makes the trailing character visible, as it is
    // easily missed in a printed string.
    EXPECT_EQ(std::strlen(FbxTextureChannel::BlendModeName(FbxTextureChannel::kScreen)), 7u);
    EXPECT_EQ(std::strlen(FbxTextureChannel::BlendModeName(FbxTextureChannel::kHardLight)), 10u);
    EXPECT_EQ(FbxTextureChannel::BlendModeName(32), nullptr);
    // Without its tab the name is unknown, because the comparison is exact.
    EXPECT_EQ(FbxTextureChannel::BlendModeFromName("Screen"), -1);
}

// A mesh with a triangle and a quadrilateral whose layer 0 has a material
// channel mapped by polygon with the indices [5, 7].
class RemapTest : public LayerChannelTest {
protected:
    void SetUp() override {
        mesh_ = FbxMesh::Create(registered_.Manager(), "mesh");
        ASSERT_NE(mesh_, nullptr);
        // Sizes 3 and 4 differ on purpose: a remap that assumed equal polygons would produce the
        // wrong number of copies.
        for (int size : {3, 4}) {
            mesh_->OpenPolygon(-1, -1, -1, false);
            // The corners use control points 0 to 2 and 0 to 3. Sharing points does no harm, as
            // the remap results depend on corners per polygon.
            for (int c = 0; c < size; ++c) mesh_->AppendPolygonVertex(c);
        }
        channel_ = C::CreateMaterial(mesh_, "materials");
        ASSERT_NE(channel_, nullptr);
        // Uses layer 0 without appending it, so the mesh must already have one at this point.
        mesh_->Layer(0)->SetMaterialChannel(channel_);
        channel_->SetMapping(C::kByPolygon);
        // The remap refuses direct mode, so a mode that uses indices has to be set here.
        channel_->SetReference(C::kIndexToDirect);
        for (std::int32_t value : {5, 7}) channel_->IndexArray().AppendInt(value);
    }

    std::vector<std::int32_t> Indices() {
        std::vector<std::int32_t> values;
        for (int i = 0; i < channel_->IndexArray().Count(); ++i) {
            // Starts at -1, so an element that could not be read shows up as a value the tests do
            // not expect.
            std::int32_t value = -1;
            channel_->IndexArray().ValueAt(i, &value, K::kInteger);
            values.push_back(value);
        }
        return values;
    }

    FbxMesh* mesh_ = nullptr;
    FbxMaterialChannel* channel_ = nullptr;
};

TEST_F(RemapTest, ByPolygonIndicesRepeatOncePerCorner) {
    // The array passed in is the channel's own, so it is expanded in place from two entries to
    // seven.
    EXPECT_EQ(C::RemapIndexToMapping(channel_, C::kByPolygonVertex, &channel_->IndexArray()), 1);
    // The triangle's index 5 appears three times and the quadrilateral's 7 four times, one entry
    // per corner in polygon order.
    EXPECT_EQ(Indices(), (std::vector<std::int32_t>{5, 5, 5, 7, 7, 7, 7}));
    EXPECT_EQ(channel_->Mapping(), C::kByPolygonVertex);
}

TEST_F(RemapTest, IndicesPastTheLastPolygonAreDropped) {
    // A third index in a mesh of two polygons: 9 has no corners to be repeated for, so it
    // disappears and the result is the same as without it.
    channel_->IndexArray().AppendInt(9);
    EXPECT_EQ(C::RemapIndexToMapping(channel_, C::kByPolygonVertex, &channel_->IndexArray()), 1);
    EXPECT_EQ(Indices(), (std::vector<std::int32_t>{5, 5, 5, 7, 7, 7, 7}));
}

TEST_F(RemapTest, EveryOtherRequestAnswersWithoutTouchingTheIndices) {
    // Results read as follows: 1 means there was nothing to do, -1 that the conversion is not
    // supported, and 0 that something required is absent. A result of 1 therefore does not prove
    // that the indices were converted.
    struct Case {
        const char* what;
        std::int32_t mapping;
        std::int32_t reference;
        std::int32_t newMapping;
        bool nullIndices;
        int result;
    };
    // The rows also fix the order of checks. Equal mappings answer 1 even with a null index array,
    // so they are compared before the array is looked at. Mapping numbers outside the known modes,
    // on either side, answer 1 and not -1.
    const Case cases[] = {
        {"direct reference", C::kByPolygon, C::kDirect, C::kByPolygonVertex, false, -1},
        {"same mapping", C::kByPolygon, C::kIndexToDirect, C::kByPolygon, false, 1},
        {"same mapping, no indices", C::kByPolygon, C::kIndex, C::kByPolygon, true, 1},
        {"no index array", C::kByPolygon, C::kIndexToDirect, C::kByPolygonVertex, true, 0},
        {"from a negative mapping", -1, C::kIndex, C::kByPolygonVertex, false, 1},
        {"from no mapping", C::kNoMapping, C::kIndex, C::kByPolygonVertex, false, -1},
        {"from by control point", C::kByControlPoint, C::kIndex, C::kByPolygon, false, -1},
        {"from by polygon vertex", C::kByPolygonVertex, C::kIndex, C::kByPolygon, false, -1},
        {"from by edge", C::kByEdge, C::kIndex, C::kByPolygon, false, -1},
        {"from all same", C::kAllSame, C::kIndex, C::kByPolygon, false, -1},
        {"from an unknown mapping", 6, C::kIndex, C::kByPolygon, false, 1},
        {"to a negative mapping", C::kByPolygon, C::kIndex, -2, false, 1},
        {"to no mapping", C::kByPolygon, C::kIndex, C::kNoMapping, false, -1},
        {"to by control point", C::kByPolygon, C::kIndex, C::kByControlPoint, false, -1},
        {"to by edge", C::kByPolygon, C::kIndex, C::kByEdge, false, -1},
        {"to all same", C::kByPolygon, C::kIndex, C::kAllSame, false, -1},
        {"to an unknown mapping", C::kByPolygon, C::kIndex, 8, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both modes are set afresh for each row, so no case depends on the one before it.
        channel_->SetMapping(c.mapping);
        channel_->SetReference(c.reference);
        FbxChannelArray* indices = c.nullIndices ? nullptr : &channel_->IndexArray();
        EXPECT_EQ(C::RemapIndexToMapping(channel_, c.newMapping, indices), c.result);
        EXPECT_EQ(Indices(), (std::vector<std::int32_t>{5, 7}));
        // The mapping must stay as the row set it, including for the rows that answer 1.
        EXPECT_EQ(channel_->Mapping(), c.mapping);
    }
    // A null channel is answered with 0, like a missing index array.
    EXPECT_EQ(C::RemapIndexToMapping(nullptr, C::kByPolygonVertex, &channel_->IndexArray()), 0);
}

TEST_F(RemapTest, OnlyChannelsOfMeshesAreRemapped) {
    FbxLayerContainer* container = NewContainer();
    // The cast gives both list entries the same type; a bare nullptr would stop the compiler from
    // deducing the type of the list.
    for (FbxLayerContainer* owner : {container, static_cast<FbxLayerContainer*>(nullptr)}) {
        ASSERT_TRUE(channel_->SetOwner(owner, 0));
        // Polygon sizes come from the owning mesh, so a container that is not a mesh, or no owner
        // at all, gives 0 and leaves the indices alone.
        EXPECT_EQ(C::RemapIndexToMapping(channel_, C::kByPolygonVertex, &channel_->IndexArray()),
                  0);
        EXPECT_EQ(Indices(), (std::vector<std::int32_t>{5, 7}));
    }
    // The mesh's layer still refers to this channel, so ownership goes back to the mesh before the
    // test ends.
    ASSERT_TRUE(channel_->SetOwner(mesh_, 0));
}

TEST_F(RemapTest, AFailedAllocationLeavesTheIndicesAsTheyWere) {
    ForEachFailedAllocation([this] {
        // The outcome is all or nothing: either the seven expanded indices with result 1, or
        // result 0 with indices and mapping unchanged. The remap must therefore get its memory
        // before altering the channel.
        const int result =
            C::RemapIndexToMapping(channel_, C::kByPolygonVertex, &channel_->IndexArray());
        const std::vector<std::int32_t> after = Indices();
        if (result == 1) {
            EXPECT_EQ(after, (std::vector<std::int32_t>{5, 5, 5, 7, 7, 7, 7}));
            // Lowering the count allocates nothing, so the restoring step
            // cannot be the one that fails.
            channel_->IndexArray().SetCount(2);
            // Cutting [5, 5, 5, 7, 7, 7, 7] to two entries leaves [5, 5], so the second has to be
            // set back to 7 before the next run.
            channel_->IndexArray().StoreIntAt(1, 7);
            // Without this the next run would find the mapping already by polygon vertex and
            // answer 1 without doing any work.
            channel_->SetMapping(C::kByPolygon);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(after, (std::vector<std::int32_t>{5, 7}));
            EXPECT_EQ(channel_->Mapping(), C::kByPolygon);
        }
    });
}

}  // namespace
}  // namespace rezida
