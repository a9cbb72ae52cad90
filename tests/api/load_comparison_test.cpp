// The whole load against a reading of its own: generated scenes written as
// files, loaded through the exported functions, and the same files imported,
// triangulated with their meshes replaced and read the plain way, mesh by
// mesh and corner by corner, with a vertex list searched from its start.
// The load takes faster roads (the triangles planned rather than built, the
// vertices keyed and hashed, the meshes released as they are read); whatever
// road it takes, its codes, records and matrices must be these.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "api/library_binding.h"
#include "api/model.h"
#include "conversion/geometry_conversion.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/time/time_value.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "model_files.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "rezida.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/texture.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

// ---------------------------------------------------------------------------
// Generated scenes.

// The same numbers on every platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    double Uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
    }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t state_;
};

constexpr std::int64_t kSecond = 46186158000;
constexpr std::int64_t kFrame = 769769300;
// The take runs two seconds; the frames compared lie inside it and past its
// end.
constexpr std::int64_t kTakeStop = 2 * kSecond;
constexpr float kFrames[] = {0.0f, 10.5f, 33.0f, 60.25f, 119.0f, 130.0f};

using Vec3 = std::array<double, 3>;

Vec3 Normalized(const Vec3& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A mesh's points and polygons; a corner of -1 stands for a control point
// past the last one, numbered once all points are known.
struct MeshShape {
    std::vector<double> points;
    std::vector<std::vector<int>> polygons;
    bool outOfRange = false;

    int PointCount() const { return static_cast<int>(points.size() / 3); }
    int CornerCount() const {
        int count = 0;
        for (const auto& polygon : polygons) count += static_cast<int>(polygon.size());
        return count;
    }
    int AddPoint(const Vec3& p) {
        points.insert(points.end(), p.begin(), p.end());
        return PointCount() - 1;
    }
};

// A polygon of n corners: most lie in a plane (facing an axis now and then,
// so that every projection is met) around a centre, convex or star-shaped;
// some are thrown at random (the cut may fall back to its strip), some lie
// on a line (no triangle), some take the previous polygon's points reversed.
std::vector<int> MakePolygon(Random& random, MeshShape& shape, int n,
                             const std::vector<int>& previous) {
    std::vector<int> polygon;
    const Vec3 centre = {random.Uniform(-4, 4), random.Uniform(-4, 4), random.Uniform(-4, 4)};
    const int kind = random.Below(100);
    if (kind < 10 && !previous.empty()) {
        polygon.assign(previous.rbegin(), previous.rend());
    } else if (kind < 22) {
        for (int j = 0; j < n; ++j) {
            polygon.push_back(shape.AddPoint({centre[0] + random.Uniform(-1, 1),
                                              centre[1] + random.Uniform(-1, 1),
                                              centre[2] + random.Uniform(-1, 1)}));
        }
    } else if (kind < 26) {
        const Vec3 direction = {random.Uniform(-1, 1), random.Uniform(-1, 1), 1.0};
        for (int j = 0; j < n; ++j) {
            const double s = random.Uniform(-2, 2);
            polygon.push_back(
                shape.AddPoint({centre[0] + s * direction[0], centre[1] + s * direction[1],
                                centre[2] + s * direction[2]}));
        }
    } else {
        Vec3 normal;
        if (random.Chance(30)) {
            normal = {0, 0, 0};
            normal[random.Below(3)] = random.Chance(50) ? 1.0 : -1.0;
        } else {
            const double z = random.Uniform(0.1, 1) * (random.Chance(50) ? 1.0 : -1.0);
            normal = Normalized({random.Uniform(-1, 1), random.Uniform(-1, 1), z});
        }
        const Vec3 other = std::fabs(normal[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 u = Normalized(Cross(normal, other));
        const Vec3 v = Cross(normal, u);
        std::vector<double> steps;
        double total = 0.0;
        for (int j = 0; j < n; ++j) total += steps.emplace_back(random.Uniform(0.2, 1.0));
        const bool convex = random.Chance(50);
        const double radius = random.Uniform(0.5, 2.0);
        double angle = random.Uniform(0, 6.283185307179586);
        for (int j = 0; j < n; ++j) {
            const double r = convex ? radius : random.Uniform(0.4, 2.0);
            const double a = std::cos(angle) * r;
            const double b = std::sin(angle) * r;
            polygon.push_back(
                shape.AddPoint({centre[0] + a * u[0] + b * v[0], centre[1] + a * u[1] + b * v[1],
                                centre[2] + a * u[2] + b * v[2]}));
            angle += 6.283185307179586 * steps[static_cast<std::size_t>(j)] / total;
        }
    }
    return polygon;
}

// Polygons of 3 to 27 corners at every position (at least two of each
// position modulo 7), with repeated corners and, when asked for, corners
// past the last control point.
MeshShape MakeShape(Random& random, bool trianglesOnly, bool outOfRange) {
    MeshShape shape;
    shape.outOfRange = outOfRange;
    const int polygonCount = random.Between(14, 24);
    std::vector<int> previous;
    for (int p = 0; p < polygonCount; ++p) {
        const int n = trianglesOnly || random.Chance(20) ? 3 : random.Between(4, 27);
        std::vector<int> polygon = MakePolygon(random, shape, n, previous);
        const int size = static_cast<int>(polygon.size());
        if (size >= 4 && random.Chance(20)) {
            const int j = random.Between(2, size - 1);
            polygon[static_cast<std::size_t>(j)] = polygon[static_cast<std::size_t>(j - 2)];
        }
        if (outOfRange && random.Chance(20))
            polygon[static_cast<std::size_t>(random.Below(size))] = -1;
        shape.polygons.push_back(polygon);
        previous = polygon;
    }
    const int points = shape.PointCount();
    for (auto& polygon : shape.polygons) {
        for (int& corner : polygon) {
            if (corner < 0) corner = points + random.Below(4);
        }
    }
    return shape;
}

// What may be wrong with a mesh's normals or UVs for the records.
enum class Refusal { kNone, kNormalMapping, kNormalReference, kNormalW, kUVMapping, kUVReference };
constexpr int kRefusals = 5;

const char* RefusedMapping(Random& random) {
    const char* refused[] = {"ByPolygon", "AllSame", "ByEdge"};
    return refused[random.Below(3)];
}

// The number of values a mapping asks for.
int ValuesFor(const char* mapping, const MeshShape& shape) {
    if (std::strcmp(mapping, "ByVertice") == 0) return shape.PointCount();
    if (std::strcmp(mapping, "ByPolygon") == 0) return static_cast<int>(shape.polygons.size());
    if (std::strcmp(mapping, "AllSame") == 0) return 1;
    return shape.CornerCount();
}

std::vector<double> RandomValues(Random& random, int count, int width) {
    std::vector<double> values;
    for (int i = 0; i < count * width; ++i) values.push_back(random.Uniform(-1, 1));
    return values;
}

// The mapping and reference of a channel: by control point or by polygon
// vertex (by polygon vertex alone when asked), direct or through an index,
// or a mode the records refuse.
struct Modes {
    const char* mapping;
    const char* reference;
    bool direct;
    // The values the mapping asks for.
    int needed;
};
Modes ChooseModes(Random& random, const MeshShape& shape, bool refuseMapping, bool refuseReference,
                  bool byPolygonVertex) {
    Modes modes{};
    modes.mapping = refuseMapping                          ? RefusedMapping(random)
                    : byPolygonVertex || random.Chance(50) ? "ByPolygonVertex"
                                                           : "ByVertice";
    modes.reference = refuseReference ? "Index" : random.Chance(50) ? "Direct" : "IndexToDirect";
    modes.direct = std::strcmp(modes.reference, "Direct") == 0;
    modes.needed = ValuesFor(modes.mapping, shape);
    return modes;
}

// Normals by control point or by polygon vertex, direct or through an
// index; all of w 1.0, all held by their arrays (a mesh with corners past
// its control points takes them by polygon vertex: by control point those
// corners would read no normal).
t::Rec MakeNormals(Random& random, const MeshShape& shape, Refusal refusal, std::string& notes) {
    const auto [mapping, reference, direct, needed] =
        ChooseModes(random, shape, refusal == Refusal::kNormalMapping,
                    refusal == Refusal::kNormalReference, shape.outOfRange);
    const int count = direct ? needed : random.Between(3, 12);
    std::vector<double> w(static_cast<std::size_t>(count), 1.0);
    if (refusal == Refusal::kNormalW) w[static_cast<std::size_t>(random.Below(count))] = 0.0;
    std::vector<t::Rec> data = {t::R("Normals", {RandomValues(random, count, 3)}),
                                t::R("NormalsW", {w})};
    if (!direct) {
        std::vector<std::int32_t> index;
        for (int i = 0; i < needed; ++i) index.push_back(random.Below(count));
        data.push_back(t::R("NormalsIndex", {index}));
    }
    notes += std::string(" normals ") + mapping + "/" + reference +
             (refusal == Refusal::kNormalW ? " with a w of 0" : "");
    return t::LayerElement("LayerElementNormal", 102, mapping, reference, std::move(data));
}

// UVs the same way, with an array now and then shorter than the corners and
// indices now and then outside the values.
t::Rec MakeUVs(Random& random, const MeshShape& shape, Refusal refusal, std::string& notes) {
    const auto [mapping, reference, direct, needed] = ChooseModes(
        random, shape, refusal == Refusal::kUVMapping, refusal == Refusal::kUVReference, false);
    const int count = direct ? (random.Chance(10) ? needed / 2 : needed) : random.Between(3, 12);
    std::vector<t::Rec> data = {t::R("UV", {RandomValues(random, count, 2)})};
    if (!direct) {
        std::vector<std::int32_t> index;
        for (int i = 0; i < needed; ++i) {
            const int roll = random.Below(20);
            index.push_back(roll == 0 ? -2 : roll == 1 ? count + 3 : random.Below(count));
        }
        data.push_back(t::R("UVIndex", {index}));
    }
    notes += std::string(" uvs ") + mapping + "/" + reference;
    return t::LayerElement("LayerElementUV", 101, mapping, reference, std::move(data), "UVMap");
}

// Three numbers drawn in order: a braced list is evaluated from left to
// right, where a call's arguments are not, so that every compiler makes the
// same scenes.
Vec3 Draw3(Random& random, double low, double high) {
    return {random.Uniform(low, high), random.Uniform(low, high), random.Uniform(low, high)};
}

std::vector<t::Rec> NodeTransform(Random& random, bool scaled) {
    const Vec3 move = Draw3(random, -3, 3);
    const Vec3 turn = Draw3(random, -90, 90);
    std::vector<t::Rec> properties = {t::LclTranslation(move[0], move[1], move[2]),
                                      t::LclRotation(turn[0], turn[1], turn[2])};
    if (scaled) {
        const Vec3 scale = Draw3(random, 0.5, 2);
        properties.push_back(t::P("Lcl Scaling", "Lcl Scaling", "", "A",
                                  {t::D(scale[0]), t::D(scale[1]), t::D(scale[2])}));
    }
    return properties;
}

// One animation stack of one layer, named as the take, whose linear curves
// move and turn the nodes.
void AddAnimation(t::ModelSpec& model, Random& random, const std::vector<std::int64_t>& nodes) {
    const std::int64_t stack = 90000;
    const std::int64_t layer = stack + 1;
    model.objects.push_back(
        t::Object("AnimationStack", stack, "AnimStack::Take 001", "",
                  {t::Properties70({t::P("LocalStop", "KTime", "Time", "", {t::L(kTakeStop)})})}));
    model.objects.push_back(
        t::Block("AnimationLayer", {t::L(layer), t::S("AnimLayer::BaseLayer"), t::S("")}));
    model.Connect(layer, stack);
    std::int64_t next = layer + 1;
    const char* channels[] = {"d|X", "d|Y", "d|Z"};
    for (const std::int64_t node : nodes) {
        for (const bool rotation : {false, true}) {
            if (random.Chance(30)) continue;
            const std::int64_t curveNode = next++;
            model.objects.push_back(
                t::Object("AnimationCurveNode", curveNode,
                          rotation ? "AnimCurveNode::R" : "AnimCurveNode::T", "",
                          {t::Properties70({t::P("d|X", "Number", "", "A", {t::D(0)}),
                                            t::P("d|Y", "Number", "", "A", {t::D(0)}),
                                            t::P("d|Z", "Number", "", "A", {t::D(0)})})}));
            model.Connect(curveNode, layer);
            model.ConnectToProperty(curveNode, node, rotation ? "Lcl Rotation" : "Lcl Translation");
            for (const char* channel : channels) {
                const int keys = random.Between(2, 4);
                std::vector<std::int64_t> times;
                std::vector<float> values;
                std::int64_t frame = 0;
                for (int k = 0; k < keys; ++k) {
                    times.push_back(frame * kFrame);
                    frame += random.Between(5, 40);
                    values.push_back(static_cast<float>(rotation ? random.Uniform(-120, 120)
                                                                 : random.Uniform(-3, 3)));
                }
                const std::int64_t curve = next++;
                model.objects.push_back(
                    t::Object("AnimationCurve", curve, "AnimCurve::", "",
                              {t::R("Default", {t::D(0)}), t::R("KeyVer", {t::I(4008)}),
                               t::R("KeyTime", {times}), t::R("KeyValueFloat", {values}),
                               t::R("KeyAttrFlags", {std::vector<std::int32_t>{0x4}}),
                               t::R("KeyAttrDataFloat", {std::vector<float>{0, 0, 0, 0}}),
                               t::R("KeyAttrRefCount", {std::vector<std::int32_t>{keys}})}));
                model.ConnectToProperty(curve, curveNode, channel);
            }
        }
    }
    model.AddTakes({"Take 001"}, kTakeStop);
}

struct GeneratedScene {
    t::ModelSpec model;
    // What the scene holds, for the messages.
    std::string notes;
    // The code of the refusal it was given, or 0.
    std::int32_t refusalCode = 0;
};

std::int32_t RefusalCode(Refusal refusal) {
    switch (refusal) {
        case Refusal::kNormalMapping:
        case Refusal::kUVMapping:
            return REZIDA_UNSUPPORTED_MAPPING_MODE;
        case Refusal::kNormalReference:
        case Refusal::kUVReference:
            return REZIDA_UNSUPPORTED_REFERENCE_MODE;
        case Refusal::kNormalW:
            return REZIDA_BAD_NORMAL_W;
        case Refusal::kNone:
            break;
    }
    return 0;
}

// A chain of bones with branches; two to four meshes, the first on two
// nodes, some all triangles (kept as they are), each with a material and
// most with a skin of several clusters; one take. One scene in six has a
// mesh whose normals or UVs the records refuse, each refusal in turn.
GeneratedScene Generate(int seed) {
    Random random(0x5eed0000ull + static_cast<std::uint64_t>(seed) * 7919u);
    GeneratedScene scene;
    t::ModelSpec& model = scene.model;
    std::vector<std::int64_t> animated;

    const int boneCount = random.Between(4, 10);
    std::vector<std::int64_t> bones;
    for (int b = 0; b < boneCount; ++b) {
        const std::int64_t id = 20 + b;
        const std::int64_t parent = b == 0 ? 0 : bones[static_cast<std::size_t>(random.Below(b))];
        model.AddNode(id, "Bone" + std::to_string(b), "LimbNode", parent,
                      NodeTransform(random, random.Chance(20)));
        bones.push_back(id);
        if (random.Chance(60)) animated.push_back(id);
    }

    const int meshCount = random.Between(2, 4);
    const int refused = seed % 6 == 5 ? random.Below(meshCount) : -1;
    const char* slots[] = {"Maya|DiffuseTexture", "Maya|NormalTexture", "Maya|SpecularTexture",
                           "Maya|FalloffTexture", "Maya|ReflectionMapTexture"};
    for (int g = 0; g < meshCount; ++g) {
        const Refusal refusal =
            g == refused ? static_cast<Refusal>(1 + seed / 6 % kRefusals) : Refusal::kNone;
        if (refusal != Refusal::kNone) scene.refusalCode = RefusalCode(refusal);
        const bool trianglesOnly = g > 0 && random.Chance(25);
        MeshShape shape = MakeShape(random, trianglesOnly, random.Chance(35));
        scene.notes += "\n  mesh " + std::to_string(g) + ": " +
                       std::to_string(shape.polygons.size()) + " polygons, " +
                       std::to_string(shape.PointCount()) + " points" +
                       (trianglesOnly ? ", triangles" : "") +
                       (shape.outOfRange ? ", corners past the points" : "") + ",";
        std::vector<t::Rec> elements = {MakeNormals(random, shape, refusal, scene.notes),
                                        MakeUVs(random, shape, refusal, scene.notes),
                                        t::OneMaterialElement()};
        const std::int64_t geometry = 1000 + g;
        const int nodes = g == 0 ? 2 : 1;
        for (int k = 0; k < nodes; ++k) {
            const std::int64_t node = 100 + 10 * g + k;
            const std::int64_t parent =
                random.Chance(30) ? bones[static_cast<std::size_t>(random.Below(boneCount))] : 0;
            model.AddNode(node, "Mesh" + std::to_string(g) + (k == 0 ? "" : "Copy"), "Mesh", parent,
                          NodeTransform(random, random.Chance(30)));
            if (k == 0) {
                model.AddMesh(geometry, node, shape.points, t::PolygonIndices(shape.polygons),
                              elements);
            } else {
                model.Connect(geometry, node);
            }
            std::vector<std::pair<const char*, const char*>> textures;
            static const char* const kFiles[] = {"C:/art/tex/wood_d.png", "tex/stone_n.tga",
                                                 "C:\\art\\metal_s.png", "plain.png",
                                                 "a/b/c/rim.dds"};
            for (int s = 0; s < 5; ++s) {
                if (random.Chance(40)) textures.emplace_back(slots[s], kFiles[random.Below(5)]);
            }
            model.AddMaterial(50000 + 1000 * g + 100 * k,
                              "Material" + std::to_string(g) + "_" + std::to_string(k), node,
                              textures);
            if (random.Chance(40)) animated.push_back(node);
        }
        if (random.Chance(60)) {
            std::vector<t::ModelSpec::Bone> clusters;
            const int clusterCount = random.Between(2, 12);
            const int points = shape.PointCount();
            for (int c = 0; c < clusterCount; ++c) {
                t::ModelSpec::Bone cluster;
                cluster.node = bones[static_cast<std::size_t>(random.Below(boneCount))];
                // With more than eight clusters, point 0 has more influences
                // than a vertex holds.
                if (clusterCount > 8) {
                    cluster.indexes.push_back(0);
                    cluster.weights.push_back(random.Uniform(0, 1));
                }
                const int pairs = random.Between(1, points / 2 + 1);
                for (int i = 0; i < pairs; ++i) {
                    cluster.indexes.push_back(random.Below(points));
                    cluster.weights.push_back(random.Chance(10) ? 0.0 : random.Uniform(0, 1));
                }
                cluster.bind = t::Translation(0, 0, 0);
                clusters.push_back(std::move(cluster));
            }
            model.AddSkin(80000 + 1000 * g, geometry, clusters);
            scene.notes += " skin of " + std::to_string(clusterCount) + " clusters";
        }
    }
    AddAnimation(model, random, animated);
    return scene;
}

// ---------------------------------------------------------------------------
// The reference: the load read the plain way.

// The normalizing link mode, the one a cluster may have.
constexpr std::int32_t kNormalize = 0;

struct ReferenceMaterial {
    std::string name;
    // The five texture names, "(none)" where the record holds none.
    std::array<std::string, 5> textures{"(none)", "(none)", "(none)", "(none)", "(none)"};
};

struct ReferenceMesh {
    std::string nodeName;
    std::string materialName;
    std::vector<RezidaVertex> vertices;
    std::vector<std::int32_t> indices;
    std::array<float, 16> inverseGlobal{};
    std::vector<std::string> boneNames;
    std::vector<std::array<float, 16>> boneInverseGlobals;
    // Per frame: the mesh matrix, and the bone matrices with their code.
    std::vector<std::array<float, 16>> meshMatrices;
    std::vector<std::vector<std::array<float, 16>>> boneMatrices;
    std::vector<std::int32_t> boneCodes;
};

struct ReferenceLoad {
    std::int32_t code = 0;
    // The status the load records: -115 for a mesh left without vertices.
    std::int32_t lastStatus = 0;
    std::vector<ReferenceMaterial> materials;
    std::vector<ReferenceMesh> meshes;
    std::int32_t animationCode = 0;
    float startFrame = 0.0f;
    float endFrame = 0.0f;
};

std::array<float, 16> ToFloats(const FbxAffine4& matrix) {
    std::array<float, 16> out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[static_cast<std::size_t>(4 * r + c)] = static_cast<float>(matrix.Element(r, c));
    }
    return out;
}

std::array<float, 16> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The inverse of the node's global transform at the infinite time.
std::array<float, 16> InverseStaticGlobal(FbxNode* node) {
    return ToFloats(
        node->GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite), 0, false, false).Inverted());
}

ReferenceMaterial ReadMaterial(FbxObject* material, std::int32_t& code) {
    static const char* const kPaths[] = {"Maya|DiffuseTexture", "Maya|NormalTexture",
                                         "Maya|SpecularTexture", "Maya|FalloffTexture",
                                         "Maya|ReflectionMapTexture"};
    ReferenceMaterial out;
    out.name = material->NameText();
    FbxImplementation* implementation = FindShaderImplementation(material, "ImplementationCGFX");
    if (implementation == nullptr) {
        code = REZIDA_NO_CGFX_IMPLEMENTATION;
        return out;
    }
    FbxBindingTable* table = implementation->RootTable();
    if (table == nullptr) {
        code = REZIDA_NO_ROOT_BINDING_TABLE;
        return out;
    }
    const FbxObjectCriterion texture = FbxObjectCriterion::ClassIsA(FbxTexture::StaticClassId());
    const FbxObjectCriterion fileTexture =
        FbxObjectCriterion::ClassIsA(FbxFileTexture::StaticClassId());
    for (int i = 0; i < table->EntryCount(); ++i) {
        const FbxBindingEntry* entry = table->EntryAt(i);
        if (entry == nullptr) continue;
        const char* source = entry->Source();
        const FbxPropertyRef property = material->PropertyByPath(source);
        if (!property.IsUsable() || property.CountSourceObjectsMatching(texture) == 0) continue;
        for (int k = 0; k < property.CountSourceObjectsMatching(fileTexture); ++k) {
            const std::string file =
                static_cast<FbxFileTexture*>(property.SourceObjectMatchingAt(fileTexture, k))
                    ->FileName();
            const std::string base =
                file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
            for (std::size_t f = 0; f < 5; ++f) {
                if (std::strcmp(source, kPaths[f]) == 0) {
                    out.textures[f] = base;
                    break;
                }
            }
        }
    }
    return out;
}

// The values of the normal channel (four components) or the UV channel (two)
// for the corners; a failure code, or 0.
std::int32_t ReadChannel(FbxMesh& mesh, FbxLayerChannel& channel,
                         const std::vector<std::int32_t>& corners, bool normals,
                         std::vector<std::array<double, 4>>& values) {
    const std::int32_t reference = channel.Reference();
    if (reference != FbxLayerChannel::kDirect && reference != FbxLayerChannel::kIndexToDirect) {
        return REZIDA_UNSUPPORTED_REFERENCE_MODE;
    }
    std::vector<int> positions;
    if (channel.Mapping() == FbxLayerChannel::kByControlPoint) {
        positions.assign(corners.begin(), corners.end());
    } else if (channel.Mapping() == FbxLayerChannel::kByPolygonVertex) {
        int counter = 0;
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            for (int k = 0; k < mesh.PolygonSize(p); ++k) positions.push_back(counter++);
        }
    } else {
        return REZIDA_UNSUPPORTED_MAPPING_MODE;
    }
    // A missing array reads as one without elements.
    FbxChannelArray* direct = channel.DirectChannelArray();
    FbxChannelArray* index = channel.IndexChannelArray();
    for (int position : positions) {
        if (reference == FbxLayerChannel::kIndexToDirect) {
            std::int32_t mapped = 0;
            if (index != nullptr) (void)index->ValueAt(position, &mapped, FbxValueKind::kInteger);
            position = mapped;
        }
        std::array<double, 4> value{};
        if (direct == nullptr) {
            if (normals) return REZIDA_BAD_NORMAL_W;
        } else if (normals) {
            const FbxVec4 v = direct->ElementAsVec4(position);
            value = {v[0], v[1], v[2], v[3]};
            if (v[3] != 1.0) return REZIDA_BAD_NORMAL_W;
        } else {
            const FbxVec2 v = direct->ElementAsVec2(position);
            value = {v[0], v[1], 0.0, 0.0};
        }
        values.push_back(value);
    }
    return 0;
}

// One mesh record; its code (0 also when the record is left without
// vertices, which `mismatch` tells).
std::int32_t ReadMesh(FbxMesh& mesh, ReferenceMesh& out, bool& mismatch) {
    FbxNode* node = mesh.NodeAt(0);
    if (node == nullptr || node->MaterialCount() != 1) return REZIDA_MATERIAL_COUNT_NOT_ONE;
    out.nodeName = node->NameText();
    out.materialName = node->MaterialAt<FbxObject>(0)->NameText();
    out.inverseGlobal = InverseStaticGlobal(node);

    std::vector<std::int32_t> corners;
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        for (int k = 0; k < 3; ++k)
            corners.push_back(k < mesh.PolygonSize(p) ? mesh.PolygonVertex(p, k) : -1);
    }
    for (const std::int32_t corner : corners) {
        if (mesh.ControlPointAt(corner)[3] != 0.0) return REZIDA_BAD_CONTROL_POINT_W;
    }
    if (mesh.NormalLayerCount() != 1) return REZIDA_NORMAL_LAYER_COUNT;
    std::vector<std::array<double, 4>> normals;
    std::int32_t code = ReadChannel(mesh, *mesh.NormalChannel(0), corners, true, normals);
    if (code != 0) return code;
    if (mesh.UVChannelCount(0) <= 0) return REZIDA_NO_UV_CHANNEL;
    std::vector<std::array<double, 4>> uvs;
    code = ReadChannel(mesh, *mesh.UVChannel(0, 0), corners, false, uvs);
    if (code != 0) return code;

    // Up to eight (bone, weight) pairs per control point, in cluster order.
    const int skins = mesh.DeformerCount(FbxDeformer::kSkin);
    std::vector<std::vector<std::pair<std::int32_t, float>>> influences;
    if (skins > 1) return REZIDA_MULTIPLE_SKINS;
    if (skins == 1) {
        influences.resize(static_cast<std::size_t>(mesh.ControlPointCount()));
        auto* skin = dynamic_cast<FbxSkin*>(mesh.Deformer(0, FbxDeformer::kSkin));
        for (int c = 0; c < skin->ClusterCount(); ++c) {
            FbxCluster* cluster = skin->Cluster(c);
            if (cluster == nullptr || cluster->LinkMode() != kNormalize) {
                return REZIDA_UNSUPPORTED_CLUSTER_MODE;
            }
            // A cluster without a bone gives a bone without a name, whose
            // inverse is the identity.
            FbxNode* link = cluster->Link();
            out.boneNames.emplace_back(link != nullptr ? link->NameText() : "");
            const int pairs =
                std::min(cluster->ControlPointIndexCount(), cluster->ControlPointWeightCount());
            for (int i = 0; i < pairs; ++i) {
                // A pair naming no control point has nowhere to go.
                const int point = cluster->ControlPointIndices()[i];
                if (point < 0 || point >= mesh.ControlPointCount()) continue;
                auto& held = influences[static_cast<std::size_t>(point)];
                if (held.size() < 8)
                    held.emplace_back(c, static_cast<float>(cluster->ControlPointWeights()[i]));
            }
            out.boneInverseGlobals.push_back(link != nullptr ? InverseStaticGlobal(link)
                                                             : Identity());
        }
    }
    if (normals.size() != corners.size() || uvs.size() != corners.size()) {
        mismatch = true;
        return 0;
    }
    for (std::size_t i = 0; i < corners.size(); ++i) {
        RezidaVertex vertex;
        std::memset(&vertex, 0, sizeof vertex);
        const FbxVec4 point = mesh.ControlPointAt(corners[i]);
        for (int c = 0; c < 3; ++c) {
            vertex.position[c] = static_cast<float>(point[c]);
            vertex.normal[c] = static_cast<float>(normals[i][static_cast<std::size_t>(c)]);
        }
        vertex.uv[0] = static_cast<float>(uvs[i][0]);
        vertex.uv[1] = static_cast<float>(uvs[i][1]);
        for (int s = 0; s < 8; ++s) {
            vertex.boneIndex[s] = skins == 0 && s == 0 ? 0 : -1;
            vertex.boneWeight[s] = skins == 0 && s == 0 ? 1.0f : 0.0f;
        }
        // A corner past the control points has no influence.
        const int corner = corners[i];
        if (skins == 1 && corner >= 0 && corner < static_cast<int>(influences.size())) {
            const auto& held = influences[static_cast<std::size_t>(corner)];
            for (std::size_t s = 0; s < held.size(); ++s) {
                vertex.boneIndex[s] = held[s].first;
                vertex.boneWeight[s] = held[s].second;
            }
        }
        std::size_t found = 0;
        while (found < out.vertices.size() &&
               std::memcmp(&out.vertices[found], &vertex, sizeof vertex) != 0) {
            ++found;
        }
        if (found == out.vertices.size()) out.vertices.push_back(vertex);
        out.indices.push_back(static_cast<std::int32_t>(found));
    }
    return 0;
}

// b followed by a, each sum taken in order in single precision.
std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
    std::array<float, 16> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            float sum = b[4 * i + 0] * a[j];
            sum = sum + b[4 * i + 1] * a[4 + j];
            sum = sum + b[4 * i + 2] * a[8 + j];
            sum = sum + b[4 * i + 3] * a[12 + j];
            out[4 * i + j] = sum;
        }
    }
    return out;
}

// The frame range of the file's one take, and each mesh's matrices at the
// frames from the file's nodes of the same names.
void ReadAnimation(FbxObjectManager* manager, const std::string& path, ReferenceLoad& load) {
    FbxImporter* importer = FbxImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str(), -1, manager->IOSettingsPointer())) {
        load.animationCode = REZIDA_IMPORT_INIT_FAILED;
        return;
    }
    FbxScene* scene = FbxScene::Create(manager, "animationScene");
    (void)importer->Import(scene, false);
    if (importer->TakeCount() != 1) {
        load.animationCode = REZIDA_TAKE_COUNT_NOT_ONE;
        importer->Dispose();
        return;
    }
    const FbxTakeRecord* take = importer->TakeInfo(0);
    const float frame = static_cast<float>(kFrame);
    load.startFrame =
        static_cast<float>(take->localStart.Ticks() + take->importOffset.Ticks()) / frame;
    load.endFrame =
        static_cast<float>(take->localStop.Ticks() + take->importOffset.Ticks()) / frame;
    importer->Dispose();

    const auto findNode = [scene](const std::string& name) -> FbxNode* {
        for (int i = 0; i < scene->NodeCount(); ++i) {
            if (name == scene->NodeAt(i)->NameText()) return scene->NodeAt(i);
        }
        return nullptr;
    };
    const auto animated = [](FbxNode* node, float at) {
        const std::int64_t ticks = static_cast<std::int64_t>(static_cast<float>(kFrame) * at);
        return ToFloats(node->GlobalTransformAt(FbxTimeValue(ticks), 0, false, false));
    };
    for (ReferenceMesh& mesh : load.meshes) {
        for (const float at : kFrames) {
            FbxNode* node = findNode(mesh.nodeName);
            mesh.meshMatrices.push_back(
                node != nullptr ? Multiply(animated(node, at), mesh.inverseGlobal) : Identity());
            std::vector<std::array<float, 16>> bones;
            std::int32_t code = 0;
            if (mesh.boneNames.empty()) bones.push_back(Identity());
            for (std::size_t b = 0; b < mesh.boneNames.size(); ++b) {
                FbxNode* bone = findNode(mesh.boneNames[b]);
                if (bone == nullptr) {
                    bones.push_back(Identity());
                    code = REZIDA_BONE_NOT_FOUND;
                    break;
                }
                bones.push_back(Multiply(animated(bone, at), mesh.boneInverseGlobals[b]));
            }
            mesh.boneMatrices.push_back(bones);
            mesh.boneCodes.push_back(code);
        }
    }
}

// The load of the file: imported, triangulated with every mesh replaced,
// then the material table and the mesh table; then the file again as an
// animation.
ReferenceLoad ReadReference(const std::string& path) {
    ReferenceLoad load;
    FbxBindAllLibraries();
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    manager->AssignIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
    FbxImporter* importer = FbxImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str(), -1, manager->IOSettingsPointer())) {
        load.code = REZIDA_IMPORT_INIT_FAILED;
        manager->Dispose();
        return load;
    }
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    (void)importer->Import(scene, false);
    importer->Dispose();
    FbxGeometryConversion conversion(manager);
    (void)conversion.TriangulateScene(scene, true, false);

    for (int i = 0; i < scene->MaterialCount() && load.code == 0; ++i) {
        load.materials.push_back(ReadMaterial(scene->MaterialAt(i), load.code));
    }
    const FbxObjectCriterion isMesh = FbxObjectCriterion::ClassIsA(FbxMesh::StaticClassId());
    const FbxPropertyRef root = scene->RootProperty();
    for (int j = 0; j < root.CountSourceObjectsMatching(isMesh) && load.code == 0; ++j) {
        bool mismatch = false;
        load.meshes.emplace_back();
        load.code = ReadMesh(*static_cast<FbxMesh*>(root.SourceObjectMatchingAt(isMesh, j)),
                             load.meshes.back(), mismatch);
        if (mismatch) load.lastStatus = REZIDA_CORNER_COUNT_MISMATCH;
    }
    if (load.code != 0) {
        load.lastStatus = load.code;
    } else {
        ReadAnimation(manager, path, load);
    }
    manager->Dispose();
    return load;
}

// ---------------------------------------------------------------------------
// The comparison.

std::string Floats(const float* values, int count) {
    std::string out = "(";
    for (int i = 0; i < count; ++i) out += (i > 0 ? ", " : "") + std::to_string(values[i]);
    return out + ")";
}

std::string DescribeVertex(const RezidaVertex& v) {
    std::string out = "position " + Floats(v.position, 3) + " normal " + Floats(v.normal, 3) +
                      " uv " + Floats(v.uv, 2) + " bones";
    for (int s = 0; s < 8; ++s)
        out += " " + std::to_string(v.boneIndex[s]) + ":" + std::to_string(v.boneWeight[s]);
    return out;
}

bool SameFloats(const float* a, const float* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

std::string Text(const char* text) { return text != nullptr ? text : "(none)"; }

void CompareMaterials(RezidaModel* handle, const ReferenceLoad& expected) {
    ASSERT_EQ(rezidaGetMaterialCount(handle), static_cast<int>(expected.materials.size()));
    for (std::size_t i = 0; i < expected.materials.size(); ++i) {
        const ReferenceMaterial& want = expected.materials[i];
        RezidaMaterial got{};
        ASSERT_EQ(rezidaGetMaterial(handle, static_cast<int>(i), &got), 0);
        EXPECT_EQ(Text(got.name), want.name) << "material " << i;
        const char* textures[] = {got.diffuseTexture, got.normalTexture, got.specularTexture,
                                  got.falloffTexture, got.reflectionTexture};
        for (std::size_t f = 0; f < 5; ++f) {
            EXPECT_EQ(Text(textures[f]), want.textures[f]) << "material " << i << " texture " << f;
        }
        int first = 0;
        while (expected.materials[static_cast<std::size_t>(first)].name != want.name) ++first;
        EXPECT_EQ(rezidaGetMaterialId(handle, want.name.c_str()), first) << want.name;
    }
}

void CompareMesh(const RezidaMesh& got, const ReferenceMesh& want, std::size_t m) {
    EXPECT_EQ(Text(got.nodeName), want.nodeName) << "mesh " << m;
    EXPECT_EQ(Text(got.materialName), want.materialName) << "mesh " << m;
    EXPECT_TRUE(SameFloats(got.inverseGlobal, want.inverseGlobal.data(), 16))
        << "mesh " << m << " inverse global " << Floats(got.inverseGlobal, 16) << ", expected "
        << Floats(want.inverseGlobal.data(), 16);
    ASSERT_EQ(got.boneNames.count, static_cast<int>(want.boneNames.size())) << "mesh " << m;
    ASSERT_EQ(got.boneInverseGlobals.count, static_cast<int>(want.boneInverseGlobals.size()))
        << "mesh " << m;
    for (std::size_t b = 0; b < want.boneNames.size(); ++b) {
        EXPECT_EQ(Text(rezidaArrayData<const char*>(got.boneNames)[b]), want.boneNames[b])
            << "mesh " << m << " bone " << b;
        EXPECT_TRUE(SameFloats(rezidaArrayData<float>(got.boneInverseGlobals) + 16 * b,
                               want.boneInverseGlobals[b].data(), 16))
            << "mesh " << m << " bone " << b << " inverse global";
    }
    // Corner by corner, so that the first corner that differs is named with
    // its triangle whatever the vertex list holds.
    ASSERT_EQ(got.indices.count, static_cast<int>(want.indices.size()))
        << "mesh " << m << " corners";
    const auto* indices = rezidaArrayData<std::int32_t>(got.indices);
    const auto* vertices = rezidaArrayData<RezidaVertex>(got.vertices);
    int wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < want.indices.size(); ++i) {
        const std::int32_t index = indices[i];
        const RezidaVertex& expected = want.vertices[static_cast<std::size_t>(want.indices[i])];
        if (index >= 0 && index < got.vertices.count &&
            std::memcmp(&vertices[index], &expected, sizeof expected) == 0) {
            continue;
        }
        if (wrong++ == 0) {
            first = "corner " + std::to_string(i) + " (triangle " + std::to_string(i / 3) + "): " +
                    (index >= 0 && index < got.vertices.count ? DescribeVertex(vertices[index])
                                                              : "index " + std::to_string(index)) +
                    "\n  expected " + DescribeVertex(expected);
        }
    }
    EXPECT_EQ(wrong, 0) << "mesh " << m << ": " << wrong << " of " << want.indices.size()
                        << " corners differ; the first, " << first;
    // The same vertices in the same order of first use, and so the same
    // indices.
    EXPECT_EQ(got.vertices.count, static_cast<int>(want.vertices.size())) << "mesh " << m;
    if (wrong == 0 && got.vertices.count == static_cast<int>(want.vertices.size())) {
        EXPECT_EQ(std::memcmp(vertices, want.vertices.data(),
                              want.vertices.size() * sizeof(RezidaVertex)),
                  0)
            << "mesh " << m;
        EXPECT_EQ(
            std::memcmp(indices, want.indices.data(), want.indices.size() * sizeof(std::int32_t)),
            0)
            << "mesh " << m;
    }
}

void CompareAnimation(RezidaModel* handle, const std::string& path, const ReferenceLoad& expected) {
    constexpr int kSlot = 7;
    ASSERT_EQ(rezidaLoadAnimation(handle, kSlot, path.c_str()), expected.animationCode);
    if (expected.animationCode != 0) return;
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, kSlot), expected.startFrame);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, kSlot), expected.endFrame);
    for (std::size_t m = 0; m < expected.meshes.size(); ++m) {
        const ReferenceMesh& want = expected.meshes[m];
        for (std::size_t f = 0; f < std::size(kFrames); ++f) {
            float matrix[16];
            ASSERT_EQ(rezidaGetMeshMatrix(handle, kFrames[f], static_cast<int>(m), kSlot, matrix),
                      0);
            EXPECT_TRUE(SameFloats(matrix, want.meshMatrices[f].data(), 16))
                << "mesh " << m << " at frame " << kFrames[f] << ": " << Floats(matrix, 16)
                << ", expected " << Floats(want.meshMatrices[f].data(), 16);
            const std::size_t capacity = want.boneNames.empty() ? 1 : want.boneNames.size();
            std::vector<float> bones(16 * capacity, -7.0f);
            ASSERT_EQ(rezidaGetBoneMatrix(handle, kFrames[f], static_cast<int>(m), kSlot,
                                          bones.data(), static_cast<int>(capacity)),
                      want.boneCodes[f]);
            for (std::size_t b = 0; b < want.boneMatrices[f].size(); ++b) {
                EXPECT_TRUE(SameFloats(bones.data() + 16 * b, want.boneMatrices[f][b].data(), 16))
                    << "mesh " << m << " bone " << b << " at frame " << kFrames[f] << ": "
                    << Floats(bones.data() + 16 * b, 16) << ", expected "
                    << Floats(want.boneMatrices[f][b].data(), 16);
            }
        }
    }
}

// Finalizes the handle however the comparison ends.
struct LoadedHandle {
    RezidaModel* handle = nullptr;
    LoadedHandle() = default;
    ~LoadedHandle() { rezidaFinalize(handle); }
    LoadedHandle(const LoadedHandle&) = delete;
    LoadedHandle& operator=(const LoadedHandle&) = delete;
};

// Loads the file and holds the load to the reference: the code, and for a
// handle its tables and the file's take as an animation. The code; the
// meshes compared are added to `meshes`.
std::int32_t CompareLoad(const std::string& path, int& compared) {
    const ReferenceLoad expected = ReadReference(path);
    LoadedHandle loaded;
    EXPECT_EQ(rezidaInitialize(path.c_str(), &loaded.handle), expected.code);
    RezidaModel* handle = loaded.handle;
    if (expected.code != 0 || handle == nullptr) {
        EXPECT_EQ(handle, nullptr);
        return expected.code;
    }
    EXPECT_EQ(handle->lastStatus, expected.lastStatus);
    CompareMaterials(handle, expected);
    const int meshes = rezidaGetMeshCount(handle);
    compared += meshes;
    EXPECT_EQ(meshes, static_cast<int>(expected.meshes.size()));
    for (std::size_t m = 0; m < expected.meshes.size() && static_cast<int>(m) < meshes; ++m) {
        RezidaMesh record{};
        EXPECT_EQ(rezidaGetMesh(handle, static_cast<int>(m), &record), 0);
        CompareMesh(record, expected.meshes[m], m);
    }
    if (meshes == static_cast<int>(expected.meshes.size()))
        CompareAnimation(handle, path, expected);
    return expected.code;
}

// Enough scenes that a fault in the triangles of one polygon position in
// seven shows in many of them: the first mesh of each has 14 to 24
// polygons, four in five of them of 4 to 27 corners, so that each position
// modulo 7 holds two polygons or more, most of them cut into several
// triangles. Ten scenes are refused, two for each refusal.
constexpr int kScenes = 60;

TEST(LoadComparisonTest, GeneratedScenesLoadAsTheirTriangulatedScenesReadPlainly) {
    const t::ScratchFolder folder;
    int loaded = 0;
    for (int seed = 0; seed < kScenes; ++seed) {
        const GeneratedScene scene = Generate(seed);
        SCOPED_TRACE("scene " + std::to_string(seed) + ":" + scene.notes);
        const std::string path = folder / ("scene" + std::to_string(seed) + ".fbx");
        std::string message;
        ASSERT_TRUE(t::WriteFbx(path, scene.model.File(seed % 4 != 3), &message)) << message;
        int meshes = 0;
        const std::int32_t code = CompareLoad(path, meshes);
        EXPECT_EQ(code, scene.refusalCode);
        loaded += code == 0 ? 1 : 0;
    }
    EXPECT_EQ(loaded, kScenes - kScenes / 6);
}

// The real files the same way, each read from a copy: a file with embedded
// media has them written out beside it. None reaches a mesh record: the
// exporters give their materials no CGFX implementation, and the files that
// load hold no mesh. They hold the load's codes, material tables and takes
// to the reference; the generated scenes hold its records.
TEST(LoadComparisonTest, EveryFileOfTheTestDataLoadsAsItsTriangulatedSceneReadPlainly) {
    const t::ScratchFolder folder;
    int meshes = 0;
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t::TestDataPath(""))) {
        if (!entry.is_regular_file() || entry.path().extension() != ".fbx") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string copy = folder / entry.path().filename().string();
        std::filesystem::copy_file(entry.path(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        loaded += CompareLoad(copy, meshes) == 0 ? 1 : 0;
    }
    EXPECT_GE(loaded, 20);
}

}  // namespace
}  // namespace rezida
