/*
 * Drives a gain unit through the host to check the render thread's workgroup and the unit's MIDI
 * output. The fixture opens and initializes the unit with a constant input; each test then renders
 * and compares the shared record or the host's collected output.
 */
#include "platform/audiounit/host/au_host.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/workgroup/stand_in.h"
#include "tests/platform/audiounit/gain_unit_support.h"

namespace {

using GainTest::Record;

// Opens a music effect because its lookup answers MIDI calls, and supplies four frames per channel
// to match the four-frame renders.
class AUHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Record::Get().Reset();
        ASSERT_EQ(host.Open(GainTest::Description(kAudioUnitType_MusicEffect), GainTest::Factory), noErr);
        ASSERT_EQ(host.SetInput(0, {{1, 1, 1, 1}, {1, 1, 1, 1}}), noErr);
        ASSERT_EQ(host.Initialize(), noErr);
    }
    void TearDown() override
    {
        host.Close();
        Record::Get().Reset();
    }

    StandIn::AUHost host;
};

TEST_F(AUHostTest, TheRenderThreadGetsTheWorkgroupAndTheObserverIsToldOnce)
{
    os_workgroup_t workgroup = StandIn::Workgroup::Create("audio");
    host.SetRenderWorkgroup(workgroup);
    std::thread render([&] {
        EXPECT_EQ(host.Render(4, 0.0), noErr);
        EXPECT_EQ(host.Render(4, 4.0), noErr);
        EXPECT_EQ(_os_tsd_get_direct(kOSWorkgroupThreadSlot), workgroup);
    });
    // Joining first ensures that both renders are over before the record is read.
    render.join();
    {
        // The inner scope drops this lock before Close, since the observer takes the same mutex.
        std::lock_guard<std::mutex> lock(Record::Get().mutex);
        EXPECT_EQ(Record::Get().observedWorkgroups, std::vector<os_workgroup_t>{workgroup});
        EXPECT_EQ(Record::Get().threadWorkgroups, std::vector<void*>{workgroup});
    }
    host.Close();
    os_release(workgroup);
}

TEST_F(AUHostTest, MIDIOutputArrivesAsOnePacketListPerEvent)
{
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    ASSERT_EQ(host.SendMIDI(0x91, 64, 90, 3), noErr);
    ASSERT_EQ(host.SendMIDI(0x81, 64, 0, 2), noErr);
    ASSERT_EQ(host.Render(4, 512.0), noErr);
    const auto output = host.TakeMIDIOutput();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0].bytes, (std::vector<Byte>{0x91, 64, 90}));
    // The render starts at 512 and the event lies at frame 3, giving 515; output keeps arrival
    // order, so 514 follows.
    EXPECT_EQ(output[0].sampleTime, 515.0);
    EXPECT_EQ(output[0].outputNumber, 0u);
    EXPECT_EQ(output[1].bytes, (std::vector<Byte>{0x81, 64, 0}));
    EXPECT_EQ(output[1].sampleTime, 514.0);
    EXPECT_TRUE(host.TakeMIDIOutput().empty());
}

} // namespace
