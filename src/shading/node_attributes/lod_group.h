// The LOD group attribute: makes a node the group of its children's levels
// of detail. The distance thresholds between levels and a display setting
// per level are numbered children ("Level0", "Level1", ...) of the
// compounds "Thresholds" and "DisplayLevels"; levels are only ever added at
// the end.
#pragma once

#include "object/properties/property_ref.h"
#include "object/values/distance_value.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

enum class FbxLODGroupProperty : int {
    kMinMaxDistance,
    kMinDistance,
    kMaxDistance,
    kWorldSpace,
    kCount,
};

class FbxLODGroup : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxLODGroupProperty::kCount);
    // "DisplayLevels" values.
    enum Display : int { kUseLOD = 0, kShow = 1, kHide = 2 };

    FbxLODGroup(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLODGroup* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxLODGroup* CreateIn(FbxObject* container, const char* name);

    // Names and property values (levels included, made as copies) of
    // another group; this group's thresholds then reach the other's levels.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // The kept counts start unknown, so a clone counts its levels anew.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // The single item "LodGroup".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kLODGroup; }

    const FbxPropertyRef& Property(FbxLODGroupProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    const FbxPropertyRef& ThresholdsProperty() const noexcept { return thresholds_; }
    const FbxPropertyRef& DisplayLevelsProperty() const noexcept { return displayLevels_; }

    // The number of levels; while it is not known (0) the compound's
    // children are counted first and the number kept, so levels read from a
    // file are all reached.
    int ThresholdCount() const;
    int DisplayLevelCount() const;
    // Appends a level; false when the compound is not usable.
    bool AddThreshold(const FbxDistanceValue& distance);
    bool AddDisplayLevel(int value);
    // Changes an existing level; false for a level outside 0 .. count - 1.
    bool SetThreshold(int level, const FbxDistanceValue& distance);
    bool SetDisplayLevel(int level, int value);
    // Reads a level; false for a negative level, one above the count or one
    // whose child does not exist.
    bool Threshold(int level, FbxDistanceValue& distance) const;
    bool DisplayLevel(int level, int& value) const;

private:
    // One of the two level lists: its compound and its kept count.
    struct Levels {
        const FbxPropertyRef* compound;
        int* count;
        const char* typeName;
        std::int32_t kind;
    };
    Levels ThresholdLevels() const;
    Levels DisplayLevelList() const;
    static int CountOf(const Levels& levels);
    static bool SetLevel(const Levels& levels, int level, const void* value, bool create);
    static bool ReadLevel(const Levels& levels, int level, void* value);

    FbxPropertyRef properties_[kPropertyCount];
    FbxPropertyRef thresholds_;
    FbxPropertyRef displayLevels_;
    // Mutable: the count operations keep what they count.
    mutable int thresholdCount_ = 0;
    mutable int displayLevelCount_ = 0;
};

}  // namespace rezida
