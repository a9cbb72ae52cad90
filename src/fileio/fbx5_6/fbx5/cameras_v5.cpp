// Cameras and gobos of FBX 5 files. Before properties carried everything, a
// camera model kept its settings as plain fields of its block, some of them
// in a form that changed with the camera's "Version"; a light's gobo is an
// image described once in "GoboManager" and given to lights by name.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/node_names.h"
#include "fileio/fields/node_attribute_fields.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"

namespace rezida {

namespace {

using K = FbxValueKind;

// How a plain camera field is read: an int whose non-zero value means true,
// an int, a double, or three doubles.
enum class Form { kFlag, kInteger, kDouble, kVector };

// The field is the name looked up in the file and the property is the name looked up on the
// camera. They often differ, as with "ViewLookAt" and "ViewCameraToLookAt", so a change to either
// spelling breaks that row. The form decides how much of the fallback counts: all three numbers
// for kVector, only the first for the rest, with the unnamed ones zero.
struct FieldRow {
    const char* field;
    Form form;
    double fallback[3];
    const char* property;
};

// The fields read in table order after the film back, clipping planes,
// angle of view and plate media of the older layout; each absent one writes
// its default, so every listed property is set.
constexpr FieldRow kDisplayRows[] = {
    {"ViewFrustumPlane", Form::kInteger, {2}, "ViewFrustumBackPlaneMode"},
    {"ForegroundTransparent", Form::kFlag, {1}, "ShowFrontplate"},
    {"BackgroundTreshold", Form::kDouble, {0.5}, "BackgroundAlphaTreshold"},
};

// These rows are read after "DisplayMode", through the same ReadRows as the table above. A flag's
// default is written as a number, so {1} means true and {0} false.
constexpr FieldRow kViewRows[] = {
    {"ViewFrustumPlaneDistance", Form::kDouble, {100}, "BackPlaneDistance"},
    {"ViewFrustumPlaneDistanceMode", Form::kInteger, {0}, "BackPlaneDistanceMode"},
    {"ViewLookAt", Form::kFlag, {1}, "ViewCameraToLookAt"},
    {"ViewFrustum", Form::kFlag, {0}, "ViewFrustumNearFarPlane"},
    {"ShowGrid", Form::kFlag, {1}, "ShowGrid"},
    {"ShowAzimut", Form::kFlag, {1}, "ShowAzimut"},
    {"ShowName", Form::kFlag, {1}, "ShowName"},
    {"ShowTimeCode", Form::kFlag, {0}, "ShowTimeCode"},
    {"DisplaySafeArea", Form::kFlag, {0}, "DisplaySafeArea"},
    {"SafeAreaStyle", Form::kInteger, {1}, "SafeAreaDisplayStyle"},
    {"DisplaySafeAreaOnRender", Form::kFlag, {0}, "DisplaySafeAreaOnRender"},
    {"ShowInfoOnMoving", Form::kFlag, {1}, "ShowInfoOnMoving"},
    {"ShowAudio", Form::kFlag, {0}, "ShowAudio"},
    {"BackGroundColor", Form::kVector, {0, 0, 0}, "BackgroundColor"},
    {"AudioColor", Form::kVector, {0, 1, 0}, "AudioColor"},
    {"CameraOrthoZoom", Form::kDouble, {1}, "OrthoZoom"},
    {"UseFrameColor", Form::kFlag, {0}, "UseFrameColor"},
    {"FrameColor", Form::kVector, {0.3, 0.3, 0.3}, "FrameColor"},
};

// Optional fields: only a present one writes its property.
constexpr const char* kOptionalNumbers[][2] = {
    {"FieldOfViewXProperty", "FieldOfViewX"},
    {"FieldOfViewYProperty", "FieldOfViewY"},
    {"OpticalCenterXProperty", "OpticalCenterX"},
    {"OpticalCenterYProperty", "OpticalCenterY"},
    {"TurnTable", "TurnTable"},
};

// "FormatName" texts, 1 to 10; anything else is a custom resolution (0).
constexpr const char* kFormatNames[] = {"D1 NTSC", "NTSC",    "PAL",     "D1 PAL",  "HD",
                                        "640x480", "320x200", "320x240", "128x128", "Full Screen"};

// "ApertureFormat" texts, 1 to 11; an empty text is the 35mm TV projection
// (4), anything else a custom film back (0).
constexpr const char* kApertureFormats[] = {
    "16mm Theatrical",    "Super 16mm",           "35mm Academy",    "35mm TV Projection",
    "35mm Full Aperture", "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection",
    "VistaVision",        "Dynavision",           "Imax"};

// Gives the 1-based place of the text in a name table, or 0 when it is not there, so the order of
// a table is part of its meaning. In kFormatNames "PAL" sits at index 2 and gives 3, and "HD"
// gives 5. Inserting a name in the middle would shift the number of each later one.
template <std::size_t N>
int IndexIn(const char* const (&names)[N], const char* text) {
    for (std::size_t i = 0; i < N; ++i) {
        // The comparison is exact and case-sensitive: "pal" matches nothing and ends as 0, a
        // custom format.
        if (std::strcmp(names[i], text) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The setters here drop the result of the write, so a property that refuses a value does not stop
// the camera from being read. The kind passed along has to match the type of the parameter whose
// address is given.
void SetDouble(const FbxObject& object, const char* name, double value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kNumber, true);
}

void SetVector(const FbxObject& object, const char* name, const FbxVec3& value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kVector, true);
}

void SetInteger(const FbxObject& object, const char* name, int value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kInteger, true);
}

void SetBool(const FbxObject& object, const char* name, bool value) {
    (void)object.PropertyByName(name).SetBool(value);
}

// Turns each row into one read and one property write, in table order. The array is taken by
// reference so that its length is deduced and a table can grow without a count to maintain.
template <std::size_t N>
void ReadRows(FbxFileCodec& codec, const FbxObject& camera, const FieldRow (&rows)[N]) {
    for (const FieldRow& row : rows) {
        switch (row.form) {
            case Form::kFlag:
                // The file holds an int, and any non-zero value counts as true, so 2 or -1
                // switches the property on just as 1 does.
                SetBool(camera, row.property,
                        codec.ReadIntField(row.field, static_cast<int>(row.fallback[0])) != 0);
                break;
            case Form::kInteger:
                SetInteger(camera, row.property,
                           codec.ReadIntField(row.field, static_cast<int>(row.fallback[0])));
                break;
            case Form::kDouble:
                SetDouble(camera, row.property, codec.ReadDoubleField(row.field, row.fallback[0]));
                break;
            case Form::kVector: {
                // The row's three fallback numbers go in with the read, so an absent "FrameColor"
                // ends as 0.3, 0.3, 0.3.
                double values[3];
                codec.ReadDouble3Field(row.field, values, row.fallback);
                SetVector(camera, row.property, FbxVec3(values[0], values[1], values[2]));
                break;
            }
        }
    }
}

// The aspect sizes were whole pixels before version 117.
void ReadAspect(FbxFileCodec& codec, FbxCamera& camera, int version) {
    double height = 0.0;
    double width = 0.0;
    // Both branches end in the same two doubles, so the caller need not know which form the file
    // used. A camera without a "Version" field has version 0 and takes the whole-number branch.
    if (version < 117) {
        height = codec.ReadIntField("AspectH", 0);
        width = codec.ReadIntField("AspectW", 0);
    } else {
        height = codec.ReadDoubleField("AspectH", 0.0);
        width = codec.ReadDoubleField("AspectW", 0.0);
    }
    // Width goes before height here, the reverse of the order in which they are read above.
    camera.StoreAspect(codec.ReadIntField("AspectType", 0), width, height);
}

// Reads the optional "CameraAndLens" block. Unlike the table rows, an absent block or an absent
// group within it writes nothing, so those properties keep the values they had.
void ReadCameraAndLens(FbxFileCodec& codec, const FbxCamera& camera) {
    if (!codec.BeginField("CameraAndLens")) return;
    if (codec.EnterBlock()) {
        if (codec.BeginField("DepthOfField")) {
            // The values of a group have no names, only positions: flag, source, angle, distance.
            // The reads must stay in this order, or each later property would take its neighbour's
            // value.
            SetBool(camera, "UseDepthOfField", codec.ReadNextBool());
            SetInteger(camera, "FocusSource", codec.ReadNextInt());
            SetDouble(camera, "FocusAngle", codec.ReadNextDouble());
            SetDouble(camera, "FocusDistance", codec.ReadNextDouble());
            codec.EndField();
        }
        if (codec.BeginField("Antialiasing")) {
            SetBool(camera, "UseAntialiasing", codec.ReadNextBool());
            SetInteger(camera, "AntialiasingMethod", codec.ReadNextInt());
            SetDouble(camera, "AntialiasingIntensity", codec.ReadNextDouble());
            codec.EndField();
        }
        if (codec.BeginField("OverSampling")) {
            // In this group the two ints come first and the flag last, unlike the groups above.
            SetInteger(camera, "FrameSamplingCount", codec.ReadNextInt());
            SetInteger(camera, "FrameSamplingType", codec.ReadNextInt());
            SetBool(camera, "UseAccumulationBuffer", codec.ReadNextBool());
            codec.EndField();
        }
        // The sense is inverted: the file's 0 switches the property on. An absent field reads as 1
        // and so gives false.
        SetBool(camera, "UseRealTimeDOFAndAA", codec.ReadIntField("UseOverSamplingTime", 1) == 0);
        codec.EndBlock();
    }
    codec.EndField();
}

// One "Gobo" block: the image's name, path and how it is drawn.
struct Gobo {
    // The flags follow the order of "DrawComponent": ground projection, volumetric light,
    // front-facing volumetric light. They start false, so a gobo without that field turns all
    // three off on the lights it is given to.
    FbxCharString path;
    bool draw[3] = {false, false, false};
};

// Fills the gobo and returns its name apart, because the name serves only as the key of the map in
// ReadGoboManager. The codec must already be inside the "Gobo" block.
FbxCharString ReadGobo(FbxFileCodec& codec, Gobo& gobo) {
    const FbxCharString name(FbxObject::DropTypePrefixText(codec.ReadStringField("GoboName", "")));
    gobo.path = FbxCharString(codec.ReadStringField("GoboPath", ""));
    if (codec.BeginField("DrawComponent")) {
        for (bool& flag : gobo.draw) flag = codec.ReadNextBool();
        codec.EndField();
    }
    return name;
}

}  // namespace

// Reads a camera from the block the codec has entered; ReadOldRenderAndTimeSettings uses it for
// the producer cameras too. An object that is no camera reads nothing and still counts as success.
// Three vectors are common to both layouts, and the rest is for the older one only.
bool FbxReaderV5::ReadCamera(FbxObject* object) {
    auto* camera = dynamic_cast<FbxCamera*>(object);
    if (camera == nullptr) return true;
    FbxFileCodec& codec = *codec_;
    // Read first because the aspect, lens and plate branches below depend on it. Without the field
    // it is 0, which selects the earliest form in each of them.
    const int version = codec.ReadIntField("Version", 0);
    FbxVec3 vector;
    // Only a vector that was read is written, so an absent one leaves the property alone instead
    // of repeating the previous vector.
    if (FbxReadVec3Field(codec, "Position", &vector)) SetVector(*camera, "Position", vector);
    if (FbxReadVec3Field(codec, "Up", &vector)) SetVector(*camera, "UpVector", vector);
    if (FbxReadVec3Field(codec, "LookAt", &vector)) SetVector(*camera, "InterestPosition", vector);
    // The newer layout keeps every other setting in properties.
    if (!codec.IsOldLayout()) return true;

    SetDouble(*camera, "Roll", codec.ReadDoubleField("Roll", 0.0));
    SetInteger(*camera, "CameraProjectionType", codec.ReadIntField("Type", 0));
    ReadAspect(codec, *camera, version);
    camera->StorePixelAspectRatio(codec.ReadDoubleField("PixelRatio", 1.0));
    camera->StoreCameraFormat(IndexIn(kFormatNames, codec.ReadStringField("FormatName", "")));
    SetBool(*camera, "LockMode", codec.ReadIntField("CameraLock", 0) != 0);
    (void)camera->StoreApertureMode(codec.ReadIntField("ApertureMode", 0));
    if (codec.BeginField("CameraAperture")) {
        const double width = codec.ReadNextDouble();
        const double height = codec.ReadNextDouble();
        codec.EndField();
        camera->StoreFilmWidth(width);
        camera->StoreFilmHeight(height);
    }
    camera->StoreFilmSqueezeRatio(codec.ReadDoubleField("SqueezeRatio", 0.0));
    const char* aperture =
        FbxObject::DropTypePrefixText(codec.ReadStringField("ApertureFormat", ""));
    // The empty test comes before the lookup because IndexIn would give 0, a custom film back, for
    // an empty text. "Super 16mm" gives 2.
    camera->StoreFilmFormatIndex(aperture[0] == '\0' ? 4 : IndexIn(kApertureFormats, aperture));
    camera->StoreNearPlane(codec.ReadDoubleField("NearPlane", 10.0));
    camera->StoreFarPlane(codec.ReadDoubleField("FarPlane", 4000.0));
    // Version 210 gave the lens as a focal length instead of an angle.
    if (version < 210) {
        SetDouble(*camera, "FieldOfView", codec.ReadDoubleField("Aperture", 0.0));
    } else {
        SetDouble(*camera, "FocalLength", codec.ReadDoubleField("FocalLength", 35.0));
    }
    // BeginField is tested here, rather than reading with a default, so that an absent field does
    // not overwrite the property.
    for (const auto& entry : kOptionalNumbers) {
        if (!codec.BeginField(entry[0])) continue;
        SetDouble(*camera, entry[1], codec.ReadNextDouble());
        codec.EndField();
    }
    // Before version 200 the plate named its image file; the texture of
    // that name is linked once every object is read.
    if (version < 200) {
        // When both fields are present, "VideoClipTexture" is stored last. The camera is
        // registered after the loop, once, under the name it then holds;
        // LinkCameraBackgroundTextures later compares that name with the names of the scene's
        // textures.
        for (const char* field : {"BackgroundTexture", "VideoClipTexture"}) {
            if (!codec.BeginField(field)) continue;
            camera->StoreBackgroundFileName(codec.ReadNextString());
            codec.EndField();
        }
        if (const char* file = camera->BackgroundFileName()) {
            (void)cameraBackgroundTextures_.Insert(file, camera);
        }
    } else {
        camera->StoreBackgroundMediaName(codec.ReadStringField("Media", ""));
    }
    ReadRows(codec, *camera, kDisplayRows);
    // A set of bits: 1 fit, 2 center, 4 keep ratio, 8 crop. The default 6 is 2 + 4, so a camera
    // without the field centers its plate and keeps its ratio, with fit and crop off.
    const int displayMode = codec.ReadIntField("DisplayMode", 6);
    (void)camera->StoreBackPlateFitImage((displayMode & 1) != 0);
    (void)camera->StoreBackPlateCenter((displayMode & 2) != 0);
    (void)camera->StoreBackPlateKeepRatio((displayMode & 4) != 0);
    (void)camera->StoreBackPlateCrop((displayMode & 8) != 0);
    ReadRows(codec, *camera, kViewRows);
    ReadCameraAndLens(codec, *camera);
    return true;
}

// Works in two passes: all "Gobo" blocks are collected by name, then each "LightGobo" pair copies
// one gobo's settings onto a light. The scene's nodes must already be read, since lights are found
// by node name.
void FbxReaderV5::ReadGoboManager(FbxScene* scene) {
    FbxFileCodec& codec = *codec_;
    // The first gobo of a name serves every light that names it.
    FbxTextMap<Gobo> gobos;
    while (codec.BeginField("Gobo")) {
        if (codec.EnterBlock()) {
            Gobo gobo;
            const FbxCharString name = ReadGobo(codec, gobo);
            (void)gobos.FindOrInsert(name, gobo);
            codec.EndBlock();
        }
        codec.EndField();
    }
    const FbxNodeNames nodes(scene != nullptr ? scene->RootNode() : nullptr);
    while (codec.BeginField("LightGobo")) {
        // The node's name comes first and the gobo's second. Both go through the same prefix
        // removal as in ReadGobo, without which the gobo's name would not match its key.
        const FbxCharString nodeName(FbxObject::DropTypePrefixText(codec.ReadNextString()));
        const FbxCharString goboName(FbxObject::DropTypePrefixText(codec.ReadNextString()));
        // Closed before the lookups, so that the continue below cannot leave the field open.
        codec.EndField();
        const auto* entry = gobos.Find(goboName);
        FbxNode* node = entry != nullptr ? nodes.Find(nodeName.Text()) : nullptr;
        FbxLight* light = node != nullptr ? node->Light() : nullptr;
        // A pair is skipped when its gobo is unknown, its node is not found or the node carries no
        // light. If several pairs name one light, the last valid one decides.
        if (light == nullptr) continue;
        const Gobo& gobo = entry->Value();
        (void)light->PropertyByName("FileName").SetString(gobo.path);
        SetBool(*light, "DrawGroundProjection", gobo.draw[0]);
        SetBool(*light, "DrawVolumetricLight", gobo.draw[1]);
        SetBool(*light, "DrawFrontFacingVolumetricLight", gobo.draw[2]);
    }
}

}  // namespace rezida
