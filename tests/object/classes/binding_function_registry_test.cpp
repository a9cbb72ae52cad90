/*
 * Checks a process-wide table that maps an operator's name to the maker registered under it. The
 * test inserts makers with near-identical, repeated and missing names, looks them up, then removes
 * them by name. The table is reached through static calls and outlives the test, so counts are
 * compared with the one taken at the start, and the test removes what it inserted.
 */
#include "object/classes/binding_function_registry.h"

#include <gtest/gtest.h>

namespace rezida {
namespace {

// Makers of this test; they make nothing, the registry never asks them to.
class NamedMaker : public FbxOperatorFunctionMaker {
public:
    explicit NamedMaker(const char* name) : name_(name) {}
    const char* Name() const noexcept override { return name_; }
    FbxBindingOperatorFunction* Make() const override { return nullptr; }

private:
    const char* name_;
};

TEST(BindingFunctionRegistryTest, NamesAreKeysByteForByte) {
    // The table may already hold makers from elsewhere in the process, so the checks below use
    // differences from this count.
    const int before = FbxBindingFunctionRegistry::Count();
    const NamedMaker lower("zz_test_op");
    const NamedMaker upper("ZZ_test_op");
    const NamedMaker again("zz_test_op");
    // The name continues the first one with two bytes outside ASCII, so it checks both that such
    // bytes are kept and that a shared beginning is no match.
    const NamedMaker high("zz_test_op\xC3\xA9");
    const NamedMaker nameless(nullptr);

    EXPECT_TRUE(FbxBindingFunctionRegistry::Insert(&lower));
    EXPECT_TRUE(FbxBindingFunctionRegistry::Insert(&upper));
    EXPECT_TRUE(FbxBindingFunctionRegistry::Insert(&high));
    EXPECT_FALSE(FbxBindingFunctionRegistry::Insert(nullptr));
    EXPECT_FALSE(FbxBindingFunctionRegistry::Insert(&nameless));
    // A second maker under a taken name leaves the first in place.
    EXPECT_FALSE(FbxBindingFunctionRegistry::Insert(&again));
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), before + 3);

    EXPECT_EQ(FbxBindingFunctionRegistry::Find("zz_test_op"), &lower);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("ZZ_test_op"), &upper);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("zz_test_op\xC3\xA9"), &high);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("Zz_test_op"), nullptr);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("zz_test"), nullptr);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find(nullptr), nullptr);

    // Only the name counts: another maker of the name removes the entry.
    FbxBindingFunctionRegistry::Remove(&again);
    EXPECT_EQ(FbxBindingFunctionRegistry::Find("zz_test_op"), nullptr);
    // The name is already gone, so this removal changes nothing, and neither do the two after it:
    // of the three entries exactly two remain.
    FbxBindingFunctionRegistry::Remove(&again);
    FbxBindingFunctionRegistry::Remove(&nameless);
    FbxBindingFunctionRegistry::Remove(nullptr);
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), before + 2);
    FbxBindingFunctionRegistry::Remove(&upper);
    FbxBindingFunctionRegistry::Remove(&high);
    EXPECT_EQ(FbxBindingFunctionRegistry::Count(), before);
}

}  // namespace
}  // namespace rezida
