// Quaternion interpolation of rotation channels. Three Euler curves (the
// children X, Y and Z) interpolated one by one can take a long way round;
// with a quaternion mode the key rotations around the evaluated time become
// quaternions, those are interpolated, and the result becomes Euler angles
// again. The X curve leads: its key times decide the segment and the
// fraction, its key flags the segment's kind and tangents; Y and Z give
// their values at those times and, where they have keys there, their own
// tangent data.
//
// The key rotations are taken relative to the segment's first key, so that
// the interpolated quaternions stay near the identity and the result is
// that key's rotation times the interpolated one.
#include <cmath>

#include "animation/channels/curve_channel.h"
#include "animation/curves/kf_curve_math.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida {
namespace {

using kfcurve_math::SecondsBetween;

enum Mode : int { kModeOff = 0, kModeClassic = 1, kModeAuto = 2, kModeSquad = 4 };
enum SegmentKind : int { kConstantSegment, kLinearSegment, kCubicSegment };

constexpr double kThird = 1.0 / 3.0;

// ---- Quaternions as 4-vectors ----

FbxQuat Lerp(const FbxQuat& a, const FbxQuat& b, double u) { return a * (1.0 - u) + b * u; }

FbxQuat BezierLerp(const FbxQuat& p0, const FbxQuat& p1, const FbxQuat& p2, const FbxQuat& p3,
                   double u) {
    const FbxQuat a = Lerp(p0, p1, u);
    const FbxQuat b = Lerp(p1, p2, u);
    const FbxQuat c = Lerp(p2, p3, u);
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
}

// ---- Quaternions on the sphere ----

// q and -q are the same rotation: the foundation's slerp takes the shorter
// arc between them.
FbxQuat Slerp(const FbxQuat& a, const FbxQuat& b, double u) { return a.Slerp(b, u); }

FbxQuat BezierSlerp(const FbxQuat& p0, const FbxQuat& p1, const FbxQuat& p2, const FbxQuat& p3,
                    double u) {
    const FbxQuat a = Slerp(p0, p1, u);
    const FbxQuat b = Slerp(p1, p2, u);
    const FbxQuat c = Slerp(p2, p3, u);
    return Slerp(Slerp(a, b, u), Slerp(b, c, u), u);
}

// p reflected through q.
FbxQuat Double(const FbxQuat& p, const FbxQuat& q) { return q * (2.0 * p.Dot(q)) - p; }

// The Bezier control point of `key` on the side towards `after` (outgoing)
// or from `before` (incoming): a third of the way to the bisector of the
// neighbours' directions.
FbxQuat ControlPoint(const FbxQuat& before, const FbxQuat& key, const FbxQuat& after,
                     bool incoming) {
    FbxQuat m = Double(before, key) + after;
    // Neighbours placed symmetrically through the key cancel out: the
    // control point then stays on the key.
    if (m.Length() == 0.0) return key;
    m.Normalize();
    if (incoming) m = Double(m, key);
    return Slerp(key, m, kThird);
}

// Makes each quaternion the sign of its predecessor (q and -q being the
// same rotation), so that blends between them take the short way.
void MakeContinuous(FbxQuat* q, int count) {
    for (int i = 1; i < count; ++i) {
        if (q[i].Dot(q[i - 1]) < 0.0) q[i] = -q[i];
    }
}

FbxQuat QuaternionOf(const FbxAffine4& rotation) { return rotation.RotationQuat(); }

// (b - a) / seconds, or b - a when the span is not positive.
FbxQuat Velocity(const FbxQuat& a, const FbxQuat& b, FbxTimeValue from, FbxTimeValue to) {
    const FbxQuat difference = b - a;
    if (to <= from) return difference;
    return difference / SecondsBetween(to, from);
}

std::uint32_t KeyFlagsOf(const KFCurve& curve, int i) { return curve.KeyFlags(i); }

bool IsTcb(std::uint32_t flags) {
    return (flags & KFCurveKeyAttr::TangentModeMask) == KFCurveKeyAttr::TangeantTCB;
}

bool IsAuto(std::uint32_t flags) { return (flags & KFCurveKeyAttr::TangeantAuto) != 0; }

// Tension, continuity and bias of a TCB key.
void Tcb(const KFCurve& curve, int i, double& t, double& c, double& b) {
    const KFCurveKeyAttr* attribute = curve.KeyAttribute(i);
    t = attribute != nullptr ? attribute->FloatWord(0) : 0.0;
    c = attribute != nullptr ? attribute->FloatWord(1) : 0.0;
    b = attribute != nullptr ? attribute->FloatWord(2) : 0.0;
}

// The floor or ceil key of a time on a curve, when that key lies at `at`.
bool KeyAtTime(const KFCurve* curve, double index, bool ceil, FbxTimeValue at, int& key) {
    if (curve == nullptr || curve->KeyCount() == 0) return false;
    key = static_cast<int>(ceil ? std::ceil(index) : std::floor(index));
    return key >= 0 && key < curve->KeyCount() && curve->KeyTime(key) == at;
}

}  // namespace

void KFCurveChannel::WriteRotation(double* out, const FbxAffine4& r1, const FbxQuat& s) const {
    FbxAffine4 relative;
    relative.PlaceRotationQuat(s);
    const FbxVec4 angles = FbxRotationOrder(rotationOrder_).MatrixToEuler(r1.Product(relative));
    for (int i = 0; i < 3; ++i) out[i] = angles[i];
}

FbxQuat KFCurveChannel::RelativeQuaternion(const FbxVec4& euler,
                                           const FbxAffine4& r1Inverse) const {
    return QuaternionOf(r1Inverse.Product(FbxRotationOrder(rotationOrder_).EulerToMatrix(euler)));
}

void KFCurveChannel::SegmentRotations(const Segment& segment, FbxAffine4 relative[4],
                                      FbxAffine4& r1) const {
    const FbxTimeValue times[4] = {segment.t0, segment.t1, segment.t2, segment.t3};
    const int hints[4] = {segment.i0 - 1, segment.i0, segment.i1, segment.i1 + 1};
    const FbxRotationOrder order(rotationOrder_);
    for (int k = 0; k < 4; ++k) {
        FbxVec4 angles;
        for (int axis = 0; axis < 3; ++axis) {
            int hint = hints[k];
            const KFCurve* curve = children_[axis]->curve_;
            angles[axis] = curve != nullptr ? curve->Evaluate(times[k], &hint) : 0.0;
        }
        relative[k] = order.EulerToMatrix(angles);
    }
    r1 = relative[1];
    const FbxAffine4 inverse = r1.Inverted();
    for (int k = 0; k < 4; ++k) relative[k] = inverse.Product(relative[k]);
}

void KFCurveChannel::SegmentQuaternions(const Segment& segment, FbxQuat q[4],
                                        FbxAffine4& r1) const {
    FbxAffine4 relative[4];
    SegmentRotations(segment, relative, r1);
    for (int k = 0; k < 4; ++k) q[k] = QuaternionOf(relative[k]);
    MakeContinuous(q, 4);
}

int KFCurveChannel::ClassicControls(const Segment& segment, FbxQuat c[4], FbxAffine4& r1) const {
    const KFCurve& x = *children_[0]->curve_;
    const KFCurve* y = children_[1]->curve_;
    const KFCurve* z = children_[2]->curve_;
    const int i0 = segment.i0;
    const int i1 = segment.i1;
    const FbxTimeValue t0 = segment.t0, t1 = segment.t1, t2 = segment.t2, t3 = segment.t3;

    // 1. The key rotations relative to the first key of the segment; a
    // missing neighbour is made from the segment itself.
    FbxAffine4 relative[4];
    SegmentRotations(segment, relative, r1);
    if (!segment.prev) relative[0] = relative[2].Inverted();
    if (!segment.next) relative[3] = relative[2].Product(relative[2]);
    const FbxAffine4 inverse = r1.Inverted();
    FbxQuat keys[4];
    for (int k = 0; k < 4; ++k) keys[k] = QuaternionOf(relative[k]);
    MakeContinuous(keys, 4);
    const FbxQuat& O = keys[0];
    const FbxQuat& P = keys[1];
    const FbxQuat& Q = keys[2];
    const FbxQuat& R = keys[3];

    const std::uint32_t startFlags = KeyFlagsOf(x, i0);
    switch (startFlags & KFCurveKeyAttr::InterpolationMask) {
        case KFCurveKeyAttr::Cubic:
            break;
        case KFCurveKeyAttr::Linear:
            c[0] = P;
            c[1] = P + (Q - P) / 3.0;
            c[2] = P + (Q - P) * (2.0 / 3.0);
            c[3] = Q;
            MakeContinuous(c, 4);
            return kLinearSegment;
        default:
            c[0] = P;
            c[1] = Q;
            c[2] = P;
            c[3] = Q;
            MakeContinuous(c, 4);
            return kConstantSegment;
    }

    // 2. Velocities of the three spans.
    const FbxQuat V = Velocity(O, P, t0, t1);
    const FbxQuat W = Velocity(P, Q, t1, t2);
    const FbxQuat X = Velocity(Q, R, t2, t3);
    const double third = SecondsBetween(t2, t1) / 3.0;
    const FbxTimeValue span = t2 - t1;
    const double yIndex = segment.yIndex;
    const double zIndex = segment.zIndex;

    // 3. The outgoing tangent at the first key.
    bool absoluteOut = false;
    FbxQuat A;
    if (IsTcb(startFlags)) {
        double t, cc, b;
        Tcb(x, i0, t, cc, b);
        const FbxQuat incoming =
            t1 <= t0 ? W * ((1.0 - b) * (1.0 - cc)) : V * ((1.0 + b) * (1.0 + cc));
        A = (incoming + W * ((1.0 - b) * (1.0 - cc))) * ((1.0 - t) / 2.0);
    } else if (IsAuto(startFlags)) {
        const double ax = x.RightAuto(i0, true);
        int key;
        double ay = 0.0;
        double az = 0.0;
        if (KeyAtTime(y, yIndex, false, t1, key) && key > 0) ay = y->RightAuto(key, true);
        if (KeyAtTime(z, zIndex, false, t1, key) && key > 0) az = z->RightAuto(key, true);
        const double p[4] = {ax, ay, az, (ax + ay + az) / 3.0};
        for (int k = 0; k < 4; ++k) A[k] = KFCurveAutoBlend::Right(p[k], V[k], W[k]);
    } else {
        FbxVec4 handle;
        handle[0] = x.RightBezierHandle(i0);
        const KFCurve* others[2] = {y, z};
        const double indices[2] = {yIndex, zIndex};
        for (int n = 0; n < 2; ++n) {
            int key;
            if (KeyAtTime(others[n], indices[n], false, t1, key)) {
                handle[n + 1] = others[n]->RightBezierHandle(key);
            } else if (others[n] != nullptr) {
                handle[n + 1] = others[n]->Evaluate(t1 + FbxTimeValue(span.Ticks() / 3));
            }
        }
        c[1] = RelativeQuaternion(handle, inverse);
        absoluteOut = true;
    }

    // 4. The incoming tangent at the second key.
    const std::uint32_t endFlags = KeyFlagsOf(x, i1);
    bool absoluteIn = false;
    FbxQuat Z;
    if (IsTcb(endFlags)) {
        double t, cc, b;
        Tcb(x, i1, t, cc, b);
        const FbxQuat outgoing =
            t3 <= t2 ? W * ((1.0 - cc) * (1.0 + b)) : X * ((1.0 + cc) * (1.0 - b));
        Z = (W * ((1.0 - cc) * (1.0 + b)) + outgoing) * ((1.0 - t) / 2.0);
    } else if (IsAuto(endFlags)) {
        const double ax = x.LeftAuto(i1, true);
        int key;
        double ay = ax;
        double az = ax;
        if (KeyAtTime(y, yIndex, true, t2, key) && key < y->KeyCount() - 1) {
            ay = y->LeftAuto(key, true);
        }
        if (KeyAtTime(z, zIndex, true, t2, key) && key < z->KeyCount() - 1) {
            az = z->LeftAuto(key, true);
        }
        const double p[4] = {ax, ay, az, (ax + ay + az) / 3.0};
        for (int k = 0; k < 4; ++k) Z[k] = KFCurveAutoBlend::Left(p[k], W[k], X[k]);
    } else {
        FbxVec4 handle;
        handle[0] = x.LeftBezierHandle(i1);
        const KFCurve* others[2] = {y, z};
        const double indices[2] = {yIndex, zIndex};
        for (int n = 0; n < 2; ++n) {
            int key;
            if (KeyAtTime(others[n], indices[n], true, t2, key)) {
                handle[n + 1] = others[n]->LeftBezierHandle(key);
            } else if (others[n] != nullptr) {
                handle[n + 1] = others[n]->Evaluate(t2 - FbxTimeValue(span.Ticks() / 3));
            }
        }
        c[2] = RelativeQuaternion(handle, inverse);
        absoluteIn = true;
    }

    // 5. The control points.
    c[0] = P;
    c[3] = Q;
    if (!absoluteOut) c[1] = P + A * third;
    if (!absoluteIn) c[2] = Q - Z * third;
    MakeContinuous(c, 4);
    return kCubicSegment;
}

bool KFCurveChannel::FindSegment(FbxTimeValue time, int* lastKey, Segment& segment) const {
    if (quaternionMode_ == kModeOff || children_.Count() < 3) return false;
    const KFCurve* x = children_[0]->curve_;
    if (x == nullptr || x->KeyCount() < 2) return false;
    const double f = x->MapExtrapolatedTime(time, lastKey);
    const int count = x->KeyCount();
    if (!(f >= 0.0 && f <= count - 1)) return false;
    segment.i0 = static_cast<int>(std::floor(f));
    segment.i1 = static_cast<int>(std::ceil(f));
    if (segment.i0 == segment.i1) return false;
    segment.t1 = x->KeyTime(segment.i0);
    segment.t2 = x->KeyTime(segment.i1);
    // Keys out of order (a damaged file, or times set by hand) leave no
    // segment to interpolate through.
    if (!(segment.t1 < segment.t2)) return false;
    const FbxTimeValue span = segment.t2 - segment.t1;
    segment.prev = segment.i0 - 1 >= 0;
    segment.next = segment.i1 + 1 <= count - 1;
    segment.t0 = segment.prev ? x->KeyTime(segment.i0 - 1) : segment.t1 - span;
    segment.t3 = segment.next ? x->KeyTime(segment.i1 + 1) : segment.t2 + span;
    segment.u = f - segment.i0;
    for (int axis = 1; axis < 3; ++axis) {
        const KFCurve* curve = children_[axis]->curve_;
        int hint = 0;
        const double index = curve != nullptr ? curve->MapExtrapolatedTime(time, &hint) : -1.0;
        (axis == 1 ? segment.yIndex : segment.zIndex) = index;
    }
    return true;
}

double* KFCurveChannel::EvaluateRotation(double* out, FbxTimeValue time, int* lastKey,
                                         bool useCache) {
    int localKey = 0;
    if (lastKey == nullptr) lastKey = &localKey;
    auto byComponent = [&]() {
        for (KFCurveChannel* child : children_) out = child->Evaluate(out, time, lastKey, useCache);
        return out;
    };
    Segment segment;
    if (!FindSegment(time, lastKey, segment)) return byComponent();

    FbxAffine4 r1;
    FbxQuat s;
    if (quaternionMode_ == kModeClassic) {
        FbxQuat c[4];
        const int kind = ClassicControls(segment, c, r1);
        if (kind == kConstantSegment) return byComponent();
        s = kind == kLinearSegment ? Lerp(c[0], c[3], segment.u)
                                   : BezierLerp(c[0], c[1], c[2], c[3], segment.u);
    } else {
        FbxQuat q[4];
        SegmentQuaternions(segment, q, r1);
        const std::uint32_t flags = KeyFlagsOf(*children_[0]->curve_, segment.i0);
        if (quaternionMode_ == kModeAuto) {
            s = Slerp(q[1], q[2], segment.u);
        } else if (quaternionMode_ == kModeSquad &&
                   (flags & KFCurveKeyAttr::InterpolationMask) == KFCurveKeyAttr::Constant) {
            s = (flags & KFCurveKeyAttr::ConstantNext) != 0 ? q[2] : q[1];
        } else {
            const FbxQuat a = ControlPoint(q[0], q[1], q[2], false);
            const FbxQuat b = ControlPoint(q[1], q[2], q[3], true);
            s = BezierSlerp(q[1], a, b, q[2], segment.u);
        }
    }
    WriteRotation(out, r1, s);

    if (useCache) {
        // The components are known for this time now: a following query of
        // a single component costs nothing.
        for (int i = 0; i < 3; ++i) {
            KFCurveChannel* child = children_[i];
            if (child->curve_ != nullptr) child->curve_->ClearValueMemo();
            if (layerId_ != 0) continue;
            child->cacheState_ = kCacheFilled;
            child->cachedTime_ = time;
            child->cachedValues_[0] = out[i];
            child->cachedCount_ = 1;
        }
    }
    return out + 3;
}

bool KFCurveChannel::QuaternionTangentControls(FbxTimeValue time, FbxQuat out[4]) {
    int lastKey = 0;
    Segment segment;
    if (!FindSegment(time, &lastKey, segment)) return false;
    FbxAffine4 r1;
    (void)ClassicControls(segment, out, r1);
    const FbxQuat absolute = QuaternionOf(r1);
    for (int k = 0; k < 4; ++k) out[k] = absolute.Multiply(out[k]);
    return true;
}

}  // namespace rezida
