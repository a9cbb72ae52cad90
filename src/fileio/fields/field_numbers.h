// The numbers of one field as the file stores them. FBX 7 files write a list
// as one array value; older files write it as a run of plain values, one per
// number ("Vertices: 1,2,3" in ASCII, one property per number in binary).
// Readers of list fields take either form through this view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "fileio/codec/file_codec.h"
#include "foundation/containers/dyn_array.h"

namespace rezida {

template <typename T>
class FbxFieldNumbers {
    static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, double> ||
                      std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "a list field holds ints, doubles, floats or bools");

public:
    // The values left in the codec's current field, from its value cursor:
    // the next array value, or else every remaining value. A run needs one
    // value in the file per number, so its count is bounded by the file.
    // An array's decoded elements are freed with the view: readers copy
    // them, and a geometry block's arrays are then never all held at once.
    explicit FbxFieldNumbers(FbxFileCodec& codec) : codec_(codec) {
        const char type = codec.NextValueType();
        // Array values carry lower-case type letters ('a' in ASCII files).
        if (type >= 'a' && type <= 'z') {
            instance_ = codec.ArrayInstance();
            data_ = ReadArray(codec, &count_);
            if (count_ <= 0 || data_ == nullptr) {
                count_ = 0;
                data_ = &kNone;
                instance_ = nullptr;
            }
            return;
        }
        const int left = codec.RemainingValueCount();
        if (left <= 0 || !own_.Resize(left)) return;
        for (int i = 0; i < left; ++i) own_[i] = ReadOne(codec);
        data_ = own_.Data();
        count_ = left;
    }
    ~FbxFieldNumbers() {
        if (instance_ != nullptr) codec_.ReleaseArray(instance_, data_);
    }
    FbxFieldNumbers(const FbxFieldNumbers&) = delete;
    FbxFieldNumbers& operator=(const FbxFieldNumbers&) = delete;

    int Count() const { return count_; }
    const T* Data() const { return data_; }
    T operator[](int i) const { return data_[i]; }

private:
    static const T* ReadArray(FbxFileCodec& codec, int* count) {
        if constexpr (std::is_same_v<T, std::int32_t>) return codec.ReadNextIntArray(count);
        if constexpr (std::is_same_v<T, double>) return codec.ReadNextDoubleArray(count);
        if constexpr (std::is_same_v<T, float>) return codec.ReadNextFloatArray(count);
        if constexpr (std::is_same_v<T, bool>) return codec.ReadNextBoolArray(count);
    }
    static T ReadOne(FbxFileCodec& codec) {
        if constexpr (std::is_same_v<T, std::int32_t>) return codec.ReadNextInt();
        if constexpr (std::is_same_v<T, double>) return codec.ReadNextDouble();
        if constexpr (std::is_same_v<T, float>) return codec.ReadNextFloat();
        if constexpr (std::is_same_v<T, bool>) return codec.ReadNextBool();
    }

    // Never null, so that an empty list can be copied from.
    static constexpr T kNone{};

    FbxFileCodec& codec_;
    // The instance whose buffer holds the elements of an array read.
    FbxFieldInstance* instance_ = nullptr;
    const T* data_ = &kNone;
    int count_ = 0;
    FbxDynArray<T> own_;
};

// Elements of `width` values made of an array of `count` values: whole
// elements only, one or two values left over making none.
inline int FbxWholeGroups(int count, int width) { return count / width; }
// The elements a buffer needs to decode such an array in place: one more
// when values are left over, whose room they take while decoding.
inline int FbxGroupsRoom(int count, int width) { return (count + width - 1) / width; }

// The field's next value, a binary array of `count` doubles (the count
// NextDirectDoubleArrayCount gave), decoded straight into `elements`: memory
// of FbxGroupsRoom(count, width) elements of `slots` doubles each (slots >=
// width), the reader's own. The doubles land at the end of it and are spread
// forward into the FbxWholeGroups(count, width) first elements: after an
// element's `width` values, the next slot takes tail[i] for element i below
// `tailCount` and `pad` otherwise, and any later slots `pad`, so that each
// element is written once; values left over are dropped. Element i ends no
// later than group i + 1 begins, so no group is overwritten before it is
// read. False when the data is damaged (reported by the codec); the
// elements are then partly written.
inline bool FbxReadDoubleGroupsInto(FbxFileCodec& codec, double* elements, int count, int width,
                                    int slots, double pad, const double* tail = nullptr,
                                    int tailCount = 0) {
    const int groups = FbxWholeGroups(count, width);
    const std::size_t room =
        static_cast<std::size_t>(FbxGroupsRoom(count, width)) * static_cast<std::size_t>(slots);
    double* source = elements + (room - static_cast<std::size_t>(count));
    if (!codec.ReadNextDoubleArrayInto(source, count)) return false;
    if (slots == width) {
        if (source != elements) {
            std::memmove(elements, source,
                         static_cast<std::size_t>(groups) * static_cast<std::size_t>(width) *
                             sizeof(double));
        }
        return true;
    }
    for (int i = 0; i < groups; ++i) {
        double group[4] = {pad, pad, pad, pad};
        for (int k = 0; k < width; ++k) group[k] = source[width * i + k];
        if (i < tailCount) group[width] = tail[i];
        for (int k = 0; k < slots; ++k) elements[slots * i + k] = group[k];
    }
    return true;
}

}  // namespace rezida
