// The registry of file formats a manager can write: each writer has a dense
// id, counted from 0 in registration order, and is known only through the
// callbacks that describe and create it. Every manager owns one, made with
// the built-in writers (the FBX writers first).
#pragma once

#include <cstdint>

#include "foundation/dyn_array.h"

namespace rezida {

class FbxFileWriter;
class FbxIOBase;
class FbxIOSettings;
class FbxObjectManager;
struct FbxWriterEntry;

// What a format's info callback answers for each request.
enum FbxFormatInfoRequest : int {
    kFormatInfoExtensions = 0,    // null-terminated array of extension texts
    kFormatInfoDescriptions = 1,  // the parallel array of descriptions
    kFormatInfoVersions = 2,      // the version list of the index-th format
    kFormatInfoFbxFlag = 64507,   // a byte: 1 for a format of the FBX family
};

// Describes a group of formats (request, index); null for an unknown request.
using FbxFormatInfoCallback = const void* (*)(int request, int index);
// Makes the writer of the index-th format of a group, given its id.
using FbxWriterCreateCallback = FbxFileWriter* (*)(FbxObjectManager* manager, FbxIOBase* exporter,
                                                   int index_in_group, int id);
// Adds a format's options to a settings object.
using FbxWriterOptionsCallback = void (*)(FbxIOSettings& settings, const FbxWriterEntry& entry);

// One registered writer. The texts are the info callback's own and are not
// copied: they must outlive the registry.
struct FbxWriterEntry {
    const char* extension = nullptr;
    const char* description = nullptr;
    const void* versions = nullptr;
    FbxWriterCreateCallback create = nullptr;
    FbxWriterOptionsCallback options = nullptr;
    // The writer count when the registration of this entry's group began.
    std::int32_t group_base_id = 0;
    std::uint8_t fbx_flag = 0;
    // Set for the writers the registry registers itself.
    std::uint8_t built_in_flag = 0;
};

class FbxFormatRegistry {
public:
    // Empty lists, then the built-in writers.
    FbxFormatRegistry();
    virtual ~FbxFormatRegistry();
    FbxFormatRegistry(const FbxFormatRegistry&) = delete;
    FbxFormatRegistry& operator=(const FbxFormatRegistry&) = delete;

    // Registers every format the info callback lists. `first_id` receives the
    // id of the first entry stored (-1 when none) and `count` the number
    // registered. With `replace`, an entry takes the place and id of the
    // first one with the same extension (compared without case). An entry
    // the list has no room for is not stored and gets no id.
    void RegisterWriter(FbxWriterCreateCallback create, FbxFormatInfoCallback info, int* first_id,
                        int* count, FbxWriterOptionsCallback options, bool replace);

    int WriterCount() const { return writers_.Count(); }
    // False for an id out of range.
    bool WriterIsFbx(int id) const;
    bool WriterIsBuiltIn(int id) const;
    int NativeWriterId() const { return native_writer_id_; }

private:
    void RegisterBuiltInFormats();
    const FbxWriterEntry* WriterAt(int id) const;

    FbxDynArray<FbxWriterEntry*> writers_;
    std::int32_t native_writer_id_ = -1;
    bool registering_built_ins_ = false;
};

// The manager's way of making and releasing its registry (see
// FbxManagerHooks); null when it cannot be made.
FbxFormatRegistry* MakeFormatRegistry();
void DisposeFormatRegistry(FbxFormatRegistry* registry);

}  // namespace rezida
