// The object types of a file with how many objects of each it holds, as a
// reader finds them in the file's definitions; the importer sums the counts
// as the total of its progress report.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxTypeCountList {
public:
    FbxTypeCountList() = default;
    virtual ~FbxTypeCountList();
    FbxTypeCountList(const FbxTypeCountList&) = delete;
    FbxTypeCountList& operator=(const FbxTypeCountList&) = delete;

    int Count() const { return counts_.Count(); }
    // False for an index outside the list.
    bool EntryAt(int index, FbxCharString* name, int* count) const;
    // Appends an entry; false, with the list unchanged, when memory runs out.
    bool Add(const char* name, int count);
    void Clear();
    // Replaces the entries by copies of the other list's; false, with this
    // list empty, when memory runs out.
    bool Assign(const FbxTypeCountList& other);

private:
    FbxDynArray<FbxCharString*> names_;
    FbxDynArray<int> counts_;
};

}  // namespace rezida
