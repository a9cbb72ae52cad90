// An object manager for the scope of a test, with the scene, geometry,
// shading and animation classes bound and the built-in data types that layer channels name
// (registered here unless something else already has).
#pragma once

#include <gtest/gtest.h>

#include "animation/animation_classes.h"
#include "geometry/geometry_classes.h"
#include "geometry/layer_container.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/values/value_type.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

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
        FbxShadingClasses::Bind();
        FbxAnimationClasses::Bind();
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
