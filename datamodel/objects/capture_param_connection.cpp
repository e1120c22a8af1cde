/*
 * Keeps two parameters in step by listening to both and writing a change of one into the other. A
 * value event enters through OnFirstValueChanged or OnSecondValueChanged, which hand Propagate the
 * direction and the sender's last known value; Propagate maps the value with MapValue and writes
 * it. That write can raise the other side's event inside the same call, and m_depth tells such an
 * echo from a change made elsewhere. SetEnabled adds and removes the listeners, so an end may be
 * swapped only while the connection is off, which SetEnd sees to.
 */
#include "datamodel/objects/capture_param_connection.h"

#include <algorithm>

#include "datamodel/objects/param_value_curve.h"

namespace Orrin::DataModel::Objects {

namespace {

const Math::IFunction* LinearCurve()
{
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    GetCurveFunctions(kParamValueCurveLinear, function, inverse);
    return function;
}

} // namespace

CCaptureParamConnection::CCaptureParamConnection(ICaptureParam* second, ICaptureParam* first)
    : m_first(first), m_second(second), m_curve(LinearCurve())
{
}

CCaptureParamConnection::~CCaptureParamConnection()
{
    SetEnabled(false);
}

void CCaptureParamConnection::AddListeners(ICaptureParam& param, Core::INotify* (&listeners)[3],
                                           void (CCaptureParamConnection::*changed)(),
                                           void (CCaptureParamConnection::*begin)(),
                                           void (CCaptureParamConnection::*end)())
{
    // The order value, begin, end is a contract with RemoveListeners, which takes each index off
    // the matching event.
    listeners[0] = new CListener(changed, this);
    listeners[1] = new CListener(begin, this);
    listeners[2] = new CListener(end, this);
    param.GetValueChangedEvent().AddListener(listeners[0]);
    param.GetBeginCaptureEvent().AddListener(listeners[1]);
    param.GetEndCaptureEvent().AddListener(listeners[2]);
}

void CCaptureParamConnection::RemoveListeners(ICaptureParam& param, Core::INotify* (&listeners)[3])
{
    param.GetValueChangedEvent().RemoveListener(listeners[0], true);
    param.GetBeginCaptureEvent().RemoveListener(listeners[1], true);
    param.GetEndCaptureEvent().RemoveListener(listeners[2], true);
}

void CCaptureParamConnection::SetEnabled(bool enabled)
{
    const bool wasEnabled = m_enabled;
    if (m_first && m_second)
    {
        if (enabled && !wasEnabled)
        {
            // A gesture already open has sent its begin event, so it is repeated by hand.
            if (m_first->IsCapturing())
                OnFirstBeginCapture();
            AddListeners(*m_first, m_firstListeners, &CCaptureParamConnection::OnFirstValueChanged,
                         &CCaptureParamConnection::OnFirstBeginCapture, &CCaptureParamConnection::OnFirstEndCapture);
            // The first side goes first: a gesture of the second is passed back only when the
            // first has none. The first side's listeners are already active here.
            if (!m_first->IsCapturing() && m_second->IsCapturing())
                OnSecondBeginCapture();
            AddListeners(*m_second, m_secondListeners, &CCaptureParamConnection::OnSecondValueChanged,
                         &CCaptureParamConnection::OnSecondBeginCapture,
                         &CCaptureParamConnection::OnSecondEndCapture);
            m_enabled = true;
            // Taken before the first propagation, so that in diff mode enabling adds a change of
            // zero instead of the distance from an old value.
            m_lastFirstValue = m_first->GetValue();
            m_lastSecondValue = m_second->GetValue();
            OnFirstValueChanged();
        }
        else if (!enabled)
        {
            // Both ends are set whenever listeners are: every change of an end
            // disables the connection first.
            RemoveListeners(*m_second, m_secondListeners);
            RemoveListeners(*m_first, m_firstListeners);
            // The handlers are named after the sender: a gesture opened on the second side is
            // closed by the first side's end handler. The listeners are gone by now, so the end
            // does not echo.
            if (m_secondCaptured)
                OnFirstEndCapture();
            if (m_firstCaptured)
                OnSecondEndCapture();
        }
    }
    // With an end missing only the flag changes; the SetEnd that completes the pair registers the
    // listeners through SetEnabled(true).
    m_enabled = enabled;
    if (enabled != wasEnabled)
        m_enabledEvent.Notify();
}

void CCaptureParamConnection::Pause(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused && m_enabled)
    {
        // Reloads the last values, which stood still during the pause. Outside diff mode the first
        // side then overwrites what the second was set to meanwhile.
        SetEnabled(false);
        SetEnabled(true);
    }
}

void CCaptureParamConnection::SetEnd(ICaptureParam*& end, ICaptureParam* param)
{
    // On an enabled connection each swap raises two enabled events, off and on.
    const bool wasEnabled = m_enabled;
    SetEnabled(false);
    end = param;
    SetEnabled(wasEnabled);
}

void CCaptureParamConnection::SetFirstParam(ICaptureParam* first)
{
    SetEnd(m_first, first);
}

void CCaptureParamConnection::SetSecondParam(ICaptureParam* second)
{
    SetEnd(m_second, second);
}

void CCaptureParamConnection::Disconnect()
{
    SetEnd(m_first, nullptr);
    SetEnd(m_second, nullptr);
}

void CCaptureParamConnection::SetReverse(bool reverse)
{
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    // In diff mode both mapped values already use the new direction, so an unchanged first value
    // adds nothing.
    if (m_enabled)
        OnFirstValueChanged();
    m_reverseEvent.Notify();
}

void CCaptureParamConnection::SetResponseCurve(int curve)
{
    const Math::IFunction* inverse = nullptr;
    // The inverse is dropped, because MapValue uses m_curve in both directions.
    GetCurveFunctions(curve, m_curve, inverse);
    if (m_enabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetDiffMode(bool diffMode)
{
    if (diffMode == m_diffMode)
        return;
    m_diffMode = diffMode;
    if (m_enabled && !diffMode)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetNormalized(bool normalized)
{
    if (normalized == m_normalized)
        return;
    m_normalized = normalized;
    if (m_enabled)
        OnFirstValueChanged();
}

double CCaptureParamConnection::MapValue(const ICaptureParam& from, const ICaptureParam& to, double value) const
{
    const IConstParamInfo& toInfo = to.GetInfo();
    if (m_normalized)
    {
        // With linear mappers and a curve that returns its input, 25 in 0..100 is position 0.25,
        // reversed 0.75, which gives 7.5 in 0..10.
        double y = m_curve->GetValue(from.GetInfo().GetPositionMapper().ValueToPosition(value));
        if (m_reverse)
            y = 1.0 - y;
        return toInfo.GetPositionMapper().PositionToValue(y);
    }
    const double y = m_curve->GetValue(value);
    // For y = 3 and a range of 2..10 the reversed value is 10 - 3 + 2 = 9. The result is not
    // clamped.
    return m_reverse ? toInfo.GetMax() - y + toInfo.GetMin() : y;
}

void CCaptureParamConnection::Propagate(ICaptureParam* from, ICaptureParam* to, double lastFrom)
{
    if (m_paused)
        return;
    const int depth = m_depth++;
    // A nested call comes from the connection's own write.
    const bool goOn = depth == 0 || (m_constraint && !m_diffMode);
    if (goOn && from && to)
    {
        const double x = from->GetValue();
        if (m_diffMode)
        {
            // Without normalization and with an unchanged curve value, a step from 2 to 5 takes a
            // target at 8 in 0..10 to 11, clamped to 10. Stepping back to 2 then gives 7, so
            // clamping shifts the distance between the sides.
            const double a = MapValue(*from, *to, lastFrom);
            const double b = MapValue(*from, *to, x);
            const IConstParamInfo& info = to->GetInfo();
            double v;
            if (m_normalized)
            {
                const IParamPositionMapper& mapper = info.GetPositionMapper();
                const double p = mapper.ValueToPosition(b) - mapper.ValueToPosition(a) +
                                 mapper.ValueToPosition(to->GetValue());
                v = mapper.PositionToValue(std::clamp(p, 0.0, 1.0));
            }
            else
            {
                v = b - a + to->GetValue();
                v = std::min(info.GetMax(), v);
                v = std::max(v, info.GetMin());
            }
            to->SetValue(v);
        }
        else
        {
            const double v = MapValue(*from, *to, x);
            to->SetValue(v);
            const double taken = to->GetValue();
            // If 15 is sent and the target keeps 10, 10 is mapped back into the sender. Only the
            // outermost call does this. The 0.0 is not read, since lastFrom matters in diff mode
            // alone.
            if (!ParamFloatEquals{}(taken, v) && m_constraint && m_depth == 1)
                Propagate(to, from, 0.0);
        }
        // The side just written is read again too, so that its own next change is measured from
        // the new value.
        if (m_first)
            m_lastFirstValue = m_first->GetValue();
        if (m_second)
            m_lastSecondValue = m_second->GetValue();
    }
    --m_depth;
}

void CCaptureParamConnection::OnFirstValueChanged()
{
    Propagate(m_first, m_second, m_lastFirstValue);
}

void CCaptureParamConnection::OnSecondValueChanged()
{
    Propagate(m_second, m_first, m_lastSecondValue);
}

// A side is marked captured only when the connection itself opened its
// gesture: the echo of a gesture the user opened must not make disabling end
// the user's own gesture.
void CCaptureParamConnection::OnFirstBeginCapture()
{
    if (m_second->IsCapturing())
        return;
    // Set before the call, so that disabling from a listener of this begin still finds a gesture
    // to close.
    m_secondCaptured = true;
    m_second->BeginCapture();
}

void CCaptureParamConnection::OnFirstEndCapture()
{
    m_secondCaptured = false;
    m_second->EndCapture();
}

void CCaptureParamConnection::OnSecondBeginCapture()
{
    if (m_first->IsCapturing())
        return;
    m_firstCaptured = true;
    m_first->BeginCapture();
}

void CCaptureParamConnection::OnSecondEndCapture()
{
    // Cleared before the call, so that disabling from a listener of this end does not close the
    // gesture twice.
    m_firstCaptured = false;
    m_first->EndCapture();
}

} // namespace Orrin::DataModel::Objects
