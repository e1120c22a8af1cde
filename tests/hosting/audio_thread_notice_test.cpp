#include "hosting/audio_thread_notice.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/system/message_box.h"

using Orrin::Audio::PluginHost::CAudioThreadNotice;

namespace {

// A host's plug-in list held for the whole process, made before any notice.
std::unique_ptr<CAudioThreadNotice> g_heldForTheProcess;

} // namespace

// Objects of static lifetime end in the reverse order of their making: a
// notice held by one made earlier ends after whatever the first notice made.
TEST(AudioThreadNoticeDeathTest, ANoticeHeldForTheWholeProcessEndsCleanlyAtExit)
{
    EXPECT_EXIT(
        {
            g_heldForTheProcess = std::make_unique<CAudioThreadNotice>();
            g_heldForTheProcess->PostChannelLimit(65, 2);
            // The box shown first: the exit then ends nothing the poster uses.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Orrin::GUI::TakeRecordedMessageBoxes().empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
