/*
 * Converts between parameter values and axis positions with factors cached from the info and the
 * zoom. OnInfoChanged refreshes the range factors and the zoom setters refresh offset and scale,
 * in both cases before the events, because listeners may convert inside the notification.
 * ValueToPosition and PositionToValue share these fields and the grid of GetPositionsCount, so a
 * change to one conversion has to be mirrored in the other.
 */
#include "datamodel/values/param_viewer_config.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "datamodel/objects/param_value_curve.h"

namespace Orrin::DataModel::Controls {

namespace {

// A count computed in double, held to the 32-bit range: the default range of
// a collection's count (0 to 2147483647) has one step more than an int holds.
// NaN gives -1 (continuous).
int SaturateCount(double count)
{
    if (std::isnan(count))
        return -1;
    // The limits are tested before the cast, since converting a double outside the int range is
    // undefined behaviour.
    if (count >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (count <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(std::trunc(count));
}

double RoundToStep(double position, int positions)
{
    // A single position has no interval, and the division below would be by zero.
    if (positions < 2)
        return 0.0;
    const double intervals = positions - 1.0;
    // With 5 positions there are 4 intervals: 0.3 gives 0.3 * 4 + 0.5 = 1.7, cut to 1, so 0.25.
    return std::trunc(position * intervals + 0.5) / intervals;
}

} // namespace

CParamViewerConfig::CParamViewerConfig(const Objects::IConstParamInfo* info)
{
    // The conversions call through both functions without a null check, so they are set from the
    // start.
    Objects::GetCurveFunctions(Objects::kParamValueCurveLinear, m_function, m_inverse);
    if (info)
        SetInfo(info);
}

CParamViewerConfig::~CParamViewerConfig()
{
    CParamViewerConfig::Disconnect();
}

void CParamViewerConfig::SetInfo(const Objects::IConstParamInfo* info)
{
    if (m_info)
        m_info->GetChangedEvent().RemoveListener(&m_infoListener);
    m_info = info;
    if (m_info)
        m_info->GetChangedEvent().AttachListener(&m_infoListener);
    // Runs for a null info too, which resets the range and its factors to neutral values.
    OnInfoChanged();
    m_infoChangedEvent.Notify();
}

void CParamViewerConfig::Disconnect()
{
    // A repeated call stops here, so the end of a connection is announced once.
    if (!m_info)
        return;
    m_info->GetChangedEvent().RemoveListener(&m_infoListener);
    m_info = nullptr;
    // Those who follow the connection hear of its end too.
    m_infoChangedEvent.Notify();
}

void CParamViewerConfig::OnInfoChanged()
{
    // A continuous axis takes the count of the new type, while an existing count is kept as far as
    // the type allows: 11 steps become 5 when an integer range shrinks to 0 to 4.
    ApplyStepsCount(m_stepsCount == -1 ? GetAllowedStepsCount() : m_stepsCount);
    m_min = m_info ? m_info->GetMin() : 0.0;
    m_max = m_info ? m_info->GetMax() : 0.0;
    // An empty range gets factor 0, which puts each finite value at raw position 0 instead of
    // dividing by zero.
    m_linearFactor = m_max != m_min ? 1.0 / (m_max - m_min) : 0.0;
    m_ratio = 1.0;
    m_logFactor = 0.0;
    if (m_min != 0.0)
    {
        // For 20 to 2000 the ratio is 100, and the value 200 lies at log(10) / log(100) = 0.5.
        m_ratio = m_max / m_min;
        // A range across zero has no logarithm: its log factor stays 0.
        if (m_ratio != 1.0 && m_ratio > 0.0)
            m_logFactor = 1.0 / std::log(m_ratio);
    }
    NotifyConfigChanged();
}

int CParamViewerConfig::GetAllowedStepsCount() const
{
    if (!m_info)
        return -1;
    switch (m_info->GetType())
    {
    case Objects::kParamTypeInteger:
        // Added up in double, as the sum could overflow an int; 0 to 127 gives 128.
        return SaturateCount(m_info->GetMax() + 1.0 - m_info->GetMin());
    case Objects::kParamTypeBoolean:
    case Objects::kParamTypeBooleanLike:
        return 2;
    default:
        return -1;
    }
}

void CParamViewerConfig::ApplyStepsCount(int requested)
{
    int result = requested;
    if (m_info && m_info->GetType() != Objects::kParamTypeContinuous)
    {
        const int allowed = GetAllowedStepsCount();
        if (requested < 0 || requested > allowed)
            result = allowed;
    }
    // Every negative count is stored as -1, the value the conversions test for, and 0 becomes 1.
    m_stepsCount = result < 0 ? -1 : std::max(result, 1);
}

void CParamViewerConfig::SetStepsCount(int count)
{
    const int previous = m_stepsCount;
    ApplyStepsCount(count);
    // Compares the stored counts, not the request: asking for 50 where 11 are allowed and already
    // set raises nothing.
    if (m_stepsCount != previous)
        NotifyConfigChanged();
}

void CParamViewerConfig::ResetStepsCount()
{
    SetStepsCount(GetAllowedStepsCount());
}

double CParamViewerConfig::GetZoomStepsFactor() const
{
    if (!m_zoomSteps)
        return 1.0;
    // At zoom 5 a base of 2 gives 2^2 = 4, the largest power not above the zoom; a base of 1 or
    // less gives the whole part, 5.
    double factor = m_zoomStepsBase <= 1.0
                        ? std::floor(m_zoom)
                        : std::pow(m_zoomStepsBase, std::floor(std::log(m_zoom) / std::log(m_zoomStepsBase)));
    if (m_maxZoomStepsFactor != -1.0)
        factor = std::min(factor, m_maxZoomStepsFactor);
    return std::max(factor, 1.0);
}

int CParamViewerConfig::GetPositionsCount() const
{
    // Multiplies the intervals, not the positions, so the original steps stay on the finer grid: 5
    // steps at factor 4 give 4 * 4 + 1 = 17.
    if (m_stepsCount > 0 && m_zoomSteps)
        return SaturateCount(std::trunc(GetZoomStepsFactor()) * (m_stepsCount - 1.0) + 1.0);
    return m_stepsCount;
}

double CParamViewerConfig::GetTickCount() const
{
    if (m_stepsCount <= 0)
        return m_stepsCount;
    // Counts the ticks across the visible part: 5 steps at zoom 4 give 4 * 1 / 4 + 1 = 2 without
    // zoom steps, and 5 again with a factor of 4.
    return (m_stepsCount - 1.0) * GetZoomStepsFactor() * m_zoomScale + 1.0;
}

double CParamViewerConfig::ValueToPosition(bool clamp, double value) const
{
    if (!m_info)
        return 0.0;
    double raw = 0.0;
    if (m_logScale)
        raw = m_min == 0.0 ? 0.0 : std::log(value / m_min) * m_logFactor;
    else if (m_useInfoPositionMapper)
        raw = m_info->GetPositionMapper().ValueToPosition(value);
    else
        raw = (value - m_min) * m_linearFactor;
    double h = m_inverse->GetValue(raw);
    if (m_reverse)
        h = 1.0 - h;
    if (m_stepsCount != -1)
        h = RoundToStep(h, GetPositionsCount());
    // A reversed h of 0.7 at zoom 2 and zoom position 0.5 (offset 0.5) becomes 0.7 * 2 - 0.5 =
    // 0.9.
    const double position = h * m_zoom - m_zoomOffset;
    return clamp ? std::clamp(position, 0.0, 1.0) : position;
}

double CParamViewerConfig::PositionToValue(double position) const
{
    if (!m_info)
        return 0.0;
    // Undoes the zoom first, as the grid spans the whole range: 0.9 gives (0.9 + 0.5) * 0.5 = 0.7.
    double a = (position + m_zoomOffset) * m_zoomScale;
    if (m_stepsCount != -1)
        a = RoundToStep(a, GetPositionsCount());
    const double c = m_function->GetValue(m_reverse ? 1.0 - a : a);
    double value = 0.0;
    if (m_logScale)
        value = m_min * std::pow(m_ratio, c);
    else if (m_useInfoPositionMapper)
        value = m_info->GetPositionMapper().PositionToValue(c);
    else
        value = m_min + (m_max - m_min) * c;
    switch (m_info->GetType())
    {
    case Objects::kParamTypeBoolean:
    case Objects::kParamTypeBooleanLike:
        // Exactly half way still gives the minimum.
        return value - m_min > (m_max - m_min) * 0.5 ? m_max : m_min;
    case Objects::kParamTypeContinuous:
        return value;
    default:
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
    }
}

double CParamViewerConfig::GetDefaultPosition(bool clamp) const
{
    return m_info ? ValueToPosition(clamp, m_info->GetDefault()) : 0.0;
}

double CParamViewerConfig::GetStartPosition(bool clamp) const
{
    // Reversal swaps the bounds, so this remains the low end of the axis; unclamped it can be
    // negative under zoom.
    return m_info ? ValueToPosition(clamp, m_reverse ? m_info->GetMax() : m_info->GetMin()) : 0.0;
}

double CParamViewerConfig::GetEndPosition(bool clamp) const
{
    return m_info ? ValueToPosition(clamp, m_reverse ? m_info->GetMin() : m_info->GetMax()) : 0.0;
}

void CParamViewerConfig::SetReverse(bool reverse)
{
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    m_reverseChangedEvent.Notify();
    NotifyConfigChanged();
}

void CParamViewerConfig::SetResponseCurve(int index)
{
    // Not compared with the current curve, so choosing the same one again still raises the event.
    Objects::GetCurveFunctions(index, m_function, m_inverse);
    NotifyConfigChanged();
}

void CParamViewerConfig::SetResponseCurveFunctions(const Math::IFunction* function, const Math::IFunction* inverse)
{
    // A missing half would leave nothing to map through: it stays linear.
    const Math::IFunction* linear = nullptr;
    const Math::IFunction* linearInverse = nullptr;
    Objects::GetCurveFunctions(Objects::kParamValueCurveLinear, linear, linearInverse);
    m_function = function ? function : linear;
    m_inverse = inverse ? inverse : linearInverse;
    NotifyConfigChanged();
}

void CParamViewerConfig::SetLogScale(bool logScale)
{
    if (logScale == m_logScale)
        return;
    m_logScale = logScale;
    NotifyConfigChanged();
}

void CParamViewerConfig::SetUseInfoPositionMapper(bool use)
{
    if (use == m_useInfoPositionMapper)
        return;
    m_useInfoPositionMapper = use;
    NotifyConfigChanged();
}

void CParamViewerConfig::SetZoom(double zoom)
{
    // Below 1 (NaN included) is no zoom at all.
    const double limited = zoom >= 1.0 ? zoom : 1.0;
    if (limited == m_zoom)
        return;
    m_zoom = limited;
    // Zoom 4 at position 0.5 gives offset 1.5, which shows 1.5 / 4 = 0.375 to 2.5 / 4 = 0.625 of
    // the range.
    m_zoomOffset = (m_zoom - 1.0) * m_zoomPosition;
    m_zoomScale = 1.0 / m_zoom;
    m_zoomChangedEvent.Notify();
    NotifyConfigChanged();
}

void CParamViewerConfig::SetZoomPosition(double position)
{
    // NaN equals nothing, itself included, so it needs its own test to be kept out of the offset.
    if (position == m_zoomPosition || std::isnan(position))
        return;
    m_zoomPosition = position;
    m_zoomOffset = (m_zoom - 1.0) * m_zoomPosition;
    m_zoomPositionChangedEvent.Notify();
    NotifyConfigChanged();
}

void CParamViewerConfig::SetZoomSteps(bool zoomSteps)
{
    if (zoomSteps == m_zoomSteps)
        return;
    m_zoomSteps = zoomSteps;
    NotifyConfigChanged();
}

void CParamViewerConfig::SetZoomStepsBase(int base)
{
    if (static_cast<double>(base) == m_zoomStepsBase)
        return;
    m_zoomStepsBase = base;
    NotifyConfigChanged();
}

void CParamViewerConfig::SetMaxZoomStepsFactor(int factor)
{
    if (static_cast<double>(factor) == m_maxZoomStepsFactor)
        return;
    m_maxZoomStepsFactor = factor;
    NotifyConfigChanged();
}

} // namespace Orrin::DataModel::Controls
