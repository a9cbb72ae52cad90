// The objects pass: record types read in a fixed order, classes for unknown
// types, references to other objects, the document a record names, and the
// progress it reports; read from files the project's writer makes.
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "foundation/math/vector.h"
#include "geometry/cache/cache.h"
#include "geometry/geometry.h"
#include "object/classes/class_info.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// A property block with a single local translation, for models whose values are checked after
// reading.
Rec Translation(double x, double y, double z) {
    return Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(x), D(y), D(z)})});
}

// Uses the reader directly instead of the importer, because the checks need its state after the
// read: the table of ids and the table of node names.
TEST_F(Fbx7Test, ModelsAreRegisteredByIdAndNamedWithoutTheirPrefix) {
    FileDescription fileDesc;
    // The two models differ in version, 232 and 200, to stand on either side of the limit checked
    // at the end. Each connection names the child first and the parent second, with 0 for the
    // scene: Arm goes under the root, Hand under Arm, and the attribute onto Arm.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 2), ObjectType("NodeAttribute", 1)},
        {Object("Model", 7, "Model::Arm", "LimbNode",
                {R("Version", {I(232)}),
                 Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
                               P("DefaultAttributeIndex", "int", "Integer", "", {I(0)})})}),
         Object("Model", 8, "Model::Hand", "LimbNode", {R("Version", {I(200)})}),
         Object("NodeAttribute", 9, "NodeAttribute::Arm", "LimbNode", {R("TypeFlags", {S("Skeleton")})})},
        {Connection("OO", {L(7), L(0)}), Connection("OO", {L(8), L(7)}),
         Connection("OO", {L(9), L(7)})});
    fileDesc.binary = true;
    const std::string path = Write("ids.fbx", fileDesc);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxResult status;
    FbxReaderV7 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.Message();
    // FileOpen must succeed before Read. The state stays available after Read returns, which the
    // lookups below depend on.
    ASSERT_TRUE(reader.Read(scene)) << status.Message();

    FbxNode* arm = scene->NodeByName(FbxCharString("Arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->Parent(), scene->RootNode());
    // The id table works both ways: ObjectById goes from file id to object, and IdOf goes back
    // from the object to 7.
    EXPECT_EQ(reader.State().ObjectById(7), arm);
    std::int64_t id = 0;
    EXPECT_TRUE(reader.State().IdOf(arm, &id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(reader.State().NodeTable().Find("Arm"), arm);
    // Apart from its parent in the node tree, a model is also a source of the scene's root
    // property, which is how the scene knows its members.
    EXPECT_TRUE(scene->RootProperty().HasSourceObject(arm));
    EXPECT_EQ(arm->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(1, 2, 3));
    // The attribute is also called Arm, so it is reached through the node and not by name. This
    // proves that the connection from 9 to 7 was made.
    auto* skeleton = dynamic_cast<FbxSkeleton*>(arm->NodeAttribute());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->SkeletonType(), FbxSkeleton::kLimbNode);
    // Models written before version 232 are marked for the inherit-type fix.
    EXPECT_FALSE(arm->IsLegacySkeleton());
    FbxNode* hand = scene->NodeByName(FbxCharString("Hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->Parent(), arm);
    // 200 is below 232, so Hand is marked; Arm, at exactly 232, is not.
    EXPECT_TRUE(hand->IsLegacySkeleton());
}

// What the progress callback writes to and reads from. A negative stopAfter means that the import
// is never asked to stop; otherwise it is the number of reports after which it is.
struct ProgressLog {
    std::vector<std::string> names;
    int stopAfter = -1;
};

// Returning false asks the import to stop. The data pointer must be the ProgressLog given to
// SetProgressCallback, as it is cast without a check.
bool RecordProgress(void* data, float /*percent*/, const char* status) {
    auto* log = static_cast<ProgressLog*>(data);
    log->names.emplace_back(status);
    // The name is added before the count is tested, so the report that triggers the stop is in the
    // log too. With stopAfter 2 the first call gives 1 < 2 and goes on, the second gives 2 < 2 and
    // stops.
    return log->stopAfter < 0 || static_cast<int>(log->names.size()) < log->stopAfter;
}

// Shared by the order test and the stop test, which both rely on the names and on the mixed order
// of the records here. A change to either list of types or objects must be carried over to their
// expectations.
FileDescription OrderFile() {
    FileDescription fileDesc;
    // Geometry first in both lists: the pass still reads attributes, then
    // models, then materials, and geometry in its place.
    fileDesc.records = SceneRecords(
        {ObjectType("Geometry", 1), ObjectType("Material", 1), ObjectType("Model", 2),
         ObjectType("NodeAttribute", 1), ObjectType("AnimationStack", 1)},
        {Object("Geometry", 40, "Geometry::Shape1", "Mesh"),
         Object("AnimationStack", 50, "AnimStack::Take", ""),
         Object("Material", 30, "Material::Paint", "Lambert"),
         Object("Model", 10, "Model::First", "Null"),
         Object("Model", 11, "Model::Second", "Null"),
         Object("NodeAttribute", 20, "NodeAttribute::Attr", "Null")},
        {});
    return fileDesc;
}

TEST_F(Fbx7Test, TypesAreReadInTheirFixedOrderWithAProgressStepEach) {
    for (const bool binary : {true, false}) {
        FileDescription fileDesc = OrderFile();
        fileDesc.binary = binary;
        const std::string path = Write(binary ? "order_b.fbx" : "order_a.fbx", fileDesc);
        ASSERT_TRUE(Open(path));
        ProgressLog log;
        importer->SetProgressCallback(&RecordProgress, &log);
        // The test compares the complete list of steps, so the threshold is lowered to zero to
        // keep small advances from being held back.
        importer->ProgressReport().SetThreshold(0.0f);
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        // Dropping the last entry requires a log that is not empty; the closing report after a
        // successful import provides it.
        std::vector<std::string> steps(log.names.begin(), log.names.end() - 1);  // last: done
        // The file lists geometry, stack, material, models and attribute in that order, yet the
        // attribute comes first and the geometry second to last. Within one type the file order
        // stands, so First precedes Second.
        EXPECT_EQ(steps, (std::vector<std::string>{"Attr", "First", "Second", "Paint", "Shape1",
                                                   "Take"}));
    }
}

TEST_F(Fbx7Test, AStopAskedForByTheProgressEndsThePassAfterTheObject) {
    FileDescription fileDesc = OrderFile();
    const std::string path = Write("stop.fbx", fileDesc);
    ASSERT_TRUE(Open(path));
    ProgressLog log;
    // The first report is for Attr and the second for First, so the stop falls between the two
    // models.
    log.stopAfter = 2;
    importer->SetProgressCallback(&RecordProgress, &log);
    importer->ProgressReport().SetThreshold(0.0f);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    EXPECT_FALSE(importer->Import(scene));
    // The object whose report asked for the stop is already in the scene and stays there, although
    // Import returns false. The next model is never made.
    EXPECT_NE(scene->NodeByName(FbxCharString("First")), nullptr);
    EXPECT_EQ(scene->NodeByName(FbxCharString("Second")), nullptr);
}

TEST_F(Fbx7Test, UnknownTypesGetAClassOfTheirOwn) {
    FileDescription fileDesc;
    // Covers three kinds of unknown: a known type with an unknown subtype, types without a class
    // at all, with and without a subtype, and a material with an unknown shading model.
    fileDesc.records = SceneRecords(
        {ObjectType("Geometry", 1), ObjectType("RUvaSwatchScene", 1), ObjectType("Gadget", 1),
         ObjectType("Material", 2)},
        {Object("Geometry", 40, "Geometry::Odd", "Foo",
                {Properties70({P("Tag", "int", "Integer", "U", {I(3), I(0), I(9)})})}),
         Object("RUvaSwatchScene", 41, "RUvaSwatchScene::Swatch", ""),
         Object("Gadget", 42, "Gadget::Thing", "Kind"),
         // A material met again under its id is the same one.
         Object("Material", 30, "Material::First", "lambert"),
         Object("Material", 30, "Material::Again", "Phong"),
         Object("Material", 31, "Material::Toon", "Toon")},
        {});
    ForBothForms("unknown", fileDesc, [&](FbxScene& scene) {
        FbxObject* odd = SourceNamed(scene, "Odd");
        ASSERT_NE(odd, nullptr);
        // The new class is named from type and subtype, but still derives from the geometry class,
        // so the object can be used as geometry and takes its properties as usual.
        EXPECT_STREQ(FbxClassInfo::Name(odd->StoredClassId()), "Geometry_Foo");
        EXPECT_TRUE(odd->IsOfClass(FbxGeometry::StaticClassId()));
        EXPECT_EQ(odd->PropertyByName("Tag").GetInteger(), 3);
        FbxObject* swatch = SourceNamed(scene, "Swatch");
        ASSERT_NE(swatch, nullptr);
        // The underscore is written even when the subtype is empty, so the name ends in it.
        EXPECT_STREQ(FbxClassInfo::Name(swatch->StoredClassId()), "RUvaSwatchScene_");
        FbxObject* thing = SourceNamed(scene, "Thing");
        ASSERT_NE(thing, nullptr);
        EXPECT_STREQ(FbxClassInfo::Name(thing->StoredClassId()), "Gadget_Kind");

        // The subtype is written "lambert" in lower case and still selects the Lambert class.
        EXPECT_NE(dynamic_cast<FbxSurfaceLambert*>(SourceNamed(scene, "First")), nullptr);
        // The second record with id 30 makes no new object and does not rename the first, even
        // though its subtype is Phong.
        EXPECT_EQ(SourceNamed(scene, "Again"), nullptr);
        FbxObject* toon = SourceNamed(scene, "Toon");
        ASSERT_NE(toon, nullptr);
        // Materials do not get a new class for an unknown subtype. They fall back to the general
        // surface material, and the subtype is kept as the ShadingModel text, so it is not lost.
        EXPECT_STREQ(FbxClassInfo::Name(toon->StoredClassId()), "FbxSurfaceMaterial");
        EXPECT_STREQ(toon->PropertyByName("ShadingModel").GetString().Text(), "Toon");
    });
}

// "Definitions" listing its types many times over: each name enters the
// list once, in the order first met, after the names the list already held;
// "Character" counts as "Constraint".
TEST_F(Fbx7Test, RepeatedDefinitionTypesAreListedOnceInFileOrder) {
    constexpr int kDistinct = 50;
    std::vector<std::string> names;
    for (int i = 0; i < kDistinct; ++i) names.push_back("Type" + std::to_string(i));
    // Character comes first and Constraint closes each round. Since both count as the same name,
    // Constraint must take the place of the very first record. In total there are 1 + 4 * 51 = 205
    // records for 51 different names.
    std::vector<Rec> types = {ObjectType("Character", 1)};
    for (int round = 0; round < 4; ++round) {
        for (const std::string& name : names) types.push_back(ObjectType(name.c_str(), 1));
        types.push_back(ObjectType("Constraint", 1));
    }
    FileDescription fileDesc;
    fileDesc.records = {R("Definitions", {}, types)};
    const std::string path = Write("repeated_types.fbx", fileDesc);
    FbxResult status;
    FbxReaderV7 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.Message();
    FbxDynArray<FbxCharString*> typeNames;
    // The list starts with a name that the file also contains, to show that entries already held
    // count as duplicates and keep their place. It holds pointers, so the name is made on the
    // heap.
    ASSERT_TRUE(typeNames.Append(FbxNew<FbxCharString>("Type3")));
    EXPECT_TRUE(reader.State().ReadDefinitions(typeNames));
    std::vector<std::string> listed;
    for (FbxCharString* name : typeNames) {
        // The text is copied out before the name is deleted. The test frees both its own name and
        // those ReadDefinitions appended, since the list holds only pointers.
        listed.emplace_back(name->Text());
        FbxDelete(name);
    }
    std::vector<std::string> expected = {"Type3", "Constraint"};
    for (const std::string& name : names) {
        // Type3 was in the list before the read and must not appear again in its file position,
        // between Type2 and Type4. That leaves Type3, Constraint and 49 others.
        if (name != "Type3") expected.push_back(name);
    }
    EXPECT_EQ(listed, expected);
}

TEST_F(Fbx7Test, TypesTheDefinitionsDoNotListAreNotRead) {
    FileDescription fileDesc;
    // The objects hold a Video record, but the definitions name only Model. A record type missing
    // from the definitions is passed over without failing the import.
    fileDesc.records = SceneRecords({ObjectType("Model", 1)},
                                {Object("Model", 10, "Model::Kept", "Null"),
                                 Object("Video", 60, "Video::Clip", "Clip")},
                                {Connection("OO", {L(10), L(0)})});
    ForBothForms("undefined", fileDesc, [&](FbxScene& scene) {
        EXPECT_NE(SourceNamed(scene, "Kept"), nullptr);
        EXPECT_EQ(SourceNamed(scene, "Clip"), nullptr);
    });
}

TEST_F(Fbx7Test, RecordsCanInstanceAnotherObjectAndNameTheirDocument) {
    FileDescription fileDesc;
    // Two documents: Main, with id 100 and a root node, stands for the scene being read, and Side,
    // with id 200, is a further one that a record can name.
    const std::vector<Rec> documents = {
        R("Documents", {},
          {R("Count", {I(2)}), R("Document", {L(100), S("Main"), S("Scene")}, {R("RootNode", {L(0)})}),
           R("Document", {L(200), S("Side"), S("Document")}, {R("Version", {I(1)})})})};
    // Gives object 7 the reference name ArmRef, which is what the Copy record uses instead of the
    // id.
    const std::vector<Rec> references = {
        R("References", {},
          {R("Reference", {S("ArmRef"), S("Internal")}, {R("Object", {L(7), S("Model::Arm")})})})};
    std::vector<Rec> others = documents;
    others.insert(others.end(), references.begin(), references.end());
    // The last argument of a record adds values after its subtype: "ReferenceTo" with a reference
    // name makes an instance, "Doc" with an id chooses the document. Copy has no translation of
    // its own, so the value checked later can only come from Arm.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 3)},
        {Object("Model", 7, "Model::Arm", "Null", {Translation(1, 2, 3)}),
         Object("Model", 8, "Model::Copy", "Null", {}, {S("ReferenceTo"), S("ArmRef")}),
         Object("Model", 9, "Model::Aside", "Null", {}, {S("Doc"), L(200)})},
        {Connection("OO", {L(7), L(0)}), Connection("OO", {L(8), L(0)})}, others);
    ForBothForms("instances", fileDesc, [&](FbxScene& scene) {
        // The scene was created under another name or none that matters here; reading gives it the
        // name of its document record.
        EXPECT_STREQ(scene.NameText(), "Main");
        FbxNode* arm = scene.NodeByName(FbxCharString("Arm"));
        FbxNode* copy = scene.NodeByName(FbxCharString("Copy"));
        ASSERT_NE(arm, nullptr);
        ASSERT_NE(copy, nullptr);
        // The instance takes its values from the object it was made from.
        EXPECT_EQ(copy->ReferencedObject(), arm);
        EXPECT_EQ(copy->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(1, 2, 3));
        // A record naming another document goes there.
        EXPECT_EQ(SourceNamed(scene, "Aside"), nullptr);
        FbxObject* side = nullptr;
        // The second document is not reachable from the scene, so it is searched for among the
        // manager's documents. The loop does not stop at a match, so the last document named Side
        // is used.
        for (int i = 0; i < manager->CountDocuments(); ++i) {
            if (std::string(manager->DocumentAt(i)->NameText()) == "Side") {
                side = manager->DocumentAt(i);
            }
        }
        ASSERT_NE(side, nullptr);
        // Exactly one member: Arm and Copy name no document and must not end up here.
        ASSERT_EQ(side->RootProperty().CountSourceObjects(), 1);
        EXPECT_STREQ(side->RootProperty().SourceObjectAt(0)->NameText(), "Aside");
    });
}

TEST_F(Fbx7Test, CachesResolveTheirNamesInTheFolderOfTheFile) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Cache", 1)},
        {Object("Cache", 60, "Cache::Points", "",
                {Properties70({P("CacheFileName", "KString", "", "", {S("../points.pc2")}),
                               P("CacheAbsoluteFileName", "KString", "", "",
                                 {S("/elsewhere/points.pc2")}),
                               P("CacheFileType", "enum", "", "", {I(1)})})})},
        {Connection("OO", {L(60), L(0)})});
    fileDesc.binary = false;
    FbxScene* scene = Import(Write("cache.fbx", fileDesc));
    ASSERT_NE(scene, nullptr) << StatusText();
    auto* cache = dynamic_cast<FbxCache*>(SourceNamed(*scene, "Points"));
    ASSERT_NE(cache, nullptr);
    // The reader gives the cache the folder of the file being read. The cache needs it to resolve
    // the names stored in its properties.
    EXPECT_EQ(std::string(cache->ModelFolder()), folder.Path());
    // The file type property of 1 selects the PC2 format.
    EXPECT_EQ(cache->Format(), FbxCache::kPc2);
    // Neither name may leave the model's folder.
    FbxResult status;
    EXPECT_FALSE(cache->OpenForReading(&status));
    // The message lists both names, the absolute one first and then the relative one, exactly as
    // they are written in the file.
    EXPECT_STREQ(status.Message(), "Cache file not found: /elsewhere/points.pc2, ../points.pc2");
}

TEST_F(Fbx7Test, APlainDocumentSkipsWhatOnlyScenesHold) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 1), ObjectType("Deformer", 1), ObjectType("Pose", 1)},
        {Object("Model", 10, "Model::Node", "Null"),
         Object("Deformer", 70, "Deformer::Skin", "Skin"),
         Object("Pose", 80, "Pose::Bind", "BindPose")},
        {Connection("OO", {L(10), L(0)})},
        {R("GlobalSettings", {}, {R("Version", {I(1000)})})});
    fileDesc.binary = false;
    const std::string path = Write("document.fbx", fileDesc);
    ASSERT_TRUE(Open(path));
    // The target is a plain document and not a scene, which is what makes the reader leave out the
    // deformer and the pose, although both types are listed in the definitions.
    FbxDocument* document = FbxDocument::Create(manager, "plain");
    ASSERT_TRUE(importer->Import(document)) << StatusText();
    const FbxPropertyRef members = document->RootProperty();
    // Asking for exactly one member shows that the model was read and that neither the deformer
    // nor the pose joined it.
    ASSERT_EQ(members.CountSourceObjects(), 1);
    EXPECT_STREQ(members.SourceObjectAt(0)->NameText(), "Node");
}

}  // namespace
}  // namespace rezida
