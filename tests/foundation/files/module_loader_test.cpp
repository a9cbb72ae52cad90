/*
 * Tests FbxModuleLoader, which loads a shared module, finds functions in it by name and unloads
 * it. The calls must come in that order, and a function pointer may be used only until Unload. One
 * test uses a module named by a build macro, another the system's C library, and the first covers
 * input that must fail.
 */
#include "foundation/files/module_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/system.h"

namespace rezida {
namespace {

TEST(ModuleLoader, NullsAskNothingOfTheSystem) {
    EXPECT_EQ(FbxModuleLoader::Load(nullptr), nullptr);
    EXPECT_EQ(FbxModuleLoader::Load(""), nullptr);
    // A null module must be refused before it reaches the system: on Linux a null handle means the
    // default search, which would find strlen.
    EXPECT_EQ(FbxModuleLoader::Symbol(nullptr, "strlen"), nullptr);
    EXPECT_FALSE(FbxModuleLoader::Unload(nullptr));
    EXPECT_EQ(FbxModuleLoader::Load("/no/such/module.so"), nullptr);
}

TEST(ModuleLoader, LoadsCallsIntoAndUnloadsAModuleOfOurOwn) {
    for (int round = 0; round < 2; ++round) {  // a released module loads again
        FbxModuleHandle module = FbxModuleLoader::Load(REZIDA_TEST_MODULE);
        ASSERT_NE(module, nullptr);
        using Twice = int (*)(int);
        // The cast checks nothing, so the type must match the function in the module exactly.
        auto twice =
            reinterpret_cast<Twice>(FbxModuleLoader::Symbol(module, "rezidaTestModuleTwice"));
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(twice(21), 42);
        EXPECT_EQ(FbxModuleLoader::Symbol(module, "rezidaTestModuleHidden"), nullptr);
        EXPECT_EQ(FbxModuleLoader::Symbol(module, ""), nullptr);
        EXPECT_EQ(FbxModuleLoader::Symbol(module, nullptr), nullptr);
        EXPECT_EQ(FbxModuleLoader::Symbol(module, "no_such_symbol_anywhere"), nullptr);
        // Four failed lookups came before this; they must leave the module loaded, so that Unload
        // still succeeds.
        EXPECT_TRUE(FbxModuleLoader::Unload(module));
    }
}

TEST(ModuleLoader, LoadsASystemLibraryByName) {
    FbxModuleHandle module = FbxModuleLoader::Load(testing::SystemCLibraryName());
    ASSERT_NE(module, nullptr);
    using Length = std::size_t (*)(const char*);
    // A real call through the pointer shows that it leads to the function and is not merely
    // non-null.
    auto length = reinterpret_cast<Length>(FbxModuleLoader::Symbol(module, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(FbxModuleLoader::Symbol(module, ""), nullptr);
    EXPECT_EQ(FbxModuleLoader::Symbol(module, nullptr), nullptr);
    EXPECT_EQ(FbxModuleLoader::Symbol(module, "no_such_symbol_anywhere"), nullptr);
    EXPECT_TRUE(FbxModuleLoader::Unload(module));
}

}  // namespace
}  // namespace rezida
