// Stand-ins for the built-in classes of the subsystems above the object
// system, bound to their slots of the class table so that the object tests
// can exercise documents, libraries and the ownership rule. Each stand-in
// logs its destruction and counts its live instances.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"

namespace rezida::testing {

struct ObjectLog {
    static int& Live() {
        static int live = 0;
        return live;
    }
    static std::vector<std::string>& Destroyed() {
        static std::vector<std::string> destroyed;
        return destroyed;
    }
    // The skip flag as each object saw it while being destroyed.
    static std::vector<bool>& SkipSeen() {
        static std::vector<bool> seen;
        return seen;
    }
};

template <FbxClassSlot Slot, typename Base = FbxObject>
class SlotObject : public Base {
    static constexpr bool kRoot = std::is_same_v<Base, FbxObject>;

public:
    SlotObject(FbxObjectManager* manager, const char* name) : Base(manager, name) {
        if constexpr (kRoot) ++ObjectLog::Live();
    }
    ~SlotObject() override {
        // The stand-in next to FbxObject logs, once per object.
        if constexpr (kRoot) {
            --ObjectLog::Live();
            ObjectLog::Destroyed().emplace_back(this->NameText());
            ObjectLog::SkipSeen().push_back(FbxObject::SkipSourceDestruction());
        }
    }
    static FbxClassInfo* StaticClassId() noexcept { return FbxClassTable::Id(Slot); }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
};

using TestCollection = SlotObject<FbxClassSlot::Collection>;
using TestDocument = SlotObject<FbxClassSlot::Document, TestCollection>;
using TestScene = SlotObject<FbxClassSlot::Scene, TestDocument>;
using TestLibrary = SlotObject<FbxClassSlot::Library, TestDocument>;
using TestPose = SlotObject<FbxClassSlot::Pose>;
using TestCharacterPose = SlotObject<FbxClassSlot::CharacterPose>;
using TestNode = SlotObject<FbxClassSlot::Node>;
using TestNodeAttribute = SlotObject<FbxClassSlot::NodeAttribute>;
using TestLayerContainer = SlotObject<FbxClassSlot::LayerContainer, TestNodeAttribute>;
using TestGeometryBase = SlotObject<FbxClassSlot::GeometryBase, TestLayerContainer>;
using TestGeometry = SlotObject<FbxClassSlot::Geometry, TestGeometryBase>;
using TestMesh = SlotObject<FbxClassSlot::Mesh, TestGeometry>;
using TestDeformer = SlotObject<FbxClassSlot::Deformer>;
using TestSkin = SlotObject<FbxClassSlot::Skin, TestDeformer>;
using TestSubDeformer = SlotObject<FbxClassSlot::SubDeformer>;
using TestCluster = SlotObject<FbxClassSlot::Cluster, TestSubDeformer>;
using TestConstraint = SlotObject<FbxClassSlot::Constraint>;
using TestWeightedMap = SlotObject<FbxClassSlot::GeometryWeightedMap>;
using TestAnimEvaluator = SlotObject<FbxClassSlot::AnimEvaluator>;
using TestAnimEvalClassic = SlotObject<FbxClassSlot::AnimEvalClassic, TestAnimEvaluator>;
using TestAnimCurveBase = SlotObject<FbxClassSlot::AnimCurveBase>;
using TestAnimCurve = SlotObject<FbxClassSlot::AnimCurve, TestAnimCurveBase>;
using TestAnimCurveKFCurve = SlotObject<FbxClassSlot::AnimCurveKFCurve, TestAnimCurve>;

// The registration steps bound to FbxAnimCurveKFCurve, as the animation layer
// binds the installation of its key factory.
struct CurveSteps {
    static int& Installs() {
        static int n = 0;
        return n;
    }
    static int& Forgets() {
        static int n = 0;
        return n;
    }
    // Whether FbxAnimCurve made engine curves when the factory was installed.
    static bool& SawJoinedAllocator() {
        static bool seen = false;
        return seen;
    }
    static void Install() {
        ++Installs();
        SawJoinedAllocator() =
            FbxClassInfo::Allocator(FbxClassTable::Id(FbxClassSlot::AnimCurve)) ==
            &FbxAllocateObject<TestAnimCurveKFCurve>;
    }
    static void Forget() { ++Forgets(); }
};

// Binds every stand-in; idempotent. Call before making a manager.
inline void BindTestClasses() {
    FbxClassTable::Bind(FbxClassSlot::Collection, &FbxAllocateObject<TestCollection>);
    FbxClassTable::Bind(FbxClassSlot::Document, &FbxAllocateObject<TestDocument>);
    FbxClassTable::Bind(FbxClassSlot::Scene, &FbxAllocateObject<TestScene>);
    FbxClassTable::Bind(FbxClassSlot::Library, &FbxAllocateObject<TestLibrary>);
    FbxClassTable::Bind(FbxClassSlot::Pose, &FbxAllocateObject<TestPose>);
    FbxClassTable::Bind(FbxClassSlot::CharacterPose, &FbxAllocateObject<TestCharacterPose>);
    FbxClassTable::Bind(FbxClassSlot::Node, &FbxAllocateObject<TestNode>);
    FbxClassTable::Bind(FbxClassSlot::NodeAttribute, &FbxAllocateObject<TestNodeAttribute>);
    FbxClassTable::Bind(FbxClassSlot::LayerContainer, &FbxAllocateObject<TestLayerContainer>);
    FbxClassTable::Bind(FbxClassSlot::GeometryBase, &FbxAllocateObject<TestGeometryBase>);
    FbxClassTable::Bind(FbxClassSlot::Geometry, &FbxAllocateObject<TestGeometry>);
    FbxClassTable::Bind(FbxClassSlot::Mesh, &FbxAllocateObject<TestMesh>);
    FbxClassTable::Bind(FbxClassSlot::Deformer, &FbxAllocateObject<TestDeformer>);
    FbxClassTable::Bind(FbxClassSlot::Skin, &FbxAllocateObject<TestSkin>);
    FbxClassTable::Bind(FbxClassSlot::SubDeformer, &FbxAllocateObject<TestSubDeformer>);
    FbxClassTable::Bind(FbxClassSlot::Cluster, &FbxAllocateObject<TestCluster>);
    FbxClassTable::Bind(FbxClassSlot::Constraint, &FbxAllocateObject<TestConstraint>);
    FbxClassTable::Bind(FbxClassSlot::GeometryWeightedMap, &FbxAllocateObject<TestWeightedMap>);
    FbxClassTable::Bind(FbxClassSlot::AnimEvaluator, nullptr);
    FbxClassTable::Bind(FbxClassSlot::AnimEvalClassic, &FbxAllocateObject<TestAnimEvalClassic>);
    FbxClassTable::Bind(FbxClassSlot::AnimCurveBase, nullptr);
    FbxClassTable::Bind(FbxClassSlot::AnimCurve, nullptr);
    FbxClassTable::Bind(FbxClassSlot::AnimCurveKFCurve, &FbxAllocateObject<TestAnimCurveKFCurve>,
                        &CurveSteps::Install, &CurveSteps::Forget);
}

// Binds the stand-ins on construction: a fixture member placed before the
// managers it makes.
struct TestClassBinder {
    TestClassBinder() { BindTestClasses(); }
};

// The classes bound by BindTestClasses, FbxObject included.
constexpr int kBoundClassCount = 24;

// Owns a manager for a test's scope.
class ManagerHolder {
public:
    ManagerHolder() : manager_(FbxObjectManager::MakeManager()) {}
    ~ManagerHolder() { Reset(); }
    ManagerHolder(const ManagerHolder&) = delete;
    ManagerHolder& operator=(const ManagerHolder&) = delete;
    FbxObjectManager* operator->() const { return manager_; }
    FbxObjectManager* get() const { return manager_; }
    void Reset() {
        if (manager_ != nullptr) manager_->Dispose();
        manager_ = nullptr;
    }

private:
    FbxObjectManager* manager_;
};

template <typename T>
T* Make(FbxObjectManager* manager, const char* name, FbxObject* container = nullptr) {
    return static_cast<T*>(manager->MakeObject(T::StaticClassId(), name, container, nullptr));
}

}  // namespace rezida::testing
