/*
 * Holds node and property records for a single time, together with the curve nodes already found
 * for each property and layer. Records are made on request and flagged stale, not removed, when
 * the time or a value changes; ForgetNode and Reset remove them. Two counters shared by all caches
 * tell how many have a non-empty table, so code that fills or empties a table must keep its
 * counter in step. When a record cannot be inserted, a spare one in the cache serves that request.
 */
#include "scene/evaluation/eval_cache.h"

#include <atomic>

#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_slot.h"
#include "scene/documents/collection.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The caches whose property records are not empty. Caches of managers used
// on other threads count too: they only make a change look for caches.
std::atomic<int> cachesWithPropertyRecords{0};
// The same for node records.
std::atomic<int> cachesWithNodeRecords{0};

}  // namespace

void FbxPropertyEvalRecord::MakeValue(std::int32_t kind) {
    DropValue();
    value_ = FbxValueSlot::Create(nullptr, kind);
    // The record holds its own reference, which DropValue gives back.
    if (value_ != nullptr) value_->AddRef();
}

void FbxPropertyEvalRecord::DropValue() noexcept {
    if (value_ != nullptr) value_->Release();
    value_ = nullptr;
}

FbxEvalCache::~FbxEvalCache() {
    // Only a table that still holds records was counted, so a cache already emptied by Reset is
    // not subtracted twice.
    if (!properties_.IsEmpty()) cachesWithPropertyRecords.fetch_sub(1, std::memory_order_relaxed);
    if (!nodes_.IsEmpty()) cachesWithNodeRecords.fetch_sub(1, std::memory_order_relaxed);
}

bool FbxEvalCache::AnyHoldsPropertyRecords() noexcept {
    // Relaxed order is enough for the count itself: it only tells whether looking for caches is
    // worthwhile and publishes no other data.
    return cachesWithPropertyRecords.load(std::memory_order_relaxed) != 0;
}

bool FbxEvalCache::AnyHoldsNodeRecords() noexcept {
    return cachesWithNodeRecords.load(std::memory_order_relaxed) != 0;
}

// Records stay in their tables for reuse at the new time. The curve nodes are left alone because
// they depend on property and layer, not on time.
void FbxEvalCache::SetTime(FbxTimeValue time) noexcept {
    time_ = time;
    for (auto& entry : nodes_) entry.Value().evaluated = false;
    for (auto& entry : properties_) entry.Value().evaluated = false;
}

FbxNodeEvalRecord& FbxEvalCache::NodeRecord(const FbxNode& node, int pivotSet, bool applyTarget) {
    // Must be read before the insertion: the counter rises only when the table goes from empty to
    // holding its first record, and a failed insertion does not count.
    const bool first = nodes_.IsEmpty();
    const auto result = nodes_.FindOrInsert(NodeKey{&node, NodeKey::WayOf(pivotSet, applyTarget)});
    if (first && result.inserted) cachesWithNodeRecords.fetch_add(1, std::memory_order_relaxed);
    FbxNodeEvalRecord* record = result.node != nullptr ? &result.node->Value() : &spareNode_;
    // The spare may still describe another node, so it is reset at each use, while a record found
    // in the table is returned with its results intact.
    if (result.node == nullptr || result.inserted) {
        *record = FbxNodeEvalRecord();
        record->transformData = &node.TransformData();
    }
    return *record;
}

FbxNodeEvalRecord* FbxEvalCache::FindNodeRecord(const FbxNode* node, int pivotSet,
                                                bool applyTarget) const {
    auto* entry = nodes_.Find(NodeKey{node, NodeKey::WayOf(pivotSet, applyTarget)});
    return entry != nullptr ? &entry->Value() : nullptr;
}

void FbxEvalCache::InvalidateNode(const FbxNode* node) noexcept {
    // A node can have one record for each combination of pivot set and apply-target flag, and a
    // change makes all of them stale.
    for (int way = 0; way < NodeKey::kWays; ++way) {
        if (auto* entry = nodes_.Find(NodeKey{node, way})) entry->Value().evaluated = false;
    }
}

void FbxEvalCache::ForgetNode(const FbxNode* node) {
    // Without this return, an already empty table would reach the last test and lower a counter
    // that was never raised for it.
    if (nodes_.IsEmpty()) return;
    for (int way = 0; way < NodeKey::kWays; ++way) nodes_.EraseKey(NodeKey{node, way});
    if (nodes_.IsEmpty()) cachesWithNodeRecords.fetch_sub(1, std::memory_order_relaxed);
}

FbxPropertyEvalRecord& FbxEvalCache::PropertyRecord(const FbxPropertyRef& property) {
    const bool first = properties_.IsEmpty();
    const auto result = properties_.FindOrInsert(property);
    if (first && result.inserted) {
        cachesWithPropertyRecords.fetch_add(1, std::memory_order_relaxed);
    }
    FbxPropertyEvalRecord* record =
        result.node != nullptr ? &result.node->Value() : &spareProperty_;
    // A new record gets a value slot of the property's kind; the spare gets a new one each time,
    // since its last user may have had another kind. An unusable property is left without a slot.
    if (result.node == nullptr || result.inserted) {
        record->evaluated = false;
        record->DropValue();
        if (property.IsUsable()) record->MakeValue(property.ValueKind());
    }
    return *record;
}

FbxObject* FbxEvalCache::CurveNodeFor(const FbxPropertyRef& property, const FbxObject* layer) {
    if (const auto* entry = curveNodes_.Find(property)) {
        if (const auto* found = entry->Value().Find(layer)) return found->Value();
    }
    FbxObject* curveNode = CurveNodeInLayer(property, layer);
    // A miss is not remembered, so a curve node connected later is found by the next request.
    if (curveNode == nullptr) return nullptr;
    // A failed insertion only costs a search at the next request.
    const auto entry = curveNodes_.FindOrInsert(property);
    if (entry.node != nullptr) entry.node->Value().FindOrInsert(layer, curveNode);
    return curveNode;
}

void FbxEvalCache::Invalidate(const FbxPropertyRef& property) {
    if (auto* record = properties_.Find(property)) record->Value().evaluated = false;
    curveNodes_.EraseKey(property);
}

// Keeps the curve nodes, since a new value does not change which of them drive the property.
void FbxEvalCache::InvalidateValue(const FbxPropertyRef& property) {
    if (auto* record = properties_.Find(property)) record->Value().evaluated = false;
}

void FbxEvalCache::Reset() noexcept {
    time_ = kNoTime;
    // The counters are adjusted before the tables are cleared, because afterwards the emptiness
    // tests could no longer tell whether this cache was counted.
    if (!nodes_.IsEmpty()) cachesWithNodeRecords.fetch_sub(1, std::memory_order_relaxed);
    nodes_.Clear();
    if (!properties_.IsEmpty()) cachesWithPropertyRecords.fetch_sub(1, std::memory_order_relaxed);
    properties_.Clear();
    curveNodes_.Clear();
}

FbxObject* FbxEvalCache::CurveNodeInLayer(const FbxPropertyRef& property, const FbxObject* layer) {
    // A null layer, or one that is no collection, gives null here and so no curve node.
    const auto* collection = dynamic_cast<const FbxCollection*>(layer);
    FbxClassInfo* curveNodeClass = FbxClassTable::Id(FbxClassSlot::AnimCurveNode);
    // Most properties are animated nowhere: they have no sources to search.
    if (collection == nullptr || curveNodeClass == nullptr || !property.IsUsable() ||
        property.CountSources() == 0) {
        return nullptr;
    }
    const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(curveNodeClass);
    const int count = property.CountSourceObjectsMatching(criterion);
    // A property animated in many layers (a file of many takes) has a curve
    // node per layer while each layer holds few, and a layer of many curve
    // nodes holds few per property: the shorter list is walked. Through the
    // layer's list, a single curve node of the property answers at once;
    // several are put in the property's order by its own list.
    const FbxPropertyRef members = FbxPropertyRef::RootOf(collection);
    const int memberCount = members.CountSourceObjectsMatching(criterion);
    // With 40 curve nodes on the property and 3 in the layer, only the 3 are checked. On equal
    // counts the property's own list is walked.
    if (memberCount < count) {
        FbxObject* found = nullptr;
        bool several = false;
        for (int i = 0; i < memberCount && !several; ++i) {
            FbxObject* curveNode = members.SourceObjectMatchingAt(criterion, i);
            // A curve node met twice is skipped, so that it does not pass for several different
            // ones.
            if (curveNode == nullptr || curveNode == found ||
                !property.HasSourceObject(curveNode)) {
                continue;
            }
            // A second, different match ends the loop, and the candidate is then ignored in favour
            // of the property's own order.
            several = found != nullptr;
            found = curveNode;
        }
        // The whole layer has been walked here, so a null result is final: the layer holds no
        // curve node of this property.
        if (!several) return found;
    }
    for (int i = 0; i < count; ++i) {
        FbxObject* curveNode = property.SourceObjectMatchingAt(criterion, i);
        // The first curve node in the property's order that the layer holds wins.
        if (curveNode != nullptr && collection->HoldsMember(curveNode)) return curveNode;
    }
    return nullptr;
}

}  // namespace rezida
