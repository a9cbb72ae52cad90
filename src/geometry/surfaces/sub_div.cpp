/*
 * Keeps a table of mesh pointers indexed by level, without creating or deleting any mesh.
 * InitLevels sizes the table and comes first, since the store methods refuse levels beyond its
 * capacity. Lookups go through the table.
 */
#include "geometry/surfaces/sub_div.h"

#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxSubDiv::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::SubDiv); }

FbxClassInfo* FbxSubDiv::ClassIdOf() const { return StaticClassId(); }

FbxSubDiv* FbxSubDiv::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSubDiv>(manager, name);
}

FbxSubDiv* FbxSubDiv::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSubDiv>(container, name);
}

void FbxSubDiv::InitLevels(int levelCount, int optionA, int optionB) {
    levelCount_ = levelCount;
    optionA_ = optionA;
    optionB_ = optionB;
    // Both failures end with an empty table, for which every lookup returns null, while
    // levelCount_ keeps the requested value.
    if (levelCount < 1 || !levels_.Resize(levelCount)) {
        levels_.Release();
        baseMesh_ = nullptr;
        finestMesh_ = nullptr;
        return;
    }
    baseMesh_ = levels_[0];
    finestMesh_ = levels_[levelCount - 1];
}

bool FbxSubDiv::StoreEntry(int level, FbxMesh* mesh) {
    // The limit is the capacity, not the count, so an entry may lie past the current end and the
    // table then grows to reach it.
    if (level < 0 || level >= levels_.Capacity()) return false;
    // Within the room the table already has, growing cannot fail.
    if (level >= levels_.Count() && !levels_.Resize(level + 1)) return false;
    levels_[level] = mesh;
    return true;
}

void FbxSubDiv::StoreLevelMesh(int level, FbxMesh* mesh) {
    if (level < 0 || level >= levelCount_) return;
    (void)StoreEntry(level, mesh);
    currentLevel_ = level;
}

bool FbxSubDiv::StoreBaseMesh(FbxMesh* mesh) {
    if (!StoreEntry(0, mesh)) return false;
    baseMesh_ = levels_[0];
    return true;
}

bool FbxSubDiv::StoreFinestMesh(FbxMesh* mesh) {
    // With four levels this writes entry 3; with one level it is entry 0, the same as the base
    // mesh.
    if (levelCount_ < 1 || !StoreEntry(levelCount_ - 1, mesh)) return false;
    finestMesh_ = levels_[levelCount_ - 1];
    return true;
}

FbxMesh* FbxSubDiv::BaseMesh() const { return LevelMesh(0); }

FbxMesh* FbxSubDiv::FinestMesh() const { return LevelMesh(levelCount_ - 1); }

FbxMesh* FbxSubDiv::LevelMesh(int level) const {
    return level >= 0 && level < levels_.Count() ? levels_[level] : nullptr;
}

FbxMesh* FbxSubDiv::BestMesh() const {
    // The member only decides which lookup to use; the mesh returned comes from the table.
    return finestMesh_ != nullptr ? FinestMesh() : BaseMesh();
}

}  // namespace rezida
