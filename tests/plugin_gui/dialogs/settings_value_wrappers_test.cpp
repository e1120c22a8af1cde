/*
 * Checks the adapters that present plug-in settings as double-valued parameters: a write through a
 * wrapper must land in its target in the target's own type, and a read must convert it back. The
 * New... functions hand their wrapper to the test, which owns it; the targets are locals declared
 * before it, so they outlive it. The last two tests compare event addresses and count
 * notifications, which shows that a wrapper passes on its target's event and does not raise one of
 * its own.
 */
#include "plugin_gui/dialogs/settings_value_wrappers.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "audio/midi/midi_learner.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CCounter;

// Smallest switch a wrapper can drive. It notifies on each SetEnabled, even when the state stays
// the same.
class CSwitch : public Core::IEnable
{
public:
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_event; }
    void SetEnabled(bool enabled) override
    {
        m_enabled = enabled;
        m_event.Notify();
    }

private:
    bool m_enabled = false;
    mutable Core::CEventProvider m_event;
};

TEST(SettingsValueWrappers, AnyValueButZeroIsTrueAndWholeNumbersTruncate)
{
    struct Case
    {
        double written;
        bool flag;
        int curve;
    };
    // Zero and NaN read as false, while -0.2 reads as true although it truncates towards zero to
    // curve 0. 7.9 gives 7, not the rounded 8.
    for (const Case& c : {Case{0.4, true, 0}, Case{7.9, true, 7}, Case{0.0, false, 0}, Case{-0.2, true, 0},
                          Case{12.0, true, 12}, Case{NAN, false, 0}})
    {
        SCOPED_TRACE(c.written);
        // Starts at the opposite of the expected flag, so a SetValue that did nothing would fail
        // the check.
        Core::TValue<bool> value(!c.flag);
        std::unique_ptr<CBoolValueParamWrapper> boolWrapper(NewBoolValueParam(&value, 0.0));
        boolWrapper->SetValue(c.written);
        EXPECT_EQ(value.GetValue(), c.flag);
        EXPECT_DOUBLE_EQ(boolWrapper->GetValue(), c.flag ? 1.0 : 0.0);

        CSwitch target;
        target.SetEnabled(!c.flag);
        std::unique_ptr<DataModel::CEnabledParamWrapper> enabled(NewLearnSwitch(target));
        enabled->SetValue(c.written);
        EXPECT_EQ(target.IsEnabled(), c.flag);

        CMIDICCSetting setting;
        // 3 is none of the expected curves, so an ignored write shows.
        setting.SetCurve(3);
        std::unique_ptr<CMIDICCSettingCurveWrapper> curve(NewMIDICCCurve(&setting));
        curve->SetValue(c.written);
        EXPECT_EQ(setting.GetCurve(), c.curve);
        EXPECT_DOUBLE_EQ(curve->GetValue(), c.curve);
    }
}

TEST(SettingsValueWrappers, AWrapperWithoutTargetReadsItsDefault)
{
    std::unique_ptr<CMIDICCSettingCurveWrapper> curve(NewMIDICCCurve(nullptr));
    // With no setting behind it the wrapper answers with its own default of 6, and the write of 2
    // below is dropped.
    EXPECT_DOUBLE_EQ(curve->GetValue(), 6.0);
    curve->SetValue(2.0);
    EXPECT_DOUBLE_EQ(curve->GetValue(), 6.0);
    std::unique_ptr<CDoubleValueParamWrapper> rate(
        NewDoubleValueParam(nullptr, 1.0, 500.0, 20.0, DataModel::Objects::kParamTypeContinuous));
    EXPECT_DOUBLE_EQ(rate->GetValue(), 20.0);
    std::unique_ptr<CMIDITriggerIntWrapper> number(NewMIDITriggerInteger(
        nullptr, &IMIDIActionTriggerSetting::GetNumber, &IMIDIActionTriggerSetting::SetNumber, 0.0, 127.0, 65.0));
    EXPECT_DOUBLE_EQ(number->GetValue(), 65.0);
}

TEST(SettingsValueWrappers, TheSettingsChangedEventIsTheWrappersAndDescriptionsComeInOrder)
{
    CMIDICCSetting setting;
    std::unique_ptr<CMIDICCSettingIntWrapper> channel(NewMIDICCInteger(
        &setting, &IMIDICCSetting::GetChannel, &IMIDICCSetting::SetChannel, 1.0, 16.0, 1.0));
    EXPECT_EQ(&channel->GetValueChangedEvent(), &setting.GetChangedEvent());
    const auto& info = channel->GetInfo();
    EXPECT_EQ(info.GetType(), DataModel::Objects::kParamTypeInteger);
    EXPECT_DOUBLE_EQ(info.GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(info.GetMax(), 16.0);
    EXPECT_DOUBLE_EQ(info.GetDefault(), 1.0);
    CCounter changes(channel->GetValueChangedEvent());
    channel->SetValue(5.0);
    EXPECT_EQ(setting.GetChannel(), 5);
    EXPECT_EQ(changes.count, 1); // the setting's own, not a second one
    // Text goes through the range as well: 40 lies above the maximum of 16 and ends as channel 16.
    channel->SetValueFromText("40");
    EXPECT_EQ(setting.GetChannel(), 16);
}

TEST(SettingsValueWrappers, TheMirrorSharesTheParametersChangeEventAndGestures)
{
    DataModel::Objects::CCaptureParam param;
    param.GetWritableInfo().SetMax(10.0);
    param.SetValue(2.0);
    CParamMirrorWrapper mirror(param);
    EXPECT_EQ(&mirror.GetValueChangedEvent(), &param.GetValueChangedEvent());
    EXPECT_DOUBLE_EQ(mirror.GetInfo().GetMax(), 10.0);
    // The counters are attached after the setup wrote 2.0, so they see just the mirror's gesture:
    // one begin and one change, from 2 to 4.
    CCounter begins(param.GetBeginCaptureEvent());
    CCounter changes(param.GetValueChangedEvent());
    mirror.BeginCapture();
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_TRUE(mirror.IsCapturing());
    mirror.SetValue(4.0);
    mirror.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_DOUBLE_EQ(param.GetValue(), 4.0);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(changes.count, 1);
    param.SetValue(6.0);
    EXPECT_DOUBLE_EQ(mirror.GetValue(), 6.0);
}

} // namespace
} // namespace Orrin::Audio::Plugin
