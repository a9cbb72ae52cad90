// The fields of cluster blocks and of shape blocks that FBX 6 and FBX 7
// files write alike, and what the readers do with them once read: bind
// matrices taken relative to the link's, shapes stored as offsets of the
// points they move expanded into the full point set of their base geometry,
// and influences on points a geometry lacks dropped.
#pragma once

#include <cstdint>

namespace rezida {

class FbxAffine4;
class FbxCluster;
class FbxFileCodec;
class FbxGeometry;
class FbxObjectManager;
class FbxGeometryBase;
class FbxNormalChannel;
class FbxObject;
class FbxResult;
class FbxShape;
class FbxSkin;

class FbxDeformerFieldReader {
public:
    // What a file version asks of its older "Link" fields.
    struct LinkRules {
        // "Mode" named in any letter case, else exactly.
        bool modeAnyCase;
        // The link and associate model names lose their type prefix: they
        // name the models the reader ties the cluster to once all are read.
        bool namesWithoutPrefix;
        // Influences on points the geometry lacks are dropped as each link
        // is read; else a pass after the connections drops them.
        bool keepInsideGeometry;
    };

    // What a file version asks of its older "Shape" fields.
    struct ShapeRules {
        // How the objects a "Shape" field makes are named.
        enum Naming {
            // Each shape and its channel take the whole name the field
            // gives, by which the take's "<shape> (Shape)" channels find
            // them; the blend shape is unnamed, made even for a block
            // without shapes, and stays without a channel.
            kTargetsOnly,
            // Shapes, channels and the blend shape take the names the
            // fields give ("Head.Smile": channel "Smile" of blend shape
            // "Head"), and a blend shape left without a channel goes.
            kEverything,
        };
        Naming naming;
        // Which shapes move normals as well as points.
        enum Normals {
            kNoNormals,
            // Only the shapes of a mesh: those of other geometries have no
            // normal channel.
            kMeshNormals,
            kEveryShapeNormals,
        };
        Normals normals;
        // Each shape becomes the whole point set of its base as it is read;
        // else a pass after the connections expands it.
        bool expandNow;
        // A shape that cannot be made ends the fields with the blend shape
        // named and kept as above, and a channel that cannot be made drops
        // its shape only; else either failure ends the read on the spot,
        // the blend shape left as it stands.
        bool finishAfterFailure;
    };

    explicit FbxDeformerFieldReader(FbxFileCodec& codec) : codec_(codec) {}

    // "Mode", "UserData", "Indexes" and "Weights" of a cluster block. The
    // mode is named exactly, or in any letter case when `modeAnyCase`.
    void ReadClusterFields(FbxCluster* cluster, bool modeAnyCase);
    // "Transform", "TransformLink", "AssociateModel" and "TransformParent".
    void StoreClusterMatrices(FbxCluster* cluster);
    // A matrix field into the matrix, row by row (missing values 0); the
    // identity and false without the field.
    bool ReadMatrixField(const char* name, FbxAffine4& matrix);
    // The current field's doubles into the n values: the first
    // min(n, count) copied, the rest 0.
    void ReadDoublesInto(int n, double* out);

    // "Indexes", "Vertices" and, `withNormals`, "Normals" of a shape block:
    // the indices of the points the shape moves, and their offsets. FBX 5
    // shapes have no normals.
    bool ReadShapeGeometry(FbxShape* shape, bool withNormals = true);

    // a times b, element (i, j) the sum over k of a(i, k) b(k, j).
    static FbxAffine4 MatrixProduct(const FbxAffine4& a, const FbxAffine4& b);
    // Layer 0's normal channel of the shape (both made when missing), by
    // control point and direct.
    static FbxNormalChannel* ShapeNormalChannel(FbxGeometryBase* shape);
    // The shape's offsets applied to a copy of the geometry's points and,
    // for a mesh and `withNormals`, of its layer-0 normals; offsets on
    // points the geometry lacks move nothing. Without base normals the
    // shape's normals are left empty: there is nothing for offsets to move.
    static void ExpandShape(FbxShape& shape, FbxGeometry& geometry, bool withNormals = true);
    // Every expanded shape copies its base's points (and, with normals, the
    // base's layer-0 normals), so a few empty shape records on one large
    // base would ask for shapes x points. The copies come out of what the
    // open file may make as copies (FbxCodecLimits): true, taking them,
    // when this shape's fit; false, taking nothing, when it is refused.
    static bool TakeShapeExpansion(FbxFileCodec& codec, FbxGeometry& geometry,
                                   bool withNormals = true);
    // Code 1 saying shapes past the limit were refused; the read goes on.
    static void ReportRefusedShapes(FbxResult* status);
    // Keeps the (index, weight) pairs whose index names one of `points`
    // control points, in order; the count kept.
    static int KeepInside(std::int32_t* indices, double* weights, int count, int points);
    // The cluster's influences on points outside the geometry's dropped.
    static void KeepClusterInside(FbxCluster& cluster, int points);

    // "Link_DeformAcuracy" (so spelled in files) of a skin block.
    void ReadDeformAccuracy(FbxSkin& skin);
    // The cluster fields of a block and its matrices.
    void ReadCluster(FbxCluster* cluster, bool modeAnyCase);
    // One "Link" field: its value the cluster's link name, its block (when
    // it has one) the cluster's fields.
    void ReadLink(FbxCluster* cluster, const LinkRules& rules);
    // Every "Link" field of the current block as a new unnamed cluster of
    // the manager. The clusters join a skin made for the first link when the
    // geometry has none; a geometry that has a skin already takes none of
    // them, and a cluster that joins no skin stays joined to nothing.
    void ReadLinks(FbxObjectManager* manager, FbxGeometry* geometry, const LinkRules& rules);

    // Every "Shape" field of the current block as a shape, the target of a
    // channel of its own on one blend shape of the geometry. The objects
    // are made in `container` (a scene) when it is given, else in
    // `manager`. False when an object cannot be made. A shape to expand
    // past the file's expansion allowance is refused (disposed, with no
    // channel) and reported; the fields go on.
    bool ReadShapes(FbxObjectManager* manager, FbxObject* container, FbxGeometry* geometry,
                    const ShapeRules& rules);

private:
    FbxFileCodec& codec_;
};

}  // namespace rezida
