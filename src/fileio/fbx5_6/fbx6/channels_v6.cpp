// The "Channel" fields of an object's take block in FBX 6 files: each names
// a property (or "Transform" for the three transform properties) and holds
// its channel tree, whose key curves move into the curve nodes of the
// take's stack, one layer per layer of the tree.
#include <cstring>

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/filters/curve_filter_key_reducer.h"
#include "animation/filters/kf_curve_filter_settings.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

namespace {

const char* TransformPropertyName(const char* channelName) {
    if (std::strcmp(channelName, "T") == 0) return "Lcl Translation";
    if (std::strcmp(channelName, "R") == 0) return "Lcl Rotation";
    if (std::strcmp(channelName, "S") == 0) return "Lcl Scaling";
    return channelName;
}

// The layer of the stack at the index, made ("Layer" and the index) in the
// scene of the object when the stack has none there.
FbxAnimLayer* StackLayerAt(FbxAnimStack& stack, int index, FbxObject* object) {
    if (FbxAnimLayer* layer = stack.AnimLayerAt(index)) return layer;
    FbxObject* scene = object != nullptr ? object->OwningScene() : nullptr;
    if (scene == nullptr) return nullptr;
    FbxCharString name("Layer");
    (void)name.Append(FbxCharString::FromInt(index));
    FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, name.Text());
    if (layer != nullptr) (void)stack.AddMember(layer);
    return layer;
}

}  // namespace

void FbxReaderV6::ReadChannels(FbxFileCodec& codec, FbxObject* object, FbxAnimStack* stack,
                               bool inTransform) {
    if (object == nullptr) return;
    // The object's names are indexed once for all its channels (the
    // transform block's included) rather than once per channel.
    const FbxPropertyRef root = object->RootProperty();
    if (!inTransform) root.BeginCreate();
    while (codec.BeginField("Channel")) {
        const FbxCharString name(codec.ReadNextString());
        if (name.EqualsText("Transform")) {
            // A transform block inside another one names nothing new: only
            // one level is read.
            if (!inTransform && codec.EnterBlock()) {
                ReadChannels(codec, object, stack, true);
                codec.EndBlock();
            }
        } else {
            const char* propertyName = inTransform ? TransformPropertyName(name.Text()) : name.Text();
            FbxPropertyRef property = object->PropertyByName(propertyName, true);
            if (!property.IsUsable()) {
                auto* node = dynamic_cast<FbxNode*>(object);
                FbxNodeAttribute* attribute = node != nullptr ? node->NodeAttribute() : nullptr;
                if (attribute != nullptr) property = attribute->PropertyByName(propertyName, true);
            }
            ReadPropertyChannel(codec, property, stack);
        }
        codec.EndField();
    }
    if (!inTransform) root.EndCreate();
}

void FbxReaderV6::ReadPropertyChannel(FbxFileCodec& codec, const FbxPropertyRef& property,
                                      FbxAnimStack* stack) {
    if (!property.IsUsable() || stack == nullptr) return;
    FbxAnimCurveNode* node = property.AnimCurveNodeIn(stack->AnimLayerAt(0), true);
    if (node == nullptr || node->ChannelCount() == 0) return;
    FbxDynArray<KFCurve*> slots;
    // The mirror is the caller's while curves are connected to the node.
    KFCurveChannel* mirror = node->TakeCurveChannel();
    if (mirror == nullptr) return;
    mirror->ReadBlock(codec, false, true, false);
    ChannelToCurveNode(slots, mirror, node->ChannelCount(), node);
    int index = 1;
    for (KFCurveChannel* layer = mirror->NextLayer(); layer != nullptr;
         layer = layer->NextLayer(), ++index) {
        FbxAnimLayer* animLayer = StackLayerAt(*stack, index, property.OwnerObject());
        FbxAnimCurveNode* layerNode = property.AnimCurveNodeIn(animLayer, true);
        if (layerNode != nullptr && layerNode->ChannelCount() > 0) {
            ChannelToCurveNode(slots, layer, layerNode->ChannelCount(), layerNode);
        }
    }
    node->DisposeTakenCurveChannel(mirror);
}

void FbxReaderV6::ChannelToCurveNode(FbxDynArray<KFCurve*>& slots, KFCurveChannel* channel,
                                     int count, FbxAnimCurveNode* node) {
    if (channel == nullptr || node == nullptr) return;
    const int children = channel->ChildCount();
    if (count != 1 && count >= children) count = children;
    if (count <= 0 || !slots.Resize(count)) return;
    for (int i = 0; i < count; ++i) {
        slots[i] = count == 1 ? channel->Curve() : channel->Child(i)->Curve();
    }
    // The take's time-warp curve of the channel's warp drives the node.
    if (KFCurveChannel* warp = channel->TimeWarp(); warp != nullptr && takeTimeWarps_ != nullptr) {
        for (int e = 0; e < timeWarps_.Count(); ++e) {
            int id = 0;
            if (timeWarps_.ItemAt(e, &id) != warp) continue;
            if (FbxObject* curve = takeTimeWarps_->warps.Find(id)) {
                (void)node->RootProperty().LinkSourceObject(curve, 0);
            }
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        KFCurve* slot = slots[i];
        (void)node->SetChannelValueAt(
            i, static_cast<double>(slot != nullptr ? slot->DefaultValue() : 0.0f));
        FbxAnimCurve* curve = node->CurveAt(i, 0);
        bool made = false;
        if (curve == nullptr && slot != nullptr && slot->KeyCount() > 0) {
            curve = node->CreateCurveAt(node->NameText(), i);
            made = true;
        }
        if (curve == nullptr) continue;
        if (auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve); keyed != nullptr && slot) {
            keyed->ReplaceKFCurve(slot);
            (void)(count == 1 ? channel : channel->Child(i))->SetCurve(nullptr, false);
            node->ClearInternalCurveFlag(i);
            // Other nodes driven by the same curve no longer own its key
            // curve in their mirrors either.
            const FbxPropertyRef curveRoot = keyed->RootProperty();
            for (int d = 0; !made && d < curveRoot.CountDestinationProperties(); ++d) {
                const FbxPropertyRef target = curveRoot.DestinationPropertyAt(d);
                auto* other = dynamic_cast<FbxAnimCurveNode*>(target.OwnerObject());
                if (other == nullptr || other == node) continue;
                for (int k = 0; k < other->ChannelCount(); ++k) {
                    if (other->ChannelProperty(k) == target) other->ClearInternalCurveFlag(k);
                }
            }
        }
        if (slot != nullptr) {
            curve->preExtrapolation = slot->PreExtrapolation();
            curve->preExtrapolationCount = slot->PreExtrapolationCount();
            curve->postExtrapolation = slot->PostExtrapolation();
            curve->postExtrapolationCount = slot->PostExtrapolationCount();
        }
    }
}

// The layers and time warp of each animated property of the object baked
// into its curves in the layer.
void FbxMergeAnimationLayers(FbxObject* object, FbxAnimLayer* layer) {
    if (object == nullptr || layer == nullptr) return;
    const FbxPropertyRef root = object->RootProperty();
    root.BeginCreate();
    for (FbxPropertyRef property = object->FirstProperty(); property.IsUsable();
         property = object->NextProperty(property)) {
        FbxAnimCurveNode* node = property.AnimCurveNodeIn(layer, false);
        KFCurveChannel* mirror = node != nullptr ? node->BuildCurveChannel(false) : nullptr;
        if (mirror == nullptr || mirror->NextLayer() == nullptr) continue;
        FbxMergeChannelLayers(mirror, mirror->TimeWarp());
        KFCurveFilterDriver::ApplyRotationFilter(*mirror, FbxTimeValue(kEarliestTime),
                                                 FbxTimeValue(kLatestTime));
        if (KFCurveFilterSettings::ApplyKeyReducer()) {
            FbxCurveFilterConstantKeyReducer reducer;
            (void)reducer.ApplyNode(node, nullptr);
        }
    }
    root.EndCreate();
}

void FbxMergeChannelLayers(KFCurveChannel* channel, KFCurveChannel* timeWarp) {
    if (channel == nullptr) return;
    FbxTimeValue start(kLatestTime);
    FbxTimeValue stop(kEarliestTime);
    (void)(timeWarp != nullptr ? timeWarp : channel)->ExtendKeyRange(start, stop);
    (void)KFCurveChannel::MergeLayers(*channel, nullptr, 0,
                                      KFCurveChannel::kMergeReplaceLayerCurves, start, stop,
                                      KFCurveFilterSettings::ResamplePeriod(), nullptr, nullptr,
                                      true, nullptr);
}

}  // namespace rezida
