// The two pivot sets of a node. Set 0 is the arrangement in use, mirrored
// into the node's transform data; set 1 is a second arrangement of the same
// values that animation can be converted into. A set holds only defaults
// until its first non-default value, and keeps no record until then.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

namespace rezida {

// The vectors of a pivot record, in record order.
enum class FbxPivotVector : int {
    kRotationOffset,
    kRotationPivot,
    kPreRotation,
    kPostRotation,
    kScalingOffset,
    kScalingPivot,
    kGeometricTranslation,
    kGeometricRotation,
    kGeometricScaling,
    kCount,
};

// A set's values. Each vector is stored on its first write of a value other
// than its default and read as the default until then; the record itself is
// made only for a value other than the default, so most nodes, of which a
// scene may hold many, have none.
class FbxPivotRecord {
public:
    static constexpr int kVectorCount = static_cast<int>(FbxPivotVector::kCount);

    FbxPivotRecord() noexcept = default;
    ~FbxPivotRecord() { Reset(); }
    FbxPivotRecord(const FbxPivotRecord&) = delete;
    FbxPivotRecord& operator=(const FbxPivotRecord&) = delete;

    // The default of every vector: (0, 0, 0, 1), but (1, 1, 1, 1) for the
    // geometric scaling.
    static const FbxVec4& DefaultVector(FbxPivotVector which) noexcept;
    // The record of a set that holds nothing but defaults.
    static const FbxPivotRecord& Defaults() noexcept;

    const FbxVec4& Vector(FbxPivotVector which) const noexcept {
        const FbxVec4* stored = vectors_[static_cast<int>(which)];
        return stored != nullptr ? *stored : DefaultVector(which);
    }
    // False, with the vector left as it was, when no memory can be had for
    // it.
    bool SetVector(FbxPivotVector which, const FbxVec4& value) noexcept;
    int RotationOrder() const noexcept { return rotationOrder_; }
    void SetRotationOrder(int order) noexcept { rotationOrder_ = order; }
    bool RotationSpaceForLimitOnly() const noexcept { return rotationSpaceForLimitOnly_; }
    void SetRotationSpaceForLimitOnly(bool on) noexcept { rotationSpaceForLimitOnly_ = on; }
    int QuaternionMode() const noexcept { return quaternionMode_; }
    void SetQuaternionMode(int mode) noexcept { quaternionMode_ = mode; }

    // Every vector freed, the order, flag and mode back to 0.
    void Reset() noexcept;

private:
    FbxVec4* vectors_[kVectorCount] = {};
    int rotationOrder_ = 0;
    bool rotationSpaceForLimitOnly_ = false;
    int quaternionMode_ = 0;
};

class FbxPivotSets {
public:
    // Set states.
    enum : int { kActive = 0, kInactive = 1 };

    FbxPivotSets() = default;
    ~FbxPivotSets() { FreeRecords(); }
    FbxPivotSets(const FbxPivotSets&) = delete;
    FbxPivotSets& operator=(const FbxPivotSets&) = delete;

    // A set index other than 0 or 1 reads as an untouched, inactive set and
    // changes nothing.
    static bool IsSetIndex(int set) noexcept { return set == 0 || set == 1; }

    // The set's record, or the shared defaults while it has none; reading
    // allocates nothing.
    const FbxPivotRecord& RecordForReading(int set) const noexcept;
    bool HasRecord(int set) const noexcept { return IsSetIndex(set) && records_[set] != nullptr; }
    bool IsUntouched(int set) const noexcept { return !IsSetIndex(set) || untouched_[set]; }
    int State(int set) const noexcept { return IsSetIndex(set) ? states_[set] : kInactive; }

    // Stores a vector, unless the set is untouched and x, y and z equal the
    // vector's default (w is not compared). Gives whether it was stored.
    bool StoreVector(int set, FbxPivotVector which, const FbxVec4& value);
    // Order 0 and mode 0 on an untouched set are not stored.
    bool StoreRotationOrder(int set, int order);
    bool StoreQuaternionMode(int set, int mode);
    // Always stored, so the set becomes touched.
    bool StoreRotationSpaceForLimitOnly(int set, bool on);

    // Makes the set active (0); an inactive state (1) once active is not
    // taken back here, only by Reset.
    void SetState(int set, int state) noexcept;

    // Puts the set's record back to defaults (none to reset without one);
    // the set's untouched flag and state stay.
    void ResetRecord(int set) noexcept;
    // Both sets untouched and inactive, their records back to defaults.
    void Reset() noexcept;
    void FreeRecords() noexcept;

private:
    // The set becomes touched; its record, made when missing. Null when the
    // record cannot be had: the value is then lost and reads give defaults.
    FbxPivotRecord* Touch(int set);
    // A set without record reads the defaults, so a store of a default needs
    // none: every node read from a file stores its rotation-space flag, most
    // of them false. When the set has no record and the value reads as
    // stored, the set becomes touched and the answer is true.
    bool TouchWithoutRecord(int set, bool readsAsStored) noexcept;

    FbxPivotRecord* records_[2] = {nullptr, nullptr};
    int states_[2] = {kInactive, kInactive};
    bool untouched_[2] = {true, true};
};

}  // namespace rezida
