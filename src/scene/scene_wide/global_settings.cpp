/*
 * Holds a scene's global conventions as typed properties and converts between them and values such
 * as axis conventions, units, times and markers. BuildProperties declares the properties and keeps
 * their handles, which the accessors go through, so it must run before them. Two members sit
 * beside the properties: axis_, moved to and from the six axis properties by push and pull, and
 * markerCount_, a cache of the children under "TimeMarker". Markers are stored as text in children
 * named "0", "1" and so on, so the count serves both as upper bound and as the name of the next
 * marker. Default time modes and protocols are resolved on reading.
 */
#include "scene/scene_wide/global_settings.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/math/vector.h"
#include "foundation/time/time_mode_table.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "platform/number_format.h"
#include "scene/documents/property_declare.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// In the ticks FbxTimeValue counts; it serves as the default end of the timeline span.
constexpr std::int64_t kOneSecond = 46186158000;
// Must match the perspective camera's role name in producer_cameras.cpp for that camera to be
// found by this default.
constexpr const char* kDefaultCameraName = "Producer Perspective";

// The position of a text is the value it stands for, so the order must agree with the class
// constants: "Default" is at 0 (kDefaultTimeMode) and "Custom" at 14 (kCustomTimeMode). The null
// ends the table for AddConstantEnumValues.
constexpr const char* kTimeModeTexts[] = {
    "Default",        "Frames120",      "Frames100", "Frames60",       "Frames50",
    "Frames48",       "Frames30",       "Frames30_DROP", "NTSC_DropFrame", "NTSC_FullFrame",
    "PAL",            "Frames24",       "Frames1000", "Film_FullFrame", "Custom",
    "Frames96",       "Frames72",       "Frames5994", "TimeModeCount", nullptr,
};
// Ordered by value as well: "DefaultProtocol" is at 2, which is kDefaultProtocol.
constexpr const char* kTimeProtocolTexts[] = {"SMPTE", "FrameCount", "DefaultProtocol", nullptr};
constexpr const char* kSnapTexts[] = {"NoSnap", "SnapOnFrame", "PlayOnFrame",
                                      "SnapAndPlayOnFrame", nullptr};

// The class-declared property of the builder: created (or found), given its
// default when new or when building the class template, then flagged.
class Builder {
public:
    Builder(FbxObject* object, bool forceSet) : object_(object), forceSet_(forceSet) {}

    // T must be the type that `kind` denotes, because WriteValue gets only the address of the
    // value and the kind. A property that exists already keeps its value unless forceSet is on,
    // but it is flagged in either case.
    template <typename T>
    FbxPropertyRef Declare(const char* typeName, const char* name, std::int32_t kind,
                           const T& value) {
        bool created = false;
        const FbxPropertyRef property = FbxDeclareProperty(object_, typeName, name, created);
        if (created || forceSet_) (void)property.WriteValue(&value, kind, false);
        property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
        return property;
    }
    FbxPropertyRef Integer(const char* name, int value) {
        return Declare("Integer", name, FbxValueKind::kInteger, value);
    }
    FbxPropertyRef Number(const char* name, double value) {
        return Declare("Number", name, FbxValueKind::kNumber, value);
    }
    // `texts` is a constant table ending with a null.
    FbxPropertyRef Enum(const char* name, int value, const char* const* texts) {
        const FbxPropertyRef property = Declare("Enum", name, FbxValueKind::kInteger, value);
        // A text the list holds already is not added again.
        property.AddConstantEnumValues(texts);
        return property;
    }

private:
    // Borrowed: the builder lives only for the length of BuildProperties.
    FbxObject* object_;
    bool forceSet_;
};

// A failed read gives 0. For "TimeMode" that equals kDefaultTimeMode, so an unreadable mode falls
// through to the process-wide one.
int ReadInteger(const FbxPropertyRef& property) {
    int value = 0;
    if (!property.ReadValue(&value, FbxValueKind::kInteger)) return 0;
    return value;
}

void WriteInteger(const FbxPropertyRef& property, int value) {
    (void)property.WriteValue(&value, FbxValueKind::kInteger, true);
}

double ReadNumber(const FbxPropertyRef& property) {
    double value = 0.0;
    if (!property.ReadValue(&value, FbxValueKind::kNumber)) return 0.0;
    return value;
}

void WriteNumber(const FbxPropertyRef& property, double value) {
    (void)property.WriteValue(&value, FbxValueKind::kNumber, true);
}

FbxTimeValue ReadTime(const FbxPropertyRef& property) {
    FbxTimeValue value;
    if (!property.ReadValue(&value, FbxValueKind::kTime)) return FbxTimeValue();
    return value;
}

// The process-wide settings may be "default" themselves, which is why callers that need a concrete
// value test the answer once more and then use a constant of the table.
int ProcessTimeMode() { return FbxTimeModeTable::CurrentMode(); }
int ProcessTimeProtocol() { return FbxTimeModeTable::GetDisplayProtocol(); }

// A decimal double truncated toward zero; values past the 64-bit range stop
// at its ends and a text that is no number reads as 0.
std::int64_t TruncatedTicks(const char* text) {
    const double value = platform::ParseDouble(text, nullptr);
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // The literal rounds to 2^63 as a double, one past INT64_MAX. With >= that value is clamped
    // too, instead of reaching a cast it does not fit.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Lets the failure paths report a code although the result argument is optional.
void SetCode(FbxResult* result, int code) {
    if (result != nullptr) result->SetCodeDefault(code);
}

}  // namespace

FbxClassInfo* FbxGlobalSettings::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::GlobalSettings);
}

FbxClassInfo* FbxGlobalSettings::ClassIdOf() const { return StaticClassId(); }

FbxGlobalSettings* FbxGlobalSettings::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxGlobalSettings>(manager, name);
}

FbxGlobalSettings* FbxGlobalSettings::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxGlobalSettings>(container, name);
}

void FbxGlobalSettings::BuildProperties(bool forceSet) {
    // The base class declares its own properties first; the handles assigned below belong to this
    // class alone.
    FbxObject::BuildProperties(forceSet);
    Builder build(this, forceSet);
    // Axes are numbered 0 to 2 and signs are kept apart. The defaults name up 1, front 2 and
    // coordinate 0, so no axis is used twice.
    upAxis = build.Integer("UpAxis", 1);
    upAxisSign = build.Integer("UpAxisSign", 1);
    frontAxis = build.Integer("FrontAxis", 2);
    frontAxisSign = build.Integer("FrontAxisSign", 1);
    coordAxis = build.Integer("CoordAxis", 0);
    coordAxisSign = build.Integer("CoordAxisSign", 1);
    // -1 names no axis; OriginalUpAxis gives the same answer for values out of range.
    originalUpAxis = build.Integer("OriginalUpAxis", -1);
    originalUpAxisSign = build.Integer("OriginalUpAxisSign", 1);
    unitScaleFactor = build.Number("UnitScaleFactor", 1.0);
    originalUnitScaleFactor = build.Number("OriginalUnitScaleFactor", 1.0);
    ambientColor = build.Declare("Color", "AmbientColor", FbxValueKind::kVector, FbxVec3());
    defaultCamera = build.Declare("KString", "DefaultCamera", FbxValueKind::kKString,
                                  FbxCharString(kDefaultCameraName));
    timeMode = build.Enum("TimeMode", kDefaultTimeMode, kTimeModeTexts);
    timeProtocol = build.Enum("TimeProtocol", kDefaultProtocol, kTimeProtocolTexts);
    snapOnFrameMode = build.Enum("SnapOnFrameMode", 0, kSnapTexts);
    timeSpanStart = build.Declare("Time", "TimeSpanStart", FbxValueKind::kTime, FbxTimeValue());
    timeSpanStop =
        build.Declare("Time", "TimeSpanStop", FbxValueKind::kTime, FbxTimeValue(kOneSecond));
    // The same -1 that CustomFrameRate returns when the mode is not Custom.
    customFrameRate = build.Number("CustomFrameRate", -1.0);
    // The markers' compound only: no value, no flag.
    bool created = false;
    timeMarker = FbxDeclareProperty(this, "Compound", "TimeMarker", created);
    // -1 means that no marker is current.
    currentTimeMarker = build.Integer("CurrentTimeMarker", -1);
}

// Relies on the property handles being set, since both branches write through them. The axis
// member and the count get their starting values before the source is looked at, so a source of
// another class leaves the preset convention and an uncounted marker list.
bool FbxGlobalSettings::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    axis_ = FbxAxisConvention(FbxAxisPreset::YUpRightHandedDefault);
    markerCount_ = 0;
    if (cloneSource == nullptr) {
        // Properties just built hold their class defaults already.
        RestoreMemberDefaults();
        return result;
    }
    auto* source = dynamic_cast<FbxGlobalSettings*>(cloneSource);
    if (source == nullptr) return result;
    axis_ = source->axis_;
    const int current = source->CurrentTimeMarker();
    if (current >= -1 && current <= TimeMarkerCount() - 1) WriteInteger(currentTimeMarker, current);
    // Counting comes before the loop because TimeMarkerAt is const and checks against the source's
    // cached count; with that cache still 0 it would refuse index 0.
    const int count = source->TimeMarkerCount();
    for (int i = 0; i < count; ++i) {
        StoreTimeMarker(markerCount_, source->TimeMarkerAt(i), nullptr, true);
    }
    return result;
}

FbxObject& FbxGlobalSettings::CopyFromPeer(const FbxObject& other) {
    // The static_cast below depends on this test; an object of another class leaves this one
    // unchanged.
    if (!IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    // Markers are counted through the cache, which the other keeps.
    auto& peer = const_cast<FbxGlobalSettings&>(static_cast<const FbxGlobalSettings&>(other));
    axis_ = peer.axis_;
    StoreAmbientColor(peer.AmbientColor());
    const FbxCharString camera = peer.DefaultCamera();
    (void)StoreDefaultCamera(camera.Text());
    // Reads the raw value and settles it in steps: the peer's own mode, then the process-wide one,
    // then the table's default. With 0 in the peer and 11 process-wide, 11 is stored, so a later
    // change of the process-wide mode does not alter the copy.
    int mode = ReadInteger(peer.timeMode);
    if (mode == kDefaultTimeMode) mode = ProcessTimeMode();
    if (mode == kDefaultTimeMode) mode = FbxTimeModeTable::kDefaultMode;
    StoreTimeMode(mode);
    StoreTimelineSpan(peer.TimelineSpan());
    // The getter answers -1 unless the peer's mode resolves to Custom. A peer holding 48 while in
    // mode 6 therefore hands over -1.
    StoreCustomFrameRate(peer.CustomFrameRate());
    // Clearing sets the count to 0, so the appended markers are named from "0" again. It also sets
    // the current marker to -1, which is why that one is written last.
    ClearTimeMarkers();
    const int count = peer.TimeMarkerCount();
    for (int i = 0; i < count; ++i) AppendTimeMarker(peer.TimeMarkerAt(i));
    const int current = peer.CurrentTimeMarker();
    // The bound is this object's own count, so the markers must be in place first. With three
    // markers, -1 to 2 are taken; anything else leaves the -1 set by the clearing.
    if (current >= -1 && current <= TimeMarkerCount() - 1) WriteInteger(currentTimeMarker, current);
    return *this;
}

// ---- Axes and units. ----

void FbxGlobalSettings::StoreAxisConvention(const FbxAxisConvention& convention) {
    axis_ = convention;
    // Without the push, the next AxisConvention call would rebuild the member from the old
    // property values and lose the new convention.
    PushAxisConvention();
}

// Not const: the properties take precedence, so a value written straight into one of them shows up
// here and replaces the member.
FbxAxisConvention FbxGlobalSettings::AxisConvention() {
    PullAxisConvention();
    return axis_;
}

void FbxGlobalSettings::PushAxisConvention() {
    WriteInteger(upAxis, axis_.UpAxis());
    WriteInteger(upAxisSign, axis_.UpSign());
    WriteInteger(frontAxis, axis_.FrontAxis());
    WriteInteger(frontAxisSign, axis_.FrontSign());
    WriteInteger(coordAxis, axis_.CoordAxis());
    WriteInteger(coordAxisSign, axis_.CoordSign());
}

void FbxGlobalSettings::PullAxisConvention() {
    axis_ = FbxAxisConvention::FromAxes(ReadInteger(upAxis), ReadInteger(upAxisSign),
                                        ReadInteger(frontAxis), ReadInteger(frontAxisSign),
                                        ReadInteger(coordAxis), ReadInteger(coordAxisSign));
}

void FbxGlobalSettings::StoreOriginalUpAxis(const FbxAxisConvention& convention) {
    WriteInteger(originalUpAxis, convention.UpAxis());
    WriteInteger(originalUpAxisSign, convention.UpSign());
}

// The default -1 and a stray value such as 3 both read as -1.
int FbxGlobalSettings::OriginalUpAxis() const {
    const int axis = ReadInteger(originalUpAxis);
    return axis >= 0 && axis <= 2 ? axis : -1;
}

void FbxGlobalSettings::StoreSystemUnit(const FbxUnitScale& unit) {
    WriteNumber(unitScaleFactor, unit.ScaleFactor());
}

FbxUnitScale FbxGlobalSettings::SystemUnit() const {
    return FbxUnitScale(ReadNumber(unitScaleFactor), 1.0);
}

void FbxGlobalSettings::StoreOriginalSystemUnit(const FbxUnitScale& unit) {
    WriteNumber(originalUnitScaleFactor, unit.ScaleFactor());
}

FbxUnitScale FbxGlobalSettings::OriginalSystemUnit() const {
    return FbxUnitScale(ReadNumber(originalUnitScaleFactor), 1.0);
}

// ---- Display. ----

void FbxGlobalSettings::StoreAmbientColor(const FbxRgba& color) {
    const FbxVec3 rgb(color.Red(), color.Green(), color.Blue());
    (void)ambientColor.WriteValue(&rgb, FbxValueKind::kVector, true);
}

FbxRgba FbxGlobalSettings::AmbientColor() const {
    FbxVec3 rgb;
    if (!ambientColor.ReadValue(&rgb, FbxValueKind::kVector)) rgb = FbxVec3();
    return FbxRgba::FromVec3Clamped(rgb[0], rgb[1], rgb[2], 1.0);
}

bool FbxGlobalSettings::StoreDefaultCamera(const char* name) {
    // Null is turned away before a string is built from it, and the stored name stays as it was.
    if (name == nullptr) return false;
    const FbxCharString text(name);
    (void)defaultCamera.WriteValue(&text, FbxValueKind::kKString, true);
    return true;
}

FbxCharString FbxGlobalSettings::DefaultCamera() const {
    FbxCharString text;
    if (!defaultCamera.ReadValue(&text, FbxValueKind::kKString)) return FbxCharString();
    return text;
}

// ---- Time. ----

void FbxGlobalSettings::StoreTimeMode(int mode) { WriteInteger(timeMode, mode); }

// Can still return 0, when both the property and the process-wide mode are "Default". TimeMode
// replaces that 0; CustomFrameRate only compares the result with Custom.
int FbxGlobalSettings::ResolvedTimeMode() const {
    const int mode = ReadInteger(timeMode);
    return mode == kDefaultTimeMode ? ProcessTimeMode() : mode;
}

int FbxGlobalSettings::TimeMode() const {
    const int mode = ResolvedTimeMode();
    return mode == kDefaultTimeMode ? FbxTimeModeTable::kDefaultMode : mode;
}

void FbxGlobalSettings::StoreTimeProtocol(int protocol) { WriteInteger(timeProtocol, protocol); }

int FbxGlobalSettings::TimeProtocol() const {
    int protocol = ReadInteger(timeProtocol);
    // Two fallbacks in turn: a stored 2 asks the process-wide protocol, and if that is 2 as well
    // the answer is frame count. A stored 0 or 1 is returned as it is.
    if (protocol == kDefaultProtocol) protocol = ProcessTimeProtocol();
    return protocol == kDefaultProtocol ? FbxTimeModeTable::kProtocolFrameCount : protocol;
}

void FbxGlobalSettings::StoreSnapOnFrameMode(int mode) { WriteInteger(snapOnFrameMode, mode); }

int FbxGlobalSettings::SnapOnFrameMode() const { return ReadInteger(snapOnFrameMode); }

void FbxGlobalSettings::StoreTimelineSpan(const FbxTimeRange& span) {
    const FbxTimeValue start = span.Start();
    const FbxTimeValue stop = span.Stop();
    (void)timeSpanStart.WriteValue(&start, FbxValueKind::kTime, true);
    (void)timeSpanStop.WriteValue(&stop, FbxValueKind::kTime, true);
}

FbxTimeRange FbxGlobalSettings::TimelineSpan() const {
    return FbxTimeRange(ReadTime(timeSpanStart), ReadTime(timeSpanStop));
}

void FbxGlobalSettings::StoreCustomFrameRate(double rate) { WriteNumber(customFrameRate, rate); }

double FbxGlobalSettings::CustomFrameRate() const {
    // Tests the resolved mode, so a property left at "Default" also yields the stored rate while
    // the process-wide mode is Custom.
    return ResolvedTimeMode() == kCustomTimeMode ? ReadNumber(customFrameRate) : -1.0;
}

// ---- Time markers. ----

FbxCharString FbxGlobalSettings::MarkerText(const FbxTimeMarker& marker) {
    // The longest suffix, "|-9223372036854775808|1", takes 23 characters and the ending null, so
    // 64 bytes suffice. The name is joined afterwards and its length does not matter here.
    char numbers[64];
    (void)platform::FormatText(numbers, sizeof numbers, "|%lld|%d",
                               static_cast<long long>(marker.time.Ticks()), marker.loop ? 1 : 0);
    return marker.name + numbers;
}

// Works from the end: "a|b|100|1" first gives loop 1 and the rest "a|b|100", then ticks 100 and
// the name "a|b". The marker is written only once both bars are found, so a false return leaves it
// untouched.
bool FbxGlobalSettings::ParseMarkerText(const FbxCharString& text, FbxTimeMarker& marker) {
    // The shortest text MarkerText can produce, for an empty name, is "|0|0" with four characters.
    if (text.Length() <= 3) return false;
    const int loopBar = text.FindLastChar('|');
    if (loopBar < 0) return false;
    // Only the number 1 means looping; other numbers, or no number at all, read as false.
    const bool loop = std::strtol(text.TextAt(loopBar + 1), nullptr, 10) == 1;
    const FbxCharString rest = text.Head(loopBar);
    const int timeBar = rest.FindLastChar('|');
    if (timeBar < 0) return false;
    marker.time = FbxTimeValue(TruncatedTicks(rest.TextAt(timeBar + 1)));
    marker.loop = loop;
    marker.name = rest.Head(timeBar);
    return true;
}

int FbxGlobalSettings::TimeMarkerCount() {
    // 0 doubles as "not counted", so an empty list is walked again at each call, while any other
    // count is trusted without a look at the children.
    if (markerCount_ == 0) {
        int count = 0;
        for (FbxPropertyRef child = timeMarker.FirstChild(); child.IsUsable();
             child = child.NextSibling()) {
            ++count;
        }
        markerCount_ = count;
    }
    return markerCount_;
}

// Being const, it cannot fill the cache: call TimeMarkerCount first on an object whose markers
// have not been counted, or each index is out of range.
FbxTimeMarker FbxGlobalSettings::TimeMarkerAt(int index, FbxResult* result) const {
    if (result != nullptr) result->Reset();
    if (!timeMarker.IsUsable()) {
        SetCode(result, FbxResult::kUnknownError);
        return {};
    }
    if (index < 0 || index >= markerCount_) {
        SetCode(result, FbxResult::kIndexOutOfRange);
        return {};
    }
    // Children are found by the decimal text of their index, not by their position among the
    // siblings.
    const FbxPropertyRef child = timeMarker.ChildByName(FbxCharString::FromInt(index).Text(), true);
    if (!child.IsUsable()) return {};
    FbxCharString text;
    // An unreadable value becomes an empty text, which ParseMarkerText rejects as too short, so it
    // ends in the same error as a malformed one.
    if (!child.ReadValue(&text, FbxValueKind::kKString)) text = FbxCharString();
    FbxTimeMarker marker;
    if (!ParseMarkerText(text, marker)) {
        SetCode(result, FbxResult::kUnknownError);
        return {};
    }
    return marker;
}

// Shared by append and overwrite. Overwriting needs an index below the cached count and an
// existing child; appending may create the child.
void FbxGlobalSettings::StoreTimeMarker(int index, const FbxTimeMarker& marker,
                                        FbxResult* result, bool append) {
    if (result != nullptr) result->Reset();
    if (!timeMarker.IsUsable()) {
        SetCode(result, FbxResult::kUnknownError);
        return;
    }
    if (index < 0 || (!append && index >= markerCount_)) {
        SetCode(result, FbxResult::kIndexOutOfRange);
        return;
    }
    const FbxCharString text = MarkerText(marker);
    // Appending ignores the caller's index beyond the check for a negative one; the cached count
    // decides the name, so with two markers the new child is "2".
    if (append) index = markerCount_;
    const FbxCharString childName = FbxCharString::FromInt(index);
    FbxPropertyRef child = timeMarker.ChildByName(childName.Text(), true);
    if (!child.IsUsable()) {
        if (!append) {
            SetCode(result, FbxResult::kUnknownError);
            return;
        }
        bool created = false;
        child = FbxDeclareChildProperty(timeMarker, "KString", childName.Text(), created);
        if (!child.IsUsable()) {
            SetCode(result, FbxResult::kUnknownError);
            return;
        }
        // Raised only after the child was really created, so a failed declaration does not leave
        // the count ahead of the children.
        ++markerCount_;
    }
    (void)child.WriteValue(&text, FbxValueKind::kKString, true);
}

void FbxGlobalSettings::AppendTimeMarker(const FbxTimeMarker& marker, FbxResult* result) {
    StoreTimeMarker(markerCount_, marker, result, true);
}

void FbxGlobalSettings::OverwriteTimeMarker(int index, const FbxTimeMarker& marker,
                                            FbxResult* result) {
    StoreTimeMarker(index, marker, result, false);
}

bool FbxGlobalSettings::StoreCurrentTimeMarker(int index, FbxResult* result) {
    if (result != nullptr) result->Reset();
    // Uses TimeMarkerCount rather than the bare cache, so uncounted markers are counted first.
    // With no markers the upper bound is -1, and -1 is the only index accepted.
    if (index < -1 || index > TimeMarkerCount() - 1) {
        SetCode(result, FbxResult::kIndexOutOfRange);
        return false;
    }
    WriteInteger(currentTimeMarker, index);
    return true;
}

int FbxGlobalSettings::CurrentTimeMarker() const { return ReadInteger(currentTimeMarker); }

void FbxGlobalSettings::ClearTimeMarkers() {
    (void)timeMarker.RemoveChildren();
    // The cache must drop to 0 along with the children, or the next append would take its name
    // from the old count. The -1 stored next passes the range check whatever the count is.
    markerCount_ = 0;
    (void)StoreCurrentTimeMarker(-1);
}

void FbxGlobalSettings::RestoreDefaults() {
    // The reset comes first: the push that follows writes the axis member over the six axis
    // properties, and a later reset would undo it.
    ResetPropertiesToClassDefaults();
    RestoreMemberDefaults();
}

// Also run by InitStorage for a new object without a source, where the axis member has just been
// given its preset.
void FbxGlobalSettings::RestoreMemberDefaults() {
    PushAxisConvention();
    WriteInteger(currentTimeMarker, -1);
    ClearTimeMarkers();
}

}  // namespace rezida
