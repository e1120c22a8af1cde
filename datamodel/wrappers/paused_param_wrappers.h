// The "paused" parameter that skins publish for a curve or surface swept over
// time: it reads 1 while the sweep is paused and 0 while it runs, and any
// value but 0 written to it pauses the sweep. The swept object raises no
// event of its own for this, so the parameter owns its change event and
// raises it after every write.
#pragma once

#include "datamodel/objects/capture_surface_from_curve_over_time.h"
#include "datamodel/objects/curve_from_param_over_time.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

using CCurveOverTimePausedWrapper =
    TCaptureValueWrapper<Objects::CCurveFromParamOverTime, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool,
                         DefaultGetValueConverter<bool, double, bool>>;
using CSurfaceOverTimePausedWrapper =
    TCaptureValueWrapper<Objects::CCaptureSurfaceFromCurveOverTime, Objects::IConstParamInfo, Objects::CParamInfo,
                         bool, bool, DefaultGetValueConverter<bool, double, bool>>;

// New parameters with their infos filled: the name, a clone of the metadata
// (may be null), the range 0 to 1 shown as "running;paused", the current
// paused state as default, boolean type. Make them after the element has set
// the object's paused state. The caller owns the result.
CCurveOverTimePausedWrapper* NewPausedParam(Objects::CCurveFromParamOverTime& target, const char* name,
                                            const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);
CSurfaceOverTimePausedWrapper* NewPausedParam(Objects::CCaptureSurfaceFromCurveOverTime& target, const char* name,
                                              const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);

} // namespace Orrin::DataModel
