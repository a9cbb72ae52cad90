// The budget of a load: a file whose load asks the memory for more than its
// budget (a multiple of the file's size plus a floor) is refused with
// REZIDA_OUT_OF_MEMORY and leaves nothing behind, whichever step met the
// bound; within it the model loads whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "api/model.h"
#include "hostile_models.h"
#include "hostile_texts.h"
#include "rezida.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

namespace t = rezida::testing;
namespace hostile = rezida::testing::hostile;

constexpr std::uint64_t kMiB = 1024 * 1024;

class LoadBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ready());
        characters = folder.WriteFile("characters_7400_ascii.fbx", hostile::Characters(40));
        grid = folder / "grid_7400_binary.fbx";
        ASSERT_TRUE(t::WriteFbx(grid, t::GridModel(500).File()));
    }
    void TearDown() override { rezidaLoadLimits() = saved; }

    const RezidaLoadLimits saved = rezidaLoadLimits();
    t::ScratchFolder folder;
    std::string characters;
    std::string grid;
};

TEST_F(LoadBudgetTest, CharactersPastTheBudgetAreRefusedAsOutOfMemory) {
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(characters.c_str(), &handle), REZIDA_OK);
    rezidaFinalize(handle);
    // Forty characters ask for several MiB: a floor of one, or 64 bytes per
    // byte of a file of a few kilobytes, holds a few of them.
    const RezidaLoadLimits small[] = {{0, 1 * kMiB}, {64, 0}};
    for (const RezidaLoadLimits& limits : small) {
        SCOPED_TRACE(limits.bytesPerFileByte);
        rezidaLoadLimits() = limits;
        const std::uint64_t before = t::CountingHooks::BytesRequested();
        handle = nullptr;
        EXPECT_EQ(rezidaInitialize(characters.c_str(), &handle), REZIDA_OUT_OF_MEMORY);
        EXPECT_EQ(handle, nullptr);
        EXPECT_LE(t::CountingHooks::BytesRequested() - before, 1 * kMiB);
    }
}

TEST_F(LoadBudgetTest, EveryBudgetLoadsTheModelWholeOrRefusesIt) {
    RezidaModel* handle = nullptr;
    const std::uint64_t before = t::CountingHooks::BytesRequested();
    ASSERT_EQ(rezidaInitialize(grid.c_str(), &handle), REZIDA_OK);
    // The hooks' count leaves out the records' buffers, which the budget
    // counts too: the sweep runs past it.
    const std::uint64_t asked = t::CountingHooks::BytesRequested() - before;
    RezidaMesh whole{};
    ASSERT_EQ(rezidaGetMesh(handle, 0, &whole), REZIDA_OK);
    const std::int32_t vertices = whole.vertices.count;
    const std::int32_t indices = whole.indices.count;
    rezidaFinalize(handle);

    int loaded = 0;
    int refused = 0;
    constexpr int kSteps = 24;
    for (int step = 0; step <= kSteps; ++step) {
        const std::uint64_t floor = 2 * asked * step / kSteps;
        SCOPED_TRACE(floor);
        rezidaLoadLimits() = {0, floor};
        handle = nullptr;
        const std::int32_t code = rezidaInitialize(grid.c_str(), &handle);
        if (code == REZIDA_OUT_OF_MEMORY) {
            EXPECT_EQ(handle, nullptr);
            ++refused;
            continue;
        }
        ASSERT_EQ(code, REZIDA_OK);
        RezidaMesh mesh{};
        ASSERT_EQ(rezidaGetMesh(handle, 0, &mesh), REZIDA_OK);
        EXPECT_EQ(mesh.vertices.count, vertices);
        EXPECT_EQ(mesh.indices.count, indices);
        rezidaFinalize(handle);
        ++loaded;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(LoadBudgetTest, AnAnimationPastTheBudgetLeavesTheModelAsItWas) {
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(grid.c_str(), &handle), REZIDA_OK);
    rezidaLoadLimits() = {0, 1 * kMiB};
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, characters.c_str()), REZIDA_OUT_OF_MEMORY);
    rezidaLoadLimits() = saved;
    EXPECT_EQ(rezidaGetMeshCount(handle), 1);
    RezidaMesh mesh{};
    EXPECT_EQ(rezidaGetMesh(handle, 0, &mesh), REZIDA_OK);
    // Within its budget the same file is read: it holds no take.
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, characters.c_str()), REZIDA_TAKE_COUNT_NOT_ONE);
    rezidaFinalize(handle);
}

}  // namespace
}  // namespace rezida
