/*
 * Checks the option tree that FbxIOSettings builds: its defaults, path lookup, typed access, enum
 * items, label records, copies and XML file form. One table describes the fresh tree in
 * depth-first order; the first test compares a walk of the tree with it, and a later one reuses
 * its paths to compare two ways of lookup after removals. The fixture makes new settings for each
 * test, so a test may change or remove options without affecting the next one. The XML tests write
 * into a scratch folder and read back into a second settings object, or feed small handwritten
 * documents to the fixture's own. Option paths are names joined by '|', normally starting just
 * below the root.
 */
#include "fileio/import/io_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "import/import_test_support.h"
#include "object/values/unit_scale.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::ImportTest;
using testing::ScratchFolder;

// Short names for the presentation flags, combined with | in the table rows below. A row with 0
// expects none of them to be set.
constexpr std::uint32_t G = FbxIOSettings::kGroup;
constexpr std::uint32_t H = FbxIOSettings::kHidden;
constexpr std::uint32_t N = FbxIOSettings::kNotSaved;
constexpr std::uint32_t D = FbxIOSettings::kDisabled;
constexpr std::uint32_t BG = FbxIOSettings::kBoolGroup;
constexpr std::uint32_t X = FbxIOSettings::kStoredSaved;
constexpr std::uint32_t TOP = FbxIOSettings::kTopLevel;
constexpr std::uint32_t P = FbxIOSettings::kStoredSavedAlt;
constexpr std::uint32_t S = FbxIOSettings::kStoredOnly;
// Flags outside this mask are dropped before a row is compared, so they may differ unnoticed. A
// flag used in a row must also be listed here: otherwise it is masked off the actual flags and the
// row can't match.
constexpr std::uint32_t kPresentationBits = G | H | N | D | BG | X | TOP | P | S;

// Shared by the import and the export row for PluginVersionsURL, so both defaults have to equal
// this same text.
constexpr const char* kUrl = "https://updates.example.com/us/fbx/versions/fbxversion.xml";

// Every group and option of fresh settings, depth first in child order, with
// its type, default (null: not checked) and presentation flags.
struct DefaultRow {
    // Starts below the root, without the root's name. The same text is compared with what
    // CollectPaths builds and handed to OptionAt.
    const char* path;
    // Name of the value type. It is checked against the property's type and also decides which
    // typed getter reads the value.
    const char* type;
    // The default as text, read according to the type: Bool is compared with "true", Integer and
    // Enum go through atoi, Number through strtod, and the rest are compared as they stand.
    const char* value;
    // The exact set of presentation flags, not a minimum: an extra flag on the option fails the
    // row just as a missing one does.
    std::uint32_t flags;
};

// Adjacent string literals are joined by the compiler, so FBX "Model" becomes
// "Import|AdvOptGrp|FileFormat|Fbx|Model". Only literals join this way, so constants of type const
// char* could not replace these macros.
#define IMP "Import|"
#define EXP "Export|"
#define FBX IMP "AdvOptGrp|FileFormat|Fbx|"
#define KEYRED EXP "IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|"

// The order of the rows is checked too. A new default option needs its row after its parent and at
// its place among its siblings. The two halves are not mirror images: PresetSelected comes before
// UILIndex under Import but last but one under Export, and only the import FileFormat group has an
// Fbx group below it.
const DefaultRow kDefaults[] = {
    {"Import", "KString", nullptr, G | TOP},
    {IMP "FirstTimeRunNotice", "KString", nullptr, G | N | X},
    {IMP "FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "*** Welcome! ***", 0},
    {IMP "PlugInGrp", "KString", nullptr, G | H},
    {IMP "PlugInGrp|PlugInUIWidth", "Integer", "500", H},
    {IMP "PlugInGrp|PlugInUIHeight", "Integer", "500", H},
    {IMP "PlugInGrp|PlugInUIXpos", "Integer", "100", H},
    {IMP "PlugInGrp|PlugInUIYpos", "Integer", "100", H},
    {IMP "PlugInGrp|PresetSelected", "KString", "", H},
    {IMP "PlugInGrp|UILIndex", "Enum", "0", H},
    {IMP "PlugInGrp|PluginProductFamily", "KString", "", 0},
    {IMP "PresetsGrp", "KString", nullptr, G | P},
    {IMP "PresetsGrp|Presets", "Presets", nullptr, 0},
    {IMP "StatisticsGrp", "KString", nullptr, G | X},
    {IMP "StatisticsGrp|Statistics", "Statistics", nullptr, 0},
    {IMP "IncludeGrp", "KString", nullptr, G | X},
    {IMP "IncludeGrp|MergeMode", "Enum", "1", 0},
    {IMP "IncludeGrp|MergeModeDescription", "TextLine", "---", N},
    {IMP "IncludeGrp|OneClickMerge", "Bool", "false", H | N},
    {IMP "IncludeGrp|OneClickMergeTexture", "Bool", "false", H | N},
    {IMP "IncludeGrp|Geometry", "KString", nullptr, G},
    {IMP "IncludeGrp|Animation", "Bool", "true", BG},
    {IMP "IncludeGrp|Animation|ExtraGrp", "KString", nullptr, G},
    {IMP "IncludeGrp|Animation|ExtraGrp|Take", "Enum", "-1", 0},
    {IMP "IncludeGrp|Animation|ExtraGrp|KeepFrameRate", "Bool", "false", H | N},
    {IMP "IncludeGrp|Animation|ExtraGrp|TimeLine", "Bool", "false", 0},
    {IMP "IncludeGrp|Animation|ExtraGrp|TimeLineSpan", "Bool", "false", H | N},
    {IMP "IncludeGrp|Animation|ExtraGrp|BakeAnimationLayers", "Bool", "true", 0},
    {IMP "IncludeGrp|Animation|ExtraGrp|Markers", "Bool", "false", 0},
    {IMP "IncludeGrp|Animation|Deformation", "Bool", "true", BG},
    {IMP "IncludeGrp|Animation|Deformation|Skins", "Bool", "true", 0},
    {IMP "IncludeGrp|Animation|Deformation|UseMatrixFromPose", "Bool", "false", H | N},
    {IMP "IncludeGrp|Animation|SamplingPanel", "KString", nullptr, G | H | N},
    {IMP "IncludeGrp|Animation|SamplingPanel|SamplingRateSelector", "Enum", "0", 0},
    {IMP "IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", "Number", "30", 0},
    {IMP "IncludeGrp|Animation|CurveFilter", "Bool", "false", H | BG},
    {IMP "IncludeGrp|CameraGrp", "KString", nullptr, G},
    {IMP "IncludeGrp|CameraGrp|Camera", "Bool", "true", 0},
    {IMP "IncludeGrp|LightGrp", "KString", nullptr, G},
    {IMP "IncludeGrp|LightGrp|Light", "Bool", "true", 0},
    {IMP "IncludeGrp|EmbedTexture", "KString", nullptr, G | H | N},
    {IMP "IncludeGrp|EmbedTexture|ExtractFolder", "KString", "", 0},
    {IMP "AdvOptGrp", "KString", nullptr, G},
    {IMP "AdvOptGrp|UnitsGrp", "KString", nullptr, G},
    {IMP "AdvOptGrp|UnitsGrp|ScaleConversion", "Bool", "true", H | N},
    {IMP "AdvOptGrp|UnitsGrp|TotalUnitsScale", "TextLine", "", 0},
    {IMP "AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Bool", "true", S},
    {IMP "AdvOptGrp|UnitsGrp|UnitsSelector", "Enum", "0", D},
    {IMP "AdvOptGrp|UnitsGrp|MasterScale", "Number", "1", H | N},
    {IMP "AdvOptGrp|UnitsGrp|UnitsScale", "Number", "1", H | N},
    {IMP "AdvOptGrp|AxisConvGrp", "KString", nullptr, G | H | N},
    {IMP "AdvOptGrp|AxisConvGrp|AxisConversion", "Bool", "true", 0},
    {IMP "AdvOptGrp|AxisConvGrp|AutoAxis", "Bool", "true", H | N},
    {IMP "AdvOptGrp|UI", "KString", nullptr, G},
    {IMP "AdvOptGrp|UI|ShowWarningsManager", "Bool", "true", 0},
    {IMP "AdvOptGrp|UI|GenerateLogData", "Bool", "true", 0},
    {IMP "AdvOptGrp|UI|PluginVersionsURL", "KString", kUrl, H},
    {IMP "AdvOptGrp|UI|ShowUIMode", "Bool", "true", H | N},
    {IMP "AdvOptGrp|Cache", "KString", nullptr, G | H | N},
    {IMP "AdvOptGrp|Cache|CacheSize", "Integer", "8", H | N},
    {IMP "AdvOptGrp|FileFormat", "KString", nullptr, G | H | N},
    {IMP "AdvOptGrp|FileFormat|Fbx", "KString", nullptr, G},
    {FBX "Current_Take_Name", "KString", "", H | N},
    {FBX "Model", "Bool", "true", H | N},
    {FBX "Texture", "Bool", "true", H | N},
    {FBX "Material", "Bool", "true", H | N},
    {FBX "Link", "Bool", "true", H | N},
    {FBX "Shape", "Bool", "true", H | N},
    {FBX "Gobo", "Bool", "true", H | N},
    {FBX "Animation", "Bool", "true", H | N},
    {FBX "Character", "Bool", "true", H | N},
    {FBX "Global_Settings", "Bool", "true", H | N},
    {FBX "Pivot", "Bool", "true", H | N},
    {FBX "Merge_Layer_and_Timewarp", "Bool", "false", H | N},
    {FBX "Template", "Bool", "false", H | N},
    {FBX "Constraint", "Bool", "true", H | N},
    {FBX "ExtractEmbeddedData", "Bool", "true", H | N},
    {FBX "OpenVertexCaches", "Bool", "false", H | N},
    {FBX "Password_Enable", "Bool", "false", H | N},
    {FBX "Password", "KString", "", H | N},
    {FBX "Model_Count", "Integer", "0", H | N},
    {FBX "Device_Count", "Integer", "0", H | N},
    {FBX "Character_Count", "Integer", "0", H | N},
    {FBX "Actor_Count", "Integer", "0", H | N},
    {FBX "Constraint_Count", "Integer", "0", H | N},
    {FBX "Media_Count", "Integer", "0", H | N},
    {IMP "FBXExtentionsSDK", "KString", nullptr, G | H},
    {IMP "FBXExtentionsSDK|FBXExtentionsSDKWarning", "Warning", "Add your custom properties here.",
     0},

    {"Export", "KString", nullptr, G | TOP},
    {EXP "FirstTimeRunNotice", "KString", nullptr, G | N | X},
    {EXP "FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "*** Welcome! ***", 0},
    {EXP "PlugInGrp", "KString", nullptr, G | H},
    {EXP "PlugInGrp|PlugInUIWidth", "Integer", "500", H},
    {EXP "PlugInGrp|PlugInUIHeight", "Integer", "500", H},
    {EXP "PlugInGrp|PlugInUIXpos", "Integer", "100", H},
    {EXP "PlugInGrp|PlugInUIYpos", "Integer", "100", H},
    {EXP "PlugInGrp|UILIndex", "Enum", "0", H},
    {EXP "PlugInGrp|PluginProductFamily", "KString", "", 0},
    {EXP "PlugInGrp|PresetSelected", "KString", "", H},
    {EXP "PlugInGrp|UseTmpFilePeripheral", "Bool", "false", H | N},
    {EXP "PresetsGrp", "KString", nullptr, G | P},
    {EXP "PresetsGrp|Presets", "Presets", nullptr, 0},
    {EXP "StatisticsGrp", "KString", nullptr, G | H | X},
    {EXP "StatisticsGrp|Statistics", "Statistics", nullptr, 0},
    {EXP "IncludeGrp", "KString", nullptr, G | X},
    {EXP "IncludeGrp|Geometry", "KString", nullptr, G},
    {EXP "IncludeGrp|Animation", "Bool", "true", BG},
    {EXP "IncludeGrp|Animation|ExtraGrp", "KString", nullptr, G},
    {EXP "IncludeGrp|Animation|ExtraGrp|UseSceneName", "Bool", "false", 0},
    {EXP "IncludeGrp|Animation|ExtraGrp|RemoveSingleKey", "Bool", "false", 0},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation", "Bool", "false", BG},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStart", "Integer", "1", 0},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", "Integer", "200", 0},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStep", "Integer", "1", 0},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|ResampleAnimationCurves", "Bool", "false", 0},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStartNoReset", "Bool", "false",
     H | N},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEndNoReset", "Bool", "false", H | N},
    {EXP "IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStepNoReset", "Bool", "false",
     H | N},
    {EXP "IncludeGrp|Animation|Deformation", "Bool", "true", BG},
    {EXP "IncludeGrp|Animation|Deformation|Skins", "Bool", "true", 0},
    {EXP "IncludeGrp|Animation|CurveFilter", "Bool", "false", BG},
    {EXP "IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed", "Bool", "false", BG},
    {KEYRED "CurveFilterSamplingRate", "Number", "30", H | N},
    {KEYRED "CurveFilterCstKeyRedTPrec", "Number", "0.00009", 0},
    {KEYRED "CurveFilterCstKeyRedRPrec", "Number", "0.009", 0},
    {KEYRED "CurveFilterCstKeyRedSPrec", "Number", "0.004", 0},
    {KEYRED "CurveFilterCstKeyRedOPrec", "Number", "0.009", 0},
    {KEYRED "AutoTangentsOnly", "Bool", "true", 0},
    {EXP "IncludeGrp|CameraGrp", "KString", nullptr, G},
    {EXP "IncludeGrp|CameraGrp|Camera", "Bool", "true", 0},
    {EXP "IncludeGrp|LightGrp", "KString", nullptr, G},
    {EXP "IncludeGrp|LightGrp|Light", "Bool", "true", 0},
    {EXP "IncludeGrp|EmbedTextureGrp", "KString", nullptr, G},
    {EXP "IncludeGrp|EmbedTextureGrp|EmbedTexture", "Bool", "false", 0},
    {EXP "IncludeGrp|BindPose", "Bool", "true", H},
    {EXP "IncludeGrp|PivotToNulls", "Bool", "false", H},
    {EXP "AdvOptGrp", "KString", nullptr, G},
    {EXP "AdvOptGrp|UnitsGrp", "KString", nullptr, G},
    {EXP "AdvOptGrp|UnitsGrp|TotalUnitsScale", "TextLine", "", 0},
    {EXP "AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Bool", "true", S},
    {EXP "AdvOptGrp|UnitsGrp|UnitsSelector", "Enum", "0", D},
    {EXP "AdvOptGrp|UnitsGrp|UnitsScale", "Number", "1", H | N},
    {EXP "AdvOptGrp|UnitsGrp|MasterScale", "Number", "1", H | N},
    {EXP "AdvOptGrp|AxisConvGrp", "KString", nullptr, G},
    {EXP "AdvOptGrp|UI", "KString", nullptr, G},
    {EXP "AdvOptGrp|UI|ShowWarningsManager", "Bool", "true", 0},
    {EXP "AdvOptGrp|UI|GenerateLogData", "Bool", "true", 0},
    {EXP "AdvOptGrp|UI|PluginVersionsURL", "KString", kUrl, H},
    {EXP "AdvOptGrp|UI|ShowUIMode", "Bool", "true", H | N},
    {EXP "AdvOptGrp|Cache", "KString", nullptr, G | H | N},
    {EXP "AdvOptGrp|Cache|CacheSize", "Integer", "8", H | N},
    {EXP "AdvOptGrp|FileFormat", "KString", nullptr, G | H | N},
    {EXP "FBXExtentionsSDK", "KString", nullptr, G | H},
    {EXP "FBXExtentionsSDK|FBXExtentionsSDKWarning", "Warning", "Add your custom properties here.",
     0},
};

#undef IMP
#undef EXP
#undef FBX
#undef KEYRED

// Appends the paths of everything below the option, but not the option itself. Called on the root
// with an empty prefix it yields "Import", then "Import|FirstTimeRunNotice", and so on down. The
// vector is passed along by reference, so the recursion fills one list.
void CollectPaths(const FbxPropertyRef& option, const std::string& prefix,
                  std::vector<std::string>& paths) {
    // The end of the children shows as an unusable reference. An option without children gives one
    // at once, which is what ends the recursion.
    for (FbxPropertyRef child = option.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        // Without the test for an empty prefix, the top paths would start with a '|' and match no
        // row.
        const std::string path = prefix.empty() ? child.NameText() : prefix + "|" + child.NameText();
        // Adding the path before descending puts a parent ahead of its children, the order the
        // table is written in.
        paths.push_back(path);
        CollectPaths(child, path, paths);
    }
}

// Gives each test its own settings object. GoogleTest builds a new fixture per test, so the
// defaults are untouched when a test body starts.
class IOSettingsTest : public ImportTest {
protected:
    void SetUp() override {
        // manager_ comes from the base fixture, so the base set-up runs before manager_ is used.
        ImportTest::SetUp();
        settings_ = FbxIOSettings::Create(manager_, "IOSRoot");
        // A fatal failure during set-up keeps the test body from running, which is why the tests
        // use settings_ without checking it for null.
        ASSERT_NE(settings_, nullptr);
    }

    // Made through manager_ and not disposed of by the fixture. The tests dispose only of further
    // settings objects they make themselves.
    FbxIOSettings* settings_ = nullptr;
};

// Compares structure first and contents second. The lists are compared whole, so a missing, an
// extra and a misplaced option each fail, even where the lookups by path further down would
// succeed.
TEST_F(IOSettingsTest, FreshSettingsHoldEveryDefaultInOrder) {
    std::vector<std::string> paths;
    CollectPaths(settings_->RootProperty(), "", paths);
    std::vector<std::string> expected;
    for (const DefaultRow& row : kDefaults) expected.push_back(row.path);
    // Not fatal, so the rows are still checked one by one afterwards and a failure here comes with
    // the details of the options concerned.
    EXPECT_EQ(paths, expected);

    for (const DefaultRow& row : kDefaults) {
        // Adds the row's path to the failure messages of this pass, since the checks below look
        // the same for every row.
        SCOPED_TRACE(row.path);
        const FbxPropertyRef option = settings_->OptionAt(row.path);
        // The checks after this one use the option, so an unusable one ends the test instead of
        // adding follow-on failures.
        ASSERT_TRUE(option.IsUsable());
        EXPECT_STREQ(option.ValueTypeOf().NameText(), row.type);
        EXPECT_EQ(option.Flags() & kPresentationBits, row.flags);
        // Groups and the Presets and Statistics options have no value in the table; for them the
        // type and flags are the whole check.
        if (row.value == nullptr) continue;
        const std::string type = row.type;
        if (type == "Bool") {
            // The fallback is the opposite of the expected value. A row with "true" passes false
            // as fallback, so a getter that did not find the option would return false and fail.
            EXPECT_EQ(settings_->GetBoolOption(row.path, std::string(row.value) != "true"),
                      std::string(row.value) == "true");
        } else if (type == "Integer" || type == "Enum") {
            // Enum options are read here as plain indexes; the Take row's "-1" expects -1. No row
            // holds 12345, so getting the fallback can't pass for a match.
            EXPECT_EQ(settings_->GetIntOption(row.path, 12345), std::atoi(row.value));
        } else if (type == "Number") {
            // Compared without a tolerance: the row's text, such as "0.00009", must parse to the
            // very double the option holds. No Number row is negative, so the fallback -1.0 stands
            // out.
            EXPECT_EQ(settings_->GetDoubleOption(row.path, -1.0), std::strtod(row.value, nullptr));
        } else {
            // Covers KString, TextLine and Warning options. The fallback is a text that no row
            // uses, which separates an option's own text from a failed lookup.
            EXPECT_STREQ(settings_->GetStringOption(row.path, "<default>").Text(), row.value);
        }
    }
}

TEST_F(IOSettingsTest, DefaultsCarryTheirItemsLabelsAndLimits) {
    // MergeMode defaults to index 1, so its text is that of the second item.
    EXPECT_STREQ(settings_->GetEnumText("Import|IncludeGrp|MergeMode", "").Text(),
                 "Add and update animation");
    const FbxPropertyRef importUnits = settings_->OptionAt("Import|AdvOptGrp|UnitsGrp|UnitsSelector");
    // Fatal because the item lookups below go up to index 8, the last of nine.
    ASSERT_EQ(importUnits.EnumCount(), 9);
    EXPECT_STREQ(importUnits.EnumValue(0), "Millimeters");
    EXPECT_STREQ(importUnits.EnumValue(2), "Decimeters");
    EXPECT_STREQ(importUnits.EnumValue(8), "Miles");
    // The items name the standard units, in their order.
    for (int i = 0; i < FbxUnitScale::kStandardUnitCount; ++i) {
        // Index i has to mean the same unit in the selector and in StandardUnits. A unit added or
        // moved on one side only would make a selected index stand for a different unit.
        EXPECT_STREQ(importUnits.EnumValue(i), FbxUnitScale::StandardUnits[i].UnitLabel().Text())
            << i;
    }
    // The export selector also holds index 0 by default, but comes without items. An index read
    // from it says nothing about the presence of a text.
    EXPECT_EQ(settings_->OptionAt("Export|AdvOptGrp|UnitsGrp|UnitsSelector").EnumCount(), 0);
    const FbxPropertyRef language = settings_->OptionAt("Export|PlugInGrp|UILIndex");
    ASSERT_EQ(language.EnumCount(), 6);
    EXPECT_STREQ(language.EnumValue(5), "CHS");
    EXPECT_EQ(settings_->OptionAt("Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector")
                  .EnumCount(),
              3);
    // Take starts with no items and index -1, meaning nothing is selected. Tests that need a take
    // add the items first.
    EXPECT_EQ(settings_->OptionAt("Import|IncludeGrp|Animation|ExtraGrp|Take").EnumCount(), 0);

    const FbxPropertyRef precision = settings_->OptionAt(
        "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|"
        "CurveFilterCstKeyRedTPrec");
    // Both limits must exist before their values are read below. The option's default of 0.00009
    // lies within the range 0 to 1.
    ASSERT_TRUE(precision.HasMinimum() && precision.HasMaximum());
    EXPECT_EQ(precision.Minimum(), 0.0);
    EXPECT_EQ(precision.Maximum(), 1.0);
    // The key reduction options hang only on the export side; the import CurveFilter is a toggle
    // without children.
    EXPECT_FALSE(settings_->OptionAt("Import|IncludeGrp|Animation|CurveFilter|"
                                     "CurveFilterApplyCstKeyRed")
                     .IsUsable());

    // Two sources of a label are read here: Label() asks the property itself, LabelText() goes
    // through the settings' label record. Later tests show the two drifting apart.
    EXPECT_STREQ(settings_->OptionAt("Import|IncludeGrp|MergeMode").Label(), "File content");
    EXPECT_STREQ(settings_->LabelText(settings_->OptionAt("Export|AdvOptGrp|UnitsGrp|UnitsScale"))
                     .Text(),
                 "Unit Scale Factor");
    // The option's name has an underscore where its label has a blank, so paths can't be built
    // from labels.
    EXPECT_STREQ(settings_->LabelText(settings_->OptionAt("Import|AdvOptGrp|FileFormat|Fbx|"
                                                          "Global_Settings"))
                     .Text(),
                 "Global Settings");
    // The root property stands for the whole tree: a hidden group.
    EXPECT_EQ(settings_->RootProperty().Flags() & kPresentationBits, G | H);
    EXPECT_EQ(FbxIOSettings::LabelsOf(settings_->RootProperty()), nullptr);
}

// The root's name may be left out of a path or put in front of it; both forms lead to the same
// property. Name parts must match completely and with the same case.
TEST_F(IOSettingsTest, PathsAreResolvedExactly) {
    const FbxPropertyRef model = settings_->OptionAt("Import|AdvOptGrp|FileFormat|Fbx|Model");
    ASSERT_TRUE(model.IsUsable());
    EXPECT_TRUE(settings_->OptionAt("IOSRoot") == settings_->RootProperty());
    EXPECT_TRUE(settings_->OptionAt("IOSRoot|Import|AdvOptGrp|FileFormat|Fbx|Model") == model);
    // Among these are a name in the wrong case, a root name with one letter too many, a path
    // ending in a separator, an unknown name and a doubled separator. They must give an unusable
    // reference rather than the nearest match, such as the root for "IOSRoot|".
    for (const char* missing : {"import|AdvOptGrp", "IOSRootX|Import", "IOSRoot|", "Import|Nope",
                                "", "Import||AdvOptGrp"}) {
        EXPECT_FALSE(settings_->OptionAt(missing).IsUsable()) << missing;
    }
    // OptionBelow needs no settings object: it resolves the path relative to the option it is
    // given, here Import.
    EXPECT_TRUE(FbxIOSettings::OptionBelow(settings_->OptionAt("Import"), "AdvOptGrp|Cache")
                    .IsUsable());
}

// The options the default rows made are found without walking the tree:
// what is found must stay what a walk from the root finds, whatever was
// removed or made again since.
TEST_F(IOSettingsTest, PathsFindWhatAWalkFindsAfterRemovals) {
    const FbxPropertyRef root = settings_->RootProperty();
    // Compares the lookup under test with a plain walk. For a path that no longer exists both
    // sides are unusable references and count as equal, so the same check works after options were
    // removed. The stage name tells in a failure message which step went wrong.
    const auto expectWalk = [&](const char* stage) {
        for (const DefaultRow& row : kDefaults) {
            EXPECT_TRUE(settings_->OptionAt(row.path) == FbxIOSettings::OptionBelow(root, row.path))
                << stage << ": " << row.path;
        }
    };
    expectWalk("fresh");

    const char* cacheSize = "Import|AdvOptGrp|Cache|CacheSize";
    const FbxValueType integer = FbxValueTypeRegistry::ByName("Integer");
    // A removed option is gone; one made again in its place is found.
    FbxPropertyRef option = settings_->OptionAt(cacheSize);
    ASSERT_TRUE(option.Remove());
    EXPECT_FALSE(settings_->OptionAt(cacheSize).IsUsable());
    // A removed option behaves like one that never existed, so the getter hands back the caller's
    // fallback of 3.
    EXPECT_EQ(settings_->GetIntOption(cacheSize, 3), 3);
    // Differs from the table's default of 8, so reading 16 later proves that the new option is
    // found and not the removed one.
    const int size = 16;
    const FbxPropertyRef remade = settings_->AddOption(settings_->OptionAt("Import|AdvOptGrp|Cache"),
                                                       "CacheSize", integer, "Cache size", &size);
    ASSERT_TRUE(remade.IsUsable());
    EXPECT_TRUE(settings_->OptionAt(cacheSize) == remade);
    EXPECT_EQ(settings_->GetIntOption(cacheSize, 3), 16);

    // A removed group leaves its children behind, out of reach of any path.
    ASSERT_TRUE(settings_->OptionAt("Import|AdvOptGrp|Cache").Remove());
    EXPECT_FALSE(settings_->OptionAt(cacheSize).IsUsable());
    expectWalk("group removed");

    // The reader's group removed alone is made again, with its rows below
    // the new group rather than the removed one.
    const char* model = "Import|AdvOptGrp|FileFormat|Fbx|Model";
    // Model is switched off before its group goes. The default is true, so reading true at the end
    // shows that a new option was made and the old one was not picked up again.
    EXPECT_TRUE(settings_->SetBoolOption(model, false));
    ASSERT_TRUE(settings_->OptionAt("Import|AdvOptGrp|FileFormat|Fbx").Remove());
    // Makes the reader's group anew because it is missing now. With the group still in place the
    // same call changes nothing, as TheReaderOptionsGroupIsMadeOnce checks.
    FillFbxReaderOptions(*settings_, FbxReaderEntry{});
    const FbxPropertyRef group = settings_->OptionAt("Import|AdvOptGrp|FileFormat|Fbx");
    ASSERT_TRUE(group.IsUsable());
    // A Model option still hangs on the removed group. Comparing the parent catches a lookup that
    // returns that one, which a check of usability alone would not.
    EXPECT_TRUE(settings_->OptionAt(model).ParentOf() == group);
    EXPECT_TRUE(settings_->GetBoolOption(model, false));
    expectWalk("reader group made again");
}

// A caller's rows, and their texts, may be gone once the call returns: the
// options they made are still found by path.
TEST_F(IOSettingsTest, RowsNeedNotOutliveTheCallThatMadeThem) {
    {
        // Strings owned by this block instead of literals. Literals live as long as the program,
        // so a pointer wrongly kept to one would go unnoticed.
        const std::vector<std::string> texts = {"Import|IncludeGrp", "Transient", "Integer",
                                                "Transient option", "Choice", "Enum",
                                                "First item", "Second item"};
        // The item list has no count; the null pointer at its end marks where it stops.
        const char* const items[] = {texts[6].c_str(), texts[7].c_str(), nullptr};
        // Both rows hang on Import|IncludeGrp, named by path in the row. The second makes an enum
        // whose default is index 1, so "Second item" is the text expected below.
        const std::vector<FbxOptionRow> rows = {
            {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(),
             FbxOptionDefault::Int(4)},
            {texts[0].c_str(), texts[4].c_str(), texts[5].c_str(), texts[4].c_str(),
             FbxOptionDefault::Int(1), 0, false, items}};
        settings_->AddRows(rows.data(), static_cast<int>(rows.size()));
    }
    EXPECT_EQ(settings_->GetIntOption("Import|IncludeGrp|Transient", 0), 4);
    // The items were copied: their texts are gone.
    EXPECT_STREQ(settings_->GetEnumText("Import|IncludeGrp|Choice", "").Text(), "Second item");
    // One letter short of an existing name. Lookup must compare the whole name, not just as many
    // characters as the path supplies.
    EXPECT_FALSE(settings_->OptionAt("Import|IncludeGrp|Transien").IsUsable());
    EXPECT_TRUE(settings_->OptionAt("Import|IncludeGrp|Transient") ==
                FbxIOSettings::OptionBelow(settings_->RootProperty(), "Import|IncludeGrp|Transient"));
}

// Reads and writes through missing paths must not create options. The property count taken first
// is compared again after all those calls, which also covers SetStringOption, whose result is not
// looked at here.
TEST_F(IOSettingsTest, TypedAccessReadsDefaultsForMissingOptionsAndWritesNothing) {
    const int before = settings_->PropertyCount();
    EXPECT_EQ(settings_->GetIntOption("Import|AdvOptGrp|Cache|CacheSize", 1), 8);
    EXPECT_EQ(settings_->GetIntOption("Import|Missing", 17), 17);
    EXPECT_TRUE(settings_->GetBoolOption("Import|Missing", true));
    EXPECT_EQ(settings_->GetDoubleOption("Import|Missing", 2.5), 2.5);
    EXPECT_STREQ(settings_->GetStringOption("Import|Missing", "dflt").Text(), "dflt");
    EXPECT_FALSE(settings_->SetBoolOption("Import|Missing", true));
    EXPECT_FALSE(settings_->SetIntOption("Import|Missing", 3));
    settings_->SetStringOption("Import|Missing", "x");
    EXPECT_EQ(settings_->PropertyCount(), before);
    // An option that exists returns its own text, whatever that is; the fallback is only for paths
    // that lead nowhere.
    EXPECT_STREQ(settings_->GetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "dflt")
                     .Text(),
                 "");

    EXPECT_TRUE(settings_->SetIntOption("Import|AdvOptGrp|Cache|CacheSize", 64));
    EXPECT_EQ(settings_->GetIntOption("Import|AdvOptGrp|Cache|CacheSize", 1), 64);
    EXPECT_TRUE(settings_->SetDoubleOption("Import|AdvOptGrp|UnitsGrp|UnitsScale", 2.54));
    EXPECT_EQ(settings_->GetDoubleOption("Import|AdvOptGrp|UnitsGrp|UnitsScale", 0.0), 2.54);
    FbxTimeValue second;
    second.SetSeconds(1.0);
    FbxTimeValue none;
    EXPECT_FALSE(settings_->SetTimeOption("Import|Missing", second));
    // The fallback comes back unchanged for a missing option, to the tick.
    EXPECT_EQ(settings_->GetTimeOption("Import|Missing", second).Ticks(), second.Ticks());
    // Import exists but holds text, not a time. Reading a time from it gives the same ticks as the
    // default-made value passed in.
    EXPECT_EQ(settings_->GetTimeOption("Import", none).Ticks(), none.Ticks());

    EXPECT_TRUE(settings_->SetOptionFlags("Import|IncludeGrp|Geometry", FbxIOSettings::kHidden,
                                          true));
    EXPECT_TRUE(settings_->OptionAt("Import|IncludeGrp|Geometry").TestFlag(FbxIOSettings::kHidden));
    EXPECT_FALSE(settings_->SetOptionFlags("Import|Missing", FbxIOSettings::kHidden, true));
    // Hiding reaches the descendants as well: the option checked next lies two levels below
    // AdvOptGrp and has no hidden flag in a fresh tree.
    FbxIOSettings::SetOptionVisible(settings_->OptionAt("Import|AdvOptGrp"), true, false);
    EXPECT_TRUE(settings_->OptionAt("Import|AdvOptGrp|UI|GenerateLogData")
                    .TestFlag(FbxIOSettings::kHidden));
}

// Selecting, removing and HasEnumText ignore case, while EnumIndexAt needs the exact text. Code
// that looks up an index before changing an item has to mind that difference.
TEST_F(IOSettingsTest, EnumItemsAreSelectedAndRemovedByText) {
    const char* merge = "Import|IncludeGrp|MergeMode";
    // Take has index -1 and no items, so there is no text to return and the fallback is used, just
    // as for a missing option.
    EXPECT_STREQ(settings_->GetEnumText("Import|IncludeGrp|Animation|ExtraGrp|Take", "none").Text(),
                 "none");
    EXPECT_STREQ(settings_->GetEnumText("Import|Missing", "none").Text(), "none");
    settings_->SelectEnumText(merge, "UPDATE ANIMATION");
    EXPECT_EQ(settings_->GetEnumOption(merge, -1), 2);
    // A text that matches no item leaves the selection where it was, at index 2.
    settings_->SelectEnumText(merge, "no such item");
    EXPECT_EQ(settings_->GetEnumOption(merge, -1), 2);
    EXPECT_EQ(settings_->EnumIndexAt(merge, "Add"), 0);
    EXPECT_EQ(settings_->EnumIndexAt(merge, "add"), -1);
    EXPECT_EQ(settings_->EnumIndexAt("Import|Missing", "Add"), -1);
    EXPECT_TRUE(FbxIOSettings::HasEnumText(settings_->OptionAt(merge), "ADD"));

    // Removing another item keeps the stored index, even past the end.
    settings_->RemoveEnumText(merge, "add");
    // With "Add" gone the two items left have indexes 0 and 1, yet the stored index is still 2 and
    // points past them. Whoever removes items must select again if the choice matters.
    EXPECT_EQ(settings_->GetEnumOption(merge, -1), 2);
    EXPECT_EQ(settings_->OptionAt(merge).EnumCount(), 2);
    // Removing the selected item selects the first.
    settings_->SelectEnumText(merge, "Update animation");
    // "Update animation" moved from index 2 to 1 when the first item was removed.
    EXPECT_EQ(settings_->GetEnumOption(merge, -1), 1);
    settings_->RemoveEnumText(merge, "update animation");
    // The selected item was the one removed, so the index falls back to 0, where "Add and update
    // animation" now stands.
    EXPECT_EQ(settings_->GetEnumOption(merge, -1), 0);

    EXPECT_TRUE(settings_->ClearEnumItems(merge));
    EXPECT_EQ(settings_->OptionAt(merge).EnumCount(), 0);
    EXPECT_FALSE(settings_->ClearEnumItems("Import|Missing"));
}

// Two objects made by the same manager start with equal items and labels but must not share them.
// Changes are made on one and looked for on the other, then one is disposed of and the remaining
// one checked.
TEST_F(IOSettingsTest, EachSettingsObjectOwnsItsItemsAndLabels) {
    FbxIOSettings* other = FbxIOSettings::Create(manager_, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(settings_->ClearEnumItems("Import|IncludeGrp|MergeMode"));
    EXPECT_EQ(other->OptionAt("Import|IncludeGrp|MergeMode").EnumCount(), 3);
    FbxIOSettings::SetLabelText(settings_->OptionAt("Import|IncludeGrp"), "Mine");
    EXPECT_STREQ(settings_->LabelText(settings_->OptionAt("Import|IncludeGrp")).Text(), "Mine");
    EXPECT_STREQ(other->LabelText(other->OptionAt("Import|IncludeGrp")).Text(), "Include");
    other->Dispose();
    // The first object's records survive the second's end.
    EXPECT_STREQ(settings_->LabelText(settings_->OptionAt("Import|IncludeGrp")).Text(), "Mine");

    // A clone, even a reference clone, gets a tree of its own with the
    // values copied.
    ASSERT_TRUE(settings_->SetIntOption("Import|PlugInGrp|PlugInUIWidth", 77));
    // Duplicate returns a more general type. The cast gives null if the copy is not an
    // FbxIOSettings, and the assertion below catches that.
    auto* clone = dynamic_cast<FbxIOSettings*>(
        settings_->Duplicate(FbxObject::kCloneReference, nullptr, nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetIntOption("Import|PlugInGrp|PlugInUIWidth", 0), 77);
    // Compares the addresses of the label records, not their texts, which would be equal here. A
    // shared record would be gone for the first object once the clone is disposed of.
    EXPECT_NE(FbxIOSettings::LabelsOf(clone->OptionAt("Import|IncludeGrp")),
              FbxIOSettings::LabelsOf(settings_->OptionAt("Import|IncludeGrp")));
    clone->Dispose();
    EXPECT_STREQ(settings_->LabelText(settings_->OptionAt("Import|IncludeGrp")).Text(), "Mine");
}

TEST_F(IOSettingsTest, TheReaderOptionsGroupIsMadeOnce) {
    const char* model = "Import|AdvOptGrp|FileFormat|Fbx|Model";
    EXPECT_TRUE(settings_->GetBoolOption(model, false));
    EXPECT_FALSE(settings_->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Template", true));
    // Model is moved off its default first. A second fill that wrote the defaults again would set
    // it back to true and fail the read below, where the fallback is true as well.
    EXPECT_TRUE(settings_->SetBoolOption(model, false));
    const int before = settings_->PropertyCount();
    FillFbxReaderOptions(*settings_, FbxReaderEntry{});
    EXPECT_FALSE(settings_->GetBoolOption(model, true));
    EXPECT_EQ(settings_->PropertyCount(), before);
}

// Adding an option whose name already exists below the parent returns the existing property and
// applies the new value, label and flags to it. No second option of that name appears.
TEST_F(IOSettingsTest, CreationReconfiguresAnExistingChild) {
    const FbxPropertyRef parent = settings_->OptionAt("Import|IncludeGrp");
    const int count = 5;
    // The last argument, false, makes the option hidden. The value is passed by address.
    const FbxPropertyRef made = settings_->AddOption(
        parent, "Custom", FbxValueTypeRegistry::ByName("Integer"), "Custom", &count, false);
    ASSERT_TRUE(made.IsUsable());
    EXPECT_TRUE(made.TestFlag(FbxIOSettings::kHidden));
    const int other = 9;
    // The sixth argument is true this time and clears the hidden flag set before; the seventh,
    // false, marks the option as not saved. The checks below go through value, flags and label in
    // turn.
    const FbxPropertyRef again = settings_->AddOption(
        parent, "Custom", FbxValueTypeRegistry::ByName("Integer"), "Again", &other, true, false);
    EXPECT_TRUE(again == made);
    EXPECT_EQ(settings_->GetIntOption("Import|IncludeGrp|Custom", 0), 9);
    EXPECT_FALSE(again.TestFlag(FbxIOSettings::kHidden));
    EXPECT_TRUE(again.TestFlag(FbxIOSettings::kNotSaved));
    // The label record is renewed along with the option. Calling SetLabel on the property alone
    // does not do this, as the next test shows.
    EXPECT_STREQ(settings_->LabelText(again).Text(), "Again");
    // Without a usable parent there is nowhere to hang the group, so the result is an unusable
    // reference.
    EXPECT_FALSE(settings_->AddGroup(FbxPropertyRef(), "Lost", FbxValueTypeRegistry::ByName("KString"),
                                     "Lost")
                     .IsUsable());
}

TEST_F(IOSettingsTest, LabelRecordsOutliveTheObjectThatMadeThem) {
    // An object may add options below another object's tree: their records
    // go with the tree they hang on, not with the object that made them.
    FbxIOSettings* maker = FbxIOSettings::Create(manager_, "Maker");
    FbxIOSettings* holder = FbxIOSettings::Create(manager_, "Holder");
    ASSERT_NE(maker, nullptr);
    ASSERT_NE(holder, nullptr);
    const FbxPropertyRef borrowed = maker->AddGroup(
        holder->OptionAt("Import"), "Borrowed", FbxValueTypeRegistry::ByName("KString"), "");
    ASSERT_TRUE(borrowed.IsUsable());
    // The maker goes first, while its group still hangs in the holder's tree. If records belonged
    // to the object that made them, the lookup on the next line would find this one gone.
    maker->Dispose();
    EXPECT_STREQ(holder->LabelText(holder->OptionAt("Import|Borrowed")).Text(), "Borrowed");

    // Released, a record is gone; attached again, it takes the label the
    // option has then.
    const FbxPropertyRef include = holder->OptionAt("Import|IncludeGrp");
    FbxIOSettings::ReleaseLabels(include);
    EXPECT_EQ(FbxIOSettings::LabelsOf(include), nullptr);
    EXPECT_STREQ(holder->LabelText(include).Text(), "");
    ASSERT_TRUE(include.SetLabel("Renamed"));
    FbxIOSettings::AttachLabels(include);
    EXPECT_STREQ(holder->LabelText(include).Text(), "Renamed");
    // The record keeps the label it was made with.
    ASSERT_TRUE(include.SetLabel("Later"));
    EXPECT_STREQ(holder->LabelText(include).Text(), "Renamed");
    holder->Dispose();
}

// The helpers are static and work on plain libxml2 nodes, so this test needs neither the fixture
// nor a settings object.
TEST(IOSettingsXmlTest, ElementHelpersRefuseNamesWithBlanks) {
    xmlDoc* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("Root"));
    // From here on the document owns the root and what is added below it, so the single xmlFreeDoc
    // at the end releases the whole tree.
    xmlDocSetRootElement(document, root);
    xmlNode* child = FbxIOSettings::AddChildElement(root, "Child", "text");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FbxIOSettings::AddChildElement(root, "Two words", nullptr), nullptr);
    EXPECT_EQ(FbxIOSettings::FindChildElement(root, "Child"), child);
    // Element names are compared with their case, as XML requires.
    EXPECT_EQ(FbxIOSettings::FindChildElement(root, "child"), nullptr);
    EXPECT_EQ(FbxIOSettings::FindChildElement(root, "Ch ild"), nullptr);
    ASSERT_NE(FbxIOSettings::AddAttribute(child, "v", "1"), nullptr);
    EXPECT_EQ(FbxIOSettings::AddAttribute(child, "a b", "1"), nullptr);
    FbxCharString text;
    // The text comes back through the last argument, and the result tells whether the attribute
    // exists. The "w" lookup below returns false for an attribute that was never added.
    EXPECT_TRUE(FbxIOSettings::AttributeText(child, "v", text));
    EXPECT_STREQ(text.Text(), "1");
    EXPECT_FALSE(FbxIOSettings::AttributeText(child, "w", text));
    EXPECT_TRUE(FbxIOSettings::ElementText(child, text));
    EXPECT_STREQ(text.Text(), "text");
    EXPECT_FALSE(FbxIOSettings::ElementText(root, text));  // its first child is an element
    // Frees the elements and attributes too, so root and child must not be used after this.
    xmlFreeDoc(document);
}

TEST_F(IOSettingsTest, MergeModesAndLanguagesAreDescribed) {
    EXPECT_STREQ(FbxIOSettings::MergeModeDescription(0), "Adds content to the scene.");
    EXPECT_STREQ(FbxIOSettings::MergeModeDescription(2),
                 "Updates only animation on matching objects in the scene.");
    // The modes run from 0 to 2, like the three items of MergeMode. An index beyond them gives
    // null, so callers have to check before using the text.
    EXPECT_EQ(FbxIOSettings::MergeModeDescription(3), nullptr);
    // This system keeps no machine keys: no language subkey exists.
    EXPECT_EQ(FbxIOSettings::LanguageFromRegistry("Software\\Product"), 0);
}

// ---- XML file form ----

std::string ReadText(const std::string& path) { return ScratchFolder::ReadFile(path); }

// Searches the text for a start tag and checks what follows the name: a blank before attributes,
// '>' or '/>'. Without that, looking for "Cache" would also find "<CacheSize". End tags don't
// match, since their '<' is followed by a slash.
bool HasElement(const std::string& xml, const std::string& name) {
    return xml.find("<" + name + " ") != std::string::npos ||
           xml.find("<" + name + ">") != std::string::npos ||
           xml.find("<" + name + "/>") != std::string::npos;
}

TEST_F(IOSettingsTest, TheXmlFileLeavesOutWhatIsNotSaved) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file = folder / "options.xml";
    ASSERT_TRUE(settings_->WriteXmlFile(file.c_str()));
    const std::string xml = ReadText(file);
    ASSERT_TRUE(HasElement(xml, "IOSRoot"));
    // These either carry kNotSaved themselves or lie below a group that does. Fbx has no such flag
    // of its own but goes with FileFormat. CurveFilterSamplingRate is missing twice over: the
    // import one lies in the unsaved SamplingPanel, the export one is itself marked.
    for (const char* absent : {"FirstTimeRunNotice", "Cache", "SamplingPanel",
                               "FileFormat", "Fbx", "MergeModeDescription", "OneClickMerge",
                               "KeepFrameRate", "ShowUIMode", "UseTmpFilePeripheral",
                               "CurveFilterSamplingRate"}) {
        EXPECT_FALSE(HasElement(xml, absent)) << absent;
    }
    // PlugInUIWidth and PluginVersionsURL are hidden, yet they are written: hiding affects display
    // only, and kNotSaved is what keeps an option out of the file.
    for (const char* present : {"PlugInUIWidth", "PluginVersionsURL", "EmbedTextureGrp", "MergeMode",
                                "CurveFilterCstKeyRedTPrec", "AxisConvGrp"}) {
        EXPECT_TRUE(HasElement(xml, present)) << present;
    }
    // The import media group is not saved; the export option of that name
    // is.
    EXPECT_EQ(xml.find("<EmbedTexture UIH=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("<EmbedTexture UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG"), std::string::npos);
    // The import axis group is not saved, the export one is.
    EXPECT_EQ(xml.find("<AxisConvGrp"), xml.rfind("<AxisConvGrp"));
    // The order of the attributes is part of the check. An enum is written with both its selected
    // text and its index, followed by its items numbered from 0.
    EXPECT_NE(xml.find("<MergeMode UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"File content\" dt=\"Enum\" "
                       "enumSelected=\"Add and update animation\" v=\"1\" enumItem_0=\"Add\""),
              std::string::npos);
}

// The values set here differ from the defaults, so finding them in a fresh object proves that they
// came from the file.
TEST_F(IOSettingsTest, TheXmlFileRoundTrips) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file = folder / "options.xml";
    ASSERT_TRUE(settings_->SetIntOption("Import|PlugInGrp|PlugInUIWidth", 640));
    ASSERT_TRUE(settings_->SetBoolOption("Import|IncludeGrp|LightGrp|Light", false));
    ASSERT_TRUE(settings_->SetDoubleOption(
        "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 24.0));
    // 0.125 is one eighth and has an exact binary form, so the comparison after reading can be
    // exact.
    ASSERT_TRUE(settings_->SetDoubleOption("Export|IncludeGrp|Animation|CurveFilter|"
                                           "CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec",
                                           0.125));
    // The ampersand and the quotes have a meaning of their own in XML, so they survive only if
    // writing escapes them and reading turns them back.
    settings_->SetStringOption("Import|PlugInGrp|PluginProductFamily", "Studio & \"friends\"");
    const FbxPropertyRef take = settings_->OptionAt("Import|IncludeGrp|Animation|ExtraGrp|Take");
    // Take has no items by default, so the ones found in the copy later can only come from the
    // file.
    ASSERT_GE(take.AddEnumValue("Walk"), 0);
    ASSERT_GE(take.AddEnumValue("Run"), 0);
    settings_->SelectEnumText("Import|IncludeGrp|Animation|ExtraGrp|Take", "Run");
    settings_->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "secret");
    ASSERT_TRUE(settings_->SetOptionFlags("Import|IncludeGrp|Geometry", FbxIOSettings::kHidden,
                                          true));
    ASSERT_TRUE(settings_->WriteXmlFile(file.c_str()));
    // Password is marked as not saved and lies below the unsaved FileFormat group, so its text
    // must not appear anywhere in the file.
    EXPECT_EQ(ReadText(file).find("secret"), std::string::npos);

    FbxIOSettings* copy = FbxIOSettings::Create(manager_, "Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->ReadXmlFile(file.c_str()));
    EXPECT_EQ(copy->GetIntOption("Import|PlugInGrp|PlugInUIWidth", 0), 640);
    EXPECT_FALSE(copy->GetBoolOption("Import|IncludeGrp|LightGrp|Light", true));
    EXPECT_EQ(copy->GetDoubleOption(
                  "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 0.0),
              30.0);  // its panel is not saved
    EXPECT_EQ(copy->GetDoubleOption("Export|IncludeGrp|Animation|CurveFilter|"
                                    "CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec",
                                    0.0),
              0.125);
    EXPECT_STREQ(copy->GetStringOption("Import|PlugInGrp|PluginProductFamily", "").Text(),
                 "Studio & \"friends\"");
    EXPECT_STREQ(copy->GetEnumText("Import|IncludeGrp|Animation|ExtraGrp|Take", "").Text(), "Run");
    // The two takes are created while reading, since the copy started with none.
    EXPECT_EQ(copy->OptionAt("Import|IncludeGrp|Animation|ExtraGrp|Take").EnumCount(), 2);
    EXPECT_STREQ(copy->GetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "x").Text(), "");
    EXPECT_TRUE(copy->OptionAt("Import|IncludeGrp|Geometry").TestFlag(FbxIOSettings::kHidden));
    // The file lists the same three items the copy already has. They are recognised and not added
    // again, otherwise there would be six.
    EXPECT_EQ(copy->OptionAt("Import|IncludeGrp|MergeMode").EnumCount(), 3);
    copy->Dispose();
}

// An options file with one root element around the given elements.
std::string OptionsFile(const ScratchFolder& folder, const std::string& root,
                        const std::string& body) {
    // The file name is fixed, so a test has to read one document before it asks for the next in
    // the same folder.
    return folder.WriteFile("in.xml", "<?xml version=\"1.0\"?>\n<" + root + ">" + body + "</" +
                                          root + ">\n");
}

TEST_F(IOSettingsTest, ReadingAppliesOnlyWhatNamesAnOption) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const int before = settings_->PropertyCount();
    // Each case names the root element, its contents, the option to look at and the integer
    // expected there. The cases run in order on the same settings: "12abc" sets the width to 12
    // from its leading digits, and "abc" then sets it to 0 instead of leaving the 12. A leading
    // blank and a sign are accepted, as in " -3".
    struct Case {
        const char* root;
        const char* body;
        const char* path;
        int expected;
    } cases[] = {
        {"Import", "<PlugInGrp><PlugInUIWidth dt=\"Integer\" v=\"12abc\"/></PlugInGrp>",
         "Import|PlugInGrp|PlugInUIWidth", 12},
        {"Import", "<PlugInGrp><PlugInUIWidth dt=\"Integer\" v=\"abc\"/></PlugInGrp>",
         "Import|PlugInGrp|PlugInUIWidth", 0},
        {"IOSRoot", "<Import><AdvOptGrp><Cache><CacheSize dt=\"Integer\" v=\" -3\"/></Cache>"
                    "</AdvOptGrp></Import>",
         "Import|AdvOptGrp|Cache|CacheSize", -3},
        // Elements that name no option are skipped with their subtrees.
        {"IOSRoot", "<Import><Nope><PlugInGrp><PlugInUIHeight dt=\"Integer\" v=\"1\"/>"
                    "</PlugInGrp></Nope></Import>",
         "Import|PlugInGrp|PlugInUIHeight", 500},
        {"Nowhere", "<PlugInGrp><PlugInUIXpos dt=\"Integer\" v=\"1\"/></PlugInGrp>",
         "Import|PlugInGrp|PlugInUIXpos", 100},
        // A type named otherwise reads the value as text.
        {"Import", "<PlugInGrp><PlugInUIYpos v=\"7\"/></PlugInGrp>", "Import|PlugInGrp|PlugInUIYpos",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string file = OptionsFile(folder, c.root, c.body);
        // Reading succeeds for any well-formed file, even if no element in it names an option. The
        // result can't be used to tell whether something was applied.
        EXPECT_TRUE(settings_->ReadXmlFile(file.c_str()));
        EXPECT_EQ(settings_->GetIntOption(c.path, 999), c.expected);
    }
    // Unknown elements such as Nope must not create options on the way.
    EXPECT_EQ(settings_->PropertyCount(), before);

    // False is kept for files that can't be opened or parsed. In the second one PlugInGrp is never
    // closed.
    EXPECT_FALSE(settings_->ReadXmlFile((folder / "missing.xml").c_str()));
    const std::string broken = folder.WriteFile("broken.xml", "<Import><PlugInGrp></Import>");
    EXPECT_FALSE(settings_->ReadXmlFile(broken.c_str()));
}

TEST_F(IOSettingsTest, ReadingSetsFlagsOnlyForTheTextOne) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // PlugInGrp is hidden by default, and UIH="yes" clears that flag: only the text "1" sets a
    // flag, any other text takes it away. IncludeGrp starts as a group with kStoredSaved; it gains
    // the hidden and disabled flags and loses kStoredSaved through UIX="0".
    const std::string file =
        OptionsFile(folder, "Import",
                    "<PlugInGrp UIH=\"yes\"/><IncludeGrp UIH=\"1\" UID=\"1\" UIX=\"0\"/>");
    ASSERT_TRUE(settings_->ReadXmlFile(file.c_str()));
    EXPECT_FALSE(settings_->OptionAt("Import|PlugInGrp").TestFlag(FbxIOSettings::kHidden));
    const FbxPropertyRef include = settings_->OptionAt("Import|IncludeGrp");
    EXPECT_TRUE(include.TestFlag(FbxIOSettings::kHidden));
    EXPECT_TRUE(include.TestFlag(FbxIOSettings::kDisabled));
    EXPECT_FALSE(include.TestFlag(FbxIOSettings::kStoredSaved));
    // Absent attributes leave their flags alone.
    EXPECT_TRUE(include.TestFlag(FbxIOSettings::kGroup));
}

TEST_F(IOSettingsTest, ReadingAnEnumMergesItsItems) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // MergeMode has three items to begin with. "ADD" equals "Add" apart from case and is not
    // added, "Replace" is new and lands at index 3. There is no enumItem_2, so the numbering ends
    // there and enumItem_3 is not read.
    const std::string file = OptionsFile(
        folder, "Import",
        "<IncludeGrp><MergeMode dt=\"Enum\" v=\"0\" enumSelected=\"Replace\" enumItem_0=\"ADD\" "
        "enumItem_1=\"Replace\" enumItem_3=\"skipped\"/></IncludeGrp>");
    ASSERT_TRUE(settings_->ReadXmlFile(file.c_str()));
    const FbxPropertyRef merge = settings_->OptionAt("Import|IncludeGrp|MergeMode");
    ASSERT_EQ(merge.EnumCount(), 4);
    // The existing spelling stays; the file's "ADD" does not overwrite it.
    EXPECT_STREQ(merge.EnumValue(0), "Add");
    EXPECT_STREQ(merge.EnumValue(3), "Replace");
    // The selected text decides, not the number: v="0" would mean "Add", but enumSelected names
    // "Replace" at index 3.
    EXPECT_EQ(settings_->GetEnumOption("Import|IncludeGrp|MergeMode", -1), 3);
}

TEST_F(IOSettingsTest, ALabelReadChangesOnlyTheEnuText) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file =
        OptionsFile(folder, "Import", "<IncludeGrp lbENU=\"Contenu\"/>");
    ASSERT_TRUE(settings_->ReadXmlFile(file.c_str()));
    const FbxPropertyRef include = settings_->OptionAt("Import|IncludeGrp");
    // The text read goes into the label record, while the property's own label on the next line
    // stays "Include".
    EXPECT_STREQ(settings_->LabelText(include).Text(), "Contenu");
    EXPECT_STREQ(include.Label(), "Include");
    const std::string out = folder / "out.xml";
    ASSERT_TRUE(settings_->WriteXmlFileAt(out.c_str(), "Import|IncludeGrp"));
    // Writing takes lbENU from the property's label and not from the record. A label that came
    // from a file is therefore not carried on into the next file.
    EXPECT_NE(ReadText(out).find("lbENU=\"Include\""), std::string::npos);
}

TEST_F(IOSettingsTest, ASubtreeIsWrittenFromItsOption) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file = folder / "sub.xml";
    ASSERT_TRUE(settings_->WriteXmlFileAt(file.c_str(), "Import|AdvOptGrp|UI"));
    const std::string xml = ReadText(file);
    // A group is written with UIX and UIP but without type and value. An ordinary option, checked
    // next, has UIBG in their place, then dt and v, with a true Bool as "1".
    EXPECT_NE(xml.find("<UI UIH=\"0\" UID=\"0\" UIG=\"1\" UIX=\"0\" UIP=\"0\" lbENU=\"UI\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<GenerateLogData UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG=\"0\" "
                       "lbENU=\"Generate Log Data\" dt=\"Bool\" v=\"1\"/>"),
              std::string::npos);
    // An unknown path is an error. An option that exists but is not saved is not: the call below
    // succeeds.
    EXPECT_FALSE(settings_->WriteXmlFileAt(file.c_str(), "Import|Missing"));
    // A top option that is not saved gives a document without root.
    ASSERT_TRUE(settings_->WriteXmlFileAt(file.c_str(), "Import|AdvOptGrp|Cache"));
    EXPECT_EQ(ReadText(file).find("Cache"), std::string::npos);
}

TEST_F(IOSettingsTest, DocumentsFolderFilesJoinTheirPartsWithTwoSlashes) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    ASSERT_TRUE(std::filesystem::create_directories(folder / "presets"));
    // Makes the scratch folder the documents folder, which the next line confirms. It has to exist
    // before the first call that reads or writes there.
    const testing::DocumentsFolderGuard documents(folder.Path());
    EXPECT_STREQ(FbxIOSettings::DocumentsFolder().Text(), folder.Path().c_str());

    ASSERT_TRUE(settings_->SetIntOption("Import|PlugInGrp|PlugInUIWidth", 321));
    // The subfolder is given with its own leading slash. Repeated slashes within a path count as
    // one on POSIX systems, so the file is found under presets/mine.xml all the same.
    ASSERT_TRUE(settings_->WriteXmlToDocuments("/presets", "mine.xml", "Import|PlugInGrp"));
    EXPECT_TRUE(std::filesystem::exists(folder / "presets/mine.xml"));
    EXPECT_FALSE(settings_->WriteXmlToDocuments("/presets", "mine.xml", "Import|Missing"));
    FbxIOSettings* copy = FbxIOSettings::Create(manager_, "Copy");
    ASSERT_NE(copy, nullptr);
    // The file's root element "PlugInGrp" is no path from the root.
    EXPECT_TRUE(copy->ReadXmlFromDocuments("/presets", "mine.xml"));
    // The file holds 321, but its root element is only the last name of the path it was written
    // from. Nothing matches, so the copy keeps its default of 500 although the read succeeded.
    EXPECT_EQ(copy->GetIntOption("Import|PlugInGrp|PlugInUIWidth", 0), 500);
    EXPECT_FALSE(copy->ReadXmlFromDocuments("/presets", "other.xml"));
    copy->Dispose();
}

}  // namespace
}  // namespace rezida
