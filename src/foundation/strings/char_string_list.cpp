/*
 * Keeps an ordered list of texts with values, where the array holds pointers and the list owns the
 * items behind them. Insertions from copying, splitting and InsertAt all end in InsertBytes, which
 * builds the item first and then hands it to the array. Clear and the destructor destroy whatever
 * the array still holds, so an item must be either in the array or deleted by the method that took
 * it out.
 */
#include "foundation/strings/char_string_list.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxCharStringList& FbxCharStringList::operator=(FbxCharStringList&& other) noexcept {
    if (this != &other) {
        // Emptying first means the swap leaves the other list with no items instead of this list's
        // old ones.
        Clear();
        items_.Swap(other.items_);
    }
    return *this;
}

FbxCharStringList::~FbxCharStringList() { items_.DeleteAll(); }

bool FbxCharStringList::CopyFrom(const FbxCharStringList& other) {
    // Without this check, Clear would destroy the very items about to be copied.
    if (this == &other) return true;
    Clear();
    bool complete = true;
    for (const FbxCharStringListItem* item : other.items_) {
        // Count() is read afresh each time, so after a failed item the later ones close up and
        // positions may differ from the source.
        if (InsertAt(Count(), item->text.Text(), item->value) < 0) complete = false;
    }
    return complete;
}

FbxCharStringListItem* FbxCharStringList::ItemAt(int index) noexcept {
    return (index >= 0 && index < items_.Count()) ? items_[index] : nullptr;
}

const FbxCharStringListItem* FbxCharStringList::ItemAt(int index) const noexcept {
    return (index >= 0 && index < items_.Count()) ? items_[index] : nullptr;
}

bool FbxCharStringList::SetTextAt(int index, const char* text) {
    FbxCharStringListItem* item = ItemAt(index);
    return item != nullptr && item->text.AssignText(text);
}

int FbxCharStringList::InsertBytes(int index, const char* bytes, int count, std::intptr_t value) {
    if (index < 0) return -1;
    FbxCharStringListItem* item = FbxNew<FbxCharStringListItem>();
    if (item == nullptr) return -1;
    item->value = value;
    int position = -1;
    if (item->text.AssignBytes(count, bytes)) position = items_.InsertAt(index, item);
    // Covers both a text that could not be stored and a failed array insertion; in either case the
    // item is still owned here.
    if (position < 0) FbxDelete(item);
    return position;
}

int FbxCharStringList::InsertAt(int index, const char* text, std::intptr_t value) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > static_cast<std::size_t>(INT_MAX)) return -1;
    return InsertBytes(index, text, static_cast<int>(length), value);
}

bool FbxCharStringList::RemoveAt(int index) {
    FbxCharStringListItem* item = ItemAt(index);
    if (item == nullptr) return false;
    items_.RemoveAt(index);
    FbxDelete(item);
    return true;
}

void FbxCharStringList::Clear() { items_.DeleteAll(); }

// Split does not always undo this: "a" and "" join to "a~", which splits into "a" alone, and a
// text containing "~" comes back as several items.
void FbxCharStringList::Join(FbxCharString& destination) const {
    for (int i = 0; i < items_.Count(); ++i) {
        if (i > 0) destination.AppendChar('~');
        destination.Append(items_[i]->text);
    }
}

int FbxCharStringList::Split(const char* text) {
    Clear();
    if (text == nullptr) return 0;
    int last = 0;
    const char* piece = text;
    // The terminator is handled inside the loop, as it also ends a piece: "a~~b" gives "a", "" and
    // "b" and returns 2.
    for (const char* p = text;; ++p) {
        if (*p != '~' && *p != '\0') continue;
        const std::size_t length = static_cast<std::size_t>(p - piece);
        // The piece after the last "~" counts only when it is not empty.
        if (*p == '~' || length > 0) {
            if (length > static_cast<std::size_t>(INT_MAX)) return -1;
            last = InsertBytes(Count(), piece, static_cast<int>(length), 0);
            if (last < 0) return -1;
        }
        if (*p == '\0') break;
        piece = p + 1;
    }
    return last;
}

}  // namespace rezida
