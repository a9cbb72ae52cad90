// "Documents", "SceneInfo", "References" and "Embedding".
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/import/import_events.h"
#include "foundation/memory/memory_hooks.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/thumbnail.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Null comes back both when no document has the name and when the first one that has it isn't an
// FbxDocument: the first match ends the search, whatever the cast gives.
FbxDocument* DocumentNamed(FbxObjectManager& manager, const char* name) {
    for (int i = 0; i < manager.CountDocuments(); ++i) {
        if (std::string(manager.DocumentAt(i)->NameText()) == name) {
            return dynamic_cast<FbxDocument*>(manager.DocumentAt(i));
        }
    }
    return nullptr;
}

// Three nodes differ only in the id they are connected to, so where each one ends up shows what
// that id means. Top goes to 55, the root id of the first document, Member to 100, the first
// document's own id, and Elsewhere to 66, the root id of the second.
TEST_F(Fbx7Test, DocumentsNameTheSceneAndMakeTheOthers) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 3)},
        {Object("Model", 10, "Model::Top", "Null"), Object("Model", 11, "Model::Member", "Null"),
         Object("Model", 12, "Model::Elsewhere", "Null")},
        {Connection("OO", {L(10), L(55)}), Connection("OO", {L(11), L(100)}),
         Connection("OO", {L(12), L(66)})},
        {R("Documents", {},
           {R("Count", {I(2)}),
            R("Document", {L(100), S("Named"), S("Scene")},
              {R("RootNode", {L(55)}),
               Properties70({P("Note", "KString", "", "U", {S("first")})})}),
            R("Document", {L(200), S("Second"), S("Scene")}, {R("RootNode", {L(66)})})})});
    ForBothForms("documents", fileDesc, [&](FbxScene& scene) {
        EXPECT_STREQ(scene.NameText(), "Named");
        EXPECT_STREQ(scene.PropertyByName("Note").GetString().Text(), "first");
        // The root node answers to the id "RootNode" gives, besides 0.
        FbxNode* top = scene.NodeByName(FbxCharString("Top"));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->Parent(), scene.RootNode());
        // The id of the document itself links to the scene, not its root node.
        FbxNode* member = scene.NodeByName(FbxCharString("Member"));
        ASSERT_NE(member, nullptr);
        // Member is still found by name in the scene, yet has no parent node, because its link
        // went to the scene object.
        EXPECT_EQ(member->Parent(), nullptr);
        // A further document of class "Scene" is a scene of its own.
        auto* second = dynamic_cast<FbxScene*>(DocumentNamed(*manager, "Second"));
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->RootNode()->ChildCount(), 1);
        EXPECT_STREQ(second->RootNode()->ChildAt(0)->NameText(), "Elsewhere");
        // Both forms are read with the same manager, and DocumentNamed stops at the first match.
        // Left alive, the "Second" of the binary pass would be the one checked again in the ASCII
        // pass.
        second->Dispose();
    });
}

TEST_F(Fbx7Test, ADocumentsSectionWithoutDocumentsIsRefused) {
    FileDescription fileDesc;
    // The section goes in as the fourth argument, which SceneRecords puts ahead of "Definitions",
    // so the reader meets it before any definitions or objects.
    fileDesc.records = SceneRecords({}, {}, {}, {R("Documents", {}, {R("Count", {I(0)})})});
    EXPECT_EQ(Import(Write("no_documents.fbx", fileDesc)), nullptr);
    // Import disposes the scene it could not fill but leaves the importer in place, which is why
    // its status can still be read here.
    EXPECT_STREQ(StatusText().c_str(), "File is corrupted (or invalid)");
}

// ---------------------------------------------------------------------------
// Scene information

Rec SceneInfo(const char* type, std::vector<Rec> extra = {}) {
    // The type is the part the tests vary; title and author stay fixed so they can be compared.
    std::vector<Rec> children = {R("Type", {S(type)}), R("Version", {I(100)}),
                                 R("MetaData", {},
                                   {R("Version", {I(100)}), R("Title", {S("A title")}),
                                    R("Author", {S("Someone")})})};
    children.insert(children.end(), extra.begin(), extra.end());
    return R("SceneInfo", {S("GlobalInfo::SceneInfo"), S("UserData")}, std::move(children));
}

// The information must arrive in two places, on the importer and on the scene it filled. The
// thumbnail record gives fewer bytes than its size calls for, to show what the remaining pixels
// hold.
TEST_F(Fbx7Test, TheHeaderExtensionGivesTheSceneInformation) {
    FileDescription fileDesc;
    fileDesc.headerExtension = {SceneInfo(
        "userdata", {R("Thumbnail", {},
                       {R("Version", {I(100)}), R("Format", {I(0)}), R("Size", {I(64)}),
                        R("ImageEncoding", {I(0)}),
                        R("ImageData", {std::vector<std::uint8_t>{1, 2, 3, 4}})})})};
    fileDesc.records = SceneRecords({}, {});
    ForBothForms("scene_info", fileDesc, [&](FbxScene& scene) {
        const FbxDocumentInfo* info = importer->SceneInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->title.Text(), "A title");
        EXPECT_STREQ(info->author.Text(), "Someone");
        const FbxThumbnail* thumbnail = info->SceneThumbnail();
        ASSERT_NE(thumbnail, nullptr);
        // 12288 is 64 × 64 × 3: the buffer follows from the stated size, not from the four bytes
        // the file supplies. Those land in pixels 0 to 3, and the rest up to the last index,
        // 12287, reads as zero.
        ASSERT_EQ(thumbnail->ByteSize(), 12288);
        const std::uint8_t* pixels = thumbnail->PixelBuffer();
        EXPECT_EQ(pixels[0], 1);
        EXPECT_EQ(pixels[3], 4);
        EXPECT_EQ(pixels[4], 0);
        EXPECT_EQ(pixels[12287], 0);
        ASSERT_NE(scene.DocumentInfo(), nullptr);
        EXPECT_STREQ(scene.DocumentInfo()->title.Text(), "A title");
    });

    // Replaces the header extension whole and keeps the records, so the file still imports; with a
    // type other than "userdata" the importer reports no scene information.
    fileDesc.headerExtension = {SceneInfo("Other")};
    ForBothForms("scene_info_other", fileDesc,
                 [&](FbxScene&) { EXPECT_EQ(importer->SceneInfo(), nullptr); });
}

// ---------------------------------------------------------------------------
// References

FileDescription ReferencesFile(std::vector<testing::Value> referencePath) {
    // The path given here becomes the "DocumentPath" of CubeRef, one value for each level from the
    // outermost document inwards. The file list places Lib inside Outer within library.fbx, so
    // {"Outer", "Lib"} matches that entry while {"Lib"} alone does not.
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 1)},
        {Object("Model", 10, "Model::Copy", "Null", {}, {S("ReferenceTo"), S("CubeRef")})},
        {Connection("OO", {L(10), L(0)})},
        {R("References", {},
           {R("Reference", {S("CubeRef"), S("External")},
              {R("Object", {S("Model::Cube")}), R("DocumentPath", std::move(referencePath))}),
            // No path of its own: the one of the reference before.
            Block("Reference", {S("Other"), S("External")}),
            R("FilePathUrl", {S("library.fbx")},
              {R("ObjectType", {S("Library")}),
               R("Document", {S("Outer")}, {R("Document", {S("Lib")})})}),
            R("FilePathUrl", {S("unrelated.fbx")}, {R("DocumentPath", {S("Nobody")})})})});
    return fileDesc;
}

// Two situations are covered. First the manager already holds a document Lib with a Cube, and the
// copy must link to it; then no such document exists, and the file that could supply it must be
// announced.
TEST_F(Fbx7Test, ReferencesAnnounceTheirFilesAndResolveAgainstOtherDocuments) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // An external document of the manager holding the referenced node.
        FbxDocument* library = FbxDocument::Create(manager, "Lib");
        ASSERT_NE(library, nullptr);
        FbxNode* cube = FbxNode::CreateIn(library, "Cube");
        ASSERT_NE(cube, nullptr);
        (void)cube->PropertyByName("Lcl Translation").SetVec3(FbxVec3(7, 8, 9));

        FileDescription fileDesc = ReferencesFile({S("Lib")});
        fileDesc.binary = binary;
        // Open and Import are called separately because the handler has to be on the scene before
        // reading starts; the fixture's own Import makes the scene itself and leaves no room for
        // that.
        ASSERT_TRUE(Open(Write(binary ? "references_b.fbx" : "references_a.fbx", fileDesc)));
        FbxScene* scene = FbxScene::Create(manager, "scene");
        std::vector<std::string> seen;
        // The handler writes through a plain pointer to the local vector, so the vector must
        // outlive every announcement made during the import.
        ASSERT_TRUE(scene->Emitter().AddHandler(FbxNew<ReferencedFiles>(&seen)));
        // An unresolved reference doesn't fail the import: this returns true, and the status
        // checked below still carries the message.
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        FbxNode* copy = scene->NodeByName(FbxCharString("Copy"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ReferencedObject(), cube);
        EXPECT_EQ(copy->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(7, 8, 9));
        // "Other" takes the path of "CubeRef" and finds nothing there.
        EXPECT_STREQ(StatusText().c_str(), "Unresolved external references");
        EXPECT_TRUE(seen.empty());
        // Removed so that the next pass doesn't find two documents named Lib, and so that the
        // announcement part after the loop starts with none.
        library->Dispose();
    }

    // A file that holds a referenced document is announced once.
    FileDescription fileDesc = ReferencesFile({S("Outer"), S("Lib")});
    ASSERT_TRUE(Open(Write("announce.fbx", fileDesc)));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    std::vector<std::string> seen;
    ASSERT_TRUE(scene->Emitter().AddHandler(FbxNew<ReferencedFiles>(&seen)));
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    // CubeRef and Other both lead to Outer, Lib, yet there is a single entry. unrelated.fbx is
    // absent because its document, Nobody, is on no reference's path.
    EXPECT_EQ(seen, std::vector<std::string>{"Lib|Library|Outer|library.fbx"});
    // Unresolved, the copy is a node of its own.
    FbxNode* copy = scene->NodeByName(FbxCharString("Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ReferencedObject(), nullptr);
    // The event type's name stays registered for the process otherwise.
    FbxEventTypeRegistry::Global().Clear();
}

// ---------------------------------------------------------------------------
// Embedded media

Rec EmbeddedFile(const char* name, const std::string& bytes, std::vector<Rec> consumers = {}) {
    // The declared size is taken from the bytes themselves, so a file built here is consistent; a
    // mismatch has to be put together by hand.
    Rec content = R("Content", {I(static_cast<int>(bytes.size()))},
                    {R("BinaryData", {Raw{bytes}})});
    std::vector<Rec> children = {R("Filename", {S(name)}), content};
    if (!consumers.empty()) children.push_back(R("Consumers", {}, std::move(consumers)));
    return R("File", {}, std::move(children));
}

// The four entries are a name that climbs out of its folder, the same name twice with different
// content, and a name with no base name to write under. The consumer points at object 10, property
// "Files", index 1. Counting from 0 in "x.png|old.png|y.png", that is old.png.
FileDescription EmbeddingFile() {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 1)},
        {Object("Model", 10, "Model::User", "Null",
                {Properties70({P("Files", "KString", "", "U", {S("x.png|old.png|y.png")})})})},
        {Connection("OO", {L(10), L(0)})},
        {R("Embedding", {},
           {EmbeddedFile("textures/../../../escape.png", "ESCAPE"),
            EmbeddedFile("C:/art/wood.png", "first"),
            EmbeddedFile("C:/art/wood.png", "second",
                         {R("Consumer", {L(10), S("Files"), I(1)})}),
            EmbeddedFile("..", "nothing")})});
    return fileDesc;
}

TEST_F(Fbx7Test, EmbeddedFilesGoIntoTheMediaFolderUnderTheirBaseName) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription fileDesc = EmbeddingFile();
        fileDesc.binary = binary;
        // Each form gets its own file name, and with it its own media folder.
        const std::string name = binary ? "media_b" : "media_a";
        FbxScene* scene = Import(Write(name + ".fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        const std::string media = folder / (name + ".fbm");
        // The search covers the whole scratch folder, not just the media folder, so a PNG
        // extracted elsewhere below it would also show up in the list.
        std::vector<std::string> written;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(testing::ScratchFolder::PathOf(folder.Path()))) {
            if (entry.is_regular_file() && entry.path().extension() == ".png") {
                // The generic form uses forward slashes on every platform, matching the expected
                // paths, and the UTF-8 bytes are copied one by one into a plain string.
                const std::u8string name = entry.path().generic_u8string();
                written.emplace_back(name.begin(), name.end());
            }
        }
        // Directory iteration has no specified order, so the list is sorted before it is compared.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{media + "/escape.png", media + "/wood.png"}));
        // The same name twice ends as one file with the second content.
        EXPECT_EQ(testing::ScratchFolder::ReadFile(media + "/wood.png"), "second");
        FbxNode* user = scene->NodeByName(FbxCharString("User"));
        ASSERT_NE(user, nullptr);
        // Only the entry at index 1 changes, and it takes the name recorded in the file, not the
        // path of the extracted copy.
        EXPECT_STREQ(user->PropertyByName("Files").GetString().Text(),
                     "x.png|C:/art/wood.png|y.png");
        ASSERT_NE(scene->DocumentInfo(), nullptr);
        EXPECT_STREQ(scene->DocumentInfo()->documentEmbeddedUrl.GetString().Text(),
                     (media + "/").c_str());
        // The next pass searches the same scratch folder and would otherwise count these PNGs too.
        std::filesystem::remove_all(media);
    }
}

// An embedded file takes its name's place only once written whole: one cut
// short in the file leaves the file that was there, one that meets a folder
// leaves nothing behind.
TEST_F(Fbx7Test, AnEmbeddedFileNotWrittenWholeChangesNothing) {
    // Built by hand because EmbeddedFile would state the true size: 600 bytes are declared and
    // three follow.
    const Rec cut = R("File", {}, {R("Filename", {S("old.png")}),
                                   R("Content", {I(600)}, {R("BinaryData", {Raw{"abc"}})})});
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {}, {}, {},
        {R("Embedding", {}, {cut, EmbeddedFile("folder.png", "PIXELS"), EmbeddedFile("new.png", "PIXELS")})});
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        const std::string name = binary ? "cut_b" : "cut_a";
        const std::string media = folder / (name + ".fbm");
        // A folder already sits where folder.png should be written. The call also creates the
        // media folder that old.png is placed in next.
        std::filesystem::create_directories(media + "/folder.png");
        (void)folder.WriteFile(name + ".fbm/old.png", "before");
        // The import as a whole succeeds although two of its three embedded files can't be
        // written.
        ASSERT_NE(Import(Write(name + ".fbx", fileDesc)), nullptr) << StatusText();
        EXPECT_STREQ(importer->Status().Message(), "Error decoding binary data chunk");
        EXPECT_EQ(testing::ScratchFolder::ReadFile(media + "/old.png"), "before");
        // new.png comes last in the section, so its presence shows that reading continues after
        // both failures.
        EXPECT_EQ(testing::ScratchFolder::ReadFile(media + "/new.png"), "PIXELS");
        EXPECT_EQ(testing::ScratchFolder::FilesBelow(media),
                  (std::vector<std::string>{"new.png", "old.png"}));
    }
}

TEST_F(Fbx7Test, WithoutExtractionNothingIsWritten) {
    const std::string path = Write("kept_inside.fbx", EmbeddingFile());
    // The option is set on the settings of the open importer, so it must come after Open and
    // before reading. The fixture's Import would not do here, since it opens the file again with a
    // new importer.
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(
        Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    EXPECT_FALSE(std::filesystem::exists(folder / "kept_inside.fbm"));
    FbxNode* user = scene->NodeByName(FbxCharString("User"));
    ASSERT_NE(user, nullptr);
    // The consumer entry has no effect either: index 1 still reads old.png, where extraction would
    // have put C:/art/wood.png.
    EXPECT_STREQ(user->PropertyByName("Files").GetString().Text(), "x.png|old.png|y.png");
}

}  // namespace
}  // namespace rezida
