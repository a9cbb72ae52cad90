// The connection operations of property handles: the owner protocol around
// the store's link and unlink, and counting and fetching through the views of
// the link points.
#include "object/properties/property_ref.h"

#include "object/objects/object.h"
#include "object/properties/link_point.h"
#include "object/properties/property_store.h"

namespace rezida {

namespace {

// Type defaults: bit 2 when neither bit of the first group is asked, bit 4
// when none of the second.
std::int32_t WithDefaults(std::int32_t type) {
    // The two groups are filled separately and the bits asked for stay: 0 becomes 0x2 and then
    // 0x6, 0x1 becomes 0x5, and 0x8 becomes 0xA. Bits outside both groups pass through unchanged.
    if ((type & 0x3) == 0) type |= 0x2;
    if ((type & 0x1C) == 0) type |= 0x4;
    return type;
}

// Asks both owners (the source's first), tells them before, performs the
// operation and, when it succeeded, tells them after.
template <typename Operation>
bool RunProtocol(const FbxPropertyRef& source, const FbxPropertyRef& destination,
                 int throughSource, bool link, Operation operation) {
    // The last test compares store and id, so a property cannot be linked to itself, while two
    // different properties of one store can.
    if (!source.IsUsable() || !destination.IsUsable() || source == destination) return false;
    FbxObject* sourceOwner = source.OwnerObject();
    FbxObject* destinationOwner = destination.OwnerObject();
    // Both ends need an owner, since each step below calls the two owners; a property without one
    // can neither be linked nor unlinked here.
    if (sourceOwner == nullptr || destinationOwner == nullptr) return false;
    // One event serves all the phases and only its code changes between them. It points at the two
    // handles of the caller, so an owner may read them during the call but must not keep the
    // pointers.
    FbxConnectionEvent event;
    event.throughSource = throughSource;
    event.source = &source;
    event.destination = &destination;
    event.code = link ? FbxConnectionEvent::kAskConnect : FbxConnectionEvent::kAskDisconnect;
    // A refusing source owner ends the call before the destination's owner is asked. These are the
    // only answers that count: what the owners return from the later phases is ignored.
    if (!sourceOwner->OnConnectionEvent(event) || !destinationOwner->OnConnectionEvent(event)) {
        return false;
    }
    // A pair that is not connected cannot be disconnected: nobody is told
    // of a disconnection that will not happen.
    if (!link && !destination.Store()->HasLink(destination.Id(), source.Store(), source.Id())) {
        return false;
    }
    event.code = link ? FbxConnectionEvent::kBeforeConnect : FbxConnectionEvent::kBeforeDisconnect;
    sourceOwner->OnConnectionEvent(event);
    destinationOwner->OnConnectionEvent(event);
    // When the store refuses, the owners have had the "before" event and get nothing after it, so
    // an owner must not rely on a closing event for each announcement.
    if (!operation()) return false;
    // Owners hear of a connection change only when it happened.
    event.code = link ? FbxConnectionEvent::kConnected : FbxConnectionEvent::kDisconnected;
    sourceOwner->OnConnectionEvent(event);
    destinationOwner->OnConnectionEvent(event);
    return true;
}

// The view of the filter over the property's own link entry, whose link
// point `whole` becomes; `whole` stays null when the property has none. The
// view is null when the caller is to filter the whole list of the side
// itself: the list is short and has no view of the filter yet, or the view
// could not be made.
FbxLinkPoint* ViewOf(const FbxPropertyRef& property, const FbxLinkFilter* filter, bool sources,
                     FbxLinkPoint*& whole) {
    // The two outputs together tell three cases apart: `whole` null means nothing to count or
    // fetch, `whole` set with a null result means the caller filters the list, and a result is
    // read directly.
    whole = nullptr;
    if (!property.IsUsable()) return nullptr;
    FbxLinkEntry* entry = property.Store()->OwnLinkEntry(property.Id());
    if (entry == nullptr) return nullptr;
    whole = &entry->Point();
    // Without a filter the link point itself is the view, which is why callers can read the result
    // the same way in both cases.
    if (filter == nullptr) return whole;
    // An existing view is used however short the list is; the length only decides whether a new
    // one is worth making.
    if (FbxLinkPoint* view = whole->FindView(filter)) return view;
    const int count = sources ? whole->SourceCount() : whole->DestinationCount();
    if (count <= FbxLinkPoint::kFilteredInPlace) return nullptr;
    return whole->ViewFor(filter);
}

bool Accepts(const FbxLinkFilter* filter, const FbxLinkPoint* point, std::int32_t type) {
    return filter == nullptr || filter->TestTyped(point, type);
}

// The slow counterpart of a view's own count: each entry is tested anew on every call, with its
// connection type as well as its point.
int CountInList(const FbxLinkPoint& whole, const FbxLinkFilter* filter, bool sources) {
    const int total = sources ? whole.SourceCount() : whole.DestinationCount();
    int count = 0;
    for (int i = 0; i < total; ++i) {
        const FbxLinkPoint* point = sources ? whole.SourceAt(i) : whole.DestinationAt(i);
        const std::int32_t type = sources ? whole.SourceTypeAt(i) : whole.DestinationTypeAt(i);
        if (Accepts(filter, point, type)) ++count;
    }
    return count;
}

const FbxLinkPoint* FetchInList(const FbxLinkPoint& whole, const FbxLinkFilter* filter,
                                bool sources, int index) {
    const int total = sources ? whole.SourceCount() : whole.DestinationCount();
    for (int i = 0; i < total; ++i) {
        const FbxLinkPoint* point = sources ? whole.SourceAt(i) : whole.DestinationAt(i);
        const std::int32_t type = sources ? whole.SourceTypeAt(i) : whole.DestinationTypeAt(i);
        // The index goes down only on accepted entries, because `&&` skips the decrement for the
        // others. With accepted entries at positions 1 and 4 and index 1, position 1 lowers it to
        // 0 and position 4 is returned. A negative index never meets 0 and ends in null.
        if (Accepts(filter, point, type) && index-- == 0) return point;
    }
    return nullptr;
}

int CountEnds(const FbxPropertyRef& property, const FbxLinkFilter* filter, bool sources) {
    FbxLinkPoint* whole = nullptr;
    const FbxLinkPoint* view = ViewOf(property, filter, sources, whole);
    if (whole == nullptr) return 0;
    if (view == nullptr) return CountInList(*whole, filter, sources);
    return sources ? view->SourceCount() : view->DestinationCount();
}

FbxPropertyRef FetchEnd(const FbxPropertyRef& property, const FbxLinkFilter* filter,
                        bool sources, int index) {
    FbxLinkPoint* whole = nullptr;
    const FbxLinkPoint* view = ViewOf(property, filter, sources, whole);
    if (whole == nullptr) return {};
    // Both branches take an index among the accepted entries, not a position in the whole list, so
    // a caller sees the same numbering whether or not a view exists.
    const FbxLinkPoint* point =
        view == nullptr ? FetchInList(*whole, filter, sources, index)
                        : (sources ? view->SourceAt(index) : view->DestinationAt(index));
    return FbxLinkEntry::PropertyOf(point);
}

}  // namespace

// ---- Connecting and disconnecting ----

bool FbxPropertyRef::LinkSource(const FbxPropertyRef& source, std::int32_t type) const {
    const FbxPropertyRef& destination = *this;
    const std::int32_t stored = WithDefaults(type);
    // The lambda captures by reference, which is sound because RunProtocol runs it before
    // returning. The 0 becomes the event's `throughSource`: the call came through the
    // destination's handle.
    return RunProtocol(source, destination, 0, true, [&] {
        return destination.store_->Link(destination.id_, source.store_, source.id_, stored);
    });
}

bool FbxPropertyRef::UnlinkSource(const FbxPropertyRef& source) const {
    const FbxPropertyRef& destination = *this;
    return RunProtocol(source, destination, 0, false, [&] {
        return destination.store_->Unlink(destination.id_, source.store_, source.id_);
    });
}

bool FbxPropertyRef::LinkDestination(const FbxPropertyRef& destination, std::int32_t type) const {
    const FbxPropertyRef& source = *this;
    const std::int32_t stored = WithDefaults(type);
    return RunProtocol(source, destination, 1, true, [&] {
        // The link is made through the destination's store with the destination's id first,
        // exactly as in LinkSource. Only the handle the call came through differs, and the 1
        // passed above tells the owners so.
        return destination.store_->Link(destination.id_, source.store_, source.id_, stored);
    });
}

bool FbxPropertyRef::UnlinkDestination(const FbxPropertyRef& destination) const {
    const FbxPropertyRef& source = *this;
    return RunProtocol(source, destination, 1, false, [&] {
        return destination.store_->Unlink(destination.id_, source.store_, source.id_);
    });
}

int FbxPropertyRef::CountSources(const FbxLinkFilter* filter) const {
    return CountEnds(*this, filter, true);
}

FbxPropertyRef FbxPropertyRef::SourceAt(int index, const FbxLinkFilter* filter) const {
    return FetchEnd(*this, filter, true, index);
}

int FbxPropertyRef::CountDestinations(const FbxLinkFilter* filter) const {
    return CountEnds(*this, filter, false);
}

FbxPropertyRef FbxPropertyRef::DestinationAt(int index, const FbxLinkFilter* filter) const {
    return FetchEnd(*this, filter, false, index);
}

FbxPropertyRef FbxPropertyRef::FirstDestination(const FbxLinkFilter* filter) const {
    // A view holds the accepted entries in the list's order, so the first
    // accepted entry of the list is the view's first.
    constexpr int kWalked = 8;
    if (!IsUsable()) return {};
    const FbxLinkEntry* entry = store_->OwnLinkEntry(id_);
    if (entry == nullptr) return {};
    const FbxLinkPoint& whole = entry->Point();
    const int total = whole.DestinationCount();
    // With 5 destinations all 5 are walked, and finding none accepted settles the answer. With 20,
    // the first 8 are walked, and only when none of them fits does the last line go on to the
    // filtered fetch.
    const int walked = total < kWalked ? total : kWalked;
    for (int i = 0; i < walked; ++i) {
        const FbxLinkPoint* point = whole.DestinationAt(i);
        if (Accepts(filter, point, whole.DestinationTypeAt(i))) {
            return FbxLinkEntry::PropertyOf(point);
        }
    }
    // The fetch starts again from the first destination, not from the ninth, since index 0 counts
    // accepted entries and none was accepted so far.
    return walked == total ? FbxPropertyRef() : DestinationAt(0, filter);
}

bool FbxPropertyRef::LinkSourceObject(FbxObject* object, std::int32_t type) const {
    // The link goes to the object's root property, so the owner protocol and the type defaults of
    // LinkSource apply here too.
    return object != nullptr && LinkSource(RootOf(object), type);
}

bool FbxPropertyRef::UnlinkSourceObject(FbxObject* object) const {
    return object != nullptr && UnlinkSource(RootOf(object));
}

bool FbxPropertyRef::HasSourceObject(const FbxObject* object) const {
    const FbxPropertyRef root = RootOf(object);
    // This only looks the link up in the store: no owner is asked or told. A null object gives an
    // invalid root and so false.
    return IsUsable() && root.IsUsable() && store_->HasLink(id_, root.store_, root.id_);
}

bool FbxPropertyRef::LinkDestinationObject(FbxObject* object, std::int32_t type) const {
    return object != nullptr && LinkDestination(RootOf(object), type);
}

bool FbxPropertyRef::UnlinkDestinationObject(FbxObject* object) const {
    return object != nullptr && UnlinkDestination(RootOf(object));
}

bool FbxPropertyRef::HasDestinationObject(const FbxObject* object) const {
    const FbxPropertyRef root = RootOf(object);
    // The lookup is always put to the destination's store, so here the object's root store is
    // asked, with this property in the place of the source.
    return IsUsable() && root.IsUsable() && root.store_->HasLink(root.id_, store_, id_);
}

bool FbxPropertyRef::LinkSourceProperty(const FbxPropertyRef& other) const {
    // Type 0 leaves the choice to WithDefaults, so these links are stored with type 0x6.
    return LinkSource(other, 0);
}

bool FbxPropertyRef::UnlinkSourceProperty(const FbxPropertyRef& other) const {
    return UnlinkSource(other);
}

bool FbxPropertyRef::HasSourceProperty(const FbxPropertyRef& other) const {
    return IsUsable() && other.IsUsable() && store_->HasLink(id_, other.store_, other.id_);
}

bool FbxPropertyRef::LinkDestinationProperty(const FbxPropertyRef& other) const {
    return LinkDestination(other, 0);
}

bool FbxPropertyRef::UnlinkDestinationProperty(const FbxPropertyRef& other) const {
    return UnlinkDestination(other);
}

bool FbxPropertyRef::HasDestinationProperty(const FbxPropertyRef& other) const {
    return IsUsable() && other.IsUsable() && other.store_->HasLink(other.id_, store_, id_);
}

bool FbxPropertyRef::UnlinkAllSources() const {
    bool all = true;
    // Going from the last index down keeps the lower indexes valid as entries drop out. The unlink
    // stands left of `&&` so that it still runs after an earlier one failed: one refusal makes the
    // result false but does not spare the remaining sources. An empty list gives true.
    for (int i = CountSources() - 1; i >= 0; --i) all = UnlinkSource(SourceAt(i)) && all;
    return all;
}

bool FbxPropertyRef::UnlinkAllDestinations() const {
    bool all = true;
    for (int i = CountDestinations() - 1; i >= 0; --i) {
        all = UnlinkDestination(DestinationAt(i)) && all;
    }
    return all;
}

bool FbxPropertyRef::SetReferenceTo(FbxObject* object) const {
    // The owner is asked before anything changes, so a refusal here leaves the connections as they
    // were.
    if (!AskBeforeSet()) return false;
    UnlinkAllSources();
    // The old sources have been dealt with by now, so a failure does not bring them back. A null
    // object fails here too, after the unlinking, and no set is announced.
    if (!LinkSourceObject(object)) return false;
    ChooseValueSource(0);
    return AnnounceSet();
}

}  // namespace rezida
