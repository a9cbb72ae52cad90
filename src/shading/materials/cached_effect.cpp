/*
 * Ties a cache object to a node attribute and labels it with a category. The category lives in a
 * property, while the cache is a source connection of the root property, so Cache looks it up by
 * class each time and no pointer is stored. SetCache writes both, and CopyFromPeer goes through it
 * after the base class has copied its part.
 */
#include "shading/materials/cached_effect.h"

#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr FbxPropertyRow kCategoryRow = {0, "Category", "Enum", FbxValueKind::kEnum, {3}};

FbxObjectCriterion CacheCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxClassTable::Id(FbxClassSlot::Cache));
}

// SubTypeName and TypeFlagList share this test, so the two texts switch together.
bool IsFromWriter(const FbxObject& object) {
    return object.TestObjectFlag(FbxObject::kFlagLegacyReader);
}

}  // namespace

FbxClassInfo* FbxCachedEffect::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::CachedEffect);
}

FbxClassInfo* FbxCachedEffect::ClassIdOf() const { return StaticClassId(); }

FbxCachedEffect* FbxCachedEffect::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCachedEffect>(manager, name);
}

FbxCachedEffect* FbxCachedEffect::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCachedEffect>(container, name);
}

FbxObject& FbxCachedEffect::CopyFromPeer(const FbxObject& other) {
    const auto* effect = dynamic_cast<const FbxCachedEffect*>(&other);
    if (!IsOtherOfSameClass(other) || effect == nullptr) return *this;
    FbxNodeAttribute::CopyFromPeer(other);
    (void)SetCache(effect->Cache(), effect->Category());
    return *this;
}

void FbxCachedEffect::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    category_ = FbxBuildPropertyRow(*this, kCategoryRow, forceSet);
}

const char* FbxCachedEffect::SubTypeName() const {
    return IsFromWriter(*this) ? "CachedEffect" : "Null";
}

FbxCharStringList FbxCachedEffect::TypeFlagList() const {
    FbxCharStringList list;
    list.Append(IsFromWriter(*this) ? "Cached_Effect" : "Null");
    return list;
}

int FbxCachedEffect::Category() const { return category_.GetInteger(); }

FbxObject* FbxCachedEffect::Cache() const {
    // Without an id for the cache class there is nothing to match sources against.
    if (FbxClassTable::Id(FbxClassSlot::Cache) == nullptr) return nullptr;
    return RootProperty().SourceObjectMatchingAt(CacheCriterion(), 0);
}

bool FbxCachedEffect::SetCache(FbxObject* cache, int category) {
    const std::int32_t value = category;
    const bool written = category_.WriteValue(&value, FbxValueKind::kEnum, true);
    // Null changes the category only: a cache already connected stays.
    if (cache == nullptr) return written;
    const FbxPropertyRef root = RootProperty();
    // Old caches go before the new one is linked; afterwards the criterion would match the new one
    // too.
    if (FbxClassTable::Id(FbxClassSlot::Cache) != nullptr) {
        (void)root.UnlinkSourceObjectsMatching(CacheCriterion());
    }
    return root.LinkSourceObject(cache, 0);
}

}  // namespace rezida
