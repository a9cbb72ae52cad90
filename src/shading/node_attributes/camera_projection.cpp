// The camera's computations over its properties: film formats, aspect sizes,
// pixel ratio and clipping planes kept consistent by the setters; the
// projection for a viewport; where the camera is, what it looks at and which
// way is up at a time; picking and visibility tests.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/evaluation/eval_cache.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera.h"

namespace rezida {
namespace {

using P = FbxCameraProperty;

// Film sizes and offsets are kept in inches; BuildProjection brings them to centimetres to match
// the focal length, which it scales from millimetres by 0.1.
constexpr double kInchesToCentimetres = 2.54;
// The floor for film width, height and squeeze. Zero and negative input end up here, so the
// division behind "FilmAspectRatio" keeps a positive divisor after a store.
constexpr double kMinimumFilmSize = 0.0001;
// An absolute tolerance, shared by comparisons of vector components and by the test for a roll in
// degrees.
constexpr double kTolerance = 1e-6;

// Width and height are in inches. The squeeze is stored beside them and does not enter the
// width-to-height ratio that StoreFilmFormatIndex computes.
struct FilmFormat {
    double width;
    double height;
    double squeeze;
};
// Indexed by "FilmFormatIndex" - 1; index 0 is the custom film back.
constexpr FilmFormat kFilmFormats[] = {
    {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.630, 1.0}, {0.816, 0.612, 1.0},
    {0.980, 0.735, 1.0}, {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0}, {2.066, 0.906, 1.0},
    {1.485, 0.991, 1.0}, {2.080, 1.480, 1.0}, {2.772, 2.072, 1.0},
};

struct ResolutionFormat {
    double width;
    double height;
    double pixelRatio;
};
// Indexed by "CameraFormat" - 1; index 0 is the custom resolution. The pixel
// ratios are kept exactly as files and tools expect them.
constexpr ResolutionFormat kResolutionFormats[] = {
    {720, 486, 0.8999999999775},    {640, 480, 0.999999999975},     {570, 486, 1.1368421052347366},
    {720, 576, 1.06666666664},      {1920, 1080, 0.99999999995625}, {640, 480, 0.999999999975},
    {320, 200, 0.8333333333124999}, {320, 240, 0.999999999975},     {128, 128, 1.3333333333},
    {1280, 1024, 1.06666666664},
};

// The value when it is greater than the floor, else the floor (a NaN gives
// the floor).
double AtLeast(double value, double floor) { return value > floor ? value : floor; }

// The value brought within the property's limits.
double Clamped(const FbxPropertyRef& property, double value) {
    // A limit counts only when the property declares it; without limits the value passes
    // unchanged.
    if (property.HasMinimum() && property.Minimum() > value) return property.Minimum();
    if (property.HasMaximum() && value > property.Maximum()) return property.Maximum();
    return value;
}

// The w of 1 marks a position. Places read from a node's global translation carry w 0 instead, so
// differences between the two kinds can have a nonzero w.
FbxVec4 PointOf(const FbxVec3& v) { return FbxVec4(v.x(), v.y(), v.z(), 1.0); }

bool NearZero(const FbxVec4& v) {
    return std::fabs(v.x()) <= kTolerance && std::fabs(v.y()) <= kTolerance &&
           std::fabs(v.z()) <= kTolerance && std::fabs(v.w()) <= kTolerance;
}

bool SameWithin(const FbxVec4& a, const FbxVec4& b) {
    for (int i = 0; i < 4; ++i) {
        // Written as a negated "within tolerance" so that a NaN component counts as different.
        if (!(std::fabs(a[i] - b[i]) <= kTolerance)) return false;
    }
    return true;
}

FbxAffine4 EulerRotation(double x, double y, double z) {
    FbxAffine4 rotation;
    rotation.SetEulerDegrees(FbxVec4(x, y, z, 0.0));
    return rotation;
}

// Whether the node's "Lcl Rotation" is driven by a curve node in the first
// layer of its scene's current stack; nothing is made.
bool RotationAnimated(FbxNode& node) {
    // A node whose owning scene is not an FbxScene, or a scene without a current stack or a first
    // layer, counts as not animated.
    auto* scene = dynamic_cast<FbxScene*>(node.OwningScene());
    if (scene == nullptr) return false;
    FbxObject* stack = scene->ActiveAnimStack();
    FbxClassInfo* layerClass = FbxClassTable::Id(FbxClassSlot::AnimLayer);
    if (stack == nullptr || layerClass == nullptr) return false;
    const FbxObject* layer = stack->RootProperty().SourceObjectOfClassAt(layerClass, 0);
    if (layer == nullptr) return false;
    const FbxPropertyRef& rotation = node.Property(FbxNodeProperty::kLclRotation);
    // With an evaluator the lookup goes through it, otherwise straight to the cache's static
    // search. Finding a curve node is enough; its curves are not examined.
    FbxAnimEvaluator* evaluator = node.Evaluator();
    const FbxObject* curveNode = evaluator != nullptr
                                     ? evaluator->CurveNodeLookup(rotation, layer)
                                     : FbxEvalCache::CurveNodeInLayer(rotation, layer);
    return curveNode != nullptr;
}

}  // namespace

// ---- Film back ----

void FbxCamera::StoreFilmFormatIndex(int index) {
    // The sizes are written directly and not through StoreFilmSize, which would set the index back
    // to 0. Index 7, for example, gives 0.864 x 0.732 with squeeze 2 and a film aspect of about
    // 1.18.
    if (index >= 1 && index <= static_cast<int>(std::size(kFilmFormats))) {
        const FilmFormat& format = kFilmFormats[index - 1];
        (void)SetInteger(P::kFilmFormatIndex, index);
        (void)SetDouble(P::kFilmWidth, format.width);
        (void)SetDouble(P::kFilmHeight, format.height);
        (void)SetDouble(P::kFilmSqueezeRatio, format.squeeze);
    } else {
        (void)SetInteger(P::kFilmFormatIndex, 0);
    }
    (void)SetDouble(P::kFilmAspectRatio, FilmWidth() / FilmHeight());
}

void FbxCamera::StoreFilmSize(FbxCameraProperty which, double value) {
    // The comparison is exact and comes before the floor. With format 7 set, storing width 0.864
    // keeps the format, while storing 0 writes 0.0001 and drops the format to 0.
    if (value == Double(which)) return;
    (void)SetDouble(which, AtLeast(value, kMinimumFilmSize));
    // The film back is no format any more.
    StoreFilmFormatIndex(0);
}

// ---- Aspect, resolution and pixel ratio ----

void FbxCamera::StoreAspect(int mode, double width, double height) {
    // The two sizes change meaning with the mode: a size that the mode fixes is in pixels with a
    // floor of 1, a relative one is a ratio with a floor of 0.001.
    switch (mode) {
        case kWindowSize:
            (void)SetDouble(P::kAspectWidth, width);
            (void)SetDouble(P::kAspectHeight, height);
            break;
        // The width holds the whole ratio against a height of 1, so the height argument is
        // ignored.
        case kFixedRatio:
            (void)SetDouble(P::kAspectWidth, AtLeast(width, 0.001));
            (void)SetDouble(P::kAspectHeight, 1.0);
            break;
        case kFixedResolution:
            (void)SetDouble(P::kAspectWidth, AtLeast(width, 1.0));
            (void)SetDouble(P::kAspectHeight, AtLeast(height, 1.0));
            break;
        // Here the height is a fraction of the width: 720 x 576 is stored as 720 and 0.8.
        case kFixedWidth:
            (void)SetDouble(P::kAspectWidth, AtLeast(width, 1.0));
            (void)SetDouble(P::kAspectHeight, AtLeast(height, 0.001));
            break;
        // Here the width is a multiple of the height: 720 x 576 is stored as 1.25 and 576.
        case kFixedHeight:
            (void)SetDouble(P::kAspectWidth, AtLeast(width, 0.001));
            (void)SetDouble(P::kAspectHeight, AtLeast(height, 1.0));
            break;
        // An unknown mode leaves both sizes alone, yet the steps after the switch still run.
        default:
            break;
    }
    // Index 0 takes the early return in StoreCameraFormat, so the two methods calling each other
    // cannot loop.
    StoreCameraFormat(0);
    (void)SetInteger(P::kAspectRatioMode, mode);
}

void FbxCamera::StoreCameraFormat(int format) {
    // Must be read before StoreAspect runs, because that call overwrites the mode with
    // kFixedResolution.
    const int oldMode = AspectRatioMode();
    if (format < 1 || format > static_cast<int>(std::size(kResolutionFormats))) {
        (void)SetInteger(P::kCameraFormat, 0);
        // Going custom touches only the format index; sizes, pixel ratio and aspect mode stay as
        // they are.
        return;
    }
    const ResolutionFormat& row = kResolutionFormats[format - 1];
    // StoreAspect and StorePixelAspectRatio can both reset the format to 0, so the format index
    // has to be written after them.
    StoreAspect(kFixedResolution, row.width, row.height);
    StorePixelAspectRatio(row.pixelRatio);
    (void)SetInteger(P::kCameraFormat, format);
    // The sizes go back to the form the old mode gives them.
    const double width = Double(P::kAspectWidth);
    const double height = Double(P::kAspectHeight);
    // The sizes and mode are written directly, since StoreAspect would make the format custom
    // again. For format 4 (720 x 576, pixel ratio about 1.0667), fixed ratio gives 720 / 576 *
    // 1.0667, about 1.333, by 1; fixed width gives 720 by 0.8; fixed height gives 1.25 by 576.
    switch (oldMode) {
        case kFixedRatio:
            (void)SetDouble(P::kAspectWidth, width / height * PixelAspectRatio());
            (void)SetDouble(P::kAspectHeight, 1.0);
            (void)SetInteger(P::kAspectRatioMode, kFixedRatio);
            break;
        case kFixedWidth:
            (void)SetDouble(P::kAspectHeight, height / width);
            (void)SetInteger(P::kAspectRatioMode, kFixedWidth);
            break;
        case kFixedHeight:
            (void)SetDouble(P::kAspectWidth, width / height);
            (void)SetInteger(P::kAspectRatioMode, kFixedHeight);
            break;
        // Window size and unknown modes have no form to return to, so the camera ends in fixed
        // resolution with the table's sizes.
        default:
            break;
    }
}

void FbxCamera::StorePixelAspectRatio(double ratio) {
    // The test is on the requested ratio, before clamping. A request outside the limits therefore
    // makes the resolution custom even when clamping yields the value already stored.
    if (ratio == PixelAspectRatio()) return;
    (void)SetDouble(P::kPixelAspectRatio, Clamped(Property(P::kPixelAspectRatio), ratio));
    StoreCameraFormat(0);
}

double FbxCamera::PixelRatioFor(std::uint32_t width, std::uint32_t height, double screenRatio) {
    const double w = width > 1 ? static_cast<double>(width) : 1.0;
    const double h = height > 1 ? static_cast<double>(height) : 1.0;
    // For 720 x 576 on a 4:3 screen this is 1.3333 / 1.25, about 1.0667.
    return screenRatio / (w / h);
}

// ---- Clipping planes ----

void FbxCamera::StoreNearPlane(double distance) {
    (void)SetDouble(P::kNearPlane, Clamped(Property(P::kNearPlane), distance));
    // Both planes are read back after the write, so the comparison uses the clamped distance. Near
    // 50 with far 40 moves far to 50; the planes are then equal, and BuildProjection answers with
    // the identity until they are parted.
    const double farPlane = FarPlane();
    const double nearPlane = NearPlane();
    (void)SetDouble(P::kFarPlane, farPlane > nearPlane ? farPlane : nearPlane);
}

// The mirror of StoreNearPlane: far 5 with near 10 pulls near down to 5.
void FbxCamera::StoreFarPlane(double distance) {
    (void)SetDouble(P::kFarPlane, Clamped(Property(P::kFarPlane), distance));
    const double farPlane = FarPlane();
    const double nearPlane = NearPlane();
    (void)SetDouble(P::kNearPlane, farPlane < nearPlane ? farPlane : nearPlane);
}

// ---- Projection ----

FbxMatrix44 FbxCamera::BuildProjection(int width, int height, bool useHeight) const {
    FbxMatrix44 m;
    const double filmWidth = FilmWidth();
    const double filmHeight = FilmHeight();
    const double n = NearPlane();
    const double f = FarPlane();
    // Equal planes would divide by zero below.
    if (width <= 0 || height <= 0 || !(filmWidth > 0.0) || !(filmHeight > 0.0) || !(n > 0.0) ||
        !(f > n)) {
        // The identity doubles as the sign that there is no projection; BuildWorldToScreen tests
        // for it.
        return FbxMatrix44();
    }
    const double w = width;
    const double h = height;
    const double aspect = w / h;
    const double filmWidthCm = filmWidth * kInchesToCentimetres;
    const double filmHeightCm = filmHeight * kInchesToCentimetres;
    // A type that is neither perspective nor orthogonal leaves the identity in place, though a
    // film offset still shifts it.
    const int projection = Integer(P::kCameraProjectionType);
    if (projection == kPerspective) {
        const double focalLength = Double(P::kFocalLength);
        if (!(focalLength > 0.0)) return FbxMatrix44();
        // Half the viewport side over the focal length, both in film terms: the tangent of half
        // the angle of view. For a film 0.816 inches wide (2.073 cm) and a 35 mm lens, the width
        // gives 2.073 / 7, about 0.296. On a 640 x 480 viewport with `useHeight` it is 0.75 of
        // that, about 0.222, so the horizontal scale stays about 3.377 after the division by the
        // aspect.
        const double k = (useHeight ? h : w) / ((w / filmWidthCm) * (focalLength * 0.1) * 2.0);
        const double t = std::tan(std::atan(k) * 2.0 * 0.5);
        m.SetElement(0, 0, (1.0 / t) / aspect);
        m.SetElement(1, 1, 1.0 / t);
        // With the -1 that puts the distance along -z into w, these terms map the near plane to
        // depth -1 and the far plane to 1.
        m.SetElement(2, 2, (f + n) / (n - f));
        m.SetElement(2, 3, -1.0);
        m.SetElement(3, 2, f * 2.0 * n / (n - f));
        m.SetElement(3, 3, 0.0);
    } else if (projection == kOrthogonal) {
        const double zoom = Double(P::kOrthoZoom);
        // The view spans viewport size times zoom in scene units: at zoom 1 and width 640, a point
        // 320 units off the axis lies on the screen edge.
        m.SetElement(0, 0, 2.0 / (zoom * w));
        m.SetElement(1, 1, 2.0 / (zoom * h));
        // Depth runs from 0 at the near plane to 1 at the far one, unlike the perspective range of
        // -1 to 1.
        m.SetElement(2, 2, 1.0 / (n - f));
        m.SetElement(3, 2, n / (n - f));
    }
    double offsetX = Double(P::kFilmOffsetX);
    double offsetY = Double(P::kFilmOffsetY);
    // An offset along one axis alone shifts the image as well.
    if (offsetX != 0.0 || offsetY != 0.0) {
        offsetX *= kInchesToCentimetres;
        offsetY *= kInchesToCentimetres;
        if (projection == kOrthogonal) {
            const double zoom = Double(P::kOrthoZoom);
            offsetX *= zoom;
            offsetY *= zoom;
        }
        // The full film width covers 2 screen units, hence the factor. An offset of 0.1 on a film
        // 0.8 inches wide moves a perspective image by -0.25; in an orthogonal view with zoom 2 it
        // moves by -0.5.
        offsetX = offsetX / filmWidthCm * 2.0;
        offsetY = offsetY / filmHeightCm * 2.0;
        FbxMatrix44 shift;
        shift.SetElement(3, 0, -offsetX);
        shift.SetElement(3, 1, -offsetY);
        // The shift acts after the projection. Its terms are multiplied by w, so after the
        // perspective divide the image moves by the same amount at every depth.
        m = shift.Product(m);
    }
    return m;
}

FbxMatrix44 FbxCamera::BuildWorldToScreen(int width, int height,
                                          const FbxMatrix44& worldToCamera) const {
    // Fitting the height makes the horizontal scale twice the focal length over the film width,
    // whatever the viewport's shape.
    const FbxMatrix44 projection = BuildProjection(width, height, true);
    if (!projection.DiffersFrom(FbxMatrix44())) return FbxMatrix44();
    // The camera looks along +x; the turn about y brings that onto the
    // projection's -z.
    const FbxMatrix44 turn(EulerRotation(0.0, 90.0, 0.0));
    // The right-hand matrix acts first: world to camera, then the turn, then the projection.
    return projection.Product(turn.Product(worldToCamera));
}

// ---- Eye, target and up ----

FbxVec4 FbxCamera::EyePositionAt(FbxTimeValue time) const {
    if (FbxNode* node = NodeAt(0)) {
        return node->GlobalTransformAt(time, FbxNode::kSourcePivot, false, false).Translation();
    }
    // The stored value is read, so without a node the time has no effect.
    return PointOf(Property(P::kPosition).GetVec3());
}

FbxVec4 FbxCamera::TargetPositionAt(FbxTimeValue time) const {
    FbxNode* node = NodeAt(0);
    if (node != nullptr) {
        if (FbxNode* target = node->LookAtTarget()) {
            return target->GlobalTransformAt(time, FbxNode::kSourcePivot, false, false)
                .Translation();
        }
        // A node whose rotation is not animated does not decide the target; "InterestPosition" is
        // used although the camera has a node.
        if (RotationAnimated(*node)) {
            // One unit ahead along the node's x axis.
            const FbxAffine4 global =
                node->GlobalTransformAt(time, FbxNode::kSourcePivot, false, false);
            return global.TransformPoint(FbxVec4(1.0, 0.0, 0.0, 1.0));
        }
    }
    return PointOf(Property(P::kInterestPosition).GetVec3());
}

// Builds an axis frame from the view line, an up direction and a side, then turns it about the
// view line where a roll or a flip calls for it. The up direction comes from the up-vector target
// first, then from the node's own axes, then from "UpVector"; only the last of these is tested
// against the previous result.
FbxVec4 FbxCamera::UpDirectionAt(const FbxVec4& eye, const FbxVec4& target, FbxTimeValue time) {
    FbxAffine4 turn;
    bool rolled = false;
    double roll = 0.0;
    const FbxPropertyRef& rollProperty = Property(P::kRoll);
    const FbxValueSlot* evaluated = rollProperty.EvaluateAt(time);
    // The stored roll stands in when evaluation yields no slot or one that cannot be read as a
    // number.
    if (evaluated == nullptr || !evaluated->ReadAs(&roll, FbxValueKind::kNumber)) {
        roll = rollProperty.GetDouble();
    }
    if (std::fabs(roll) > kTolerance) {
        // The frame's first row is the view line, so a rotation about x is a roll around it.
        turn = EulerRotation(roll, 0.0, 0.0);
        rolled = true;
    }

    // Points from the target back to the eye, against the direction of view.
    FbxVec4 dir = eye - target;
    if (NearZero(dir)) {
        dir.x() = 1.0;
    } else {
        dir.Normalize3();
    }
    FbxVec4 up;
    FbxVec4 side;
    bool compose = false;
    FbxNode* node = NodeAt(0);
    if (node != nullptr && node->UpVectorTarget() != nullptr) {
        const FbxVec4 point = node->UpVectorTarget()
                                  ->GlobalTransformAt(time, FbxNode::kSourcePivot, false, false)
                                  .Translation();
        // Only the part across the view line can serve as up. When the up target lies on that line
        // nothing is left, and +y is taken instead.
        up = OrthogonalPart(point - eye, dir);
        if (NearZero(up)) {
            up.y() = 1.0;
        } else {
            up.Normalize3();
        }
        // The side is needed only to complete the frame for a turn; without a roll the up
        // direction is already final.
        if (rolled) {
            side = dir.Cross3(up);
            side.Normalize3();
            compose = true;
        }
    } else {
        bool fromNode = false;
        if (node != nullptr) {
            // The node's own orientation, post-rotation first, from the
            // property values.
            FbxAffine4 rotation;
            rotation.SetEulerDegrees(
                PointOf(node->Property(FbxNodeProperty::kLclRotation).GetVec3()));
            FbxAffine4 post;
            post.SetEulerDegrees(PointOf(node->Property(FbxNodeProperty::kPostRotation).GetVec3()));
            rotation = rotation.Product(post);
            // Eye and target may differ in w, and SameWithin compares all four components, so w is
            // cleared before the comparison with the rotation's axis.
            dir.w() = 0.0;
            // The node's axes are adopted only when its x axis matches dir within the tolerance;
            // otherwise they are dropped and "UpVector" decides.
            if (SameWithin(dir, rotation.RowAt(0))) {
                dir = rotation.RowAt(0);
                up = rotation.RowAt(1);
                side = rotation.RowAt(2);
                fromNode = true;
                compose = rolled;
            }
        }
        if (!fromNode) {
            const FbxVec4 upVector = PointOf(Property(P::kUpVector).GetVec3());
            // Two cross products square the up vector to the view line. With dir (1, 0, 0) and
            // "UpVector" (0, 1, 0), side is (0, 0, 1) and up comes back as (0, 1, 0).
            side = dir.Cross3(upVector);
            side.Normalize3();
            up = side.Cross3(dir);
            up.Normalize3();
            // If the last up was (0, -1, 0) and this one is (0, 1, 0), the dot product is -1 and
            // the half turn restores (0, -1, 0). A zero last direction gives 0 and no flip.
            if (up.Dot3(lastUpDirection_) < 0.0) {
                // Half a turn about the view direction keeps the up
                // direction from flipping; it takes the place of the roll.
                turn = EulerRotation(180.0, 0.0, 0.0);
                compose = true;
            } else {
                compose = rolled;
            }
        }
    }
    if (compose) {
        FbxAffine4 frame;
        frame.PutRow(0, dir);
        frame.PutRow(1, up);
        frame.PutRow(2, side);
        frame.MultiplyInPlace(turn);
        up = frame.RowAt(1);
    }
    // The stored result feeds the flip test of the next call, so results can depend on the order
    // in which times are evaluated. PickDirection updates it too.
    lastUpDirection_ = up;
    return up;
}

// `b` need not be of unit length but must not be zero in x, y and z, as its squared length
// divides. For a = (1, 2, 0) and b = (2, 0, 0) the factor is 2 / 4 and the result (0, 2, 0).
FbxVec4 OrthogonalPart(const FbxVec4& a, const FbxVec4& b) {
    return a - b * (a.Dot3(b) / b.Dot3(b));
}

// ---- Picking and visibility ----

FbxVec4 FbxCamera::PickDirection(float x, float y, float width, float height, FbxTimeValue time) {
    // A viewport without a pixel, or an eye on its target, has no picking
    // line.
    if (!(width >= 1.0f) || !(height >= 1.0f)) return FbxVec4();
    // Viewport points count from the top left with y downwards, so y is flipped. In a 640 x 480
    // viewport the point (480, 120) becomes (0.5, 0.5).
    const float nx = x * 2.0f / width - 1.0f;
    const float ny = 1.0f - y * 2.0f / height;
    const FbxMatrix44 projection =
        BuildProjection(static_cast<int>(width), static_cast<int>(height), width > height);
    const FbxVec4 eye = EyePositionAt(time);
    const FbxVec4 target = TargetPositionAt(time);
    // Only x, y and z are compared, because w can be 0 for a place from a node and 1 for one from
    // a property.
    if (eye.x() == target.x() && eye.y() == target.y() && eye.z() == target.z()) {
        return FbxVec4();
    }
    const FbxVec4 up = UpDirectionAt(eye, target, time);
    FbxMatrix44 view;
    view.SetViewAwayFrom(eye, target, up);
    // The inverse takes screen points back to world space. Both points share nx and ny and differ
    // only in depth, so they fall on one line through the viewport point.
    const FbxMatrix44 inverse = projection.Product(view).Inverse();
    const FbxVec4 nearPoint = inverse.TransformPointProjective(FbxVec4(nx, ny, NearPlane(), 1.0));
    const FbxVec4 farPoint = inverse.TransformPointProjective(FbxVec4(nx, ny, FarPlane(), 1.0));
    FbxVec4 direction = nearPoint - farPoint;
    direction.Normalize3();
    return direction;
}

bool FbxCamera::PointVisible(const FbxMatrix44& screen, const FbxMatrix44& camera,
                             const FbxVec4& point) const {
    const FbxVec4 c = camera.TransformPointProjective(point);
    // Camera space looks along +x, so x is the depth. It is tested first because a point behind
    // the camera can land inside the screen range after the divide by w.
    if (c.x() < NearPlane() || c.x() > FarPlane()) return false;
    const FbxVec4 s = screen.TransformPointProjective(point);
    return !(s.x() < -1.0 || s.x() > 1.0 || s.y() < -1.0 || s.y() > 1.0);
}

bool FbxCamera::BoxVisible(const FbxMatrix44& screen, const FbxMatrix44& camera,
                           const FbxVec4 (&corners)[8]) const {
    FbxVec4 c[8];
    FbxVec4 s[8];
    for (int i = 0; i < 8; ++i) {
        c[i] = camera.TransformPointProjective(corners[i]);
        s[i] = screen.TransformPointProjective(corners[i]);
    }
    const double nearPlane = NearPlane();
    const double farPlane = FarPlane();
    // Each side of the view must have a corner within it.
    auto any = [](auto test) {
        for (int i = 0; i < 8; ++i) {
            if (test(i)) return true;
        }
        return false;
    };
    // Each test may be met by a different corner, so a box wider than the screen, say from -3 to
    // 3, passes the x tests with no corner inside. The answer is coarse: a box can pass without
    // any part in view. One whose corners all lie exactly on a screen edge fails.
    return any([&](int i) { return c[i].x() >= nearPlane; }) &&
           any([&](int i) { return c[i].x() <= farPlane; }) &&
           any([&](int i) { return s[i].x() > -1.0; }) &&
           any([&](int i) { return s[i].x() < 1.0; }) &&
           any([&](int i) { return s[i].y() < 1.0; }) &&
           any([&](int i) { return s[i].y() > -1.0; });
}

}  // namespace rezida
