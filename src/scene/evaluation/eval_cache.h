// What an animation evaluator has computed for one time: per node its local
// translation, rotation and scaling and its local and global matrices, per
// property its value; and, whatever the time, which curve node drives a
// property within an animation layer. Moving to another time only flags the
// records stale, so that repeated queries at one frame evaluate each node
// once and a change of frame allocates nothing.
//
// A node has a record per way of asking: with its source or its destination
// pivot set, with or without turning towards its look-at target. The four
// give different matrices, so one never stands in for another.
#pragma once

#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxNode;
class FbxNodeTransformData;
class FbxObject;
class FbxValueSlot;

// Filled by the evaluator; valid for the cache's time while `evaluated` is
// set.
struct FbxNodeEvalRecord {
    bool evaluated = false;
    FbxVec4 translation;
    // Euler degrees.
    FbxVec4 rotation;
    FbxVec4 scaling;
    FbxAffine4 local;
    FbxAffine4 global;
    // The node's own record, read by the evaluation.
    const FbxNodeTransformData* transformData = nullptr;
};

class FbxPropertyEvalRecord {
public:
    FbxPropertyEvalRecord() = default;
    ~FbxPropertyEvalRecord() { DropValue(); }
    FbxPropertyEvalRecord(const FbxPropertyEvalRecord&) = delete;
    FbxPropertyEvalRecord& operator=(const FbxPropertyEvalRecord&) = delete;

    // Gives the record a zero value of the kind in place of the one it had;
    // without storage when the value cannot be had.
    void MakeValue(std::int32_t kind);
    void DropValue() noexcept;
    // The evaluated value; null for a property that was not usable.
    FbxValueSlot* Value() const noexcept { return value_; }

    bool evaluated = false;

private:
    FbxValueSlot* value_ = nullptr;
};

class FbxEvalCache {
public:
    // The time of a cache that holds none.
    static constexpr FbxTimeValue kNoTime{FbxTimeValue::kInfinite};

    FbxEvalCache() = default;
    ~FbxEvalCache();
    FbxEvalCache(const FbxEvalCache&) = delete;
    FbxEvalCache& operator=(const FbxEvalCache&) = delete;

    FbxTimeValue Time() const noexcept { return time_; }
    // Stores the time and flags every record stale (the same time too);
    // records, matrices and values stay for reuse.
    void SetTime(FbxTimeValue time) noexcept;

    // The node's record for the pivot set (1 the destination set, any other
    // value the source set) and the apply-target flag, made on first request
    // with the node's transform data. When memory runs out the answer is a
    // spare record, made anew at each such request, so that evaluation still
    // works, only uncached.
    FbxNodeEvalRecord& NodeRecord(const FbxNode& node, int pivotSet = 0, bool applyTarget = false);
    // The node's record when it has one; null otherwise.
    FbxNodeEvalRecord* FindNodeRecord(const FbxNode* node, int pivotSet = 0,
                                      bool applyTarget = false) const;
    // Flags every record of the node stale.
    void InvalidateNode(const FbxNode* node) noexcept;
    bool HasNodeRecords() const noexcept { return !nodes_.IsEmpty(); }
    // Drops every record of the node (its node is going away).
    void ForgetNode(const FbxNode* node);
    // The property's record, made on first request with an empty value of
    // the property's kind (none for a property that is not usable); a spare
    // record when memory runs out, as for nodes.
    FbxPropertyEvalRecord& PropertyRecord(const FbxPropertyRef& property);

    // The curve node that drives the property within the layer, found once
    // and then kept; null, not kept, when there is none.
    FbxObject* CurveNodeFor(const FbxPropertyRef& property, const FbxObject* layer);
    // Flags the property's record stale and forgets its curve nodes.
    void Invalidate(const FbxPropertyRef& property);
    // Flags the property's record stale (its value changed; what drives it
    // did not).
    void InvalidateValue(const FbxPropertyRef& property);
    // Whether any cache of the process holds a property record. While none
    // does, a changed value has no record to flag, and finding the caches
    // its property could lie in (a walk to its owner's scene) is skipped.
    static bool AnyHoldsPropertyRecords() noexcept;
    // Whether any cache of the process holds a node record. While none does,
    // a changed or vanishing node has no record to flag or drop.
    static bool AnyHoldsNodeRecords() noexcept;

    // Back to no time, every record and curve-node entry freed.
    void Reset() noexcept;

    // Of the curve nodes connected to the property as sources, in connection
    // order, the first that is a member of the layer (an animation layer is
    // a collection); null when none is.
    static FbxObject* CurveNodeInLayer(const FbxPropertyRef& property, const FbxObject* layer);

private:
    using LayerMap = FbxOrderedMap<const FbxObject*, FbxObject*>;

    // A node and the way it is asked for: bit 0 the destination pivot set,
    // bit 1 the apply-target flag. The records of one node sort together.
    struct NodeKey {
        static constexpr int kWays = 4;
        static int WayOf(int pivotSet, bool applyTarget) noexcept {
            return (pivotSet == 1 ? 1 : 0) | (applyTarget ? 2 : 0);
        }
        friend bool operator<(const NodeKey& a, const NodeKey& b) noexcept {
            const auto x = reinterpret_cast<std::uintptr_t>(a.node);
            const auto y = reinterpret_cast<std::uintptr_t>(b.node);
            return x != y ? x < y : a.way < b.way;
        }
        const FbxNode* node;
        int way;
    };

    FbxTimeValue time_ = kNoTime;
    FbxOrderedMap<NodeKey, FbxNodeEvalRecord> nodes_;
    FbxOrderedMap<FbxPropertyRef, FbxPropertyEvalRecord> properties_;
    FbxOrderedMap<FbxPropertyRef, LayerMap> curveNodes_;
    FbxNodeEvalRecord spareNode_;
    FbxPropertyEvalRecord spareProperty_;
};

}  // namespace rezida
