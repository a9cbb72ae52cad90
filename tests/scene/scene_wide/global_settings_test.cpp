/*
 * Exercises the scene's global settings object: axes, units, ambient colour, default camera, time
 * mode and protocol, timeline span and time markers. Setters store into properties and getters
 * read them back, so the tests look at both sides and also write properties directly to see what
 * the getters make of unusual values. Markers are children of one parent property, each holding a
 * single text that is parsed when read. A time mode or protocol left at its default value is
 * answered from the process-wide FbxTimeModeTable. The last tests cover copying, creation from a
 * reference object and restoring the defaults.
 */
#include "scene/scene_wide/global_settings.h"

#include <gtest/gtest.h>

#include "foundation/time/time_mode_table.h"
#include "object/values/value_kind.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

class GlobalSettingsTest : public testing::SceneTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because Create below needs the manager that the base
        // fixture provides.
        SceneTest::SetUp();
        settings = FbxGlobalSettings::Create(manager, "GlobalSettings");
        ASSERT_NE(settings, nullptr);
    }
    // Takes raw ticks, so a test can compare exact integers without converting from frames or
    // seconds.
    static FbxTimeMarker Marker(const char* name, std::int64_t ticks, bool loop) {
        FbxTimeMarker marker;
        marker.name = name;
        marker.time = FbxTimeValue(ticks);
        marker.loop = loop;
        return marker;
    }

    // Created anew for each test, so markers and properties written by one test do not reach the
    // next. The fixture itself does not delete it.
    FbxGlobalSettings* settings = nullptr;
};

TEST_F(GlobalSettingsTest, AFreshObjectReportsTheDefaults) {
    EXPECT_EQ(settings->AxisConvention(), FbxAxisConvention(FbxAxisPreset::YUpRightHandedDefault));
    EXPECT_EQ(settings->AxisConvention().Handedness(), 0);
    // -1 means there is no valid original up axis; a stored index outside 0 to 2 reads the same
    // way.
    EXPECT_EQ(settings->OriginalUpAxis(), -1);
    EXPECT_EQ(settings->SystemUnit().ScaleFactor(), 1.0);
    EXPECT_EQ(settings->SystemUnit().Multiplier(), 1.0);
    EXPECT_EQ(settings->OriginalSystemUnit().ScaleFactor(), 1.0);
    const FbxRgba ambient = settings->AmbientColor();
    EXPECT_EQ(ambient.Red(), 0.0);
    EXPECT_EQ(ambient.Blue(), 0.0);
    EXPECT_EQ(ambient.Alpha(), 1.0);
    EXPECT_STREQ(settings->DefaultCamera().Text(), "Producer Perspective");
    // "Default" mode and protocol resolve through the process settings.
    EXPECT_EQ(settings->timeMode.GetInteger(), 0);
    EXPECT_EQ(settings->TimeMode(), FbxTimeModeTable::CurrentMode());
    EXPECT_EQ(settings->timeProtocol.GetInteger(), 2);
    EXPECT_EQ(settings->TimeProtocol(), FbxTimeModeTable::GetDisplayProtocol());
    EXPECT_EQ(settings->SnapOnFrameMode(), 0);
    EXPECT_EQ(settings->TimelineSpan(),
              FbxTimeRange(FbxTimeValue(0), FbxTimeValue(46186158000)));
    // The getter answers -1 as long as the time mode is not the custom one, whatever rate is
    // stored.
    EXPECT_EQ(settings->CustomFrameRate(), -1.0);
    EXPECT_EQ(settings->TimeMarkerCount(), 0);
    // Marker indices start at 0, so -1 is free to mean that no marker is current.
    EXPECT_EQ(settings->CurrentTimeMarker(), -1);
}

TEST_F(GlobalSettingsTest, PropertiesAreDeclaredWithTheirEnumTexts) {
    // A sample of the properties, taken by address so that the loop can check each one's name and
    // flags in the object itself.
    const struct {
        const FbxPropertyRef* property;
        const char* name;
    } declared[] = {
        {&settings->upAxis, "UpAxis"},
        {&settings->coordAxisSign, "CoordAxisSign"},
        {&settings->unitScaleFactor, "UnitScaleFactor"},
        {&settings->ambientColor, "AmbientColor"},
        {&settings->timeSpanStop, "TimeSpanStop"},
        {&settings->customFrameRate, "CustomFrameRate"},
        {&settings->currentTimeMarker, "CurrentTimeMarker"},
    };
    for (const auto& d : declared) {
        EXPECT_STREQ(d.property->NameText(), d.name);
        EXPECT_TRUE(d.property->TestFlag(FbxPropertyFlags::kDeclared)) << d.name;
        EXPECT_FALSE(d.property->TestFlag(FbxPropertyFlags::kAnimatable)) << d.name;
    }
    // The marker parent differs from the properties above: it lacks the declared flag.
    EXPECT_FALSE(settings->timeMarker.TestFlag(FbxPropertyFlags::kDeclared));
    // Entries are looked up by position, so the 19 texts sit at 0 to 18 and the last one is the
    // closing count name.
    ASSERT_EQ(settings->timeMode.EnumCount(), 19);
    EXPECT_STREQ(settings->timeMode.EnumValue(14), "Custom");
    EXPECT_STREQ(settings->timeMode.EnumValue(18), "TimeModeCount");
    ASSERT_EQ(settings->timeProtocol.EnumCount(), 3);
    EXPECT_STREQ(settings->timeProtocol.EnumValue(1), "FrameCount");
    ASSERT_EQ(settings->snapOnFrameMode.EnumCount(), 4);
    EXPECT_STREQ(settings->snapOnFrameMode.EnumValue(3), "SnapAndPlayOnFrame");

    // A second object finds the template's texts and adds none.
    FbxGlobalSettings* second = FbxGlobalSettings::Create(manager, "second");
    // Were the texts added again for each object, this count would grow beyond 19.
    EXPECT_EQ(second->timeMode.EnumCount(), 19);
}

TEST_F(GlobalSettingsTest, SettersAndGettersGoThroughTheProperties) {
    const FbxAxisConvention zUp(FbxAxisPreset::ZUpRightHanded);
    settings->StoreAxisConvention(zUp);
    EXPECT_EQ(settings->upAxis.GetInteger(), 2);
    EXPECT_EQ(settings->frontAxisSign.GetInteger(), -1);
    EXPECT_EQ(settings->AxisConvention(), zUp);
    // Properties written directly win over the member.
    settings->upAxis.SetInteger(0);
    // The convention stored above had up axis 2. Getting 0 here shows that the getter rebuilds the
    // convention from the properties on each call.
    EXPECT_EQ(settings->AxisConvention().UpAxis(), 0);

    settings->StoreOriginalUpAxis(zUp);
    EXPECT_EQ(settings->OriginalUpAxis(), 2);
    EXPECT_EQ(settings->originalUpAxisSign.GetInteger(), 1);
    // 3 lies just past the last axis index, so the getter reports -1 instead of handing it on.
    settings->originalUpAxis.SetInteger(3);
    EXPECT_EQ(settings->OriginalUpAxis(), -1);

    // The second argument, 2.0, makes no difference to the comparison with a metre; the scale
    // factor of 100 decides it.
    settings->StoreSystemUnit(FbxUnitScale(100.0, 2.0));
    EXPECT_EQ(settings->SystemUnit(), FbxUnitScale::Meter());
    settings->StoreOriginalSystemUnit(FbxUnitScale::Inch());
    EXPECT_EQ(settings->OriginalSystemUnit().ScaleFactor(), 2.54);

    settings->StoreAmbientColor(FbxRgba(0.25, 0.5, 0.75, 0.0));
    EXPECT_EQ(settings->AmbientColor().Green(), 0.5);
    // The alpha of 0.0 passed in is not kept: the property holds three components, and the getter
    // supplies 1.0.
    EXPECT_EQ(settings->AmbientColor().Alpha(), 1.0);
    // Writing the property directly bypasses the setter, so the clamping to 0..1 must happen on
    // reading: 2.0 comes back as 1.0 and -1.0 as 0.0.
    settings->ambientColor.SetVec3(FbxVec3(2.0, -1.0, 0.5));
    EXPECT_EQ(settings->AmbientColor().Red(), 1.0);
    EXPECT_EQ(settings->AmbientColor().Green(), 0.0);

    // A null name is refused through the return value, without touching the result of the valid
    // call that follows.
    EXPECT_FALSE(settings->StoreDefaultCamera(nullptr));
    EXPECT_TRUE(settings->StoreDefaultCamera("Producer Top"));
    EXPECT_STREQ(settings->DefaultCamera().Text(), "Producer Top");

    settings->StoreTimeMode(11);
    EXPECT_EQ(settings->TimeMode(), 11);
    EXPECT_EQ(settings->CustomFrameRate(), -1.0);
    // The rate is stored even though the mode is not custom. It stays hidden behind -1 until the
    // custom mode is chosen below, and then 12.5 appears without being set again.
    settings->StoreCustomFrameRate(12.5);
    EXPECT_EQ(settings->CustomFrameRate(), -1.0);
    settings->StoreTimeMode(FbxGlobalSettings::kCustomTimeMode);
    EXPECT_EQ(settings->CustomFrameRate(), 12.5);

    settings->StoreTimeProtocol(0);
    EXPECT_EQ(settings->TimeProtocol(), 0);
    settings->StoreSnapOnFrameMode(3);
    EXPECT_EQ(settings->SnapOnFrameMode(), 3);
    // A span may start before zero; the negative start is read back unchanged.
    settings->StoreTimelineSpan(FbxTimeRange(FbxTimeValue(-5), FbxTimeValue(50)));
    EXPECT_EQ(settings->TimelineSpan(), FbxTimeRange(FbxTimeValue(-5), FbxTimeValue(50)));
}

TEST_F(GlobalSettingsTest, DefaultModeAndProtocolFollowTheProcess) {
    // The display protocol belongs to the whole process, so its value is saved here and put back
    // below. Otherwise later tests would see the changed setting.
    const int protocol = FbxTimeModeTable::GetDisplayProtocol();
    FbxTimeModeTable::SetDisplayProtocol(FbxTimeModeTable::kProtocolDefault);
    // With both the object and the process at their default value there is nothing further to ask,
    // and the answer is protocol 1.
    EXPECT_EQ(settings->TimeProtocol(), 1);
    FbxTimeModeTable::SetDisplayProtocol(0);
    EXPECT_EQ(settings->TimeProtocol(), 0);
    FbxTimeModeTable::SetDisplayProtocol(protocol);
    // No call in this test changes the process time mode, so the check relies on that mode
    // resolving to 6 when the test starts.
    EXPECT_EQ(settings->TimeMode(), 6);
}

TEST_F(GlobalSettingsTest, TimeMarkers) {
    FbxResult result;
    settings->AppendTimeMarker(Marker("start", 0, false), &result);
    EXPECT_EQ(result.Code(), 0);
    // The name contains the same bar that separates the stored fields, which makes this marker the
    // hard case for reading back.
    settings->AppendTimeMarker(Marker("a|b", -46186158000, true), &result);
    // The result argument may be left out, and an empty name is accepted.
    settings->AppendTimeMarker(Marker("", 7, true));
    ASSERT_EQ(settings->TimeMarkerCount(), 3);

    const FbxTimeMarker piped = settings->TimeMarkerAt(1, &result);
    EXPECT_EQ(result.Code(), 0);
    // The name survives because the text is split from its right end: the last two bars delimit
    // ticks and loop flag, and what precedes them is the name.
    EXPECT_STREQ(piped.name.Text(), "a|b");
    EXPECT_EQ(piped.time.Ticks(), -46186158000);
    EXPECT_TRUE(piped.loop);
    // The stored text.
    const FbxPropertyRef child = settings->timeMarker.ChildByName("1", true);
    EXPECT_STREQ(child.GetString().Text(), "a|b|-46186158000|1");
    EXPECT_EQ(child.ValueKind(), FbxValueKind::kKString);

    settings->OverwriteTimeMarker(0, Marker("first", 99, true), &result);
    EXPECT_EQ(result.Code(), 0);
    EXPECT_STREQ(settings->TimeMarkerAt(0).name.Text(), "first");
    // 3 equals the marker count. Overwriting needs an existing marker and does not append one at
    // the end.
    settings->OverwriteTimeMarker(3, Marker("x", 1, false), &result);
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);
    settings->TimeMarkerAt(3, &result);
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);
    settings->TimeMarkerAt(-1, &result);
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);

    // Accepted values run from -1 to the count minus 1: with three markers 2 passes, while 3 and
    // -2 are refused.
    EXPECT_TRUE(settings->StoreCurrentTimeMarker(2, &result));
    EXPECT_EQ(settings->CurrentTimeMarker(), 2);
    EXPECT_FALSE(settings->StoreCurrentTimeMarker(3, &result));
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);
    EXPECT_FALSE(settings->StoreCurrentTimeMarker(-2));

    settings->ClearTimeMarkers();
    EXPECT_EQ(settings->TimeMarkerCount(), 0);
    // The current index was 2 before the clear. It is reset along with the list, as it would
    // otherwise point at a removed marker.
    EXPECT_EQ(settings->CurrentTimeMarker(), -1);
    EXPECT_FALSE(settings->timeMarker.FirstChild().IsUsable());
    // -1 is accepted even on an empty list, whereas 0 already needs one marker.
    EXPECT_TRUE(settings->StoreCurrentTimeMarker(-1));
    EXPECT_FALSE(settings->StoreCurrentTimeMarker(0, &result));
    EXPECT_EQ(result.Code(), FbxResult::kIndexOutOfRange);
}

// Fewer than two bars is an error that yields an empty marker, while bad fields still succeed.
// Ticks saturate (1e30 gives INT64_MAX), drop their fraction (-2.9 gives -2) and fall back to 0
// for text. A loop field of 2 reads as false. In "||||" the last two bars are separators, which
// leaves "||" as the name.
TEST_F(GlobalSettingsTest, MalformedMarkerTexts) {
    settings->AppendTimeMarker(Marker("m", 1, false));
    ASSERT_EQ(settings->TimeMarkerCount(), 1);
    const FbxPropertyRef child = settings->timeMarker.ChildByName("0", true);
    const struct {
        const char* text;
        int code;
        const char* name;
        std::int64_t ticks;
        bool loop;
    } cases[] = {
        {"a|1", 1, "", 0, false},
        {"abcd", 1, "", 0, false},
        {"ab|cd", 1, "", 0, false},
        {"n|1e30|1", 0, "n", INT64_MAX, true},
        {"n|x|2", 0, "n", 0, false},
        {"n| -2.9| 1", 0, "n", -2, true},
        {"||||", 0, "||", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Rewriting the child's text under the settings object shows that TimeMarkerAt parses the
        // stored text anew on each call.
        ASSERT_TRUE(child.SetString(FbxCharString(c.text)));
        FbxResult result;
        const FbxTimeMarker marker = settings->TimeMarkerAt(0, &result);
        EXPECT_EQ(result.Code(), c.code);
        EXPECT_STREQ(marker.name.Text(), c.name);
        EXPECT_EQ(marker.time.Ticks(), c.ticks);
        EXPECT_EQ(marker.loop, c.loop);
    }
}

TEST_F(GlobalSettingsTest, CopyResolvesTheModeAndTakesTheMarkers) {
    for (int i = 0; i < 3; ++i) settings->AppendTimeMarker(Marker("m", i, i == 1));
    ASSERT_TRUE(settings->StoreCurrentTimeMarker(2));
    settings->StoreAxisConvention(FbxAxisConvention(FbxAxisPreset::YUpLeftHanded));
    settings->StoreDefaultCamera("Producer Left");
    settings->StoreTimelineSpan(FbxTimeRange(FbxTimeValue(1), FbxTimeValue(2)));

    FbxGlobalSettings* copy = FbxGlobalSettings::Create(manager, "copy");
    // This marker must vanish in the copy: the count below is 3, not 4, so the source's list
    // replaces the old one.
    copy->AppendTimeMarker(Marker("old", 0, false));
    copy->CopyFromPeer(*settings);
    EXPECT_EQ(copy->TimeMarkerCount(), 3);
    // Index 2 is valid here just because all three source markers arrived with it.
    EXPECT_EQ(copy->CurrentTimeMarker(), 2);
    EXPECT_TRUE(copy->TimeMarkerAt(1).loop);
    EXPECT_EQ(copy->TimeMarkerAt(2).time.Ticks(), 2);
    EXPECT_EQ(copy->AxisConvention(), FbxAxisConvention(FbxAxisPreset::YUpLeftHanded));
    EXPECT_STREQ(copy->DefaultCamera().Text(), "Producer Left");
    EXPECT_EQ(copy->TimelineSpan(), FbxTimeRange(FbxTimeValue(1), FbxTimeValue(2)));
    // The copy never keeps "Default".
    EXPECT_EQ(copy->timeMode.GetInteger(), FbxTimeModeTable::CurrentMode());
    // The resolved mode is not the custom one, so the copy has no custom rate to report.
    EXPECT_EQ(copy->CustomFrameRate(), -1.0);
}

TEST_F(GlobalSettingsTest, AReferenceCopyStartsFromItsSource) {
    for (int i = 0; i < 2; ++i) settings->AppendTimeMarker(Marker("m", i, false));
    settings->StoreAxisConvention(FbxAxisConvention(FbxAxisPreset::ZUpRightHanded));
    FbxObject* object =
        manager->MakeObject(FbxGlobalSettings::StaticClassId(), "clone", nullptr, settings);
    // MakeObject returns the general object type, so the cast also confirms that the class id
    // produced a settings object.
    auto* clone = dynamic_cast<FbxGlobalSettings*>(object);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->AxisConvention(), FbxAxisConvention(FbxAxisPreset::ZUpRightHanded));
    // A lower bound is enough here: the source's two markers must be reachable through the clone.
    EXPECT_GE(clone->TimeMarkerCount(), 2);
}

TEST_F(GlobalSettingsTest, RestoreDefaults) {
    settings->StoreSystemUnit(FbxUnitScale::Meter());
    settings->StoreTimeMode(3);
    settings->StoreDefaultCamera("Producer Top");
    // Written straight to the property, bypassing StoreAxisConvention. The member therefore still
    // holds the Y-up default, and the restore brings the property back from 2 to 1.
    settings->upAxis.SetInteger(2);
    settings->AppendTimeMarker(Marker("m", 1, false));
    settings->RestoreDefaults();
    EXPECT_EQ(settings->SystemUnit().ScaleFactor(), 1.0);
    EXPECT_EQ(settings->timeMode.GetInteger(), 0);
    EXPECT_STREQ(settings->DefaultCamera().Text(), "Producer Perspective");
    // The member, not the written property, decides the axes.
    EXPECT_EQ(settings->upAxis.GetInteger(), 1);
    EXPECT_EQ(settings->TimeMarkerCount(), 0);
    EXPECT_EQ(settings->CurrentTimeMarker(), -1);
}

}  // namespace
}  // namespace rezida
