// How the control points of one geometry correspond to those of another,
// with a weight per correspondence. The mapping table holds every
// correspondence twice: in the list of its source index (side 0) and in the
// list of its destination index (side 1). The weighted map object owns one
// table and sits between the two geometries in the connection graph: the
// source geometry is its first geometry source, the destination geometry its
// first geometry destination.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "object/objects/object.h"

namespace rezida {

class FbxGeometry;

struct FbxWeightedLink {
    // The index on the other side.
    std::int32_t index = 0;
    double weight = 0.0;
};

class FbxWeightedMappingTable {
public:
    enum Side : int { kSourceSide = 0, kDestinationSide = 1 };
    using LinkList = FbxDynArray<FbxWeightedLink>;
    // One list per index of the side; a list that could not be made is null.
    using SideLists = FbxDynArray<LinkList*>;

    FbxWeightedMappingTable(int sourceCount, int destinationCount);
    ~FbxWeightedMappingTable();
    FbxWeightedMappingTable(const FbxWeightedMappingTable&) = delete;
    FbxWeightedMappingTable& operator=(const FbxWeightedMappingTable&) = delete;

    // Frees every list of a side and its list array: count 0.
    static void ClearSide(SideLists& side) noexcept;

    // Every list is dropped; each side then holds one empty list per index
    // (none for a count below 1).
    void Resize(int sourceCount, int destinationCount);
    // The number of lists of a side; 0 for another side.
    int SideCount(int side) const noexcept;
    // The list of an index of a side; null outside the side or when the list
    // could not be made.
    const LinkList* ListAt(int side, int index) const noexcept;

    // Records the correspondence on both sides and returns the position of
    // its entry in the destination's list. -1, with nothing changed, when an
    // index lies outside its side (files hand these on unchecked) or memory
    // runs out.
    int AddMapping(int sourceIndex, int destinationIndex, double weight);
    // List i of each side takes over the other table's list i, for the
    // indices both tables hold; lists beyond stay as they are.
    void CopyFrom(const FbxWeightedMappingTable& other);
    // Every list of the side gets weights that sum to 1 (their absolute
    // values, with `absolute`); a list whose sum is 0 gets weights 0. The
    // same correspondence on the other side receives the same weight.
    void Normalize(int side, bool absolute);

private:
    SideLists* SideOf(int side) noexcept;
    const SideLists* SideOf(int side) const noexcept;
    // The link of the other side's list `index` that holds the same
    // correspondence as the `occurrence`-th link naming `index` in
    // list `from` of `side`; null when there is none.
    FbxWeightedLink* MirrorOf(int side, int from, int index, int occurrence) noexcept;

    SideLists sides_[2];
};

class FbxGeometryWeightedMap : public FbxObject {
public:
    FbxGeometryWeightedMap(FbxObjectManager* manager, const char* name)
        : FbxObject(manager, name) {}
    ~FbxGeometryWeightedMap() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxGeometryWeightedMap* Create(FbxObjectManager* manager, const char* name);
    static FbxGeometryWeightedMap* CreateIn(FbxObject* container, const char* name);

    // Names and values, then a copy of the other's table (none when it has
    // none); only from another map.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // The table goes before the connections.
    void TearDown(bool recursive) override;

    FbxWeightedMappingTable* MappingTable() const noexcept { return table_; }
    // The map's own table is replaced by a copy of the given one (the caller
    // keeps it), or removed for null. No table when the copy cannot be made.
    void SetMappingTable(const FbxWeightedMappingTable* table);

    FbxGeometry* SourceGeometry() const;
    FbxGeometry* DestinationGeometry() const;

private:
    void FreeTable() noexcept;

    FbxWeightedMappingTable* table_ = nullptr;
};

}  // namespace rezida
