// Which points already in a triangulation lie at, or near, the place of a
// point about to go in: a start for a short walk, whatever the points' shape.
#pragma once

#include <cstdint>

#include "conversion/kernel/geom_vector.h"
#include "foundation/containers/dyn_array.h"

namespace rezida {

// The distinct places of a fixed set of points are laid out once along the
// leaves of a tree that halves them, again and again, across the wider side
// of their box; places close in that order are close in the plane, however
// unevenly the points crowd. Points are then entered one by one (a place
// counts once entered), and a query walks a few words of a bit tree over the
// order to the nearest entered places on either side: a cost that grows
// with the logarithm of the points, never with their count.
class FbxNearbyPoints {
public:
    static constexpr int kNone = -1;

    FbxNearbyPoints() noexcept = default;
    FbxNearbyPoints(const FbxNearbyPoints&) = delete;
    FbxNearbyPoints& operator=(const FbxNearbyPoints&) = delete;

    // Lays out the places of `count` points (read during this call only),
    // none entered; false when memory ran out (nothing is built then).
    [[nodiscard]] bool Build(const FbxGeomVec2* points, int count);
    bool IsBuilt() const noexcept { return built_; }
    // The number of distinct places, once built.
    int PlaceCount() const noexcept { return placeCount_; }
    // Forgets the layout, keeping the room for the next one.
    void Clear() noexcept { built_ = false; }
    void Release() noexcept;

    // Point `point` is in: the latest point entered at its place stands for
    // that place.
    void Enter(int point) noexcept;
    // The latest point entered at exactly the place of `point`, or kNone.
    int AtSamePlace(int point) const noexcept;
    // The place of `point`, from 0 to PlaceCount() - 1.
    int PlaceOf(int point) const noexcept { return placeOf_.Data()[point]; }
    // The points standing for the nearest entered places before and after
    // the place of `point` in the order (kNone where there is none).
    void Around(int point, int* before, int* after) const noexcept;

private:
    // One bit per place in order, then one bit per word of the level below,
    // up to a level of a single word.
    static constexpr int kMaxLevels = 8;
    int Previous(int position) const noexcept;
    int Following(int position) const noexcept;
    void SplitPlaces(int begin, int end) noexcept;

    bool built_ = false;
    int placeCount_ = 0;
    FbxDynArray<std::int32_t> placeOf_;     // per point
    FbxDynArray<std::int32_t> positionOf_;  // per place
    FbxDynArray<std::int32_t> order_;       // per position, its place
    FbxDynArray<std::int32_t> entered_;     // per place, its latest point or kNone
    FbxDynArray<FbxGeomVec2> places_;       // per place
    FbxDynArray<std::uint64_t> bits_;
    int levels_ = 0;
    int levelStart_[kMaxLevels] = {};
    int levelWords_[kMaxLevels] = {};
};

}  // namespace rezida
