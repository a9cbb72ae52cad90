/*
 * Moves the content of objects out to a temporary stream and reads it back on demand. Unload
 * appends a record, one tag byte followed by the content, and Load reads the record the object's
 * entry points to. entries_ holds the offsets and indexOf_ maps an object to its place there, so
 * the two must change together. The two shared peripherals exist between CreateGlobals and
 * DestroyGlobals.
 */
#include "foundation/threads/offload_peripheral.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

FbxTmpFilePeripheral* tmpFilePeripheral = nullptr;
FbxNullPeripheral* nullPeripheral = nullptr;

}  // namespace

bool FbxOffloadPeripheral::CreateGlobals() {
    // An existing peripheral is kept, so a call after a partial failure creates just the missing
    // one.
    if (tmpFilePeripheral == nullptr) tmpFilePeripheral = FbxNew<FbxTmpFilePeripheral>();
    if (nullPeripheral == nullptr) nullPeripheral = FbxNew<FbxNullPeripheral>();
    return tmpFilePeripheral != nullptr && nullPeripheral != nullptr;
}

void FbxOffloadPeripheral::DestroyGlobals() noexcept {
    FbxDelete(tmpFilePeripheral);
    tmpFilePeripheral = nullptr;
    FbxDelete(nullPeripheral);
    nullPeripheral = nullptr;
}

FbxOffloadPeripheral* FbxOffloadPeripheral::GlobalTmpFile() noexcept { return tmpFilePeripheral; }

FbxOffloadPeripheral* FbxOffloadPeripheral::GlobalNull() noexcept { return nullPeripheral; }

FbxTmpFilePeripheral::~FbxTmpFilePeripheral() {
    (void)stream_.Discard();
    ForgetEntries();
}

void FbxTmpFilePeripheral::ForgetEntries() noexcept {
    entries_.Release();
    indexOf_.Clear();
}

bool FbxTmpFilePeripheral::Reset() {
    (void)stream_.Discard();
    // The stored offsets refer to the discarded stream and would be wrong in the new one.
    ForgetEntries();
    return stream_.Open(nullptr);
}

bool FbxTmpFilePeripheral::WriteRecord(Entry& entry, const FbxContentOwner& object) {
    entry.offset = stream_.Position();
    if (entry.offset < 0) return false;
    const std::uint8_t tag = kTagLive;
    return stream_.Write(&tag, 1) == 1 && object.WriteContent(stream_);
}

bool FbxTmpFilePeripheral::Unload(FbxContentOwner* object) {
    if (object == nullptr || !object->HasContentLoaded()) return false;
    if (!stream_.Open(nullptr)) return false;

    int found = -1;
    const int index = indexOf_.Find(object, &found);
    const bool known = found >= 0 && index >= 0 && index < entries_.Count();
    // Offset -1 means no current record, so a first unload skips the superseding step below.
    Entry fresh{object, -1};
    Entry& entry = known ? entries_[index] : fresh;

    // The current record stops being current. A record whose tag cannot be
    // read or rewritten stays as it is.
    if (entry.offset >= 0 && stream_.SeekTo(entry.offset)) {
        std::uint8_t tag = 0;
        if (stream_.Read(&tag, 1) == 1 && (tag == kTagLive || tag == kTagSuperseded) &&
            stream_.SeekTo(entry.offset)) {
            // Clears the lowest bit of the tag and keeps the others. The second seek above is
            // needed because reading the tag moved the position past it.
            const std::uint8_t superseded = tag & 0xFE;
            // With the offset at -1, Load refuses the object if the stream cannot then be
            // positioned for the new record.
            if (stream_.Write(&superseded, 1) == 1) entry.offset = -1;
        }
    }

    // A record written anywhere but at the end would overwrite later ones.
    bool ok = stream_.Seek(0, 2) && WriteRecord(entry, *object);
    if (ok && !known) {
        ok = entries_.Append(entry);
        // If the index cannot take the object, the entry just appended is removed again, so that
        // no entry stays without a way to find it.
        if (ok && !indexOf_.Insert(object, entries_.Count() - 1)) {
            entries_.RemoveLast();
            ok = false;
        }
    }
    (void)stream_.Flush();
    return ok;
}

bool FbxTmpFilePeripheral::Load(FbxContentOwner* object) {
    if (object == nullptr || !stream_.Open(nullptr)) return false;
    int found = -1;
    const int index = indexOf_.Find(object, &found);
    if (found < 0 || index < 0 || index >= entries_.Count()) return false;
    const std::int64_t offset = entries_[index].offset;

    bool ok = false;
    if (offset >= 0 && stream_.SeekTo(offset)) {
        std::uint8_t tag = 0;
        // Reading the tag leaves the stream at the content: for a record at offset 100,
        // ReadContent starts at 101.
        if (stream_.Read(&tag, 1) == 1 && tag == kTagLive) ok = object->ReadContent(stream_);
    }
    (void)stream_.Flush();
    return ok;
}

}  // namespace rezida
