// "Connections": links between objects and properties by file id.
#include <filesystem>
#include <string>

#include "fbx7_test_support.h"
#include "object/properties/property_ref.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Writes small scene files, imports them, and checks how connections and takes come out in the
// scene and in the importer's take list. A test describes the records, then hands them to
// ForBothForms with a check, or writes and imports a single file itself. The importer belongs to
// the fixture, so the take counts and names read from it are those of the latest import. Objects
// are joined by file ids: a connection names the source (child) first and the destination (parent)
// second, with id 0 as the scene's root node.
TEST_F(Fbx7Test, ConnectionsLinkByIdInFileOrder) {
    FileDescription fileDesc;
    // Ids 10 to 13 are the nodes A to D, 20 the material and 30 the texture. The connections run
    // in file order, so {11, 10} has already put B under A when {10, 11} would close the cycle.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 4), ObjectType("Material", 1), ObjectType("Texture", 1)},
        {Object("Model", 10, "Model::A", "Null",
                {Properties70({P("Extra", "Number", "", "AU", {D(1), D(0), D(2)})})}),
         Object("Model", 11, "Model::B", "Null"), Object("Model", 12, "Model::C", "Null"),
         Object("Model", 13, "Model::D", "Null"),
         Object("Material", 20, "Material::Paint", "Phong"),
         Object("Texture", 30, "Texture::Wood", "")},
        {
            Connection("OO", {L(10), L(0)}),
            Connection("OO", {L(11), L(10)}),
            Connection("OO", {L(11), L(10)}),  // the same parent again: one link
            Connection("OD", {L(12), L(10)}),  // as "OO"
            // A node under its own descendant, or itself, is refused.
            Connection("OO", {L(10), L(11)}),
            Connection("OO", {L(13), L(13)}),
            // The scene's root node is nobody's source.
            Connection("OO", {L(0), L(13)}),
            Connection("OP", {L(0), L(20), S("DiffuseColor")}),
            Connection("oo", {L(13), L(10)}),   // unknown kinds link nothing
            Connection("OOX", {L(13), L(10)}),
            Connection("OO", {L(13), L(999)}),  // an id no object has
            // A node uses one material in two slots.
            Connection("OO", {L(20), L(12)}),
            Connection("OO", {L(20), L(12)}),
            Connection("OP", {L(30), L(20), S("DiffuseColor")}),
            Connection("OP", {L(30), L(20), S("NoSuchProperty")}),
            Connection("PP", {L(10), S("Extra"), L(11), S("Visibility")}),
            Connection("PO", {L(10), S("Extra"), L(12)}),
            Connection("EP", {L(10), S("Extra")}),
        });
    ForBothForms("connections", fileDesc, [&](FbxScene& scene) {
        // B and C hang under A. D does not appear, because none of the links naming it is
        // accepted.
        EXPECT_EQ(Tree(scene.RootNode()), "RootNode(A(B,C))");
        FbxNode* a = scene.NodeByName(FbxCharString("A"));
        FbxNode* b = scene.NodeByName(FbxCharString("B"));
        FbxNode* c = scene.NodeByName(FbxCharString("C"));
        FbxNode* d = scene.NodeByName(FbxCharString("D"));
        // NodeByName finds D too, although it has no place in the tree, so its lack of links can
        // be checked directly.
        ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr);
        EXPECT_EQ(d->Parent(), nullptr);
        EXPECT_EQ(d->ChildCount(), 0);
        // Accepting the link from id 0 to 13 would have made D the root's parent.
        EXPECT_EQ(scene.RootNode()->Parent(), nullptr);
        // B was linked to A twice and C once through "OD", so a count of 3 would mean the repeated
        // link was kept.
        EXPECT_EQ(a->RootProperty().CountSourceObjectsOfClass(FbxNode::StaticClassId()), 2);
        // Unlike a repeated parent, a repeated material link counts: the two slots stay separate
        // although both hold material 20.
        EXPECT_EQ(c->MaterialCount(), 2);
        FbxObject* material = c->MaterialObjectAt(0);
        ASSERT_NE(material, nullptr);
        const FbxPropertyRef diffuse = material->PropertyByName("DiffuseColor");
        // The count of 1 also shows that the root node did not become a source of DiffuseColor,
        // and that the link to NoSuchProperty did not land here.
        ASSERT_EQ(diffuse.CountSourceObjects(), 1);
        EXPECT_STREQ(diffuse.SourceObjectAt(0)->NameText(), "Wood");
        const FbxPropertyRef extra = a->PropertyByName("Extra");
        // In "PP" the first object and property are the source, so A's Extra feeds B's Visibility.
        EXPECT_TRUE(b->PropertyByName("Visibility").HasSourceProperty(extra));
        // "PO" names no destination property, so the link is held by the root property of C.
        EXPECT_TRUE(c->RootProperty().HasSourceProperty(extra));
        // "EP" makes the document being read a source of the property.
        EXPECT_TRUE(extra.HasSourceObject(&scene));
    });
}

// ---------------------------------------------------------------------------
// Takes

FileDescription TakesFile(std::vector<testing::Rec> takes) {
    // One stack named Walk and no connections; the given takes form the "Takes" section. A take
    // reaches the scene by matching the name of that stack.
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("AnimationStack", 1)}, {Object("AnimationStack", 50, "AnimStack::Walk", "")},
        {}, {R("Takes", {}, std::move(takes))});
    return fileDesc;
}

// One second in the ticks that take times are stored in. Two seconds are 92372316000 ticks, beyond
// 32 bits, so the arithmetic has to stay 64-bit.
constexpr std::int64_t kSecond = 46186158000LL;

// A deep chain linked in an order that walks its depth at each link
// without a bounded cycle check reads back whole; the two links that would
// close a cycle are refused.
TEST_F(Fbx7Test, ADeepChainIsLinkedWholeAndItsCyclesRefused) {
    // Node i gets file id 100 + i, so the ids run from 100 to 699 and stay clear of 0, the root.
    constexpr int kCount = 600;
    std::vector<Rec> objects;
    for (int i = 0; i < kCount; ++i) {
        objects.push_back(Object("Model", 100 + i, "Model::N" + std::to_string(i), "Null"));
    }
    std::vector<Rec> links;
    // Pairs are node indices, child then parent, and a negative parent means the root: (5, 4)
    // becomes the link 105 to 104, and (0, -1) becomes 100 to 0.
    for (const auto& [child, parent] : DeepChainLinks(kCount)) {
        links.push_back(Connection("OO", {L(100 + child), L(parent < 0 ? 0 : 100 + parent)}));
    }
    FileDescription fileDesc;
    fileDesc.records = SceneRecords({ObjectType("Model", kCount)}, objects, links);
    FbxScene* scene = Import(Write("deep_chain.fbx", fileDesc));
    ASSERT_NE(scene, nullptr) << StatusText();
    // A depth equal to the node count means one unbroken chain; a wrongly refused link would
    // shorten it.
    EXPECT_EQ(ChainDepth(scene->RootNode()), kCount);
    // The extra node is the scene's root.
    EXPECT_EQ(scene->NodeCount(), kCount + 1);
}

TEST_F(Fbx7Test, TheTakeListComesFromTakesAndReachesTheStacks) {
    const FileDescription fileDesc = TakesFile({
        R("Current", {S("Missing")}),
        R("Take", {S("Walk")},
          {R("Comments", {S("a stroll")}), R("LocalTime", {L(kSecond), L(2 * kSecond)}),
           R("ReferenceTime", {L(0), L(3 * kSecond)})}),
        testing::Block("Take", {S("Run")}),
        // A second take of a name reaches no stack: the first one listed does.
        R("Take", {S("Walk")}, {R("Comments", {S("again")})}),
    });
    ForBothForms("takes", fileDesc, [&](FbxScene& scene) {
        // The list keeps both takes named Walk; names are not merged here.
        ASSERT_EQ(importer->TakeCount(), 3);
        EXPECT_STREQ(importer->TakeInfo(2)->description.Text(), "again");
        // A current take the section does not list is the first one.
        EXPECT_STREQ(importer->CurrentTakeName().Text(), "Walk");
        const FbxTakeRecord* walk = importer->TakeInfo(0);
        EXPECT_STREQ(walk->description.Text(), "a stroll");
        EXPECT_EQ(walk->localStart.Ticks(), kSecond);
        EXPECT_EQ(walk->referenceStop.Ticks(), 3 * kSecond);
        // Run has no time fields, so its spans read as zero.
        const FbxTakeRecord* run = importer->TakeInfo(1);
        EXPECT_EQ(run->localStart.Ticks(), 0);
        EXPECT_EQ(run->localStop.Ticks(), 0);
        // Only the take with a stack of its name reaches the scene.
        const FbxTakeRecord* kept = scene.TakeRecordByName(FbxCharString("Walk"));
        // The stack must hold the record of take 0, "a stroll", and not the later "again".
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->description.Text(), "a stroll");
        EXPECT_EQ(scene.TakeRecordByName(FbxCharString("Run")), nullptr);
    });
}

// Imports by hand instead of through the Import helper, because the animation option has to be set
// between opening the file and reading it.
TEST_F(Fbx7Test, WithoutAnimationTheTakesAreListedButNotApplied) {
    FileDescription fileDesc = TakesFile({R("Current", {S("Walk")}), testing::Block("Take", {S("Walk")})});
    const std::string path = Write("no_animation.fbx", fileDesc);
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Animation", false));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    // The list is filled with animation off as well; just the step that hands records to the scene
    // is skipped.
    EXPECT_EQ(importer->TakeCount(), 1);
    EXPECT_EQ(scene->TakeRecordCount(), 0);

    fileDesc = TakesFile({});
    // SceneRecords puts the extra "Takes" record first, so erasing the first record removes that
    // section. If that order changes, this line must change too.
    fileDesc.records.erase(fileDesc.records.begin());  // no "Takes" at all
    const FbxScene* bare = Import(Write("no_takes.fbx", fileDesc));
    ASSERT_NE(bare, nullptr) << StatusText();
    EXPECT_EQ(importer->TakeCount(), 0);
    EXPECT_STREQ(importer->CurrentTakeName().Text(), "");
}

// A take may name a file holding its fields. When that file is accepted its values win over the
// take's own, and otherwise the take keeps "own".
TEST_F(Fbx7Test, ATakeFileIsReadOnlyFromTheFolderOfTheModel) {
    FileDescription takeFile;
    takeFile.binary = false;
    takeFile.records = {R("Comments", {S("from the take file")}),
                        R("LocalTime", {L(5 * kSecond), L(6 * kSecond)})};
    ASSERT_TRUE(testing::WriteFbx(folder / "walk_take.fbx", takeFile));
    // This file lies beside the first model, yet the absolute name given to it below is still
    // refused.
    const std::string outside = folder / "outside.fbx";
    ASSERT_TRUE(testing::WriteFbx(outside, takeFile));
    const auto take = [](const std::string& name, const char* file) {
        return R("Take", {S(name.c_str())},
                 {R("FileName", {S(file)}), R("Comments", {S("own")})});
    };
    // The second model is written into this folder, so it has to exist first.
    std::filesystem::create_directories(folder / "models");
    const FileDescription fileDesc = TakesFile({take("Walk", "walk_take.fbx"),
                                     take("Missing", "nowhere.fbx"),
                                     take("Absolute", outside.c_str()),
                                     take("Climbing", "../outside.fbx")});
    FbxScene* scene = Import(Write("takes_beside.fbx", fileDesc));
    ASSERT_NE(scene, nullptr) << StatusText();
    ASSERT_EQ(importer->TakeCount(), 4);
    EXPECT_STREQ(importer->TakeInfo(0)->description.Text(), "from the take file");
    EXPECT_EQ(importer->TakeInfo(0)->localStart.Ticks(), 5 * kSecond);
    // Takes 1 to 3 name a file that does not exist, an absolute path and a path climbing out of
    // the folder.
    for (int i = 1; i < 4; ++i) EXPECT_STREQ(importer->TakeInfo(i)->description.Text(), "own");

    // From a folder below, the same names lead out of the model's folder.
    const FbxScene* below = Import(Write("models/takes_below.fbx", fileDesc));
    // From models/, "../outside.fbx" leads to a file that does exist, so take 3 keeping "own"
    // shows that the climb itself is refused. Take 0 finds no walk_take.fbx in models/ and falls
    // back as well.
    ASSERT_NE(below, nullptr) << StatusText();
    EXPECT_STREQ(importer->TakeInfo(0)->description.Text(), "own");
    EXPECT_STREQ(importer->TakeInfo(3)->description.Text(), "own");
}

}  // namespace
}  // namespace rezida
