/*
 * Checks that a controller built for a number of input and output parameters holds that many
 * default settings, and that its own changed event stays silent when its flags or a setting inside
 * it are changed.
 */
#include "audio/plugin/midi_controller.h"

#include <gtest/gtest.h>

#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

TEST(MIDIControllerTest, HoldsOneDefaultSettingPerParameterAndRaisesNothingItself)
{
    CMIDIController controller(3, 2);
    // The loops below index up to these fixed counts, so a wrong count has to stop the test here.
    ASSERT_EQ(controller.GetInputCCSettings().GetCount(), 3);
    ASSERT_EQ(controller.GetOutputCCSettings().GetCount(), 2);
    for (int i = 0; i < 3; ++i)
    {
        const IMIDICCSetting& input = controller.GetInputCCSettings().GetItem(i);
        EXPECT_TRUE(input.IsAutomationEnabled());
        EXPECT_FALSE(input.IsMidiEnabled());
        EXPECT_EQ(input.GetCurve(), 6);
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(controller.GetOutputCCSettings().GetItem(i).IsAutomationEnabled());
    EXPECT_FALSE(controller.GetNextPresetSetting().IsMidiEnabled());
    EXPECT_EQ(controller.GetPreviousBankSetting().GetType(), kMIDIActionTriggerTypeCC);
    EXPECT_EQ(controller.GetLastCCMessage().GetChannel(), 0);

    // Watching starts after construction, so the log covers just the three flag setters and the
    // channel change of a contained setting.
    Testing::CEventLog log;
    log.Watch(controller.GetChangedEvent(), "changed");
    controller.SetMIDIOutForInputParamsEnabled(true);
    controller.SetMIDIOutForProgramChangeEnabled(true);
    controller.SetMIDIOutForBankSelectEnabled(true);
    controller.GetInputCCSettings().GetItem(0).SetChannel(4);
    EXPECT_EQ(log.Take(), "");
    EXPECT_TRUE(controller.GetMIDIOutForInputParamsEnabled());
    EXPECT_TRUE(controller.GetMIDIOutForProgramChangeEnabled());
    EXPECT_TRUE(controller.GetMIDIOutForBankSelectEnabled());
}

} // namespace
} // namespace Orrin::Audio::Plugin
