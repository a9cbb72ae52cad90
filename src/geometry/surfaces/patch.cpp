/*
 * Keeps a patch's scalar members in step with the control point grid held by the geometry base.
 * Allocation, copying and reading all get the number of points from the same overflow-checked
 * product of the two counts, then ask the base for that many. Serialization writes the members
 * field by field in a fixed order and hands the same stream to the base for the points, so writer
 * and reader must change together.
 */
#include "geometry/surfaces/patch.h"

#include <climits>

#include "foundation/files/caller_stream.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Shifting the unsigned bits makes the byte order independent of the host: 258 is written as 2, 1,
// 0, 0, and -1 as four bytes of 255.
bool WriteInt(FbxCallerStream& stream, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    return stream.Write(bytes, 4) == 4;
}

bool WriteFlag(FbxCallerStream& stream, bool value) {
    const unsigned char byte = value ? 1 : 0;
    return stream.Write(&byte, 1) == 1;
}

bool ReadInt(FbxCallerStream& stream, std::int32_t& value) {
    unsigned char bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    // Each byte is widened before its shift, because an unsigned char promotes to a signed int and
    // a top byte of 128 or more would reach the sign bit.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) |
                               static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 |
                               static_cast<std::uint32_t>(bytes[3]) << 24;
    value = static_cast<std::int32_t>(bits);
    return true;
}

// Any nonzero byte counts as true; a short read leaves `value` as it was.
bool ReadFlag(FbxCallerStream& stream, bool& value) {
    unsigned char byte = 0;
    if (stream.Read(&byte, 1) != 1) return false;
    value = byte != 0;
    return true;
}

}  // namespace

FbxClassInfo* FbxPatch::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Patch); }

FbxClassInfo* FbxPatch::ClassIdOf() const { return StaticClassId(); }

FbxPatch* FbxPatch::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxPatch>(manager, name);
}

FbxPatch* FbxPatch::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxPatch>(container, name);
}

bool FbxPatch::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    // The reset runs whether or not the base succeeded, so the members have defined values even
    // when false is returned.
    ResetData();
    return made;
}

void FbxPatch::TearDown(bool recursive) {
    ResetData();
    FbxGeometry::TearDown(recursive);
}

FbxObject& FbxPatch::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxPatch*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    members_ = peer->members_;
    // An uncountable grid gives -1, which becomes a request for zero points here.
    const int points = GridPointCount(members_.uCount, members_.vCount);
    const bool made = FbxGeometryBase::AllocateControlPoints(points > 0 ? points : 0);
    FbxGeometry::CopyFromPeer(other);
    // The members already hold the peer's counts, so the point count is checked again after the
    // base copy; a mismatch would leave counts describing points that are not there.
    if (!made || ControlPointCount() != (points > 0 ? points : 0)) {
        // No points, no grid over them.
        members_.uCount = 0;
        members_.vCount = 0;
        (void)FbxGeometryBase::AllocateControlPoints(0);
        NoteShortCopy();
    }
    return *this;
}

int FbxPatch::GridPointCount(int uCount, int vCount) {
    if (uCount < 0 || vCount < 0) return -1;
    // The product is formed in 64 bits: 50000 by 50000 gives 2500000000, which is above INT_MAX
    // and returns -1, while 4 by 4 returns 16.
    const std::int64_t points = static_cast<std::int64_t>(uCount) * vCount;
    return points <= INT_MAX ? static_cast<int>(points) : -1;
}

void FbxPatch::AllocateControlPoints(int uCount, int uKind, int vCount, int vKind) {
    members_.uKind = uKind;
    members_.vKind = vKind;
    // The counts stay zero until the points exist, so the early return below leaves an empty grid.
    // The kinds are kept even then.
    members_.uCount = 0;
    members_.vCount = 0;
    const int points = GridPointCount(uCount, vCount);
    if (points < 0 || !FbxGeometryBase::AllocateControlPoints(points)) {
        (void)FbxGeometryBase::AllocateControlPoints(0);
        return;
    }
    members_.uCount = uCount;
    members_.vCount = vCount;
}

void FbxPatch::StoreSteps(int uStep, int vStep) noexcept {
    members_.uStep = uStep;
    members_.vStep = vStep;
}

void FbxPatch::StoreClosed(bool u, bool v) noexcept {
    members_.uClosed = u;
    members_.vClosed = v;
}

void FbxPatch::StoreUCaps(bool first, bool second) noexcept {
    members_.uCap1 = first;
    members_.uCap2 = second;
}

void FbxPatch::StoreVCaps(bool first, bool second) noexcept {
    members_.vCap1 = first;
    members_.vCap2 = second;
}

bool FbxPatch::WriteContent(FbxCallerStream& stream) const {
    const Members& m = members_;
    // The chain stops at the first short write. Six integers, six flags and one more integer make
    // 24 + 6 + 4 = 34 bytes, the size declared in the header.
    const bool written = WriteInt(stream, m.uKind) && WriteInt(stream, m.vKind) &&
                         WriteInt(stream, m.uCount) && WriteInt(stream, m.vCount) &&
                         WriteInt(stream, m.uStep) && WriteInt(stream, m.vStep) &&
                         WriteFlag(stream, m.uClosed) && WriteFlag(stream, m.vClosed) &&
                         WriteFlag(stream, m.uCap1) && WriteFlag(stream, m.uCap2) &&
                         WriteFlag(stream, m.vCap1) && WriteFlag(stream, m.vCap2) &&
                         WriteInt(stream, m.displayMode);
    return written && FbxGeometryBase::WriteContent(stream);
}

bool FbxPatch::ReadContent(FbxCallerStream& stream) {
    // Reading into a local keeps a truncated block from leaving the patch with half of its members
    // replaced.
    Members m;
    const bool read = ReadInt(stream, m.uKind) && ReadInt(stream, m.vKind) &&
                      ReadInt(stream, m.uCount) && ReadInt(stream, m.vCount) &&
                      ReadInt(stream, m.uStep) && ReadInt(stream, m.vStep) &&
                      ReadFlag(stream, m.uClosed) && ReadFlag(stream, m.vClosed) &&
                      ReadFlag(stream, m.uCap1) && ReadFlag(stream, m.uCap2) &&
                      ReadFlag(stream, m.vCap1) && ReadFlag(stream, m.vCap2) &&
                      ReadInt(stream, m.displayMode);
    // A short read is folded into the -1 case, so one test covers truncation, negative counts and
    // overflow.
    const int points = read ? GridPointCount(m.uCount, m.vCount) : -1;
    if (points < 0 || !FbxGeometryBase::AllocateControlPoints(points)) return false;
    // From here on the new members stay, even if reading the points fails and the result is false.
    members_ = m;
    return FbxGeometryBase::ReadContent(stream) && ControlPointCount() == points;
}

}  // namespace rezida
