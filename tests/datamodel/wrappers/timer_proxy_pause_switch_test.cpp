/*
 * Checks the switch made by NewTimerProxyPauseSwitch, a boolean parameter that pauses and resumes
 * a proxy which passes on its source's changes at timer ticks. One template runs the same sequence
 * for parameter and object proxies, read-only and writable: pause, change the source, tick,
 * resume, tick. The caller supplies the source change, as the kinds of source differ.
 */
#include "datamodel/wrappers/timer_proxy_pause_switch.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_object_timer_proxy.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_timer_proxy.h"
#include "datamodel/values/string_info.h"
#include "tests/datamodel/objects/fake_capture_object_factory.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Testing::CChangeCounter;
using Testing::CManualTimerProvider;

// Writes the switch of `proxy` while `change` makes its source change: 1
// holds the proxy's ticks, 0 lets the next tick deliver.
template <typename Proxy>
void ExpectTheSwitchHoldsAndResumes(Proxy& proxy, CManualTimerProvider& timer, const std::function<void()>& change)
{
    std::unique_ptr<TTimerProxyPauseSwitch<Proxy>> paused(NewTimerProxyPauseSwitch(proxy));
    EXPECT_EQ(paused->GetInfo().GetType(), Objects::kParamTypeBoolean);
    EXPECT_EQ(paused->GetInfo().GetMax(), 1.0);
    CChangeCounter switchChanges(paused->GetValueChangedEvent());
    CChangeCounter proxyChanges(proxy.GetValueChangedEvent());
    EXPECT_EQ(paused->GetValue(), 0.0);

    paused->SetValue(1.0);
    EXPECT_TRUE(proxy.IsPaused());
    EXPECT_EQ(paused->GetValue(), 1.0);
    // The source changes after the pause, so the tick that follows has something to deliver and
    // must hold it back.
    change();
    timer.Tick();
    EXPECT_EQ(proxyChanges.count, 0);

    paused->SetValue(1.0);
    EXPECT_EQ(switchChanges.count, 2) << "every write, also of the same value";
    paused->SetValue(0.0);
    EXPECT_FALSE(proxy.IsPaused());
    EXPECT_EQ(switchChanges.count, 3);
    // Resuming delivers nothing by itself. The next tick does, without a new change of the source.
    timer.Tick();
    EXPECT_EQ(proxyChanges.count, 1) << "the change held back is delivered";
}

TEST(TTimerProxyPauseSwitch, HoldsAndResumesParameterProxies)
{
    Objects::CCaptureParam source;
    source.GetWritableInfo().SetMax(10);
    CManualTimerProvider timer;
    // Goes up with each run, so the source gets 1 and then 2: a real change each time, and within
    // the maximum of 10.
    double next = 1;
    Objects::CConstCaptureParamTimerProxy readOnly(source, &timer);
    ExpectTheSwitchHoldsAndResumes(readOnly, timer, [&] { source.SetValue(next++); });
    Objects::CCaptureParamTimerProxy writable(source, &timer);
    // Both proxies share the source and the timer. Pausing the first leaves the second run to the
    // writable one.
    readOnly.SetPaused(true);
    ExpectTheSwitchHoldsAndResumes(writable, timer, [&] { source.SetValue(next++); });
}

TEST(TTimerProxyPauseSwitch, HoldsAndResumesObjectProxies)
{
    Testing::TFakeCaptureObjectFactory<const char*, Objects::IConstStringInfo, Objects::CStringInfo> factory;
    CManualTimerProvider timer;
    TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo> output(factory, &timer);
    ExpectTheSwitchHoldsAndResumes(output, timer, [&] { factory.SetValue("output"); });

    // Writable proxies publish the switch of their read-only part.
    using CWritable = TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
    using CReadOnly = TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
    CWritable input(factory, &timer);
    output.SetPaused(true);
    // The type is given because deduction would pick CWritable, and the switch is made for the
    // read-only type, to which `input` converts.
    ExpectTheSwitchHoldsAndResumes<CReadOnly>(input, timer, [&] { factory.SetValue("input"); });
}

} // namespace
} // namespace Orrin::DataModel
