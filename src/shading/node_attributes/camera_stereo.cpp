/*
 * Builds the rig's own properties after those of the camera, stores the two eye cameras as
 * connections on properties, and derives each eye's matrices and film offset on request. StoreEye
 * puts a camera among the sources of an eye property, and Eye reads the first source back. The
 * matrix and film offset methods read the current property values on every call and cache nothing.
 * LinkEyeProperties ties the lens and film values of both eyes to the rig, after which
 * OnPropertyEvent copies each later change across. It therefore has to be called once both eyes
 * are stored.
 */
#include "shading/node_attributes/camera_stereo.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using S = FbxCameraStereoProperty;
using K = FbxValueKind;

// The position of a string is the stored mode value, so this order has to match the enum in the
// class: "Off-axis" is at 2, as is kOffAxis. The rows pass the array without a length, and the
// null entry marks its end.
constexpr const char* kStereoModes[] = {"None", "Converged", "Off-axis", "Parallel", nullptr};
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {S::kStereo, "Stereo", "Enum", K::kEnum, {}, 0, kStereoModes},
    {S::kInteraxialSeparation, "InteraxialSeparation", "Number", K::kNumber, {}, A},
    {S::kZeroParallax, "ZeroParallax", "Number", K::kNumber, {}, A},
    {S::kToeInAdjust, "ToeInAdjust", "Number", K::kNumber, {}, A},
    {S::kFilmOffsetRightCam, "FilmOffsetRightCam", "Number", K::kNumber, {}, A},
    {S::kFilmOffsetLeftCam, "FilmOffsetLeftCam", "Number", K::kNumber, {}, A},
    {S::kRightCamera, "RightCamera", "object", K::kReference},
    {S::kLeftCamera, "LeftCamera", "object", K::kReference},
    {S::kPrecompFileName, "PrecompFileName", "KString", K::kKString},
    {S::kRelativePrecompFileName, "RelativePrecompFileName", "KString", K::kKString},
};
// clang-format on
static_assert(std::size(kRows) == FbxCameraStereo::kStereoPropertyCount);
// Property(which) uses the enum value directly as an index into stereoProperties_, which is filled
// from these rows. A row out of place would make one name answer for another property, so a new
// property goes at the same position in both the enum and the table.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxCameraStereoProperty");

// 180 / pi. atan gives radians, and its result is added to the toe-in, which goes into the
// rotation unconverted.
constexpr double kRadiansToDegrees = 57.29577951308232;
// Millimetres of focal length over scene units, to inches: 2 × 25.4.
constexpr double kOffAxisInches = 50.8;

// The lens and film values the eyes take from the rig, in linking order.
constexpr FbxCameraProperty kLinkedProperties[] = {
    FbxCameraProperty::kFocalLength, FbxCameraProperty::kFarPlane,
    FbxCameraProperty::kNearPlane,   FbxCameraProperty::kFilmWidth,
    FbxCameraProperty::kFilmHeight,  FbxCameraProperty::kFilmSqueezeRatio,
};

// Both tests have to pass: the object's registered class must be FbxCamera's, and the C++ object
// must really be one. Null goes in and comes out as null, so callers can hand over a missing owner
// or source without testing it first.
FbxCamera* AsCamera(FbxObject* object) {
    if (object == nullptr || !object->IsOfClass(FbxCamera::StaticClassId())) return nullptr;
    return dynamic_cast<FbxCamera*>(object);
}

}  // namespace

FbxClassInfo* FbxCameraStereo::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::CameraStereo);
}

FbxClassInfo* FbxCameraStereo::ClassIdOf() const { return StaticClassId(); }

FbxCameraStereo* FbxCameraStereo::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCameraStereo>(manager, name);
}

FbxCameraStereo* FbxCameraStereo::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCameraStereo>(container, name);
}

// The base call comes first so that the camera's properties exist ahead of the rig's. The
// references in stereoProperties_ are filled here, and every getter below depends on them.
void FbxCameraStereo::BuildProperties(bool forceSet) {
    FbxCamera::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, stereoProperties_, forceSet);
}

FbxCharStringList FbxCameraStereo::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("CameraStereo");
    return list;
}

bool FbxCameraStereo::OnPropertyEvent(int eventType, const FbxPropertyRef& property) {
    if (eventType == kPropertyValueSet) {
        for (const FbxCameraProperty which : kLinkedProperties) {
            // At most one entry can match, so the loop ends after the first hit. Values outside
            // the list, such as the film offsets, fall through to the base class and are not
            // copied to the eyes.
            if (property != FbxCamera::Property(which)) continue;
            // Only the same property of an eye camera follows the rig.
            for (int i = 0; i < property.CountDestinationProperties(); ++i) {
                const FbxPropertyRef eye = property.DestinationPropertyAt(i);
                FbxCamera* camera = AsCamera(eye.OwnerObject());
                // Being connected is not enough: the destination must be the same slot on its own
                // camera. A focal length wired to some other property of a camera is left alone,
                // and the rig never copies onto itself.
                if (camera != nullptr && camera != this && eye == camera->Property(which)) {
                    (void)eye.CopyValueFrom(property);
                }
            }
            break;
        }
    }
    // The base class sees the event in every case, after the eyes have been given their values,
    // and its answer is the one returned.
    return FbxCamera::OnPropertyEvent(eventType, property);
}

void FbxCameraStereo::RestoreDefaults() { ResetPropertiesToClassDefaults(); }

// Shared by both eyes; which selects the connection property. Only that connection changes here:
// the lens links are made by LinkEyeProperties, so an eye replaced later needs another call to it.
bool FbxCameraStereo::StoreEye(FbxCameraStereoProperty which, FbxCamera* camera) {
    const FbxPropertyRef& property = Property(which);
    // The new eye is connected before the old one goes, so a refused change
    // keeps the rig as it was. Null asks for no eye: the rig is left without
    // one, and that is what the caller asked for.
    if (!property.AskBeforeSet()) return false;
    if (camera == nullptr) {
        (void)property.UnlinkAllSourceObjects();
        return true;
    }
    // A camera that is already a source is not linked again, so storing the same eye twice adds no
    // second connection.
    if (!property.HasSourceObject(camera) && !property.LinkSourceObject(camera)) return false;
    // Runs from the last source down because each removal moves the later ones forward; counting
    // up would skip the source after each one removed.
    for (int i = property.CountSourceObjects() - 1; i >= 0; --i) {
        FbxObject* source = property.SourceObjectAt(i);
        if (source != camera) (void)property.UnlinkSourceObject(source);
    }
    property.ChooseValueSource(0);
    (void)property.AnnounceSet();
    return true;
}

bool FbxCameraStereo::StoreRightCamera(FbxCamera* camera) {
    return StoreEye(S::kRightCamera, camera);
}

bool FbxCameraStereo::StoreLeftCamera(FbxCamera* camera) {
    return StoreEye(S::kLeftCamera, camera);
}

// The property is told of the read before its sources are looked at. A first source that is not a
// camera gives null, just as an empty property does.
FbxCamera* FbxCameraStereo::Eye(FbxCameraStereoProperty which) const {
    const FbxPropertyRef& property = Property(which);
    property.AskBeforeGet();
    return AsCamera(property.SourceObjectAt(0));
}

FbxCamera* FbxCameraStereo::RightCamera() const { return Eye(S::kRightCamera); }

FbxCamera* FbxCameraStereo::LeftCamera() const { return Eye(S::kLeftCamera); }

FbxAffine4 FbxCameraStereo::EyeLocalMatrix(bool left) const {
    const double separation = StereoDouble(S::kInteraxialSeparation);
    const double toeIn = StereoDouble(S::kToeInAdjust);
    const int mode = Property(S::kStereo).GetInteger();
    FbxVec4 translation(0.0, 0.0, 0.0, 1.0);
    FbxVec4 rotation(0.0, 0.0, 0.0, 1.0);
    const FbxVec4 scaling(1.0, 1.0, 1.0, 1.0);
    // Each eye moves half the distance, left towards negative x. A separation of 6 puts the left
    // eye at -3 and the right one at 3. Parallel mode gets this shift and no rotation.
    if (mode != kStereoNone) translation.x() = left ? -separation * 0.5 : separation * 0.5;
    if (mode == kOffAxis) rotation.y() = left ? -toeIn : toeIn;
    if (mode == kConverged) {
        // Half the separation over the zero-parallax distance is the tangent of the turn that aims
        // an eye at the centre line. With a separation of 6 and a distance of 100, atan(6 / 200)
        // is about 1.72 degrees. The toe-in is added on top, so with 1 degree of it the left eye
        // gets -2.72 and the right one 2.72.
        const double angle =
            std::atan(separation / (StereoDouble(S::kZeroParallax) * 2.0)) * kRadiansToDegrees;
        rotation.y() = left ? -angle - toeIn : toeIn + angle;
    }
    return FbxAffine4::FromTRS(translation, rotation, scaling);
}

FbxAffine4 FbxCameraStereo::LeftEyeLocalMatrix() const { return EyeLocalMatrix(true); }

FbxAffine4 FbxCameraStereo::RightEyeLocalMatrix() const { return EyeLocalMatrix(false); }

FbxAffine4 FbxCameraStereo::EyeGlobalMatrix(bool left) const {
    // Only the first node that holds the rig counts; further nodes sharing this attribute have no
    // effect on the result.
    FbxNode* node = NodeAt(0);
    if (node == nullptr) return FbxAffine4();
    const FbxAffine4 global =
        node->GlobalTransformAt(FbxTimeValue(0), FbxNode::kSourcePivot, false, false);
    // The eye's place on the rig first, then the rig's.
    return global.Product(EyeLocalMatrix(left));
}

FbxAffine4 FbxCameraStereo::LeftEyeGlobalMatrix() const { return EyeGlobalMatrix(true); }

FbxAffine4 FbxCameraStereo::RightEyeGlobalMatrix() const { return EyeGlobalMatrix(false); }

double FbxCameraStereo::EyeFilmOffset(bool left) const {
    const FbxCamera* eye = left ? LeftCamera() : RightCamera();
    if (eye == nullptr) return 0.0;
    // The eye's own offset is the answer only for a mode value outside the four known ones; each
    // named mode replaces it.
    double offset = eye->Property(FbxCameraProperty::kFilmOffsetX).GetDouble();
    const double own = StereoDouble(left ? S::kFilmOffsetLeftCam : S::kFilmOffsetRightCam);
    switch (Property(S::kStereo).GetInteger()) {
        case kStereoNone:
        case kParallel:
            offset = 0.0;
            break;
        case kConverged:
            offset = own;
            break;
        case kOffAxis: {
            // The shift that brings both images together at the zero-parallax distance. A focal
            // length of 50.8, a separation of 6 and a distance of 100 give 304.8 / 5080 = 0.06
            // inches, added to the left eye's own offset and taken from the right one's.
            const double shift = (FbxCamera::Property(FbxCameraProperty::kFocalLength).GetDouble() *
                                  StereoDouble(S::kInteraxialSeparation)) /
                                 (StereoDouble(S::kZeroParallax) * kOffAxisInches);
            offset = left ? own + shift : own - shift;
            break;
        }
        default:
            break;
    }
    return offset;
}

double FbxCameraStereo::LeftEyeFilmOffset() const { return EyeFilmOffset(true); }

double FbxCameraStereo::RightEyeFilmOffset() const { return EyeFilmOffset(false); }

bool FbxCameraStereo::LinkEyeProperties() {
    FbxCamera* left = LeftCamera();
    FbxCamera* right = RightCamera();
    // Tested before anything is touched, so a rig with one eye is not left half linked.
    if (left == nullptr || right == nullptr) return false;
    for (FbxCamera* eye : {left, right}) {
        for (const FbxCameraProperty which : kLinkedProperties) {
            const FbxPropertyRef& rig = FbxCamera::Property(which);
            const FbxPropertyRef& mine = eye->Property(which);
            // The test keeps repeated calls from linking twice. The value is copied in either
            // case, because OnPropertyEvent only passes on changes that come later.
            if (!mine.HasSourceProperty(rig)) (void)mine.LinkSourceProperty(rig);
            (void)mine.CopyValueFrom(rig);
        }
    }
    return true;
}

}  // namespace rezida
