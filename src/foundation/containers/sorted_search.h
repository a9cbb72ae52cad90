// Binary search over a sorted array, answering where an element is or where
// it would go.
#pragma once

namespace rezida {

// Searches `base[0..count)` (sorted by `compare`) for `sought`. `compare`
// (element, sought) is negative when the element sorts before the sought one
// and zero when they are equal. On return `count` holds the position of an
// equal element (the result is then true), or the position where the sought
// one would be inserted. With several equal elements, any of them may be the
// one found. An empty array gives position 0.
template <typename T, typename Sought, typename Compare>
bool FbxSortedSearch(const Sought& sought, const T* base, int& count, Compare compare) {
    int low = 0;
    int high = count - 1;
    bool found = false;
    while (high >= low) {
        const int mid = low + (high - low) / 2;  // (low + high) / 2 without overflow
        const int order = compare(base[mid], sought);
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (order == 0) {
                low = mid;
                found = true;
            }
        }
    }
    count = low;
    return found;
}

}  // namespace rezida
