/*
 * Keeps an animation stack's description, time spans and layers, and merges its layers into one.
 * The spans live in four time properties, and the layers are found through the stack's source
 * connections rather than a list of its own. BakeLayers runs in phases: it samples blended values
 * through the evaluator, keys them into new curve nodes in the base layer, and only then disposes
 * of the old nodes and the upper layers. Meanwhile this stack is the scene's active one, and the
 * previous one is put back at the end.
 */
#include "animation/eval/anim_stack.h"

#include <algorithm>

#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

FbxPropertyRef BuildTime(FbxObject& object, const char* name, bool forceSet) {
    const FbxTimeValue zero;
    return FbxBuildProperty(object, "Time", name, forceSet, 0, &zero, FbxValueKind::kTime);
}

// A failed read gives time 0, whatever the read may have left in the local.
FbxTimeValue ReadTime(const FbxPropertyRef& property) {
    FbxTimeValue value;
    if (!property.ReadValue(&value, FbxValueKind::kTime)) return FbxTimeValue();
    return value;
}

void WriteTime(const FbxPropertyRef& property, FbxTimeValue value) {
    (void)property.WriteValue(&value, FbxValueKind::kTime, true);
}

// LayerCount and AnimLayerAt share this criterion, so that an index below the count refers to the
// same sequence of layers.
FbxObjectCriterion LayerCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxAnimLayer::StaticClassId());
}

}  // namespace

FbxClassInfo* FbxAnimStack::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimStack);
}

FbxClassInfo* FbxAnimStack::ClassIdOf() const { return StaticClassId(); }

FbxAnimStack* FbxAnimStack::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimStack>(manager, name);
}

FbxAnimStack* FbxAnimStack::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimStack>(container, name);
}

void FbxAnimStack::BuildProperties(bool forceSet) {
    FbxCollection::BuildProperties(forceSet);
    const FbxCharString empty;
    description = FbxBuildProperty(*this, "KString", "Description", forceSet, 0, &empty,
                                   FbxValueKind::kKString);
    localStart = BuildTime(*this, "LocalStart", forceSet);
    localStop = BuildTime(*this, "LocalStop", forceSet);
    referenceStart = BuildTime(*this, "ReferenceStart", forceSet);
    referenceStop = BuildTime(*this, "ReferenceStop", forceSet);
}

void FbxAnimStack::TearDown(bool recursive) {
    // The lookup comes before the base tear-down, while the stack can still be asked for its
    // document. A scene whose current stack is another one is left alone.
    if (auto* scene = dynamic_cast<FbxScene*>(OwningDocument())) {
        if (scene->CachedAnimStack() == this) scene->SetActiveAnimStack(nullptr);
    }
    FbxCollection::TearDown(recursive);
}

FbxTimeRange FbxAnimStack::LocalTimeSpan() const {
    return FbxTimeRange(ReadTime(localStart), ReadTime(localStop));
}

void FbxAnimStack::StoreLocalRange(const FbxTimeRange& range) {
    WriteTime(localStart, range.Start());
    WriteTime(localStop, range.Stop());
}

FbxTimeRange FbxAnimStack::ReferenceTimeSpan() const {
    return FbxTimeRange(ReadTime(referenceStart), ReadTime(referenceStop));
}

void FbxAnimStack::StoreReferenceRange(const FbxTimeRange& range) {
    WriteTime(referenceStart, range.Start());
    WriteTime(referenceStop, range.Stop());
}

void FbxAnimStack::ResetFromTake(const FbxTakeRecord* take) {
    const FbxCharString text = take != nullptr ? take->description : FbxCharString();
    (void)description.WriteValue(&text, FbxValueKind::kKString, true);
    // Without a take these zeros are the final values; with one, the two range calls below
    // overwrite them.
    for (const FbxPropertyRef* time : {&localStart, &localStop, &referenceStart, &referenceStop}) {
        WriteTime(*time, FbxTimeValue());
    }
    if (take == nullptr) return;
    StoreLocalRange(FbxTimeRange(take->localStart, take->localStop));
    StoreReferenceRange(FbxTimeRange(take->referenceStart, take->referenceStop));
}

int FbxAnimStack::LayerCount() const {
    return FbxPropertyRef::RootOf(this).CountSourceObjectsMatching(LayerCriterion());
}

FbxAnimLayer* FbxAnimStack::AnimLayerAt(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxAnimLayer*>(
        FbxPropertyRef::RootOf(this).SourceObjectMatchingAt(LayerCriterion(), index));
}

void FbxAnimStack::CollectCurves(FbxDynArray<FbxAnimCurve*>& out) const {
    out.Release();
    const int layers = LayerCount();
    for (int l = 0; l < layers; ++l) {
        const FbxAnimLayer* layer = AnimLayerAt(l);
        const int nodes = layer->MemberCountOf<FbxAnimCurveNode>();
        for (int n = 0; n < nodes; ++n) layer->MemberOfAt<FbxAnimCurveNode>(n)->AppendCurves(out);
    }
}

namespace {

// One animated property of a bake and the curve nodes that animate it, with
// the index of the layer of each.
struct BakeEntry {
    // BakeLayers creates and deletes these entries. The two arrays grow together, so layers[i]
    // belongs to nodes[i], and since the layers are walked upwards, layers[0] is the lowest one.
    FbxPropertyRef property;
    FbxDynArray<FbxAnimCurveNode*> nodes;
    FbxDynArray<int> layers;
};

// The node whose "Lcl Translation" (0), "Lcl Rotation" (1) or "Lcl Scaling"
// (2) the property is; null for any other property.
FbxNode* TransformOwner(const FbxPropertyRef& property, int& which) {
    auto* node = dynamic_cast<FbxNode*>(property.OwnerObject());
    if (node == nullptr) return nullptr;
    const char* names[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    // On a match the index stays in which for the caller; after a full loop it is 3, which goes
    // with a null result.
    for (which = 0; which < 3; ++which) {
        if (property == node->RootProperty().ChildByName(names[which], true)) return node;
    }
    return nullptr;
}

// The property's blended value at the time as floats, `count` of them (0
// past the value's components).
void SampleValues(FbxAnimEvaluator& evaluator, const FbxPropertyRef& property, FbxTimeValue time,
                  float* out, int count) {
    // The zeros stand whenever the value cannot be read or has fewer components than asked for.
    for (int i = 0; i < count; ++i) out[i] = 0.0f;
    int which = 0;
    if (FbxNode* node = TransformOwner(property, which)) {
        const FbxVec4& value =
            which == 0   ? evaluator.NodeLocalTranslation(*node, time, 0, false, false)
            : which == 1 ? evaluator.NodeLocalRotation(*node, time, 0, false, false)
                         : evaluator.NodeLocalScaling(*node, time, 0, false, false);
        for (int i = 0; i < count && i < 3; ++i) out[i] = static_cast<float>(value[i]);
        return;
    }
    const FbxValueSlot* slot = evaluator.PropertyValue(property, time, false);
    if (slot == nullptr) return;
    const int components = FbxValueKind::ComponentCount(slot->Kind());
    double values[16] = {};
    // Indexed by component count, so entry 0 is a filler: a value of 3 components is read as
    // kVector. Counts other than 1 to 4 and 16 are not read.
    const std::int32_t kinds[] = {0, FbxValueKind::kNumber, FbxValueKind::kVector2,
                                  FbxValueKind::kVector, FbxValueKind::kVector4};
    bool read = false;
    if (components >= 1 && components <= 4) {
        read = slot->ReadAs(values, kinds[components]);
    } else if (components == 16) {
        read = slot->ReadAs(values, FbxValueKind::kMatrix);
    }
    if (!read) return;
    for (int i = 0; i < count && i < components; ++i) out[i] = static_cast<float>(values[i]);
}

}  // namespace

void FbxAnimStack::BakeLayers(FbxAnimEvaluator* evaluator, FbxTimeValue start, FbxTimeValue stop,
                              FbxTimeValue step) {
    // A step that does not advance would sample for ever, and one tiny
    // against the span without bound.
    if (LayerCount() < 2 || evaluator == nullptr || step.Ticks() <= 0) return;
    if (start < stop && KFCurve::SamplesWithin(start, stop, step) < 0) return;
    auto* scene = dynamic_cast<FbxScene*>(OwningScene());
    if (scene == nullptr) return;
    // The early returns are all above this point, so the previous active stack is put back at the
    // end. The evaluator calls name no stack, which is why this one has to be active while
    // sampling.
    FbxObject* remembered = scene->CachedAnimStack();
    scene->SetActiveAnimStack(this);

    // The sample times: start + k step while below stop + step.
    FbxDynArray<FbxTimeValue> times;
    const FbxTimeValue end = stop + step;
    // With start 0, stop 10 and step 4 the samples fall at 0, 4, 8 and 12, so the last can lie
    // beyond stop. With start equal to stop there is one sample. The loop ends early when the
    // array cannot grow or the next addition would pass kInfinite.
    for (FbxTimeValue t = start; t < end; t = t + step) {
        if (!times.Append(t) || t.Ticks() > FbxTimeValue::kInfinite - step.Ticks()) break;
    }

    // The animated properties and their curve nodes, layer by layer.
    FbxDynArray<BakeEntry*> entries;
    const int layerCount = LayerCount();
    for (int l = 0; l < layerCount; ++l) {
        FbxAnimLayer* layer = AnimLayerAt(l);
        const int nodes = layer->MemberCountOf<FbxAnimCurveNode>();
        for (int n = 0; n < nodes; ++n) {
            FbxAnimCurveNode* node = layer->MemberOfAt<FbxAnimCurveNode>(n);
            const FbxPropertyRef property = node->ConnectedPropertyAt(0);
            if (!property.IsUsable()) continue;
            BakeEntry* entry = nullptr;
            // Nodes of the same property from different layers share one entry, so the property is
            // baked once from its full blend.
            for (BakeEntry* existing : entries) {
                if (existing->property == property) entry = existing;
            }
            if (entry == nullptr) {
                entry = FbxNew<BakeEntry>();
                if (entry == nullptr || !entries.Append(entry)) {
                    FbxDelete(entry);
                    continue;
                }
                entry->property = property;
            }
            (void)entry->nodes.Append(node);
            (void)entry->layers.Append(l);
        }
    }

    FbxAnimLayer* base = AnimLayerAt(0);
    FbxDynArray<float> samples;
    // A property with two nodes in the base layer is baked too, as only a single node there is
    // skipped.
    for (BakeEntry* entry : entries) {
        // Animated in the base layer alone: nothing to merge.
        if (entry->nodes.Count() == 1 && entry->layers[0] == 0) continue;
        const FbxPropertyRef& property = entry->property;
        // The channel count of the node the property gets (one for a value
        // that is not a vector or matrix).
        const int channels = std::max(1, FbxValueKind::ComponentCount(property.ValueKind()));
        // One row of channels per sample time: with 3 channels, the value at k = 2, c = 1 sits at
        // index 7.
        if (!samples.Resize(times.Count() * channels)) continue;
        for (int k = 0; k < times.Count(); ++k) {
            SampleValues(*evaluator, property, times[k], &samples[k * channels], channels);
        }
        // The sampling above has to be finished first, because this links a further curve node to
        // the property and the blend would then no longer be that of the old nodes alone.
        FbxAnimCurveNode* baked = base->CreateCurveNode(property);
        if (baked == nullptr) {
            // The property keeps its animation as it was.
            entry->nodes.Release();
            continue;
        }
        FbxDynArray<FbxAnimCurveKFCurve*> curves;
        for (int c = 0; c < baked->ChannelCount(); ++c) {
            auto* curve =
                dynamic_cast<FbxAnimCurveKFCurve*>(baked->CreateCurveAt(baked->NameText(), c));
            if (curve == nullptr || !curves.Append(curve)) continue;
            curve->ReserveKeys(times.Count() + 2);
            // Paired with the ModifyEnd after the key loop, so that all keys of the curve are
            // added within one modification.
            curve->ModifyBegin();
        }
        // One key handle is reused for every time and channel; its time and value are overwritten
        // before each add.
        FbxCurveKeyHandle key;
        for (int k = 0; k < times.Count(); ++k) {
            for (int c = 0; c < curves.Count(); ++c) {
                if (key.KeyData() == nullptr) break;
                key.KeyData()->SetTime(times[k]);
                key.KeyData()->SetKeyValue(c < channels ? samples[k * channels + c] : 0.0f);
                (void)curves[c]->AddKeyFromHandle(times[k], key);
            }
        }
        for (FbxAnimCurveKFCurve* curve : curves) curve->ModifyEnd();
    }

    // The curve nodes replaced by the bake go, then every layer above the
    // base, the last first.
    for (BakeEntry* entry : entries) {
        // Repeats the test that skipped an entry above, so a lone base layer node is kept. An
        // entry whose node array was released has no nodes left to dispose of.
        const bool baked = !(entry->nodes.Count() == 1 && entry->layers[0] == 0);
        if (baked) {
            for (FbxAnimCurveNode* node : entry->nodes) node->Dispose();
        }
        FbxDelete(entry);
    }
    entries.Release();
    // Going down keeps the remaining indexes valid: with 3 layers, 2 goes and then 1. Layer 0
    // stays, as it holds the new curve nodes.
    for (int l = LayerCount() - 1; l >= 1; --l) {
        if (FbxAnimLayer* layer = AnimLayerAt(l)) layer->Dispose();
    }
    (void)evaluator->ResetCaches();

    // The local span follows the baked animation.
    if (ReadTime(localStart) != start || ReadTime(localStop) != stop) {
        // The span starts reversed, from kInfinite to kMinusInfinite, so that the first interval
        // found can replace both ends. A local span that already equals start and stop never gets
        // here.
        FbxTimeRange span{FbxTimeValue(FbxTimeValue::kInfinite),
                          FbxTimeValue(FbxTimeValue::kMinusInfinite)};
        bool any = false;
        const int nodes = base->MemberCountOf<FbxAnimCurveNode>();
        for (int n = 0; n < nodes; ++n) {
            if (base->MemberOfAt<FbxAnimCurveNode>(n)->AnimationInterval(span)) any = true;
        }
        // Without keys there is no span to take.
        if (any) StoreLocalRange(span);
    }
    scene->SetActiveAnimStack(remembered);
}

}  // namespace rezida
