#include "object/properties/link_point.h"

#include <span>

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

namespace {

// Makes room for one more entry so that the insertion that follows cannot
// fail: a connection is made at both ends or at neither.
template <typename T>
bool RoomForOne(FbxFrontGapArray<T>& list) {
    if (list.Count() < list.Capacity()) return true;
    const int grown = list.Capacity() > 0 ? list.Capacity() * 2 : 1;
    return grown > list.Capacity() && list.Reserve(grown);
}

}  // namespace

// ---- Link point ----

FbxLinkPoint::~FbxLinkPoint() {
    DisconnectAll();
    if (filter_ != nullptr) filter_->Release();
}

bool FbxLinkPoint::FilterAccepts(const FbxLinkPoint* point, std::int32_t type, bool typed) const {
    if (filter_ == nullptr) return true;
    return typed ? filter_->TestTyped(point, type) : filter_->Test(point);
}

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

bool FbxLinkPoint::TakesPart(Side side, const FbxLinkPoint* other) const {
    return (flags_ & AcceptFlag(side)) != 0 && FilterAccepts(other, 0, false);
}

bool FbxLinkPoint::Accepts(Side side, FbxLinkPoint* other, std::int32_t type) {
    return (flags_ & AcceptFlag(side)) != 0 && FilterAccepts(other, type, true) &&
           Notify(CodeFor(kAskSource, side), this, -1, other, type);
}

void FbxLinkPoint::Tell(int sourcesCode, Side side, int index, FbxLinkPoint* other,
                        std::int32_t type) {
    (void)Notify(CodeFor(sourcesCode, side), this, index, other, type);
}

void FbxLinkPoint::TellViews(int sourcesCode, Side side, FbxLinkPoint* other, std::int32_t type,
                             bool withIndex) {
    for (FbxLinkPoint* view : views_) {
        if (view->pending_ < 0) continue;
        view->Tell(sourcesCode, side, withIndex ? view->pending_ : -1, other, type);
    }
}

FbxLinkPoint* FbxLinkPoint::Resolved(FbxLinkPoint* point) noexcept {
    while (point != nullptr && (point->flags_ & kView) != 0 && point->parent_ != nullptr) {
        point = point->parent_;
    }
    return point;
}

int FbxLinkPoint::IndexOf(const FbxFrontGapArray<Entry>& list, const FbxLinkPoint* point,
                          bool sole) noexcept {
    if (sole) {
        // From both ends at once: teardowns empty lists from either end.
        for (int low = 0, high = list.Count() - 1; low <= high; ++low, --high) {
            if (list[low].point == point) return low;
            if (list[high].point == point) return high;
        }
        return -1;
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].point == point) return i;
    }
    return -1;
}

bool FbxLinkPoint::PairHeldOnce(const FbxLinkPoint* source,
                                const FbxLinkPoint* destination) noexcept {
    if (((source->flags_ | destination->flags_) & kView) != 0) return false;
    const FbxFrontGapArray<Entry>& sources = destination->sources_;
    const FbxFrontGapArray<Entry>& destinations = source->destinations_;
    int held = 0;
    if (destinations.Count() <= sources.Count()) {
        // The destination's entries of the pair are the twins of these,
        // unless it holds one-way entries too.
        if (destination->oneWaySources_ != 0) return false;
        for (const Entry& entry : destinations) {
            if (entry.point == destination && ++held > 1) return false;
        }
        return true;
    }
    // The source holds the twins of the two-way ones among these.
    for (const Entry& entry : sources) {
        if (entry.point == source && ++held > 1) return false;
    }
    return true;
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

int FbxLinkPoint::ViewIndex(const FbxFrontGapArray<Entry>& view, const FbxFrontGapArray<Entry>& parent,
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
    for (;;) {
        if (source == nullptr || destination == nullptr || source == destination) return false;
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
        FbxLinkPoint* view = views_[i];
        view->pending_ = -1;
        if (!view->Accepts(side, other, type)) {
            ++i;
            continue;
        }
        if (!RoomForOne(view->List(side))) {
            RemoveView(view);
            DestroyView(view);
            continue;
        }
        view->pending_ = ViewIndex(view->List(side), List(side), index);
        ++i;
    }
}

void FbxLinkPoint::InsertEntry(Side side, int index, const Entry& entry) {
    List(side).InsertAt(index, entry);
    if (side == Side::kSources && (entry.type & kOneWayType) != 0) ++oneWaySources_;
    for (FbxLinkPoint* view : views_) {
        if (view->pending_ >= 0) view->List(side).InsertAt(view->pending_, entry);
    }
}

bool FbxLinkPoint::Insert(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                          FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                          std::int32_t type) {
    const auto placeOf = [](const FbxFrontGapArray<Entry>& list, const FbxLinkPoint* before) {
        const int found = before != nullptr ? IndexOf(list, before) : -1;
        return found >= 0 ? found : list.Count();
    };
    const End ends[] = {
        {destination, Side::kSources, source, placeOf(destination->sources_, beforeSource)},
        {source, Side::kDestinations, destination,
         placeOf(source->destinations_, beforeDestination)}};
    // A one-way connection is kept by the destination alone.
    const std::span<const End> taking(ends, (type & kOneWayType) != 0 ? 1 : 2);

    // Room first: a connection is made at both ends or at neither.
    for (const End& end : taking) {
        if (!RoomForOne(end.point->List(end.side))) return false;
    }
    for (const End& end : taking) end.point->Tell(kBeforeAddSource, end.side, -1, end.other, type);
    for (const End& end : taking) {
        end.point->PrepareViewInsertion(end.side, end.other, type, end.index);
    }
    for (const End& end : taking) {
        end.point->TellViews(kBeforeAddSource, end.side, end.other, type, false);
    }
    for (const End& end : taking) end.point->InsertEntry(end.side, end.index, {end.other, type});
    for (const End& end : taking) {
        end.point->Tell(kAddedSource, end.side, end.index, end.other, type);
    }
    for (const End& end : taking)
        end.point->TellViews(kAddedSource, end.side, end.other, type, true);
    return true;
}

void FbxLinkPoint::PrepareRemoval(Side side, const FbxLinkPoint* other, std::int32_t type,
                                  bool held, bool sole) {
    // A view's list is a sub-list of this one: it names `other` once at most
    // when this list does, and never when its filter, which judges by what
    // an end cannot change (its class, its property), turns the entry away.
    // Without that test, removing the ends that a large view leaves out
    // (a scene's node attributes beside its view of nodes) would search the
    // whole view for each.
    for (FbxLinkPoint* view : views_) {
        const bool mayHold = held && (view->flags_ & AcceptFlag(side)) != 0 &&
                             view->FilterAccepts(other, type, true);
        view->pending_ = mayHold ? IndexOf(view->List(side), other, sole) : -1;
    }
}

void FbxLinkPoint::RemoveEntry(Side side, int index) {
    if (index == -1) return;
    if (side == Side::kSources && (List(side)[index].type & kOneWayType) != 0) --oneWaySources_;
    List(side).RemoveAt(index);
    for (FbxLinkPoint* view : views_) {
        if (view->pending_ >= 0) view->List(side).RemoveAt(view->pending_);
    }
}

bool FbxLinkPoint::Disconnect(FbxLinkPoint* source, FbxLinkPoint* destination) {
    source = Resolved(source);
    destination = Resolved(destination);
    if (source == nullptr || destination == nullptr) return false;
    End ends[] = {{destination, Side::kSources, source, -1},
                  {source, Side::kDestinations, destination, -1}};
    for (End& end : ends) {
        if (!end.point->TakesPart(end.side, end.other)) return false;
    }
    const bool sole = PairHeldOnce(source, destination);
    for (End& end : ends) end.index = IndexOf(end.point->List(end.side), end.other, sole);
    if (ends[0].index == -1 && ends[1].index == -1) return false;
    const End& held = ends[0].index != -1 ? ends[0] : ends[1];
    const std::int32_t type = held.point->List(held.side)[held.index].type;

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
    for (const End& end : ends) {
        end.point->PrepareRemoval(end.side, end.other, type, end.index != -1, sole);
        end.point->RemoveEntry(end.side, end.index);
    }
    for (const End& end : ends) {
        if (end.index == -1) continue;
        end.point->Tell(kRemovedSource, end.side, end.index, end.other, type);
        end.point->TellViews(kRemovedSource, end.side, end.other, type, true);
    }
    if (!source->ReleaseHook(destination)) {
        destination->ChangedHook();
        source->ChangedHook();
    }
    return true;
}

void FbxLinkPoint::DisconnectAll(Side side) {
    // Walks down from the end; entries may disappear meanwhile (through the
    // hooks of other ends), so the index is checked against the count anew.
    FbxFrontGapArray<Entry>& list = List(side);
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
        i = count < i ? count - 1 : i - 1;
    }
}

void FbxLinkPoint::DisconnectAllSources() { DisconnectAll(Side::kSources); }

void FbxLinkPoint::DisconnectAllDestinations() { DisconnectAll(Side::kDestinations); }

void FbxLinkPoint::DisconnectAll() {
    if ((flags_ & kView) == 0) {
        DisconnectAllSources();
        DisconnectAllDestinations();
    }
    DestroyViews();
}

bool FbxLinkPoint::DisconnectAt(Side side, int index) {
    const FbxFrontGapArray<Entry>& list = List(side);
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

FbxLinkPoint* FbxLinkPoint::ViewFor(const FbxLinkFilter* filter) {
    if (filter == nullptr) return this;
    if (FbxLinkPoint* found = FindView(filter)) return found;
    FbxLinkPoint* view = FbxNew<FbxLinkPoint>(nullptr);
    if (view == nullptr) return nullptr;
    view->SetParent(this);
    if (!view->SetFilter(filter, true)) {
        view->SetParent(nullptr);
        FbxDelete(view);
        return nullptr;
    }
    view->flags_ |= kCachedView;
    return view;
}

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
            }
        }
    } else if (!asView && wasView) {
        if (parent_ != nullptr) parent_->RemoveView(this);
        flags_ &= ~kView;
    }
    if (old != nullptr) old->Release();
    return complete;
}

bool FbxLinkPoint::Fill() {
    sources_.Release();
    destinations_.Release();
    oneWaySources_ = 0;
    if (parent_ == nullptr) return true;
    for (const Side side : {Side::kSources, Side::kDestinations}) {
        if ((flags_ & AcceptFlag(side)) == 0) continue;
        for (const Entry& entry : parent_->List(side)) {
            if (FilterAccepts(entry.point, entry.type, true) && !List(side).Append(entry)) {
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

void FbxLinkPoint::DropLists() noexcept {
    sources_.Release();
    destinations_.Release();
    oneWaySources_ = 0;
    DestroyViews();
}

// ---- Reordering and replacement ----

bool FbxLinkPoint::MoveSource(int from, int to) {
    const int count = sources_.Count();
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1) {
        return false;
    }
    const Entry moved = sources_[from];
    for (FbxLinkPoint* view : views_) {
        FbxFrontGapArray<Entry>& list = view->sources_;
        const int held = ViewIndex(list, sources_, from);
        if (held < 0 || held >= list.Count() || list[held].point != moved.point) continue;
        const int target = ViewIndex(list, sources_, to);
        const Entry entry = list[held];
        list.RemoveAt(held);
        // Removing first leaves the room the insertion needs.
        list.InsertAt(held < target ? target - 1 : target, entry);
    }
    (void)Notify(kBeforeMoveSource, this, from, moved.point, moved.type);
    const int landed = from < to ? to - 1 : to;
    sources_.RemoveAt(from);
    sources_.InsertAt(landed, moved);
    (void)Notify(kMovedSource, this, landed, moved.point, moved.type);
    return true;
}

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
    MoveSource(high, low);
    // Neighbours are already exchanged by the first move.
    if (high > low + 1) MoveSource(low + 1, high + 1);
    return true;
}

bool FbxLinkPoint::Replace(Side side, FbxLinkPoint* old, FbxLinkPoint* replacement,
                           FbxLinkPoint* beforeInReplacement) {
    const int index = IndexOf(List(side), old);
    if (index < 0) return false;
    // This end's list `side` changes, and the old end's opposite list.
    const auto code = [](Side changed, bool after) {
        const int base =
            changed == Side::kDestinations ? kBeforeReplaceAtSource : kBeforeReplaceAtDestination;
        return after ? base + 1 : base;
    };
    const std::int32_t type = List(side)[index].type;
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

bool FbxLinkPoint::SetAt(Side side, int index, FbxLinkPoint* point) {
    if (index < 0) return false;
    if (index >= List(side).Count()) {
        return side == Side::kDestinations ? Connect(this, nullptr, point, nullptr, 0)
                                           : Connect(point, nullptr, this, nullptr, 0);
    }
    return Replace(side, List(side)[index].point, point, nullptr);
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
    if (point == nullptr || point->Owner() == nullptr) return {};
    const FbxLinkEntry* entry = point->Owner();
    return {entry->store_, entry->id_};
}

}  // namespace rezida
