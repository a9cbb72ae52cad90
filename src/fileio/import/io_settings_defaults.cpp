// The default import and export trees every new settings object starts
// with, as tables of rows in creation order.
#include <cstring>
#include <new>
#include <type_traits>
#include <iterator>

#include "fileio/import/io_settings.h"
#include "foundation/memory/memory_hooks.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"

namespace rezida {

namespace {

using D = FbxOptionDefault;
using S = FbxIOSettings;

constexpr std::uint32_t H = S::kHidden;
constexpr std::uint32_t N = S::kNotSaved;
constexpr std::uint32_t Dis = S::kDisabled;

constexpr const char* kLanguageItems[] = {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS", nullptr};
constexpr const char* kMergeModeItems[] = {"Add", "Add and update animation", "Update animation",
                                           nullptr};
constexpr const char* kSamplingItems[] = {"Scene", "File", "Custom", nullptr};
// The display names of FbxUnitScale::StandardUnits, in their order.
constexpr const char* kUnitItems[] = {"Millimeters", "Centimeters", "Decimeters",
                                      "Meters",      "Kilometers",  "Inches",
                                      "Feet",        "Yards",       "Miles",
                                      nullptr};

// Only the path of the update-check address is fixed; nothing in this
// program fetches it.
constexpr const char* kPluginVersionsUrl =
    "https://updates.example.com/us/fbx/versions/fbxversion.xml";

constexpr FbxOptionRow Group(const char* parent, const char* name, const char* label,
                             std::uint32_t flags = 0) {
    return FbxHashedRow({parent, name, "KString", label, D::None(), flags, true});
}

constexpr FbxOptionRow Option(const char* parent, const char* name, const char* type,
                              const char* label, FbxOptionDefault value, std::uint32_t flags = 0,
                              const char* const* items = nullptr) {
    return FbxHashedRow({parent, name, type, label, value, flags, false, items});
}

constexpr FbxOptionRow Ranged(const char* parent, const char* name, const char* label,
                              double value, double minimum, double maximum) {
    return FbxHashedRow({parent, name, "Number", label, D::Real(value), 0, false, nullptr, true,
                         minimum, maximum});
}

// ---- Import ----

constexpr FbxOptionRow kImportGroups[] = {
    Group(nullptr, "Import", "Import", S::kTopLevel),
    Group("Import", "FirstTimeRunNotice", "Welcome!", N | S::kStoredSaved),
    Option("Import|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "FirstTimeRunNotice",
           D::Text("*** Welcome! ***")),
    Group("Import", "PlugInGrp", "Plugin Information", H),
    Group("Import", "PresetsGrp", "Presets", S::kStoredSavedAlt),
    Option("Import|PresetsGrp", "Presets", "Presets", "Current Preset", D::None()),
    Group("Import", "StatisticsGrp", "Statistics", S::kStoredSaved),
    Option("Import|StatisticsGrp", "Statistics", "Statistics", "Statistics", D::None()),
    Group("Import", "IncludeGrp", "Include", S::kStoredSaved),
    Option("Import|IncludeGrp", "MergeMode", "Enum", "File content", D::Int(1), 0,
           kMergeModeItems),
    Option("Import|IncludeGrp", "MergeModeDescription", "TextLine", "MergeModeDescription",
           D::Text("---"), N),
    Option("Import|IncludeGrp", "OneClickMerge", "Bool", "One Click Merge", D::Bool(false), H | N),
    Option("Import|IncludeGrp", "OneClickMergeTexture", "Bool", "One Click Merge for Texture only",
           D::Bool(false), H | N),
    Group("Import|IncludeGrp", "Geometry", "Geometry"),
    Option("Import|IncludeGrp", "Animation", "Bool", "Animation", D::Bool(true), S::kBoolGroup),
    Group("Import|IncludeGrp|Animation", "ExtraGrp", "Extra Options"),
    Group("Import|IncludeGrp", "CameraGrp", "Cameras"),
    Group("Import|IncludeGrp", "LightGrp", "Lights"),
    Group("Import|IncludeGrp", "EmbedTexture", "Embed Media", H | N),
    Option("Import|IncludeGrp|EmbedTexture", "ExtractFolder", "KString", "Extract Folder",
           D::Text("")),
    Option("Import|IncludeGrp|Animation", "Deformation", "Bool", "Deformations", D::Bool(true),
           S::kBoolGroup),
    Group("Import", "AdvOptGrp", "Advanced Options"),
    Group("Import", "FBXExtentionsSDK", "FBX Extensions SDK", H),
    Option("Import|FBXExtentionsSDK", "FBXExtentionsSDKWarning", "Warning",
           "FBX Extensions SDK Warning", D::Text("Add your custom properties here.")),
    Group("Import|AdvOptGrp", "UnitsGrp", "Units"),
    Group("Import|AdvOptGrp", "AxisConvGrp", "Axis Conversion", H | N),
    Group("Import|AdvOptGrp", "UI", "UI"),
    Group("Import|AdvOptGrp", "Cache", "Cache", H | N),
};

constexpr FbxOptionRow kImportOptions[] = {
    Option("Import|PlugInGrp", "PlugInUIWidth", "Integer", "Plugin UI Width", D::Int(500), H),
    Option("Import|PlugInGrp", "PlugInUIHeight", "Integer", "Plugin UI Height", D::Int(500), H),
    Option("Import|PlugInGrp", "PlugInUIXpos", "Integer", "Plugin UI X Position", D::Int(100), H),
    Option("Import|PlugInGrp", "PlugInUIYpos", "Integer", "Plugin UI Y Position", D::Int(100), H),
    Option("Import|PlugInGrp", "PresetSelected", "KString", "Preset Selected", D::Text(""), H),
    Option("Import|PlugInGrp", "UILIndex", "Enum", "UI language", D::Int(0), H, kLanguageItems),
    Option("Import|PlugInGrp", "PluginProductFamily", "KString", "Plugin product family",
           D::Text("")),

    Option("Import|AdvOptGrp|UnitsGrp", "ScaleConversion", "Bool", "Use Scale Conversion",
           D::Bool(true), H | N),
    Option("Import|AdvOptGrp|UnitsGrp", "TotalUnitsScale", "TextLine", "Total Units Scale",
           D::None()),
    Option("Import|AdvOptGrp|UnitsGrp", "DynamicScaleConversion", "Bool", "Automatic",
           D::Bool(true), S::kStoredOnly),
    Option("Import|AdvOptGrp|UnitsGrp", "UnitsSelector", "Enum", "File units converted to",
           D::Int(0), Dis, kUnitItems),
    Option("Import|AdvOptGrp|UnitsGrp", "MasterScale", "Number", "Additional Scale Factor",
           D::Real(1.0), H | N),
    Option("Import|AdvOptGrp|UnitsGrp", "UnitsScale", "Number", "Units Conversion Factor",
           D::Real(1.0), H | N),

    Group("Import|IncludeGrp|Animation", "SamplingPanel", "Sampling Rate", H | N),
    Option("Import|IncludeGrp|Animation|SamplingPanel", "SamplingRateSelector", "Enum",
           "Use sampling rate from", D::Int(0), 0, kSamplingItems),
    Option("Import|IncludeGrp|Animation|SamplingPanel", "CurveFilterSamplingRate", "Number",
           "Convert Animation Curves At: (fps)", D::Real(30.0)),
    Option("Import|IncludeGrp|Animation", "CurveFilter", "Bool", "Curve Filters", D::Bool(false),
           H | S::kBoolGroup),

    Option("Import|IncludeGrp|Animation|ExtraGrp", "Take", "Enum", "Animation Take", D::Int(-1)),
    Option("Import|IncludeGrp|Animation|ExtraGrp", "KeepFrameRate", "Bool", "Keep file frame",
           D::Bool(false), H | N),
    Option("Import|IncludeGrp|Animation|ExtraGrp", "TimeLine", "Bool", "Fill Timeline",
           D::Bool(false)),
    Option("Import|IncludeGrp|Animation|ExtraGrp", "TimeLineSpan", "Bool", "Fill Timeline Span",
           D::Bool(false), H | N),
    Option("Import|IncludeGrp|Animation|ExtraGrp", "BakeAnimationLayers", "Bool",
           "Bake Animation Layers", D::Bool(true)),
    Option("Import|IncludeGrp|Animation|ExtraGrp", "Markers", "Bool", "Optical Markers",
           D::Bool(false)),

    Option("Import|IncludeGrp|CameraGrp", "Camera", "Bool", "Cameras", D::Bool(true)),
    Option("Import|IncludeGrp|LightGrp", "Light", "Bool", "Lights", D::Bool(true)),

    Option("Import|AdvOptGrp|UI", "ShowWarningsManager", "Bool", "Show Warning Manager",
           D::Bool(true)),
    Option("Import|AdvOptGrp|UI", "GenerateLogData", "Bool", "Generate Log Data", D::Bool(true)),
    Option("Import|AdvOptGrp|UI", "PluginVersionsURL", "KString", "Plugin Versions URL",
           D::Text(kPluginVersionsUrl), H),
    Option("Import|AdvOptGrp|UI", "ShowUIMode", "Bool", "Show UI", D::Bool(true), H | N),

    Option("Import|IncludeGrp|Animation|Deformation", "Skins", "Bool", "Skins", D::Bool(true)),
    Option("Import|IncludeGrp|Animation|Deformation", "UseMatrixFromPose", "Bool",
           "Use Matrix From Pose", D::Bool(false), H | N),

    Option("Import|AdvOptGrp|AxisConvGrp", "AxisConversion", "Bool", "Axis Conversion",
           D::Bool(true)),
    Option("Import|AdvOptGrp|AxisConvGrp", "AutoAxis", "Bool", "Auto Axis Conversion",
           D::Bool(true), H | N),

    Option("Import|AdvOptGrp|Cache", "CacheSize", "Integer", "Cache size", D::Int(8), H | N),
};

// ---- Export ----

constexpr FbxOptionRow kExportGroups[] = {
    Group(nullptr, "Export", "Export", S::kTopLevel),
    Group("Export", "FirstTimeRunNotice", "Welcome!", N | S::kStoredSaved),
    Option("Export|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "FirstTimeRunNotice",
           D::Text("*** Welcome! ***")),
    Group("Export", "PlugInGrp", "Plugin Information", H),
    Group("Export", "PresetsGrp", "Presets", S::kStoredSavedAlt),
    Option("Export|PresetsGrp", "Presets", "Presets", "Current Preset", D::None()),
    Group("Export", "StatisticsGrp", "Statistics", S::kStoredSaved | H),
    Option("Export|StatisticsGrp", "Statistics", "Statistics", "Statistics", D::None()),
    Group("Export", "IncludeGrp", "Include", S::kStoredSaved),
    Group("Export|IncludeGrp", "Geometry", "Geometry"),
    Option("Export|IncludeGrp", "Animation", "Bool", "Animation", D::Bool(true), S::kBoolGroup),
    Group("Export|IncludeGrp|Animation", "ExtraGrp", "Extra Options"),
    Group("Export|IncludeGrp", "CameraGrp", "Cameras"),
    Group("Export|IncludeGrp", "LightGrp", "Lights"),
    Group("Export|IncludeGrp", "EmbedTextureGrp", "Embed Media"),
    Option("Export|IncludeGrp|Animation", "BakeComplexAnimation", "Bool", "Bake Animation",
           D::Bool(false), S::kBoolGroup),
    Group("Export", "AdvOptGrp", "Advanced Options"),
    Group("Export", "FBXExtentionsSDK", "FBX Extensions SDK", H),
    Option("Export|FBXExtentionsSDK", "FBXExtentionsSDKWarning", "Warning",
           "FBX Extensions SDK Warning", D::Text("Add your custom properties here.")),
    Group("Export|AdvOptGrp", "UnitsGrp", "Units"),
    Group("Export|AdvOptGrp", "AxisConvGrp", "Axis Conversion"),
    Group("Export|AdvOptGrp", "UI", "UI"),
    Option("Export|IncludeGrp|Animation", "Deformation", "Bool", "Deformations", D::Bool(true),
           S::kBoolGroup),
    Group("Export|AdvOptGrp", "Cache", "Cache", H | N),
};

constexpr const char* kBake = "Export|IncludeGrp|Animation|BakeComplexAnimation";
constexpr const char* kKeyReducer =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed";

constexpr FbxOptionRow kExportOptions[] = {
    Option("Export|PlugInGrp", "PlugInUIWidth", "Integer", "Plugin UI Width", D::Int(500), H),
    Option("Export|PlugInGrp", "PlugInUIHeight", "Integer", "Plugin UI Height", D::Int(500), H),
    Option("Export|PlugInGrp", "PlugInUIXpos", "Integer", "Plugin UI X Position", D::Int(100), H),
    Option("Export|PlugInGrp", "PlugInUIYpos", "Integer", "Plugin UI Y Position", D::Int(100), H),
    Option("Export|PlugInGrp", "UILIndex", "Enum", "UI language", D::Int(0), H, kLanguageItems),
    Option("Export|PlugInGrp", "PluginProductFamily", "KString", "Plugin product family",
           D::Text("")),
    Option("Export|PlugInGrp", "PresetSelected", "KString", "Preset Selected", D::Text(""), H),
    Option("Export|PlugInGrp", "UseTmpFilePeripheral", "Bool", "Use Offload Peripheral",
           D::Bool(false), H | N),

    Option("Export|AdvOptGrp|UnitsGrp", "TotalUnitsScale", "TextLine", "Total Units Scale",
           D::None()),
    Option("Export|AdvOptGrp|UnitsGrp", "DynamicScaleConversion", "Bool", "Automatic",
           D::Bool(true), S::kStoredOnly),
    Option("Export|AdvOptGrp|UnitsGrp", "UnitsSelector", "Enum", "Scene units converted to",
           D::Int(0), Dis),
    Option("Export|AdvOptGrp|UnitsGrp", "UnitsScale", "Number", "Unit Scale Factor", D::Real(1.0),
           H | N),
    Option("Export|AdvOptGrp|UnitsGrp", "MasterScale", "Number", "Additional Scale Factor",
           D::Real(1.0), H | N),

    Option(kBake, "BakeFrameStart", "Integer", "Start", D::Int(1)),
    Option(kBake, "BakeFrameEnd", "Integer", "End", D::Int(200)),
    Option(kBake, "BakeFrameStep", "Integer", "Step", D::Int(1)),
    Option(kBake, "ResampleAnimationCurves", "Bool", "Resample All", D::Bool(false)),
    Option(kBake, "BakeFrameStartNoReset", "Bool", "Bake Frame Start No Reset", D::Bool(false),
           H | N),
    Option(kBake, "BakeFrameEndNoReset", "Bool", "Bake Frame End No Reset", D::Bool(false), H | N),
    Option(kBake, "BakeFrameStepNoReset", "Bool", "Bake Frame Step No Reset", D::Bool(false),
           H | N),
    Option("Export|IncludeGrp|Animation", "CurveFilter", "Bool", "Curve Filters", D::Bool(false),
           S::kBoolGroup),
    Option("Export|IncludeGrp|Animation|CurveFilter", "CurveFilterApplyCstKeyRed", "Bool",
           "Constant Key Reducer", D::Bool(false), S::kBoolGroup),
    Option(kKeyReducer, "CurveFilterSamplingRate", "Number", "Resampling Rate (fps)",
           D::Real(30.0), H | N),
    Ranged(kKeyReducer, "CurveFilterCstKeyRedTPrec", "Translation Precision", 0.00009, 0.0, 1.0),
    Ranged(kKeyReducer, "CurveFilterCstKeyRedRPrec", "Rotation Precision", 0.009, 0.0, 1.0),
    Ranged(kKeyReducer, "CurveFilterCstKeyRedSPrec", "Scaling Precision", 0.004, 0.0, 1.0),
    Ranged(kKeyReducer, "CurveFilterCstKeyRedOPrec", "Other Precision", 0.009, 0.0, 1.0),
    Option(kKeyReducer, "AutoTangentsOnly", "Bool", "Auto tangents only", D::Bool(true)),

    Option("Export|IncludeGrp|Animation|ExtraGrp", "UseSceneName", "Bool", "Use scene name",
           D::Bool(false)),
    Option("Export|IncludeGrp|Animation|ExtraGrp", "RemoveSingleKey", "Bool", "Remove single key",
           D::Bool(false)),

    Option("Export|IncludeGrp", "BindPose", "Bool", "Bind Pose", D::Bool(true), H),
    Option("Export|IncludeGrp", "PivotToNulls", "Bool", "Pivot To Null", D::Bool(false), H),

    Option("Export|IncludeGrp|EmbedTextureGrp", "EmbedTexture", "Bool", "Embed Media",
           D::Bool(false)),
    Option("Export|IncludeGrp|CameraGrp", "Camera", "Bool", "Cameras", D::Bool(true)),
    Option("Export|IncludeGrp|LightGrp", "Light", "Bool", "Lights", D::Bool(true)),

    Option("Export|IncludeGrp|Animation|Deformation", "Skins", "Bool", "Skins", D::Bool(true)),

    Option("Export|AdvOptGrp|UI", "ShowWarningsManager", "Bool", "Show Warning Manager",
           D::Bool(true)),
    Option("Export|AdvOptGrp|UI", "GenerateLogData", "Bool", "Generate Log Data", D::Bool(true)),
    Option("Export|AdvOptGrp|UI", "PluginVersionsURL", "KString", "Plugin Versions URL",
           D::Text(kPluginVersionsUrl), H),
    Option("Export|AdvOptGrp|UI", "ShowUIMode", "Bool", "Show UI", D::Bool(true), H | N),

    Option("Export|AdvOptGrp|Cache", "CacheSize", "Integer", "Cache size", D::Int(8), H | N),
};

// The file-format step: the group the registered readers and writers fill.
constexpr FbxOptionRow kImportFileFormat[] = {
    Group("Import|AdvOptGrp", "FileFormat", "File Format", H | N)};
constexpr FbxOptionRow kExportFileFormat[] = {
    Group("Export|AdvOptGrp", "FileFormat", "File Format", H | N)};

}  // namespace

namespace {

// Whether `path` names the child `name` of the option at `parentPath` (a
// null parent path standing for the root).
bool IsPathOf(const char* path, const char* parentPath, const char* name) {
    if (parentPath != nullptr) {
        const std::size_t length = std::strlen(parentPath);
        if (std::strncmp(path, parentPath, length) != 0 || path[length] != '|') return false;
        path += length + 1;
    }
    return std::strcmp(path, name) == 0;
}

std::uint32_t ChildPathHash(std::uint32_t parentHash, bool root, const char* name) {
    return FbxOptionPathHash(
        root ? kFbxOptionPathHashStart : FbxOptionPathHash(parentHash, "|"), name);
}

}  // namespace

namespace {

// Whether the option `id` of a store without parent stands at `path`: its
// name and those of its parents up to the root are the levels of the path
// (a null path: whatever the names, every level up to the root is still
// there). Options can be removed (and a removed option's children stay
// behind, cut off from the root); the ids of removed options are never given
// again, and a parent is made before its children, so the ids fall to the
// root's.
bool StandsAt(const FbxPropertyStore* store, std::int32_t id, const char* path) {
    if (store == nullptr || store->Parent() != nullptr || id <= 0) return false;
    if (path == nullptr) {
        for (; id != 0;) {
            const FbxPropertyRecord* record = store->FindOwnRecord(id);
            if (record == nullptr || record->parentId >= id) return false;
            id = record->parentId;
        }
        return true;
    }
    const char* end = path + std::strlen(path);
    for (;;) {
        const FbxPropertyRecord* record = store->FindOwnRecord(id);
        if (record == nullptr || record->parentId >= id || record->definition == nullptr) {
            return false;
        }
        const char* level = end;
        while (level > path && level[-1] != '|') --level;
        const char* name = record->definition->Name().Text();
        const std::size_t length = static_cast<std::size_t>(end - level);
        if (std::strlen(name) != length || std::memcmp(name, level, length) != 0) return false;
        id = record->parentId;
        if (id == 0 || level == path) return id == 0 && level == path;
        end = level - 1;
    }
}

}  // namespace

// The groups and options the row tables of one settings object made, by the
// hash of their path: the parent of most rows is a row made a little before,
// found here instead of level by level from the root, and so are the options
// the importer and the readers read and write by path. Each call that makes
// rows is a run of its own: what one run vouches for (that an option it made
// holds only children of its rows) says nothing of the next, as anything may
// have added options between them.
class FbxIOSettings::MadeRows {
public:
    // The option, by its id in the settings object's own store.
    struct Made {
        std::uint32_t hash;
        // The run that made or found the option.
        std::uint32_t run;
        std::int32_t id;
        // Made by that run, so that its children are all rows of that run.
        bool fresh;
        // The row outlives the object (a constant table's).
        bool constant;
    };

    // Only the row of each slot starts set (null: a free slot); the rest of
    // a slot is written when it is taken.
    explicit MadeRows(FbxPropertyStore* store) noexcept : store_(store) {}

    FbxPropertyRef OptionOf(const Made& made) const { return {store_, made.id}; }
    // Whether the option is one of the object's own, the only ones kept.
    bool Holds(const FbxPropertyRef& option) const { return option.Store() == store_; }

    // The rows of a run are read only while it runs: a caller's table need
    // not outlive its call.
    void StartRun(bool constantRows) noexcept {
        types = FbxRowTypeCache();
        ++run_;
        running_ = true;
        constantRows_ = constantRows;
    }
    bool ConstantRows() const noexcept { return constantRows_; }
    void EndRun() noexcept { running_ = false; }
    std::uint32_t Run() const noexcept { return run_; }

    // The first entry for that path whose option stands there; null when
    // none. Nothing is removed along a run: what the running one made
    // stands where its row says.
    const Made* Find(const char* path, std::uint32_t hash) const {
        for (std::uint32_t at = hash & kMask;; at = (at + 1) & kMask) {
            const FbxOptionRow* row = rows_[at];
            if (row == nullptr) return nullptr;
            const Made& made = *SlotAt(at);
            if (made.hash != hash) continue;
            // The row of a finished run is read only when it outlives the
            // object; otherwise the names up the option's parents stand for
            // its path.
            const bool found =
                Running(made)    ? IsPathOf(path, row->parent, row->name)
                : made.constant ? IsPathOf(path, row->parent, row->name) &&
                                       StandsAt(store_, made.id, nullptr)
                                 : StandsAt(store_, made.id, path);
            if (found) return &made;
        }
    }
    // Whether a row of the running run made a child of that name below the
    // option at `parentPath` (null for the root); `hash` is the child's path
    // hash.
    bool HasChild(const char* parentPath, const char* name, std::uint32_t hash) const {
        for (std::uint32_t at = hash & kMask;; at = (at + 1) & kMask) {
            const FbxOptionRow* row = rows_[at];
            if (row == nullptr) return false;
            const Made& made = *SlotAt(at);
            if (made.hash != hash || !Running(made) || std::strcmp(row->name, name) != 0) continue;
            if (row->parent == nullptr || parentPath == nullptr) {
                if (row->parent == parentPath) return true;
            } else if (std::strcmp(row->parent, parentPath) == 0) {
                return true;
            }
        }
    }
    // False when full.
    bool Add(const FbxOptionRow* row, const Made& made) {
        if (count_ >= kSlots / 2) return false;
        std::uint32_t at = made.hash & kMask;
        while (rows_[at] != nullptr) at = (at + 1) & kMask;
        rows_[at] = row;
        ::new (bytes_ + at * sizeof(Made)) Made(made);
        ++count_;
        return true;
    }

    // Cleared when the table filled up: from then on no row's children are
    // vouched for, and no later row is found here.
    bool vouching = true;
    // The types the rows of the running run named.
    FbxRowTypeCache types;

private:
    // The default trees and the FBX reader's group hold about 160 rows.
    static constexpr std::uint32_t kSlots = 512;
    static constexpr std::uint32_t kMask = kSlots - 1;
    static_assert(std::is_trivially_destructible_v<Made>);

    const Made* SlotAt(std::uint32_t at) const {
        return std::launder(reinterpret_cast<const Made*>(bytes_ + at * sizeof(Made)));
    }
    bool Running(const Made& made) const { return running_ && made.run == run_; }

    FbxPropertyStore* store_;
    const FbxOptionRow* rows_[kSlots] = {};
    alignas(Made) unsigned char bytes_[kSlots * sizeof(Made)];
    std::uint32_t count_ = 0;
    std::uint32_t run_ = 0;
    bool running_ = false;
    bool constantRows_ = false;
};


FbxIOSettings::MadeRows* FbxIOSettings::StartRowRun(bool constantRows) {
    if (madeRows_ == nullptr) madeRows_ = FbxNew<MadeRows>(RootProperty().Store());
    if (madeRows_ != nullptr) madeRows_->StartRun(constantRows);
    return madeRows_;
}

void FbxIOSettings::FreeMadeRows() noexcept {
    FbxDelete(madeRows_);
    madeRows_ = nullptr;
}

FbxPropertyRef FbxIOSettings::MadeOption(const char* path) const {
    if (madeRows_ == nullptr) return {};
    // A name found at a path is the first child of that name, and a row
    // that met one already took it rather than making another: the option
    // of the first row of a path is the one a walk from the root finds.
    const MadeRows::Made* made =
        madeRows_->Find(path, FbxOptionPathHash(kFbxOptionPathHashStart, path));
    return made != nullptr ? madeRows_->OptionOf(*made) : FbxPropertyRef();
}

FbxPropertyRef FbxIOSettings::AddRow(const FbxOptionRow& row, const FbxPropertyRef* parent,
                                     const FbxValueType& type, std::int32_t kind, bool known,
                                     bool* made) {
    *made = false;
    if (parent == nullptr) {
        // A first-level group is made visible, savable and enabled whatever
        // the row says; only its other bits are set. Its children are
        // looked for by name whether it is new or not.
        const FbxPropertyRef group = AddRootGroup(row.name, type, row.label);
        const std::uint32_t extra = row.flags & ~(kHidden | kNotSaved | kDisabled);
        if (group.IsUsable() && extra != 0) group.ChangeFlag(extra, true);
        return group;
    }
    if (row.group) {
        return MakeChild(*parent, row.name, type, row.label, nullptr, 0, nullptr, nullptr,
                         row.flags | kGroup, known, made);
    }
    const FbxOptionDefault& value = row.value;
    // A text default is written as a string value: made only for those rows.
    FbxCharString text;
    const void* given = nullptr;
    switch (value.kind) {
        case FbxOptionDefault::kNone: break;
        case FbxOptionDefault::kBool: given = &value.boolean; break;
        case FbxOptionDefault::kInt: given = &value.integer; break;
        case FbxOptionDefault::kDouble: given = &value.real; break;
        case FbxOptionDefault::kText:
            text = value.text;
            given = &text;
            break;
    }
    return MakeChild(*parent, row.name, type, row.label, given, kind,
                     row.ranged ? &row.minimum : nullptr, row.ranged ? &row.maximum : nullptr,
                     row.flags, known, made);
}

void FbxIOSettings::AddRows(const FbxOptionRow* rows, int count) {
    MadeRows* madeRows = StartRowRun(false);
    AddRowsTo(rows, count, madeRows);
    if (madeRows != nullptr) madeRows->EndRun();
}

void FbxIOSettings::AddConstantRows(const FbxOptionRow* rows, int count) {
    MadeRows* madeRows = StartRowRun(true);
    AddRowsTo(rows, count, madeRows);
    if (madeRows != nullptr) madeRows->EndRun();
}

void FbxIOSettings::AddRowsTo(const FbxOptionRow* rows, int count, MadeRows* madeRows) {
    // Runs of rows share a parent path, and most rows lie below a row made
    // before them in the same run: the parent is looked up by path from the
    // root only when it is neither. A row makes only a child of its parent,
    // so the option a path names stays the same along the run.
    const char* lastPath = nullptr;
    std::uint32_t lastHash = 0;
    FbxPropertyRef lastParent;
    bool lastFresh = false;
    // Neighbouring rows mostly share a type too: its name is looked up when
    // it changes. A type with children of its own gives its options those
    // children, which rows of the same names would meet.
    const char* lastTypeName = nullptr;
    FbxValueType type;
    std::int32_t kind = 0;
    bool plainType = true;
    for (int i = 0; i < count; ++i) {
        const FbxOptionRow& row = rows[i];
        const bool sameType =
            i > 0 && (row.type == lastTypeName ||
                      (row.type != nullptr && lastTypeName != nullptr &&
                       std::strcmp(row.type, lastTypeName) == 0));
        if (!sameType) {
            type = madeRows != nullptr ? madeRows->types.Find(row.type) : TypeNamed(row.type);
            lastTypeName = row.type;
            kind = type.KindOf();
            const FbxPropertyStore* typeStore = type.Store();
            plainType = typeStore == nullptr ||
                        (typeStore->Parent() == nullptr && typeStore->IdLimit() <= 1);
        }
        const bool root = row.parent == nullptr;
        const bool sameParent =
            lastPath != nullptr && !root &&
            (lastPath == row.parent ||
             ((!row.hashed || row.parentHash == lastHash) && std::strcmp(lastPath, row.parent) == 0));
        if (!root && !sameParent) {
            lastPath = row.parent;
            lastHash = row.hashed ? row.parentHash
                                  : FbxOptionPathHash(kFbxOptionPathHashStart, row.parent);
            const MadeRows::Made* made =
                madeRows != nullptr ? madeRows->Find(row.parent, lastHash) : nullptr;
            lastParent = made != nullptr ? madeRows->OptionOf(*made) : OptionAt(row.parent);
            lastFresh = made != nullptr && made->fresh && made->run == madeRows->Run();
        }
        if (!root && !lastParent.IsUsable()) continue;
        const std::uint32_t hash =
            row.hashed ? row.pathHash : ChildPathHash(lastHash, root, row.name);
        // Below a parent this run made, the only children are rows of this
        // run, all of them known here.
        const bool known = root || !lastFresh || !madeRows->vouching ||
                           madeRows->HasChild(row.parent, row.name, hash);
        bool fresh = false;
        const FbxPropertyRef made = AddRow(row, root ? nullptr : &lastParent, type, kind, known,
                                          &fresh);
        if (!made.IsUsable()) continue;
        if (madeRows != nullptr && madeRows->vouching && madeRows->Holds(made)) {
            madeRows->vouching =
                madeRows->Add(&row, {hash, madeRows->Run(), made.Id(), fresh && plainType,
                                     madeRows->ConstantRows()});
        }
        if (row.items == nullptr) continue;
        if (madeRows != nullptr && madeRows->ConstantRows()) {
            // Items that outlive the object are referred to, not copied.
            made.AddConstantEnumValues(row.items);
            continue;
        }
        for (const char* const* item = row.items; *item != nullptr; ++item) {
            (void)made.AddEnumValue(*item);
        }
    }
}

void FbxIOSettings::FillDefaultOptions(FbxObjectManager* /*manager*/, FbxIOSettings& settings,
                                       bool import) {
    // One run: the option tables find their groups among the rows made by
    // the group table.
    MadeRows* madeRows = settings.StartRowRun(true);
    const auto add = [&](const auto& table) {
        settings.AddRowsTo(table, static_cast<int>(std::size(table)), madeRows);
    };
    if (import) {
        add(kImportGroups);
        add(kImportOptions);
        add(kImportFileFormat);
    } else {
        add(kExportGroups);
        add(kExportOptions);
        add(kExportFileFormat);
    }
    if (madeRows != nullptr) madeRows->EndRun();
}

}  // namespace rezida
