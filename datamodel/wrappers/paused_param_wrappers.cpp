/*
 * Builds the boolean parameter over a swept object's pause state; both overloads go through one
 * template and differ only in wrapper and target type.
 */
#include "datamodel/wrappers/paused_param_wrappers.h"

#include "datamodel/objects/enum_to_text.h"

namespace Orrin::DataModel {

namespace {

template <typename Wrapper, typename Target>
Wrapper* NewPaused(Target& target, const char* name, const Runtime::IClonableNamedObjectsFactory* metadata)
{
    // The wrapper is given the target's address and reads and writes through these two methods, so
    // the target must outlive it.
    auto* wrapper = new Wrapper(&target, &Target::IsPaused, &Target::SetPaused);
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new Objects::CEnumToText("running;paused", 0), true);
    // Read once, here: a target already paused gets the default 1, and pausing it later leaves the
    // default alone.
    info.SetDefault(target.IsPaused() ? 1.0 : 0.0);
    info.SetType(Objects::kParamTypeBoolean);
    return wrapper;
}

} // namespace

CCurveOverTimePausedWrapper* NewPausedParam(Objects::CCurveFromParamOverTime& target, const char* name,
                                            const Runtime::IClonableNamedObjectsFactory* metadata)
{
    return NewPaused<CCurveOverTimePausedWrapper>(target, name, metadata);
}

CSurfaceOverTimePausedWrapper* NewPausedParam(Objects::CCaptureSurfaceFromCurveOverTime& target, const char* name,
                                              const Runtime::IClonableNamedObjectsFactory* metadata)
{
    return NewPaused<CSurfaceOverTimePausedWrapper>(target, name, metadata);
}

} // namespace Orrin::DataModel
