// A snapshot of what a notification list has raised, for an application to
// read: copies of the raised entries of the kinds it asks for, either one
// per entry with all its details or one per occurrence with that
// occurrence's detail alone. Later notifications do not change a view.
#pragma once

#include "object/messages/notification_list.h"

namespace rezida {

class FbxNotificationView {
public:
    // What a view lists.
    enum : int { kEntries = 0, kOccurrences = 1 };

    // `kindMask` selects entries by their kind bits (FbxNotificationEntry's
    // kError, kWarning, kInfo); `withoutDetails` leaves the detail texts out
    // of entry copies. The view is filled at once; a list that is not open
    // lists nothing.
    FbxNotificationView(const FbxNotificationList& list, int kindMask, int mode,
                        bool withoutDetails);
    virtual ~FbxNotificationView();
    FbxNotificationView(const FbxNotificationView&) = delete;
    FbxNotificationView& operator=(const FbxNotificationView&) = delete;

    // Appends the list's raised entries or occurrences to the view; another
    // mode appends nothing.
    virtual void Fill(const FbxNotificationList& list);

    int Count() const noexcept { return copies_.Count(); }
    // Null outside 0 .. count - 1.
    const FbxNotificationEntry* At(int index) const noexcept;
    // The copies with a cursor, as FbxNotificationList::OutputArray takes
    // them.
    FbxNotificationEntryArray& Entries() noexcept { return copies_; }

private:
    // Appends a raised copy of the entry's kind and texts; null when memory
    // runs out (the view then lacks that copy).
    FbxNotificationEntry* AppendCopy(const FbxNotificationEntry& entry);
    void FreeCopies();

    int kindMask_;
    bool withoutDetails_;
    int mode_;
    FbxNotificationEntryArray copies_;
};

}  // namespace rezida
