/*
 * Holds the values of a node's two pivot sets and allocates memory only where a value differs from
 * its default. A store first checks the set index, then may refuse a default on an untouched set,
 * then may mark the set touched without a record, and only after that makes the record and, inside
 * it, the one vector written. Reads run the other way: a missing record or vector falls back to
 * the shared defaults. The untouched flag therefore tells more than the absence of a record, since
 * a touched set may have none.
 */
#include "scene/nodes/pivot_sets.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

constexpr FbxVec4 kZeroVector(0.0, 0.0, 0.0, 1.0);
constexpr FbxVec4 kOnesVector(1.0, 1.0, 1.0, 1.0);

// Compares by value, so -0.0 equals 0.0 here, while the memcmp in the stores tells the two apart.
bool SameXYZ(const FbxVec4& a, const FbxVec4& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

}  // namespace

const FbxVec4& FbxPivotRecord::DefaultVector(FbxPivotVector which) noexcept {
    return which == FbxPivotVector::kGeometricScaling ? kOnesVector : kZeroVector;
}

const FbxPivotRecord& FbxPivotRecord::Defaults() noexcept {
    // Never written: a set without record reads its state from the set, so
    // the shared defaults need no per-read copy of it.
    static const FbxPivotRecord defaults;
    return defaults;
}

bool FbxPivotRecord::SetVector(FbxPivotVector which, const FbxVec4& value) noexcept {
    // A reference to the array slot, so that the allocation below lands in the record itself.
    FbxVec4*& stored = vectors_[static_cast<int>(which)];
    if (stored == nullptr) {
        // Reads of an unset vector give the default already, to the bit.
        if (std::memcmp(&value, &DefaultVector(which), sizeof value) == 0) return true;
        stored = FbxNew<FbxVec4>(value);
        return stored != nullptr;
    }
    *stored = value;
    return true;
}

void FbxPivotRecord::Reset() noexcept {
    // Nulling each slot makes a second Reset harmless, and the destructor runs one too.
    for (FbxVec4*& vector : vectors_) {
        FbxDelete(vector);
        vector = nullptr;
    }
    rotationOrder_ = 0;
    rotationSpaceForLimitOnly_ = false;
    quaternionMode_ = 0;
}

const FbxPivotRecord& FbxPivotSets::RecordForReading(int set) const noexcept {
    if (HasRecord(set)) return *records_[set];
    return FbxPivotRecord::Defaults();
}

FbxPivotRecord* FbxPivotSets::Touch(int set) {
    // Cleared before the allocation, so the set counts as touched even when no record can be had.
    untouched_[set] = false;
    if (records_[set] == nullptr) records_[set] = FbxNew<FbxPivotRecord>();
    return records_[set];
}

bool FbxPivotSets::TouchWithoutRecord(int set, bool readsAsStored) noexcept {
    // An existing record may hold another value, so a default must then be written into it.
    if (records_[set] != nullptr || !readsAsStored) return false;
    untouched_[set] = false;
    return true;
}

bool FbxPivotSets::StoreVector(int set, FbxPivotVector which, const FbxVec4& value) {
    if (!IsSetIndex(set)) return false;
    const FbxVec4& fallback = FbxPivotRecord::DefaultVector(which);
    // With (0, 0, 0, 0) for the rotation pivot, an untouched set refuses the store because x, y
    // and z match. A touched set without record goes on: w differs from the default's 1, the
    // memcmp fails and a record is made.
    if (untouched_[set] && SameXYZ(value, fallback)) return false;
    if (TouchWithoutRecord(set, std::memcmp(&value, &fallback, sizeof value) == 0)) return true;
    FbxPivotRecord* record = Touch(set);
    if (record == nullptr) return false;
    return record->SetVector(which, value);
}

bool FbxPivotSets::StoreRotationOrder(int set, int order) {
    if (!IsSetIndex(set) || (untouched_[set] && order == 0)) return false;
    if (TouchWithoutRecord(set, order == 0)) return true;
    FbxPivotRecord* record = Touch(set);
    if (record == nullptr) return false;
    record->SetRotationOrder(order);
    return true;
}

bool FbxPivotSets::StoreQuaternionMode(int set, int mode) {
    if (!IsSetIndex(set) || (untouched_[set] && mode == 0)) return false;
    if (TouchWithoutRecord(set, mode == 0)) return true;
    FbxPivotRecord* record = Touch(set);
    if (record == nullptr) return false;
    record->SetQuaternionMode(mode);
    return true;
}

bool FbxPivotSets::StoreRotationSpaceForLimitOnly(int set, bool on) {
    if (!IsSetIndex(set)) return false;
    if (TouchWithoutRecord(set, !on)) return true;
    FbxPivotRecord* record = Touch(set);
    if (record == nullptr) return false;
    record->SetRotationSpaceForLimitOnly(on);
    return true;
}

void FbxPivotSets::SetState(int set, int state) noexcept {
    // Asking for the inactive state is ignored, so a set once made active stays so until Reset.
    if (!IsSetIndex(set) || state == kInactive) return;
    states_[set] = state;
}

void FbxPivotSets::ResetRecord(int set) noexcept {
    if (HasRecord(set)) records_[set]->Reset();
}

void FbxPivotSets::Reset() noexcept {
    for (int set = 0; set < 2; ++set) {
        untouched_[set] = true;
        states_[set] = kInactive;
        // Frees the vectors but keeps the record object for later stores.
        ResetRecord(set);
    }
}

void FbxPivotSets::FreeRecords() noexcept {
    for (FbxPivotRecord*& record : records_) {
        FbxDelete(record);
        record = nullptr;
    }
}

}  // namespace rezida
