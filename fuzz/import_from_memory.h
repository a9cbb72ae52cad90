// One input of an import fuzz target: the bytes read into a scene by a
// reader of the codec, header pass and document read, from memory. Each
// input gets a manager of its own, so that an input never depends on the
// ones before it and the classes a file registers for unknown types go
// with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fbx7/bind_libraries.h"
#include "fileio/import/io_settings.h"
#include "foundation/result.h"
#include "object/object_manager.h"
#include "scene/documents/scene.h"
#include "codec/vector_stream.h"

namespace rezida::testing {

// `configure` sets the options of the read on the settings made for it.
template <typename Reader, typename Configure>
void ImportFromMemory(const std::uint8_t* data, std::size_t size, Configure&& configure) {
    static const bool bound = [] {
        BindAllClasses();
        return true;
    }();
    (void)bound;
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    if (manager == nullptr) return;
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    if (settings != nullptr) configure(*settings);
    {
        std::vector<unsigned char> bytes(data, data + size);
        VectorStream stream(&bytes);
        FbxResult status;
        Reader reader(manager, nullptr, 0, &status);
        reader.AttachSettings(settings);
        if (reader.OpenStream(&stream, nullptr) && reader.ReadOptions(true)) {
            if (FbxScene* scene = FbxScene::Create(manager, "originalScene")) {
                (void)reader.Read(scene);
            }
        }
    }
    manager->Dispose();
}

}  // namespace rezida::testing
