// Material records: texture base names through the CGFX bindings, and the
// look-ups of the exported functions.
#include <gtest/gtest.h>

#include "api_test_support.h"

namespace rezida {
namespace {

// Tests fill the scene first, then call Build, and only then read the records or call the exports,
// since it is Build that fills handle->materials.
class MaterialRecordTest : public testing::HandleTest {
protected:
    // Nothing checks the index against the table, so tests that read several records first assert
    // the count or that Build returned 0.
    const RezidaMaterial& Record(int index) const {
        return rezidaArrayData<RezidaMaterial>(handle->materials)[index];
    }
    // A material that holds the texture on every slot; the scene takes it
    // through a node.
    FbxSurfacePhong* Add(const char* name, const std::vector<const char*>& bound,
                         const char* file) {
        FbxSurfacePhong* material = MakeMaterial(name, bound);
        // The texture goes on the slots whether or not they are in `bound`, so the bindings alone
        // decide which fields of the record are filled.
        for (const char* slot : testing::kTextureSlots) Texture(material, slot, file);
        AddNode(name, nullptr, {material});
        return material;
    }
};

TEST_F(MaterialRecordTest, TextureNamesAreTheTextAfterTheLastForwardSlash) {
    Add("wood", {"Maya|DiffuseTexture"}, "C:/art/tex/wood_d.png");
    Add("back", {"Maya|NormalTexture"}, "C:\\art\\tex\\back_n.png");
    Add("all",
        {"Maya|DiffuseTexture", "Maya|NormalTexture", "Maya|SpecularTexture",
         "Maya|FalloffTexture", "Maya|ReflectionMapTexture"},
        "tex/a.png");
    // Each source misses the diffuse one in its own way: a lower-case first letter, one letter too
    // many, and a name cut short, which a comparison of prefixes would accept.
    Add("near misses", {"maya|DiffuseTexture", "Maya|DiffuseTextureX", "Maya|Diffuse"},
        "x/y.png");
    ASSERT_EQ(Build(), 0);
    // Records stand in the order of the Add calls, so index 0 is "wood" and index 3 is "near
    // misses".
    ASSERT_EQ(handle->materials.count, 4);
    EXPECT_STREQ(Record(0).name, "wood");
    EXPECT_STREQ(Record(0).diffuseTexture, "wood_d.png");
    EXPECT_EQ(Record(0).normalTexture, nullptr);
    // The back slash is no separator.
    EXPECT_STREQ(Record(1).normalTexture, "C:\\art\\tex\\back_n.png");
    EXPECT_EQ(Record(1).diffuseTexture, nullptr);
    for (const char* name : {Record(2).diffuseTexture, Record(2).normalTexture,
                             Record(2).specularTexture, Record(2).falloffTexture,
                             Record(2).reflectionTexture}) {
        EXPECT_STREQ(name, "a.png");
    }
    // Sources that differ in case or run on fill nothing.
    EXPECT_EQ(Record(3).diffuseTexture, nullptr);
}

TEST_F(MaterialRecordTest, TheLastTextureOnABoundPropertyWins) {
    FbxSurfacePhong* material = MakeMaterial("m", {"Maya|DiffuseTexture"});
    // Both textures go on the same property, so the order of these two calls decides the result;
    // swapped, the record would hold "first.png".
    Texture(material, "Maya|DiffuseTexture", "first.png");
    Texture(material, "Maya|DiffuseTexture", "dir/last.png");
    AddNode("n", nullptr, {material});
    ASSERT_EQ(Build(), 0);
    EXPECT_STREQ(Record(0).diffuseTexture, "last.png");
}

TEST_F(MaterialRecordTest, MaterialsWithoutCgfxBindingsFailTheLoad) {
    // The first two rows differ in language but share a code; the third has the CGFX language and
    // lacks only the root table, so it gets as far as the next check.
    const struct {
        const char* language;
        bool rootTable;
        std::int32_t expected;
    } cases[] = {
        {nullptr, true, REZIDA_NO_CGFX_IMPLEMENTATION},
        {"HLSL", true, REZIDA_NO_CGFX_IMPLEMENTATION},
        {"CGFX", false, REZIDA_NO_ROOT_BINDING_TABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case needs a fresh handle and scene, or the failing material of the case before
        // would still be there. Tearing down first keeps the pair balanced with the framework's
        // own SetUp and TearDown.
        TearDown();
        SetUp();
        AddNode("n", nullptr, {MakeMaterial("m", {}, c.language, c.rootTable)});
        EXPECT_EQ(Build(), c.expected);
        EXPECT_EQ(handle->lastStatus, c.expected);
    }
    RezidaMaterial record{};
    // This material hangs on no node: the record is built by a direct call, on the handle the last
    // case left with another status.
    FbxSurfacePhong* material = MakeMaterial("m");
    EXPECT_EQ(rezidaBuildMaterialRecord(handle, material, nullptr), REZIDA_NULL_MATERIAL_RECORD);
    EXPECT_EQ(handle->lastStatus, REZIDA_NULL_MATERIAL_RECORD);
    EXPECT_EQ(rezidaBuildMaterialRecord(handle, material, &record), 0);
    EXPECT_STREQ(record.name, "m");
}

TEST_F(MaterialRecordTest, MaterialIdsAndRecordsThroughTheExports) {
    // Two materials share the name "Steel" and still get a record each; the look-up by name
    // returns the first, 0, so the third is reached only by its index.
    Add("Steel", {}, "s.png");
    Add("steel", {}, "s.png");
    Add("Steel", {}, "s.png");
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(rezidaGetMaterialCount(handle), 3);
    EXPECT_EQ(rezidaGetMaterialId(handle, "Steel"), 0);
    EXPECT_EQ(rezidaGetMaterialId(handle, "steel"), 1);
    EXPECT_EQ(rezidaGetMaterialId(handle, "STEEL"), -1);
    EXPECT_EQ(rezidaGetMaterialId(handle, nullptr), -1);
    EXPECT_EQ(rezidaGetMaterialId(nullptr, "Steel"), -1);

    RezidaMaterial record{};
    EXPECT_EQ(rezidaGetMaterial(handle, 1, &record), 0);
    EXPECT_STREQ(record.name, "steel");
    // Outside the table, and without a record or a handle: nothing written.
    for (const int index : {-1, 3, 1000}) {
        RezidaMaterial untouched{};
        untouched.name = "unchanged";
        EXPECT_EQ(rezidaGetMaterial(handle, index, &untouched), REZIDA_MISSING_MATERIAL);
        EXPECT_STREQ(untouched.name, "unchanged");
        EXPECT_EQ(handle->lastStatus, REZIDA_MISSING_MATERIAL);
    }
    EXPECT_EQ(rezidaGetMaterial(handle, 0, nullptr), REZIDA_MISSING_MATERIAL);
    EXPECT_EQ(rezidaGetMaterial(nullptr, 0, &record), REZIDA_MISSING_MATERIAL);
    EXPECT_EQ(rezidaGetMaterialCount(nullptr), 0);
}

}  // namespace
}  // namespace rezida
