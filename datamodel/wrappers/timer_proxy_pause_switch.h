// The "paused" switch of a timer proxy: a writable boolean parameter over the
// proxy's IsPaused and SetPaused, which the processing-side model publishes
// under the proxied object's name followed by ".paused". Writing 1 holds the
// proxy's ticks, 0 resumes them; the proxy announces nothing itself, so every
// write raises the switch's own event.
#pragma once

#include "datamodel/values/param_info.h"
#include "datamodel/values/param_rounding.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/default_get_value_converter.h"

namespace Orrin::DataModel {

// Proxy: a parameter or object timer proxy (read-only or writable).
template <typename Proxy>
using TTimerProxyPauseSwitch = TCaptureValueWrapper<Proxy, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool,
                                                    DefaultGetValueConverter<bool, double, bool>>;

// A new switch over the proxy, with a boolean info ranging from 0 to 1. The
// proxy must outlive it.
template <typename Proxy>
TTimerProxyPauseSwitch<Proxy>* NewTimerProxyPauseSwitch(Proxy& proxy)
{
    auto* pauseSwitch = new TTimerProxyPauseSwitch<Proxy>(&proxy, &Proxy::IsPaused, &Proxy::SetPaused);
    Objects::CParamInfo& info = pauseSwitch->GetWritableInfo();
    info.SetType(Objects::kParamTypeBoolean);
    info.SetMin(0.0);
    info.SetMax(1.0);
    return pauseSwitch;
}

} // namespace Orrin::DataModel
