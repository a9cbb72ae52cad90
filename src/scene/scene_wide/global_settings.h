// The scene-wide conventions a file declares, held as typed properties of one
// object per scene: axis convention, unit, ambient colour, default camera,
// frame-rate mode and time protocol, timeline span, custom frame rate and
// named time markers.
#pragma once

#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/rgba.h"
#include "object/values/unit_scale.h"
#include "scene/scene_wide/axis_convention.h"

namespace rezida {

// A named time, possibly looping.
struct FbxTimeMarker {
    FbxCharString name;
    FbxTimeValue time;
    bool loop = false;
};

class FbxGlobalSettings : public FbxObject {
public:
    // Values of "TimeMode" and "TimeProtocol" that stand for the process-wide
    // setting.
    static constexpr int kDefaultTimeMode = 0;
    static constexpr int kCustomTimeMode = 14;
    static constexpr int kDefaultProtocol = 2;

    FbxGlobalSettings(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxGlobalSettings* Create(FbxObjectManager* manager, const char* name);
    static FbxGlobalSettings* CreateIn(FbxObject* container, const char* name);

    // Names and values of other settings; the time mode resolved (never
    // "Default"), the colour clamped, the markers appended anew and the
    // current marker taken when it fits them.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Without a clone source, the class defaults; with settings as source,
    // its axis convention, current marker and markers.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;

    // ---- Axes and units. ----

    // Stores the convention and writes it into the six axis properties.
    void StoreAxisConvention(const FbxAxisConvention& convention);
    // Reads the six axis properties (unchecked), then answers with them.
    FbxAxisConvention AxisConvention();
    void PushAxisConvention();
    void PullAxisConvention();
    void StoreOriginalUpAxis(const FbxAxisConvention& convention);
    // "OriginalUpAxis" when it names an axis, else -1.
    int OriginalUpAxis() const;
    // The multiplier is not kept: units read back with multiplier 1.
    void StoreSystemUnit(const FbxUnitScale& unit);
    FbxUnitScale SystemUnit() const;
    void StoreOriginalSystemUnit(const FbxUnitScale& unit);
    FbxUnitScale OriginalSystemUnit() const;

    // ---- Display. ----

    // Red, green, blue; alpha is not kept.
    void StoreAmbientColor(const FbxRgba& color);
    // Alpha 1, every component clamped to 0..1.
    FbxRgba AmbientColor() const;
    // False for null.
    bool StoreDefaultCamera(const char* name);
    FbxCharString DefaultCamera() const;

    // ---- Time. ----

    void StoreTimeMode(int mode);
    // "Default" (0) reads as the process-wide mode, or 30 frames a second.
    int TimeMode() const;
    void StoreTimeProtocol(int protocol);
    // "DefaultProtocol" (2) reads as the process-wide protocol, or frame
    // count (1).
    int TimeProtocol() const;
    void StoreSnapOnFrameMode(int mode);
    int SnapOnFrameMode() const;
    void StoreTimelineSpan(const FbxTimeRange& span);
    FbxTimeRange TimelineSpan() const;
    void StoreCustomFrameRate(double rate);
    // "CustomFrameRate" when the time mode is Custom, else -1.
    double CustomFrameRate() const;

    // ---- Time markers. ----

    // Counted once and cached; markers added to "TimeMarker" by other means
    // are seen only while the cache is 0.
    int TimeMarkerCount();
    // The marker at the index; the default marker with code 4 for an index
    // outside the cached count, code 1 for a malformed marker text.
    FbxTimeMarker TimeMarkerAt(int index, FbxResult* result = nullptr) const;
    void AppendTimeMarker(const FbxTimeMarker& marker, FbxResult* result = nullptr);
    // Code 4 for an index that is not below the cached count.
    void OverwriteTimeMarker(int index, const FbxTimeMarker& marker, FbxResult* result = nullptr);
    // Accepts -1 .. count - 1; code 4 and false otherwise.
    bool StoreCurrentTimeMarker(int index, FbxResult* result = nullptr);
    int CurrentTimeMarker() const;
    void ClearTimeMarkers();

    // Class defaults for every property, the axis member pushed, no markers.
    void RestoreDefaults();

    // The text a marker is stored as: name, "|", ticks, "|", loop as 0 or 1.
    static FbxCharString MarkerText(const FbxTimeMarker& marker);
    // Splits at the last two "|", so names may hold "|" themselves. False for
    // a text of three characters or fewer, or without two "|".
    static bool ParseMarkerText(const FbxCharString& text, FbxTimeMarker& marker);

    FbxPropertyRef upAxis;
    FbxPropertyRef upAxisSign;
    FbxPropertyRef frontAxis;
    FbxPropertyRef frontAxisSign;
    FbxPropertyRef coordAxis;
    FbxPropertyRef coordAxisSign;
    FbxPropertyRef originalUpAxis;
    FbxPropertyRef originalUpAxisSign;
    FbxPropertyRef unitScaleFactor;
    FbxPropertyRef originalUnitScaleFactor;
    FbxPropertyRef ambientColor;
    FbxPropertyRef defaultCamera;
    FbxPropertyRef timeMode;
    FbxPropertyRef timeProtocol;
    FbxPropertyRef snapOnFrameMode;
    FbxPropertyRef timeSpanStart;
    FbxPropertyRef timeSpanStop;
    FbxPropertyRef customFrameRate;
    FbxPropertyRef timeMarker;
    FbxPropertyRef currentTimeMarker;

private:
    void StoreTimeMarker(int index, const FbxTimeMarker& marker, FbxResult* result, bool append);
    // The time mode with "Default" read as the process-wide mode; 0 when
    // that is 0 too.
    int ResolvedTimeMode() const;
    // What RestoreDefaults does beside the reset of the properties: the axis
    // member pushed, no markers.
    void RestoreMemberDefaults();

    FbxAxisConvention axis_;
    // 0: not counted yet.
    int markerCount_ = 0;
};

}  // namespace rezida
