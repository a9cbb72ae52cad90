// "Connect" records of FBX 6 files: the kinds, links made once, the move of
// deformer and light/camera texture links to the model's attribute, and
// records that must link nothing.
#include <gtest/gtest.h>

#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "object/properties/property_ref.h"
#include "older_layout_records.h"
#include "scene/nodes/node_attribute.h"

namespace rezida::testing {
namespace {

using namespace older;

// Counts how often one object is a direct source of the property, compared by pointer. A count
// rather than a yes or no lets the tests tell a link made once (1) from a repeated one (2) and
// from one refused or moved elsewhere (0).
int LinksFrom(const FbxPropertyRef& property, const FbxObject* source) {
    int count = 0;
    for (int i = 0; i < property.CountSourceObjects(); ++i) {
        if (property.SourceObjectAt(i) == source) ++count;
    }
    return count;
}

using OlderLayoutTest = Fbx7Test;

// Null both when the scene has no object of that name and when the object is not a node; callers
// assert before they use the result.
FbxNode* NodeNamed(FbxScene& scene, const char* name) {
    return dynamic_cast<FbxNode*>(SourceNamed(scene, name));
}

// Valid and invalid records share one section, so the valid ones after a refused record also show
// that the refusal does not end the reading. The expectations below follow the order of the
// records.
TEST_F(OlderLayoutTest, ConnectRecordsLinkObjectsAndProperties) {
    const FileDescription file = OlderFile(
        {Type("Model"), Type("Deformer"), Type("Texture")},
        {Obj("Model", "Model::A", "Null"), Obj("Model", "Model::B", "Null"),
         Obj("Model", "Model::C", "Null"), Obj("Model", "Model::Cube", "Mesh"),
         Obj("Model", "Model::Bare", "NurbsSurface"), Obj("Model", "Model::Lamp", "Light"),
         Obj("Model", "Model::Cam", "Camera"), Obj("Deformer", "Deformer::Skin", "Skin"),
         Obj("Deformer", "Deformer::Skin2", "Skin"), Obj("Texture", "Texture::Tex", ""),
         Obj("Texture", "Texture::Back", ""), Obj("Texture", "Texture::Tex2", "")},
        {Section("Connections",
                 {
                     Connect({S("OO"), S("Model::A"), S("Model::B")}),
                     Connect({S("OO"), S("Model::A"), S("Model::B")}),
                     // A cycle and the root node as a source are refused.
                     Connect({S("OO"), S("Model::B"), S("Model::A")}),
                     Connect({S("OO"), S("Model::Scene"), S("Model::C")}),
                     Connect({S("OD"), S("Deformer::Skin"), S("Model::Cube")}),
                     Connect({S("OO"), S("Deformer::Skin2"), S("Model::Bare")}),
                     Connect({S("OO"), S("Texture::Tex"), S("Model::Lamp")}),
                     Connect({S("OO"), S("Texture::Tex"), S("Model::Cube")}),
                     Connect({S("OP"), S("Texture::Back"), S("Model::Cam"),
                              S("Background Texture")}),
                     Connect({S("OP"), S("Texture::Tex2"), S("Model::Lamp"),
                              S("Foreground Texture")}),
                     Connect({S("PO"), S("Model::A"), S("Visibility"), S("Model::C")}),
                     Connect({S("PO"), S("Model::Nobody"), S("Visibility"), S("Model::C")}),
                     Connect({S("PP"), S("Model::A"), S("Visibility"), S("Model::C"),
                              S("Visibility")}),
                     Connect({S("PP"), S("Model::A"), S("Visibility"), S("Model::C"),
                              S("NoSuchProperty")}),
                     Connect({S("EP"), S("ignored"), S("Model::B"), S("Visibility")}),
                     Connect({S("oo"), S("Model::C"), S("Model::B")}),
                     Connect({S("OOX"), S("Model::C"), S("Model::B")}),
                     Connect({S("OP"), S("Model::C"), S("Model::B"), S("NoSuchProperty")}),
                 })});
    ForBothForms("connections", file, [&](FbxScene& scene) {
        FbxNode* a = NodeNamed(scene, "A");
        FbxNode* b = NodeNamed(scene, "B");
        FbxNode* c = NodeNamed(scene, "C");
        FbxNode* cube = NodeNamed(scene, "Cube");
        FbxNode* bare = NodeNamed(scene, "Bare");
        FbxNode* lamp = NodeNamed(scene, "Lamp");
        FbxNode* cam = NodeNamed(scene, "Cam");
        ASSERT_TRUE(a && b && c && cube && bare && lamp && cam);
        FbxObject* skin = SourceNamed(scene, "Skin");
        FbxObject* skin2 = SourceNamed(scene, "Skin2");
        FbxObject* tex = SourceNamed(scene, "Tex");
        FbxObject* back = SourceNamed(scene, "Back");
        FbxObject* tex2 = SourceNamed(scene, "Tex2");
        ASSERT_TRUE(skin && skin2 && tex && back && tex2);

        // The record from A to B is written twice, yet B must hold A as a source once.
        EXPECT_EQ(a->Parent(), b);
        EXPECT_EQ(LinksFrom(b->RootProperty(), a), 1);
        EXPECT_NE(b->Parent(), a);
        // "Model::Scene" names the root node, which must not become a child of C.
        EXPECT_EQ(LinksFrom(c->RootProperty(), scene.RootNode()), 0);

        // The skin was connected to the model, but it must end up on the model's attribute and
        // leave no second link on the node.
        EXPECT_EQ(LinksFrom(cube->NodeAttribute()->RootProperty(), skin), 1);
        EXPECT_EQ(LinksFrom(cube->RootProperty(), skin), 0);
        // Skin2 was connected to Bare. A single destination, the scene, shows that it was linked
        // neither to the node nor to anything else.
        EXPECT_EQ(skin2->RootProperty().CountDestinationObjects(), 1);  // the scene only

        // The same texture is connected to a light and to a mesh model: for the light it moves to
        // the attribute, for the mesh it stays on the node.
        EXPECT_EQ(LinksFrom(lamp->NodeAttribute()->RootProperty(), tex), 1);
        EXPECT_EQ(LinksFrom(lamp->RootProperty(), tex), 0);
        EXPECT_EQ(LinksFrom(cube->RootProperty(), tex), 1);
        // The record names the camera's node, but the property that receives the texture is the
        // one on the node's attribute.
        EXPECT_EQ(LinksFrom(cam->NodeAttribute()->PropertyByName("Background Texture"), back), 1);
        // A light has no foreground texture: the texture goes to the light.
        EXPECT_EQ(LinksFrom(lamp->NodeAttribute()->RootProperty(), tex2), 1);

        const FbxPropertyRef visibility = a->PropertyByName("Visibility");
        EXPECT_TRUE(c->RootProperty().HasSourceProperty(visibility));
        // The "PO" record from "Model::Nobody" has no source to resolve, so only the property of A
        // is counted.
        EXPECT_EQ(c->RootProperty().CountSourceProperties(), 1);
        EXPECT_TRUE(c->PropertyByName("Visibility").HasSourceProperty(visibility));
        // An "EP" record takes the scene as its source; the text in its first name field, here
        // "ignored", plays no part.
        EXPECT_EQ(LinksFrom(b->PropertyByName("Visibility"), &scene), 1);

        // Three records name C as source and B as target: the kinds "oo" and "OOX", and an "OP"
        // with a property B does not have. A kind matched without regard to case or by its first
        // letters, or a fall back from the missing property to the object, would give a count
        // above 0 here.
        EXPECT_EQ(LinksFrom(b->RootProperty(), c), 0);
    });
}

// A deep chain linked in an order that walks its depth at each link
// without a bounded cycle check reads back whole; the two links that would
// close a cycle are refused.
TEST_F(OlderLayoutTest, ADeepChainIsLinkedWholeAndItsCyclesRefused) {
    constexpr int kCount = 600;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i) names.push_back("Model::N" + std::to_string(i));
    std::vector<Rec> objects;
    for (const std::string& name : names) objects.push_back(Obj("Model", name.c_str(), "Null"));
    std::vector<Rec> links;
    // Each pair holds indices into the names, child first; a negative parent stands for the root
    // node, written as "Model::Scene".
    for (const auto& [child, parent] : DeepChainLinks(kCount)) {
        links.push_back(
            Connect({S("OO"), names[child], parent < 0 ? std::string("Model::Scene") : names[parent]}));
    }
    FileDescription file =
        OlderFile({Type("Model")}, std::move(objects), {Section("Connections", std::move(links))});
    file.binary = true;
    FbxScene* scene = Import(Write("deep_chain.fbx", file));
    ASSERT_NE(scene, nullptr) << StatusText();
    // With 600 models in a single chain, the depth below the root must be 600. A lost link or an
    // accepted cycle would break the chain. The node count is 601 because it includes the root.
    EXPECT_EQ(ChainDepth(scene->RootNode()), kCount);
    EXPECT_EQ(scene->NodeCount(), kCount + 1);
}

// FBX 5 files know "OO", "PO" and "OP" only, with properties among the root
// property's children and no move to the attribute.
TEST_F(OlderLayoutTest, Fbx5ConnectRecordsKnowThreeKinds) {
    FileDescription file;
    file.version = 5800;
    file.records = {Section(
        "Connections",
        {
            Connect({S("OO"), S("Model::A"), S("Model::B")}),
            Connect({S("OO"), S("Model::A"), S("Model::B")}),
            Connect({S("OO"), S("Deformer::Skin"), S("Model::Cube")}),
            Connect({S("PO"), S("Model::A"), S("Visibility"), S("Model::C")}),
            Connect({S("OP"), S("Model::C"), S("Model::B"), S("Visibility")}),
            Connect({S("OP"), S("Model::A"), S("Model::C"), S("Nothing")}),
            Connect({S("PP"), S("Model::A"), S("Visibility"), S("Model::B"), S("Visibility")}),
            Connect({S("EP"), S("x"), S("Model::B"), S("Visibility")}),
            Connect({S("OD"), S("Model::C"), S("Model::A")}),
        })};
    const std::string path = Write("connections5.fbx", file);
    FbxNode* a = FbxNode::Create(manager, "A");
    FbxNode* b = FbxNode::Create(manager, "B");
    FbxNode* c = FbxNode::Create(manager, "C");
    FbxNode* cube = FbxNode::Create(manager, "Cube");
    FbxObject* skin = FbxObject::Create(manager, "Skin");
    FbxResult status;
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.ForwardFileOpen(path.c_str()));
    // The section is opened only if none is current after the file is opened, since index -1 means
    // there is no current section.
    ASSERT_TRUE(reader.Codec()->CurrentSectionIndex() != -1 || reader.Codec()->OpenFirstSection());
    // Registration has to come before ReadConnections, because the records refer to objects by
    // these full names and the file defines none of them.
    reader.RegisterObject("Model::A", a);
    reader.RegisterObject("Model::B", b);
    reader.RegisterObject("Model::C", c);
    reader.RegisterObject("Model::Cube", cube);
    reader.RegisterObject("Deformer::Skin", skin);
    EXPECT_TRUE(reader.ReadConnections());

    EXPECT_EQ(a->Parent(), b);
    EXPECT_EQ(LinksFrom(b->RootProperty(), a), 1);
    // Unlike in the FBX 6 test, the skin stays on the node itself.
    EXPECT_EQ(LinksFrom(cube->RootProperty(), skin), 1);
    EXPECT_TRUE(c->RootProperty().HasSourceProperty(a->PropertyByName("Visibility")));
    EXPECT_EQ(LinksFrom(b->PropertyByName("Visibility"), c), 1);
    // The "OP" record from A to C names a property that C does not have; it must not turn into a
    // link between the two objects.
    EXPECT_EQ(c->RootProperty().CountSourceObjects(), 0);
    // "PP" is not among the three kinds, so the property of A must not reach the property of B.
    // The check on A below does the same for "OD", whose record names C as the source.
    EXPECT_FALSE(b->PropertyByName("Visibility").HasSourceProperty(a->PropertyByName("Visibility")));
    EXPECT_EQ(a->RootProperty().CountSourceObjects(), 0);
    // These objects were created on the manager and not in a scene, so no scene disposal covers
    // them and the test disposes of each. The casts give the list one element type, which a braced
    // list in a range loop needs.
    for (FbxObject* object : {static_cast<FbxObject*>(a), static_cast<FbxObject*>(b),
                              static_cast<FbxObject*>(c), static_cast<FbxObject*>(cube), skin}) {
        object->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
