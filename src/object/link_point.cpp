/*
 * Keeps directed links between points. A link is normally stored twice, in the destination's
 * source list and in the source's destination list, while a one-way link is stored at the
 * destination alone. A point can also be a view, whose lists are the ordered part of its parent's
 * lists that its filter accepts. Connect and Disconnect climb from views to the points that own
 * the links, change both ends there and update the views in the same step. Reordering and
 * replacement build on this, and a view must keep its parent's order because ViewIndex depends on
 * it.
 */
#include "object/link_point.h"

#include "object/object.h"
#include "object/property_ref.h"

namespace rezida {

namespace {

// Makes room for one more entry so that the insertion that follows cannot
// fail: a connection is made at both ends or at neither.
template <typename T>
bool RoomForOne(FbxDynArray<T>& list) {
    if (list.Count() < list.Capacity()) return true;
    // Capacity doubles from 1, so a full list with room for 4 asks for 8.
    const int grown = list.Capacity() > 0 ? list.Capacity() * 2 : 1;
    return grown > list.Capacity() && list.Reserve(grown);
}

}  // namespace

// ---- Link point ----

FbxLinkPoint::~FbxLinkPoint() {
    // The links go while the filter is still held, because Disconnect asks FilterAccepts before it
    // removes anything.
    DisconnectAll();
    if (filter_ != nullptr) filter_->Release();
}

bool FbxLinkPoint::FilterAccepts(const FbxLinkPoint* point, std::int32_t type, bool typed) const {
    if (filter_ == nullptr) return true;
    // Disconnect uses the untyped test, since it is given no link type to check.
    return typed ? filter_->TestTyped(point, type) : filter_->Test(point);
}

// Passes the question up the chain of parents; a point without a parent agrees. A cached view
// still passes the call on but ignores the answer, so a refusal further up does not keep an entry
// out of it.
bool FbxLinkPoint::Notify(int code, int index, FbxLinkPoint* other, std::int32_t type) {
    if (parent_ == nullptr) return true;
    const bool answer = parent_->Notify(code, index, other, type);
    return (flags_ & kCachedView) != 0 ? true : answer;
}

// The flag and the filter come before the hook, so Notify is not called for a source they already
// refuse. The index passed is -1 because no entry exists yet.
bool FbxLinkPoint::AcceptsSource(FbxLinkPoint* source, std::int32_t type) {
    return (flags_ & kAcceptsSources) != 0 && FilterAccepts(source, type, true) &&
           Notify(0, -1, source, type);
}

bool FbxLinkPoint::AcceptsDestination(FbxLinkPoint* destination, std::int32_t type) {
    return (flags_ & kAcceptsDestinations) != 0 && FilterAccepts(destination, type, true) &&
           Notify(1, -1, destination, type);
}

int FbxLinkPoint::IndexOf(const FbxDynArray<Entry>& list, const FbxLinkPoint* point) noexcept {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].point == point) return i;
    }
    return -1;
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

std::int32_t FbxLinkPoint::SourceTypeAt(int index) const noexcept {
    return index >= 0 && index < sources_.Count() ? sources_[index].type : 0;
}

std::int32_t FbxLinkPoint::DestinationTypeAt(int index) const noexcept {
    return index >= 0 && index < destinations_.Count() ? destinations_[index].type : 0;
}

// Counts the view's entries that stand before `index` in the parent, which is the place a new
// entry takes in the view. With parent a, b, c, d and view b, d, index 2 passes a and matches b,
// giving 1, between b and d. An index at or past the parent's end gives the view's count, an
// append.
int FbxLinkPoint::ViewIndex(const FbxDynArray<Entry>& view, const FbxDynArray<Entry>& parent,
                            int index) noexcept {
    if (index < 0) return -1;
    if (index >= parent.Count()) return view.Count();
    // The view is the ordered sub-list of the parent's entries it accepts:
    // walk both in step.
    int matched = 0;
    for (int i = 0; i < index && matched < view.Count(); ++i) {
        if (view[matched].point == parent[i].point) ++matched;
    }
    return matched;
}

// ---- Connect and disconnect ----

bool FbxLinkPoint::Connect(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                           FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                           std::int32_t type) {
    // Each round asks both ends, then moves every end that is a view up to its parent, so all
    // levels must agree before Insert runs. A hook can therefore be called more than once for one
    // link, and before it is certain that the link will be made.
    for (;;) {
        if (source == nullptr || destination == nullptr || source == destination) return false;
        // The bit stays in `type` for the rounds that follow: once a destination on the way up is
        // one-way, the link is one-way for the parents too and the source is no longer asked.
        if ((destination->flags_ & kOneWay) != 0) type |= kOneWayType;
        if (!destination->AcceptsSource(source, type)) return false;
        if ((type & kOneWayType) == 0 && !source->AcceptsDestination(destination, type)) {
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

bool FbxLinkPoint::Insert(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                          FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                          std::int32_t type) {
    const bool oneWay = (type & kOneWayType) != 0;
    if (!RoomForOne(destination->sources_)) return false;
    if (!oneWay && !RoomForOne(source->destinations_)) return false;

    // A neighbour that is not in the list is treated as if none was given, and the entry goes to
    // the end.
    int sourceIndex = beforeSource != nullptr ? IndexOf(destination->sources_, beforeSource) : -1;
    if (sourceIndex < 0) sourceIndex = destination->sources_.Count();
    int destinationIndex =
        beforeDestination != nullptr ? IndexOf(source->destinations_, beforeDestination) : -1;
    if (destinationIndex < 0) destinationIndex = source->destinations_.Count();

    // The views take their entries at the places that keep the parent's
    // order, computed against the parent's list before it changes. A view
    // that cannot grow is dropped whole; it is rebuilt on its next use.
    for (int i = destination->views_.Count() - 1; i >= 0; --i) {
        // Counting down keeps the indexes still to be visited valid when RemoveView takes the
        // current view out of the list.
        FbxLinkPoint* view = destination->views_[i];
        if ((view->flags_ & kAcceptsSources) == 0 || !view->FilterAccepts(source, type, true) ||
            !view->Notify(0, -1, source, type)) {
            continue;
        }
        if (!RoomForOne(view->sources_)) {
            destination->RemoveView(view);
            DestroyView(view);
            continue;
        }
        view->sources_.InsertAt(ViewIndex(view->sources_, destination->sources_, sourceIndex),
                                Entry{source, type});
    }
    if (!oneWay) {
        for (int i = source->views_.Count() - 1; i >= 0; --i) {
            FbxLinkPoint* view = source->views_[i];
            if ((view->flags_ & kAcceptsDestinations) == 0 ||
                !view->FilterAccepts(destination, type, true) ||
                !view->Notify(1, -1, destination, type)) {
                continue;
            }
            if (!RoomForOne(view->destinations_)) {
                source->RemoveView(view);
                DestroyView(view);
                continue;
            }
            view->destinations_.InsertAt(
                ViewIndex(view->destinations_, source->destinations_, destinationIndex),
                Entry{destination, type});
        }
    }
    destination->sources_.InsertAt(sourceIndex, Entry{source, type});
    if (!oneWay) source->destinations_.InsertAt(destinationIndex, Entry{destination, type});
    return true;
}

bool FbxLinkPoint::Disconnect(FbxLinkPoint* source, FbxLinkPoint* destination) {
    while (source != nullptr && (source->flags_ & kView) != 0 && source->parent_ != nullptr) {
        source = source->parent_;
    }
    while (destination != nullptr && (destination->flags_ & kView) != 0 &&
           destination->parent_ != nullptr) {
        destination = destination->parent_;
    }
    if (source == nullptr || destination == nullptr) return false;
    // Only the two topmost points can refuse a removal; unlike in Connect, the views passed on the
    // way up are not asked, and no hook is called.
    if ((destination->flags_ & kAcceptsSources) == 0 ||
        !destination->FilterAccepts(source, 0, false)) {
        return false;
    }
    if ((source->flags_ & kAcceptsDestinations) == 0 ||
        !source->FilterAccepts(destination, 0, false)) {
        return false;
    }
    const int sourceIndex = IndexOf(destination->sources_, source);
    const int destinationIndex = IndexOf(source->destinations_, destination);
    // One index alone may be -1, as for a one-way link, which has no entry at the source. There is
    // nothing to remove only when neither side lists the other.
    if (sourceIndex == -1 && destinationIndex == -1) return false;
    if (sourceIndex != -1) {
        for (FbxLinkPoint* view : destination->views_) {
            view->sources_.RemoveAt(IndexOf(view->sources_, source));
        }
        destination->sources_.RemoveAt(sourceIndex);
    }
    if (destinationIndex != -1) {
        for (FbxLinkPoint* view : source->views_) {
            view->destinations_.RemoveAt(IndexOf(view->destinations_, destination));
        }
        source->destinations_.RemoveAt(destinationIndex);
    }
    return true;
}

void FbxLinkPoint::DisconnectAllSources() {
    // Walks down from the end; entries may disappear meanwhile (through the
    // hooks of other ends), so the index is checked against the count anew.
    for (int i = sources_.Count() - 1; i >= 0;) {
        if (i < sources_.Count()) Disconnect(sources_[i].point, this);
        const int count = sources_.Count();
        // From i = 4, a removal that leaves 4 entries goes on at 3, and one that leaves only 2
        // jumps to 1. A refused removal also steps down, so the loop ends even if entries remain.
        i = count < i ? count - 1 : i - 1;
    }
}

void FbxLinkPoint::DisconnectAllDestinations() {
    for (int i = destinations_.Count() - 1; i >= 0;) {
        if (i < destinations_.Count()) Disconnect(this, destinations_[i].point);
        const int count = destinations_.Count();
        i = count < i ? count - 1 : i - 1;
    }
}

void FbxLinkPoint::DisconnectAll() {
    // A view only mirrors links. Disconnecting them from here would cut them in the parent,
    // because Disconnect climbs to it.
    if ((flags_ & kView) == 0) {
        DisconnectAllSources();
        DisconnectAllDestinations();
    }
    DestroyViews();
}

bool FbxLinkPoint::DisconnectSourceAt(int index) {
    FbxLinkPoint* source = SourceAt(index);
    return source != nullptr && Disconnect(source, this);
}

bool FbxLinkPoint::DisconnectDestinationAt(int index) {
    FbxLinkPoint* destination = DestinationAt(index);
    return destination != nullptr && Disconnect(this, destination);
}

// ---- Views ----

FbxLinkPoint* FbxLinkPoint::ViewFor(const FbxLinkFilter* filter) {
    if (filter == nullptr) return this;
    for (int i = views_.Count() - 1; i >= 0; --i) {
        const FbxLinkFilter* other = views_[i]->filter_;
        // An equal filter shares one view, so repeated requests do not add to the list.
        if (other != nullptr && other->Equals(filter)) return views_[i];
    }
    FbxLinkPoint* view = FbxNew<FbxLinkPoint>(nullptr);
    if (view == nullptr) return nullptr;
    // On a point that is not yet a view, SetParent just stores the pointer. SetFilter needs it
    // there: it sets kView, registers the view with the parent and fills its lists.
    view->SetParent(this);
    if (!view->SetFilter(filter, true)) {
        view->SetParent(nullptr);
        FbxDelete(view);
        return nullptr;
    }
    // Marks the view as owned by this point: DestroyViews deletes views with this flag and leaves
    // the others alone. It is set only after SetFilter has succeeded.
    view->flags_ |= kCachedView;
    return view;
}

// False has two meanings: the parent was already this one, or the view could not be registered or
// filled.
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
    // The new filter is taken before the old one is released at the end, so passing the filter
    // already held does not let go of it too early.
    filter_ = filter != nullptr ? filter->Reference() : nullptr;
    bool complete = true;
    const bool wasView = (flags_ & kView) != 0;
    if (asView && !wasView) {
        flags_ |= kView;
        if (parent_ != nullptr) {
            complete = parent_->views_.Append(this) && Fill();
            // A view that could not be completed becomes an ordinary point again and leaves the
            // parent's list. The new filter stays set even then.
            if (!complete) {
                parent_->RemoveView(this);
                flags_ &= ~kView;
            }
        }
    } else if (!asView && wasView) {
        if (parent_ != nullptr) parent_->RemoveView(this);
        flags_ &= ~kView;
    }
    if (old != nullptr) old->Release();
    return complete;
}

// Rebuilds both lists from the parent's, in the parent's order. Unlike Insert it asks only the
// flags and the filter, not the hooks. When memory runs out the lists stay partly filled and the
// result is false.
bool FbxLinkPoint::Fill() {
    sources_.Release();
    destinations_.Release();
    if (parent_ == nullptr) return true;
    if ((flags_ & kAcceptsSources) != 0) {
        for (const Entry& entry : parent_->sources_) {
            if (FilterAccepts(entry.point, entry.type, true) && !sources_.Append(entry)) {
                return false;
            }
        }
    }
    if ((flags_ & kAcceptsDestinations) != 0) {
        for (const Entry& entry : parent_->destinations_) {
            if (FilterAccepts(entry.point, entry.type, true) && !destinations_.Append(entry)) {
                return false;
            }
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

// The caller must already have taken the view out of `views_`, or the parent would keep a dangling
// pointer.
void FbxLinkPoint::DestroyView(FbxLinkPoint* view) noexcept {
    view->parent_ = nullptr;
    FbxDelete(view);
}

void FbxLinkPoint::DestroyViews() noexcept {
    for (int i = views_.Count() - 1; i >= 0; --i) {
        if (i >= views_.Count()) continue;
        FbxLinkPoint* view = views_[i];
        if ((view->flags_ & kCachedView) == 0) continue;
        views_.RemoveAt(i);
        DestroyView(view);
    }
    if (views_.IsEmpty()) views_.Release();
}

// Forgets the links without telling the other ends, whose entries still point here. This is
// acceptable only when those ends will not follow them again.
void FbxLinkPoint::DropLists() noexcept {
    sources_.Release();
    destinations_.Release();
    DestroyViews();
}

// ---- Reordering and replacement ----

bool FbxLinkPoint::MoveSource(int from, int to) {
    const int count = sources_.Count();
    // `to` names the entry to stand before, numbered as before the move, with the count meaning
    // the end. Both `from` and `from + 1` describe the place the entry already has, so they are
    // refused as no move.
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1) {
        return false;
    }
    const Entry moved = sources_[from];
    for (FbxLinkPoint* view : views_) {
        FbxDynArray<Entry>& list = view->sources_;
        const int held = ViewIndex(list, sources_, from);
        // ViewIndex gives a place even for an entry the view does not hold, so the points are
        // compared before anything moves.
        if (held < 0 || held >= list.Count() || list[held].point != moved.point) continue;
        const int target = ViewIndex(list, sources_, to);
        const Entry entry = list[held];
        list.RemoveAt(held);
        // Removing first leaves the room the insertion needs.
        list.InsertAt(held < target ? target - 1 : target, entry);
    }
    // Taking the entry out shifts the later ones down by one. In a, b, c, d, moving 1 to 3 removes
    // b and inserts it at 2, giving a, c, b, d.
    sources_.RemoveAt(from);
    sources_.InsertAt(from < to ? to - 1 : to, moved);
    return true;
}

bool FbxLinkPoint::MoveSourceTo(int from, int to) {
    const int count = sources_.Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return false;
    // Here `to` is the final index, whereas MoveSource wants the entry to stand before. Moving 1
    // to 3 among four entries therefore passes 4.
    if ((flags_ & kView) == 0 || parent_ == nullptr) {
        return MoveSource(from, to > from ? to + 1 : to);
    }
    // A view moves its entry in the parent, next to the entry that holds the
    // wanted place in the view.
    int parentFrom = -1;
    int parentTo = -1;
    // `matched` is the view's index of the entry found at `i` in the parent, so both view
    // positions are translated in a single pass.
    for (int i = 0, matched = 0; i < parent_->SourceCount() && matched < count; ++i) {
        if (parent_->sources_[i].point != sources_[matched].point) continue;
        if (matched == from) parentFrom = i;
        if (matched == to) parentTo = i;
        ++matched;
    }
    if (parentFrom < 0 || parentTo < 0) return false;
    return parent_->MoveSource(parentFrom, to > from ? parentTo + 1 : parentTo);
}

bool FbxLinkPoint::MoveSourceBefore(FbxLinkPoint* entry, FbxLinkPoint* target) {
    FbxLinkPoint* owner = (flags_ & kView) != 0 && parent_ != nullptr ? parent_ : this;
    const int from = IndexOf(owner->sources_, entry);
    // A null target means the end, but one that is not in the list gives -1 and the move is
    // refused.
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
    // Swapping 0 and 3 in a, b, c, d first gives d, a, b, c; moving 1 to 4 then gives d, b, c, a.
    MoveSource(high, low);
    // Neighbours are already exchanged by the first move.
    if (high > low + 1) MoveSource(low + 1, high + 1);
    return true;
}

bool FbxLinkPoint::ReplaceDestination(FbxLinkPoint* old, FbxLinkPoint* replacement,
                                      FbxLinkPoint* beforeSource) {
    const int index = DestinationIndex(old);
    if (index < 0) return false;
    // The neighbour is looked up before the old entry goes, as it marks the place for the
    // replacement. It is null when the old entry was last, and Connect then appends.
    FbxLinkPoint* after = DestinationAt(index + 1);
    Disconnect(this, old);
    return Connect(this, after, replacement, beforeSource, 0);
}

bool FbxLinkPoint::ReplaceSource(FbxLinkPoint* old, FbxLinkPoint* replacement,
                                 FbxLinkPoint* beforeDestination) {
    const int index = SourceIndex(old);
    if (index < 0) return false;
    FbxLinkPoint* after = SourceAt(index + 1);
    Disconnect(old, this);
    return Connect(replacement, beforeDestination, this, after, 0);
}

bool FbxLinkPoint::SetDestinationAt(int index, FbxLinkPoint* point) {
    if (index < 0) return false;
    // Any index past the end appends: with two entries, index 7 puts the point at 2.
    if (index >= destinations_.Count()) return Connect(this, nullptr, point, nullptr, 0);
    return ReplaceDestination(destinations_[index].point, point, nullptr);
}

bool FbxLinkPoint::SetSourceAt(int index, FbxLinkPoint* point) {
    if (index < 0) return false;
    if (index >= sources_.Count()) return Connect(point, nullptr, this, nullptr, 0);
    return ReplaceSource(sources_[index].point, point, nullptr);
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
    // If the lists were dropped, the point's destructor finds no links left to visit; otherwise it
    // disconnects them at the other ends as well.
    FbxDelete(this);
}

FbxPropertyRef FbxLinkEntry::PropertyOf(const FbxLinkPoint* point) noexcept {
    if (point == nullptr || point->Owner() == nullptr) return {};
    const FbxLinkEntry* entry = point->Owner();
    return {entry->store_, entry->id_};
}

}  // namespace rezida
