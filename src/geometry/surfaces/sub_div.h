// A subdivision surface given as a stack of meshes, one per level: level 0
// is the base (cage) mesh, the last level the finest. It records which
// meshes make up the levels (further attributes of the same node, not owned
// here), the current level, a display smoothness and two options given when
// the levels are set up. It computes no subdivision.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxMesh;

class FbxSubDiv : public FbxGeometry {
public:
    FbxSubDiv(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSubDiv* Create(FbxObjectManager* manager, const char* name);
    static FbxSubDiv* CreateIn(FbxObject* container, const char* name);
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kSubDiv; }

    // Stores the three values and a table of `levelCount` empty levels
    // (none below 1); the base and finest meshes are its first and last
    // entries.
    void InitLevels(int levelCount, int optionA, int optionB);
    // For a level below the level count within the table's room: the mesh
    // of that level, which becomes the current one.
    void StoreLevelMesh(int level, FbxMesh* mesh);
    // Level 0's mesh; false when the table has no room.
    bool StoreBaseMesh(FbxMesh* mesh);
    // The last level's mesh; false without levels or room.
    bool StoreFinestMesh(FbxMesh* mesh);
    // Null when the table is empty.
    FbxMesh* BaseMesh() const;
    FbxMesh* FinestMesh() const;
    // Null outside the table.
    FbxMesh* LevelMesh(int level) const;
    // The finest mesh once one is recorded, else the base mesh.
    FbxMesh* BestMesh() const;

    int LevelCount() const noexcept { return levelCount_; }
    int CurrentLevel() const noexcept { return currentLevel_; }
    void StoreCurrentLevel(int level) noexcept { currentLevel_ = level; }
    int LevelOptionA() const noexcept { return optionA_; }
    void StoreLevelOptionA(int option) noexcept { optionA_ = option; }
    int LevelOptionB() const noexcept { return optionB_; }
    void StoreLevelOptionB(int option) noexcept { optionB_ = option; }
    int Smoothness() const noexcept { return smoothness_; }
    void StoreSmoothness(int smoothness) noexcept { smoothness_ = smoothness; }

private:
    // Entry `level` of the table, grown within its room; false when the
    // room does not reach it.
    bool StoreEntry(int level, FbxMesh* mesh);

    FbxDynArray<FbxMesh*> levels_;
    FbxMesh* baseMesh_ = nullptr;
    FbxMesh* finestMesh_ = nullptr;
    std::int32_t currentLevel_ = 0;
    std::int32_t levelCount_ = 0;
    std::int32_t optionA_ = 0;
    std::int32_t optionB_ = 0;
    std::int32_t smoothness_ = 0;
};

}  // namespace rezida
