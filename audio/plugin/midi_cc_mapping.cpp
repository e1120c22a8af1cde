/*
 * Maps parameter values to controller positions and back, and limits incoming values to a
 * parameter's range. Both directions work on mapper positions, one applying the inverse curve
 * last, the other the forward curve first.
 */
#include "audio/plugin/midi_cc_mapping.h"

#include <algorithm>
#include <cmath>

#include "datamodel/objects/param_value_curve.h"

namespace Orrin::DataModel::Objects {

double ParamValueToNormalized(const IConstParamInfo& info, const Audio::Plugin::IMIDICCSetting& setting,
                              double value)
{
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    GetCurveFunctions(setting.GetCurve(), function, inverse);
    const IParamPositionMapper& mapper = info.GetPositionMapper();
    const double a = mapper.ValueToPosition(setting.GetMin());
    const double b = mapper.ValueToPosition(setting.GetMax());
    const double p = mapper.ValueToPosition(value);

    // Stands as the result when both ends share a position: any value beyond it then clamps to 1,
    // any below to 0.
    double t = p - a;
    // Reversed ends need no special case: a 0.75, b 0.25 and p 0.5 give -0.25 / -0.5 = 0.5.
    if (a != b && !std::isnan(a) && !std::isnan(b))
        t = (p - a) / (b - a);
    // NaN needs its own test because std::min(t, 1.0) would return it unchanged.
    t = std::isnan(t) ? 1.0 : std::min(t, 1.0);
    t = std::max(t, 0.0);
    return inverse->GetValue(t);
}

double NormalizedToParamValue(const IConstParamInfo& info, const Audio::Plugin::IMIDICCSetting& setting, double x)
{
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    GetCurveFunctions(setting.GetCurve(), function, inverse);
    const IParamPositionMapper& mapper = info.GetPositionMapper();
    const double a = mapper.ValueToPosition(setting.GetMin());
    const double b = mapper.ValueToPosition(setting.GetMax());
    return mapper.PositionToValue(a + (b - a) * function->GetValue(x));
}

void PrepareMappingCurves()
{
    for (int curve = 0; curve < kParamValueCurveCount; ++curve)
    {
        const Math::IFunction* function = nullptr;
        const Math::IFunction* inverse = nullptr;
        // Both pointers are discarded; the call matters only for what it creates.
        GetCurveFunctions(curve, function, inverse);
    }
}

double HoldInRange(const IConstParamInfo& info, double value)
{
    // Comparisons with a NaN are false: it passes through unchanged.
    if (value < info.GetMin())
        value = info.GetMin();
    // Tests the possibly raised value, so the maximum wins if the limits cross.
    if (value > info.GetMax())
        value = info.GetMax();
    return value;
}

} // namespace Orrin::DataModel::Objects
