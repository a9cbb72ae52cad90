// The connection operations of property handles that select the connected
// ends by object criterion: objects of a class, properties, and the
// caller's own criteria combined with is-a FbxObject.
#include "object/properties/property_ref.h"

#include "object/objects/object.h"
#include "object/objects/object_criterion.h"

namespace rezida {

namespace {

// A criterion without a node gives the null filter, which the counting and fetching take as
// "accept everything". The filter is reached through the criterion's node, so callers keep the
// criterion in a local, or in the same full expression, while the filter is in use.
const FbxLinkFilter* FilterOf(const FbxObjectCriterion& criterion) {
    const FbxQueryNode* node = criterion.Node();
    return node != nullptr ? &node->Face() : nullptr;
}

FbxObjectCriterion IsAnObject() { return FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId()); }

// The first end of the filter's view, from `start` on, whose name is `name`.
FbxPropertyRef FindNamed(const FbxPropertyRef& property, const FbxLinkFilter* filter,
                         bool sources, const char* name, int start) {
    const int count =
        sources ? property.CountSources(filter) : property.CountDestinations(filter);
    // `start` is an index in the filtered numbering, not in the whole list, and a negative one
    // counts as 0. A start at or past the count finds nothing.
    for (int i = start < 0 ? 0 : start; i < count; ++i) {
        const FbxPropertyRef end =
            sources ? property.SourceAt(i, filter) : property.DestinationAt(i, filter);
        // A null name searches for an end with an empty name. For an object's root property the
        // name is the object's own, which lets the same search serve objects and properties.
        if (end.NameCopy().EqualsText(name != nullptr ? name : "")) return end;
    }
    return {};
}

}  // namespace

// Each entry goes through UnlinkSource, so both owners are asked for each one. An entry that stays
// connected makes the result false, and the walk goes on to the next lower index, which a removal
// above it has not moved.
bool FbxPropertyRef::UnlinkSourcesMatching(const FbxObjectCriterion& criterion) const {
    bool all = true;
    for (int i = CountSources(criterion) - 1; i >= 0; --i) {
        all = UnlinkSource(SourceAt(criterion, i)) && all;
    }
    return all;
}

bool FbxPropertyRef::UnlinkDestinationsMatching(const FbxObjectCriterion& criterion) const {
    bool all = true;
    for (int i = CountDestinations(criterion) - 1; i >= 0; --i) {
        all = UnlinkDestination(DestinationAt(criterion, i)) && all;
    }
    return all;
}

int FbxPropertyRef::CountSources(const FbxObjectCriterion& criterion) const {
    // The criterion overloads only turn the criterion into its filter; counting, views and
    // filtering in place are left to the filter overloads.
    return CountSources(FilterOf(criterion));
}

FbxPropertyRef FbxPropertyRef::SourceAt(const FbxObjectCriterion& criterion, int index) const {
    // The arguments change places here: the criterion overload takes the index last, the filter
    // overload takes it first.
    return SourceAt(index, FilterOf(criterion));
}

int FbxPropertyRef::CountDestinations(const FbxObjectCriterion& criterion) const {
    return CountDestinations(FilterOf(criterion));
}

FbxPropertyRef FbxPropertyRef::DestinationAt(const FbxObjectCriterion& criterion,
                                             int index) const {
    return DestinationAt(index, FilterOf(criterion));
}

FbxPropertyRef FbxPropertyRef::FirstDestination(const FbxObjectCriterion& criterion) const {
    return FirstDestination(FilterOf(criterion));
}

int FbxPropertyRef::CountSourceObjects() const { return CountSources(IsAnObject()); }

FbxObject* FbxPropertyRef::SourceObjectAt(int index) const {
    // The accepted entry is the object's root property, and its owner is the object. The index
    // counts objects only, so it can differ from the index of the same entry in SourceAt without a
    // filter.
    return SourceAt(IsAnObject(), index).OwnerObject();
}

int FbxPropertyRef::CountSourceObjectsMatching(const FbxObjectCriterion& criterion) const {
    // The is-an-object part keeps plain properties out. With the caller's criterion alone, an
    // accepted property would be turned into its owner by OwnerObject and pass for a connected
    // object. Count and fetch must use the same pair, or their indexes would not agree.
    return CountSources(FbxObjectCriterion::BothOf(IsAnObject(), criterion));
}

FbxObject* FbxPropertyRef::SourceObjectMatchingAt(const FbxObjectCriterion& criterion,
                                                  int index) const {
    return SourceAt(FbxObjectCriterion::BothOf(IsAnObject(), criterion), index).OwnerObject();
}

int FbxPropertyRef::CountSourceObjectsOfClass(FbxClassInfo* classId) const {
    // The class criterion stands alone here, without the is-an-object part that the caller's own
    // criteria are combined with.
    return CountSources(FbxObjectCriterion::ClassIsA(classId));
}

FbxObject* FbxPropertyRef::SourceObjectOfClassAt(FbxClassInfo* classId, int index) const {
    return SourceAt(FbxObjectCriterion::ClassIsA(classId), index).OwnerObject();
}

FbxObject* FbxPropertyRef::SourceObjectByName(const FbxObjectCriterion& criterion,
                                              const char* name, int start) const {
    // The combined criterion is held in a local because FilterOf hands out only a pointer, which
    // FindNamed uses for the whole search.
    const FbxObjectCriterion both = FbxObjectCriterion::BothOf(IsAnObject(), criterion);
    return FindNamed(*this, FilterOf(both), true, name, start).OwnerObject();
}

FbxObject* FbxPropertyRef::SourceObjectNamed(const char* name, int start) const {
    // The temporary criterion lives until the end of the full expression, so its filter outlasts
    // the search. Splitting this statement would need a local, as in SourceObjectByName.
    return FindNamed(*this, FilterOf(IsAnObject()), true, name, start).OwnerObject();
}

FbxObject* FbxPropertyRef::SourceObjectOfClassNamed(FbxClassInfo* classId, const char* name,
                                                    int start) const {
    const FbxObjectCriterion ofClass = FbxObjectCriterion::ClassIsA(classId);
    return FindNamed(*this, FilterOf(ofClass), true, name, start).OwnerObject();
}

bool FbxPropertyRef::UnlinkAllSourceObjects() const {
    // Sources that are plain properties stay connected; UnlinkAllSources is the one that takes
    // those too.
    return UnlinkSourcesMatching(IsAnObject());
}

bool FbxPropertyRef::UnlinkSourceObjectsMatching(const FbxObjectCriterion& criterion) const {
    return UnlinkSourcesMatching(FbxObjectCriterion::BothOf(IsAnObject(), criterion));
}

bool FbxPropertyRef::UnlinkSourceObjectsOfClass(FbxClassInfo* classId) const {
    return UnlinkSourcesMatching(FbxObjectCriterion::ClassIsA(classId));
}

int FbxPropertyRef::CountDestinationObjects() const { return CountDestinations(IsAnObject()); }

FbxObject* FbxPropertyRef::DestinationObjectAt(int index) const {
    // As on the source side, the index runs over the destinations that are objects, and the root
    // property found is turned into its owner.
    return DestinationAt(IsAnObject(), index).OwnerObject();
}

int FbxPropertyRef::CountDestinationObjectsMatching(const FbxObjectCriterion& criterion) const {
    // This count combines the criteria the other way round; both orders
    // select the same entries.
    return CountDestinations(FbxObjectCriterion::BothOf(criterion, IsAnObject()));
}

FbxObject* FbxPropertyRef::DestinationObjectMatchingAt(const FbxObjectCriterion& criterion,
                                                       int index) const {
    return DestinationAt(FbxObjectCriterion::BothOf(IsAnObject(), criterion), index)
        .OwnerObject();
}

int FbxPropertyRef::CountDestinationObjectsOfClass(FbxClassInfo* classId) const {
    return CountDestinations(FbxObjectCriterion::ClassIsA(classId));
}

FbxObject* FbxPropertyRef::DestinationObjectOfClassAt(FbxClassInfo* classId, int index) const {
    return DestinationAt(FbxObjectCriterion::ClassIsA(classId), index).OwnerObject();
}

FbxObject* FbxPropertyRef::DestinationObjectByName(const FbxObjectCriterion& criterion,
                                                   const char* name, int start) const {
    const FbxObjectCriterion both = FbxObjectCriterion::BothOf(IsAnObject(), criterion);
    // The false selects the destination side; the search is otherwise that of SourceObjectByName,
    // with the same treatment of `start` and a null name.
    return FindNamed(*this, FilterOf(both), false, name, start).OwnerObject();
}

FbxObject* FbxPropertyRef::DestinationObjectNamed(const char* name, int start) const {
    return FindNamed(*this, FilterOf(IsAnObject()), false, name, start).OwnerObject();
}

FbxObject* FbxPropertyRef::DestinationObjectOfClassNamed(FbxClassInfo* classId,
                                                         const char* name, int start) const {
    const FbxObjectCriterion ofClass = FbxObjectCriterion::ClassIsA(classId);
    return FindNamed(*this, FilterOf(ofClass), false, name, start).OwnerObject();
}

bool FbxPropertyRef::UnlinkAllDestinationObjects() const {
    // In these unlinks this property is the source of each pair, so its owner is the first to be
    // asked.
    return UnlinkDestinationsMatching(IsAnObject());
}

bool FbxPropertyRef::UnlinkDestinationObjectsMatching(const FbxObjectCriterion& criterion) const {
    return UnlinkDestinationsMatching(FbxObjectCriterion::BothOf(IsAnObject(), criterion));
}

bool FbxPropertyRef::UnlinkDestinationObjectsOfClass(FbxClassInfo* classId) const {
    return UnlinkDestinationsMatching(FbxObjectCriterion::ClassIsA(classId));
}

int FbxPropertyRef::CountSourceProperties() const {
    return CountSources(FbxObjectCriterion::IsPropertyElement());
}

FbxPropertyRef FbxPropertyRef::SourcePropertyAt(int index) const {
    // Only entries that are properties count for the index. With the sources object, property,
    // object, property, index 1 here is the entry that SourceAt gives for index 3.
    return SourceAt(FbxObjectCriterion::IsPropertyElement(), index);
}

FbxPropertyRef FbxPropertyRef::SourcePropertyNamed(const char* name, int start) const {
    const FbxObjectCriterion properties = FbxObjectCriterion::IsPropertyElement();
    // The handle is returned as found, without OwnerObject: the caller wants the property itself,
    // and the name compared is the property's. An invalid handle means that no name matched.
    return FindNamed(*this, FilterOf(properties), true, name, start);
}

int FbxPropertyRef::CountDestinationProperties() const {
    return CountDestinations(FbxObjectCriterion::IsPropertyElement());
}

FbxPropertyRef FbxPropertyRef::DestinationPropertyAt(int index) const {
    // The index matches CountDestinationProperties, which uses the same criterion, and not the
    // unfiltered CountDestinations.
    return DestinationAt(FbxObjectCriterion::IsPropertyElement(), index);
}

FbxPropertyRef FbxPropertyRef::DestinationPropertyNamed(const char* name, int start) const {
    const FbxObjectCriterion properties = FbxObjectCriterion::IsPropertyElement();
    return FindNamed(*this, FilterOf(properties), false, name, start);
}

}  // namespace rezida
