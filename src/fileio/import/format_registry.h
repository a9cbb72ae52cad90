// The registry of file formats a manager can read and write: each reader and
// each writer has a dense id, counted from 0 in registration order (readers
// and writers apart), and is known only through the callbacks that describe
// and create it. Every manager owns one, made with the built-in formats: the
// FBX reader is reader 0, the FBX writers come first among the writers.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxFileReader;
class FbxFileWriter;
class FbxImporter;
class FbxIOBase;
class FbxIOSettings;
class FbxObjectManager;
struct FbxReaderEntry;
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
// Makes the reader of the index-th format of a group, given its id.
using FbxReaderCreateCallback = FbxFileReader* (*)(FbxObjectManager* manager,
                                                   FbxImporter* importer, int index_in_group,
                                                   int id);
// Makes the writer of the index-th format of a group, given its id.
using FbxWriterCreateCallback = FbxFileWriter* (*)(FbxObjectManager* manager, FbxIOBase* exporter,
                                                   int index_in_group, int id);
// Add a format's options to a settings object.
using FbxReaderOptionsCallback = void (*)(FbxIOSettings& settings, const FbxReaderEntry& entry);
using FbxWriterOptionsCallback = void (*)(FbxIOSettings& settings, const FbxWriterEntry& entry);

// One registered reader. The texts are the info callback's own and are not
// copied: they must outlive the registry.
struct FbxReaderEntry {
    const char* extension = nullptr;
    const char* description = nullptr;
    FbxReaderCreateCallback create = nullptr;
    FbxReaderOptionsCallback options = nullptr;
    // The reader count when the registration of this entry's group began.
    std::int32_t group_base_id = 0;
    std::uint8_t fbx_flag = 0;
    // Set for the formats the registry registers itself.
    std::uint8_t built_in_flag = 0;
};

// One registered writer; as a reader entry, with the version list the info
// callback gives for it.
struct FbxWriterEntry {
    const char* extension = nullptr;
    const char* description = nullptr;
    const void* versions = nullptr;
    FbxWriterCreateCallback create = nullptr;
    FbxWriterOptionsCallback options = nullptr;
    std::int32_t group_base_id = 0;
    std::uint8_t fbx_flag = 0;
    std::uint8_t built_in_flag = 0;
};

class FbxFormatRegistry {
public:
    // Empty lists, then the built-in readers and writers.
    FbxFormatRegistry();
    virtual ~FbxFormatRegistry();
    FbxFormatRegistry(const FbxFormatRegistry&) = delete;
    FbxFormatRegistry& operator=(const FbxFormatRegistry&) = delete;

    // Registers every format the info callback lists. `first_id` receives the
    // id of the first entry stored (-1 when none) and `count` the number
    // registered. With `replace`, an entry takes the place and id of the
    // first one with the same extension (compared without case). An entry
    // the list has no room for is not stored and gets no id.
    void RegisterReader(FbxReaderCreateCallback create, FbxFormatInfoCallback info, int* first_id,
                        int* count, FbxReaderOptionsCallback options, bool replace);
    void RegisterWriter(FbxWriterCreateCallback create, FbxFormatInfoCallback info, int* first_id,
                        int* count, FbxWriterOptionsCallback options, bool replace);
    // Loads the module at the UTF-8 path and registers the formats of its
    // exports "CreateReader" and "GetInfoReader" ("CreateWriter" and
    // "GetInfoWriter"), replacing by extension; nothing when it does not
    // load or lacks either export. A loaded module is never unloaded: its
    // callbacks and texts stay in the registry.
    void RegisterReaderModule(const char* path, int* first_id, int* count, bool replace);
    void RegisterWriterModule(const char* path, int* first_id, int* count, bool replace);

    // The create callback's object; null for an id out of range or an entry
    // without create callback.
    FbxFileReader* CreateReader(FbxObjectManager* manager, FbxImporter* importer, int id) const;
    FbxFileWriter* CreateWriter(FbxObjectManager* manager, FbxIOBase* exporter, int id) const;

    // The first entry whose extension (description) equals the text without
    // regard to the case of ASCII letters; -1 when none.
    int ReaderIndexByExtension(const char* extension) const;
    int WriterIndexByExtension(const char* extension) const;
    int ReaderIndexByDescription(const char* description) const;
    int WriterIndexByDescription(const char* description) const;
    // The entry for the text after the last '.' of the whole name. False,
    // the id untouched, for a null name or one without '.'; false with id -1
    // when no entry has that extension.
    bool FindReaderByExtension(const char* file_name, int* id) const;
    bool FindWriterByExtension(const char* file_name, int* id) const;

    int ReaderCount() const { return readers_.Count(); }
    int WriterCount() const { return writers_.Count(); }
    // False (null) for an id out of range.
    bool ReaderIsFbx(int id) const;
    bool WriterIsFbx(int id) const;
    bool ReaderIsBuiltIn(int id) const;
    bool WriterIsBuiltIn(int id) const;
    const char* ReaderExtension(int id) const;
    const char* WriterExtension(int id) const;
    const char* ReaderDescription(int id) const;
    const char* WriterDescription(int id) const;
    const void* WriterVersions(int id) const;
    int NativeReaderId() const { return native_reader_id_; }
    int NativeWriterId() const { return native_writer_id_; }

    // Every entry's options callback, in id order.
    void FillReaderOptions(FbxIOSettings& settings) const;
    void FillWriterOptions(FbxIOSettings& settings) const;

private:
    void RegisterBuiltInFormats();
    const FbxReaderEntry* ReaderAt(int id) const;
    const FbxWriterEntry* WriterAt(int id) const;

    FbxDynArray<FbxReaderEntry*> readers_;
    FbxDynArray<FbxWriterEntry*> writers_;
    // The entries of the built-in formats (the FBX reader's among them) live
    // in the registry itself, every other alone through the memory hooks.
    static constexpr int kBuiltInReaderEntries = 15;
    static constexpr int kBuiltInWriterEntries = 17;
    FbxReaderEntry builtInReaders_[kBuiltInReaderEntries];
    FbxWriterEntry builtInWriters_[kBuiltInWriterEntries];
    int builtInReadersUsed_ = 0;
    int builtInWritersUsed_ = 0;
    std::int32_t native_reader_id_ = -1;
    std::int32_t native_writer_id_ = -1;
    bool registering_built_ins_ = false;
};

// The manager's way of making and releasing its registry (see
// FbxManagerHooks); null when it cannot be made.
FbxFormatRegistry* MakeFormatRegistry();
void DisposeFormatRegistry(FbxFormatRegistry* registry);

}  // namespace rezida
