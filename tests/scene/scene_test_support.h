// Shared pieces of the scene tests: the scene classes bound with stand-ins
// for the classes of the subsystems above (animation stacks and layers, the
// asset kinds of libraries, display layers), and a fixture that owns an
// object manager for a test.
#pragma once

#include <gtest/gtest.h>

#include "foundation/time_value.h"
#include "object/class_table.h"
#include "object/object_manager.h"
#include "scene/documents/collection.h"
#include "scene/documents/document.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace rezida::testing {

// A stand-in of the class bound to `Slot`, derived from `Base`.
template <FbxClassSlot Slot, typename Base = FbxObject>
class StandIn : public Base {
public:
    StandIn(FbxObjectManager* manager, const char* name) : Base(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept { return FbxClassTable::Id(Slot); }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
};

// An animation stack as the document sees it: a collection that a take
// record resets (the hook below keeps to what the animation subsystem
// promises: description, then the four spans zeroed, then the record's).
class TestAnimStack : public StandIn<FbxClassSlot::AnimStack, FbxCollection> {
public:
    using StandIn::StandIn;
    FbxCharString description;
    FbxTimeValue localStart, localStop, referenceStart, referenceStop;
    int resets = 0;
};
using TestAnimLayer = StandIn<FbxClassSlot::AnimLayer, FbxCollection>;
using TestDisplayLayer = StandIn<FbxClassSlot::DisplayLayer, FbxCollectionExclusive>;
using TestNode = FbxNode;
using TestLight = StandIn<FbxClassSlot::Light>;
using TestTexture = StandIn<FbxClassSlot::Texture>;
using TestSurfaceMaterial = StandIn<FbxClassSlot::SurfaceMaterial>;
using TestSurfaceLambert = StandIn<FbxClassSlot::SurfaceLambert, TestSurfaceMaterial>;
using TestSurfacePhong = StandIn<FbxClassSlot::SurfacePhong, TestSurfaceLambert>;
// What the copier tells apart: curve nodes, deformers used by geometry, and
// characters with their input reference "SourceObject".
using TestAnimCurveNode = StandIn<FbxClassSlot::AnimCurveNode>;
using TestDeformer = StandIn<FbxClassSlot::Deformer>;
using TestGeometry = StandIn<FbxClassSlot::Geometry>;
class TestCharacter : public StandIn<FbxClassSlot::Character> {
public:
    using StandIn::StandIn;
    void BuildProperties(bool forceSet) override {
        StandIn::BuildProperties(forceSet);
        bool created = false;
        sourceObject = FbxDeclareProperty(this, "object", "SourceObject", created);
        target = FbxDeclareProperty(this, "object", "Target", created);
    }
    FbxPropertyRef sourceObject;
    FbxPropertyRef target;
};

inline void ResetStandInStack(FbxObject& stack, const FbxTakeRecord* record) {
    auto& test = dynamic_cast<TestAnimStack&>(stack);
    ++test.resets;
    test.description = record != nullptr ? record->description : FbxCharString();
    test.localStart = test.localStop = test.referenceStart = test.referenceStop = FbxTimeValue();
    if (record == nullptr) return;
    test.localStart = record->localStart;
    test.localStop = record->localStop;
    test.referenceStart = record->referenceStart;
    test.referenceStop = record->referenceStop;
}

inline void BindSceneTestClasses() {
    FbxSceneClasses::Bind();
    FbxClassTable::Bind(FbxClassSlot::AnimStack, &FbxAllocateObject<TestAnimStack>);
    FbxClassTable::Bind(FbxClassSlot::AnimLayer, &FbxAllocateObject<TestAnimLayer>);
    FbxClassTable::Bind(FbxClassSlot::DisplayLayer, &FbxAllocateObject<TestDisplayLayer>);
    FbxClassTable::Bind(FbxClassSlot::Light, &FbxAllocateObject<TestLight>);
    FbxClassTable::Bind(FbxClassSlot::Texture, &FbxAllocateObject<TestTexture>);
    FbxClassTable::Bind(FbxClassSlot::SurfaceMaterial, &FbxAllocateObject<TestSurfaceMaterial>);
    FbxClassTable::Bind(FbxClassSlot::SurfaceLambert, &FbxAllocateObject<TestSurfaceLambert>);
    FbxClassTable::Bind(FbxClassSlot::SurfacePhong, &FbxAllocateObject<TestSurfacePhong>);
    FbxClassTable::Bind(FbxClassSlot::AnimCurveNode, &FbxAllocateObject<TestAnimCurveNode>);
    FbxClassTable::Bind(FbxClassSlot::Deformer, &FbxAllocateObject<TestDeformer>);
    FbxClassTable::Bind(FbxClassSlot::LayerContainer, nullptr);
    FbxClassTable::Bind(FbxClassSlot::GeometryBase, nullptr);
    FbxClassTable::Bind(FbxClassSlot::Geometry, &FbxAllocateObject<TestGeometry>);
    FbxClassTable::Bind(FbxClassSlot::Constraint, nullptr);
    FbxClassTable::Bind(FbxClassSlot::Character, &FbxAllocateObject<TestCharacter>);
    FbxDocumentHooks hooks;
    hooks.resetAnimStackFromTake = &ResetStandInStack;
    FbxDocument::InstallHooks(hooks);
}

// Owns a manager for one test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindSceneTestClasses();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    template <typename T>
    T* Make(const char* name, FbxObject* container = nullptr) {
        return dynamic_cast<T*>(manager->MakeObject(T::StaticClassId(), name, container, nullptr));
    }

    FbxObjectManager* manager = nullptr;
};

}  // namespace rezida::testing
