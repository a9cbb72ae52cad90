// Compressed arrays that inflate to many times their file, through
// rezidaInitialize: a mesh's points are held once, where the mesh keeps
// them (no copy, no table of their size beside them), and go once the
// mesh's record is made, or refused. The counting memory hooks give the
// most the load held at once and what the handle holds after it.
#include "hostile_arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rezida.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(HostileArraysTest, PointsAreHeldOnceAndGoWithTheirRecord) {
    // About 9 MiB of doubles from a file of a few kilobytes.
    constexpr std::uint32_t kPoints = 400000;
    const struct {
        const char* label;
        std::uint32_t extra;
        bool triangle;
    } cases[] = {
        {"points and no polygons", 0, false},
        {"a value left over after the points", 1, false},
        {"two values left over", 2, false},
        {"a triangle on the first three points", 0, true},
    };
    t::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / "points_7400_binary.fbx";
        ASSERT_TRUE(t::WritePointBombs(path, 1, kPoints, c.extra, c.triangle));
        const std::uint64_t inflated = 8ull * (3ull * kPoints + c.extra);
        const std::uint64_t kept = 32ull * kPoints;  // four doubles a point
        const std::uint64_t before = t::CountingHooks::LiveBytes();
        t::CountingHooks::ResetPeakBytes();
        RezidaModel* model = nullptr;
        ASSERT_EQ(rezidaInitialize(path.c_str(), &model), 0);
        // The points where the mesh keeps them, and what any load holds;
        // not the inflated array (two thirds of them) beside them.
        EXPECT_LT(t::CountingHooks::PeakBytes() - before, kept + inflated / 3) << inflated;
        // The record has the triangle's vertices or none, and nothing of the
        // points' size stays.
        ASSERT_EQ(rezidaGetMeshCount(model), 1);
        RezidaMesh mesh{};
        ASSERT_EQ(rezidaGetMesh(model, 0, &mesh), 0);
        EXPECT_EQ(mesh.vertices.count, c.triangle ? 3 : 0);
        EXPECT_LT(t::CountingHooks::LiveBytes() - before, 2 * kMiB);
        rezidaFinalize(model);
    }
}

}  // namespace
}  // namespace rezida
