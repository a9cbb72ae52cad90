// An object manager for the scope of a test, with the scene and geometry
// classes bound and the built-in data types that layer channels name
// (registered here unless something else already has).
#pragma once

#include <gtest/gtest.h>

#include "geometry/geometry_classes.h"
#include "geometry/layer_container.h"
#include "object/class_table.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "object/value_type.h"
#include "scene/scene_classes.h"

namespace rezida::testing {

// The material class the material channels look for, until the shading
// library exists to bind its own.
class TestMaterial : public FbxObject {
public:
    TestMaterial(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept {
        return FbxClassTable::Id(FbxClassSlot::SurfaceMaterial);
    }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
    static FbxObject* Create(FbxObjectManager* manager, const char* name) {
        return manager->MakeObject(StaticClassId(), name, nullptr, nullptr);
    }
};

// The texture class texture channels and nodes look for, likewise.
class TestTexture : public FbxObject {
public:
    TestTexture(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept {
        return FbxClassTable::Id(FbxClassSlot::Texture);
    }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
    static FbxObject* Create(FbxObjectManager* manager, const char* name) {
        return manager->MakeObject(StaticClassId(), name, nullptr, nullptr);
    }
};

class RegisteredTypes {
public:
    RegisteredTypes() : manager_(MakeManager()) {
        if (FbxValueTypeRegistry::Count() == 0) {
            FbxValueTypeRegistry::AddBuiltIns();
            ownTypes_ = true;
        }
    }
    ~RegisteredTypes() {
        if (ownTypes_) FbxValueTypeRegistry::Forget();
        if (manager_ != nullptr) manager_->Dispose();
    }
    RegisteredTypes(const RegisteredTypes&) = delete;
    RegisteredTypes& operator=(const RegisteredTypes&) = delete;

    FbxObjectManager* Manager() const noexcept { return manager_; }

private:
    static FbxObjectManager* MakeManager() {
        FbxSceneClasses::Bind();
        FbxGeometryClasses::Bind();
        if (!FbxClassTable::IsBound(FbxClassSlot::SurfaceMaterial)) {
            FbxClassTable::Bind(FbxClassSlot::SurfaceMaterial, &FbxAllocateObject<TestMaterial>);
        }
        if (!FbxClassTable::IsBound(FbxClassSlot::Texture)) {
            FbxClassTable::Bind(FbxClassSlot::Texture, &FbxAllocateObject<TestTexture>);
        }
        return FbxObjectManager::MakeManager();
    }

    FbxObjectManager* manager_;
    bool ownTypes_ = false;
};

// The base of fixtures whose channels name registered types and whose
// containers are objects.
class RegisteredTypesTest : public ::testing::Test {
protected:
    // A container of the test's manager, which destroys it.
    FbxLayerContainer* NewContainer(const char* name = "container") {
        FbxLayerContainer* container = FbxLayerContainer::Create(registered_.Manager(), name);
        EXPECT_NE(container, nullptr);
        return container;
    }

    RegisteredTypes registered_;
};

}  // namespace rezida::testing
