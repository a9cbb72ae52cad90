// The FBX 6 reader over files written with the project's own codec (binary
// and ASCII, version 6100) and over real FBX 6 files.
#include "fileio/fbx5_6/fbx6/reader_v6.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/import/import_events.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/messages/event_type.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/byte_block.h"
#include "object/values/value_kind.h"
#include "scene/documents/document.h"
#include "scene/nodes/node_attribute.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/node_attributes/skeleton.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

using Fbx6Test = Fbx7Test;

// Gives the object without regard to its class; the tests cast it themselves where they need a
// node or an attribute.
FbxObject* Member(const FbxScene& scene, const char* name) { return SourceNamed(scene, name); }

// One file mixes ordinary objects with special cases: a type missing from the definitions, a
// repeated name, a shared attribute, a model without an attribute and an unknown subtype. The
// checks below take them one at a time.
TEST_F(Fbx6Test, ObjectsFollowTheDefinitionsWithTheirAttributes) {
    const FileDescription fileDesc = Fbx6(
        {Type("Model"), Type("Character"), Type("Constraint"), Type("Material")},
        {
            Obj("Unlisted", "Unlisted::Ghost", "", {}),
            Obj("Material", "Material::Red", "", {Props60({Prop("Shininess", "double", "", {D(7.0)})})}),
            Obj("Material", "Material::Red", "", {Props60({Prop("Shininess", "double", "", {D(9.0)})})}),
            Obj("Model", "Model::Nul", "Null",
                {R("Properties", {}, {R("Size", {D(3.0)})}),
                 Props60({Prop("Lcl Translation", "Lcl Translation", "A+", {D(1.0), D(2.0), D(3.0)})})}),
            Obj("Model", "Model::Bone", "LimbNode", {R("Size", {D(0.5)}), R("Version", {I(232)})}),
            Obj("Model", "Model::Lamp", "Light",
                {R("LightTypeVersion", {I(202)}), R("ConeAngle", {D(30.0)})}),
            Obj("Model", "Model::Lamp2", "Light",
                {R("NodeAttributeName", {S("NodeAttribute::Shared")}), R("LightTypeVersion", {I(201)})}),
            Obj("Model", "Model::Lamp3", "Light",
                {R("NodeAttributeName", {S("NodeAttribute::Shared")}),
                 Props60({Prop("Intensity", "Number", "N", {D(77.0)})})}),
            Obj("Model", "Model::Camera Switcher", "",
                {R("CameraIndexName", {S("Model::Cam1"), S("Cam2")})}),
            Obj("Model", "Model::Surface", "NurbsSurface", {}),
            Obj("Constraint", "Constraint::Odd", "Mystery", {}),
        });
    ForBothForms("objects", fileDesc, [&](FbxScene& scene) {
        // "Unlisted" has no entry among the definitions, so its object is left out even though the
        // record itself is complete.
        EXPECT_EQ(Member(scene, "Ghost"), nullptr);
        auto* red = Member(scene, "Red");
        ASSERT_NE(red, nullptr);
        // Two materials have this full name, with 7.0 and 9.0. The value of the first stays, so
        // the second record does not write over it.
        EXPECT_EQ(red->PropertyByName("Shininess").GetDouble(), 7.0);

        auto* null = dynamic_cast<FbxNode*>(Member(scene, "Nul"));
        ASSERT_NE(null, nullptr);
        ASSERT_NE(null->NodeAttribute(), nullptr);
        // The old "Properties" list belongs to the attribute, while the newer property block of
        // the same model sets the node; "Size" is therefore looked up on the attribute and the
        // translation on the node.
        EXPECT_EQ(null->NodeAttribute()->PropertyByName("Size").GetDouble(), 3.0);
        const FbxPropertyRef translation = null->PropertyByName("Lcl Translation");
        EXPECT_EQ(translation.GetVec3(), FbxVec3(1.0, 2.0, 3.0));
        // The flag text "A+" sets two flags: "A" makes the property animatable, and "+" marks it
        // as animated.
        EXPECT_TRUE(translation.TestFlag(FbxPropertyFlags::kAnimatable));
        EXPECT_TRUE(translation.TestFlag(FbxPropertyFlags::kAnimated));
        EXPECT_TRUE(null->IsLegacySkeleton());

        auto* bone = dynamic_cast<FbxNode*>(Member(scene, "Bone"));
        ASSERT_NE(bone, nullptr);
        EXPECT_FALSE(bone->IsLegacySkeleton());
        auto* skeleton = dynamic_cast<FbxSkeleton*>(bone->NodeAttribute());
        ASSERT_NE(skeleton, nullptr);
        // The size of a limb is scaled by 100 on reading: 0.5 in the file becomes 50.0.
        EXPECT_EQ(skeleton->PropertyByName("Size").GetDouble(), 50.0);

        auto* lamp = dynamic_cast<FbxNode*>(Member(scene, "Lamp"));
        ASSERT_NE(lamp, nullptr);
        ASSERT_NE(lamp->NodeAttribute(), nullptr);
        // This light states no intensity, and the result is 0.0. Its "ConeAngle" of 30 is found
        // under the name "OuterAngle".
        EXPECT_EQ(lamp->NodeAttribute()->PropertyByName("Intensity").GetDouble(), 0.0);
        EXPECT_EQ(lamp->NodeAttribute()->PropertyByName("OuterAngle").GetDouble(), 30.0);

        // The second model shares the first one's attribute and skips its
        // attribute records.
        auto* lamp2 = dynamic_cast<FbxNode*>(Member(scene, "Lamp2"));
        auto* lamp3 = dynamic_cast<FbxNode*>(Member(scene, "Lamp3"));
        ASSERT_NE(lamp2, nullptr);
        ASSERT_NE(lamp3, nullptr);
        EXPECT_EQ(lamp2->NodeAttribute(), lamp3->NodeAttribute());
        // "Lamp3" asks for 77.0 in its own block, but it names an attribute that "Lamp2" has
        // already created, so the block is not applied to the shared light.
        EXPECT_NE(lamp3->NodeAttribute()->PropertyByName("Intensity").GetDouble(), 77.0);

        auto* switcherNode = dynamic_cast<FbxNode*>(Member(scene, "Camera Switcher"));
        ASSERT_NE(switcherNode, nullptr);
        auto* switcher = dynamic_cast<FbxCameraSwitcher*>(switcherNode->NodeAttribute());
        ASSERT_NE(switcher, nullptr);

        auto* surface = dynamic_cast<FbxNode*>(Member(scene, "Surface"));
        ASSERT_NE(surface, nullptr);
        // The surface model has no geometry in its record. The node is still made, but it stays
        // without an attribute.
        EXPECT_EQ(surface->NodeAttribute(), nullptr);

        auto* odd = Member(scene, "Odd");
        ASSERT_NE(odd, nullptr);
        // The subtype is unknown, so only the family is checked here: the object must at least be
        // a constraint.
        EXPECT_TRUE(odd->IsOfClass(FbxClassTable::Id(FbxClassSlot::Constraint)));
    });
}

// One model carries a record for each case: a repeated name, several numbers, an enum, children
// with and without a parent, an unknown type, and binary data with too many or too few bytes.
TEST_F(Fbx6Test, PropertyRecordsCreateUserPropertiesEnumsChildrenAndBlobs) {
    // The record states 10 bytes, but its two pieces hold 6 and 8. The pieces are joined and cut
    // at the stated size, which gives "abcdef" followed by "ghij".
    Rec blob = Prop("Bytes", "Blob", "", {I(10)});
    blob.children = {R("BinaryData", {Raw{"abcdef"}}), R("BinaryData", {Raw{"ghijklmn"}})};
    blob.block = true;
    // Here 20 bytes are stated and only 3 are there. The value then stays empty instead of holding
    // a part of the data.
    Rec shortBlob = Prop("Short", "Blob", "", {I(20)});
    shortBlob.children = {R("BinaryData", {Raw{"abc"}})};
    shortBlob.block = true;
    const FileDescription fileDesc = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Box", "Null",
             {Props60({
                 Prop("Note", "KString", "U", {S("hello")}),
                 Prop("Note", "KString", "U", {S("again")}),
                 Prop("Level", "double", "U", {D(50.0), D(0.0), D(200.0)}),
                 Prop("Mode", "enum", "U", {I(2), S("a~b~c")}),
                 Prop("Group", "Compound", ""),
                 Prop("Group|Child", "int", "", {I(4)}),
                 Prop("Missing|Leaf", "int", "", {I(5)}),
                 Prop("Ref", "object", "H"),
                 Prop("Bad", "NoSuchType", "U", {I(1)}),
                 Prop("Lcl Scaling", "Number", "", {D(2.0), D(3.0), D(4.0)}),
                 blob,
                 shortBlob,
             })})});
    ForBothForms("properties", fileDesc, [&](FbxScene& scene) {
        auto* box = Member(scene, "Box");
        ASSERT_NE(box, nullptr);
        const FbxPropertyRef note = box->PropertyByName("Note");
        // A second record of the same name sets the existing property anew, so the later text
        // wins. This differs from repeated objects, where the first one stays.
        EXPECT_EQ(std::string(note.GetString().Text()), "again");
        EXPECT_TRUE(note.TestFlag(FbxPropertyFlags::kUserDefined));
        EXPECT_TRUE(note.TestFlag(FbxPropertyFlags::kFromFile));
        const FbxPropertyRef level = box->PropertyByName("Level");
        // Three numbers were written, and the first of them is the value.
        EXPECT_EQ(level.GetDouble(), 50.0);
        const FbxPropertyRef mode = box->PropertyByName("Mode");
        // The names of an enum are one text split at "~", so "a~b~c" gives three entries.
        EXPECT_EQ(mode.EnumCount(), 3);
        EXPECT_EQ(mode.GetInteger(), 2);
        // "Group" was created by the record before, so the child hangs below it and is found by
        // its path. "Missing" does not exist, so "Missing|Leaf" becomes a property whose own name
        // contains the bar.
        EXPECT_EQ(box->PropertyByPath("Group|Child", true).GetInteger(), 4);
        EXPECT_EQ(box->PropertyByName("Missing|Leaf").GetInteger(), 5);
        EXPECT_TRUE(box->PropertyByName("Ref").IsUsable());
        // The record has no value at all; the property is created nevertheless, and the flag
        // letter "H" hides it.
        EXPECT_TRUE(box->PropertyByName("Ref").TestFlag(FbxPropertyFlags::kHidden));
        // A type name that is not known creates no property, and the records behind it are still
        // read.
        EXPECT_FALSE(box->PropertyByName("Bad").IsUsable());
        // The record calls itself a "Number" but brings three values; all three reach the scaling
        // of the node.
        EXPECT_EQ(box->PropertyByName("Lcl Scaling").GetVec3(), FbxVec3(2.0, 3.0, 4.0));
        FbxByteBlock bytes;
        ASSERT_TRUE(box->PropertyByName("Bytes").ReadValue(&bytes, FbxValueKind::kBlob));
        // The string below is built from exactly ten bytes, so the size has to be certain before
        // the data is touched.
        ASSERT_EQ(bytes.Size(), 10);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), 10), "abcdefghij");
        FbxByteBlock shortBytes;
        (void)box->PropertyByName("Short").ReadValue(&shortBytes, FbxValueKind::kBlob);
        // The result of the read is dropped on purpose: what matters is that no bytes come out,
        // whether or not the read reports success.
        EXPECT_EQ(shortBytes.Size(), 0);
    });
}

// The records of a block are those of the field named "Property" in any
// case, wherever it stands among the block's other fields; a field whose
// name only starts like it gives none.
TEST_F(Fbx6Test, PropertyRecordsAreFoundAmongOtherFieldsOfTheBlock) {
    // Each record has its own property name, so the names found in the model tell which fields
    // were accepted. "PropertyX" is too long and "Propert" too short; "property" differs only in
    // case and counts. The accepted ones stand before, between and behind the others, so the
    // search must not stop at a foreign field.
    const FileDescription fileDesc = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Box", "Null",
             {Props60({
                 R("Version", {I(100)}),
                 R("PropertyX", {S("Wrong"), S("double"), S("U"), D(1.0)}),
                 R("property", {S("Lower"), S("double"), S("U"), D(2.5)}),
                 Prop("First", "double", "U", {D(1.5)}),
                 R("Propert", {S("Short"), S("double"), S("U"), D(2.0)}),
                 Prop("Last", "int", "U", {I(7)}),
             })})});
    ForBothForms("property_fields", fileDesc, [&](FbxScene& scene) {
        auto* box = Member(scene, "Box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->PropertyByName("First").GetDouble(), 1.5);
        EXPECT_EQ(box->PropertyByName("Lower").GetDouble(), 2.5);
        EXPECT_EQ(box->PropertyByName("Last").GetInteger(), 7);
        EXPECT_FALSE(box->PropertyByName("Wrong").IsUsable());
        EXPECT_FALSE(box->PropertyByName("Short").IsUsable());
    });
}

// Both templates are for the same class and give different visibilities, and one of the two models
// has a value of its own. The number read back therefore tells its source: 0.25 for the first
// template, 0.75 for the second and 0.5 for the object.
TEST_F(Fbx6Test, TemplatesReachNewObjectsAndTheFirstTemplateStays) {
    // "Extra" is a user property that exists only through this template, so finding it on a model
    // shows that templates add properties as well as setting values.
    Rec first = R("PropertyTemplate", {S("FbxNode")},
                  {Props60({Prop("Visibility", "Visibility", "A", {D(0.25)}),
                            Prop("Extra", "int", "U", {I(8), I(0), I(10)})})});
    Rec second = R("PropertyTemplate", {S("FbxNode")},
                   {Props60({Prop("Visibility", "Visibility", "A", {D(0.75)})})});
    const FileDescription fileDesc = Fbx6({Type("Model", {first, second})},
                               {Obj("Model", "Model::A", "Null", {}),
                                Obj("Model", "Model::B", "Null",
                                    {Props60({Prop("Visibility", "Visibility", "A", {D(0.5)})})})});
    ForBothForms("templates", fileDesc, [&](FbxScene& scene) {
        auto* a = Member(scene, "A");
        auto* b = Member(scene, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->PropertyByName("Visibility").GetDouble(), 0.25);
        EXPECT_EQ(a->PropertyByName("Extra").GetInteger(), 8);
        // The object's own record is applied on top of the template, so 0.5 replaces 0.25 here.
        EXPECT_EQ(b->PropertyByName("Visibility").GetDouble(), 0.5);
    });
}

// The file has one reference to an object of its own and one to an object in another document that
// nobody provides. Only the second can fail, and it must not stop the import.
TEST_F(Fbx6Test, ReferencesAnnounceFilesAndReportUnresolvedOnes) {
    // "Copy" is tied to the internal reference through its "ReferenceTo" property, whose text
    // "Mine" is the name of the reference record. "Far" is used by no object and is reported all
    // the same.
    const FileDescription fileDesc = Fbx6(
        {Type("Model")}, {Obj("Model", "Model::Local", "Null", {}),
                          Obj("Model", "Model::Copy", "Null", {}, {S("ReferenceTo"), S("Mine")})},
        {R("References", {},
           {R("FilePathUrl", {S("other.fbx")},
              {R("ObjectType", {S("Scene")}),
               R("Document", {S("A")}, {R("Document", {S("B")}, {R("Document", {S("C")}, {R("Leaf", {I(1)})})})})}),
            R("Reference", {S("Mine"), S("Internal")},
              {R("Object", {S("Model::Local")}), R("Document", {S("Here")}, {R("X", {I(1)})})}),
            R("Reference", {S("Far"), S("External")},
              {R("Object", {S("Model::Cube")}), R("Document", {S("A")}, {R("Document", {S("B")}, {R("X", {I(1)})})})})})});
    ForBothForms("references", fileDesc, [&](FbxScene& scene) {
        EXPECT_NE(Member(scene, "Copy"), nullptr);
        // The status is read after the import has already filled the scene: it carries a message
        // about the references while the objects remain.
        EXPECT_EQ(importer->Status().Code(), FbxResult::kUnknownError);
        EXPECT_EQ(std::string(importer->Status().Message()), "Unresolved external references");
    });
}

// The files come in pairs, one text and one binary for each scene, and the same checks hold for
// both forms.
TEST_F(Fbx6Test, RealFilesLoadWithTheirModelsAndAttributes) {
    for (const char* name : {"ok/legacy_camera_light_6100_ascii.fbx",
                             "ok/legacy_camera_light_6100_binary.fbx",
                             "ok/legacy_cube_anim_6100_ascii.fbx",
                             "ok/legacy_cube_anim_6100_binary.fbx"}) {
        SCOPED_TRACE(name);
        FbxScene* scene = Import(DataPath(name));
        ASSERT_NE(scene, nullptr) << StatusText();
        // The files with the animated cube have no light to look for; for them it is enough that
        // the import gives a scene.
        if (std::string(name).find("camera_light") != std::string::npos) {
            auto* light = dynamic_cast<FbxNode*>(SourceNamed(*scene, "forwardLight"));
            ASSERT_NE(light, nullptr);
            ASSERT_NE(light->NodeAttribute(), nullptr);
            EXPECT_EQ(light->NodeAttribute()->PropertyByName("Cone angle").GetDouble(), 45.0);
            EXPECT_NE(SourceNamed(*scene, "forwardCamera"), nullptr);
        }
    }
}

// The fuzz target starts from these: each must reach the object pass, and
// fit the inputs the fuzzer makes (at most 4 KiB).
TEST_F(Fbx6Test, FuzzSeedsLoadUnlessLocked) {
    for (const auto& [name, fileDesc] : SampleScenesV6()) {
        SCOPED_TRACE(name);
        const std::string path = Write(name + ".fbx", fileDesc);
        EXPECT_LE(std::filesystem::file_size(path), 4096u);
        FbxScene* scene = Import(path);
        // No password is given on import, so a locked sample must yield no scene, and the object
        // count below does not apply to it.
        if (!fileDesc.password.empty()) {
            EXPECT_EQ(scene, nullptr);
            continue;
        }
        ASSERT_NE(scene, nullptr) << StatusText();
        EXPECT_GE(scene->RootProperty().CountSourceObjects(), 5);
    }
}

// Only the survival of each import is tested here: a cut file may load in part or fail, and both
// results are accepted.
TEST_F(Fbx6Test, DamagedRealFilesLoadOrFailCleanly) {
    for (const char* name : {"ok/legacy_camera_light_6100_binary.fbx",
                             "ok/legacy_cube_anim_6100_ascii.fbx"}) {
        std::ifstream in(DataPath(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The step gives at most 23 cuts per file, the first of them empty. A file of 2300 bytes
        // has a step of 101 and is cut at 0, 101 and so on up to 2222. The added 1 keeps the step
        // above zero for files shorter than 23 bytes, where the loop would otherwise never end.
        for (std::size_t length = 0; length < bytes.size(); length += bytes.size() / 23 + 1) {
            const std::string path = folder / "damaged.fbx";
            // The stream is a temporary that closes at the end of the statement, so the cut file
            // is complete on disk before it is imported.
            std::ofstream(path, std::ios::binary) << bytes.substr(0, length);
            (void)Import(path);
        }
    }
}

// The same locked file is imported twice into the same scene: first without its password, then
// with it.
TEST_F(Fbx6Test, AWrongPasswordEmptiesTheSceneAndFails) {
    FileDescription fileDesc = Fbx6({Type("Model")}, {Obj("Model", "Model::Only", "Null", {})});
    fileDesc.password = "secret";
    const std::string path = Write("locked.fbx", fileDesc);
    ASSERT_TRUE(Open(path));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // This node exists before the import. Its absence afterwards shows that the failed import
    // empties the whole scene and not merely what it had added.
    ASSERT_NE(FbxNode::CreateIn(scene, "Earlier"), nullptr);
    EXPECT_FALSE(importer->Import(scene));
    EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidPassword);
    EXPECT_STREQ(StatusText().c_str(), "Wrong password");
    EXPECT_EQ(scene->NodeByName(FbxCharString("Earlier")), nullptr);
    EXPECT_EQ(scene->NodeByName(FbxCharString("Only")), nullptr);

    // The file is opened again before the second attempt, and the password is set between opening
    // and importing, since the import is what checks it.
    ASSERT_TRUE(Open(path));
    Settings()->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "secret");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    EXPECT_NE(scene->NodeByName(FbxCharString("Only")), nullptr);
}

// A handler notes one text for each announcement, made of the document, its type, its parents and
// the file, joined by bars. The list is then compared as a whole, so the order of the
// announcements counts too.
TEST_F(Fbx6Test, ReferencedFilesAnnounceTheirInnermostDocumentAndItsParents) {
    // For "three.fbx" the levels A, B and C give the document "C" with the parents "A::B".
    // "one.fbx" has a single level and so no parents, and "bare.fbx" has no fields and leaves all
    // but the file name empty.
    const FileDescription fileDesc = Fbx6(
        {Type("Model")}, {Obj("Model", "Model::Local", "Null", {})},
        {R("References", {},
           {R("FilePathUrl", {S("three.fbx")},
              {R("ObjectType", {S("Scene")}),
               Document("A", {Document("B", {Document("C")})})}),
            R("FilePathUrl", {S("one.fbx")}, {Document("A")}),
            // A level without a block is passed over for the next one.
            R("FilePathUrl", {S("skip.fbx")}, {R("Document", {S("Flat")}), Document("Real")}),
            R("FilePathUrl", {S("bare.fbx")})})});
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription copy = fileDesc;
        copy.binary = binary;
        ASSERT_TRUE(Open(Write("announce.fbx", copy)));
        FbxScene* scene = FbxScene::Create(manager, "scene");
        std::vector<std::string> seen;
        // The handler must be in place before the import, because the announcements are made while
        // the file is being read. It writes through the address of the list, which therefore has
        // to live until the import is done.
        ASSERT_TRUE(scene->Emitter().AddHandler(FbxNew<ReferencedFiles>(&seen)));
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        EXPECT_EQ(seen, (std::vector<std::string>{"C|Scene|A::B|three.fbx", "A|||one.fbx",
                                                  "Real|||skip.fbx", "|||bare.fbx"}));
    }
    // The registry is global, so it is cleared here to leave nothing behind for the tests that run
    // after this one.
    FbxEventTypeRegistry::Global().Clear();
}

// The documents are built by hand in the manager before any file is read, and the files then refer
// to the cubes inside them. All cubes have the same name, so only the document path can tell them
// apart.
TEST_F(Fbx6Test, ReferencesResolveByDocumentPathAndTheLastMatchWins) {
    // Two outer documents "A" with a "B" holding a "Cube", and a lone "B".
    FbxNode* cubes[2] = {};
    // The loop variable is a reference to the array element, so each pass stores its cube in the
    // array for the comparisons below.
    for (FbxNode*& cube : cubes) {
        FbxDocument* outer = FbxDocument::Create(manager, "A");
        ASSERT_NE(outer, nullptr);
        FbxDocument* inner = FbxDocument::CreateIn(outer, "B");
        ASSERT_NE(inner, nullptr);
        // The qualified name is what a reference path is held against, so the test makes sure of
        // it before relying on it.
        ASSERT_STREQ(inner->QualifiedName().Text(), "A::B");
        cube = FbxNode::CreateIn(inner, "Cube");
        ASSERT_NE(cube, nullptr);
    }
    // This document has the same name as the inner ones but no parent. It shows that "B" has to
    // match the whole path and not just its last part.
    FbxDocument* lone = FbxDocument::Create(manager, "B");
    ASSERT_NE(lone, nullptr);
    FbxNode* loneCube = FbxNode::CreateIn(lone, "Cube");
    ASSERT_NE(loneCube, nullptr);

    // The given name goes into two places, the "ReferenceTo" of the model and the record of the
    // reference, since that is how the two find each other. The levels are the document path under
    // test.
    const auto file = [](const char* reference, Rec levels) {
        return Fbx6({Type("Model")},
                    {Obj("Model", "Model::Copy", "Null", {}, {S("ReferenceTo"), S(reference)})},
                    {R("References", {},
                       {R("Reference", {S(reference), S("External")},
                          {R("Object", {S("Model::Cube")}), std::move(levels)})})});
    };
    ForBothForms("path_ab", file("Far", Document("A", {Document("B")})), [&](FbxScene& scene) {
        auto* copy = dynamic_cast<FbxNode*>(Member(scene, "Copy"));
        ASSERT_NE(copy, nullptr);
        // Both inner documents have the path "A::B" and both hold a fitting cube; the one made
        // last is taken.
        EXPECT_EQ(copy->ReferencedObject(), cubes[1]);
        EXPECT_EQ(importer->Status().Code(), FbxResult::kSuccess) << StatusText();
    });
    ForBothForms("path_b", file("Near", Document("B")), [&](FbxScene& scene) {
        auto* copy = dynamic_cast<FbxNode*>(Member(scene, "Copy"));
        ASSERT_NE(copy, nullptr);
        // The two cubes under "A::B" are no match for the path "B", so the lone document's cube is
        // the only candidate.
        EXPECT_EQ(copy->ReferencedObject(), loneCube);
    });
    // No document is "A" alone: reported, and the read goes on.
    ForBothForms("path_a", file("Lost", Document("A")), [&](FbxScene& scene) {
        auto* copy = dynamic_cast<FbxNode*>(Member(scene, "Copy"));
        ASSERT_NE(copy, nullptr);
        // A document with the path "A" exists, but it holds its cube only through "B", so the
        // reference stays empty.
        EXPECT_EQ(copy->ReferencedObject(), nullptr);
        EXPECT_EQ(importer->Status().Code(), FbxResult::kUnknownError);
        EXPECT_STREQ(StatusText().c_str(), "Unresolved external references");
    });
}

// Counts and sizes written by a hostile file are held against what the file
// holds: nothing is allocated for them, and no level of nesting recurses.
TEST_F(Fbx6Test, HugeCountsBlobSizesAndDeepDocumentsStayBounded) {
    // The size is the largest 32-bit signed number, and the data is three bytes long.
    Rec huge = Prop("Huge", "Blob", "", {I(2147483647)});
    huge.children = {R("BinaryData", {Raw{"abc"}})};
    huge.block = true;
    // A negative size must not be turned into a huge unsigned one; the expected value is empty, as
    // for the size that is too large.
    Rec negative = Prop("Negative", "Blob", "", {I(-1)});
    negative.children = {R("BinaryData", {Raw{"abc"}})};
    negative.block = true;
    // Deeper than a reader enters blocks; the writer's own limit is a little
    // above that.
    Rec deep = R("Leaf", {S("innermost")});
    // The nesting is built from the inside out: each pass wraps everything so far into one more
    // document, so the leaf ends up 190 levels down.
    for (int level = 0; level < 190; ++level) {
        Rec outer = R("Document", {S("D")}, {std::move(deep)});
        deep = std::move(outer);
    }
    // Both definitions announce 2147483647 objects, while the file has one of each type.
    Rec manyModels = R("ObjectType", {S("Model")}, {R("Count", {I(2147483647)})});
    Rec manyMaterials = R("ObjectType", {S("Material")}, {R("Count", {I(2147483647)})});
    // The deep chain is used twice, once below a file path and once below an external reference,
    // because both of them look through nested documents.
    FileDescription fileDesc = Fbx6(
        {manyModels, manyMaterials},
        {Obj("Model", "Model::Box", "Null", {Props60({huge, negative})}),
         Obj("Material", "Material::Red", "", {})},
        {R("References", {},
           {R("FilePathUrl", {S("deep.fbx")}, {deep}),
            R("Reference", {S("Deep"), S("External")}, {R("Object", {S("Model::Cube")}), deep})})});
    // Measures one import by the growth of the byte counter, then makes sure that the rest of the
    // scene was still read. It is shared by the written files and the edited text below.
    const auto check = [&](const std::string& path) {
        const std::uint64_t before = CountingHooks::BytesRequested();
        FbxScene* scene = Import(path);
        // The limit is 64 * 1048576 = 67108864 bytes. Reserving the stated size of the one huge
        // property would need about 32 times that, so even a single such request fails the check.
        EXPECT_LT(CountingHooks::BytesRequested() - before, std::uint64_t{64} << 20);
        ASSERT_NE(scene, nullptr) << StatusText();
        auto* box = Member(*scene, "Box");
        ASSERT_NE(box, nullptr);
        for (const char* name : {"Huge", "Negative"}) {
            FbxByteBlock bytes;
            (void)box->PropertyByName(name).ReadValue(&bytes, FbxValueKind::kBlob);
            EXPECT_EQ(bytes.Size(), 0) << name;
        }
        // The material stands behind the model with the bad sizes, so finding it shows that the
        // read went on past them.
        EXPECT_NE(Member(*scene, "Red"), nullptr);
    };
    // The text form comes last on purpose: it leaves the description set to ASCII, and the text
    // edited below is written from it.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        check(Write("hostile.fbx", fileDesc));
    }
    // Thousands of levels, which only a hand-made text can hold.
    std::ifstream in(Write("hostile.fbx", fileDesc), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The search finds the first of the two chains, the one below the file path; only that one is
    // made deeper.
    const std::size_t leaf = text.find("innermost");
    ASSERT_NE(leaf, std::string::npos);
    // The new levels have to go in as whole lines, so the insertion point is moved back from the
    // word to the start of its line.
    const std::size_t lineStart = text.rfind('\n', leaf) + 1;
    std::string levels;
    for (int level = 0; level < 20000; ++level) levels += "Document: \"E\" {\n";
    text.insert(lineStart, levels);
    // The insertion has pushed the leaf's line back by the length of the new text, so the search
    // for its end starts there.
    const std::size_t lineEnd = text.find('\n', lineStart + levels.size());
    // The 20000 closing braces go right behind the leaf's line, one for each level opened, so the
    // text stays balanced and the older levels close as before.
    text.insert(lineEnd + 1, std::string(20000, '}') + "\n");
    const std::string path = folder / "hostile_deep.fbx";
    std::ofstream(path, std::ios::binary) << text;
    // The same limit holds for more than 20000 levels, so the memory used must not grow steeply
    // with the depth, and the objects of the file must still arrive.
    check(path);
}

}  // namespace
}  // namespace rezida::testing
