// Off-load peripherals: stores into which an object can unload its bulky
// content (geometry, for example) and from which it loads it back later. The
// first object manager makes one peripheral over a temporary file and one
// that keeps nothing; the last manager destroys them. A document holds the
// peripheral its objects use.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/pair_table.h"
#include "foundation/files/tmp_file_stream.h"

namespace rezida {

class FbxCallerStream;

// What a peripheral needs of an object: whether its content is in memory,
// and the writing and reading of that content. The object system's base
// object implements it; the peripheral knows objects by their address.
class FbxContentOwner {
public:
    virtual bool HasContentLoaded() const = 0;
    virtual bool WriteContent(FbxCallerStream& stream) const = 0;
    virtual bool ReadContent(FbxCallerStream& stream) = 0;

protected:
    FbxContentOwner() = default;
    FbxContentOwner(const FbxContentOwner&) = default;
    FbxContentOwner& operator=(const FbxContentOwner&) = default;
    ~FbxContentOwner() = default;
};

class FbxOffloadPeripheral {
public:
    virtual ~FbxOffloadPeripheral() = default;

    // Forgets everything stored; true when the peripheral is ready again.
    virtual bool Reset() = 0;
    // Stores the object's content; true only when it can be loaded back.
    virtual bool Unload(FbxContentOwner* object) = 0;
    // Gives the object its stored content back through its ReadContent.
    virtual bool Load(FbxContentOwner* object) = 0;
    virtual bool CanUnload(const FbxContentOwner* object) const = 0;
    virtual bool CanLoad(const FbxContentOwner* object) const = 0;

    // The process-wide peripherals, made by the first object manager (each
    // only when missing; one that cannot be allocated stays null, and false
    // is returned) and destroyed by the last. Before creation and after
    // destruction both are null.
    static bool CreateGlobals();
    static void DestroyGlobals() noexcept;
    static FbxOffloadPeripheral* GlobalTmpFile() noexcept;
    static FbxOffloadPeripheral* GlobalNull() noexcept;
};

// Appends one record per unload to a temporary file: a tag byte (255 while
// the record is the object's current one, 254 once a later unload superseded
// it) and then what the object's WriteContent wrote. Records are never
// removed; the file is made on first need and deleted by Reset (which starts
// a new one) and by destruction. Not guarded.
class FbxTmpFilePeripheral final : public FbxOffloadPeripheral {
public:
    enum : std::uint8_t { kTagSuperseded = 254, kTagLive = 255 };

    FbxTmpFilePeripheral() = default;
    ~FbxTmpFilePeripheral() override;
    FbxTmpFilePeripheral(const FbxTmpFilePeripheral&) = delete;
    FbxTmpFilePeripheral& operator=(const FbxTmpFilePeripheral&) = delete;

    // Deletes the file and every entry, then opens a new file; the result of
    // that opening.
    bool Reset() override;
    // False for a null object, one whose content is not loaded, a file that
    // cannot be made, or a failed write.
    bool Unload(FbxContentOwner* object) override;
    // False for a null object, one never unloaded here, or a record that
    // cannot be read back; else the result of the object's ReadContent. A
    // record can be loaded any number of times.
    bool Load(FbxContentOwner* object) override;
    bool CanUnload(const FbxContentOwner* object) const override { return object != nullptr; }
    bool CanLoad(const FbxContentOwner* object) const override { return object != nullptr; }

    // The temporary file, for those who look at it; empty before it exists.
    const char* FilePath() const { return stream_.PathText(); }

private:
    struct Entry {
        const FbxContentOwner* object;
        std::int64_t offset;  // of the object's current record; -1 for none
    };

    void ForgetEntries() noexcept;
    bool WriteRecord(Entry& entry, const FbxContentOwner& object);

    FbxTmpFileStream stream_;
    FbxDynArray<Entry> entries_;  // in the order they were made
    FbxPairTable<const FbxContentOwner*, int> indexOf_{20};
};

// Keeps nothing: it refuses to take content, since content handed to it
// could never be loaded back.
class FbxNullPeripheral final : public FbxOffloadPeripheral {
public:
    bool Reset() override { return true; }
    bool Unload(FbxContentOwner*) override { return false; }
    bool Load(FbxContentOwner*) override { return false; }
    bool CanUnload(const FbxContentOwner*) const override { return false; }
    bool CanLoad(const FbxContentOwner*) const override { return false; }
};

}  // namespace rezida
