// One input of an import fuzz target: the bytes read into a scene by a
// reader of the codec, header pass and document read, from memory. Each
// input gets its own reader and scene. The manager under them and the
// settings handed to the reader are kept for the next input, as a caller
// that keeps a manager and its settings between files does, but only while
// the input leaves them exactly as new ones are: the manager with no object,
// document, class, data type, evaluator or folder of its own left behind,
// the settings with the same options, names, kinds, flags and enum items as
// a second settings object made alongside and never read into. Option values
// a read wrote (counts of what the file holds, the current take) are copied
// back from that second object. Whatever cannot be put back makes the manager
// go with both settings, and new ones are made for the next input. So an
// input never depends on the ones before it, and a crash replays alone from
// its file, while the cost of making a manager, its classes, its data types
// and the settings' option tree, most of the time of a small input, is paid
// once per process instead of once per input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/vector_stream.h"
#include "fbx7/bind_libraries.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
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

// Whether two options have the same name, kind, flags and enum items.
inline bool SameOptionShape(const FbxPropertyRef& option, const FbxPropertyRef& model) {
    if (std::strcmp(option.NameText(), model.NameText()) != 0 ||
        option.ValueKind() != model.ValueKind() || option.Flags() != model.Flags() ||
        option.EnumCount() != model.EnumCount()) {
        return false;
    }
    for (int i = 0; i < model.EnumCount(); ++i) {
        if (std::strcmp(option.EnumValue(i), model.EnumValue(i)) != 0) return false;
    }
    return true;
}

// Puts back in `settings` every option value that differs from `model`'s,
// both trees walked in step. False when the trees differ in anything else
// or a value cannot be put back, which only new settings mend.
inline bool RestoreOptions(FbxIOSettings& settings, FbxIOSettings& model) {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&settings);
    const FbxPropertyRef modelRoot = FbxPropertyRef::RootOf(&model);
    FbxPropertyRef option = root.FirstDescendant();
    FbxPropertyRef original = modelRoot.FirstDescendant();
    for (; option.IsUsable() && original.IsUsable();
         option = root.NextDescendant(option), original = modelRoot.NextDescendant(original)) {
        if (!SameOptionShape(option, original)) return false;
        // Groups hold no value.
        if (!FbxValueKind::IsDefined(original.ValueKind())) continue;
        if (option.SameValueAs(original)) continue;
        if (!option.CopyValueFrom(original) || !option.SameValueAs(original)) return false;
    }
    return !option.IsUsable() && !original.IsUsable();
}

// The manager and settings kept between inputs, with the manager's shape
// when they were new.
struct KeptManager {
    FbxObjectManager* manager = nullptr;
    // Handed to every input's reader.
    FbxIOSettings* settings = nullptr;
    // Made and configured as `settings` is, never handed to a reader.
    FbxIOSettings* model = nullptr;
    ManagerShape fresh;

    // `configure` sets the options of the reads on new settings.
    template <typename Configure>
    FbxObjectManager* Take(Configure& configure) {
        if (manager != nullptr) return manager;
        manager = FbxObjectManager::MakeManager();
        if (manager == nullptr) return nullptr;
        settings = FbxIOSettings::Create(manager, "IOSRoot");
        model = FbxIOSettings::Create(manager, "IOSRoot");
        if (settings == nullptr || model == nullptr) {
            Dispose();
            return nullptr;
        }
        configure(*settings);
        configure(*model);
        fresh = ManagerShape::Of(*manager);
        return manager;
    }
    // At exit, before the registries of classes and types, made with the
    // first manager, go: the manager frees what it registered there.
    void DisposeAtExit() {
        static const bool registered = [] { return std::atexit([] { Kept().Dispose(); }) == 0; }();
        (void)registered;
    }
    // The settings go with the manager that holds them.
    void Dispose() {
        if (manager != nullptr) manager->Dispose();
        manager = nullptr;
        settings = nullptr;
        model = nullptr;
    }
    // Keeps the manager and settings when the input left them as they were
    // new, once the options it changed are put back. The default evaluator
    // that a scene asks the manager for goes first, with whatever it cached
    // of the input's scene. Otherwise they go, and new ones are made at once
    // for the next input: libFuzzer runs an input again, then looks for
    // leaks, only when it made more blocks than it freed. Made here, the new
    // manager's blocks balance the old one's, so the next input is not run
    // twice for them, and a block this input leaked still tips the count.
    template <typename Configure>
    void GiveBack(Configure& configure) {
        if (manager == nullptr) return;
        if (manager->MadeDefaultEvaluator() != nullptr) manager->MadeDefaultEvaluator()->Dispose();
        if (!RestoreOptions(*settings, *model) || !(ManagerShape::Of(*manager) == fresh)) {
            Dispose();
            (void)Take(configure);
        }
    }

    static KeptManager& Kept() {
        static KeptManager kept;
        return kept;
    }
};

// `configure` sets the options of the reads on the settings made for them.
template <typename Reader, typename Configure>
void ImportFromMemory(const std::uint8_t* data, std::size_t size, Configure&& configure) {
    static const bool bound = [] {
        BindAllClasses();
        return true;
    }();
    (void)bound;
    KeptManager& kept = KeptManager::Kept();
    FbxObjectManager* manager = kept.Take(configure);
    if (manager == nullptr) return;
    kept.DisposeAtExit();
    FbxScene* scene = nullptr;
    {
        std::vector<unsigned char> bytes(data, data + size);
        VectorStream stream(&bytes);
        FbxResult status;
        Reader reader(manager, nullptr, 0, &status);
        reader.AttachSettings(kept.settings);
        if (reader.OpenStream(&stream, nullptr) && reader.ReadOptions(true)) {
            scene = FbxScene::Create(manager, "originalScene");
            if (scene != nullptr) (void)reader.Read(scene);
        }
    }
    if (scene != nullptr) scene->Dispose();
    kept.GiveBack(configure);
}

}  // namespace rezida::testing
