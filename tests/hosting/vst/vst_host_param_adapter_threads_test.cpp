// Hosted VST 2 parameters used from two threads at once: the plug-in moves
// and edits its parameters on a thread of its own while the model sets
// values, opens and closes gestures and adds and removes listeners on the
// test's thread.
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "tests/hosting/vst/vst2_test_host.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::VSTHost::CVSTHostParamsAdapter;

namespace {

class CAtomicCounter : public Orrin::Core::INotify
{
public:
    void Notify() override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> count{0};
};

} // namespace

TEST(VSTHostParamAdapterThreadsTest, ThePluginsAutomationOnItsThreadReachesListenersWhileTheModelWrites)
{
    CTestBundle bundle;
    ASSERT_TRUE(bundle.IsValid());
    CControl& control = bundle.Control();
    control.numParams = 2;
    CTestInstance instance(bundle);
    ASSERT_NE(instance.Get(), nullptr);
    CVSTHostParamsAdapter params(instance.Get(), &TestHostCallback);
    instance.Host().params = &params;
    auto& param = params.GetAdapter(0);

    CAtomicCounter changed;
    CAtomicCounter begun;
    CAtomicCounter ended;
    param.GetValueChangedEvent().AddListener(&changed);
    param.GetBeginCaptureEvent().AddListener(&begun);
    param.GetEndCaptureEvent().AddListener(&ended);

    constexpr int kRounds = 500;
    AEffect* effect = instance.Get();
    std::thread plugin([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            control.callHost(effect, audioMasterBeginEdit, 0, 0, nullptr, 0.0f);
            control.automate(effect, 0, static_cast<float>(i % 10) * 0.1f);
            control.callHost(effect, audioMasterEndEdit, 0, 0, nullptr, 0.0f);
        }
    });
    for (int i = 0; i < kRounds; ++i)
    {
        CAtomicCounter passing;
        param.GetValueChangedEvent().AddListener(&passing);
        param.BeginCapture();
        param.SetValue(i % 2 ? 0.25 : 0.75);
        delete[] param.GetValueAsText();
        param.EndCapture();
        param.GetValueChangedEvent().RemoveListener(&passing);
    }
    plugin.join();

    // Every automation and every gesture of the plug-in arrived; the last
    // word on the gesture flag is an end from either side.
    EXPECT_GE(changed.count.load(), kRounds);
    EXPECT_GE(begun.count.load(), kRounds);
    EXPECT_GE(ended.count.load(), kRounds);
    EXPECT_FALSE(param.IsCapturing());
    param.GetValueChangedEvent().RemoveListener(&changed);
    param.GetBeginCaptureEvent().RemoveListener(&begun);
    param.GetEndCaptureEvent().RemoveListener(&ended);
}
