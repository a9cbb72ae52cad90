/*
 * Stores weighted correspondences between two index ranges and lets an object in the scene graph
 * own such a table. AddMapping writes each pair into a list on both sides, and Normalize rescales
 * one side while carrying the new weights over to the other. The map object works on a private
 * copy of whatever table it is given, so tables are never shared between maps. Its geometries are
 * looked up through connections on every call and are not stored.
 */
#include "geometry/deformers/weighted_map.h"

#include <cmath>

#include "foundation/memory/memory_hooks.h"
#include "geometry/geometry.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Makes a side of exactly `count` lists, each empty; a list that cannot be
// made stays null, as ClearSide expects.
void FillSide(FbxWeightedMappingTable::SideLists& side, int count) {
    // A count below 1 or a failed resize leaves the side without lists, and ListAt then answers
    // null for its indices.
    if (count < 1 || !side.Resize(count)) return;
    for (int i = 0; i < count; ++i) side[i] = FbxNew<FbxWeightedMappingTable::LinkList>();
}

}  // namespace

// ---- The mapping table ----

FbxWeightedMappingTable::FbxWeightedMappingTable(int sourceCount, int destinationCount) {
    Resize(sourceCount, destinationCount);
}

FbxWeightedMappingTable::~FbxWeightedMappingTable() {
    ClearSide(sides_[kSourceSide]);
    ClearSide(sides_[kDestinationSide]);
}

void FbxWeightedMappingTable::ClearSide(SideLists& side) noexcept {
    for (LinkList* list : side) FbxDelete(list);
    side.Release();
}

void FbxWeightedMappingTable::Resize(int sourceCount, int destinationCount) {
    // Both sides are cleared before either is filled, because links kept on one side would name
    // entries that no longer exist on the other.
    ClearSide(sides_[kSourceSide]);
    ClearSide(sides_[kDestinationSide]);
    FillSide(sides_[kSourceSide], sourceCount);
    FillSide(sides_[kDestinationSide], destinationCount);
}

FbxWeightedMappingTable::SideLists* FbxWeightedMappingTable::SideOf(int side) noexcept {
    // The side arrives as a plain int, so it is checked before it indexes the two-element array.
    return side == kSourceSide || side == kDestinationSide ? &sides_[side] : nullptr;
}

const FbxWeightedMappingTable::SideLists* FbxWeightedMappingTable::SideOf(int side) const noexcept {
    return side == kSourceSide || side == kDestinationSide ? &sides_[side] : nullptr;
}

int FbxWeightedMappingTable::SideCount(int side) const noexcept {
    const SideLists* lists = SideOf(side);
    return lists != nullptr ? lists->Count() : 0;
}

const FbxWeightedMappingTable::LinkList* FbxWeightedMappingTable::ListAt(int side,
                                                                        int index) const noexcept {
    const SideLists* lists = SideOf(side);
    if (lists == nullptr || index < 0 || index >= lists->Count()) return nullptr;
    return (*lists)[index];
}

int FbxWeightedMappingTable::AddMapping(int sourceIndex, int destinationIndex, double weight) {
    // The cast only takes off the const that ListAt adds; the lists belong to this table, which is
    // not const here.
    LinkList* sources = const_cast<LinkList*>(ListAt(kSourceSide, sourceIndex));
    LinkList* destinations = const_cast<LinkList*>(ListAt(kDestinationSide, destinationIndex));
    if (sources == nullptr || destinations == nullptr) return -1;
    if (!sources->Append(FbxWeightedLink{destinationIndex, weight})) return -1;
    if (!destinations->Append(FbxWeightedLink{sourceIndex, weight})) {
        // Held on one side only, the correspondence would break the mirror
        // that Normalize relies on.
        sources->RemoveLast();
        return -1;
    }
    // The new link was appended last, so its position is the count less one: the third link of a
    // destination gets 2.
    return destinations->Count() - 1;
}

void FbxWeightedMappingTable::CopyFrom(const FbxWeightedMappingTable& other) {
    // Copying a table onto itself would release each list before its links could be read.
    if (&other == this) return;
    for (int side = kSourceSide; side <= kDestinationSide; ++side) {
        // Table sizes do not change here. With 4 lists in this table and 6 in the other, lists 0
        // to 3 are replaced.
        const int shared = SideCount(side) < other.SideCount(side) ? SideCount(side)
                                                                   : other.SideCount(side);
        for (int i = 0; i < shared; ++i) {
            LinkList* list = sides_[side][i];
            if (list == nullptr) continue;
            list->Release();
            const LinkList* from = other.sides_[side][i];
            if (from == nullptr) continue;
            for (const FbxWeightedLink& link : *from) {
                if (!list->Append(link)) break;
            }
        }
    }
}

FbxWeightedLink* FbxWeightedMappingTable::MirrorOf(int side, int from, int index,
                                                   int occurrence) noexcept {
    // Turns side 0 into 1 and 1 into 0, so the search runs in the opposite side's list.
    LinkList* list = const_cast<LinkList*>(ListAt(1 - side, index));
    if (list == nullptr) return nullptr;
    for (FbxWeightedLink& link : *list) {
        // The counter drops only on a link that names `from`. With occurrence 1 the first match
        // lowers it to 0 and the second match is returned.
        if (link.index == from && occurrence-- == 0) return &link;
    }
    return nullptr;
}

void FbxWeightedMappingTable::Normalize(int side, bool absolute) {
    SideLists* lists = SideOf(side);
    if (lists == nullptr) return;
    for (int i = 0; i < lists->Count(); ++i) {
        LinkList* list = (*lists)[i];
        if (list == nullptr) continue;
        double sum = 0.0;
        // The sum is complete before any weight is overwritten, since the next loop changes the
        // links in place.
        for (const FbxWeightedLink& link : *list) sum += absolute ? std::fabs(link.weight) : link.weight;
        for (int p = 0; p < list->Count(); ++p) {
            FbxWeightedLink& link = (*list)[p];
            const double weight = absolute ? std::fabs(link.weight) : link.weight;
            // Avoids dividing by zero: without `absolute`, weights 1 and -1 cancel out and both
            // become 0.
            link.weight = sum == 0.0 ? 0.0 : weight / sum;
            // The same pair added twice is held twice on both sides, in the
            // same order: the n-th occurrence here is the n-th there.
            int occurrence = 0;
            // Counts earlier links with the same index. In a list naming 5, 7, 5, the last link
            // gets occurrence 1 and so updates the second matching link on the other side.
            for (int q = 0; q < p; ++q) {
                if ((*list)[q].index == link.index) ++occurrence;
            }
            // There may be no mirror, for instance after CopyFrom into a table whose other side is
            // too short for the index named by the link.
            if (FbxWeightedLink* mirror = MirrorOf(side, i, link.index, occurrence)) {
                mirror->weight = link.weight;
            }
        }
    }
}

// ---- The weighted map object ----

FbxGeometryWeightedMap::~FbxGeometryWeightedMap() { FreeTable(); }

FbxClassInfo* FbxGeometryWeightedMap::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::GeometryWeightedMap);
}

FbxClassInfo* FbxGeometryWeightedMap::ClassIdOf() const { return StaticClassId(); }

FbxGeometryWeightedMap* FbxGeometryWeightedMap::Create(FbxObjectManager* manager,
                                                       const char* name) {
    return FbxCreateObject<FbxGeometryWeightedMap>(manager, name);
}

FbxGeometryWeightedMap* FbxGeometryWeightedMap::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxGeometryWeightedMap>(container, name);
}

FbxObject& FbxGeometryWeightedMap::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxGeometryWeightedMap*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    // The peer's table is cloned, and a peer without one removes this map's table, so nothing of
    // the old mapping outlives the copy.
    SetMappingTable(peer->table_);
    return *this;
}

bool FbxGeometryWeightedMap::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxObject::InitStorage(cloneSource);
    // The table is dropped whatever the base class returned; only the base result is passed on.
    FreeTable();
    return made;
}

void FbxGeometryWeightedMap::TearDown(bool recursive) {
    FreeTable();
    FbxObject::TearDown(recursive);
}

void FbxGeometryWeightedMap::SetMappingTable(const FbxWeightedMappingTable* table) {
    // The map's own table handed back to it stays as it is.
    if (table != nullptr && table == table_) return;
    // The old table goes before the new one is allocated, so a failed allocation leaves the map
    // with none.
    FreeTable();
    if (table == nullptr) return;
    // Sized like the given table on both sides, so that CopyFrom, which stops at the shorter
    // count, reaches every list.
    table_ = FbxNew<FbxWeightedMappingTable>(
        table->SideCount(FbxWeightedMappingTable::kSourceSide),
        table->SideCount(FbxWeightedMappingTable::kDestinationSide));
    if (table_ != nullptr) table_->CopyFrom(*table);
}

void FbxGeometryWeightedMap::FreeTable() noexcept {
    FbxDelete(table_);
    // Resetting the pointer lets TearDown and the destructor both call this without freeing the
    // table twice.
    table_ = nullptr;
}

// Looks at the first geometry source on each call, so the answer follows later changes to the
// connections; null without one.
FbxGeometry* FbxGeometryWeightedMap::SourceGeometry() const {
    return dynamic_cast<FbxGeometry*>(
        RootProperty().SourceObjectOfClassAt(FbxGeometry::StaticClassId(), 0));
}

FbxGeometry* FbxGeometryWeightedMap::DestinationGeometry() const {
    return dynamic_cast<FbxGeometry*>(
        RootProperty().DestinationObjectOfClassAt(FbxGeometry::StaticClassId(), 0));
}

}  // namespace rezida
