/*
 * Builds a deformer's four channel properties from a static table and manages its link to one
 * cache object. The cache is held as a connection on the root property, not as a member, so
 * connecting, reading and copying all go through the same class criterion. The property handles
 * stay unbound until BuildProperties has run.
 */
#include "geometry/deformers/vertex_cache_deformer.h"

#include "geometry/cache/cache.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using K = FbxValueKind;

// Each value is the row's slot and also the position of its handle in BuildProperties, so the two
// orders must change together.
enum Row { kChannelNameRow, kActiveRow, kCacheSetRow, kChannelTypeRow };

// A name's position is the enum value stored: 1 reads as "Normals". The order therefore has to
// follow ChannelType in the header.
constexpr const char* kChannelTypes[] = {"Positions", "Normals", "UVs", "UserDefined", nullptr};

constexpr FbxPropertyRow kRows[] = {
    {kChannelNameRow, "ChannelName", "KString", K::kKString},
    {kActiveRow, "Active", "Bool", K::kBool, {1}},
    {kCacheSetRow, "CacheSet", "KString", K::kKString, {.text = "FbxCacheExport"}},
    {kChannelTypeRow, "ChannelType", "Enum", K::kEnum, {}, 0, kChannelTypes},
};

FbxObjectCriterion CacheCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxCache::StaticClassId());
}

}  // namespace

FbxClassInfo* FbxVertexCacheDeformer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::VertexCacheDeformer);
}

FbxClassInfo* FbxVertexCacheDeformer::ClassIdOf() const { return StaticClassId(); }

FbxVertexCacheDeformer* FbxVertexCacheDeformer::Create(FbxObjectManager* manager,
                                                       const char* name) {
    return FbxCreateObject<FbxVertexCacheDeformer>(manager, name);
}

FbxVertexCacheDeformer* FbxVertexCacheDeformer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxVertexCacheDeformer>(container, name);
}

FbxObject& FbxVertexCacheDeformer::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxVertexCacheDeformer*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    // A peer without a cache passes null here, which leaves the cache already connected to this
    // deformer in place.
    ConnectCache(peer->Cache());
    return *this;
}

void FbxVertexCacheDeformer::BuildProperties(bool forceSet) {
    FbxDeformer::BuildProperties(forceSet);
    // Listed in Row order, which differs from the order the members are declared in; active_ comes
    // second here.
    FbxPropertyRef* handles[] = {&channelName_, &active_, &cacheSet_, &channelType_};
    for (const FbxPropertyRow& row : kRows) {
        *handles[row.slot] = FbxBuildPropertyRow(*this, row, forceSet);
    }
}

FbxCharStringList FbxVertexCacheDeformer::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Deformer");
    return list;
}

void FbxVertexCacheDeformer::ConnectCache(FbxCache* cache) {
    if (cache == nullptr) return;
    // Disconnecting first keeps one cache at most, also when this one was
    // already connected.
    const FbxPropertyRef root = RootProperty();
    (void)root.UnlinkSourceObjectsMatching(CacheCriterion());
    (void)root.LinkSourceObject(cache, 0);
}

// Null when no cache is connected. The static_cast relies on the criterion letting through nothing
// but FbxCache objects.
FbxCache* FbxVertexCacheDeformer::Cache() const {
    return static_cast<FbxCache*>(RootProperty().SourceObjectMatchingAt(CacheCriterion(), 0));
}

}  // namespace rezida
