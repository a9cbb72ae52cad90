// Fuzz target of the import: a file read into a scene through the FBX 7
// reader, header pass and document read, from memory. Each input gets a
// manager of its own, so that an input never depends on the ones before it
// and the classes a file registers for unknown types go with it. Built with
// libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a small program that
// replays the files and folders it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fbx7/bind_libraries.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/io_settings.h"
#include "foundation/result.h"
#include "object/object_manager.h"
#include "scene/documents/scene.h"
#include "vector_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rezida;
    static const bool bound = [] {
        testing::BindAllClasses();
        return true;
    }();
    (void)bound;
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    if (manager == nullptr) return 0;
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    // Embedded files of a stream would go to new temporary folders.
    if (settings != nullptr) {
        (void)settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData",
                                      false);
    }
    {
        std::vector<unsigned char> bytes(data, data + size);
        testing::VectorStream stream(&bytes);
        FbxResult status;
        FbxReaderV7 reader(manager, nullptr, 0, &status);
        reader.AttachSettings(settings);
        if (reader.OpenStream(&stream, nullptr) && reader.ReadOptions(true)) {
            if (FbxScene* scene = FbxScene::Create(manager, "originalScene")) {
                (void)reader.Read(scene);
            }
        }
    }
    manager->Dispose();
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
