// Scene and attribute triangulation: which attributes are converted, how the
// nodes move over to the new geometry, and what follows the geometry across
// (blend-shape channel animation) or goes with the old one.
#include "conversion/geometry_conversion.h"

#include <cmath>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The blend-shape channel property that holds the channel's weight.
constexpr const char* kDeformPercent = "DeformPercent";

// The sources of an object of one class of the table, in connection order.
int CountSourcesOfSlot(const FbxObject* object, FbxClassSlot slot) {
    FbxClassInfo* classId = FbxClassTable::Id(slot);
    // A null object or a slot without a class counts as zero sources. TransferGeometryLinks relies
    // on this: a null old blend shape gives it no channels to walk, so the shape's name is never
    // read.
    if (object == nullptr || classId == nullptr) return 0;
    return object->RootProperty().CountSourceObjectsOfClass(classId);
}

FbxObject* SourceOfSlotAt(const FbxObject* object, FbxClassSlot slot, int index) {
    FbxClassInfo* classId = FbxClassTable::Id(slot);
    // Null in gives null out, so the ChannelAt calls need no test of the blend shape they are
    // handed.
    if (object == nullptr || classId == nullptr) return nullptr;
    return object->RootProperty().SourceObjectOfClassAt(classId, index);
}

// The index runs over the geometry's blend shapes alone, the same numbering as DeformerCount with
// the blend-shape kind; a skin between two blend shapes does not shift it.
FbxObject* BlendShapeAt(const FbxGeometry* geometry, int index) {
    return geometry != nullptr ? geometry->Deformer(index, FbxDeformer::kBlendShape) : nullptr;
}

FbxObject* ChannelAt(const FbxObject* blendShape, int index) {
    return SourceOfSlotAt(blendShape, FbxClassSlot::BlendShapeChannel, index);
}

// A new object of a class of the table, connected to nothing.
FbxObject* MakeUnconnected(FbxObjectManager* manager, FbxClassSlot slot, const char* name) {
    FbxClassInfo* classId = FbxClassTable::Id(slot);
    // Callers must expect null: a missing manager or class makes nothing.
    if (manager == nullptr || classId == nullptr) return nullptr;
    return manager->MakeObject(classId, name, nullptr, nullptr);
}

// The curve of the channel's weight in the layer; made (with its curve
// node) when asked.
FbxAnimCurveKFCurve* WeightCurve(FbxObject* channel, FbxAnimLayer* layer, bool create) {
    if (channel == nullptr) return nullptr;
    const FbxPropertyRef weight = channel->PropertyByName(kDeformPercent);
    if (!weight.IsUsable()) return nullptr;
    // With `create` clear, a layer that does not animate the weight gives null and is left without
    // a curve node, so plain lookups do not add animation to the scene.
    FbxAnimCurveNode* node = weight.AnimCurveNodeIn(layer, create);
    if (node == nullptr) return nullptr;
    // The weight is a single number, so only the first curve of channel 0 is looked at.
    FbxAnimCurve* curve = node->CurveAt(0, 0);
    if (curve == nullptr && create) curve = node->CreateCurveAt(node->NameText(), 0);
    // A curve of another class ends up as null, just like a missing one, and the caller then
    // treats the layer as having no curve.
    return dynamic_cast<FbxAnimCurveKFCurve*>(curve);
}

// Calls `visit` with every layer of every animation stack of the scene, in
// connection order.
template <typename Visit>
void ForEachAnimLayer(FbxScene& scene, Visit&& visit) {
    for (int s = 0; s < scene.MemberCountOfSlot(FbxClassSlot::AnimStack); ++s) {
        auto* stack = dynamic_cast<FbxAnimStack*>(scene.MemberOfSlotAt(FbxClassSlot::AnimStack, s));
        if (stack == nullptr) continue;
        for (int l = 0; l < stack->LayerCount(); ++l) {
            // Null layers are dropped here, so `visit` may use its argument untested. A `return`
            // inside `visit` ends the work for that layer only; the walk goes on with the next.
            if (FbxAnimLayer* layer = stack->AnimLayerAt(l)) visit(layer);
        }
    }
}

// Sources that are not curve nodes are passed over. RemoveBlendShapes destroys the node it gets
// and asks again, so repeated calls work through all the nodes on the property, whichever layer
// they belong to.
FbxAnimCurveNode* FirstCurveNodeSource(const FbxPropertyRef& property) {
    const int count = property.CountSourceObjects();
    for (int i = 0; i < count; ++i) {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(property.SourceObjectAt(i));
        if (node != nullptr) return node;
    }
    return nullptr;
}

// Disconnects every curve of the node and destroys the node; with
// `destroyCurves` a curve that nothing else uses goes too.
void DestroyCurveNode(FbxAnimCurveNode* node, bool destroyCurves) {
    for (int channel = 0; channel < node->ChannelCount(); ++channel) {
        // The curves are collected before any is disconnected, because disconnecting changes the
        // channel's curve list and an index running over it would skip entries.
        FbxDynArray<FbxAnimCurve*> curves;
        for (int i = 0; i < node->CurveCount(channel); ++i) {
            FbxAnimCurve* curve = node->CurveAt(channel, i);
            if (curve != nullptr) (void)curves.Append(curve);
        }
        for (FbxAnimCurve* curve : curves) {
            (void)node->DisconnectFromChannel(curve, channel);
            // A curve still driving another curve node's channel (through a
            // property link) stays with it.
            const FbxPropertyRef root = curve->RootProperty();
            // The test comes after the disconnection, so this node's channel no longer counts
            // among the curve's users. One remaining destination object is tolerated, but a second
            // one, or any destination property, keeps the curve alive.
            if (destroyCurves && root.CountSourceObjects() == 0 &&
                root.CountDestinationObjects() <= 1 && root.CountDestinationProperties() == 0) {
                curve->Dispose();
            }
        }
    }
    // The node goes last, once its channels have been emptied; the loops above still read its
    // counts and curves.
    node->Dispose();
}

// The source meshes's polygon records, polygon vertices and control point
// count, kept by the mesh made from it.
void KeepTriangulationSource(const FbxMesh& source, FbxMesh& result) {
    // The result keeps either both arrays or neither, so a reader never meets polygon records
    // without the vertex list they index into.
    FbxMeshTriangulationSource& kept = result.TriangulationSource();
    auto* polygons = FbxNew<FbxDynArray<FbxMeshPolygon>>();
    auto* polygonVertices = FbxNew<FbxDynArray<std::int32_t>>();
    const int polygonCount = source.PolygonCount();
    const int vertexCount = source.PolygonVertexCount();
    // The order matters: the && chain reaches the Resize calls only after both arrays are known to
    // exist.
    bool ok = polygons != nullptr && polygonVertices != nullptr && polygons->Resize(polygonCount) &&
              polygonVertices->Resize(vertexCount);
    if (ok) {
        for (int p = 0; p < polygonCount; ++p) {
            (*polygons)[p] = FbxMeshPolygon{source.PolygonFirstVertex(p), source.PolygonSize(p),
                                            source.PolygonGroup(p)};
        }
        const std::int32_t* indices = source.PolygonVertexIndices();
        for (int i = 0; i < vertexCount; ++i) (*polygonVertices)[i] = indices[i];
    }
    // A failed allocation costs the record, not the triangulation: both pointers become null and
    // the new mesh stays usable without them.
    if (!ok) {
        FbxDelete(polygons);
        FbxDelete(polygonVertices);
        polygons = nullptr;
        polygonVertices = nullptr;
    }
    // The mesh owns these arrays, so the ones it held before are freed before their pointers are
    // overwritten.
    FbxDelete(kept.polygons);
    FbxDelete(kept.polygonVertices);
    kept.polygons = polygons;
    kept.polygonVertices = polygonVertices;
    // The count needs no memory and is stored even when the arrays could not be kept.
    kept.controlPointCount = source.ControlPointCount();
}

}  // namespace

bool FbxGeometryConversion::TriangulateScene(FbxScene* scene, bool replace, bool legacy) {
    // Without a `made` list no mesh is deferred; each one that needs cutting is converted during
    // the pass.
    return TriangulateSceneWith(scene, replace, legacy, nullptr);
}

bool FbxGeometryConversion::TriangulateSceneDeferred(
    FbxScene* scene, FbxDynArray<FbxSceneTriangulationMesh>& made) {
    return TriangulateSceneWith(scene, true, false, &made);
}

bool FbxGeometryConversion::TriangulateSceneWith(FbxScene* scene, bool replace, bool legacy,
                                                 FbxDynArray<FbxSceneTriangulationMesh>* made) {
    if (scene == nullptr) return false;
    // `destinations` is the number of objects using the attribute before the pass. Comparing it
    // with the count afterwards tells an attribute that lost a user from one that never had more.
    struct Gathered {
        FbxNodeAttribute* attribute;
        int destinations;
    };
    // Fixed before the first conversion: objects made on the way are not
    // visited.
    FbxDynArray<Gathered> gathered;
    const FbxPropertyRef root = scene->RootProperty();
    const int sources = root.CountSourceObjects();
    for (int i = 0; i < sources; ++i) {
        FbxNodeAttribute* attribute = FbxCastToNodeAttribute(root.SourceObjectAt(i));
        if (attribute == nullptr) continue;
        // Only a replacing pass compares the counts, so otherwise 0 is stored and not read again.
        const int destinations = replace ? attribute->RootProperty().CountDestinationObjects() : 0;
        // Running out of memory here returns before the first conversion, with the scene
        // untouched.
        if (!gathered.Append(Gathered{attribute, destinations})) return false;
    }
    bool all = true;
    for (const Gathered& item : gathered) {
        // One call appends at most one entry to `made`, so if the list grew, the entry at position
        // `before` belongs to this attribute.
        const int before = made != nullptr ? made->Count() : 0;
        FbxNodeAttribute* result = TriangulateAttributeWith(item.attribute, replace, legacy, made);
        if (result == nullptr) {
            // A failure is remembered but does not stop the pass; the remaining attributes are
            // still converted.
            all = false;
            continue;
        }
        // A mesh left for planning has lost no user.
        const bool deferred = made != nullptr && made->Count() > before && (*made)[before].deferred;
        // When replacing, a different result means the old attribute has already been disposed, so
        // `item.attribute` must not be touched beyond this point. Only an attribute that was
        // returned unchanged and not deferred goes on to the check below.
        if (!replace || result != item.attribute || deferred) continue;
        // An attribute left over from a geometry replaced earlier in the
        // pass (the target shape of a blend-shape channel that went away)
        // has lost a user and serves nothing now.
        const FbxPropertyRef attributeRoot = item.attribute->RootProperty();
        const int destinations = attributeRoot.CountDestinationObjects();
        // For example, a shape gathered with 2 destinations, the scene and a channel, has 1 left
        // once the channel is gone: 1 <= 1 and 1 < 2, so it is disposed. An attribute that had 1
        // from the start fails 1 < 1 and stays.
        if (attributeRoot.CountSourceObjects() == 0 && destinations <= 1 &&
            destinations < item.destinations) {
            item.attribute->Dispose();
        }
    }
    return all;
}

FbxNodeAttribute* FbxGeometryConversion::TriangulateAttribute(FbxNodeAttribute* attribute,
                                                              bool replace, bool legacy) {
    return TriangulateAttributeWith(attribute, replace, legacy, nullptr);
}

FbxNodeAttribute* FbxGeometryConversion::TriangulateAttributeWith(
    FbxNodeAttribute* attribute, bool replace, bool legacy,
    FbxDynArray<FbxSceneTriangulationMesh>* made) {
    if (attribute == nullptr) return nullptr;
    // Stays null when a conversion fails; the code after the switch depends on that to leave the
    // nodes and the old attribute alone.
    FbxGeometry* converted = nullptr;
    switch (attribute->AttributeKind()) {
        case FbxAttributeKind::kMesh: {
            FbxMesh* mesh = FbxCastToMesh(attribute);
            // A mesh that is already all triangles is returned as it is and gets no entry in
            // `made`.
            if (mesh == nullptr || mesh->AllTriangles()) return attribute;
            if (made != nullptr) {
                // Deferring returns before the link transfer and the node loop, so the mesh keeps
                // its nodes and blend shapes. If the entry cannot be stored, the null result makes
                // the pass report failure.
                return made->Append(FbxSceneTriangulationMesh{mesh, true}) ? attribute : nullptr;
            }
            FbxMesh* triangles = legacy ? TriangulateMeshLegacy(*mesh) : TriangulateMesh(*mesh);
            // This has to happen while the source is intact, since a replacing call disposes it
            // further down.
            if (triangles != nullptr) KeepTriangulationSource(*mesh, *triangles);
            converted = triangles;
            break;
        }
        case FbxAttributeKind::kNurbs:
            converted = NurbsToMesh(dynamic_cast<FbxNurbs*>(attribute));
            break;
        case FbxAttributeKind::kPatch:
            converted = PatchToMesh(dynamic_cast<FbxPatch*>(attribute));
            break;
        case FbxAttributeKind::kNurbsSurface: {
            // Through a NURBS of its own, which serves only this step.
            FbxNurbs* nurbs = NurbsSurfaceToNurbs(dynamic_cast<FbxNurbsSurface*>(attribute));
            converted = NurbsToMesh(nurbs);
            // The intermediate NURBS is disposed whether or not the tessellation succeeded.
            if (nurbs != nullptr) nurbs->Dispose();
            break;
        }
        default:
            // Attributes of other kinds, such as cameras or lights, need no conversion and count
            // as handled.
            return attribute;
    }
    auto* old = dynamic_cast<FbxGeometry*>(attribute);
    // The animation must be carried over before RemoveBlendShapes runs below, because that
    // destroys the old channels and curves it is read from.
    if (auto* scene = dynamic_cast<FbxScene*>(attribute->OwningScene())) {
        TransferGeometryLinks(scene, old, converted);
    }
    // On failure the function leaves here, before any node has been changed or anything disposed.
    if (converted == nullptr) return nullptr;

    // The users are copied first because detaching the attribute shortens the very list NodeAt
    // reads from.
    FbxDynArray<FbxNode*> nodes;
    for (int i = 0; i < attribute->NodeCount(); ++i) (void)nodes.Append(attribute->NodeAt(i));
    for (FbxNode* node : nodes) {
        if (replace) (void)node->DetachAttribute(attribute);
        (void)node->AddAttribute(converted);
        // The new geometry is taken to be the node's last attribute. On a node that held only the
        // old one, keeping it gives a count of 2 and index 1; replacing it gives a count of 1 and
        // index 0.
        node->Property(FbxNodeProperty::kDefaultAttributeIndex)
            .SetInteger(node->AttributeCount() - 1);
    }
    if (replace) {
        // The blend shapes are reached through the old geometry, so they have to go before it is
        // disposed.
        RemoveBlendShapes(old, true);
        attribute->Dispose();
    }
    if (made != nullptr) {
        auto* mesh = FbxCastToMesh(converted);
        // Entered with `deferred` clear: the list then tells a caller that this mesh already
        // consists of triangles and needs no planning.
        if (mesh != nullptr) (void)made->Append(FbxSceneTriangulationMesh{mesh, false});
    }
    return converted;
}

void FbxGeometryConversion::TransferGeometryLinks(FbxScene* scene, FbxGeometry* oldGeometry,
                                                  FbxGeometry* newGeometry) {
    // Without a new geometry there is nothing to carry anything over to.
    if (scene == nullptr || oldGeometry == nullptr || newGeometry == nullptr) return;
    const int blendShapes = oldGeometry->DeformerCount(FbxDeformer::kBlendShape);
    // Leaves early so that a geometry without blend shapes does not cost a walk over all the
    // animation layers.
    if (blendShapes == 0) return;
    ForEachAnimLayer(*scene, [&](FbxAnimLayer* layer) {
        // Old and new are paired purely by position: channel k of blend shape j goes to channel k
        // of blend shape j. The conversion that built the new geometry must therefore have kept
        // that order.
        for (int j = 0; j < blendShapes; ++j) {
            FbxObject* oldShape = BlendShapeAt(oldGeometry, j);
            const int channels = CountSourcesOfSlot(oldShape, FbxClassSlot::BlendShapeChannel);
            for (int k = 0; k < channels; ++k) {
                FbxObject* oldChannel = ChannelAt(oldShape, k);
                FbxObject* newShape = BlendShapeAt(newGeometry, j);
                const bool shapeFound = newShape != nullptr;
                if (!shapeFound) {
                    newShape = MakeUnconnected(manager_, FbxClassSlot::BlendShape,
                                               oldShape->NameText());
                }
                FbxObject* newChannel = ChannelAt(newShape, k);
                const bool channelFound = shapeFound && newChannel != nullptr;
                if (newChannel == nullptr) {
                    newChannel = MakeUnconnected(manager_, FbxClassSlot::BlendShapeChannel,
                                                 oldChannel->NameText());
                }
                // Looked up without creating, so the old channel gains no curve nodes on layers
                // that do not animate it.
                FbxAnimCurveKFCurve* oldCurve = WeightCurve(oldChannel, layer, false);
                if (oldCurve != nullptr) {
                    FbxAnimCurveKFCurve* newCurve =
                        channelFound ? WeightCurve(newChannel, layer, true) : nullptr;
                    // The keys are copied into a curve of the new channel's own, because the old
                    // curve may be destroyed together with the old blend shapes.
                    if (newCurve != nullptr) newCurve->CopyCurve(*oldCurve, true);
                } else if (newChannel != nullptr) {
                    // A layer without a curve passes on the channel's plain percentage instead.
                    // Repeating this on several layers stores the same number again.
                    const FbxPropertyRef from = oldChannel->PropertyByName(kDeformPercent);
                    const FbxPropertyRef to = newChannel->PropertyByName(kDeformPercent);
                    if (from.IsUsable() && to.IsUsable()) to.SetDouble(from.GetDouble());
                }
            }
        }
    });
}

void FbxGeometryConversion::MirrorWeightCurveNodes(FbxScene* scene, FbxObject* oldChannel,
                                                   FbxObject* newChannel) {
    if (scene == nullptr || oldChannel == nullptr || newChannel == nullptr) return;
    const FbxPropertyRef from = oldChannel->PropertyByName(kDeformPercent);
    const FbxPropertyRef to = newChannel->PropertyByName(kDeformPercent);
    if (!from.IsUsable() || !to.IsUsable()) return;
    ForEachAnimLayer(*scene, [&](FbxAnimLayer* layer) {
        FbxAnimCurveNode* source = from.AnimCurveNodeIn(layer, false);
        // Layers on which the old weight is not animated are skipped, so the new channel gets no
        // empty curve nodes there.
        if (source == nullptr) return;
        FbxAnimCurveNode* mirror = to.AnimCurveNodeIn(layer, true);
        // When both properties share one curve node there is nothing to mirror, and the loops
        // below would connect its curves to itself again.
        if (mirror == nullptr || mirror == source) return;
        // Only channels both nodes have are mirrored: with 3 on one side and 1 on the other, just
        // channel 0 is.
        const int channels = source->ChannelCount() < mirror->ChannelCount()
                                 ? source->ChannelCount()
                                 : mirror->ChannelCount();
        // The values are set before the test for curves, so a node without keyed curves still
        // hands over its numbers.
        for (int c = 0; c < channels; ++c) {
            (void)mirror->SetChannelValueAt(c, source->ChannelProperty(c).GetDouble());
        }
        // Unkeyed curves stay with the old channel alone.
        if (!source->HasCurves(false)) return;
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < source->CurveCount(c); ++i) {
                if (FbxAnimCurve* curve = source->CurveAt(c, i)) {
                    (void)mirror->ConnectCurveAt(curve, c, false);
                }
            }
        }
    });
}

void FbxGeometryConversion::RemoveBlendShapes(FbxGeometry* geometry, bool destroyCurves) {
    if (geometry == nullptr) return;
    // Index 0 is asked for every time because disposing a blend shape removes it from the geometry
    // and the next one moves up. The loop over the channels works the same way.
    while (FbxObject* blendShape = BlendShapeAt(geometry, 0)) {
        while (FbxObject* channel = ChannelAt(blendShape, 0)) {
            const FbxPropertyRef weight = channel->PropertyByName(kDeformPercent);
            // One weight can have a curve node on each of several layers, so this repeats until
            // none is left. Each round ends because DestroyCurveNode disposes the node, which
            // takes it off the property.
            while (weight.IsUsable()) {
                FbxAnimCurveNode* node = FirstCurveNodeSource(weight);
                if (node == nullptr) break;
                DestroyCurveNode(node, destroyCurves);
            }
            // The channel goes after its curve nodes, since they are found through its weight
            // property.
            channel->Dispose();
        }
        blendShape->Dispose();
    }
}

int FbxGeometryConversion::FindIntInRange(int key, int start, const int* values, int end) noexcept {
    if (values == nullptr) return -1;
    // A negative start is raised to 0, and an empty range gives -1. For example, key 4 in {4, 7,
    // 4} from start 1 to end 3 is found at position 2, counted from the beginning of the array and
    // not from `start`.
    for (int i = start < 0 ? 0 : start; i < end; ++i) {
        if (values[i] == key) return i;
    }
    return -1;
}

// The offset renumbers the edge ends for points appended behind others: with 100 points already in
// the destination, the source edge 2 to 5 becomes 102 to 105. The source's points must have been
// appended in their own order.
int FbxGeometryConversion::CopyEdges(const FbxMesh& source, FbxMesh& destination, int offset) {
    const int count = source.EdgeCount();
    for (int e = 0; e < count; ++e) {
        int start = -1;
        int end = -1;
        source.EdgeEnds(e, start, end);
        (void)destination.AppendEdgeBetween(start + offset, end + offset, false);
    }
    return count;
}

void FbxGeometryConversion::MappingFromClusters(const FbxDynArray<FbxCluster*>& clusters,
                                                FbxWeightedMappingTable& table) {
    // `i` is the position in the list and also the source index of the links. A null cluster adds
    // nothing but still uses up its number, so later clusters keep theirs.
    for (int i = 0; i < clusters.Count(); ++i) {
        const FbxCluster* cluster = clusters[i];
        if (cluster == nullptr) continue;
        // A weight array that trails its indices (a failed growth) gives
        // only the pairs it holds.
        int count = cluster->ControlPointIndexCount();
        // With 5 indices and 4 weights, for example, the first 4 pairs are used and the last index
        // is dropped.
        if (cluster->ControlPointWeightCount() < count) count = cluster->ControlPointWeightCount();
        const std::int32_t* indices = cluster->ControlPointIndices();
        const double* weights = cluster->ControlPointWeights();
        for (int k = 0; k < count; ++k) (void)table.AddMapping(i, indices[k], weights[k]);
    }
}

double FbxGeometryConversion::LastDestinationWeightSum(double value,
                                                       const FbxWeightedMappingTable& table) {
    const int count = table.SideCount(FbxWeightedMappingTable::kDestinationSide);
    // `value` is returned only when the destination side has no lists at all; an empty or missing
    // last list gives 0.
    if (count == 0) return value;
    double sum = 0.0;
    const FbxWeightedMappingTable::LinkList* links =
        table.ListAt(FbxWeightedMappingTable::kDestinationSide, count - 1);
    if (links != nullptr) {
        // Absolute values keep weights of opposite sign from cancelling: 0.5 and -0.25 sum to
        // 0.75, not 0.25.
        for (int k = 0; k < links->Count(); ++k) sum += std::fabs((*links)[k].weight);
    }
    return sum;
}

}  // namespace rezida
