/*
 * Copies objects with the sources they depend on and wires the copies together.
 * DuplicateWithDependents first settles whether the target shares the object's document, because
 * gathering curve nodes depends on it, then fills a copy set with dependents and referring
 * characters and takes out the parts a geometry copies itself. DuplicateAll makes every missing
 * copy in a first pass and connects in a second, so that links can look up finished copies in the
 * set. The set carries the state between these steps, and the same-document flag, once true, stays
 * true for the duplicator's life.
 */
#include "scene/copying/duplicator.h"

#include <cstring>

#include "object/properties/property_ref.h"

namespace rezida {
namespace {

// Process-wide; each entry installed once by the subsystem of its class.
FbxDuplicatorHooks duplicatorHooks;

// Larger depths are refused, not clamped: a gather asked for 256 steps adds nothing.
constexpr int kMaxGatherDepth = 255;

// The property flags a copy takes over from the copied property, in the
// order they are copied.
constexpr std::uint32_t kCopiedFlags[] = {
    FbxPropertyFlags::kDeclared,    FbxPropertyFlags::kAnimatable, FbxPropertyFlags::kAnimated,
    FbxPropertyFlags::kFromFile,    FbxPropertyFlags::kUserDefined, FbxPropertyFlags::kNotSaved,
    FbxPropertyFlags::kHidden,
};

// A null criterion accepts every object, but a null object never matches, so callers can pass on
// what a connection query returned without testing it first.
bool Matches(const FbxObjectCriterion& criterion, const FbxObject* object) {
    if (object == nullptr) return false;
    return criterion.IsNull() || criterion.Node()->Test(FbxPropertyRef::RootOf(object));
}

// An object's properties in order: its root property, then every property
// below it.
FbxPropertyRef NextProperty(const FbxPropertyRef& root, const FbxPropertyRef& current) {
    // The root is not among its own descendants, so the step away from it needs a different call
    // from the steps after it.
    return current == root ? root.FirstDescendant() : root.NextDescendant(current);
}

template <typename Visit>
void ForEachProperty(const FbxObject* object, Visit&& visit) {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(object);
    for (FbxPropertyRef property = root; property.IsUsable();
         property = NextProperty(root, property)) {
        visit(property);
    }
}

template <typename T>
bool ListHolds(const FbxDynArray<T*>& list, const T* entry) {
    for (const T* held : list) {
        if (held == entry) return true;
    }
    return false;
}

// A blend-shape part is copied by its geometry's copy; the copy connection
// of its owner does not link it again.
bool IsBlendShapePart(const FbxObject* object) {
    return FbxIsOfSlot(object, FbxClassSlot::Shape) ||
           FbxIsOfSlot(object, FbxClassSlot::BlendShape) ||
           FbxIsOfSlot(object, FbxClassSlot::BlendShapeChannel);
}

// The first blend shape of the channel is used by a geometry.
bool ChannelInUse(const FbxObject* channel) {
    // Only the channel's first blend shape is asked; a geometry using a later one does not make
    // the channel count as in use.
    const FbxObject* blendShape = FbxDestinationOfAt(channel, FbxClassSlot::BlendShape, 0);
    return blendShape != nullptr && FbxCountGeometryDestinations(blendShape) > 0;
}

bool SameName(const FbxPropertyRef& a, const FbxPropertyRef& b) {
    return a.PathName() == b.PathName();
}

}  // namespace

// ---- The copy set. ----

FbxDuplicateEntry* FbxDuplicateSet::Insert(FbxObject* object, const FbxDuplicateEntry& entry) {
    const Map::InsertResult result = map_.FindOrInsert(object, entry);
    return result.node != nullptr ? &result.node->Value() : nullptr;
}

FbxDuplicateEntry* FbxDuplicateSet::Find(const FbxObject* object) const {
    // The cast only satisfies the map's key type. Keys are ordered by unique id, and a null key
    // compares as id 0.
    Node* node = map_.Find(const_cast<FbxObject*>(object));
    return node != nullptr ? &node->Value() : nullptr;
}

bool FbxDuplicateSet::Remove(const FbxObject* object) {
    return map_.EraseKey(const_cast<FbxObject*>(object));
}

FbxObject* FbxDuplicateSet::CopyOf(const FbxObject* object) const {
    const FbxDuplicateEntry* entry = Find(object);
    return entry != nullptr ? entry->copy : nullptr;
}

// ---- Class tests. ----

bool FbxIsOfSlot(const FbxObject* object, FbxClassSlot slot) {
    const FbxClassInfo* classId = FbxClassTable::Id(slot);
    return object != nullptr && classId != nullptr && object->IsOfClass(classId);
}

int FbxCountDestinationsOf(const FbxObject* object, FbxClassSlot slot) {
    if (object == nullptr || FbxClassTable::Id(slot) == nullptr) return 0;
    return FbxPropertyRef::RootOf(object).CountDestinationObjectsOfClass(FbxClassTable::Id(slot));
}

FbxObject* FbxDestinationOfAt(const FbxObject* object, FbxClassSlot slot, int index) {
    if (object == nullptr || index < 0 || FbxClassTable::Id(slot) == nullptr) return nullptr;
    return FbxPropertyRef::RootOf(object).DestinationObjectOfClassAt(FbxClassTable::Id(slot),
                                                                     index);
}

// ---- Gathering. ----

int FbxGatherSourceObjects(FbxObjectSet& set, FbxObject* object,
                           const FbxObjectCriterion& criterion, int depth) {
    if (object == nullptr || depth < 1 || depth > kMaxGatherDepth) return 0;
    // Nested calls add to the same set, so the difference in size at the end covers the whole
    // recursion and their own results can be dropped.
    const int before = set.Count();
    ForEachProperty(object, [&](const FbxPropertyRef& property) {
        const int sources = property.CountSourceObjects();
        for (int i = 0; i < sources; ++i) {
            FbxObject* source = property.SourceObjectAt(i);
            if (!Matches(criterion, source)) continue;
            // Inserting before descending makes the set the record of visited objects, which ends
            // cycles and expands a shared source once. With depth 1 the direct sources are added
            // and the nested call, at depth 0, returns at once. A source that fails the criterion
            // is neither added nor walked through, so what lies behind it is found only by another
            // path.
            if (set.FindOrInsert(source).inserted) {
                (void)FbxGatherSourceObjects(set, source, criterion, depth - 1);
            }
        }
        const int sourceProperties = property.CountSourceProperties();
        for (int i = 0; i < sourceProperties; ++i) {
            // For a property-to-property link the dependent is the object owning the source
            // property. Looking in the set first spares the criterion test for owners already
            // gathered.
            FbxObject* owner = property.SourcePropertyAt(i).OwnerObject();
            if (owner == nullptr || set.Find(owner) != nullptr || !Matches(criterion, owner)) {
                continue;
            }
            if (set.FindOrInsert(owner).inserted) {
                (void)FbxGatherSourceObjects(set, owner, criterion, depth - 1);
            }
        }
    });
    return set.Count() - before;
}

// The whole structure is replaced. A subsystem that fills in one entry has to start from what
// Hooks() returns, or it clears the entries installed by others.
void FbxDuplicator::InstallHooks(const FbxDuplicatorHooks& hooks) noexcept {
    duplicatorHooks = hooks;
}

const FbxDuplicatorHooks& FbxDuplicator::Hooks() noexcept { return duplicatorHooks; }

bool FbxDuplicator::NoteSameDocument(const FbxObject* object, const FbxObject* container) {
    // A null object answers true without setting the flag, so it does not influence later calls.
    // Once the flag is set, no further documents are compared.
    if (object == nullptr || sameDocument_) return true;
    if (container == nullptr) {
        sameDocument_ = true;
        return true;
    }
    // There are two cases. A container that is itself a document must be one of the object's
    // document destinations. For any other container, such as a node, `document` is null and it is
    // enough that one of the object's documents is also a destination of the container.
    const FbxObject* document = FbxIsOfSlot(container, FbxClassSlot::Document) ? container : nullptr;
    const FbxPropertyRef containerRoot = FbxPropertyRef::RootOf(container);
    const int count = FbxCountDocumentDestinations(object);
    for (int i = 0; i < count && !sameDocument_; ++i) {
        const FbxObject* owner = FbxDestinationOfAt(object, FbxClassSlot::Document, i);
        if (owner == document ||
            (document == nullptr && containerRoot.HasDestinationObject(owner))) {
            sameDocument_ = true;
        }
    }
    return sameDocument_;
}

void FbxDuplicator::GatherDependents(FbxDuplicateSet& set, FbxObject* object,
                                     const FbxDuplicateEntry& entry,
                                     const FbxObjectCriterion& criterion, int depth) {
    // The walk uses a set of its own because gathering stops at objects already present. Were it
    // run on the copy set, an object inserted earlier would hide its sources. Moving the results
    // over afterwards leaves existing entries, with their policies and copies, as they are.
    FbxObjectSet gathered;
    (void)FbxGatherSourceObjects(gathered, object, criterion, depth);
    for (const auto& node : gathered) {
        FbxObject* dependent = node.Key();
        if (FbxIsOfSlot(dependent, FbxClassSlot::AnimCurveNode) && !sameDocument_) {
            // Copied into another document, a curve node needs a layer and
            // a stack there too.
            FbxObject* layer = FbxAnimLayerDestinationAt(dependent, 0);
            // The curve node's first layer and that layer's first stack are added by themselves;
            // their other sources are not gathered here. A curve node without a layer is still
            // added below.
            if (layer != nullptr) {
                (void)set.Insert(layer, entry);
                FbxObject* stack = FbxAnimStackDestinationAt(layer, 0);
                if (stack != nullptr) (void)set.Insert(stack, entry);
            }
        }
        (void)set.Insert(dependent, entry);
    }
}

bool FbxDuplicator::IsDeformationPart(const FbxObject* object) const {
    if (FbxIsOfSlot(object, FbxClassSlot::Deformer)) {
        return FbxCountGeometryDestinations(object) > 0;
    }
    // A cluster counts as soon as a deformer holds it; whether that deformer is used by a geometry
    // is not asked. A shape, by contrast, needs at least one channel whose blend shape reaches a
    // geometry.
    if (FbxIsOfSlot(object, FbxClassSlot::Cluster)) {
        return FbxCountDestinationsOf(object, FbxClassSlot::Deformer) > 0;
    }
    if (FbxIsOfSlot(object, FbxClassSlot::Shape)) {
        const int channels = FbxCountBlendShapeChannelDestinations(object);
        for (int i = 0; i < channels; ++i) {
            if (ChannelInUse(FbxDestinationOfAt(object, FbxClassSlot::BlendShapeChannel, i))) {
                return true;
            }
        }
        return false;
    }
    if (FbxIsOfSlot(object, FbxClassSlot::BlendShapeChannel)) return ChannelInUse(object);
    return false;
}

void FbxDuplicator::GatherCharacters(FbxObject* object, const FbxDuplicateSet& set,
                                     FbxDynArray<FbxObject*>& list) {
    if (object == nullptr) return;
    const FbxPropertyRef root = FbxPropertyRef::RootOf(object);
    // Destinations are taken as properties and traced to their owners, so a character is found
    // whichever of its properties refers to the object. One that refers to it through three
    // properties turns up three times and is listed once.
    const int count = root.CountDestinations();
    for (int i = 0; i < count; ++i) {
        FbxObject* owner = root.DestinationAt(i).OwnerObject();
        if (owner == nullptr || set.Holds(owner) || ListHolds(list, owner)) continue;
        if (!FbxIsOfSlot(owner, FbxClassSlot::Character)) continue;
        // A character's input (another character or a control set plug) is
        // the first source of its "SourceObject".
        FbxObject* input =
            FbxPropertyRef::RootOf(owner).ChildByName("SourceObject").SourceObjectAt(0);
        // The input goes in ahead of its character and passes the same two duplicate checks, so an
        // input shared by two characters is listed once.
        if (input != nullptr && !set.Holds(input) && !ListHolds(list, input)) {
            (void)list.Append(input);
        }
        (void)list.Append(owner);
    }
}

// ---- Copying. ----

FbxObject* FbxDuplicator::DuplicateWithDependents(FbxObject* object, FbxDuplicateSet* set,
                                                  FbxObject* container) {
    if (object == nullptr) return nullptr;
    (void)NoteSameDocument(object, container);
    // These policies link the copies of sources in the set and the original destinations outside
    // it, but not original sources outside it. A deformer taken out of the set below is therefore
    // not attached in its original form to the copied geometry.
    const FbxDuplicateEntry entry(FbxDuplicateEntry::kLinkCopiedSources,
                                  FbxDuplicateEntry::kLinkUncopiedDestinations,
                                  FbxObject::kCloneCopy);
    FbxDuplicateSet local;
    FbxDuplicateSet& copies = set != nullptr ? *set : local;
    const FbxObjectCriterion anyObject = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    // Gathering starts from the object's sources, so the object needs an insertion of its own. If
    // the caller's set already has an entry for it, that entry is kept, along with any copy it
    // holds.
    GatherDependents(copies, object, entry, anyObject, kMaxGatherDepth);
    (void)copies.Insert(object, entry);

    // Both lists put off changes to the set until the walk over it is over: erasing the current
    // node would break the step to the next one.
    FbxDynArray<FbxObject*> removals;
    FbxDynArray<FbxObject*> characters;
    for (auto* node = copies.First(); node != nullptr; node = FbxDuplicateSet::Next(node)) {
        FbxObject* candidate = node->Key();
        if (IsDeformationPart(candidate)) {
            (void)removals.Append(candidate);
        } else {
            GatherCharacters(candidate, copies, characters);
        }
    }
    for (FbxObject* character : characters) {
        GatherDependents(copies, character, entry, anyObject, kMaxGatherDepth);
        (void)copies.Insert(character, entry);
    }
    // Removal comes after the characters' dependents have been gathered, since that gathering
    // could otherwise bring the same parts back in.
    for (const FbxObject* removal : removals) (void)copies.Remove(removal);

    // A failure at any entry gives null even when the object's own copy was made; a set supplied
    // by the caller still records that copy.
    if (!DuplicateAll(copies, container)) return nullptr;
    return copies.CopyOf(object);
}

bool FbxDuplicator::DuplicateAll(FbxDuplicateSet& set, FbxObject* container) {
    bool result = true;
    for (auto* node = set.First(); node != nullptr; node = FbxDuplicateSet::Next(node)) {
        FbxObject* copied = node->Key();
        FbxDuplicateEntry& entry = node->Value();
        (void)NoteSameDocument(copied, container);
        // An entry can have its copy before its turn comes, either from the caller or because the
        // Duplicate of an earlier object copied its own parts and recorded them. Copying again
        // would leave two copies of one original.
        if (copied == nullptr || entry.copy != nullptr) continue;
        // The set goes along so that overrides can look up and record copies during the call.
        // `node` and `entry` are used again afterwards, so this relies on map nodes staying in
        // place when entries are added.
        entry.copy = copied->Duplicate(entry.copyType, container, &set);
        if (entry.copy == nullptr) result = false;
    }
    // Connecting waits for a pass of its own because an object's sources may come later in id
    // order. If object 5 has source 9, linking straight after copying 5 would find no copy of 9
    // and report a failure.
    for (auto* node = set.First(); node != nullptr; node = FbxDuplicateSet::Next(node)) {
        // Every entry is connected as far as it can be, even after a failure.
        const bool remapped = RemapLayerReferences(node, set);
        const bool connected = CopyConnections(node, set);
        result = result && remapped && connected;
    }
    return result;
}

bool FbxDuplicator::RemapLayerReferences(const FbxDuplicateSet::Node* entry,
                                         const FbxDuplicateSet& set) const {
    // An entry left without a copy by the first pass fails here and in CopyConnections, so the
    // overall result stays false.
    if (entry == nullptr || entry->Key() == nullptr || entry->Value().copy == nullptr) {
        return false;
    }
    const FbxObject& copied = *entry->Key();
    FbxObject& copy = *entry->Value().copy;
    // Objects other than layer containers have nothing to remap and count as success. A layer
    // container whose copy is of another class is a failure, and the hook is not called with it.
    if (!FbxIsOfSlot(&copied, FbxClassSlot::LayerContainer)) return true;
    if (!FbxIsOfSlot(&copy, FbxClassSlot::LayerContainer)) return false;
    // Layer containers exist only with the geometry subsystem, which
    // installs the remapping.
    if (duplicatorHooks.remapLayerReferences == nullptr) return true;
    return duplicatorHooks.remapLayerReferences(copied, copy, set);
}

bool FbxDuplicator::CopyConnections(const FbxDuplicateSet::Node* entry,
                                    const FbxDuplicateSet& set) const {
    if (entry == nullptr || entry->Key() == nullptr || entry->Value().copy == nullptr) {
        return false;
    }
    const FbxDuplicateEntry& policy = entry->Value();
    // A default entry has both policies at 0: its copy is made, but it gets neither connections
    // nor property flags from here.
    if (policy.sourceLinkPolicy == 0 && policy.destinationPolicy == 0) return true;
    const bool linkCopies = (policy.sourceLinkPolicy & FbxDuplicateEntry::kLinkCopiedSources) != 0;
    const bool linkOthers =
        (policy.sourceLinkPolicy & FbxDuplicateEntry::kLinkUncopiedSources) != 0;
    const bool linkDestinations =
        (policy.destinationPolicy & FbxDuplicateEntry::kLinkUncopiedDestinations) != 0;

    bool result = true;
    const FbxPropertyRef copiedRoot = FbxPropertyRef::RootOf(entry->Key());
    const FbxPropertyRef copyRoot = FbxPropertyRef::RootOf(policy.copy);
    FbxPropertyRef a = copiedRoot;
    FbxPropertyRef b = copyRoot;
    // The two property trees are walked in step, and the walk ends with the shorter one. A pair is
    // handled only if the path names agree, so links and flags are not carried to a differently
    // named property.
    while (a.IsUsable() && b.IsUsable()) {
        if (SameName(a, b)) {
            // Source objects.
            const int sources = a.CountSourceObjects();
            for (int i = 0; i < sources; ++i) {
                FbxObject* source = a.SourceObjectAt(i);
                if (source == nullptr || IsBlendShapePart(source)) continue;
                // Keeps one source from being linked twice when both policy bits are set (value
                // 3): a source with a copy is linked through that copy only. It stays false if the
                // source has no entry, if its copy is missing or if linkCopies is off, and the
                // uncopied-sources bit then links the original itself. A missing copy still makes
                // the result false.
                bool handled = false;
                if (linkCopies) {
                    if (const FbxDuplicateEntry* sourceEntry = set.Find(source)) {
                        if (sourceEntry->copy != nullptr) {
                            // A copy whose Duplicate made and connected the
                            // copies of its parts (a geometry its deformers)
                            // holds them already.
                            if (!b.HasSourceObject(sourceEntry->copy)) {
                                result = b.LinkSourceObject(sourceEntry->copy, 0) && result;
                            }
                            handled = true;
                        } else {
                            result = false;
                        }
                    }
                }
                if (linkOthers && !handled) result = b.LinkSourceObject(source, 0) && result;
            }
            // Source properties.
            const int sourceProperties = a.CountSourceProperties();
            for (int i = 0; i < sourceProperties; ++i) {
                const FbxPropertyRef source = a.SourcePropertyAt(i);
                bool handled = false;
                if (linkCopies) {
                    if (const FbxDuplicateEntry* ownerEntry = set.Find(source.OwnerObject())) {
                        if (ownerEntry->copy == nullptr) {
                            result = false;
                        } else {
                            result = b.LinkSourceProperty(source) && result;
                            handled = true;
                        }
                    }
                }
                if (linkOthers && !handled) result = b.LinkSourceProperty(source) && result;
            }
            if (linkDestinations) {
                // Destination objects the copy has not got yet, leaving out
                // the scene and its root node and what the set copies.
                FbxDynArray<FbxObject*> existing;
                // The copy may already have destinations from its Duplicate, which was given the
                // container. They are recorded before any link is added, so that none of them is
                // linked a second time.
                const int held = b.CountDestinationObjects();
                for (int i = 0; i < held; ++i) (void)existing.Append(b.DestinationObjectAt(i));
                FbxDynArray<FbxObject*> copied;
                const FbxObject* rootNode = nullptr;
                const int destinations = a.CountDestinationObjects();
                for (int i = 0; i < destinations; ++i) {
                    FbxObject* destination = a.DestinationObjectAt(i);
                    if (destination == nullptr) continue;
                    if (FbxIsOfSlot(destination, FbxClassSlot::Scene)) {
                        // Without the hook no root node is known; the scene itself is passed over
                        // all the same.
                        rootNode = duplicatorHooks.sceneRootNode != nullptr
                                       ? duplicatorHooks.sceneRootNode(*destination)
                                       : nullptr;
                        continue;
                    }
                    if (destination == rootNode || ListHolds(existing, destination)) continue;
                    // A destination in the set is left to its own entry, which links from the
                    // other side. If node N uses material M and both are copied, the turn of M
                    // skips N, and the turn of N links the copy of M to the copy of N.
                    if (const FbxDuplicateEntry* destinationEntry = set.Find(destination)) {
                        if (destinationEntry->copy != nullptr) {
                            (void)copied.Append(destinationEntry->copy);
                        }
                        continue;
                    }
                    // The original may by now also feed a copy made for one of its earlier
                    // destinations; that copy is not treated as an outside destination.
                    if (ListHolds(copied, destination)) continue;
                    result = b.LinkDestinationObject(destination, 0) && result;
                }
                // Destination properties, unless their owner is copied or the
                // copy already has one of that name.
                const int destinationProperties = a.CountDestinationProperties();
                for (int i = 0; i < destinationProperties; ++i) {
                    const FbxPropertyRef destination = a.DestinationPropertyAt(i);
                    if (set.Holds(destination.OwnerObject())) continue;
                    if (b.DestinationPropertyNamed(destination.NameText()).IsUsable()) continue;
                    result = b.LinkDestinationProperty(destination) && result;
                }
            }
            // `result` covers the whole walk, so after a failed link neither this property nor the
            // later ones take over flags. Until then each listed flag is written as set or
            // cleared, which also removes a flag the copy has and the original lacks.
            if (result) {
                for (const std::uint32_t flag : kCopiedFlags) {
                    (void)b.ChangeFlag(flag, a.TestFlag(flag));
                }
            }
        }
        a = NextProperty(copiedRoot, a);
        b = NextProperty(copyRoot, b);
    }
    return result;
}

}  // namespace rezida
