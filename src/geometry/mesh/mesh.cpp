/*
 * Stores a mesh as polygon records, each with a first entry and a size, over one shared array of
 * control point indices, and keeps index channels of layer 0 in step with them. Polygons arrive
 * corner by corner, where OpenPolygon adds an empty record and AppendPolygonVertex extends the
 * last one, or in bulk, where PolygonEntryRoom hands out raw entries and FinishPolygonEntries
 * turns them into records. The edge lookup and wrap table describe the polygons, so clearing the
 * polygons or failing to copy them drops both.
 */
#include "geometry/mesh/mesh.h"

#include <climits>

#include "foundation/memory/memory_hooks.h"
#include "geometry/exact_copy.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The channel's index array grows to `count` entries and takes the value at
// the last one, when the channel maps `mapping` through an index the mesh
// maintains.
template <typename Channel>
void StoreIndexForNewest(Channel* channel, std::int32_t mapping, bool indexAlone, int count,
                         int value) {
    // Plain kIndex channels are served only with indexAlone, which the material and texture
    // callers set and the UV caller does not. For the third polygon with material 2, the array is
    // set to 3 entries and entry 2 takes the value 2.
    if (channel == nullptr || channel->Mapping() != mapping || count <= 0) return;
    const std::int32_t reference = channel->Reference();
    const bool indexed = reference == FbxLayerChannel::kIndexToDirect ||
                         (indexAlone && reference == FbxLayerChannel::kIndex);
    if (!indexed) return;
    FbxChannelArray& indices = channel->IndexArray();
    indices.SetCount(count);
    indices.StoreIntAt(count - 1, value);
}

}  // namespace

FbxMesh::~FbxMesh() {
    // Teardown normally released all of this already.
    ReleaseTriangulationSource();
    DropEdgeLookupAndTable();
}

FbxClassInfo* FbxMesh::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Mesh); }

FbxClassInfo* FbxMesh::ClassIdOf() const { return StaticClassId(); }

FbxMesh* FbxMesh::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxMesh>(manager, name);
}

FbxMesh* FbxMesh::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxMesh>(container, name);
}

FbxMesh* FbxCastToMesh(FbxObject* object) {
    if (object == nullptr || !object->IsOfClass(FbxMesh::StaticClassId())) return nullptr;
    return dynamic_cast<FbxMesh*>(object);
}

// ---- Lifecycle ----

bool FbxMesh::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    ReleaseTriangulationSource();
    ResetContent();
    return made;
}

void FbxMesh::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

void FbxMesh::ClearContent() {
    ReleaseTriangulationSource();
    FbxGeometry::ClearContent();
}

void FbxMesh::ResetContent() {
    ReleaseTriangulationSource();
    polygons_.Release();
    polygonVertices_.Release();
    edges_.Release();
    (void)FbxGeometryBase::ResizeControlPoints(0);
    DestroyLayers();
    DropEdgeLookupAndTable();
    DropWrapTable();
    smoothness_ = 0;
    previewLevels_ = 0;
    renderLevels_ = 0;
    showSubdivisions_ = false;
    boundaryRule_ = 0;
    keepBorders_ = false;
    keepHardEdges_ = false;
    edgeHardnessSpread_ = false;
}

void FbxMesh::ReleaseTriangulationSource() noexcept {
    FbxDelete(triangulationSource_.polygons);
    FbxDelete(triangulationSource_.polygonVertices);
    // Back to the default value, so that a later call does not delete the same arrays again;
    // ResetContent and the destructor both make one.
    triangulationSource_ = FbxMeshTriangulationSource();
}

FbxObject& FbxMesh::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxMesh*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxGeometry::CopyFromPeer(other);
    // The counts can be compared only after the base copy has run. If the peer has 8 points and
    // only 5 arrived, the polygons are dropped even when their own arrays were copied in full.
    const bool points = ControlPointCount() == peer->ControlPointCount();
    const bool polygons = FbxCopyExact(polygons_, peer->polygons_) &&
                          FbxCopyExact(polygonVertices_, peer->polygonVertices_) &&
                          FbxCopyExact(edges_, peer->edges_);
    if (!points || !polygons) {
        // Polygons over points the mesh does not have, or without their
        // corners, would be no mesh at all.
        polygons_.Release();
        polygonVertices_.Release();
        edges_.Release();
        DropEdgeLookupAndTable();
        DropWrapTable();
        NoteShortCopy();
    }
    // These settings refer to no point or polygon, so they are taken over after a short copy too.
    smoothness_ = peer->smoothness_;
    previewLevels_ = peer->previewLevels_;
    renderLevels_ = peer->renderLevels_;
    showSubdivisions_ = peer->showSubdivisions_;
    boundaryRule_ = peer->boundaryRule_;
    keepBorders_ = peer->keepBorders_;
    keepHardEdges_ = peer->keepHardEdges_;
    edgeHardnessSpread_ = peer->edgeHardnessSpread_;
    return *this;
}

void FbxMesh::CompactMemory() {
    (void)polygons_.Resize(polygons_.Count());
    (void)polygonVertices_.Resize(polygonVertices_.Count());
    (void)edges_.Resize(edges_.Count());
    (void)edgeLookup_.endSets.Resize(edgeLookup_.endSets.Count());
    (void)polygonVertexEdges_.Resize(polygonVertexEdges_.Count());
    (void)wrapTable_.Resize(wrapTable_.Count());
    FbxGeometry::CompactMemory();
}

// ---- Building ----

FbxGeometryLayer* FbxMesh::FirstLayer() {
    if (LayerCount() == 0) (void)AppendLayer();
    return Layer(0);
}

void FbxMesh::OpenPolygon(int material, int texture, int group, bool useTexture) {
    // Without its record the polygon's indices would land on the previous
    // polygon's entries.
    if (!polygons_.Append(FbxMeshPolygon{polygonVertices_.Count(), 0, group})) return;
    FbxGeometryLayer* layer = FirstLayer();
    if (layer == nullptr) return;
    const int count = polygons_.Count();
    const bool first = count == 1;

    FbxMaterialChannel* materials = layer->MaterialChannel();
    // A channel is made only with the first polygon, when no earlier polygon could lack an entry.
    // If polygon 0 comes with -1, a material given for polygon 1 is not recorded unless the layer
    // already has a channel.
    if (materials == nullptr && first && material != -1) {
        materials = FbxLayerChannel::CreateMaterial(this, "");
        if (materials != nullptr) layer->SetMaterialChannel(materials);
    }
    // A material of -1 is stored as well, which keeps one index entry per polygon.
    StoreIndexForNewest(materials, FbxLayerChannel::kByPolygon, true, count, material);

    if (useTexture) StoreTextureIndexOfKind(*layer, texture, FbxLayerChannel::kDiffuseTexture);
}

void FbxMesh::OpenPolygonWithTextures(int material, const int textureIndexByKind[31]) {
    const int before = polygons_.Count();
    OpenPolygon(material, -1, -1, false);
    FbxGeometryLayer* layer = Layer(0);
    // An unchanged count means that no record was added; going on would overwrite the texture
    // indices of the previous polygon.
    if (polygons_.Count() == before || layer == nullptr || textureIndexByKind == nullptr) return;
    for (int kind = FbxLayerChannel::kFirstTextureKind; kind <= FbxLayerChannel::kLastTextureKind;
         ++kind) {
        // The table is indexed by the kind itself, so it must reach up to kLastTextureKind;
        // entries below kFirstTextureKind are not read.
        StoreTextureIndexOfKind(*layer, textureIndexByKind[kind], kind);
    }
}

void FbxMesh::StoreTextureIndexOfKind(FbxGeometryLayer& layer, int index, int textureKind) {
    const int count = polygons_.Count();
    FbxTextureChannel* textures = layer.TextureChannel(textureKind);
    if (textures == nullptr) {
        if (count != 1 || index == -1) return;
        textures = FbxLayerChannel::CreateTexture(this, "");
        if (textures == nullptr) return;
        layer.SetTextureChannel(textureKind, textures);
    }
    StoreIndexForNewest(textures, FbxLayerChannel::kByPolygon, true, count, index);
}

void FbxMesh::AppendPolygonVertex(int controlPoint, int uvIndex) {
    // A corner needs an open polygon: sizes always add up to the entries.
    if (polygons_.IsEmpty()) return;
    // Without its entry the corner's UV index would land on the previous
    // corner's.
    if (!polygonVertices_.Append(controlPoint)) return;
    FbxGeometryLayer* layer = Layer(0);
    if (uvIndex != -1 && layer != nullptr) {
        FbxUVChannel* uvs = layer->UVChannelForTexture(FbxLayerChannel::kDiffuseTexture);
        if (uvs == nullptr) {
            uvs = FbxLayerChannel::CreateUV(this, "");
            if (uvs != nullptr)
                layer->SetUVChannelForTexture(uvs, FbxLayerChannel::kDiffuseTexture);
        }
        StoreIndexForNewest(uvs, FbxLayerChannel::kByPolygonVertex, false, polygonVertices_.Count(),
                            uvIndex);
    }
    // The size grows only after the entry is in place, so a record never claims a corner that was
    // not appended. A UV index that could not be stored does not hold it back.
    ++polygons_.Last().size;
}

// Adds n entries for the caller to fill, who then passes the same n to FinishPolygonEntries; no
// record covers them before that. The pointer holds only until the array is next resized. The
// limit is tested by subtraction because first + n could overflow.
std::int32_t* FbxMesh::PolygonEntryRoom(int n) {
    const int first = polygonVertices_.Count();
    if (n < 1 || n > INT_MAX - first || !polygonVertices_.Resize(first + n)) return nullptr;
    return polygonVertices_.Data() + first;
}

// The last corner of a polygon comes as -v - 1, so a negative entry both closes the polygon and
// names its point. In an empty mesh, 0 1 2 -4 4 5 -7 becomes 0 1 2 3 4 5 6 with records starting
// at 0 and 4, of sizes 4 and 3. n must be positive, as the last entry is read without a further
// check.
bool FbxMesh::FinishPolygonEntries(int n, bool decoded) {
    const int first = polygonVertices_.Count() - n;
    const int end = polygonVertices_.Count();
    std::int32_t* entries = polygonVertices_.Data();
    // One record per closing entry, and one for an open last polygon.
    int added = 0;
    if (decoded) {
        for (int i = first; i < end; ++i) added += entries[i] < 0 ? 1 : 0;
        if (entries[end - 1] >= 0) ++added;
    }
    const int before = polygons_.Count();
    // Room for all records is reserved before any entry is changed, so the appends below can
    // ignore their results. On failure the new entries are cut off again and no record has been
    // added.
    if (!decoded || added > INT_MAX - before || !polygons_.Reserve(before + added)) {
        (void)polygonVertices_.Resize(first);
        return false;
    }
    int start = first;
    for (int i = first; i < end; ++i) {
        const std::int32_t v = entries[i];
        if (v >= 0) continue;
        // -v - 1, which cannot overflow.
        entries[i] = ~v;
        (void)polygons_.Append(FbxMeshPolygon{start, i + 1 - start, -1});
        start = i + 1;
    }
    // Entries after the last closing one form a polygon too: 0 1 2 alone gives one record of size
    // 3.
    if (start < end) (void)polygons_.Append(FbxMeshPolygon{start, end - start, -1});
    // What OpenPolygon leaves in layer 0 for polygons without material or
    // texture: -1 in the index channels it maintains.
    FbxGeometryLayer* layer = FirstLayer();
    if (layer == nullptr) return true;
    FbxMaterialChannel* materials = layer->MaterialChannel();
    FbxTextureChannel* textures = layer->TextureChannel(FbxLayerChannel::kDiffuseTexture);
    if (materials == nullptr && textures == nullptr) return true;
    // Each call writes only the newest entry, so the counts are stepped through: with 2 polygons
    // before and 3 added, counts 3, 4 and 5 fill entries 2, 3 and 4.
    for (int count = before + 1; count <= polygons_.Count(); ++count) {
        StoreIndexForNewest(materials, FbxLayerChannel::kByPolygon, true, count, -1);
        StoreIndexForNewest(textures, FbxLayerChannel::kByPolygon, true, count, -1);
    }
    return true;
}

// The layers stay. The next OpenPolygon starts again at count 1, which cuts the index arrays it
// maintains back to one entry.
void FbxMesh::ClearPolygons() noexcept {
    polygons_.Release();
    polygonVertices_.Release();
    // The caches describe the polygons that are gone.
    DropEdgeLookupAndTable();
    DropWrapTable();
}

// ---- Reading ----

int FbxMesh::PolygonSize(int polygon) const noexcept {
    return polygon >= 0 && polygon < polygons_.Count() ? polygons_[polygon].size : -1;
}

int FbxMesh::PolygonVertex(int polygon, int position) const noexcept {
    if (polygon < 0 || polygon >= polygons_.Count()) return -1;
    const FbxMeshPolygon& record = polygons_[polygon];
    if (position < 0 || position >= record.size) return -1;
    // Records copied in from elsewhere need not fit the entries.
    const std::int64_t entry = static_cast<std::int64_t>(record.first) + position;
    // The sum is tested in 64 bits, since a first near INT_MAX plus a position would not fit an
    // int; it is narrowed only once it is known to be in range.
    if (entry < 0 || entry >= polygonVertices_.Count()) return -1;
    return polygonVertices_[static_cast<int>(entry)];
}

int FbxMesh::PolygonFirstVertex(int polygon) const noexcept {
    return polygon >= 0 && polygon < polygons_.Count() ? polygons_[polygon].first : -1;
}

int FbxMesh::PolygonGroup(int polygon) const noexcept {
    // A result of -1 stands both for a polygon out of range and for one opened without a group.
    return polygon >= 0 && polygon < polygons_.Count() ? polygons_[polygon].group : -1;
}

bool FbxMesh::StorePolygonGroup(int polygon, int group) noexcept {
    if (polygon < 0 || polygon >= polygons_.Count()) return false;
    polygons_[polygon].group = group;
    return true;
}

std::int32_t* FbxMesh::PolygonVertexIndices() noexcept {
    return polygonVertices_.IsEmpty() ? nullptr : polygonVertices_.Data();
}

const std::int32_t* FbxMesh::PolygonVertexIndices() const noexcept {
    return polygonVertices_.IsEmpty() ? nullptr : polygonVertices_.Data();
}

// A mesh without polygons counts as all triangles.
bool FbxMesh::AllTriangles() const noexcept {
    for (const FbxMeshPolygon& polygon : polygons_) {
        if (polygon.size != 3) return false;
    }
    return true;
}

FbxMesh* FbxMesh::MakeTestBox(FbxObjectManager* manager) {
    // Six quads over eight corners, each corner used by three faces. Two neighbouring faces run
    // along their shared edge in opposite directions, 1 to 3 in the first and 3 to 1 in the fifth,
    // so all faces are wound alike. With -1 for material and texture, OpenPolygon creates no
    // channels for them.
    static constexpr int kCorners[6][4] = {
        {0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}, {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4},
    };
    FbxMesh* mesh = Create(manager, "TestMesh");
    if (mesh == nullptr) return nullptr;
    (void)mesh->AllocateControlPoints(8);
    for (const auto& corners : kCorners) {
        mesh->OpenPolygon(-1, -1, -1, true);
        for (int corner : corners) mesh->AppendPolygonVertex(corner, -1);
        mesh->ClosePolygon();
    }
    return mesh;
}

}  // namespace rezida
