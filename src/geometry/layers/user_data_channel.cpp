/*
 * Builds, copies, resizes and tears down a channel whose direct array holds pointers to further
 * arrays, one slot per declared member. The declaration comes first: memberTypes_ is filled, then
 * CreateArrays sizes the direct array from it and allocates a data array for the kinds that take
 * one. Later access goes through DataArrayAt, which reads the pointer back out of its slot.
 * Because the slots own what they point to, copying works array by array.
 */
#include "geometry/layers/user_data_channel.h"

#include <climits>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"
#include "geometry/layers/channel_content.h"

namespace rezida {

FbxUserDataChannel* FbxLayerChannel::CreateUserData(FbxLayerContainer* owner, const char* name,
                                                    std::int32_t id,
                                                    const FbxValueType* memberTypes,
                                                    const char* const* memberNames,
                                                    int memberCount) {
    auto* channel = FbxNew<FbxUserDataChannel>(id);
    if (channel == nullptr) return nullptr;
    // CreateArrays takes its slot count and kinds from memberTypes_, so the members are declared
    // before the channel is finished. A failure in either step destroys the half-built channel.
    if (!channel->DeclareMembers(memberTypes, memberCount, memberNames, memberCount) ||
        !FinishCreation(channel, owner, name, "LayerElementUserData")) {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

FbxUserDataChannel* FbxUserDataChannel::CreateCopy(FbxLayerContainer* owner,
                                                   FbxUserDataChannel& other) {
    auto* channel = FbxNew<FbxUserDataChannel>(other.id_);
    if (channel == nullptr) return nullptr;
    bool made = channel->memberTypes_.Resize(other.memberTypes_.Count());
    if (made) {
        for (int i = 0; i < other.memberTypes_.Count(); ++i) {
            channel->memberTypes_[i] = other.memberTypes_[i];
        }
    }
    for (int i = 0; made && i < other.memberNames_.Count(); ++i) {
        const FbxCharString* name = other.memberNames_[i];
        made = channel->AppendName(name != nullptr ? name->Text() : nullptr);
    }
    channel->SetValueType(FbxValueTypeRegistry::ByName("LayerElementUserData"));
    made = made && channel->CreateArrays();
    if (made) {
        const int count = other.direct_.Count();
        for (int i = 0; made && i < count && i < channel->memberTypes_.Count(); ++i) {
            FbxChannelArray* source = other.DataArrayAt(i);
            FbxChannelArray* copy = channel->DataArrayAt(i);
            if (source == nullptr || copy == nullptr) continue;
            copy->AssignFrom(*source, copy->Kind());
            // The copy is judged by its element count: if the source has 100 elements and only 60
            // arrived, the whole new channel is destroyed below.
            made = copy->Count() == source->Count();
        }
    }
    if (!made || !channel->SetOwner(owner, 0)) {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

FbxUserDataChannel::~FbxUserDataChannel() { FbxUserDataChannel::Clear(); }

bool FbxUserDataChannel::CopyArraysFrom(FbxLayerChannel& other) {
    // Copying onto itself must stop here, as the Clear below would destroy the very arrays that
    // are about to be read.
    if (&other == this) return true;
    auto* source = dynamic_cast<FbxUserDataChannel*>(&other);
    if (source == nullptr) return false;
    // AppendName only adds at the end, so the old names must be gone before the new ones arrive.
    // From here on the previous content is lost, and a later failure leaves the channel empty.
    Clear();
    bool made = memberTypes_.Resize(source->memberTypes_.Count());
    for (int i = 0; made && i < source->memberTypes_.Count(); ++i) {
        memberTypes_[i] = source->memberTypes_[i];
    }
    for (int i = 0; made && i < source->memberNames_.Count(); ++i) {
        const FbxCharString* name = source->memberNames_[i];
        made = AppendName(name != nullptr ? name->Text() : nullptr);
    }
    made = made && CreateArrays();
    for (int i = 0; made && i < memberTypes_.Count(); ++i) {
        FbxChannelArray* from = source->DataArrayAt(i);
        FbxChannelArray* to = DataArrayAt(i);
        if (from == nullptr || to == nullptr) continue;
        to->AssignFrom(*from, to->Kind());
        made = to->Count() == from->Count();
    }
    const std::int32_t mode = source->Reference();
    if (made && (mode == kIndex || mode == kIndexToDirect)) {
        // In the other modes the index array stays empty after the Clear above.
        index_.AssignInt(source->index_);
        made = index_.Count() == source->index_.Count();
    }
    if (!made) {
        Clear();
        return false;
    }
    // The modes change last, so a failed copy leaves the earlier mapping and reference in place.
    SetMapping(source->Mapping());
    SetReference(mode);
    return true;
}

bool FbxUserDataChannel::AppendName(const char* text) {
    FbxCharString* name = FbxNew<FbxCharString>();
    if (name == nullptr) return false;
    // Until Append succeeds nothing else holds the string, so it is destroyed here on failure;
    // afterwards the name list owns it and DeleteOwnedStrings frees it.
    if (!name->AssignText(text) || !memberNames_.Append(name)) {
        DestroyCharString(name);
        return false;
    }
    return true;
}

// Types replace the earlier ones while names are added to the list, so this expects a channel
// without names. The two counts are checked separately and may differ. After false, part of the
// declaration may already be stored; CreateUserData then discards the channel.
bool FbxUserDataChannel::DeclareMembers(const FbxValueType* types, int typeCount,
                                        const char* const* names, int nameCount) {
    if (typeCount < 0 || nameCount < 0 || (typeCount > 0 && types == nullptr) ||
        (nameCount > 0 && names == nullptr)) {
        return false;
    }
    if (!memberTypes_.Resize(typeCount)) return false;
    for (int i = 0; i < typeCount; ++i) memberTypes_[i] = types[i];
    for (int i = 0; i < nameCount; ++i) {
        if (!AppendName(names[i])) return false;
    }
    return true;
}

bool FbxUserDataChannel::CreateArrays() {
    const int members = memberTypes_.Count();
    if (!direct_.Resize(members)) return false;
    for (int i = 0; i < members; ++i) {
        const std::int32_t kind = memberTypes_[i].KindOf();
        if (!HasDataArray(kind)) continue;
        auto** elements =
            direct_.LockAs<FbxChannelArray*>(FbxChannelArray::kReadWrite, FbxValueKind::kReference);
        if (elements == nullptr) return false;
        FbxChannelArray* data = FbxNew<FbxChannelArray>(kind);
        elements[i] = data;
        // The view is released before the allocation is checked, so a failed allocation does not
        // return with the direct array still locked.
        direct_.ReleaseView(elements, FbxValueKind::kReference);
        if (data == nullptr) return false;
    }
    return true;
}

FbxValueType FbxUserDataChannel::DataTypeAt(int index) const {
    if (index < 0 || index >= memberTypes_.Count()) return FbxValueType();
    return memberTypes_[index];
}

const char* FbxUserDataChannel::MemberNameAt(int index) const {
    if (index < 0 || index >= memberNames_.Count() || memberNames_[index] == nullptr) {
        return nullptr;
    }
    return memberNames_[index]->Text();
}

FbxChannelArray* FbxUserDataChannel::DataArrayAt(int index) {
    FbxChannelArray* data = nullptr;
    if (index < 0 || index >= memberTypes_.Count()) return nullptr;
    direct_.ValueAt(index, &data, FbxValueKind::kReference);
    return data;
}

int FbxUserDataChannel::ResizeArrays(int n) {
    const int count = direct_.Count();
    bool whole = true;
    for (int i = 0; i < count && i < memberTypes_.Count(); ++i) {
        if (!HasDataArray(memberTypes_[i].KindOf())) continue;
        // A failed resize is remembered but the loop goes on, so the arrays may end up with
        // different lengths when -1 is returned.
        if (FbxChannelArray* data = DataArrayAt(i); data != nullptr && !data->Resize(n)) {
            whole = false;
        }
    }
    return whole ? count : -1;
}

void FbxUserDataChannel::DestroyDataArrays() {
    const int count = direct_.Count();
    if (count <= 0) return;
    auto** elements =
        direct_.LockAs<FbxChannelArray*>(FbxChannelArray::kReadWrite, FbxValueKind::kReference);
    if (elements == nullptr) return;
    for (int i = 0; i < count; ++i) {
        FbxDelete(elements[i]);
        elements[i] = nullptr;
    }
    direct_.ReleaseView(elements, FbxValueKind::kReference);
}

bool FbxUserDataChannel::Clear() {
    // The slots hold the addresses needed to delete the data arrays, so this has to come before
    // the direct array is emptied.
    DestroyDataArrays();
    memberNames_.DeleteOwnedStrings();
    memberTypes_.Release();
    direct_.Clear();
    index_.Clear();
    return true;
}

int FbxUserDataChannel::MemorySize() {
    const int types = memberTypes_.Count();
    const int directCount = direct_.Count();
    const int indexCount = index_.Count();
    // Elements inside the data arrays and the name texts are not counted. Two named members
    // without indices give 4 + 32 + 16 + 16 = 68 bytes. The sum is formed in 64 bits and capped at
    // INT_MAX.
    const std::int64_t bytes = 4 + (types > 0 ? 16 * static_cast<std::int64_t>(types) : 0) +
                               8 * static_cast<std::int64_t>(memberNames_.Count()) +
                               8 * static_cast<std::int64_t>(directCount > 0 ? directCount : 0) +
                               4 * static_cast<std::int64_t>(indexCount > 0 ? indexCount : 0);
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

bool FbxUserDataChannel::ReadContent(FbxCallerStream& stream) {
    std::int32_t count = 0;
    if (!FbxChannelContent::ReadInt(stream, count)) return false;
    if (count < 0) count = 0;
    // The stored slots are compared one by one with the present ones, so the counts must agree; a
    // negative count is taken as zero and matches only an empty direct array.
    if (count != direct_.Count()) return false;
    for (int i = 0; i < count; ++i) {
        FbxChannelArray* stored = nullptr;
        if (!FbxChannelContent::ReadBytes(stream, &stored, sizeof stored)) return false;
        if (stored != DataArrayAt(i)) return false;
    }
    return FbxChannelContent::ReadArray(stream, index_) && ReadBaseFields(stream);
}

}  // namespace rezida
