/*
 * Keeps directed connections between points: a two-way connection has one entry in the
 * destination's sources and a twin in the source's destinations, a one-way connection only the
 * first. A point may carry views, child points whose lists repeat the parent's entries that pass a
 * filter. Changes asked of a view are carried out on the real points behind it, which then update
 * their views and notify along the parent chain. Entries refer to each other by slot, a storage
 * position that removals leave unchanged, while callers use indexes that count live entries. Any
 * step that moves slots must therefore report each move so that the links can follow.
 */
#include "object/properties/link_point.h"

#include <span>

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// ---- Link point ----

FbxLinkPoint::~FbxLinkPoint() {
    // The filter goes last, because disconnecting still consults it through TakesPart.
    DisconnectAll();
    if (filter_ != nullptr) filter_->Release();
}

bool FbxLinkPoint::FilterAccepts(const FbxLinkPoint* point, std::int32_t type, bool typed) const {
    if (filter_ == nullptr) return true;
    return typed ? filter_->TestTyped(point, type) : filter_->Test(point);
}

// Passes the question up the parent chain with the original point as `self`; a point without a
// parent agrees. The parent is told in either case, but its refusal does not count for a cached
// view, so such a view cannot veto a connection.
bool FbxLinkPoint::Notify(int code, FbxLinkPoint* self, int index, FbxLinkPoint* other,
                          std::int32_t type) {
    if (parent_ == nullptr) return true;
    const bool answer = parent_->Notify(code, self, index, other, type);
    return (flags_ & kCachedView) != 0 ? true : answer;
}

bool FbxLinkPoint::ReleaseHook(FbxLinkPoint* other) {
    return parent_ != nullptr && parent_->ReleaseHook(other);
}

void FbxLinkPoint::ChangedHook() {
    if (parent_ != nullptr) parent_->ChangedHook();
}

// The lighter test, used for disconnecting: the side's flag and the filter without a type. Nobody
// is asked, unlike in Accepts.
bool FbxLinkPoint::TakesPart(Side side, const FbxLinkPoint* other) const {
    return (flags_ & AcceptFlag(side)) != 0 && FilterAccepts(other, 0, false);
}

// The parent chain is asked last, so it receives kAskSource only for a connection that the flag
// and the typed filter already let through.
bool FbxLinkPoint::Accepts(Side side, FbxLinkPoint* other, std::int32_t type) {
    return (flags_ & AcceptFlag(side)) != 0 && FilterAccepts(other, type, true) &&
           Notify(CodeFor(kAskSource, side), this, -1, other, type);
}

void FbxLinkPoint::Tell(int sourcesCode, Side side, int index, FbxLinkPoint* other,
                        std::int32_t type) {
    (void)Notify(CodeFor(sourcesCode, side), this, index, other, type);
}

// Reaches only the views whose pending_ was set by PrepareViewInsertion or PrepareRemoval just
// before; the others hold -1 and are skipped. Without `withIndex` the view is told -1 in place of
// the index.
void FbxLinkPoint::TellViews(int sourcesCode, Side side, FbxLinkPoint* other, std::int32_t type,
                             bool withIndex) {
    for (FbxLinkPoint* view : views_) {
        if (view->pending_ < 0) continue;
        view->Tell(sourcesCode, side, withIndex ? view->pending_ : -1, other, type);
    }
}

// Climbs from a view, or a view of a view, to the real point that holds the connections. A view
// without a parent is returned as it is.
FbxLinkPoint* FbxLinkPoint::Resolved(FbxLinkPoint* point) noexcept {
    while (point != nullptr && (point->flags_ & kView) != 0 && point->parent_ != nullptr) {
        point = point->parent_;
    }
    return point;
}

// Returns a slot, not an index. Callers that need the position among live entries convert it with
// the list's IndexOf, as the method below does.
int FbxLinkPoint::FirstSlot(const List& list, const FbxLinkPoint* point) noexcept {
    for (int slot = list.FirstPosition(); slot < list.EndPosition(); ++slot) {
        if (list.AtPosition(slot).point == point) return slot;
    }
    return -1;
}

int FbxLinkPoint::IndexOf(const List& list, const FbxLinkPoint* point) noexcept {
    const int slot = point != nullptr ? FirstSlot(list, point) : -1;
    return slot >= 0 ? list.IndexOf(slot) : -1;
}

// Finds the first slot of the pair in both lists while walking only the shorter one where
// possible. Say the destination has 2 sources and the source 50 destinations: the two entries are
// read, and if both name the source, at slots 1 and 4 with links 30 and 12, the results are 1 and
// 12. An end without an entry stays at -1.
void FbxLinkPoint::FindPair(const FbxLinkPoint* source, const FbxLinkPoint* destination,
                            int& inSources, int& inDestinations) noexcept {
    const List& sources = destination->sources_;
    const List& destinations = source->destinations_;
    inSources = -1;
    inDestinations = -1;
    // Every entry of the pair in the source's destinations is the twin of a
    // two-way entry in the destination's sources, and the reverse: the
    // first twin of the shorter list's entries is the first entry of the
    // longer one. The destination's sources alone may hold entries without
    // a twin (one-way ones): while it holds any, its list is searched itself.
    const bool fromSources = sources.Count() < destinations.Count();
    if (!fromSources && destination->untwinnedSources_ != 0) {
        inSources = FirstSlot(sources, source);
        inDestinations = FirstSlot(destinations, destination);
        return;
    }
    const List& shorter = fromSources ? sources : destinations;
    const FbxLinkPoint* named = fromSources ? source : destination;
    int& here = fromSources ? inSources : inDestinations;
    int& there = fromSources ? inDestinations : inSources;
    for (int slot = shorter.FirstPosition(); slot < shorter.EndPosition(); ++slot) {
        const Entry& entry = shorter.AtPosition(slot);
        if (entry.point != named) continue;
        if (here < 0) here = slot;
        // The lowest link is kept, not the first met: with repeated connections the twins need not
        // lie in the same order in both lists.
        if (entry.link >= 0 && (there < 0 || entry.link < there)) there = entry.link;
    }
}

int FbxLinkPoint::SourceIndex(const FbxLinkPoint* point) const noexcept {
    return IndexOf(sources_, point);
}

int FbxLinkPoint::DestinationIndex(const FbxLinkPoint* point) const noexcept {
    return IndexOf(destinations_, point);
}

FbxLinkPoint* FbxLinkPoint::SourceAt(int index) const noexcept {
    return index >= 0 && index < sources_.Count() ? sources_[index].point : nullptr;
}

FbxLinkPoint* FbxLinkPoint::DestinationAt(int index) const noexcept {
    return index >= 0 && index < destinations_.Count() ? destinations_[index].point : nullptr;
}

// Answers 0 outside the range, but 0 is also the type Replace and SetAt connect with, so it does
// not prove that the entry is missing.
std::int32_t FbxLinkPoint::SourceTypeAt(int index) const noexcept {
    return index >= 0 && index < sources_.Count() ? sources_[index].type : 0;
}

std::int32_t FbxLinkPoint::DestinationTypeAt(int index) const noexcept {
    return index >= 0 && index < destinations_.Count() ? destinations_[index].type : 0;
}

// Binary search for the first slot whose link is not below `parentSlot`; it needs the view's links
// in ascending order. With links 2, 5, 9 in slots 0 to 2, a search for 5 gives slot 1, for 6 slot
// 2, and for 10 the end, 3.
int FbxLinkPoint::LowerSlot(const List& view, int parentSlot) noexcept {
    int low = view.FirstPosition();
    int high = view.EndPosition();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (view.AtPosition(middle).link < parentSlot) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The exact form of the search above: -1 when the view does not hold the parent's entry, or when
// the slot found is a tombstone.
int FbxLinkPoint::SlotForParent(const List& view, int parentSlot) noexcept {
    const int slot = LowerSlot(view, parentSlot);
    return slot < view.EndPosition() && view.IsLive(slot) && view.AtPosition(slot).link == parentSlot
               ? slot
               : -1;
}

// Turns an index in the parent's list into the place a new entry takes in the view. With parent
// slots 0 to 4 and a view holding slots 1 and 3, index 2 gives view index 1: after the entry for
// slot 1 and before the one for slot 3.
int FbxLinkPoint::ViewIndex(const List& view, const List& parent, int index) noexcept {
    if (index < 0) return -1;
    if (index >= parent.Count()) return view.Count();
    // The view holds the parent's entries it accepts, in the parent's
    // order: those before the parent's entry at `index` come first.
    const int slot = LowerSlot(view, parent.PositionOf(index));
    return slot < view.EndPosition() ? view.IndexOf(slot) : view.Count();
}

// Called for an entry that goes from one slot to another, to repair whatever refers to the old
// slot: the twin at the other end and the matching entry in each view. In a view `link` is the
// parent's slot and not a twin's, hence the flag check; a negative link has no twin to repair.
void FbxLinkPoint::Moved(Side side, const Entry& entry, int from, int to) {
    if ((flags_ & kView) == 0 && entry.link >= 0) {
        entry.point->ListOf(Opposite(side)).AtPosition(entry.link).link = to;
    }
    for (FbxLinkPoint* view : views_) {
        List& list = view->ListOf(side);
        const int slot = SlotForParent(list, from);
        if (slot >= 0) list.AtPosition(slot).link = to;
    }
}

// The views are packed first because Moved rewrites the links of live view entries only. A
// tombstone left in a view would keep an outdated link: with a dead link 4 followed by a live link
// 5 that becomes 3, the order would be 4, 3 and the binary search would go astray.
void FbxLinkPoint::PackList(Side side) {
    for (FbxLinkPoint* view : views_) view->PackList(side);
    ListOf(side).Pack([this, side](const Entry& entry, int from, int to) {
        Moved(side, entry, from, to);
    });
}

// Makes sure one more entry fits, without adding it. Making room may shift slots, so the views are
// packed beforehand for the same reason as in PackList, and each shift is passed to Moved.
bool FbxLinkPoint::RoomForOne(Side side) {
    List& list = ListOf(side);
    if (list.HasRoom()) return true;
    for (FbxLinkPoint* view : views_) view->PackList(side);
    return list.MakeRoom([this, side](const Entry& entry, int from, int to) {
        Moved(side, entry, from, to);
    });
}

// ---- Connect and disconnect ----


bool FbxLinkPoint::Connect(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                           FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                           std::int32_t type) {
    for (;;) {
        // Tested on each round, since the ends may only meet higher up: a view of a point and the
        // point itself differ at first, and are the same once the view is resolved.
        if (source == nullptr || destination == nullptr || source == destination) return false;
        // Once added, the flag stays in the type for the remaining rounds. It frees the source
        // from being asked, because its list will not change.
        if ((destination->flags_ & kOneWay) != 0) type |= kOneWayType;
        if (!destination->Accepts(Side::kSources, source, type)) return false;
        if ((type & kOneWayType) == 0 && !source->Accepts(Side::kDestinations, destination, type)) {
            return false;
        }
        const bool sourceIsView = (source->flags_ & kView) != 0 && source->parent_ != nullptr;
        const bool destinationIsView =
            (destination->flags_ & kView) != 0 && destination->parent_ != nullptr;
        if (!sourceIsView && !destinationIsView) {
            return Insert(source, beforeDestination, destination, beforeSource, type);
        }
        if (sourceIsView) source = source->parent_;
        if (destinationIsView) destination = destination->parent_;
    }
}

void FbxLinkPoint::PrepareViewInsertion(Side side, FbxLinkPoint* other, std::int32_t type,
                                        int index) {
    // Each view's place keeps the parent's order, computed against the
    // parent's list before it changes. A view that cannot grow is dropped
    // whole; it is made again on its next use.
    for (int i = 0; i < views_.Count();) {
        // Both marks are cleared for each view first, so that a view which refuses the entry is
        // passed over by InsertEntry and TellViews.
        FbxLinkPoint* view = views_[i];
        view->pending_ = -1;
        view->pendingPosition_ = -1;
        if (!view->Accepts(side, other, type)) {
            ++i;
            continue;
        }
        if (!view->RoomForOne(side)) {
            // The index does not advance here: the removal has brought another view, if any is
            // left, to this place.
            RemoveView(view);
            DestroyView(view);
            continue;
        }
        view->pending_ = ViewIndex(view->ListOf(side), ListOf(side), index);
        ++i;
    }
}

// The point's own list comes first, because the entries added to the views must carry the slot it
// assigns. The views then insert at the index prepared in pending_. Returns the slot, which Insert
// stores as the twin's link.
int FbxLinkPoint::InsertEntry(Side side, int index, const Entry& entry) {
    const auto moved = [this, side](const Entry& shifted, int from, int to) {
        Moved(side, shifted, from, to);
    };
    const int position = ListOf(side).InsertAt(index, entry, moved);
    for (FbxLinkPoint* view : views_) {
        if (view->pending_ < 0) continue;
        const auto viewMoved = [view, side](const Entry& shifted, int from, int to) {
            view->Moved(side, shifted, from, to);
        };
        (void)view->ListOf(side).InsertAt(view->pending_, {entry.point, entry.type, position},
                                          viewMoved);
    }
    return position;
}

// Connects two real points that have already accepted each other. The order is fixed: room,
// packing, notices before the change, entries, notices after it. Only the room step can fail, and
// it comes before anyone is told, so there is nothing to undo. A pair that is already connected is
// not refused; it gets a second connection.
bool FbxLinkPoint::Insert(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                          FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                          std::int32_t type) {
    const auto placeOf = [](const List& list, const FbxLinkPoint* before) {
        const int found = before != nullptr ? IndexOf(list, before) : -1;
        // A `before` point that is null or not in the list puts the entry at the end.
        return found >= 0 ? found : list.Count();
    };
    End ends[] = {
        {destination, Side::kSources, source, placeOf(destination->sources_, beforeSource), -1},
        {source, Side::kDestinations, destination,
         placeOf(source->destinations_, beforeDestination), -1}};
    // A one-way connection is kept by the destination alone.
    const std::span<End> taking(ends, (type & kOneWayType) != 0 ? 1 : 2);

    // Room first: a connection is made at both ends or at neither.
    for (const End& end : taking) {
        if (!end.point->RoomForOne(end.side)) return false;
    }
    // An entry that goes before others shifts them: the list and its views
    // are packed first.
    for (const End& end : taking) {
        if (end.index < end.point->ListOf(end.side).Count()) end.point->PackList(end.side);
    }
    for (const End& end : taking) end.point->Tell(kBeforeAddSource, end.side, -1, end.other, type);
    // The views' places are worked out after the packing and before the lists change; InsertEntry
    // and both rounds of TellViews rely on them.
    for (const End& end : taking) {
        end.point->PrepareViewInsertion(end.side, end.other, type, end.index);
    }
    for (const End& end : taking) {
        end.point->TellViews(kBeforeAddSource, end.side, end.other, type, false);
    }
    // Each entry records its twin's slot; the destination's entry learns it
    // once the source's is in.
    ends[0].position = ends[0].point->InsertEntry(ends[0].side, ends[0].index, {source, type, -1});
    if (taking.size() == 2) {
        ends[1].position =
            ends[1].point->InsertEntry(ends[1].side, ends[1].index, {destination, type, ends[0].position});
        // The twin's slot is not known until the source's entry exists, so the link starts at -1
        // and is filled in here.
        destination->sources_.AtPosition(ends[0].position).link = ends[1].position;
    } else {
        // This count tells FindPair whether it may rely on the links of the source's list alone,
        // so it has to match the number of sources without a twin.
        ++destination->untwinnedSources_;
    }
    for (const End& end : taking) {
        end.point->Tell(kAddedSource, end.side, end.index, end.other, type);
    }
    for (const End& end : taking)
        end.point->TellViews(kAddedSource, end.side, end.other, type, true);
    return true;
}

// Notes for each view where it holds the entry: the slot for the removal itself, and the index for
// the notice sent afterwards, when the entry can no longer be looked up. A position of -1 only
// clears the marks.
void FbxLinkPoint::PrepareRemoval(Side side, int position) {
    // A view holds the parent's entry under the parent's slot, in the
    // parent's order: a binary search finds it, however long the view.
    for (FbxLinkPoint* view : views_) {
        view->pending_ = -1;
        view->pendingPosition_ = -1;
        if (position < 0) continue;
        const List& list = view->ListOf(side);
        const int slot = SlotForParent(list, position);
        if (slot < 0) continue;
        view->pendingPosition_ = slot;
        view->pending_ = list.IndexOf(slot);
    }
}

void FbxLinkPoint::RemoveSlot(Side side, int position) {
    // Without memory for the count of live slots the tombstone is packed
    // away at once.
    if (!ListOf(side).RemoveAt(position)) PackList(side);
}

void FbxLinkPoint::RemoveEntry(Side side, int position) {
    if (position == -1) return;
    // Read before the removal, while the entry's link can still be consulted.
    if (side == Side::kSources && ListOf(side).AtPosition(position).link < 0) --untwinnedSources_;
    // The views first: packing this list would move their entries.
    for (FbxLinkPoint* view : views_) {
        if (view->pendingPosition_ >= 0) view->RemoveSlot(side, view->pendingPosition_);
    }
    RemoveSlot(side, position);
}

// Removes one connection of the pair, the first at each end, so a pair connected twice stays
// connected once. Views are resolved to their real points first. False when either end refuses to
// take part or when there is no connection; nothing has changed then.
bool FbxLinkPoint::Disconnect(FbxLinkPoint* source, FbxLinkPoint* destination) {
    source = Resolved(source);
    destination = Resolved(destination);
    if (source == nullptr || destination == nullptr) return false;
    End ends[] = {{destination, Side::kSources, source, -1, -1},
                  {source, Side::kDestinations, destination, -1, -1}};
    for (End& end : ends) {
        if (!end.point->TakesPart(end.side, end.other)) return false;
    }
    FindPair(source, destination, ends[0].position, ends[1].position);
    if (ends[0].position == -1 && ends[1].position == -1) return false;
    for (End& end : ends) {
        if (end.position != -1) end.index = end.point->ListOf(end.side).IndexOf(end.position);
    }
    // Either entry would do for the type; the destination's is preferred because a one-way
    // connection exists only there.
    const End& held = ends[0].position != -1 ? ends[0] : ends[1];
    // The first entries of a pair connected more than once need not be
    // twins: the entries they leave behind become each other's twins, or,
    // when the source's entry had none (one-way), the destination's goes
    // without.
    if (ends[1].position != -1) {
        const int twinOfSource = source->destinations_.AtPosition(ends[1].position).link;
        // Say the destination holds a one-way entry in slot 0 and a two-way one in slot 1, whose
        // twin is the source's slot 0. Slot 0 leaves at both ends, so the destination's slot 1
        // loses its twin: its link becomes -1 and the count rises to 2. RemoveEntry then takes off
        // the one-way entry and brings it back to 1.
        if (twinOfSource != ends[0].position) {
            const int twinOfDestination =
                ends[0].position != -1 ? destination->sources_.AtPosition(ends[0].position).link : -1;
            destination->sources_.AtPosition(twinOfSource).link = twinOfDestination;
            if (twinOfDestination >= 0) {
                source->destinations_.AtPosition(twinOfDestination).link = twinOfSource;
            } else {
                ++destination->untwinnedSources_;
            }
        }
    }
    // Copied out now, since the notices after the removal still need it.
    const std::int32_t type = held.point->ListOf(held.side).AtPosition(held.position).type;

    for (const End& end : ends) {
        if (end.index != -1)
            end.point->Tell(kBeforeRemoveSource, end.side, end.index, end.other, type);
    }
    // Views are told before the search, whether or not they hold the entry.
    for (const End& end : ends) {
        for (FbxLinkPoint* view : end.point->views_) {
            if (view->TakesPart(end.side, end.other)) {
                view->Tell(kBeforeRemoveSource, end.side, -1, end.other, type);
            }
        }
    }
    // Preparing comes right before removing at each end: the marks hold slots, which are good only
    // while the lists stay unpacked.
    for (const End& end : ends) {
        end.point->PrepareRemoval(end.side, end.position);
        end.point->RemoveEntry(end.side, end.position);
    }
    for (const End& end : ends) {
        if (end.index == -1) continue;
        // The index is the one the entry had before it was removed.
        end.point->Tell(kRemovedSource, end.side, end.index, end.other, type);
        end.point->TellViews(kRemovedSource, end.side, end.other, type, true);
    }
    // Tombstones as many as the entries are packed away, which keeps every
    // walk over a list in proportion to its count.
    for (const End& end : ends) {
        if (end.point->ListOf(end.side).WorthPacking()) end.point->PackList(end.side);
    }
    // A true answer from the source's parent chain ends the work here, and neither end is touched
    // afterwards.
    if (!source->ReleaseHook(destination)) {
        destination->ChangedHook();
        source->ChangedHook();
    }
    return true;
}

void FbxLinkPoint::DisconnectAll(Side side) {
    // Walks down from the end; entries may disappear meanwhile (through the
    // hooks of other ends), so the index is checked against the count anew.
    List& list = ListOf(side);
    for (int i = list.Count() - 1; i >= 0;) {
        if (i < list.Count()) {
            FbxLinkPoint* other = list[i].point;
            if (side == Side::kSources) {
                Disconnect(other, this);
            } else {
                Disconnect(this, other);
            }
        }
        const int count = list.Count();
        // The index falls on each round even when Disconnect refuses, so the loop ends. From 5, an
        // ordinary removal leads to 4; if the hooks have left only 2 entries, the walk goes on
        // from 1.
        i = count < i ? count - 1 : i - 1;
    }
}

void FbxLinkPoint::DisconnectAllSources() { DisconnectAll(Side::kSources); }

void FbxLinkPoint::DisconnectAllDestinations() { DisconnectAll(Side::kDestinations); }

// A view's lists only repeat its parent's, so disconnecting their entries would cut the parent's
// own connections. The views go last, which lets them hear of the removals.
void FbxLinkPoint::DisconnectAll() {
    if ((flags_ & kView) == 0) {
        DisconnectAllSources();
        DisconnectAllDestinations();
    }
    DestroyViews();
}

bool FbxLinkPoint::DisconnectAt(Side side, int index) {
    const List& list = ListOf(side);
    if (index < 0 || index >= list.Count()) return false;
    FbxLinkPoint* other = list[index].point;
    return side == Side::kSources ? Disconnect(other, this) : Disconnect(this, other);
}

bool FbxLinkPoint::DisconnectSourceAt(int index) { return DisconnectAt(Side::kSources, index); }

bool FbxLinkPoint::DisconnectDestinationAt(int index) {
    return DisconnectAt(Side::kDestinations, index);
}

// ---- Views ----

FbxLinkPoint* FbxLinkPoint::FindView(const FbxLinkFilter* filter) const noexcept {
    for (int i = views_.Count() - 1; i >= 0; --i) {
        const FbxLinkFilter* other = views_[i]->filter_;
        if (other != nullptr && other->Equals(filter)) return views_[i];
    }
    return nullptr;
}

// Returns the point itself for a null filter, otherwise an existing view or a new one. A new view
// belongs to this point and is deleted by DestroyViews, so the caller must not delete it. Null
// when it cannot be made or filled.
FbxLinkPoint* FbxLinkPoint::ViewFor(const FbxLinkFilter* filter) {
    if (filter == nullptr) return this;
    if (FbxLinkPoint* found = FindView(filter)) return found;
    FbxLinkPoint* view = FbxNew<FbxLinkPoint>(nullptr);
    if (view == nullptr) return nullptr;
    // The parent is set while the point is not yet a view, which merely records it. SetFilter then
    // turns it into a view, enters it in the parent's list and fills it once, with the filter in
    // place.
    view->SetParent(this);
    if (!view->SetFilter(filter, true)) {
        view->SetParent(nullptr);
        FbxDelete(view);
        return nullptr;
    }
    view->flags_ |= kCachedView;
    return view;
}

// For a view this also leaves the old parent's list, enters the new one's and rebuilds the
// entries. False for the parent it already has, and when the view cannot be entered or filled.
bool FbxLinkPoint::SetParent(FbxLinkPoint* parent) {
    if (parent == parent_) return false;
    if (parent_ != nullptr) {
        if ((flags_ & kView) != 0) parent_->RemoveView(this);
        parent_ = nullptr;
    }
    if (parent == nullptr) return true;
    parent_ = parent;
    if ((flags_ & kView) != 0) {
        if (!parent_->views_.Append(this)) return false;
        if (!Fill()) return false;
    }
    return true;
}

bool FbxLinkPoint::SetFilter(const FbxLinkFilter* filter, bool asView) {
    const FbxLinkFilter* old = filter_;
    // The new filter is referenced before the old one is released further down, so that giving the
    // current filter again does not drop its last reference.
    filter_ = filter != nullptr ? filter->Reference() : nullptr;
    bool complete = true;
    const bool wasView = (flags_ & kView) != 0;
    if (asView && !wasView) {
        flags_ |= kView;
        if (parent_ != nullptr) {
            complete = parent_->views_.Append(this) && Fill();
            if (!complete) {
                parent_->RemoveView(this);
                flags_ &= ~kView;
                // What the view took in part names ends that never named
                // it: no longer a view, it must not disconnect them.
                sources_.Release();
                destinations_.Release();
            }
        }
    } else if (!asView && wasView) {
        if (parent_ != nullptr) parent_->RemoveView(this);
        flags_ &= ~kView;
    }
    if (old != nullptr) old->Release();
    return complete;
}

// Rebuilds a view's lists from the parent's. The walk goes upward through the parent's slots and
// stores each as the link, which gives the ascending order LowerSlot needs. False when room runs
// out, with the entries copied so far still in the lists.
bool FbxLinkPoint::Fill() {
    sources_.Release();
    destinations_.Release();
    untwinnedSources_ = 0;
    if (parent_ == nullptr) return true;
    for (const Side side : {Side::kSources, Side::kDestinations}) {
        if ((flags_ & AcceptFlag(side)) == 0) continue;
        const List& parentList = parent_->ListOf(side);
        for (int slot = parentList.FirstPosition(); slot < parentList.EndPosition(); ++slot) {
            const Entry& entry = parentList.AtPosition(slot);
            // A null point marks a slot without a live entry.
            if (entry.point == nullptr || !FilterAccepts(entry.point, entry.type, true)) continue;
            if (!RoomForOne(side)) return false;
            (void)ListOf(side).Append({entry.point, entry.type, slot});
        }
    }
    return true;
}

void FbxLinkPoint::RemoveView(FbxLinkPoint* view) noexcept {
    for (int i = 0; i < views_.Count(); ++i) {
        if (views_[i] == view) {
            views_.RemoveAt(i);
            return;
        }
    }
}

// The caller takes the view out of views_ first. Clearing the parent keeps the destructor from
// reaching back to it.
void FbxLinkPoint::DestroyView(FbxLinkPoint* view) noexcept {
    view->parent_ = nullptr;
    FbxDelete(view);
}

void FbxLinkPoint::DestroyViews() noexcept {
    for (int i = views_.Count() - 1; i >= 0; --i) {
        if (i >= views_.Count()) continue;
        FbxLinkPoint* view = views_[i];
        // Only cached views are owned here; the others stay in the list, which is released only
        // when none are left.
        if ((view->flags_ & kCachedView) == 0) continue;
        views_.RemoveAt(i);
        DestroyView(view);
    }
    if (views_.IsEmpty()) views_.Release();
}

// Empties the lists without telling the other ends, which go on naming this point. That is
// acceptable only when they are being destroyed too, as in FbxLinkEntry::Release.
void FbxLinkPoint::DropLists() noexcept {
    sources_.Release();
    destinations_.Release();
    untwinnedSources_ = 0;
    DestroyViews();
}

// ---- Reordering and replacement ----

bool FbxLinkPoint::MoveSource(int from, int to) {
    const int count = sources_.Count();
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1) {
        return false;
    }
    // Packed, slots and indexes differ by the same amount in the list and
    // in each view.
    PackList(Side::kSources);
    const Entry moved = sources_[from];
    const int landed = from < to ? to - 1 : to;
    const int base = sources_.FirstPosition();
    const int fromSlot = base + from;
    const int landedSlot = base + landed;
    // Where each slot of the parent lies once the entry has moved.
    const auto after = [fromSlot, landedSlot](int slot) {
        if (slot == fromSlot) return landedSlot;
        if (fromSlot < slot && slot <= landedSlot) return slot - 1;
        if (landedSlot <= slot && slot < fromSlot) return slot + 1;
        return slot;
    };
    const auto untracked = [](const Entry&, int, int) {};
    for (FbxLinkPoint* view : views_) {
        List& list = view->sources_;
        // Both places are found before the links are rewritten, as the search needs them in order.
        // A view holding B and D has links 1 and 3, held place 0 and target 2. The links become 3
        // and 2, B lands at 1, and the order is again 2, 3.
        const int held = SlotForParent(list, fromSlot);
        const int target = LowerSlot(list, base + to) - list.FirstPosition();
        for (int slot = list.FirstPosition(); slot < list.EndPosition(); ++slot) {
            list.AtPosition(slot).link = after(list.AtPosition(slot).link);
        }
        if (held < 0) continue;
        const int heldIndex = held - list.FirstPosition();
        const int landing = heldIndex < target ? target - 1 : target;
        if (landing != heldIndex) list.MoveEntry(heldIndex, landing, untracked);
    }
    (void)Notify(kBeforeMoveSource, this, from, moved.point, moved.type);
    // In a view the link names a slot of the parent, so it must not be used to write into another
    // point's destinations.
    const bool twins = (flags_ & kView) == 0;
    sources_.MoveEntry(from, landed, [twins](const Entry& entry, int, int slot) {
        if (twins && entry.link >= 0) entry.point->destinations_.AtPosition(entry.link).link = slot;
    });
    (void)Notify(kMovedSource, this, landed, moved.point, moved.type);
    return true;
}

// Here `to` is the index the entry ends up at, not the one it goes before; hence the extra one
// when it moves up: from 1 to 3 becomes MoveSource(1, 4).
bool FbxLinkPoint::MoveSourceTo(int from, int to) {
    const int count = sources_.Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return false;
    if ((flags_ & kView) == 0 || parent_ == nullptr) {
        return MoveSource(from, to > from ? to + 1 : to);
    }
    // A view moves its entry in the parent, next to the entry that holds the
    // wanted place in the view.
    int parentFrom = -1;
    int parentTo = -1;
    // Walks the parent's list and the view's in step to translate both indexes. With parent A B C
    // D and view B D, moving 0 to 1 gives parent indexes 1 and 3; the parent becomes A C D B and
    // the view D B.
    for (int i = 0, matched = 0; i < parent_->SourceCount() && matched < count; ++i) {
        if (parent_->sources_[i].point != sources_[matched].point) continue;
        if (matched == from) parentFrom = i;
        if (matched == to) parentTo = i;
        ++matched;
    }
    if (parentFrom < 0 || parentTo < 0) return false;
    return parent_->MoveSource(parentFrom, to > from ? parentTo + 1 : parentTo);
}

// A null target means the end. On a view the search and the move both use the parent's list, so
// the target need not pass the view's filter.
bool FbxLinkPoint::MoveSourceBefore(FbxLinkPoint* entry, FbxLinkPoint* target) {
    FbxLinkPoint* owner = (flags_ & kView) != 0 && parent_ != nullptr ? parent_ : this;
    const int from = IndexOf(owner->sources_, entry);
    const int to = target != nullptr ? IndexOf(owner->sources_, target) : owner->SourceCount();
    if (from < 0 || to < 0) return false;
    return owner->MoveSource(from, to);
}

bool FbxLinkPoint::SwapSources(int first, int second) {
    const int count = sources_.Count();
    if (first < 0 || first >= count || second < 0 || second >= count) return false;
    if (first == second) return true;
    const int low = first < second ? first : second;
    const int high = first < second ? second : first;
    // Swapping 0 and 2 in A B C D first gives C A B D. The former first entry now stands at low +
    // 1, and the second move takes it to index 2: C B A D.
    MoveSource(high, low);
    // Neighbours are already exchanged by the first move.
    if (high > low + 1) MoveSource(low + 1, high + 1);
    return true;
}

// Swaps one neighbour for another in the same place of this point's list. The notices before and
// after go to both ends and their views; their answers are dropped, so they cannot stop the
// change, and the later ones are sent even if the replacement was refused.
bool FbxLinkPoint::Replace(Side side, FbxLinkPoint* old, FbxLinkPoint* replacement,
                           FbxLinkPoint* beforeInReplacement) {
    const int index = IndexOf(ListOf(side), old);
    if (index < 0) return false;
    // This end's list `side` changes, and the old end's opposite list.
    const auto code = [](Side changed, bool after) {
        // The end whose destinations change is the source of the connection, so it gets the code
        // for a source; the other end gets the one for a destination.
        const int base =
            changed == Side::kDestinations ? kBeforeReplaceAtSource : kBeforeReplaceAtDestination;
        return after ? base + 1 : base;
    };
    const std::int32_t type = ListOf(side)[index].type;
    const auto tellBoth = [&](bool after) {
        for (FbxLinkPoint* end : {this, old}) {
            const Side changed = end == this ? side : Opposite(side);
            FbxLinkPoint* other = end == this ? old : this;
            (void)end->Notify(code(changed, after), end, -1, other, type);
            for (FbxLinkPoint* view : end->views_) {
                (void)view->Notify(code(changed, after), view, -1, other, type);
            }
        }
    };
    tellBoth(false);
    // The replacement goes in just before the old entry, which leaves only
    // once the replacement is in: a refused replacement keeps the old link.
    const bool replaced = side == Side::kDestinations
                              ? Connect(this, old, replacement, beforeInReplacement, 0)
                              : Connect(replacement, beforeInReplacement, this, old, 0);
    if (replaced) {
        (void)(side == Side::kDestinations ? Disconnect(this, old) : Disconnect(old, this));
    }
    tellBoth(true);
    ChangedHook();
    old->ChangedHook();
    return replaced;
}

bool FbxLinkPoint::ReplaceDestination(FbxLinkPoint* old, FbxLinkPoint* replacement,
                                      FbxLinkPoint* beforeSource) {
    return Replace(Side::kDestinations, old, replacement, beforeSource);
}

bool FbxLinkPoint::ReplaceSource(FbxLinkPoint* old, FbxLinkPoint* replacement,
                                 FbxLinkPoint* beforeDestination) {
    return Replace(Side::kSources, old, replacement, beforeDestination);
}

// An index at or past the end connects the point as a new last entry, so the list never gets gaps.
// A null point is refused by Connect and leaves the old entry in place.
bool FbxLinkPoint::SetAt(Side side, int index, FbxLinkPoint* point) {
    if (index < 0) return false;
    if (index >= ListOf(side).Count()) {
        return side == Side::kDestinations ? Connect(this, nullptr, point, nullptr, 0)
                                           : Connect(point, nullptr, this, nullptr, 0);
    }
    return Replace(side, ListOf(side)[index].point, point, nullptr);
}

bool FbxLinkPoint::SetDestinationAt(int index, FbxLinkPoint* point) {
    return SetAt(Side::kDestinations, index, point);
}

bool FbxLinkPoint::SetSourceAt(int index, FbxLinkPoint* point) {
    return SetAt(Side::kSources, index, point);
}

// ---- Link entry ----

FbxLinkEntry* FbxLinkEntry::Create(FbxPropertyStore* store, std::int32_t id) {
    return FbxNew<FbxLinkEntry>(store, id);
}

void FbxLinkEntry::Release() noexcept {
    if (--references_ > 0) return;
    // While every object of a set is destroyed at once, the other ends are
    // going away too: their lists are not visited.
    if (FbxObject::SkipSourceDestruction()) point_.DropLists();
    FbxDelete(this);
}

FbxPropertyRef FbxLinkEntry::PropertyOf(const FbxLinkPoint* point) noexcept {
    // Views made by ViewFor have no owner and so give an empty reference, just as a null point
    // does.
    if (point == nullptr || point->Owner() == nullptr) return {};
    const FbxLinkEntry* entry = point->Owner();
    return {entry->store_, entry->id_};
}

}  // namespace rezida
