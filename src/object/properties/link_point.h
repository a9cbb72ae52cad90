// Connections between properties. Each property that has been connected owns
// a link point, held by a link entry of its property store; a link point keeps
// its sources and its destinations in connection order, and one cached view
// per criterion that somebody counted or fetched with, kept up to date on
// every connection and disconnection.
//
// Every entry records where its counterpart lies: the entry of a connection
// the slot of its twin at the other end, the entry of a view the slot of the
// parent's entry. A disconnection therefore searches only the shorter of the
// two lists and leaves a tombstone where each entry lay, at a cost
// logarithmic in the longer list (a scene that lists every object, a
// material on every model): tearing a large scene down no longer pays a pass
// over the scene's list per member.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/tombstone_array.h"

namespace rezida {

class FbxLinkEntry;
class FbxLinkPoint;
class FbxPropertyRef;
class FbxPropertyStore;

// What a link point needs of the criterion that filters one of its views:
// the filter face of an object criterion implements it. A view holds a
// reference on its filter for its whole life.
class FbxLinkFilter {
public:
    // Takes a reference; gives the filter to keep.
    virtual const FbxLinkFilter* Reference() const = 0;
    virtual void Release() const = 0;
    // Whether the filter accepts the property a link point stands for; a
    // link point without an owner entry (a view) is never accepted.
    virtual bool Test(const FbxLinkPoint* point) const = 0;
    // The same for an entry of the given connection type.
    virtual bool TestTyped(const FbxLinkPoint* point, std::int32_t type) const = 0;
    // Filters that accept alike share one view.
    virtual bool Equals(const FbxLinkFilter* other) const = 0;

protected:
    FbxLinkFilter() = default;
    FbxLinkFilter(const FbxLinkFilter&) = default;
    FbxLinkFilter& operator=(const FbxLinkFilter&) = default;
    ~FbxLinkFilter() = default;
};

class FbxLinkPoint {
public:
    // Flag bits.
    enum : std::uint32_t {
        kAcceptsSources = 1,
        kAcceptsDestinations = 2,
        kOneWay = 4,  // a one-way destination: its sources are not told back
        kView = 8,
        kCachedView = 16,
    };
    // Added to the connection type of a one-way connection.
    static constexpr std::int32_t kOneWayType = 0x80;
    // Property handles count and fetch through a view only in a list longer
    // than this, or when the view exists already; shorter lists are filtered
    // where they are. A walk of a few entries costs less than a view's
    // upkeep, and every object of a large scene asks a few criteria of its
    // own short lists (its document, its scene, its children), which would
    // otherwise give each object a view per criterion.
    static constexpr int kFilteredInPlace = 8;

    // What a link point is asked (0, 1) and told (2 to 15) through Notify.
    // The even code of a pair concerns the sources of the link point told,
    // the odd one its destinations (replacements: 10 and 11 the source end,
    // 12 and 13 the destination end; moves: 14 before, 15 after).
    enum Code : int {
        kAskSource = 0,
        kAskDestination = 1,
        kBeforeAddSource = 2,
        kBeforeAddDestination = 3,
        kAddedSource = 4,
        kAddedDestination = 5,
        kBeforeRemoveSource = 6,
        kBeforeRemoveDestination = 7,
        kRemovedSource = 8,
        kRemovedDestination = 9,
        kBeforeReplaceAtSource = 10,
        kReplacedAtSource = 11,
        kBeforeReplaceAtDestination = 12,
        kReplacedAtDestination = 13,
        kBeforeMoveSource = 14,
        kMovedSource = 15,
    };

    struct Entry {
        FbxLinkPoint* point;
        std::int32_t type;
        // The slot of the counterpart: the twin entry in the other end's
        // opposite list (-1 for a one-way connection), or, in a view, the
        // parent's entry. A removed entry keeps it.
        std::int32_t link;
    };

    explicit FbxLinkPoint(FbxLinkEntry* owner = nullptr) noexcept : owner_(owner) {}
    // Disconnects everything (the other ends lose their entries), releases
    // the filter and destroys the cached views.
    virtual ~FbxLinkPoint();
    FbxLinkPoint(const FbxLinkPoint&) = delete;
    FbxLinkPoint& operator=(const FbxLinkPoint&) = delete;

    FbxLinkEntry* Owner() const noexcept { return owner_; }
    std::uint32_t Flags() const noexcept { return flags_; }
    void SetFlags(std::uint32_t flags) noexcept { flags_ = flags; }
    FbxLinkPoint* Parent() const noexcept { return parent_; }
    const FbxLinkFilter* Filter() const noexcept { return filter_; }
    int ViewCount() const noexcept { return views_.Count(); }

    // Connects S as a source of D: D's entry goes into S's destinations
    // before the entry naming `beforeDestination`, S's into D's sources before
    // `beforeSource` (each at the end when that is null or absent). Views
    // connect through their parents. False, with nothing changed, for null or
    // equal ends, an end that does not accept, or no memory for the entries.
    static bool Connect(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                        FbxLinkPoint* destination, FbxLinkPoint* beforeSource,
                        std::int32_t type);
    // Removes the first entry of the pair at each end; false when the pair is
    // not connected.
    static bool Disconnect(FbxLinkPoint* source, FbxLinkPoint* destination);
    void DisconnectAllSources();
    void DisconnectAllDestinations();
    // Unless this is a view: every source, then every destination; then the
    // cached views are destroyed.
    void DisconnectAll();
    bool DisconnectSourceAt(int index);
    bool DisconnectDestinationAt(int index);

    // The link point whose lists are the entries the filter accepts: this one
    // for no filter, else the cached view of an equal filter, made and filled
    // on first use. Null when memory runs out.
    FbxLinkPoint* ViewFor(const FbxLinkFilter* filter);
    // The cached view of a filter equal to this one; null when none was made.
    FbxLinkPoint* FindView(const FbxLinkFilter* filter) const noexcept;

    bool HasSource(const FbxLinkPoint* point) const noexcept { return SourceIndex(point) != -1; }
    bool HasDestination(const FbxLinkPoint* point) const noexcept {
        return DestinationIndex(point) != -1;
    }
    int SourceIndex(const FbxLinkPoint* point) const noexcept;
    int DestinationIndex(const FbxLinkPoint* point) const noexcept;
    int SourceCount() const noexcept { return sources_.Count(); }
    int DestinationCount() const noexcept { return destinations_.Count(); }
    // Null and type 0 for an index outside the list.
    FbxLinkPoint* SourceAt(int index) const noexcept;
    FbxLinkPoint* DestinationAt(int index) const noexcept;
    std::int32_t SourceTypeAt(int index) const noexcept;
    std::int32_t DestinationTypeAt(int index) const noexcept;

    // Frees both lists without telling the other ends (all of them are being
    // destroyed in the same pass), then destroys the cached views.
    void DropLists() noexcept;
    void DestroyViews() noexcept;

    // Reordering of the sources; the views follow. MoveSource takes the
    // entry at `from` out and puts it back before the entry that was at `to`
    // (`to` may be the count); MoveSourceTo leaves it at index `to`.
    bool MoveSource(int from, int to);
    bool MoveSourceTo(int from, int to);
    bool MoveSourceBefore(FbxLinkPoint* entry, FbxLinkPoint* target);
    bool SwapSources(int first, int second);
    // Replacement in place; the new connection has type 0 and takes the old
    // one's place in this link point's list (in the replacement's list it
    // goes before the given entry, or at the end). A replacement that is
    // refused leaves the old connection as it was.
    bool SetSourceAt(int index, FbxLinkPoint* point);
    bool SetDestinationAt(int index, FbxLinkPoint* point);
    bool ReplaceSource(FbxLinkPoint* old, FbxLinkPoint* replacement,
                       FbxLinkPoint* beforeDestination);
    bool ReplaceDestination(FbxLinkPoint* old, FbxLinkPoint* replacement,
                            FbxLinkPoint* beforeSource);

    // Makes this link point a view of `parent` (null detaches it).
    bool SetParent(FbxLinkPoint* parent);
    // Takes a reference on the filter; with `asView`, joins the parent's
    // views and fills itself.
    bool SetFilter(const FbxLinkFilter* filter, bool asView);

protected:
    // The hooks of a link point, which the library's own link points only
    // forward to their parent. A class that watches its connections
    // overrides them.
    //
    // Asked (codes 0 and 1) or told (2 to 15) about a change of `self`'s
    // lists; `index` is the entry's index, -1 when it has none. The answer
    // counts for the questions only: true without a parent, and always for
    // a cached view.
    virtual bool Notify(int code, FbxLinkPoint* self, int index, FbxLinkPoint* other,
                        std::int32_t type);
    // Asked of the source end after a disconnection from `other`; when it
    // answers false, both ends are told through ChangedHook.
    virtual bool ReleaseHook(FbxLinkPoint* other);
    virtual void ChangedHook();

private:
    // The two lists of a link point; code pairs of Notify are even for the
    // sources and odd for the destinations.
    enum class Side : int { kSources = 0, kDestinations = 1 };
    static constexpr Side Opposite(Side side) noexcept {
        return side == Side::kSources ? Side::kDestinations : Side::kSources;
    }
    static constexpr int CodeFor(int sourcesCode, Side side) noexcept {
        return sourcesCode + static_cast<int>(side);
    }
    static constexpr std::uint32_t AcceptFlag(Side side) noexcept {
        return side == Side::kSources ? kAcceptsSources : kAcceptsDestinations;
    }
    struct Vacancy {
        static bool Is(const Entry& entry) noexcept { return entry.point == nullptr; }
        static void Mark(Entry& entry) noexcept { entry.point = nullptr; }
    };
    using List = FbxTombstoneArray<Entry, Vacancy>;
    List& ListOf(Side side) noexcept { return side == Side::kSources ? sources_ : destinations_; }
    const List& ListOf(Side side) const noexcept {
        return side == Side::kSources ? sources_ : destinations_;
    }
    static FbxLinkPoint* Resolved(FbxLinkPoint* point) noexcept;
    // One end of a connection being made or removed: the link point, its
    // list that changes, the other end, and the entry's index and slot in
    // that list (-1 when it holds none).
    struct End {
        FbxLinkPoint* point;
        Side side;
        FbxLinkPoint* other;
        int index;
        int position;
    };

    bool FilterAccepts(const FbxLinkPoint* point, std::int32_t type, bool typed) const;
    // Whether a removal of `other` from the list concerns this end: the
    // side's accept flag and the filter's untyped test.
    bool TakesPart(Side side, const FbxLinkPoint* other) const;
    // Whether this end takes `other` into the list: the side's accept flag,
    // the filter's typed test and the answer to the side's question.
    bool Accepts(Side side, FbxLinkPoint* other, std::int32_t type);
    // Tells this link point and the views that take part in the change
    // under way (a pending index set) the code of the side.
    void Tell(int sourcesCode, Side side, int index, FbxLinkPoint* other, std::int32_t type);
    void TellViews(int sourcesCode, Side side, FbxLinkPoint* other, std::int32_t type,
                   bool withIndex);
    static bool Insert(FbxLinkPoint* source, FbxLinkPoint* beforeDestination,
                       FbxLinkPoint* destination, FbxLinkPoint* beforeSource, std::int32_t type);
    // Steps of an insertion at one end: the views that take the entry and
    // where, then the entry into this list and theirs (its slot here).
    void PrepareViewInsertion(Side side, FbxLinkPoint* other, std::int32_t type, int index);
    int InsertEntry(Side side, int index, const Entry& entry);
    // Steps of a removal at one end: the entry that each view holds for the
    // slot `position` of this list (none for -1), then the removal here and
    // in the views.
    void PrepareRemoval(Side side, int position);
    void RemoveEntry(Side side, int position);
    void RemoveSlot(Side side, int position);
    void DisconnectAll(Side side);
    bool DisconnectAt(Side side, int index);
    bool Replace(Side side, FbxLinkPoint* old, FbxLinkPoint* replacement,
                 FbxLinkPoint* beforeInReplacement);
    bool SetAt(Side side, int index, FbxLinkPoint* point);
    bool Fill();
    void RemoveView(FbxLinkPoint* view) noexcept;
    // Room for one more entry at the end of the list, which may pack it.
    bool RoomForOne(Side side);
    // Packs the list, the views' lists first: a view's removed entries must
    // not keep slots of the parent that no longer mean what they did.
    void PackList(Side side);
    // The list moved the entry now at slot `to` from slot `from`: its twin
    // and the views' entries for it follow.
    void Moved(Side side, const Entry& entry, int from, int to);
    // The first slot of a view whose parent slot is at least `parentSlot`
    // (the view's entries lie in the parent's order), and the slot of the
    // live entry for exactly that parent slot, -1 when none.
    static int LowerSlot(const List& view, int parentSlot) noexcept;
    static int SlotForParent(const List& view, int parentSlot) noexcept;
    // The index a view takes for an insertion at `index` of the parent list.
    static int ViewIndex(const List& view, const List& parent, int index) noexcept;
    // The index and the slot of the first entry naming `point`; -1 when none.
    static int IndexOf(const List& list, const FbxLinkPoint* point) noexcept;
    static int FirstSlot(const List& list, const FbxLinkPoint* point) noexcept;
    // The slots of the first entry of the pair in the destination's sources
    // and in the source's destinations, found through the shorter list and
    // the twins of its entries.
    static void FindPair(const FbxLinkPoint* source, const FbxLinkPoint* destination,
                         int& inSources, int& inDestinations) noexcept;
    static void DestroyView(FbxLinkPoint* view) noexcept;

    FbxLinkEntry* owner_;
    std::uint32_t flags_ = kAcceptsSources | kAcceptsDestinations;
    // The sources without a twin (of a link point that is not a view): those
    // of one-way connections, and those a disconnection left without one.
    std::int32_t untwinnedSources_ = 0;
    FbxLinkPoint* parent_ = nullptr;
    List sources_;
    List destinations_;
    FbxDynArray<FbxLinkPoint*> views_;
    const FbxLinkFilter* filter_ = nullptr;
    // For a view, while its parent's list changes: the index of the entry it
    // takes or loses, and the slot of one it loses; -1 when it takes no part.
    int pending_ = -1;
    int pendingPosition_ = -1;
};

// A property store's record of one connected property: its link point, and
// the store and id that turn the link point back into a property handle.
class FbxLinkEntry {
public:
    // A new entry with no reference yet; null when memory runs out.
    static FbxLinkEntry* Create(FbxPropertyStore* store, std::int32_t id);
    void AddRef() noexcept { ++references_; }
    // At zero the link point is disconnected from every other end (or, while
    // a whole set of objects is being destroyed, its lists are just dropped)
    // and the entry freed.
    void Release() noexcept;

    FbxLinkPoint& Point() noexcept { return point_; }
    const FbxLinkPoint& Point() const noexcept { return point_; }
    FbxPropertyStore* Store() const noexcept { return store_; }
    std::int32_t Id() const noexcept { return id_; }
    // The property handle of a link point; invalid for a view.
    static FbxPropertyRef PropertyOf(const FbxLinkPoint* point) noexcept;

    FbxLinkEntry(const FbxLinkEntry&) = delete;
    FbxLinkEntry& operator=(const FbxLinkEntry&) = delete;

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);

    FbxLinkEntry(FbxPropertyStore* store, std::int32_t id) noexcept
        : point_(this), store_(store), id_(id) {}
    ~FbxLinkEntry() = default;

    std::int32_t references_ = 0;
    FbxLinkPoint point_;
    FbxPropertyStore* store_;
    std::int32_t id_;
};

// What an object is asked or told about a connection of one of its
// properties made through property handles.
class FbxConnectionEvent {
public:
    enum : int {
        kAskConnect = 0,
        kBeforeConnect = 1,
        kConnected = 2,
        kAskDisconnect = 3,
        kBeforeDisconnect = 4,
        kDisconnected = 5,
    };

    int code = 0;
    // 0 when made on the destination property, 1 on the source property.
    int throughSource = 0;
    const FbxPropertyRef* source = nullptr;
    const FbxPropertyRef* destination = nullptr;
};

}  // namespace rezida
