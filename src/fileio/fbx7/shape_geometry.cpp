// Blend shape targets ("Geometry" records of subtype "Shape") and the two
// older ways a geometry block carries its own deformation: "Shape" fields,
// which become a blend shape with one channel per shape, and "Link" fields,
// which become the clusters of a skin of the geometry.
#include <algorithm>
#include <cstring>

#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/affine_matrix.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/layers/geometry_layer.h"
#include "object/object.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

}  // namespace

// ---------------------------------------------------------------------------
// Matrices and weights shared with the deformer records

bool FbxReaderV7State::ReadMatrixField(const char* name, FbxAffine4& matrix) {
    matrix.ResetToIdentity();
    if (!codec_->BeginField(name)) return false;
    int n = 0;
    const double* values = codec_->ReadNextDoubleArray(&n);
    // Fewer than sixteen values leave the rest of the matrix at zero.
    double* out = matrix.Data();
    for (int i = 0; i < 16; ++i) out[i] = i < n ? values[i] : 0.0;
    codec_->EndField();
    return true;
}

FbxAffine4 FbxReaderV7State::MatrixProduct(const FbxAffine4& a, const FbxAffine4& b) {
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

void FbxReaderV7State::ReadDoubleArrayInto(int n, double* out) {
    int count = 0;
    const double* values = codec_->ReadNextDoubleArray(&count);
    for (int i = 0; i < n; ++i) out[i] = i < count ? values[i] : 0.0;
}

void FbxReaderV7State::ReadClusterFields(FbxCluster* cluster, bool legacy) {
    cluster->StoreLinkMode(FbxCluster::kNormalize);
    if (codec_->BeginField("Mode")) {
        // Deformer records name the mode in any letter case, older links
        // exactly.
        FbxCharString mode(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
        if (!legacy) mode = mode.LowerCopy();
        if (mode.EqualsText(legacy ? "Additive" : "additive")) {
            cluster->StoreLinkMode(FbxCluster::kAdditive);
        } else if (mode.EqualsText(legacy ? "Total1" : "total1")) {
            cluster->StoreLinkMode(FbxCluster::kTotalOne);
        }
        codec_->EndField();
    }
    if (codec_->BeginField("UserData")) {
        const FbxCharString id(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
        const FbxCharString data(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
        cluster->SetUserStrings(id.Text(), data.Text());
        codec_->EndField();
    }
    int n = 0;
    if (codec_->BeginField("Indexes")) {
        // Older blocks write one value per index, newer ones an array.
        const bool runs =
            legacy && codec_->NextValueType() != 'a' && codec_->NextValueType() != 'i';
        int count = 0;
        const std::int32_t* values = runs ? nullptr : codec_->ReadNextIntArray(&count);
        if (runs) count = codec_->RemainingValueCount();
        if (cluster->SetControlPointCount(count)) {
            n = count;
            std::int32_t* indices = cluster->ControlPointIndices();
            for (int i = 0; i < n; ++i) indices[i] = runs ? codec_->ReadNextInt() : values[i];
        }
        codec_->EndField();
    }
    if (n > 0 && codec_->BeginField("Weights")) {
        double* weights = cluster->ControlPointWeights();
        const int held = std::min(n, cluster->ControlPointWeightCount());
        const bool runs =
            legacy && codec_->NextValueType() != 'a' && codec_->NextValueType() != 'd';
        if (runs) {
            // No more weights than the field holds; the others stay 0.
            const int count = std::min(held, codec_->RemainingValueCount());
            for (int i = 0; i < count; ++i) weights[i] = codec_->ReadNextDouble();
        } else {
            ReadDoubleArrayInto(held, weights);
        }
        codec_->EndField();
    }
}

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV7State::ReadShape(FbxObject* object) {
    auto* shape = dynamic_cast<FbxShape*>(object);
    if (shape == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadLegacyShapeGeometry(shape);
    return ReadPropertiesWithProgress(shape);
}

bool FbxReaderV7State::ReadLegacyShapeGeometry(FbxShape* shape) {
    if (codec_->BeginField("Indexes")) {
        int n = 0;
        const std::int32_t* values = codec_->ReadNextIntArray(&n);
        if (shape->ResizeControlPointIndices(n) && n > 0) {
            std::memcpy(shape->ControlPointIndices(), values, sizeof(std::int32_t) * n);
        }
        (void)shape->AllocateControlPoints(n);
        shape->PrepareNormals(n, FbxLayerChannel::kByControlPoint);
        codec_->EndField();
    }
    if (codec_->BeginField("Vertices")) {
        int m = 0;
        const double* values = codec_->ReadNextDoubleArray(&m);
        // No more points than the shape's indices made room for.
        CopyCoordinates(shape->ControlPoints(), values,
                        std::min(m / 3, shape->ControlPointCount()));
        codec_->EndField();
    }
    if (codec_->BeginField("Normals")) {
        int m = 0;
        const double* values = codec_->ReadNextDoubleArray(&m);
        FbxNormalChannel* normals = ShapeNormalChannel(shape);
        if (normals != nullptr) {
            FbxChannelArray& direct = normals->DirectArray();
            for (int i = 0; i < m / 3 && i < direct.Count(); ++i) {
                FbxVec4 normal = direct.ElementAsVec4(i);
                normal[0] = values[3 * i];
                normal[1] = values[3 * i + 1];
                normal[2] = values[3 * i + 2];
                direct.StoreVec4At(i, normal);
            }
        }
        codec_->EndField();
    }
    return true;
}

FbxNormalChannel* FbxReaderV7State::ShapeNormalChannel(FbxGeometryBase* shape) {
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

bool FbxReaderV7State::ReadLegacyShapes(FbxGeometry* geometry) {
    if (!BoolOption(kShapeOption, true) || codec_->FieldInstanceCount("Shape") == 0) return true;
    FbxBlendShape* blendShape = scene_ != nullptr ? FbxBlendShape::CreateIn(scene_, "") : nullptr;
    if (blendShape == nullptr) return false;
    (void)geometry->AttachDeformer(blendShape);
    FbxCharString blendShapeName;
    bool result = true;
    for (int i = 0; codec_->BeginField("Shape"); ++i) {
        const FbxCharString name(FbxObject::DropTypePrefixText(
            codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : ""));
        // "Head.Smile" is the channel "Smile" of the blend shape "Head".
        FbxCharString channelName = name;
        const char* dot = std::strrchr(name.Text(), '.');
        if (dot != nullptr) {
            channelName = FbxCharString(dot + 1);
            if (i == 0) blendShapeName = name.Head(static_cast<int>(dot - name.Text()));
        }
        FbxShape* shape = FbxShape::CreateIn(scene_, name.Text());
        if (shape == nullptr) {
            codec_->EndField();
            result = false;
            break;
        }
        if (codec_->EnterBlock()) {
            (void)ReadLegacyShapeGeometry(shape);
            codec_->EndBlock();
        }
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateIn(scene_, channelName.Text());
        if (channel != nullptr) (void)blendShape->AttachChannel(channel);
        if (channel == nullptr || !channel->AttachTargetShape(shape, 100.0)) {
            if (channel != nullptr) channel->Dispose();
            shape->Dispose();
        }
        codec_->EndField();
    }
    blendShape->Rename(blendShapeName.Text());
    if (blendShape->ChannelCount() == 0) blendShape->Dispose();
    return result;
}

// ---------------------------------------------------------------------------
// Older links

bool FbxReaderV7State::ReadLegacyLinks(FbxGeometry* geometry) {
    if (!BoolOption(kLinkOption, true)) return true;
    FbxSkin* skin = nullptr;
    while (codec_->BeginField("Link")) {
        FbxCluster* cluster = FbxCluster::Create(manager_, "");
        if (cluster != nullptr) {
            (void)ReadLegacyCluster(cluster);
            // Clusters join the geometry's skin; one is made for the first
            // link when the geometry has none.
            if (skin == nullptr) {
                skin = dynamic_cast<FbxSkin*>(geometry->Deformer(0, FbxDeformer::kSkin));
            }
            if (skin == nullptr && (skin = FbxSkin::Create(manager_, "")) != nullptr) {
                (void)geometry->AttachDeformer(skin);
            }
            if (skin == nullptr || !skin->AttachCluster(cluster)) cluster->Dispose();
        }
        codec_->EndField();
    }
    return true;
}

void FbxReaderV7State::ReadGeometryExtras(FbxGeometry* geometry) {
    ReadLayers(geometry);
    (void)ReadLegacyLinks(geometry);
    (void)ReadLegacyShapes(geometry);
}

bool FbxReaderV7State::ReadLegacyCluster(FbxCluster* cluster) {
    (void)cluster->StoreLinkName(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
    if (!codec_->EnterBlock()) return true;
    ReadClusterFields(cluster, true);
    StoreClusterMatrices(cluster);
    codec_->EndBlock();
    return true;
}

void FbxReaderV7State::StoreClusterMatrices(FbxCluster* cluster) {
    FbxAffine4 transform;
    FbxAffine4 link;
    (void)ReadMatrixField("Transform", transform);
    (void)ReadMatrixField("TransformLink", link);
    // The bind matrices are stored relative to the link's: taken at read
    // time, before any bone is connected.
    cluster->StoreMeshMatrix(MatrixProduct(transform, link));
    cluster->StoreLinkMatrix(link);
    if (codec_->BeginField("AssociateModel")) {
        if (codec_->RemainingValueCount() > 0) {
            (void)cluster->StoreAssociateModelName(codec_->ReadNextString());
        }
        if (codec_->EnterBlock()) {
            FbxAffine4 associate;
            if (ReadMatrixField("Transform", associate)) {
                cluster->StoreAssociateMatrix(MatrixProduct(associate, link));
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    FbxAffine4 parent;
    if (ReadMatrixField("TransformParent", parent)) cluster->StoreParentMatrix(parent);
}

}  // namespace rezida
