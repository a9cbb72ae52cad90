#include "conversion/quad_triangulator.h"

#include <cmath>
#include <limits>
#include <utility>

#include "conversion/kernel/geom_vector.h"
#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {
namespace {

constexpr int kNone = -1;
constexpr int kPoints = 4;
// The four points, then the enclosing triangle's corners.
constexpr int kVertices = kPoints + 3;
// The enclosing triangle, then three faces and six half-edges per point.
constexpr int kMaxHalfEdges = 3 + 6 * kPoints;
constexpr int kMaxFaces = 1 + 2 * kPoints;
constexpr int kMaxLegalizeFrames = 64;

// What FbxPolygonTriangulator's step answers, before any triangle exists.
enum class RunEnd { kDone, kFailed, kUndecided };

// A half-edge mesh of at most seven vertices kept in index arrays. Records
// are numbered in creation order, which is the list order of the general
// mesh: faces are only appended while points go in, and removed only at the
// end, where removal does not reorder the survivors.
class QuadReplay {
public:
    using Recorder = FbxQuadTriangulator::PathRecorder;

    // The four points, then the corners of their enclosing triangle.
    QuadReplay(const FbxGeomVec2 (&points)[kVertices], Recorder& recorder) noexcept
        : point_(points), recorder_(recorder) {
        for (int& first : vertexFirst_) first = kNone;
    }

    RunEnd Run() noexcept {
        MakeTriangle(kPoints, kPoints + 1, kPoints + 2);

        // Insertion start 4 of four points inserts them in their own order.
        // The first one splits the enclosing triangle without location or
        // legalization.
        SplitFace(0, 0);
        int current = face_[vertexFirst_[0]];
        for (int v = 1; v < kPoints; ++v) {
            const int located = Locate(v, current);
            if (located == kNone) return RunEnd::kFailed;
            SplitFace(located, v);
            current = face_[vertexFirst_[v]];
            int spokes[kVertices];
            int spokeCount = 0;
            for (Outgoing it(*this, v); !it.AtEnd(); it.Next()) {
                if (spokeCount == kVertices) return RunEnd::kUndecided;
                spokes[spokeCount++] = it.Current();
            }
            int flips = 0;
            Legality last = Legality::kLegal;
            for (int i = 0; i < spokeCount; ++i) {
                last = Legalize(next_[spokes[i]], v, &flips);
                if (last == Legality::kTooManyFlips) return RunEnd::kFailed;
                if (last == Legality::kUndecided) return RunEnd::kUndecided;
            }
            if (last != Legality::kLegal) return RunEnd::kFailed;
        }
        // A missing contour edge would be forced in by retriangulating the
        // faces it crosses; that work is left to the general triangulator.
        for (int j = 0; j < kPoints; ++j) {
            if (FindHalfEdge(j, (j + 1) % kPoints) == kNone) return RunEnd::kUndecided;
        }
        RemoveExterior();
        return RunEnd::kDone;
    }

    // The surviving faces of the four points in list order, each from its
    // first half-edge; the count of triangles written (at most two).
    int Emit(std::int32_t triangles[6]) const noexcept {
        int count = 0;
        for (int f = 0; f < faceCount_; ++f) {
            if (deleted_[f] || RingLength(f) != 3) continue;
            std::int32_t corners[3];
            bool inside = true;
            int h = faceFirst_[f];
            for (int i = 0; i < 3; ++i, h = next_[h]) {
                corners[i] = origin_[h];
                if (corners[i] >= kPoints) inside = false;
            }
            if (!inside) continue;
            if (count == 2) return 3;
            for (int i = 0; i < 3; ++i) triangles[3 * count + i] = corners[i];
            ++count;
        }
        return count;
    }

private:
    enum class Legality { kLegal, kFailed, kTooManyFlips, kUndecided };

    // The general mesh's outgoing iterator: forward through the twins of
    // predecessors, then backward from the first half-edge at a border.
    class Outgoing {
    public:
        Outgoing(const QuadReplay& mesh, int vertex) noexcept
            : mesh_(mesh), first_(mesh.vertexFirst_[vertex]), current_(first_) {}
        bool AtEnd() const noexcept { return current_ == kNone; }
        int Current() const noexcept { return current_; }
        void Next() noexcept {
            if (forward_) {
                const int turned = mesh_.twin_[mesh_.prev_[current_]];
                if (turned != kNone) {
                    current_ = turned == first_ ? kNone : turned;
                    return;
                }
                forward_ = false;
                current_ = mesh_.twin_[first_] != kNone ? mesh_.next_[mesh_.twin_[first_]] : kNone;
                return;
            }
            current_ = mesh_.twin_[current_] != kNone ? mesh_.next_[mesh_.twin_[current_]] : kNone;
        }

    private:
        const QuadReplay& mesh_;
        int first_;
        int current_;
        bool forward_ = true;
    };

    int End(int h) const noexcept { return origin_[next_[h]]; }
    void Link(int a, int b) noexcept {
        next_[a] = b;
        prev_[b] = a;
    }
    void Pair(int a, int b) noexcept {
        twin_[a] = b;
        twin_[b] = a;
    }
    void LinkRing(int a, int b, int c) noexcept {
        Link(a, b);
        Link(b, c);
        Link(c, a);
    }
    int NewHalfEdge() noexcept {
        const int h = halfEdgeCount_++;
        origin_[h] = next_[h] = prev_[h] = twin_[h] = face_[h] = kNone;
        return h;
    }
    int NewFace() noexcept {
        deleted_[faceCount_] = false;
        return faceCount_++;
    }
    int RingLength(int f) const noexcept {
        int length = 0;
        int h = faceFirst_[f];
        do {
            ++length;
            h = next_[h];
        } while (h != faceFirst_[f] && length <= kMaxHalfEdges);
        return length;
    }

    void MakeTriangle(int a, int b, int c) noexcept {
        const int f = NewFace();
        const int corners[3] = {a, b, c};
        int ring[3];
        for (int i = 0; i < 3; ++i) {
            ring[i] = NewHalfEdge();
            origin_[ring[i]] = corners[i];
            face_[ring[i]] = f;
            if (vertexFirst_[corners[i]] == kNone) vertexFirst_[corners[i]] = ring[i];
        }
        LinkRing(ring[0], ring[1], ring[2]);
        faceFirst_[f] = ring[0];
    }

    // The fan split: the face keeps the triangle on its first half-edge, the
    // other two are appended in ring order.
    void SplitFace(int f, int v) noexcept {
        const int first = faceFirst_[f];
        int q = first;
        int firstSpokeOut = kNone;
        int previousSpokeIn = kNone;
        bool reuse = true;
        do {
            const int following = next_[q];
            const int triangle = reuse ? f : NewFace();
            reuse = false;
            const int in = NewHalfEdge();
            const int out = NewHalfEdge();
            origin_[in] = origin_[following];
            origin_[out] = v;
            LinkRing(q, in, out);
            face_[q] = face_[in] = face_[out] = triangle;
            faceFirst_[triangle] = q;
            if (previousSpokeIn != kNone) {
                Pair(previousSpokeIn, out);
            } else {
                firstSpokeOut = out;
            }
            previousSpokeIn = in;
            q = following;
        } while (q != first);
        Pair(previousSpokeIn, firstSpokeOut);
        vertexFirst_[v] = firstSpokeOut;
    }

    int FindHalfEdge(int a, int b) const noexcept {
        for (Outgoing it(*this, a); !it.AtEnd(); it.Next()) {
            if (End(it.Current()) == b) return it.Current();
        }
        return kNone;
    }

    int FindFaceHalfEdge(int f, int v) const noexcept {
        int h = faceFirst_[f];
        do {
            if (origin_[h] == v) return h;
            h = next_[h];
        } while (h != faceFirst_[f]);
        return kNone;
    }

    bool Flip(int p) noexcept {
        const int t = twin_[p];
        if (t == kNone || next_[next_[next_[p]]] != p || next_[next_[next_[t]]] != t) return false;
        const int p1 = next_[p];
        const int p2 = prev_[p];
        const int t1 = next_[t];
        const int t2 = prev_[t];
        const int a = origin_[p];
        const int b = origin_[t];
        const int c = origin_[p2];
        const int d = origin_[t2];
        if (FindHalfEdge(c, d) != kNone || FindHalfEdge(d, c) != kNone) return false;
        const int f1 = face_[p];
        const int f2 = face_[t];
        origin_[p] = c;
        origin_[t] = d;
        LinkRing(p, t2, p1);
        face_[t2] = f1;
        faceFirst_[f1] = p;
        LinkRing(t, p2, t1);
        face_[p2] = f2;
        faceFirst_[f2] = t;
        vertexFirst_[b] = p1;
        vertexFirst_[a] = t1;
        vertexFirst_[c] = p;
        vertexFirst_[d] = t;
        return true;
    }

    // The predicates, each answer recorded with the vertices it was asked
    // about.
    int Side(int p, int a, int b) noexcept {
        const int side = FbxPolygonTriangulator::SideOfLine(point_[p], point_[a], point_[b]);
        recorder_.Note(FbxQuadTriangulator::kSideOfLine, p, a, b, 0, side);
        return side;
    }
    bool MustFlip(int a, int b, int c, int d) noexcept {
        const bool flip =
            FbxPolygonTriangulator::EdgeMustFlip(point_[a], point_[b], point_[c], point_[d], true);
        recorder_.Note(FbxQuadTriangulator::kEdgeMustFlip, a, b, c, d, flip ? 1 : 0);
        return flip;
    }

    // 1 inside (or on an edge), 2 to 4 outside the edge after the first
    // half-edge's zero to two steps, -1 for a zero-area triangle.
    int PointInTriangle(int p, int f) noexcept {
        const int e0 = faceFirst_[f];
        const int t0 = origin_[e0];
        const int t1 = origin_[next_[e0]];
        const int t2 = origin_[next_[next_[e0]]];
        const int s0 = Side(p, t0, t1);
        if (s0 == 2) return 2;
        const int s1 = Side(p, t1, t2);
        if (s1 == 2) return 3;
        const int s2 = Side(p, t2, t0);
        if (s2 == 2) return 4;
        return (s0 == 0 && s1 == 0 && s2 == 0) ? -1 : 1;
    }

    int LocateByScan(int p) noexcept {
        for (int f = 0; f < faceCount_; ++f) {
            if (PointInTriangle(p, f) == 1) return f;
        }
        return kNone;
    }

    int Locate(int p, int start) noexcept {
        const int limit = faceCount_;
        int steps = 0;
        int f = start;
        for (;;) {
            const int where = PointInTriangle(p, f);
            if (where == 1) return f;
            if (where == -1) return LocateByScan(p);
            int crossed = faceFirst_[f];
            for (int i = 2; i < where; ++i) crossed = next_[crossed];
            if (twin_[crossed] == kNone || ++steps > limit) return LocateByScan(p);
            f = face_[twin_[crossed]];
        }
    }

    bool IsEdgeIllegal(int h) noexcept {
        if (twin_[h] == kNone) return false;
        return MustFlip(origin_[h], End(h), origin_[prev_[h]], origin_[prev_[twin_[h]]]);
    }

    // The triangulator's legalization work list, frame for frame.
    Legality Legalize(int edge, int v, int* flips) noexcept {
        struct Frame {
            int edge;
            int stage;
        };
        Frame stack[kMaxLegalizeFrames];
        int depth = 0;
        stack[depth++] = Frame{edge, 0};
        bool result = true;
        while (depth > 0) {
            Frame& top = stack[depth - 1];
            const int g = top.edge;
            int following = kNone;
            switch (top.stage) {
                case 0:
                    if (!IsEdgeIllegal(g)) {
                        result = true;
                        --depth;
                        continue;
                    }
                    if (++*flips > halfEdgeCount_) return Legality::kTooManyFlips;
                    if (!Flip(g)) {
                        result = false;
                        --depth;
                        continue;
                    }
                    top.stage = 1;
                    following = FindFaceHalfEdge(face_[g], v);
                    break;
                case 1:
                    top.stage = 2;
                    following = FindFaceHalfEdge(face_[twin_[g]], v);
                    break;
                default:
                    --depth;
                    continue;
            }
            if (following == kNone) {
                result = false;
                continue;
            }
            if (depth == kMaxLegalizeFrames) return Legality::kUndecided;
            stack[depth++] = Frame{next_[following], 0};
        }
        return result ? Legality::kLegal : Legality::kFailed;
    }

    // The faces in the angle outside the contour at each of its corners.
    void RemoveExterior() noexcept {
        bool flagged[kMaxFaces] = {};
        for (int j = 0; j < kPoints; ++j) {
            const int incoming = FindHalfEdge((j + kPoints - 1) % kPoints, j);
            const int outgoing = FindHalfEdge(j, (j + 1) % kPoints);
            if (incoming == kNone || outgoing == kNone || twin_[incoming] == kNone) continue;
            int h = twin_[incoming];
            for (int turns = 0; h != kNone && turns <= halfEdgeCount_; ++turns) {
                flagged[face_[h]] = true;
                h = twin_[prev_[h]];
                if (h == outgoing) break;
            }
        }
        for (int f = 0; f < faceCount_; ++f) deleted_[f] = flagged[f];
    }

    const FbxGeomVec2 (&point_)[kVertices];
    Recorder& recorder_;
    int vertexFirst_[kVertices];
    int origin_[kMaxHalfEdges];
    int next_[kMaxHalfEdges];
    int prev_[kMaxHalfEdges];
    int twin_[kMaxHalfEdges];
    int face_[kMaxHalfEdges];
    int halfEdgeCount_ = 0;
    int faceFirst_[kMaxFaces];
    bool deleted_[kMaxFaces];
    int faceCount_ = 0;
};

// The line FbxGeomAxis3::FromPoints makes of two points of the plane, and
// FbxGeomAxis3::Distance from it, operation for operation in the plane: the
// third components those take are zeros that change no sum and, squared,
// no length. A quad asks for these on every call, where the calls into the
// kernel would cost more than the arithmetic.
struct PlaneAxis {
    FbxGeomVec2 origin;
    // Unit length, or zero when the points are within the zero tolerance.
    FbxGeomVec2 direction;
};

PlaneAxis AxisThrough(const FbxGeomVec2& a, const FbxGeomVec2& b) noexcept {
    double x = b.x - a.x;
    double y = b.y - a.y;
    const double squared = x * x + y * y;
    if (squared > FbxGeomZeroToleranceSquared) {
        const double inverse = 1.0 / std::sqrt(squared);
        x *= inverse;
        y *= inverse;
    } else {
        x = 0.0;
        y = 0.0;
    }
    return {a, {x, y}};
}

double DistanceFromAxis(const FbxGeomVec2& p, const PlaneAxis& axis) noexcept {
    const double vx = p.x - axis.origin.x;
    const double vy = p.y - axis.origin.y;
    const double along = vx * axis.direction.x + vy * axis.direction.y;
    const double ex = vx - along * axis.direction.x;
    const double ey = vy - along * axis.direction.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Whether a point beyond the first two of `distinct` lies so far from the
// line through those two that the distance DistanceFromAxis computes, with
// whatever rounding, exceeds the 1e-12 of the degeneracy test: a true
// distance above 2e-12 plus 64 units of roundoff of the point's offset from
// the first (that computation is off by less than 16 such units). The
// distance is bounded through the cross product of the offsets, itself off
// by at most a unit of roundoff of the product of their lengths, which the
// sums of absolute values bound from above. Beyond 1e100 the products might
// overflow; below 1e-100 underflow could matter: the exact test decides.
bool PlainlyOffLine(const FbxGeomVec2 distinct[kPoints], int count) noexcept {
    constexpr double kRoundoff = std::numeric_limits<double>::epsilon();
    const double ux = distinct[1].x - distinct[0].x;
    const double uy = distinct[1].y - distinct[0].y;
    const double uBound = std::fabs(ux) + std::fabs(uy);
    if (!(uBound > 1e-100 && uBound < 1e100)) return false;
    for (int i = 2; i < count; ++i) {
        const double vx = distinct[i].x - distinct[0].x;
        const double vy = distinct[i].y - distinct[0].y;
        const double vBound = std::fabs(vx) + std::fabs(vy);
        if (!(vBound < 1e100)) continue;
        const double cross = std::fabs(ux * vy - uy * vx);
        if (cross > uBound * (2e-12 + 64.0 * kRoundoff * vBound)) return true;
    }
    return false;
}

// Fewer than three distinct points, or every point within 1e-12 of the line
// through the two smallest (x first, then y): the triangulator's own test,
// over the points in that order.
bool IsDegenerate(const FbxGeomVec2 points[kPoints]) noexcept {
    FbxGeomVec2 distinct[kPoints];
    int count = 0;
    for (int i = 0; i < kPoints; ++i) {
        const FbxGeomVec2& p = points[i];
        int at = 0;
        while (at < count &&
               (distinct[at].x < p.x || (distinct[at].x == p.x && distinct[at].y < p.y)))
            ++at;
        if (at < count && distinct[at].x == p.x && distinct[at].y == p.y) continue;
        for (int k = count; k > at; --k) distinct[k] = distinct[k - 1];
        distinct[at] = p;
        ++count;
    }
    if (count < 3) return true;
    // The quads of a model are far from degenerate: their verdict needs
    // neither square root nor division.
    if (PlainlyOffLine(distinct, count)) return false;
    const PlaneAxis line = AxisThrough(distinct[0], distinct[1]);
    for (int i = 2; i < count; ++i) {
        if (DistanceFromAxis(distinct[i], line) > 1e-12) return false;
    }
    return true;
}

// FbxPolygonTriangulator::ComputeSuperTriangle for four points, counter-
// clockwise, with the same arithmetic kept in this file for the same reason.
void EnclosingTriangle(const FbxGeomVec2 points[kPoints], FbxGeomVec2 corners[3]) noexcept {
    double minX = points[0].x;
    double minY = points[0].y;
    double maxX = minX;
    double maxY = minY;
    for (int i = 1; i < kPoints; ++i) {
        if (points[i].x < minX) minX = points[i].x;
        if (points[i].y < minY) minY = points[i].y;
        if (points[i].x > maxX) maxX = points[i].x;
        if (points[i].y > maxY) maxY = points[i].y;
    }
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;
    const double dx = cx - maxX;
    const double dy = cy - maxY;
    const double b = 2.0 * std::sqrt(dx * dx + dy * dy);
    corners[0] = {cx, cy + 2.0 * b};
    corners[1] = {cx - 1.732050807568 * b, cy - b};
    corners[2] = {cx + 1.732050807568 * b, cy - b};
}

}  // namespace

void FbxQuadTriangulator::PathRecorder::Note(std::uint8_t kind, int a, int b, int c, int d,
                                             int answer) noexcept {
    if (path.stepCount < kMaxSteps) {
        path.steps[path.stepCount] = Step{kind,
                                          {static_cast<std::uint8_t>(a),
                                           static_cast<std::uint8_t>(b),
                                           static_cast<std::uint8_t>(c),
                                           static_cast<std::uint8_t>(d)},
                                          static_cast<std::uint8_t>(answer)};
    }
    ++path.stepCount;
}

int FbxQuadTriangulator::FirstDifference(const Path& path, const FbxGeomVec2 (&points)[7],
                                         int from) noexcept {
    for (int i = from; i < path.stepCount; ++i) {
        const Step& step = path.steps[i];
        const int answer =
            step.kind == kSideOfLine
                ? FbxPolygonTriangulator::SideOfLine(points[step.v[0]], points[step.v[1]],
                                                     points[step.v[2]])
                : (FbxPolygonTriangulator::EdgeMustFlip(points[step.v[0]], points[step.v[1]],
                                                        points[step.v[2]], points[step.v[3]], true)
                       ? 1
                       : 0);
        if (answer != step.answer) return i;
    }
    return -1;
}

namespace {

// A question in the form shared by the questions that compute the same
// value. The side of p from b to a reads the determinant of the side from a
// to b (both take it from the greater end), the other way round; the
// flip test of an edge's twin (b, a, d, c) computes the same two cosines
// and the same sum of products in the other order, exactly.
FbxQuadTriangulator::Step Canonical(const FbxQuadTriangulator::Step& step) noexcept {
    FbxQuadTriangulator::Step key = step;
    key.answer = 0;
    const bool swap = step.kind == FbxQuadTriangulator::kSideOfLine ? step.v[1] > step.v[2]
                                                                    : step.v[0] > step.v[1];
    if (!swap) return key;
    if (step.kind == FbxQuadTriangulator::kSideOfLine) {
        std::swap(key.v[1], key.v[2]);
    } else {
        std::swap(key.v[0], key.v[1]);
        std::swap(key.v[2], key.v[3]);
    }
    return key;
}

bool SameQuestion(const FbxQuadTriangulator::Step& a, const FbxQuadTriangulator::Step& b) noexcept {
    return a.kind == b.kind && a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] &&
           (a.kind == FbxQuadTriangulator::kSideOfLine || a.v[3] == b.v[3]);
}

}  // namespace

void FbxQuadTriangulator::DropRepeatedQuestions(Path& path) noexcept {
    int kept = 0;
    for (int i = 0; i < path.stepCount; ++i) {
        const Step key = Canonical(path.steps[i]);
        bool repeated = false;
        for (int j = 0; j < kept && !repeated; ++j) {
            repeated = SameQuestion(Canonical(path.steps[j]), key);
        }
        if (!repeated) path.steps[kept++] = path.steps[i];
    }
    path.stepCount = kept;
}

FbxQuadTriangulator::Outcome FbxQuadTriangulator::Answer(const Path& path,
                                                         std::int32_t triangles[6]) noexcept {
    if (path.outcome == Outcome::kTriangles) {
        for (int i = 0; i < 6; ++i) triangles[i] = path.triangles[i];
    }
    return path.outcome;
}

FbxQuadTriangulator::Outcome FbxQuadTriangulator::Triangulate(const FbxGeomVec2 points[4],
                                                              std::int32_t triangles[6]) noexcept {
    for (int i = 0; i < kPoints; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return Outcome::kFailed;
    }
    if (IsDegenerate(points)) return Outcome::kDegenerate;
    FbxGeomVec2 all[kVertices];
    for (int i = 0; i < kPoints; ++i) all[i] = points[i];
    EnclosingTriangle(points, all + kPoints);

    // A path whose every question gets the same answer is the path the
    // replay would take: its outcome is the replay's.
    // Paths share the steps before their first different answer: those that
    // a path tried before has in common with the next one and had answered
    // alike need no asking again.
    const Path* tried = nullptr;
    int alike = 0;
    for (int k = 0; k < pathCount_; ++k) {
        const int slot = order_[k];
        const Path& path = paths_[slot];
        int from = 0;
        if (tried != nullptr) {
            while (from < alike && from < path.stepCount &&
                   SameQuestion(path.steps[from], tried->steps[from]) &&
                   path.steps[from].answer == tried->steps[from].answer) {
                ++from;
            }
        }
        const int difference = FirstDifference(path, all, from);
        if (difference >= 0) {
            tried = &path;
            alike = difference;
            continue;
        }
        if (k > 0) std::swap(order_[k], order_[k - 1]);
        return Answer(path, triangles);
    }

    PathRecorder recorder;
    QuadReplay replay(all, recorder);
    Path& path = recorder.path;
    switch (replay.Run()) {
        case RunEnd::kFailed:
            path.outcome = Outcome::kFailed;
            break;
        case RunEnd::kUndecided:
            path.outcome = Outcome::kUndecided;
            break;
        case RunEnd::kDone:
            // A closed contour over all four points must give exactly two
            // triangles.
            path.outcome =
                replay.Emit(path.triangles) == 2 ? Outcome::kTriangles : Outcome::kFailed;
            break;
    }
    if (path.stepCount <= kMaxSteps) {
        DropRepeatedQuestions(path);
        // The newest path goes last, behind the ones that served before.
        if (pathCount_ < kMaxPaths) {
            order_[pathCount_] = pathCount_;
            ++pathCount_;
        }
        paths_[order_[pathCount_ - 1]] = path;
    }
    return Answer(path, triangles);
}

}  // namespace rezida
