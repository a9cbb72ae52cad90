// The registered data types that layer channels name, for the scope of a
// test: an object manager (which makes the text pool the type names live
// in) with the built-in types, registered here unless something else
// already has.
#pragma once

#include <gtest/gtest.h>

#include "object/object_manager.h"
#include "object/value_type.h"

namespace rezida::testing {

class RegisteredTypes {
public:
    RegisteredTypes() : manager_(FbxObjectManager::MakeManager()) {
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

private:
    FbxObjectManager* manager_;
    bool ownTypes_ = false;
};

// The base of fixtures whose channels name registered types.
class RegisteredTypesTest : public ::testing::Test {
protected:
    RegisteredTypes registered_;
};

}  // namespace rezida::testing
