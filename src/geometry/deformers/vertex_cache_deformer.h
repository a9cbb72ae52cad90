// The deformer that ties a geometry to one channel of a vertex-cache file:
// its cache is the first FbxCache source of its root property, and four
// properties name the channel, the cache set, what the channel carries and
// whether the deformer is active. It computes nothing itself.
#pragma once

#include "geometry/deformers/deformer.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxCache;

class FbxVertexCacheDeformer : public FbxDeformer {
public:
    // What "ChannelType" holds (any other integer may be stored too).
    enum ChannelType : int { kPositions = 0, kNormals = 1, kUVs = 2, kUserDefined = 3 };

    FbxVertexCacheDeformer(FbxObjectManager* manager, const char* name)
        : FbxDeformer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxVertexCacheDeformer* Create(FbxObjectManager* manager, const char* name);
    static FbxVertexCacheDeformer* CreateIn(FbxObject* container, const char* name);

    // Names and values of another deformer of this class, and its cache when
    // it has one (both then share it).
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    void BuildProperties(bool forceSet) override;
    FbxCharStringList TypeFlagList() const override;
    int DeformerKind() const override { return kVertexCache; }

    // Makes the cache the only one; null changes nothing.
    void ConnectCache(FbxCache* cache);
    FbxCache* Cache() const;

    const FbxPropertyRef& ChannelNameProperty() const { return channelName_; }
    const FbxPropertyRef& ActiveProperty() const { return active_; }
    const FbxPropertyRef& CacheSetProperty() const { return cacheSet_; }
    const FbxPropertyRef& ChannelTypeProperty() const { return channelType_; }

private:
    FbxPropertyRef active_;
    FbxPropertyRef channelName_;
    FbxPropertyRef cacheSet_;
    FbxPropertyRef channelType_;
};

}  // namespace rezida
