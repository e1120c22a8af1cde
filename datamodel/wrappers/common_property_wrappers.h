// The parameters that skin elements publish for two settings many of their
// objects share: "reverse" (the direction flag of links and viewers) and
// "refresh_time_ms" (the timer period of animations, time links and proxies).
// The element's handler names each one after its identifier and the
// property ("knob.reverse"), and registers it when the model requires it.
#pragma once

#include "core/refresh_time.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

// Reads 1 or 0; any value but 0 sets the flag. The target's own change event
// is the parameter's.
using CReverseParamWrapper = TCaptureValueWrapper<IReverse, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool,
                                                  DefaultGetValueConverter<bool, double, bool>>;

// An object's enabled switch seen through one class, so that both its
// reading (declared on the read-only interface) and its writing can be bound.
class CEnabledSwitch
{
public:
    explicit CEnabledSwitch(Core::IEnable* target) : m_target(target) {}

    bool IsEnabled() const { return m_target->IsEnabled(); }
    void SetEnabled(bool enabled) { m_target->SetEnabled(enabled); }

private:
    Core::IEnable* m_target;
};

namespace WrapperDetail {

struct CEnabledSwitchHolder
{
    CEnabledSwitch adapter;
};

} // namespace WrapperDetail

// Reads 1 or 0; any value but 0 enables. The target's enabled event is the
// parameter's.
class CEnabledParamWrapper
    : private WrapperDetail::CEnabledSwitchHolder,
      public TCaptureValueWrapper<CEnabledSwitch, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool,
                                  DefaultGetValueConverter<bool, double, bool>>
{
public:
    explicit CEnabledParamWrapper(Core::IEnable& target);
};

// A refresh period as the signed whole number of milliseconds that skins
// write. The period itself is unsigned: a negative request would wrap to
// some fifty days, so it is raised to 0 instead, and a period beyond the
// int range reads as the largest int.
class CRefreshTimeMilliseconds
{
public:
    explicit CRefreshTimeMilliseconds(Core::IRefreshTime* target) : m_target(target) {}

    int GetRefreshTime() const;
    void SetRefreshTime(int milliseconds);

private:
    Core::IRefreshTime* m_target;
};

namespace WrapperDetail {

// Built before the wrapper that points at it.
struct CRefreshTimeAdapterHolder
{
    CRefreshTimeMilliseconds adapter;
};

} // namespace WrapperDetail

// A refresh time truncated toward zero to an int; the parameter owns its
// change event.
class CRefreshTimeParamWrapper
    : private WrapperDetail::CRefreshTimeAdapterHolder,
      public TCaptureValueWrapper<CRefreshTimeMilliseconds, Objects::IConstParamInfo, Objects::CParamInfo, int, int,
                                  DefaultGetValueConverter<int, double, int>>
{
public:
    // A null target reads the info's default and writes nothing.
    explicit CRefreshTimeParamWrapper(Core::IRefreshTime* target);
};

// New parameters with their infos filled: the name, a clone of the metadata
// (may be null), then range, converter, default and type. "reverse" is a
// boolean 0 to 1 shown as "normal;reverse" whose default is the current flag;
// "enabled" the same shown as "disabled;enabled";
// "refresh_time_ms" an integer 0 to 1000000 in "ms" whose default is the
// current period. The caller owns the result.
CReverseParamWrapper* NewReverseParam(IReverse& target, const char* name,
                                      const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);
CEnabledParamWrapper* NewEnabledParam(Core::IEnable& target, const char* name,
                                      const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);
CRefreshTimeParamWrapper* NewRefreshTimeParam(Core::IRefreshTime& target, const char* name,
                                              const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);

} // namespace Orrin::DataModel
