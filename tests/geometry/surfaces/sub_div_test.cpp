/*
 * Checks a subdivision surface that keeps a mesh per level plus a base and a finest mesh.
 * InitLevels has to come first, because there is no place for a mesh before it, and calling it
 * again drops the meshes held so far. The single test walks one object through these states.
 */
#include "geometry/surfaces/sub_div.h"

#include <gtest/gtest.h>

#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

class SubDivTest : public testing::RegisteredTypesTest {
protected:
    FbxMesh* NewMesh(const char* name) { return FbxMesh::Create(registered_.Manager(), name); }
    FbxSubDiv* NewSubDiv() {
        FbxSubDiv* subDiv = FbxSubDiv::Create(registered_.Manager(), "subdiv");
        EXPECT_NE(subDiv, nullptr);
        return subDiv;
    }
};

TEST_F(SubDivTest, LevelsStartEmptyAndTakeTheirMeshes) {
    FbxSubDiv* subDiv = NewSubDiv();
    EXPECT_EQ(subDiv->AttributeKind(), FbxAttributeKind::kSubDiv);
    EXPECT_EQ(subDiv->BestMesh(), nullptr);
    EXPECT_FALSE(subDiv->StoreBaseMesh(NewMesh("early")));

    subDiv->InitLevels(3, 0, 3);
    EXPECT_EQ(subDiv->LevelCount(), 3);
    EXPECT_EQ(subDiv->LevelOptionA(), 0);
    EXPECT_EQ(subDiv->LevelOptionB(), 3);
    EXPECT_EQ(subDiv->BaseMesh(), nullptr);
    EXPECT_EQ(subDiv->FinestMesh(), nullptr);
    EXPECT_EQ(subDiv->BestMesh(), nullptr);

    FbxMesh* base = NewMesh("base");
    FbxMesh* finest = NewMesh("finest");
    EXPECT_TRUE(subDiv->StoreBaseMesh(base));
    // The best mesh is the finest one if it is set and otherwise the base, so it changes from base
    // to finest once both are stored.
    EXPECT_EQ(subDiv->BestMesh(), base);
    EXPECT_TRUE(subDiv->StoreFinestMesh(finest));
    EXPECT_EQ(subDiv->BaseMesh(), base);
    EXPECT_EQ(subDiv->FinestMesh(), finest);
    EXPECT_EQ(subDiv->BestMesh(), finest);
    EXPECT_EQ(subDiv->LevelMesh(0), base);
    EXPECT_EQ(subDiv->LevelMesh(1), nullptr);
    EXPECT_EQ(subDiv->LevelMesh(3), nullptr);
    EXPECT_EQ(subDiv->LevelMesh(-1), nullptr);

    FbxMesh* middle = NewMesh("middle");
    // With three levels the valid indices are 0 to 2, so storing at 3 is ignored and the current
    // level stays 0. A store at a valid level also makes that level current.
    subDiv->StoreLevelMesh(3, middle);
    EXPECT_EQ(subDiv->CurrentLevel(), 0);
    subDiv->StoreLevelMesh(1, middle);
    EXPECT_EQ(subDiv->LevelMesh(1), middle);
    EXPECT_EQ(subDiv->CurrentLevel(), 1);

    subDiv->StoreSmoothness(2);
    subDiv->StoreCurrentLevel(2);
    subDiv->StoreLevelOptionA(5);
    subDiv->StoreLevelOptionB(6);
    EXPECT_EQ(subDiv->Smoothness(), 2);
    EXPECT_EQ(subDiv->CurrentLevel(), 2);
    EXPECT_EQ(subDiv->LevelOptionA(), 5);
    EXPECT_EQ(subDiv->LevelOptionB(), 6);

    // With zero levels the object is back to having no room for meshes, so storing the finest one
    // fails as it did for the base at the start.
    subDiv->InitLevels(0, 0, 3);
    EXPECT_EQ(subDiv->BaseMesh(), nullptr);
    EXPECT_EQ(subDiv->BestMesh(), nullptr);
    EXPECT_FALSE(subDiv->StoreFinestMesh(finest));
}

}  // namespace
}  // namespace rezida
