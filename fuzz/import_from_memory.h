// One input of an import fuzz target: the bytes read into a scene by a
// reader of the codec, header pass and document read, from memory. Each
// input gets its own settings, reader and scene. The manager under them is
// kept for the next input only while the input leaves it exactly as a fresh
// one is (no object, document, class, data type, evaluator, settings or
// folder of its own left behind); otherwise it goes and the next input gets
// a new one. So an input never depends on the ones before it, and a crash
// replays alone from its file, while the cost of making a manager, its
// classes and its data types, most of the time of a small input, is paid
// once per process instead of once per input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/vector_stream.h"
#include "fbx7/bind_libraries.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"

namespace rezida::testing {

// What a manager holds that an input could leave changed.
struct ManagerShape {
    int objects = -1;
    int documents = -1;
    int systemObjects = -1;
    int classes = -1;
    int valueTypes = -1;
    int folders = -1;
    bool extras = false;

    static ManagerShape Of(FbxObjectManager& manager) {
        ManagerShape shape;
        shape.objects = manager.CountObjects();
        shape.documents = manager.CountDocuments();
        shape.systemObjects = manager.SystemObjectCount();
        shape.classes = manager.ClassCount();
        shape.valueTypes = manager.ValueTypeCount();
        shape.folders = manager.PathResolver().Count();
        shape.extras =
            manager.MadeDefaultEvaluator() != nullptr || manager.IOSettingsPointer() != nullptr;
        return shape;
    }
    friend bool operator==(const ManagerShape&, const ManagerShape&) = default;
};

// The manager kept between inputs, with its shape when it was new.
struct KeptManager {
    FbxObjectManager* manager = nullptr;
    ManagerShape fresh;

    FbxObjectManager* Take() {
        if (manager == nullptr) {
            manager = FbxObjectManager::MakeManager();
            if (manager != nullptr) fresh = ManagerShape::Of(*manager);
        }
        return manager;
    }
    // At exit, before the registries of classes and types, made with the
    // first manager, go: the manager frees what it registered there.
    void DisposeAtExit() {
        static const bool registered = [] { return std::atexit([] { Kept().Dispose(); }) == 0; }();
        (void)registered;
    }
    void Dispose() {
        if (manager != nullptr) manager->Dispose();
        manager = nullptr;
    }
    // Keeps the manager when the input left it as it was new. The default
    // evaluator that a scene asks the manager for goes first, with whatever
    // it cached of the input's scene.
    void GiveBack() {
        if (manager != nullptr && manager->MadeDefaultEvaluator() != nullptr) {
            manager->MadeDefaultEvaluator()->Dispose();
        }
        if (manager != nullptr && !(ManagerShape::Of(*manager) == fresh)) Dispose();
    }

    static KeptManager& Kept() {
        static KeptManager kept;
        return kept;
    }
};

// `configure` sets the options of the read on the settings made for it.
template <typename Reader, typename Configure>
void ImportFromMemory(const std::uint8_t* data, std::size_t size, Configure&& configure) {
    static const bool bound = [] {
        BindAllClasses();
        return true;
    }();
    (void)bound;
    KeptManager& kept = KeptManager::Kept();
    FbxObjectManager* manager = kept.Take();
    if (manager == nullptr) return;
    kept.DisposeAtExit();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    if (settings != nullptr) configure(*settings);
    FbxScene* scene = nullptr;
    {
        std::vector<unsigned char> bytes(data, data + size);
        VectorStream stream(&bytes);
        FbxResult status;
        Reader reader(manager, nullptr, 0, &status);
        reader.AttachSettings(settings);
        if (reader.OpenStream(&stream, nullptr) && reader.ReadOptions(true)) {
            scene = FbxScene::Create(manager, "originalScene");
            if (scene != nullptr) (void)reader.Read(scene);
        }
    }
    if (scene != nullptr) scene->Dispose();
    if (settings != nullptr) settings->Dispose();
    kept.GiveBack();
}

}  // namespace rezida::testing
