// Vertex caches of FBX 7 files: every cache read keeps the model's folder,
// so that the names the file gives resolve only inside it, and the channel
// types of vertex cache deformers are checked against their cache files only
// when the import options ask for it. Cache files written by the MC
// component the geometry library installs are loaded through it; for the
// finer cases an MC component that records what it is asked stands in.
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/cache_components.h"
#include "geometry/deformers/vertex_cache_deformer.h"
#include "geometry_scenes.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// What the stand-in saw, and the interpretation of its one channel "pos".
struct McRecord {
    // Folder and base name are joined with nothing between them, one entry for each call to
    // OpenForReading, so the size of this list is the number of opens since it was last cleared.
    std::vector<std::string> opened;
    std::string interpretation;
};
McRecord* gRecord = nullptr;

// Answers just enough for a channel type check: one channel, its name, data type and
// interpretation. Opening always succeeds without touching the disk, and whatever concerns
// samples, times or writing reports failure or zero.
class McStandIn final : public McCacheFile {
public:
    bool OpenForReading(const char* base, const char* folder) override {
        gRecord->opened.push_back(std::string(folder) + base);
        return true;
    }
    void SetMultiChannelFetch(bool) override {}
    bool Create(const char*, const char*, bool, const char*, int) override { return false; }
    bool AddChannel(const char*, const char*, int, int&) override { return false; }
    void Finish() override {}
    int ChannelCount() override { return 1; }
    int TicksPerSample() override { return 250; }
    int FileMode() override { return 0; }
    int FileCount() override { return 1; }
    int SampleCount(int) override { return 0; }
    bool FileName(int, FbxCharString&) override { return false; }
    // The index is set to 0 even for an unknown name; only the return value tells whether the
    // channel was found.
    bool ChannelIndex(const char* name, int& index) override {
        index = 0;
        return std::string(name) == "pos";
    }
    bool ChannelName(int, FbxCharString& name) override { return name.AssignText("pos"); }
    bool ChannelDataType(int, int& type) override {
        type = FbxCache::kDoubleVectorArray;
        return true;
    }
    // The text is taken from the record at the time of the call, so a test can change it between
    // imports without installing the component again.
    bool ChannelInterpretation(int, FbxCharString& text) override {
        return text.AssignText(gRecord->interpretation.c_str());
    }
    bool IsRegular(int) override { return true; }
    bool SamplingStep(int, int&) override { return false; }
    bool StartTime(int, int&) override { return false; }
    bool EndTime(int, int&) override { return false; }
    bool DataTime(int, int, int&) override { return false; }
    bool PointCount(int, int, std::uint32_t&) override { return false; }
    bool NextTime(int, int, int&) override { return false; }
    bool NextTimeAnyChannel(int, int&) override { return false; }
    bool Read(int, int, void*, std::uint32_t&) override { return false; }
    bool BeginWrite(int) override { return false; }
    bool Write(int, int, const void*, std::uint32_t) override { return false; }
    bool EndWrite() override { return false; }
};

// Has the plain function form that makeMcCache holds, which is why the record travels through
// gRecord and not through a parameter.
McCacheFile* MakeStandIn() { return FbxNew<McStandIn>(); }

// Imports of the quads deformed through a vertex cache, with the MC
// component the libraries bound.
class Fbx7VertexCacheFileTest : public Fbx7Test {
protected:
    // The quads deformed by a vertex cache deformer (channel "pos", type 1)
    // whose cache names the file.
    std::string WriteCachedQuads(const char* cacheFile, bool binary = true) {
        // Cache 70 is connected to deformer 60, and the deformer to object 100. The deformer's
        // ChannelType of 1 is the value that must survive whenever the cache file is not consulted
        // or says nothing useful.
        FileDescription fileDesc = MeshFile(
            {R("Vertices", {QuadPoints()}), R("PolygonVertexIndex", {QuadPolygons()})},
            {Object("Deformer", 60, "Deformer::Cached", "VertexCacheDeformer",
                    {R("Version", {I(100)}),
                     Properties70({P("ChannelName", "KString", "", "", {S("pos")}),
                                   P("ChannelType", "enum", "", "", {I(1)})})}),
             Object("Cache", 70, "Cache::Anim", "",
                    {Properties70({P("CacheFileName", "KString", "", "", {S(cacheFile)}),
                                   P("CacheFileType", "enum", "", "", {I(FbxCache::kMc)})})})},
            {ObjectType("Deformer", 1), ObjectType("Cache", 1)},
            {Connection("OO", {L(60), L(100)}), Connection("OO", {L(70), L(60)})});
        fileDesc.binary = binary;
        return Write(binary ? "cached_binary.fbx" : "cached_ascii.fbx", fileDesc);
    }

    // Null unless the scene holds exactly one such deformer, so a missing or doubled one fails the
    // callers that assert on the pointer.
    FbxVertexCacheDeformer* DeformerOf(FbxScene& scene) {
        const FbxPropertyRef root = scene.RootProperty();
        FbxClassInfo* classId = FbxVertexCacheDeformer::StaticClassId();
        return root.CountSourceObjectsOfClass(classId) == 1
                   ? dynamic_cast<FbxVertexCacheDeformer*>(root.SourceObjectOfClassAt(classId, 0))
                   : nullptr;
    }

    // Null when the file does not open, the scene cannot be created or the import fails. A scene
    // left by a failed import is disposed here; a returned one is left to the caller.
    FbxScene* ImportWithCaches(const std::string& path, bool open) {
        // The option is set after the file is opened and before Import runs, so it is in place
        // when the deformers are read.
        if (!Open(path)) return nullptr;
        (void)Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|OpenVertexCaches", open);
        FbxScene* scene = FbxScene::Create(manager, "scene");
        if (scene != nullptr && !importer->Import(scene)) {
            scene->Dispose();
            return nullptr;
        }
        return scene;
    }
};

// Sample s of the quads' six points: point p at (s + p, -s, p / 2).
std::vector<double> QuadSample(int s) {
    std::vector<double> values;
    // The factors 1.0 and -1.0 make the values doubles, as a braced list of doubles accepts no int
    // variables, and 2.0 keeps the halves. Sample 2, point 3 gives (5, -2, 1.5); a sample has 6 *
    // 3 = 18 values.
    for (int p = 0; p < 6; ++p) values.insert(values.end(), {s + 1.0 * p, -1.0 * s, p / 2.0});
    return values;
}

TEST_F(Fbx7VertexCacheFileTest, ALoadReadsCacheFilesThroughTheInstalledMcComponent) {
    for (const int fileMode : {FbxCache::kOneFile, FbxCache::kFilePerFrame}) {
        SCOPED_TRACE(fileMode);
        // Three samples at 24 a second (MC times 250, 500, 750) of a channel
        // "pos" that holds positions.
        FbxCache* writer = FbxCache::Create(manager, "writer");
        ASSERT_NE(writer, nullptr);
        writer->StoreFileNames("anim.xml", (folder / "anim.xml").c_str());
        ASSERT_TRUE(writer->SetFormat(FbxCache::kMc));
        FbxResult status;
        // The interpretation disagrees on purpose with the type 1 that WriteCachedQuads puts in
        // the FBX file, so the type found after the import shows which of the two won.
        ASSERT_TRUE(writer->OpenMcForWriting(fileMode, 24.0, "pos", 1, FbxCache::kDoubleVectorArray,
                                             "position", &status))
            << status.Message();
        for (int s = 1; s <= 3; ++s) {
            ASSERT_TRUE(writer->WriteDoubleSample(0, FbxCache::TimeOfMc(250 * s),
                                                  QuadSample(s).data(), 6, &status))
                << status.Message();
        }
        // Closing comes before the imports below, which read the same files back.
        EXPECT_TRUE(writer->Close());
        writer->Dispose();

        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            FbxScene* scene = ImportWithCaches(WriteCachedQuads("anim.xml", binary), true);
            ASSERT_NE(scene, nullptr) << StatusText();
            FbxVertexCacheDeformer* deformer = DeformerOf(*scene);
            ASSERT_NE(deformer, nullptr);
            // The file said normals; the cache file says positions.
            EXPECT_EQ(deformer->ChannelTypeProperty().GetInteger(),
                      FbxVertexCacheDeformer::kPositions);
            FbxCache* cache = deformer->Cache();
            ASSERT_NE(cache, nullptr);
            // The type check had to open the cache file during the import, but must not leave it
            // open; the reads below therefore open it themselves.
            EXPECT_FALSE(cache->HasOpenFile());

            ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
            const int channel = cache->ChannelIndexByName("pos");
            ASSERT_EQ(channel, 0);
            EXPECT_EQ(cache->ChannelDataCount(channel), 3u);
            // Starts at a value that is neither of the modes, so a call that succeeds without
            // setting it is noticed.
            int mode = -1;
            ASSERT_TRUE(cache->McFileMode(mode));
            EXPECT_EQ(mode, fileMode);
            for (int s = 1; s <= 3; ++s) {
                std::vector<double> values(18);
                std::uint32_t count = 6;
                ASSERT_TRUE(cache->ReadDoubleSample(channel, FbxCache::TimeOfMc(250 * s),
                                                    values.data(), count, &status))
                    << status.Message();
                EXPECT_EQ(count, 6u);
                // Exact comparison holds because the values are small whole numbers and halves,
                // which doubles store without rounding.
                EXPECT_EQ(values, QuadSample(s));
                const float* fetched = nullptr;
                std::uint32_t fetchedCount = 0;
                ASSERT_TRUE(cache->FetchSample(&fetched, fetchedCount, FbxCache::TimeOfMc(250 * s),
                                               channel));
                // FetchSample counts single floats, 18 for the six points, where ReadDoubleSample
                // counts points. Element 3 is thus the x of point 1: 3 for sample 2.
                ASSERT_EQ(fetchedCount, 18u);
                EXPECT_EQ(fetched[3], static_cast<float>(QuadSample(s)[3]));
            }
            EXPECT_TRUE(cache->Close());
            scene->Dispose();
        }
    }
}

class Fbx7VertexCacheTest : public Fbx7VertexCacheFileTest {
protected:
    void SetUp() override {
        Fbx7VertexCacheFileTest::SetUp();
        gRecord = &record;
        previous = FbxCacheComponents::Current();
        FbxCacheComponents components;
        components.makeMcCache = &MakeStandIn;
        FbxCacheComponents::Install(components);
    }
    void TearDown() override {
        FbxCacheComponents::Install(previous);
        gRecord = nullptr;
        Fbx7VertexCacheFileTest::TearDown();
    }

    McRecord record;
    FbxCacheComponents previous;
};

TEST_F(Fbx7VertexCacheTest, APlainLoadOpensNoCacheFile) {
    (void)folder.WriteFile("anim.xml", "");
    // If the import did consult the cache, this text would turn the type into 0; finding 1 below
    // shows that it did not.
    record.interpretation = "position";
    FbxScene* scene = Import(WriteCachedQuads("anim.xml"));
    ASSERT_NE(scene, nullptr) << StatusText();
    FbxVertexCacheDeformer* deformer = DeformerOf(*scene);
    ASSERT_NE(deformer, nullptr);
    ASSERT_NE(deformer->Cache(), nullptr);
    std::string modelFolder = deformer->Cache()->ModelFolder();
    // The model folder may end in a slash, which the scratch folder's path is compared without.
    if (!modelFolder.empty() && modelFolder.back() == '/') modelFolder.pop_back();
    EXPECT_EQ(modelFolder, folder.Path());
    EXPECT_EQ(deformer->ChannelTypeProperty().GetInteger(), 1);
    EXPECT_TRUE(record.opened.empty());
}

TEST_F(Fbx7VertexCacheTest, ChannelTypesFollowTheCacheWhenAsked) {
    (void)folder.WriteFile("anim.xml", "");
    const std::string path = WriteCachedQuads("anim.xml");
    struct Case {
        // The texts vary in case and one has a further word, "UV set", so a match may depend
        // neither on capitals nor on the whole text.
        const char* interpretation;
        int type;
    };
    // Binormals and tangents are user-defined channels; a text naming no
    // kind leaves the type.
    for (const Case& c : {Case{"Position", 0}, Case{"binormal", 3}, Case{"Tangent", 3},
                          Case{"UV set", 2}, Case{"weights", 1}}) {
        SCOPED_TRACE(c.interpretation);
        record.interpretation = c.interpretation;
        // Without this the opens of earlier cases would add up and the count of one below would
        // fail from the second case on.
        record.opened.clear();
        FbxScene* scene = ImportWithCaches(path, true);
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxVertexCacheDeformer* deformer = DeformerOf(*scene);
        ASSERT_NE(deformer, nullptr);
        EXPECT_EQ(deformer->ChannelTypeProperty().GetInteger(), c.type);
        EXPECT_EQ(record.opened.size(), 1u);
        scene->Dispose();
    }
}

TEST_F(Fbx7VertexCacheTest, CacheNamesStayInsideTheModelsFolder) {
    (void)folder.WriteFile("anim.xml", "");
    record.interpretation = "position";
    FbxScene* scene = ImportWithCaches(WriteCachedQuads("../anim.xml"), true);
    ASSERT_NE(scene, nullptr) << StatusText();
    EXPECT_TRUE(record.opened.empty());
    EXPECT_EQ(DeformerOf(*scene)->ChannelTypeProperty().GetInteger(), 1);
}

}  // namespace
}  // namespace rezida
