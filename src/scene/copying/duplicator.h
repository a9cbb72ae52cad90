// Copying objects together with what they depend on. An object rarely makes
// sense copied alone: a node brings its attribute, materials, textures,
// deformers and animation curves, and the copies must be connected to each
// other as the originals were. The duplicator gathers an object's dependents
// (its sources, recursively) into a copy set, copies every entry through the
// object's own Duplicate, then rebuilds the connections and the layer-channel
// references among the copies.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"

namespace rezida {

// How one object of a copy set is copied and connected, and its copy.
struct FbxDuplicateEntry {
    // Bits of the source-link policy.
    static constexpr std::int32_t kLinkUncopiedSources = 1;  // sources outside the set
    static constexpr std::int32_t kLinkCopiedSources = 2;    // the copies of sources in the set
    // Bit of the destination policy: destinations outside the set.
    static constexpr std::int32_t kLinkUncopiedDestinations = 1;

    FbxDuplicateEntry() noexcept = default;
    FbxDuplicateEntry(std::int32_t sourceLinks, std::int32_t destinations,
                      std::int32_t cloneType) noexcept
        : copyType(cloneType), sourceLinkPolicy(sourceLinks), destinationPolicy(destinations) {}

    // The clone type handed to FbxObject::Duplicate: FbxObject::kCloneCopy or
    // kCloneReference.
    std::int32_t copyType = FbxObject::kCloneCopy;
    std::int32_t sourceLinkPolicy = 0;
    std::int32_t destinationPolicy = 0;
    // Null until made.
    FbxObject* copy = nullptr;
};

// Orders objects by their process-unique id, so that sets of objects are
// walked in creation order whatever their addresses.
struct FbxObjectIdentityOrder {
    int operator()(const FbxObject* a, const FbxObject* b) const noexcept {
        const std::uint64_t x = a != nullptr ? a->UniqueId() : 0;
        const std::uint64_t y = b != nullptr ? b->UniqueId() : 0;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

using FbxObjectSet = FbxOrderedSet<FbxObject*, FbxObjectIdentityOrder>;

// The objects to copy, each with its entry. It is handed to every
// FbxObject::Duplicate of a copy (as its last argument), so that a class that
// copies parts of itself (a skin its clusters, a character its nodes) can
// reuse the copies recorded for them and record those it makes.
class FbxDuplicateSet {
public:
    using Map = FbxOrderedMap<FbxObject*, FbxDuplicateEntry, FbxObjectIdentityOrder>;
    using Node = Map::Node;

    // An object already present keeps its entry. Null when memory runs out.
    FbxDuplicateEntry* Insert(FbxObject* object, const FbxDuplicateEntry& entry);
    FbxDuplicateEntry* Find(const FbxObject* object) const;
    bool Holds(const FbxObject* object) const { return Find(object) != nullptr; }
    bool Remove(const FbxObject* object);
    // The copy recorded for the object; null when it has no entry or no copy.
    FbxObject* CopyOf(const FbxObject* object) const;
    int Count() const noexcept { return map_.Count(); }

    Node* First() const noexcept { return map_.First(); }
    static Node* Next(const Node* node) noexcept { return Map::Next(node); }

    // The set handed to an FbxObject::Duplicate override; null for null.
    static FbxDuplicateSet* FromDuplicateArgument(void* argument) noexcept {
        return static_cast<FbxDuplicateSet*>(argument);
    }

private:
    Map map_;
};

// What the duplicator needs of classes built above the scene library. Each is
// installed by the subsystem of its class; an entry left null means that
// subsystem is not part of the program.
struct FbxDuplicatorHooks {
    // Points the material and texture channels of a copied layer container's
    // copy at the copies the set records (the geometry subsystem). False when
    // the copy's layers do not mirror the original's.
    bool (*remapLayerReferences)(const FbxObject& copied, FbxObject& copy,
                                 const FbxDuplicateSet& set) = nullptr;
    // The root node of a scene (the scene class).
    FbxObject* (*sceneRootNode)(const FbxObject& scene) = nullptr;
};

class FbxDuplicator {
public:
    FbxDuplicator() noexcept = default;
    virtual ~FbxDuplicator() = default;
    FbxDuplicator(const FbxDuplicator&) = delete;
    FbxDuplicator& operator=(const FbxDuplicator&) = delete;

    static void InstallHooks(const FbxDuplicatorHooks& hooks) noexcept;
    static const FbxDuplicatorHooks& Hooks() noexcept;

    // Copies every entry that has no copy yet (the entry's clone type, into
    // the container), then remaps layer references and copies connections
    // for every entry. False when any step failed; the copies made stay.
    virtual bool DuplicateAll(FbxDuplicateSet& set, FbxObject* container);
    // Adds the object's dependents (its sources matching the criterion, up to
    // `depth` steps away) with the template entry; a curve node brings its
    // layer and that layer's stack unless the target shares the document.
    // The object itself is not added.
    virtual void GatherDependents(FbxDuplicateSet& set, FbxObject* object,
                                  const FbxDuplicateEntry& entry,
                                  const FbxObjectCriterion& criterion, int depth);
    // Appends to the list the characters whose properties reference the
    // object, each after its input object, skipping what the set or the list
    // holds.
    virtual void GatherCharacters(FbxObject* object, const FbxDuplicateSet& set,
                                  FbxDynArray<FbxObject*>& list);
    // Deformers, clusters, shapes and blend shape channels in use by a
    // geometry: their geometry's copy copies them.
    virtual bool IsDeformationPart(const FbxObject* object) const;

    // Copies the object with its dependents and the characters that refer to
    // them into the container; the object's copy, or null. With a null set a
    // local one is used.
    FbxObject* DuplicateWithDependents(FbxObject* object, FbxDuplicateSet* set,
                                       FbxObject* container);
    FbxObject* Duplicate(FbxObject* object, FbxObject* container) {
        return DuplicateWithDependents(object, nullptr, container);
    }
    // Notes, once and for good, that the object already belongs to the
    // container's document (or that there is no container): curve nodes
    // copied then stay on their layers. Returns the flag.
    bool NoteSameDocument(const FbxObject* object, const FbxObject* container);
    bool SameDocument() const noexcept { return sameDocument_; }

    // Per entry (the set's node): points a copied layer container's material
    // and texture references at the copies.
    bool RemapLayerReferences(const FbxDuplicateSet::Node* entry, const FbxDuplicateSet& set) const;
    // Per entry: connects the copy's properties as the copied object's are,
    // to the copies of what the set holds and, by the entry's policies, to
    // what it does not; then copies the property flags.
    bool CopyConnections(const FbxDuplicateSet::Node* entry, const FbxDuplicateSet& set) const;

private:
    bool sameDocument_ = false;
};

// Adds to the set the sources of every property of the object that match the
// criterion (objects, and the owners of source properties), recursively, up
// to `depth` steps (1 to 255; outside that nothing is added). Returns how
// many objects the set gained.
int FbxGatherSourceObjects(FbxObjectSet& set, FbxObject* object,
                           const FbxObjectCriterion& criterion, int depth);

// The number of the object's destinations of a class of the table (is-a), and
// the index-th of them (null out of range, or while the class is not part of
// the program).
int FbxCountDestinationsOf(const FbxObject* object, FbxClassSlot slot);
FbxObject* FbxDestinationOfAt(const FbxObject* object, FbxClassSlot slot, int index);

inline int FbxCountDocumentDestinations(const FbxObject* object) {
    return FbxCountDestinationsOf(object, FbxClassSlot::Document);
}
inline int FbxCountGeometryDestinations(const FbxObject* object) {
    return FbxCountDestinationsOf(object, FbxClassSlot::Geometry);
}
inline int FbxCountBlendShapeChannelDestinations(const FbxObject* object) {
    return FbxCountDestinationsOf(object, FbxClassSlot::BlendShapeChannel);
}
inline FbxObject* FbxAnimLayerDestinationAt(const FbxObject* object, int index) {
    return FbxDestinationOfAt(object, FbxClassSlot::AnimLayer, index);
}
inline FbxObject* FbxAnimStackDestinationAt(const FbxObject* object, int index) {
    return FbxDestinationOfAt(object, FbxClassSlot::AnimStack, index);
}

// Whether the object's class is the slot's class or derives from it; false
// for null and while the class is not part of the program.
bool FbxIsOfSlot(const FbxObject* object, FbxClassSlot slot);

}  // namespace rezida
