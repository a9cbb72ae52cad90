/*
 * Copies selected entries out of a notification list and owns the copies until it is destroyed.
 * Fill picks the entries by kind and state, AppendCopy makes each copy and stores it, and the
 * details are added afterwards to the stored copy.
 */
#include "scene/views/notification_view.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxNotificationView::FbxNotificationView(const FbxNotificationList& list, int kindMask, int mode,
                                         bool withoutDetails)
    : kindMask_(kindMask), withoutDetails_(withoutDetails), mode_(mode) {
    // A virtual call from a constructor reaches this class's own Fill, even when a derived class
    // overrides it.
    Fill(list);
}

FbxNotificationView::~FbxNotificationView() { FreeCopies(); }

// The array holds pointers, so the entries are deleted one by one before it is replaced by an
// empty one.
void FbxNotificationView::FreeCopies() {
    for (int i = 0; i < copies_.Count(); ++i) FbxDelete(copies_.EntryAt(i));
    copies_ = FbxNotificationEntryArray();
}

const FbxNotificationEntry* FbxNotificationView::At(int index) const noexcept {
    return copies_.EntryAt(index);
}

FbxNotificationEntry* FbxNotificationView::AppendCopy(const FbxNotificationEntry& entry) {
    FbxNotificationEntry* copy =
        FbxNotificationEntry::Make(entry.Kind(), entry.Description(), entry.DetailDescription());
    if (copy == nullptr) return nullptr;
    // Fill skips pending entries, so the copy of a raised entry is marked raised as well.
    copy->MarkRaised();
    // The array owns the copy only once the append succeeds; until then it must be deleted here.
    if (!copies_.Append(copy)) {
        FbxDelete(copy);
        return nullptr;
    }
    return copy;
}

void FbxNotificationView::Fill(const FbxNotificationList& list) {
    const auto wanted = [this](const FbxNotificationEntry& entry) {
        // One shared kind bit is enough, and a mask of 0 selects nothing.
        return (entry.Kind() & kindMask_) != 0 && !entry.IsPending();
    };
    if (mode_ == kEntries) {
        // An inactive list counts -1 entries.
        for (int i = 0; i < list.EntryCount(); ++i) {
            const FbxNotificationEntry* entry = list.EntryAt(i);
            if (entry == nullptr || !wanted(*entry)) continue;
            FbxNotificationEntry* copy = AppendCopy(*entry);
            if (copy == nullptr || withoutDetails_) continue;
            for (int d = 0; d < entry->DetailCount(); ++d) (void)copy->AppendDetail(entry->DetailAt(d));
        }
    } else if (mode_ == kOccurrences) {
        for (int i = 0; i < list.OccurrenceCount(); ++i) {
            const FbxNotificationOccurrence* occurrence = list.OccurrenceAt(i);
            if (occurrence == nullptr || !wanted(*occurrence->entry)) continue;
            FbxNotificationEntry* copy = AppendCopy(*occurrence->entry);
            // An occurrence without a detail text still gets its copy. The withoutDetails_ setting
            // is not consulted in this mode.
            const char* detail = occurrence->entry->DetailAt(occurrence->detailIndex);
            if (copy != nullptr && detail != nullptr) (void)copy->AppendDetail(detail);
        }
    }
}

}  // namespace rezida
