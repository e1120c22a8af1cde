/*
 * Publishes an object's reverse flag, enabled switch or refresh period as a model parameter. Each
 * New function builds a wrapper around the target, then fills the wrapper's info before returning
 * it. The default is read from the target at that moment and does not follow later changes. Reads
 * and writes of the refresh period pass through an adapter that limits values at both ends of the
 * int conversion.
 */
#include "datamodel/wrappers/common_property_wrappers.h"

#include <climits>

#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_rounding.h"

namespace Orrin::DataModel {

int CRefreshTimeMilliseconds::GetRefreshTime() const
{
    const unsigned period = m_target->GetRefreshTime();
    // The comparison is made unsigned, before the cast: 3000000000 reads as 2147483647 instead of
    // turning negative.
    return period > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(period);
}

void CRefreshTimeMilliseconds::SetRefreshTime(int milliseconds)
{
    // -5 is stored as 0, 250 as 250.
    m_target->SetRefreshTime(milliseconds < 0 ? 0u : static_cast<unsigned>(milliseconds));
}

// The holder is the first base, so the adapter exists before its address is taken. A null target
// passes a null adapter address, which keeps the wrapper from calling an adapter that would
// dereference null.
CRefreshTimeParamWrapper::CRefreshTimeParamWrapper(Core::IRefreshTime* target)
    : CRefreshTimeAdapterHolder{CRefreshTimeMilliseconds(target)},
      TCaptureValueWrapper(target ? &adapter : nullptr, &CRefreshTimeMilliseconds::GetRefreshTime,
                           &CRefreshTimeMilliseconds::SetRefreshTime)
{
}

CEnabledParamWrapper::CEnabledParamWrapper(Core::IEnable& target)
    : CEnabledSwitchHolder{CEnabledSwitch(&target)},
      TCaptureValueWrapper(&adapter, &CEnabledSwitch::IsEnabled, &CEnabledSwitch::SetEnabled,
                           &target.GetEnabledChangedEvent())
{
}

CEnabledParamWrapper* NewEnabledParam(Core::IEnable& target, const char* name,
                                      const Runtime::IClonableNamedObjectsFactory* metadata)
{
    auto* wrapper = new CEnabledParamWrapper(target);
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new Objects::CEnumToText("disabled;enabled"), true);
    info.SetDefault(target.IsEnabled() ? 1.0 : 0.0);
    info.SetType(Objects::kParamTypeBoolean);
    return wrapper;
}

CReverseParamWrapper* NewReverseParam(IReverse& target, const char* name,
                                      const Runtime::IClonableNamedObjectsFactory* metadata)
{
    auto* wrapper = new CReverseParamWrapper(&target, &IReverse::IsReverse, &IReverse::SetReverse,
                                             &target.GetReverseChangedEvent());
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new Objects::CEnumToText("normal;reverse"), true);
    info.SetDefault(target.IsReverse() ? 1.0 : 0.0);
    info.SetType(Objects::kParamTypeBoolean);
    return wrapper;
}

CRefreshTimeParamWrapper* NewRefreshTimeParam(Core::IRefreshTime& target, const char* name,
                                              const Runtime::IClonableNamedObjectsFactory* metadata)
{
    auto* wrapper = new CRefreshTimeParamWrapper(&target);
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    info.SetType(Objects::kParamTypeInteger);
    info.SetUnit("ms");
    info.SetMin(0.0);
    info.SetMax(1000000.0);
    // Read through the wrapper, so the default has the same int limit as later reads.
    info.SetDefault(wrapper->GetValue());
    return wrapper;
}

} // namespace Orrin::DataModel
