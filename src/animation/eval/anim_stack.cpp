#include "animation/eval/anim_stack.h"

#include "animation/eval/anim_layer.h"
#include "object/class_table.h"
#include "object/object_criterion.h"
#include "object/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

FbxPropertyRef BuildTime(FbxObject& object, const char* name, bool forceSet) {
    const FbxTimeValue zero;
    return FbxBuildProperty(object, "Time", name, forceSet, 0, &zero, FbxValueKind::kTime);
}

FbxTimeValue ReadTime(const FbxPropertyRef& property) {
    FbxTimeValue value;
    if (!property.ReadValue(&value, FbxValueKind::kTime)) return FbxTimeValue();
    return value;
}

void WriteTime(const FbxPropertyRef& property, FbxTimeValue value) {
    (void)property.WriteValue(&value, FbxValueKind::kTime, true);
}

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

}  // namespace rezida
