// An ordered list of texts, each carrying a pointer-size value chosen by the
// list's user (a number or an object pointer), with a text form that joins
// the texts with "~".
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

struct FbxCharStringListItem {
    FbxCharString text;
    std::intptr_t value = 0;
};

class FbxCharStringList {
public:
    FbxCharStringList() = default;
    // Copies share nothing with the original; an item that cannot be
    // allocated is missing from the copy.
    FbxCharStringList(const FbxCharStringList& other) { CopyFrom(other); }
    FbxCharStringList(FbxCharStringList&& other) noexcept { items_.Swap(other.items_); }
    FbxCharStringList& operator=(const FbxCharStringList& other) {
        CopyFrom(other);
        return *this;
    }
    FbxCharStringList& operator=(FbxCharStringList&& other) noexcept;
    virtual ~FbxCharStringList();

    static FbxCharStringList FromCopy(const FbxCharStringList& other) {
        return FbxCharStringList(other);
    }
    // Clears this list, then appends a copy of every item of the other (text
    // and value), in order; false when some item could not be copied.
    // Assigning a list to itself changes nothing.
    bool Assign(const FbxCharStringList& other) { return CopyFrom(other); }
    bool CopyFrom(const FbxCharStringList& other);

    int Count() const noexcept { return items_.Count(); }
    // Null for an index outside 0..count-1.
    FbxCharStringListItem* ItemAt(int index) noexcept;
    const FbxCharStringListItem* ItemAt(int index) const noexcept;

    // Replaces the item's text (a null text empties it); false for an index
    // outside the list or a text that cannot be stored.
    virtual bool SetTextAt(int index, const char* text);
    // A new item at index, clamped to the count (the array doubles when
    // full). Returns the position, or -1 for a negative index or when memory
    // runs out (nothing inserted).
    virtual int InsertAt(int index, const char* text, std::intptr_t value);
    // Destroys the item, moving the later ones down; false for an index
    // outside the list.
    virtual bool RemoveAt(int index);
    // Destroys every item and frees the array.
    virtual void Clear();
    // Appends each item's text to the destination, "~" between two items.
    virtual void Join(FbxCharString& destination) const;
    // Replaces the list by the pieces of the text cut at every "~" (values
    // 0); an empty last piece is left out, so "a~" gives "a" alone and ""
    // nothing. Returns the position of the last insertion (0 when nothing was
    // inserted), or -1 when memory ran out (the pieces before are kept).
    virtual int Split(const char* text);

    // InsertAt the end.
    int Append(const char* text, std::intptr_t value = 0) {
        return InsertAt(Count(), text, value);
    }

private:
    int InsertBytes(int index, const char* bytes, int count, std::intptr_t value);

    FbxDynArray<FbxCharStringListItem*> items_;
};

}  // namespace rezida
