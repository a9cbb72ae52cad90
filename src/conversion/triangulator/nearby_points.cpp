/*
 * Sorts points into distinct places, lays those places out so that neighbours in the order tend to
 * be neighbours in the plane, and answers which entered points stand nearest in that order. Build
 * must succeed before anything is entered or asked, since the other methods index its arrays
 * unchecked. Enter records a point at its place and marks the place's position in a bit tree.
 * Around searches that tree both ways from a position and maps what it finds back through the
 * order to points.
 */
#include "conversion/triangulator/nearby_points.h"

#include <algorithm>
#include <bit>

namespace rezida {

namespace {

// Lexicographic order, x first. Two points neither of which is before the other are equal, which
// Build relies on to merge them; a NaN coordinate would break the strict ordering std::sort needs.
bool Before(const FbxGeomVec2& a, const FbxGeomVec2& b) noexcept {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

}  // namespace

// Unlike Clear, this gives up the arrays as well, so Build has to reserve them again.
void FbxNearbyPoints::Release() noexcept {
    built_ = false;
    placeCount_ = 0;
    levels_ = 0;
    placeOf_.Release();
    positionOf_.Release();
    order_.Release();
    entered_.Release();
    places_.Release();
    bits_.Release();
}

bool FbxNearbyPoints::Build(const FbxGeomVec2* points, int count) {
    built_ = false;
    if (count < 1 || !placeOf_.ReserveUninitialized(count) ||
        !order_.ReserveUninitialized(count) || !places_.ReserveUninitialized(count)) {
        return false;
    }
    // Equal points become one place: sorted, each run of equals is one.
    std::int32_t* order = order_.Data();
    for (int i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count,
              [points](std::int32_t a, std::int32_t b) { return Before(points[a], points[b]); });
    std::int32_t* placeOf = placeOf_.Data();
    FbxGeomVec2* places = places_.Data();
    int placeCount = 0;
    for (int k = 0; k < count; ++k) {
        const FbxGeomVec2& p = points[order[k]];
        // In sorted order, a point that does not come after the last place equals it. Points
        // (1,0), (0,0), (1,0) give places (0,0), (1,0) and placeOf 1, 0, 1.
        if (placeCount == 0 || Before(places[placeCount - 1], p)) places[placeCount++] = p;
        placeOf[order[k]] = placeCount - 1;
    }
    placeCount_ = placeCount;
    // The bit tree's levels, each a word per 64 bits of the one below.
    int words = 0;
    levels_ = 0;
    // With 100 places the levels have 2 words and then 1; the loop ends at the first level of a
    // single word, so even one place gets a level.
    for (int bitsAtLevel = placeCount;; bitsAtLevel = (bitsAtLevel + 63) / 64) {
        levelStart_[levels_] = words;
        levelWords_[levels_] = (bitsAtLevel + 63) / 64;
        words += levelWords_[levels_];
        ++levels_;
        if (levelWords_[levels_ - 1] == 1) break;
    }
    if (!positionOf_.ReserveUninitialized(placeCount) ||
        !entered_.ReserveUninitialized(placeCount) || !bits_.ReserveUninitialized(words)) {
        return false;
    }
    std::fill(bits_.Data(), bits_.Data() + words, std::uint64_t{0});
    std::fill(entered_.Data(), entered_.Data() + placeCount, kNone);
    // From here the array holds places instead of points; the point order is no longer needed.
    for (int k = 0; k < placeCount; ++k) order[k] = k;
    SplitPlaces(0, placeCount);
    std::int32_t* positionOf = positionOf_.Data();
    for (int k = 0; k < placeCount; ++k) positionOf[order[k]] = k;
    built_ = true;
    return true;
}

// Rearranges order[begin, end) so that the lower half along the box's wider side comes first, then
// does the same within each half. Ranges of one or two places stay as they are.
void FbxNearbyPoints::SplitPlaces(int begin, int end) noexcept {
    // Depth stays below the logarithm of the places: each half is half.
    if (end - begin < 3) return;
    std::int32_t* order = order_.Data();
    const FbxGeomVec2* places = places_.Data();
    double minX = places[order[begin]].x, maxX = minX;
    double minY = places[order[begin]].y, maxY = minY;
    for (int k = begin + 1; k < end; ++k) {
        const FbxGeomVec2& p = places[order[k]];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int middle = begin + (end - begin) / 2;
    if (maxX - minX >= maxY - minY) {
        std::nth_element(order + begin, order + middle, order + end,
                         [places](std::int32_t a, std::int32_t b) {
                             return Before(places[a], places[b]);
                         });
    } else {
        std::nth_element(order + begin, order + middle, order + end,
                         [places](std::int32_t a, std::int32_t b) {
                             const FbxGeomVec2& p = places[a];
                             const FbxGeomVec2& q = places[b];
                             // Ties in y fall back to x, so distinct places never compare equal.
                             return p.y < q.y || (p.y == q.y && p.x < q.x);
                         });
    }
    SplitPlaces(begin, middle);
    SplitPlaces(middle, end);
}

void FbxNearbyPoints::Enter(int point) noexcept {
    const int place = placeOf_.Data()[point];
    entered_.Data()[place] = point;
    std::uint64_t* bits = bits_.Data();
    int position = positionOf_.Data()[place];
    for (int level = 0; level < levels_; ++level) {
        std::uint64_t& word = bits[levelStart_[level] + (position >> 6)];
        const bool wasEmpty = word == 0;
        word |= std::uint64_t{1} << (position & 63);
        // A non-empty word already has its bit set in the level above, and so on up. Entering a
        // place again therefore changes only its latest point.
        if (!wasEmpty) break;  // the levels above know this word already
        position >>= 6;
    }
}

int FbxNearbyPoints::AtSamePlace(int point) const noexcept {
    return entered_.Data()[placeOf_.Data()[point]];
}

// The nearest entered position strictly below the given one, which need not be entered itself.
// With only 3 entered, a search from 70 finds nothing in word 1, climbs, finds bit 0 at level 1,
// and descends into word 0 to return 3.
int FbxNearbyPoints::Previous(int position) const noexcept {
    const std::uint64_t* bits = bits_.Data();
    int level = 0;
    // Up while the word holding the position has no bit below it...
    for (;; ++level) {
        if (level == levels_) return kNone;
        const int bit = position & 63;
        const std::uint64_t below =
            bits[levelStart_[level] + (position >> 6)] & ((std::uint64_t{1} << bit) - 1);
        if (below != 0) {
            position = (position & ~63) + 63 - std::countl_zero(below);
            break;
        }
        position >>= 6;
    }
    // ...then down along the last bit of each word.
    while (level-- > 0) {
        // This word cannot be empty, because its bit in the level above is set; countl_zero thus
        // stays below 64.
        const std::uint64_t word = bits[levelStart_[level] + position];
        position = position * 64 + 63 - std::countl_zero(word);
    }
    return position;
}

// The mirror of Previous: the mask drops the position's own bit and those below it, and the
// descent takes the first set bit of each word.
int FbxNearbyPoints::Following(int position) const noexcept {
    const std::uint64_t* bits = bits_.Data();
    int level = 0;
    for (;; ++level) {
        if (level == levels_) return kNone;
        const int bit = position & 63;
        const std::uint64_t above = bit == 63 ? 0
                                              : bits[levelStart_[level] + (position >> 6)] &
                                                    ~((std::uint64_t{2} << bit) - 1);
        if (above != 0) {
            position = (position & ~63) + std::countr_zero(above);
            break;
        }
        position >>= 6;
    }
    while (level-- > 0) {
        const std::uint64_t word = bits[levelStart_[level] + position];
        position = position * 64 + std::countr_zero(word);
    }
    return position;
}

// The point's own place is left out even when entered, so a caller asks AtSamePlace for that
// first.
void FbxNearbyPoints::Around(int point, int* before, int* after) const noexcept {
    const int position = positionOf_.Data()[placeOf_.Data()[point]];
    const int previous = Previous(position);
    const int following = Following(position);
    const std::int32_t* order = order_.Data();
    const std::int32_t* entered = entered_.Data();
    *before = previous == kNone ? kNone : entered[order[previous]];
    *after = following == kNone ? kNone : entered[order[following]];
}

}  // namespace rezida
