/*
 * Loads a small test module and calls into it, checks how bad names and handles are refused, and
 * checks the process error mode. Failed loads and lookups come back as null, so the handle and the
 * symbol are tested before use.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace rezida::platform {
namespace {

TEST(PlatformModule, LoadsCallsIntoAndUnloadsAModule) {
    for (int round = 0; round < 2; ++round) {  // a released module loads again
        ModuleHandle module = LoadModule(REZIDA_TEST_MODULE);
        ASSERT_NE(module, nullptr);
        using Twice = int (*)(int);
        // The cast is unchecked: Twice must match the exported function's real signature.
        auto twice = reinterpret_cast<Twice>(ModuleSymbol(module, "rezidaTestModuleTwice"));
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(twice(21), 42);
        EXPECT_EQ(ModuleSymbol(module, "rezidaTestModuleHidden"), nullptr);
        EXPECT_EQ(ModuleSymbol(module, "noSuchSymbol"), nullptr);
        EXPECT_EQ(ModuleSymbol(module, ""), nullptr);
        EXPECT_EQ(ModuleSymbol(module, nullptr), nullptr);
        EXPECT_TRUE(UnloadModule(module));
    }
}

TEST(PlatformModule, RefusesMissingModulesAndNullHandles) {
    EXPECT_EQ(LoadModule(nullptr), nullptr);
    EXPECT_EQ(LoadModule(""), nullptr);
    EXPECT_EQ(LoadModule(testing::TestDataPath("no-such-module.so").c_str()), nullptr);
    EXPECT_EQ(ModuleSymbol(nullptr, "rezidaTestModuleTwice"), nullptr);
    EXPECT_FALSE(UnloadModule(nullptr));
}

TEST(PlatformModule, ErrorModeIsSetAndRestored) {
    const std::uint32_t original = SetProcessErrorMode(0);
    {
        ScopedErrorMode scope(kErrorModeFailCriticalErrors | kErrorModeNoOpenFileErrorBox);
        EXPECT_EQ(SetProcessErrorMode(kErrorModeFailCriticalErrors),
                  kErrorModeFailCriticalErrors | kErrorModeNoOpenFileErrorBox);
    }
    // Leaving the scope brings back the 0 it started from, despite the change made inside; this
    // call sees that 0 and restores the test's original mode.
    EXPECT_EQ(SetProcessErrorMode(original), 0u);
}

}  // namespace
}  // namespace rezida::platform
