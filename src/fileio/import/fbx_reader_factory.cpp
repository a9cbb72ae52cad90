#include "fileio/import/fbx_reader_factory.h"

#include <cstdint>

#include "fileio/import/codec_reader.h"
#include "fileio/import/file_reader.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/importer.h"
#include "foundation/containers/result.h"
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

// A probe reader and the major version it found: -1 when it did not open
// the file (or could not be made). An opened probe holds the file open.
struct Probe {
    FbxFileReader* reader = nullptr;
    int major = -1;
};

// Opens the file with the probe and reads its version. `flags` >= 0 opens a
// named file with those open flags (as the importer opens its reader), so
// that the probe can become the importer's reader as it stands.
Probe OpenProbe(FbxFileReader* reader, FbxImporter& importer, Source source, int flags) {
    Probe probe{reader, -1};
    if (reader == nullptr) return probe;
    bool opened = false;
    switch (source) {
        case Source::kName:
            opened = flags >= 0 ? reader->OpenFile(importer.FileName().Text(), flags)
                                : reader->FileOpen(importer.FileName().Text());
            break;
        case Source::kFileObject:
            opened = reader->OpenDiskFile(importer.FileObject());
            break;
        case Source::kStream:
            opened = reader->OpenStream(importer.Stream(), importer.StreamData());
            break;
    }
    if (opened) {
        int minor = 0, revision = 0;
        (void)reader->FileVersion(&probe.major, &minor, &revision);
    }
    return probe;
}

void DropProbe(Probe& probe) {
    if (probe.reader == nullptr) return;
    if (probe.major >= 0) (void)probe.reader->FileClose();
    FbxDelete(probe.reader);
    probe = Probe{};
}

// The reader of the kind the probe found: the probe itself, still open, when
// it opened the file as the importer would open its reader (`handOver`);
// otherwise the probe is closed and destroyed and a fresh reader made.
FbxFileReader* ChooseProbed(Probe& probe, bool handOver, FbxFbxReaderConstructor make,
                            FbxObjectManager* manager, FbxImporter* importer, int id) {
    if (handOver) {
        FbxFileReader* reader = probe.reader;
        probe = Probe{};
        return reader;
    }
    DropProbe(probe);
    return Construct(make, manager, importer, id, &importer->Status());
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
    //
    // An importer that opens a named file itself gives its open flags
    // (ProbeOpenFlags): the probes then open the file as its reader would,
    // and the probe of the kind chosen is handed over still open, so that
    // the file is not opened once more for the reader.
    const int flags = source == Source::kName ? importer->ProbeOpenFlags() : -1;
    const bool handOver = flags >= 0;
    Probe v5 = OpenProbe(NewReaderV5(manager, importer, id, status), *importer, source, flags);
    if (v5.major >= 0 && v5.major < 6) {
        return ChooseProbed(v5, handOver, constructors.newReaderV5, manager, importer, id);
    }
    // The FBX 6 probe opens the file in the codec mode of the FBX 5 probe:
    // it reads the same header, fails at the same point or finds the same
    // version, and writes the same status and header record. The FBX 5
    // probe's answer stands for it, unless there was none (no FBX 5 reader
    // in the program, or memory ran out on the way).
    const bool v5Answered =
        v5.reader != nullptr && (v5.major >= 0 || status->Code() != FbxResult::kInsufficientMemory);
    int v6 = v5Answered ? v5.major : -1;
    if (!v5Answered) {
        DropProbe(v5);
        Probe probe = OpenProbe(NewReaderV6(manager, importer, id, status), *importer, source, -1);
        v6 = probe.major;
        DropProbe(probe);
    }
    if (source == Source::kName ? v6 == 6 : v6 >= 6) {
        FbxFileReader* reader = NewReaderV6(manager, importer, id, status);
        // The FBX 5 probe opened the file as the FBX 6 reader opens it (and,
        // with `handOver`, as the importer opens its reader): the reader
        // takes that file over rather than opening it once more.
        auto* v6Reader = dynamic_cast<FbxCodecReader*>(reader);
        auto* opener = dynamic_cast<FbxCodecReader*>(v5.reader);
        if (handOver && v5.major == 6 && v6Reader != nullptr && opener != nullptr) {
            (void)v6Reader->TakeOpenedFile(*opener, importer->FileName().Text());
        }
        DropProbe(v5);
        return reader;
    }
    DropProbe(v5);
    if (v6 >= 0 && source != Source::kName) return nullptr;
    Probe v7 = OpenProbe(NewReaderV7(manager, importer, id, status), *importer, source, flags);
    if (v7.major == 7) {
        return ChooseProbed(v7, handOver, constructors.newReaderV7, manager, importer, id);
    }
    DropProbe(v7);
    return nullptr;
}

}  // namespace rezida
