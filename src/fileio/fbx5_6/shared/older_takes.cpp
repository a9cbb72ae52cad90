// Takes of FBX 5 and FBX 6 files, the parts both readers read alike.
#include "fileio/fbx5_6/shared/older_takes.h"

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_stack.h"
#include "animation/filters/curve_filter.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fields/take_files.h"
#include "foundation/containers/result.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"

namespace rezida {

bool FbxReadTakeSection(FbxFileCodec& codec, FbxDocument& document,
                        const FbxDynArray<FbxTakeRecord*>& takes, const FbxCharString& current,
                        bool (*readTake)(void* reader, FbxTakeRecord& take), void* reader) {
    if (!codec.BeginField("Takes")) return true;
    const FbxListedTakes listed(takes);
    bool result = true;
    if (codec.EnterBlock()) {
        const FbxTakeBatch batch(document);
        while (codec.BeginField("Take")) {
            FbxTakeRecord* take = listed.Find(FbxCharString(codec.ReadNextString()));
            if (take != nullptr && take->selected && codec.EnterBlock()) {
                if (readTake(reader, *take)) {
                    (void)document.SetTakeRecord(*take);
                } else {
                    result = false;
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
        codec.EndBlock();
    }
    codec.EndField();
    if (document.TakeRecordByName(current) != nullptr) {
        (void)document.activeAnimStackName.SetString(current);
    }
    return result;
}

FbxFileCodec* FbxOpenTakeContent(FbxFileCodec& codec, FbxFileCodec& takeFile) {
    if (!codec.BeginField("FileName")) return &codec;
    // The take's own file is followed only inside the folder of the file
    // being read.
    const FbxCharString path = FbxTakeFilePath(codec, codec.ReadNextString());
    codec.EndField();
    // A take file that is missing or unreadable only sends the reader to the
    // take's own block: its failure is no error of the import.
    if (!path.IsBlank() && takeFile.OpenFileBufferedForRead(path.Text()) &&
        (takeFile.CurrentSectionIndex() != -1 || takeFile.OpenFirstSection())) {
        return &takeFile;
    }
    return codec.IsVersion2OrLater() ? &codec : nullptr;
}

namespace {

// "TimeWarps" of the current block: `add(id, channel)` for the channel tree
// of each "TW" field, which `add` takes over.
template <typename Add>
void ReadTimeWarpChannels(FbxFileCodec& codec, Add&& add) {
    if (!codec.BeginField("TimeWarps")) return;
    if (codec.EnterBlock()) {
        (void)codec.ReadIntField("Version", 0);
        while (codec.BeginField("TW")) {
            const int id = codec.ReadNextInt();
            if (codec.EnterBlock()) {
                if (KFCurveChannel* channel = KFCurveChannel::ReadTree(codec, false, false)) {
                    add(id, channel);
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
        codec.EndBlock();
    }
    codec.EndField();
}

}  // namespace

void FbxReadTakeTimeWarps(FbxFileCodec& codec, KFCurveTimeWarpPairs& channels, FbxTimeWarpSet* set,
                          FbxScene* scene) {
    ReadTimeWarpChannels(codec, [&](int id, KFCurveChannel* channel) {
        FbxAddTakeTimeWarp(id, channel, channels, set, scene);
    });
}

void FbxReadTakeTimeWarpChannels(FbxFileCodec& codec, FbxTimeWarpSet* set) {
    ReadTimeWarpChannels(codec, [set](int id, KFCurveChannel* channel) {
        // The set holds the channel from now on and lets go of it when it is
        // freed; without a set nothing holds it.
        channel->Hold();
        if (set == nullptr || !set->channels.Insert(id, channel)) KFCurveChannel::Release(channel);
    });
}

void FbxAddTakeTimeWarp(int id, KFCurveChannel* channel, KFCurveTimeWarpPairs& channels,
                        FbxTimeWarpSet* set, FbxScene* scene) {
    // The reader holds the channel until the take ends, whatever binds it
    // meanwhile.
    channel->Hold();
    if (!channels.Insert(id, channel)) {
        KFCurveChannel::Release(channel);
        return;
    }
    FbxAnimCurve* curve = FbxAnimCurve::CreateIn(scene, channel->Name());
    if (curve == nullptr) return;
    if (set == nullptr || !set->warps.Insert(id, curve)) {
        curve->Dispose();
        return;
    }
    if (auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve); keyed && channel->Curve()) {
        keyed->ReplaceKFCurve(channel->Curve());
        (void)channel->SetCurve(nullptr, false);
    }
}

void FbxReleaseTakeTimeWarps(KFCurveTimeWarpPairs& channels) {
    for (int i = 0; i < channels.Count(); ++i) {
        // A channel that handed its key curve to the scene was unbound from
        // it then; one whose curve found no taker (the scene's curve or the
        // set's entry could not be made) still owns it and frees it with
        // itself.
        KFCurveChannel::Release(channels.ItemAt(i));
    }
    channels.Clear();
}

void FbxShiftNodeCurves(FbxScene& scene, FbxAnimStack* stack, FbxTimeValue shift) {
    FbxCurveFilterTimeShiftScale filter;
    filter.SetShift(shift);
    FbxDynArray<FbxAnimCurve*> curves;
    const FbxPropertyRef root = scene.RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        auto* node = dynamic_cast<FbxNode*>(root.SourceObjectAt(i));
        if (node == nullptr) continue;
        FbxAnimCurveNode::CollectObjectCurves(node, stack, curves);
        (void)filter.ApplyCurves(curves.Data(), curves.Count(), nullptr);
        (void)curves.Resize(0);
    }
}

// Older-layout files animate the shapes of a NURBS or patch under the
// property named like the shape followed by " (Shape)"; when the property
// named like the shape itself is animated too, the curves move onto it
// and the older curve node goes. Meshes are left as read.
void FbxConvertShapeAnimation(FbxGeometry& geometry, FbxAnimLayer* layer) {
    if (layer == nullptr || geometry.NodeCount() == 0 || dynamic_cast<FbxMesh*>(&geometry)) {
        return;
    }
    const int blendShapes = geometry.DeformerCount(FbxDeformer::kBlendShape);
    for (int b = 0; b < blendShapes; ++b) {
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(geometry.Deformer(b, FbxDeformer::kBlendShape));
        for (int c = 0; blendShape != nullptr && c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->Channel(c);
            for (int t = 0; channel != nullptr && t < channel->TargetShapeCount(); ++t) {
                const FbxShape* shape = channel->TargetShape(t);
                if (shape == nullptr) continue;
                FbxAnimCurveNode* target =
                    geometry.PropertyByName(shape->NameText(), true).AnimCurveNodeIn(layer, false);
                FbxCharString older(shape->NameText());
                (void)older.AppendText(" (Shape)");
                FbxAnimCurveNode* source =
                    geometry.PropertyByName(older.Text(), true).AnimCurveNodeIn(layer, false);
                if (target == nullptr || source == nullptr || source == target ||
                    source->ChannelCount() != target->ChannelCount()) {
                    continue;
                }
                for (int k = 0; k < source->ChannelCount(); ++k) {
                    source->MoveChannelCurvesTo(*target, k);
                }
                source->Dispose();
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Take stacks by name

void FbxTakeStackIndex::Build(FbxScene& scene) {
    Clear();
    const FbxPropertyRef root = scene.RootProperty();
    const FbxObjectCriterion isStack = FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId());
    const int count = root.CountSourceObjectsMatching(isStack);
    for (int i = 0; i < count; ++i) {
        auto* stack = dynamic_cast<FbxAnimStack*>(root.SourceObjectMatchingAt(isStack, i));
        // An earlier stack of the same name stays the one found.
        if (stack != nullptr && stacks_.FindOrInsert(stack->NameText(), stack).node == nullptr) {
            Clear();
            return;
        }
    }
    built_ = true;
}

void FbxTakeStackIndex::Clear() {
    stacks_.Clear();
    built_ = false;
}

FbxAnimStack* FbxTakeStackIndex::Find(FbxScene& scene, const char* name) const {
    if (!built_) {
        return dynamic_cast<FbxAnimStack*>(scene.RootProperty().SourceObjectByName(
            FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId()), name));
    }
    const auto* found = stacks_.Find(name);
    return found != nullptr ? found->Value() : nullptr;
}

void FbxTakeStackIndex::Add(FbxAnimStack* stack) {
    if (built_ && stack != nullptr && stacks_.FindOrInsert(stack->NameText(), stack).node == nullptr) {
        Clear();
    }
}

}  // namespace rezida
