// The shared library exports the twelve functions and nothing else the
// library defines, under their plain C names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exported_names.h"

namespace {

TEST(ExportedSymbolsTest, TheSharedLibraryExportsExactlyTheTwelveFunctions) {
    const std::set<std::string> expected = {
        "rezidaInitialize",          "rezidaFinalize",
        "rezidaLoadAnimation",       "rezidaGetMeshCount",
        "rezidaGetMesh",             "rezidaGetMaterialCount",
        "rezidaGetMaterialId",       "rezidaGetMaterial",
        "rezidaGetAnimationStartFrame", "rezidaGetAnimationEndFrame",
        "rezidaGetMeshMatrix",       "rezidaGetBoneMatrix",
    };
    EXPECT_EQ(rezida::testing::ExportedNames(REZIDA_SHARED_LIBRARY), expected);
}

}  // namespace
