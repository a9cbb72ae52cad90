/*
 * Reads the deformer data of a geometry from a file codec: clusters with indices, weights and bind
 * matrices, gathered in a skin, and shapes with their channels, gathered in a blend shape. The
 * codec's position is shared state, so a field or block that was opened is closed again on every
 * path, failures included. Index lists are read before the weights, points and normals that depend
 * on their size. Shapes arrive as sparse offsets and can be expanded into full copies of the base
 * geometry, after the codec's expansion limit has been charged for them.
 */
#include "fileio/fields/deformer_fields.h"

#include <algorithm>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/field_numbers.h"
#include "fileio/fields/mesh_fields.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/strings/char_string.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/layers/geometry_layer.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

// An object of the class made in the container when one is given, else in
// the manager; null without either.
template <typename T>
T* Make(FbxObjectManager* manager, FbxObject* container, const char* name) {
    if (container != nullptr) return T::CreateIn(container, name);
    return manager != nullptr ? T::Create(manager, name) : nullptr;
}

FbxCharString WithoutPrefix(const char* text) {
    return FbxCharString(FbxObject::DropTypePrefixText(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// Clusters

void FbxDeformerFieldReader::ReadClusterFields(FbxCluster* cluster, bool modeAnyCase) {
    // Normalize is stored first and stays when the field is missing, empty or holds an unknown
    // word, so a mode the cluster had before does not survive.
    cluster->StoreLinkMode(FbxCluster::kNormalize);
    if (codec_.BeginField("Mode")) {
        FbxCharString mode(codec_.RemainingValueCount() > 0 ? codec_.ReadNextString() : "");
        // Only the text that was read is lowered, which is why the words compared below are
        // switched to lower case with it. Without modeAnyCase, "additive" does not match and the
        // cluster stays at Normalize.
        if (modeAnyCase) mode = mode.LowerCopy();
        if (mode.EqualsText(modeAnyCase ? "additive" : "Additive")) {
            cluster->StoreLinkMode(FbxCluster::kAdditive);
        } else if (mode.EqualsText(modeAnyCase ? "total1" : "Total1")) {
            cluster->StoreLinkMode(FbxCluster::kTotalOne);
        }
        codec_.EndField();
    }
    if (codec_.BeginField("UserData")) {
        const FbxCharString id(codec_.RemainingValueCount() > 0 ? codec_.ReadNextString() : "");
        const FbxCharString data(codec_.RemainingValueCount() > 0 ? codec_.ReadNextString() : "");
        cluster->SetUserStrings(id.Text(), data.Text());
        codec_.EndField();
    }
    int n = 0;
    if (codec_.BeginField("Indexes")) {
        const FbxFieldNumbers<std::int32_t> values(codec_);
        // When the cluster cannot take the count, n stays 0 and the weights below are not read
        // either.
        if (cluster->SetControlPointCount(values.Count())) {
            n = values.Count();
            std::copy(values.Data(), values.Data() + n, cluster->ControlPointIndices());
        }
        codec_.EndField();
    }
    // As many weights as indices; a shorter field leaves the others 0.
    if (n > 0 && codec_.BeginField("Weights")) {
        ReadDoublesInto(std::min(n, cluster->ControlPointWeightCount()),
                        cluster->ControlPointWeights());
        codec_.EndField();
    }
}

// Both matrices are read before any is stored, because the link matrix is a factor of the mesh
// matrix and of the associate matrix. A missing field reads as identity: without TransformLink the
// mesh matrix is Transform itself.
void FbxDeformerFieldReader::StoreClusterMatrices(FbxCluster* cluster) {
    FbxAffine4 transform;
    FbxAffine4 link;
    (void)ReadMatrixField("Transform", transform);
    (void)ReadMatrixField("TransformLink", link);
    // The bind matrices are stored relative to the link's: taken at read
    // time, before any bone is connected.
    cluster->StoreMeshMatrix(MatrixProduct(transform, link));
    cluster->StoreLinkMatrix(link);
    if (codec_.BeginField("AssociateModel")) {
        if (codec_.RemainingValueCount() > 0) {
            (void)cluster->StoreAssociateModelName(codec_.ReadNextString());
        }
        if (codec_.EnterBlock()) {
            FbxAffine4 associate;
            // Stored only when the field is there, so a missing associate transform does not
            // overwrite the cluster's matrix with an identity. The name is a value of the field
            // itself and was read before the block was entered.
            if (ReadMatrixField("Transform", associate)) {
                cluster->StoreAssociateMatrix(MatrixProduct(associate, link));
            }
            codec_.EndBlock();
        }
        codec_.EndField();
    }
    FbxAffine4 parent;
    if (ReadMatrixField("TransformParent", parent)) cluster->StoreParentMatrix(parent);
}

// False means that the field is missing, and the matrix is then the identity. A short field still
// returns true: with 12 values the last four elements become 0, including the 1 the identity had
// in its corner.
bool FbxDeformerFieldReader::ReadMatrixField(const char* name, FbxAffine4& matrix) {
    matrix.ResetToIdentity();
    if (!codec_.BeginField(name)) return false;
    // Fewer than sixteen values leave the rest of the matrix at zero.
    ReadDoublesInto(16, matrix.Data());
    codec_.EndField();
    return true;
}

// Writes exactly n numbers from the field that is open, so `out` needs room for n of them. Surplus
// values in the field are not stored, and an n of 0 writes nothing.
void FbxDeformerFieldReader::ReadDoublesInto(int n, double* out) {
    const FbxFieldNumbers<double> values(codec_);
    for (int i = 0; i < n; ++i) out[i] = i < values.Count() ? values[i] : 0.0;
}

// Multiplies rows of a by columns of b, so swapping the arguments changes the result. All four
// terms are summed for every element, without assuming that the last row or column is that of an
// affine matrix.
FbxAffine4 FbxDeformerFieldReader::MatrixProduct(const FbxAffine4& a, const FbxAffine4& b) {
    FbxAffine4 product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            product.Element(r, c) =
                a.Element(r, 0) * b.Element(0, c) + a.Element(r, 1) * b.Element(1, c) +
                a.Element(r, 2) * b.Element(2, c) + a.Element(r, 3) * b.Element(3, c);
        }
    }
    return product;
}

// Packs the valid entries to the front in place and returns their number. With 5 points, indices
// 4, -1, 9, 2 become 4, 2 and the result is 2. Writing in place works because `kept` never runs
// ahead of i. Weights move along with their indices and may be null; what lies past the returned
// count is left over and has no meaning.
int FbxDeformerFieldReader::KeepInside(std::int32_t* indices, double* weights, int count,
                                       int points) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (indices[i] < 0 || indices[i] >= points) continue;
        indices[kept] = indices[i];
        if (weights != nullptr) weights[kept] = weights[i];
        ++kept;
    }
    return kept;
}

// Looks at no more entries than both arrays hold. The packing is an argument of the count change,
// so it is done before the cluster's count is lowered to the pairs kept.
void FbxDeformerFieldReader::KeepClusterInside(FbxCluster& cluster, int points) {
    const int count = std::min(cluster.ControlPointIndexCount(), cluster.ControlPointWeightCount());
    if (count <= 0) return;
    (void)cluster.SetControlPointCount(
        KeepInside(cluster.ControlPointIndices(), cluster.ControlPointWeights(), count, points));
}

// The skin keeps its accuracy when the field is missing. The field name must stay spelled as it
// is, since it is what the file is searched for.
void FbxDeformerFieldReader::ReadDeformAccuracy(FbxSkin& skin) {
    if (!codec_.BeginField("Link_DeformAcuracy")) return;
    skin.StoreDeformAccuracy(codec_.ReadNextDouble());
    codec_.EndField();
}

// Expects the codec to stand at the level that holds the cluster's fields; ReadLink enters the
// link's block for that.
void FbxDeformerFieldReader::ReadCluster(FbxCluster* cluster, bool modeAnyCase) {
    ReadClusterFields(cluster, modeAnyCase);
    StoreClusterMatrices(cluster);
}

void FbxDeformerFieldReader::ReadLink(FbxCluster* cluster, const LinkRules& rules) {
    FbxCharString name(codec_.RemainingValueCount() > 0 ? codec_.ReadNextString() : "");
    if (rules.namesWithoutPrefix) name = WithoutPrefix(name.Text());
    (void)cluster->StoreLinkName(name.Text());
    // A link without a block keeps its name and nothing else is read for it.
    if (!codec_.EnterBlock()) return;
    ReadCluster(cluster, rules.modeAnyCase);
    // This has to follow ReadCluster, which stores the associate name as the file has it, prefix
    // included.
    if (rules.namesWithoutPrefix) {
        const FbxCharString associate = WithoutPrefix(cluster->AssociateModelName().Text());
        (void)cluster->StoreAssociateModelName(associate.Text());
    }
    codec_.EndBlock();
}

// Makes one cluster for each Link field at the current level. The skin is made only once there is
// a cluster for it, so a geometry without links gets none.
void FbxDeformerFieldReader::ReadLinks(FbxObjectManager* manager, FbxGeometry* geometry,
                                       const LinkRules& rules) {
    FbxSkin* skin = nullptr;
    // A skin the geometry had before its links belongs to other clusters:
    // the links join only a skin made for them. A cluster that joins no skin
    // stays in the manager, which owns it as every object it made.
    const bool hadSkin = geometry->DeformerCount(FbxDeformer::kSkin) > 0;
    while (codec_.BeginField("Link")) {
        FbxCluster* cluster = FbxCluster::Create(manager, "");
        if (cluster != nullptr) {
            ReadLink(cluster, rules);
            // The indices are checked against the points the geometry has now, so its control
            // points must have been read before its links.
            if (rules.keepInsideGeometry) {
                KeepClusterInside(*cluster, geometry->ControlPointCount());
            }
            // If making the skin fails, the next link tries again; clusters read until then stay
            // without a skin.
            if (skin == nullptr && !hadSkin && (skin = FbxSkin::Create(manager, "")) != nullptr) {
                (void)geometry->AttachDeformer(skin);
            }
            if (skin != nullptr) (void)skin->AttachCluster(cluster);
        }
        codec_.EndField();
    }
}

// ---------------------------------------------------------------------------
// Shapes

bool FbxDeformerFieldReader::ReadShapeGeometry(FbxShape* shape, bool withNormals) {
    // The index list sets the size of the shape: n indices make room for n points and, when
    // wanted, n normals. Entry j of each belongs to index j, not to point j of the base geometry.
    if (codec_.BeginField("Indexes")) {
        const FbxFieldNumbers<std::int32_t> values(codec_);
        const int n = values.Count();
        if (shape->ResizeControlPointIndices(n) && n > 0) {
            std::memcpy(shape->ControlPointIndices(), values.Data(), sizeof(std::int32_t) * n);
        }
        (void)shape->AllocateControlPoints(n);
        if (withNormals) shape->PrepareNormals(n, FbxLayerChannel::kByControlPoint);
        codec_.EndField();
    }
    if (codec_.BeginField("Vertices")) {
        const FbxFieldNumbers<double> values(codec_);
        // No more points than the shape's indices made room for.
        FbxCopyCoordinates(shape->ControlPoints(), values.Data(),
                           std::min(values.Count() / 3, shape->ControlPointCount()));
        codec_.EndField();
    }
    if (withNormals && codec_.BeginField("Normals")) {
        const FbxFieldNumbers<double> values(codec_);
        FbxNormalChannel* normals = ShapeNormalChannel(shape);
        if (normals != nullptr) {
            FbxChannelArray& direct = normals->DirectArray();
            // Three values make one normal, so 7 values give 2 and the last one is dropped.
            // Normals past the room made for the indices are dropped too.
            for (int i = 0; i < values.Count() / 3 && i < direct.Count(); ++i) {
                // The element is read before it is written so that its fourth component is kept.
                FbxVec4 normal = direct.ElementAsVec4(i);
                normal[0] = values[3 * i];
                normal[1] = values[3 * i + 1];
                normal[2] = values[3 * i + 2];
                direct.StoreVec4At(i, normal);
            }
        }
        codec_.EndField();
    }
    return true;
}

// Turns each Shape field into a shape and a channel that holds it at 100, with all channels in one
// blend shape. With finishAfterFailure, a shape that cannot be made ends the loop and returns
// false, but what was read is still finished; a channel that cannot be made only costs its own
// shape. Without it, either failure returns at once.
bool FbxDeformerFieldReader::ReadShapes(FbxObjectManager* manager, FbxObject* container,
                                        FbxGeometry* geometry, const ShapeRules& rules) {
    // A named blend shape without a channel would go again: none is made
    // for a block without shapes.
    const bool named = rules.naming == ShapeRules::kEverything;
    const bool withNormals =
        rules.normals == ShapeRules::kEveryShapeNormals ||
        (rules.normals == ShapeRules::kMeshNormals &&
         geometry->AttributeKind() == FbxAttributeKind::kMesh);
    if (named && codec_.FieldInstanceCount("Shape") == 0) return true;
    FbxBlendShape* blendShape = Make<FbxBlendShape>(manager, container, "");
    if (blendShape == nullptr) return false;
    (void)geometry->AttachDeformer(blendShape);
    FbxCharString blendShapeName;
    bool result = true;
    for (int i = 0; codec_.BeginField("Shape"); ++i) {
        const FbxCharString name =
            WithoutPrefix(codec_.RemainingValueCount() > 0 ? codec_.ReadNextString() : "");
        FbxCharString channelName = name;
        if (named) {
            // Splits at the last dot: "Face.Brow.Up" names the channel "Up" and, for the first
            // shape, the blend shape "Face.Brow". A name without a dot goes to the channel whole,
            // and if it is the first one the blend shape's name stays empty.
            const char* dot = std::strrchr(name.Text(), '.');
            if (dot != nullptr) {
                channelName = FbxCharString(dot + 1);
                if (i == 0) blendShapeName = name.Head(static_cast<int>(dot - name.Text()));
            }
        }
        FbxShape* shape = Make<FbxShape>(manager, container, name.Text());
        if (shape == nullptr) {
            codec_.EndField();
            if (!rules.finishAfterFailure) return false;
            result = false;
            break;
        }
        bool refused = false;
        // A Shape field without a block still gets its channel below, with no geometry read into
        // the shape.
        if (codec_.EnterBlock()) {
            (void)ReadShapeGeometry(shape, withNormals);
            if (rules.expandNow) {
                // The limit is charged before anything is copied, so a refused shape costs no
                // expansion. The refusal is only noted here, because the block and the field must
                // be closed before the loop goes on.
                refused = !TakeShapeExpansion(codec_, *geometry, withNormals);
                if (!refused) ExpandShape(*shape, *geometry, withNormals);
            }
            codec_.EndBlock();
        }
        // A refusal does not end the loop or change the result; it shows in the codec's status.
        // Later shapes are charged on their own.
        if (refused) {
            codec_.EndField();
            shape->Dispose();
            ReportRefusedShapes(codec_.Status());
            continue;
        }
        FbxBlendShapeChannel* channel =
            Make<FbxBlendShapeChannel>(manager, container, channelName.Text());
        codec_.EndField();
        if (channel == nullptr) {
            shape->Dispose();
            if (!rules.finishAfterFailure) return false;
            continue;
        }
        (void)blendShape->AttachChannel(channel);
        // A channel that could not take its shape is of no use, so both are disposed.
        if (!channel->AttachTargetShape(shape, 100.0)) {
            channel->Dispose();
            shape->Dispose();
        }
    }
    // Under the other naming rules the blend shape keeps its empty name and stays even without
    // channels.
    if (!named) return result;
    blendShape->Rename(blendShapeName.Text());
    if (blendShape->ChannelCount() == 0) blendShape->Dispose();
    return result;
}

// Finds or makes the normals of layer 0 and sets them to one direct value per control point. An
// existing channel is reused, which lets ExpandShape find the offsets that ReadShapeGeometry
// stored through it. Null when the layer or the channel cannot be had.
FbxNormalChannel* FbxDeformerFieldReader::ShapeNormalChannel(FbxGeometryBase* shape) {
    if (shape->LayerCount() == 0) (void)shape->AppendLayer();
    FbxGeometryLayer* layer = shape->Layer(0);
    if (layer == nullptr) return nullptr;
    FbxNormalChannel* normals = layer->NormalChannel();
    if (normals == nullptr) {
        normals = FbxLayerChannel::CreateNormal(shape, "");
        if (normals == nullptr) return nullptr;
        layer->SetNormalChannel(normals);
    }
    normals->SetMapping(FbxLayerChannel::kByControlPoint);
    normals->SetReference(FbxLayerChannel::kDirect);
    return normals;
}

// Charges the codec for the copies ExpandShape is about to make, and must follow the same
// conditions as that method. A mesh with 1000 points and 4000 normals costs 5000 times the size of
// an FbxVec4, or 1000 times without normals. The counts are widened to 64 bits before they are
// added and multiplied, so the sum does not overflow an int.
bool FbxDeformerFieldReader::TakeShapeExpansion(FbxFileCodec& codec, FbxGeometry& geometry,
                                                bool withNormals) {
    std::uint64_t copies = static_cast<std::uint64_t>(std::max(geometry.ControlPointCount(), 0));
    if (withNormals && geometry.AttributeKind() == FbxAttributeKind::kMesh) {
        const FbxGeometryLayer* layer = geometry.Layer(0);
        FbxNormalChannel* normals = layer != nullptr ? layer->NormalChannel() : nullptr;
        if (normals != nullptr) {
            copies += static_cast<std::uint64_t>(std::max(normals->DirectArray().Count(), 0));
        }
    }
    return codec.TakeExpansionBytes(copies * sizeof(FbxVec4));
}

void FbxDeformerFieldReader::ReportRefusedShapes(FbxResult* status) {
    if (status == nullptr) return;
    status->SetCodeFormatted(FbxResult::kUnknownError, "%s",
                             "Shape expansion limit reached: shapes past it were refused");
}

// Replaces the shape's sparse offsets by a full copy of the base points with the offsets added. If
// index 2 has the offset (0, 1, 0) and base point 2 is (3, 4, 0), point 2 of the shape becomes (3,
// 5, 0). The index list is not changed.
void FbxDeformerFieldReader::ExpandShape(FbxShape& shape, FbxGeometry& geometry,
                                         bool withNormals) {
    const int n = shape.ControlPointIndexCount();
    FbxDynArray<FbxVec4> offsets;
    FbxDynArray<std::int32_t> indices;
    if (!offsets.Resize(n) || !indices.Resize(n)) return;
    // The offsets are saved first because the base points are about to be written over them in the
    // shape's own array.
    for (int j = 0; j < n; ++j) offsets[j] = shape.ControlPointAt(j);
    if (n > 0)
        std::copy(shape.ControlPointIndices(), shape.ControlPointIndices() + n, indices.Data());

    const int points = geometry.ControlPointCount();
    // When the geometry is the shape itself there is nothing to copy, and the offsets are added to
    // the points it already has.
    if (&geometry != static_cast<FbxGeometryBase*>(&shape)) {
        if (!shape.AllocateControlPoints(points)) return;
        if (points > 0)
            std::copy(geometry.ControlPoints(), geometry.ControlPoints() + points,
                      shape.ControlPoints());
    }
    // An index outside the base geometry's points moves nothing.
    const auto inside = [points](std::int32_t index) { return index >= 0 && index < points; };
    for (int j = 0; j < n; ++j) {
        if (!inside(indices[j])) continue;
        // The point is read back from the shape each time, so offsets that share an index add up.
        // Only the first three components move.
        FbxVec4 point = shape.ControlPointAt(indices[j]);
        for (int a = 0; a < 3; ++a) point[a] += offsets[j][a];
        shape.StoreControlPoint(point, indices[j]);
    }
    if (!withNormals || geometry.AttributeKind() != FbxAttributeKind::kMesh) return;

    FbxNormalChannel* normals = ShapeNormalChannel(&shape);
    if (normals == nullptr) return;
    FbxChannelArray& direct = normals->DirectArray();
    // Count and offsets are taken before the base normals replace them in the same array.
    const int normalOffsetCount = std::max(direct.Count(), 0);
    FbxDynArray<FbxVec4> normalOffsets;
    if (!normalOffsets.Resize(normalOffsetCount)) return;
    for (int j = 0; j < normalOffsetCount; ++j) normalOffsets[j] = direct.ElementAsVec4(j);
    const FbxGeometryLayer* baseLayer = geometry.Layer(0);
    if (FbxNormalChannel* base = baseLayer != nullptr ? baseLayer->NormalChannel() : nullptr) {
        (void)direct.AssignVec4(base->DirectArray());
    } else {
        // Without base normals the array ends up empty, the count below is 0 and no normal offset
        // is applied.
        direct.Clear();
    }
    const int count = direct.Count();
    for (int j = 0; j < n && j < normalOffsetCount; ++j) {
        // The array can hold fewer normals than the geometry has points, so an index that is valid
        // for the points is checked again here.
        if (!inside(indices[j]) || indices[j] >= count) continue;
        FbxVec4 normal = direct.ElementAsVec4(indices[j]);
        for (int a = 0; a < 3; ++a) normal[a] += normalOffsets[j][a];
        direct.StoreVec4At(indices[j], normal);
    }
}

}  // namespace rezida
