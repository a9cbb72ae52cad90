#include "fileio/import/fbx_reader_factory.h"

#include <cstdint>

#include "fileio/import/file_reader.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/importer.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

// Installed once, before the first manager, like the other hooks.
FbxFbxReaderConstructors constructors;

FbxFileReader* Construct(FbxFbxReaderConstructor make, FbxObjectManager* manager,
                         FbxImporter* importer, int id, FbxResult* status) {
    return make != nullptr ? make(manager, importer, id, status) : nullptr;
}

enum class Source { kName, kFileObject, kStream };

// The major version a probe reader finds: it opens the file, reports the
// version and closes it. -1 when it does not open the file.
int ProbeMajor(FbxFileReader* probe, FbxImporter& importer, Source source) {
    if (probe == nullptr) return -1;
    bool opened = false;
    switch (source) {
        case Source::kName:
            opened = probe->FileOpen(importer.FileName().Text());
            break;
        case Source::kFileObject:
            opened = probe->OpenDiskFile(importer.FileObject());
            break;
        case Source::kStream:
            opened = probe->OpenStream(importer.Stream(), importer.StreamData());
            break;
    }
    int major = -1, minor = 0, revision = 0;
    if (opened) {
        (void)probe->FileVersion(&major, &minor, &revision);
        (void)probe->FileClose();
    }
    FbxDelete(probe);
    return opened ? major : -1;
}

}  // namespace

void InstallFbxReaderConstructors(const FbxFbxReaderConstructors& installed) noexcept {
    constructors = installed;
}

const FbxFbxReaderConstructors& InstalledFbxReaderConstructors() noexcept {
    return constructors;
}

FbxFileReader* NewReaderV5(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status) {
    return Construct(constructors.newReaderV5, manager, importer, id, status);
}

FbxFileReader* NewReaderV6(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status) {
    return Construct(constructors.newReaderV6, manager, importer, id, status);
}

FbxFileReader* NewReaderV7(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status) {
    return Construct(constructors.newReaderV7, manager, importer, id, status);
}

const void* FbxReaderInfo(int request, int /*index*/) {
    static const char* const kExtensions[] = {"fbx", nullptr};
    static const char* const kDescriptions[] = {"FBX (*.fbx)", nullptr};
    static const std::uint8_t kFbxFlag = 1;
    switch (request) {
        case kFormatInfoExtensions:
            return kExtensions;
        case kFormatInfoDescriptions:
            return kDescriptions;
        case kFormatInfoFbxFlag:
            return &kFbxFlag;
        default:
            return nullptr;
    }
}

FbxFileReader* CreateFbxReader(FbxObjectManager* manager, FbxImporter* importer,
                               int /*index_in_group*/, int id) {
    if (importer == nullptr) return nullptr;
    FbxResult* status = &importer->Status();
    Source source;
    if (!importer->FileName().IsBlank()) {
        source = Source::kName;
    } else if (importer->FileObject() != nullptr) {
        source = Source::kFileObject;
    } else if (importer->Stream() != nullptr) {
        source = Source::kStream;
    } else {
        return NewReaderV7(manager, importer, id, status);
    }

    // The codec opens a major version 7 file only in FBX 7 mode, and no
    // version above 7 at all, so each probe sees only what its reader can
    // read and every way of naming the file picks the same reader.
    const int v5 = ProbeMajor(NewReaderV5(manager, importer, id, status), *importer, source);
    if (v5 >= 0 && v5 < 6) return NewReaderV5(manager, importer, id, status);
    const int v6 = ProbeMajor(NewReaderV6(manager, importer, id, status), *importer, source);
    if (source == Source::kName ? v6 == 6 : v6 >= 6) {
        return NewReaderV6(manager, importer, id, status);
    }
    if (v6 >= 0 && source != Source::kName) return nullptr;
    const int v7 = ProbeMajor(NewReaderV7(manager, importer, id, status), *importer, source);
    if (v7 == 7) return NewReaderV7(manager, importer, id, status);
    return nullptr;
}

}  // namespace rezida
