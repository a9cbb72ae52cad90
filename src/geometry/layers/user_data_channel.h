// Application-defined per-geometry data: a declared list of members, each
// with a value type and a name, and for every member of kind Bool, Integer,
// Float or Number a data array of that kind. Element i of the direct array
// is member i's data array, owned by the channel (null for members of other
// kinds).
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/layers/layer_channel.h"
#include "object/values/value_type.h"

namespace rezida {

class FbxUserDataChannel final : public FbxTypedLayerChannel<FbxChannelArray*> {
public:
    explicit FbxUserDataChannel(std::int32_t id) : FbxTypedLayerChannel(kDirect), id_(id) {}
    ~FbxUserDataChannel() override;

    // A copy of the other channel's declaration and data arrays for a new
    // owner; the name, the modes and the index array are not copied. Null
    // when it cannot be made whole.
    static FbxUserDataChannel* CreateCopy(FbxLayerContainer* owner, FbxUserDataChannel& other);

    // Whether members of the kind carry a data array.
    static bool HasDataArray(std::int32_t kind) {
        return kind >= FbxValueKind::kBool && kind <= FbxValueKind::kNumber;
    }

    std::int32_t Id() const noexcept { return id_; }
    int MemberTypeCount() const noexcept { return memberTypes_.Count(); }
    int MemberNameCount() const noexcept { return memberNames_.Count(); }
    // The undefined type outside the members.
    FbxValueType DataTypeAt(int index) const;
    // Null outside the members.
    const char* MemberNameAt(int index) const;
    // Member i's data array; null outside the members, for a member without
    // one, or while the direct array cannot be read.
    FbxChannelArray* DataArrayAt(int index);

    // Resizes every data array to n elements; returns the direct array's
    // count, or -1 when a data array could not take n elements (it keeps its
    // own then). A data array that cannot be reached stays as it was.
    int ResizeArrays(int n);

    // The direct array holds the addresses of owned arrays, which must not
    // be shared: this channel takes the other's member declaration and a
    // copy of each of its data arrays, then its index array when its
    // reference mode uses one, and its modes. Name and id stay. False for a
    // channel of another class; when memory runs out, false with the
    // channel left without members.
    bool CopyArraysFrom(FbxLayerChannel& other) override;

    // Destroys the data arrays, forgets the members and empties both arrays;
    // the channel is left without members.
    bool Clear() override;
    int MemorySize() override;
    // The stored form holds the data arrays' addresses only; reading it back
    // accepts nothing but the addresses the channel already owns, so an
    // address never becomes an owned array.
    bool ReadContent(FbxCallerStream& stream) override;

    // The member declaration, copied; false when it cannot be stored.
    [[nodiscard]] bool DeclareMembers(const FbxValueType* types, int typeCount,
                                      const char* const* names, int nameCount);

private:
    bool CreateArrays() override;
    bool AppendName(const char* text);
    void DestroyDataArrays();

    std::int32_t id_;
    FbxDynArray<FbxValueType> memberTypes_;
    FbxDynArray<FbxCharString*> memberNames_;
};

}  // namespace rezida
