// The road by which a material's texture file names are found: material,
// its "ImplementationCGFX" implementation, the root binding table, its
// entries, the material property each entry names, the file textures
// connected to that property, their file names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "media_test_support.h"
#include "object/objects/object_criterion.h"
#include "scene/documents/property_declare.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

// Each of these paths is used three ways: as the source text of a binding entry, as a property
// path on the material, and as the key of the map that TextureFiles returns. The "Maya|" prefix
// must stay five characters long, because MakeMaterial cuts it off by count.
constexpr const char* kSlots[] = {"Maya|DiffuseTexture", "Maya|NormalTexture",
                                  "Maya|SpecularTexture", "Maya|FalloffTexture",
                                  "Maya|ReflectionMapTexture"};

// Slot source -> file name, as the exported layer will gather them; of
// several file textures on one property the last connected wins.
std::map<std::string, std::string> TextureFiles(FbxSurfaceMaterial* material) {
    std::map<std::string, std::string> files;
    FbxImplementation* implementation = FindShaderImplementation(material, "ImplementationCGFX");
    // A material without this implementation gives an empty map and not an error, and so does a
    // missing root table below.
    if (implementation == nullptr) return files;
    const FbxBindingTable* root = implementation->RootTable();
    if (root == nullptr) return files;
    // Made once before the loops and used both to count and to fetch, so that the index count - 1
    // refers to the same filtered list.
    const FbxObjectCriterion fileTextures =
        FbxObjectCriterion::ClassIsA(FbxFileTexture::StaticClassId());
    for (int i = 0; i < root->EntryCount(); ++i) {
        const FbxBindingEntry* entry = root->EntryAt(i);
        for (const char* slot : kSlots) {
            // Compared by content, since the entry's text and the slot are different buffers. A
            // source outside the list, such as "DiffuseColor", drops out here even if its property
            // has a texture.
            if (std::string(entry->Source()) != slot) continue;
            const FbxPropertyRef property = material->PropertyByPath(entry->Source());
            if (!property.IsUsable()) continue;
            const int count = property.CountSourceObjectsMatching(fileTextures);
            // Keeps the index below from becoming -1; a bound slot without a texture gets no key
            // at all.
            if (count == 0) continue;
            // With "first.png" and "last.png" connected in that order, count is 2 and index 1
            // gives "last.png".
            auto* texture =
                FbxCastToFileTexture(property.SourceObjectMatchingAt(fileTextures, count - 1));
            files[slot] = texture->FileName();
        }
    }
    return files;
}

// MakeMaterial has to run before Bind, which writes into the table that MakeMaterial stores in
// root. The tests delete nothing themselves: the base fixture disposes of the manager afterwards.
class MaterialTexturesTest : public testing::MediaTest {
protected:
    // A Phong with the "Maya" compound of texture slots, and an implementation
    // of the kind with an (empty) root table.
    FbxSurfacePhong* MakeMaterial(const char* language = "CGFX") {
        FbxSurfacePhong* material = FbxSurfacePhong::Create(manager, "material");
        bool created = false;
        const FbxPropertyRef maya = FbxDeclareProperty(material, "Compound", "Maya", created);
        // Adding 5 skips "Maya|", so "Maya|NormalTexture" declares a child called "NormalTexture"
        // under the compound, and the full path finds it again later.
        for (const char* slot : kSlots) {
            (void)FbxDeclareChildProperty(maya, "Vector", slot + 5, created);
        }
        // The language decides whether the lookup finds this implementation: "CGFX" is found as
        // "ImplementationCGFX", while "HLSL" is not.
        implementation = FbxImplementation::Create(manager, "implementation");
        (void)implementation->ShaderLanguageProperty().SetString(language);
        (void)implementation->RootBindingNameProperty().SetString("root");
        // The table's name must equal the root binding name set just above, or RootTable() gives
        // null.
        root = implementation->AddBindingTable("root", "shader");
        (void)material->ConnectToDestination(implementation);
        return material;
    }
    // TextureFiles reads only the source of an entry; the destination and the two kinds have no
    // influence on its result.
    void Bind(const char* source, const char* destination) {
        FbxBindingEntry* entry = root->AddNewEntry();
        entry->SetSource(source);
        entry->SetEntryKind(FbxBindingEntryKind::kProperty, true);
        entry->SetDestination(destination);
        entry->SetEntryKind(FbxBindingEntryKind::kSemantic, false);
    }
    // Uses EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a
    // value. The file name also serves as the object's name.
    FbxFileTexture* Texture(FbxSurfaceMaterial* material, const char* path, const char* file) {
        FbxFileTexture* texture = FbxFileTexture::Create(manager, file);
        EXPECT_TRUE(texture->StoreFileName(file));
        // The order of these links is the order in which the textures are counted, so a later call
        // for the same path wins.
        EXPECT_TRUE(material->PropertyByPath(path).LinkSourceObject(texture));
        return texture;
    }

    // Both pointers are null until MakeMaterial runs and follow its latest call, so a second
    // material in one test takes them over.
    FbxImplementation* implementation = nullptr;
    FbxBindingTable* root = nullptr;
};

TEST_F(MaterialTexturesTest, EverySlotThroughTheRootTable) {
    FbxSurfacePhong* material = MakeMaterial();
    const std::vector<std::string> files = {"d.png", "n.png", "s.png", "f.png", "r.png"};
    for (int i = 0; i < 5; ++i) {
        Bind(kSlots[i], "param");
        Texture(material, kSlots[i], files[i].c_str());
    }
    const auto found = TextureFiles(material);
    // The keys come only from kSlots, so a size of five also proves that each at() below finds its
    // key.
    ASSERT_EQ(found.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(found.at(kSlots[i]), files[i]);
}

TEST_F(MaterialTexturesTest, GraphsThatGiveFewerNames) {
    {
        SCOPED_TRACE("several textures on one property: the last connected wins");
        // Each block makes its own material, and with it a new implementation and table, so
        // entries of one block do not reach the next.
        FbxSurfacePhong* material = MakeMaterial();
        Bind("Maya|DiffuseTexture", "diffuse");
        Texture(material, "Maya|DiffuseTexture", "first.png");
        Texture(material, "Maya|DiffuseTexture", "last.png");
        EXPECT_EQ(TextureFiles(material).at("Maya|DiffuseTexture"), "last.png");
    }
    {
        SCOPED_TRACE("entries naming no property, or another one");
        FbxSurfacePhong* material = MakeMaterial();
        Bind("", "empty");
        Bind("Maya|Missing", "missing");
        Bind("Maya|NormalTexture", "normal");  // bound, but no texture
        Bind("DiffuseColor", "color");
        Texture(material, "DiffuseColor", "colour.png");
        EXPECT_TRUE(TextureFiles(material).empty());
    }
    {
        SCOPED_TRACE("a table without entries");
        FbxSurfacePhong* material = MakeMaterial();
        // The texture is connected, but the search starts from the table's entries and therefore
        // never looks at this property.
        Texture(material, "Maya|DiffuseTexture", "d.png");
        EXPECT_EQ(root->EntryCount(), 0);
        EXPECT_TRUE(TextureFiles(material).empty());
    }
    {
        SCOPED_TRACE("no root table");
        FbxSurfacePhong* material = MakeMaterial();
        // Entry and texture are both in place, so the changed root name alone makes the result
        // empty.
        Bind("Maya|DiffuseTexture", "diffuse");
        Texture(material, "Maya|DiffuseTexture", "d.png");
        (void)implementation->RootBindingNameProperty().SetString("elsewhere");
        EXPECT_TRUE(TextureFiles(material).empty());
    }
    {
        SCOPED_TRACE("no implementation of the kind");
        FbxSurfacePhong* material = MakeMaterial("HLSL");
        Bind("Maya|DiffuseTexture", "diffuse");
        Texture(material, "Maya|DiffuseTexture", "d.png");
        // Shows that the empty map comes from the first early return and not from a later step.
        EXPECT_EQ(FindShaderImplementation(material, "ImplementationCGFX"), nullptr);
        EXPECT_TRUE(TextureFiles(material).empty());
    }
}

}  // namespace
}  // namespace rezida
