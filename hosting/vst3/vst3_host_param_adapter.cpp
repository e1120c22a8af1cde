/*
 * Presents one plug-in parameter in plain units while the controller and the value slot hold it
 * normalized. A setter converts and clamps the value, stores it in the slot, then either calls the
 * controller at once on the update thread or marks it pending for FlushPending. Reads prefer a
 * pending slot value to the controller's older one. The notification depth, shared by SetValue,
 * SetValueQuietly and OnEdited, keeps nested changes and the plug-in's own echoes from raising
 * further events. Setup must come first, as without a controller reads give 0 and sets do nothing.
 */
#include "hosting/vst3/vst3_host_param_adapter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "datamodel/values/param_rounding.h"
#include "hosting/vst3/utf16_text.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
namespace Objects = DataModel::Objects;

// ---- position mapper --------------------------------------------------------

double CVST3HostParamAdapter::CVST3PositionMapper::ValueToPosition(double value) const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    return controller ? controller->plainParamToNormalized(m_owner->GetID(), value) : 0.0;
}

double CVST3HostParamAdapter::CVST3PositionMapper::PositionToValue(double position) const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    return controller ? controller->normalizedParamToPlain(m_owner->GetID(), position) : 0.0;
}

// ---- info adapter -----------------------------------------------------------

unsigned CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetType() const
{
    // The count is of steps between values, not of values: 1 step means two states, 2 steps mean
    // three.
    const int32 steps = m_owner->GetParameterInfo().stepCount;
    if (steps == 1)
        return Objects::kParamTypeBoolean;
    if (steps >= 2)
        return Objects::kParamTypeInteger;
    return Objects::kParamTypeContinuous;
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMin() const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    return controller ? controller->normalizedParamToPlain(m_owner->GetID(), 0.0) : 0.0;
}

// The normalized default is the one the last Update read, while its conversion is done afresh: a
// changed range shows at once, a changed default only after another Update.
double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetDefault() const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    return controller ? controller->normalizedParamToPlain(m_owner->GetID(),
                                                           m_owner->GetParameterInfo().defaultNormalizedValue)
                      : 0.0;
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMax() const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    return controller ? controller->normalizedParamToPlain(m_owner->GetID(), 1.0) : 0.0;
}

char* CVST3HostParamAdapter::CVST3ParamInfoAdapter::ValueToText(char*& text, double value) const
{
    text = nullptr;
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    if (!controller)
        return text;
    const ParamID id = m_owner->GetID();
    // The plug-in formats normalized values only, so the plain value is converted back first.
    const ParamValue normalized = controller->plainParamToNormalized(id, value);
    String128 buffer{};
    if (controller->getParamStringByValue(id, normalized, buffer) == kResultOk)
    {
        const Core::CCharString converted = String128ToUTF8(buffer);
        // An empty text still counts as the plug-in's answer: the result stays null and the
        // numeric fallback below is not used.
        if (!converted.IsEmpty())
            text = converted.Duplicate();
        return text;
    }
    return Objects::FormatValueCLocale(text, static_cast<int>(GetType()), value);
}

bool CVST3HostParamAdapter::CVST3ParamInfoAdapter::TextToValue(const char* text, double& value) const
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    if (!controller || !text)
        return false;
    // The plug-in gets a copy it may write into, with room for at least a
    // String128, which plug-ins tend to take it for.
    std::u16string wide = UTF8ToUTF16(text);
    // The extra unit is for the terminator: a text of 3 units gets a buffer of 128, one of 200
    // units gets 201, and the added units are zero.
    wide.resize(std::max<size_t>(wide.size() + 1, 128), u'\0');
    ParamValue normalized = 0.0;
    const ParamID id = m_owner->GetID();
    if (controller->getParamValueByString(id, wide.data(), normalized) != kResultOk)
        return false;
    value = controller->normalizedParamToPlain(id, normalized);
    return true;
}

Objects::IParamValueToText* CVST3HostParamAdapter::CVST3ParamInfoAdapter::Clone() const
{
    // The clone shares the owner pointer, so it must not be used after the parameter is gone.
    return new CVST3ParamInfoAdapter(m_owner);
}

void CVST3HostParamAdapter::CVST3ParamInfoAdapter::Update()
{
    const auto inside = EnterPlugin(m_owner->m_gate);
    IEditController* controller = m_owner->GetController();
    if (!controller)
        return;
    // The info is stored in the owner, not here, so this also renews what its GetID,
    // GetParameterInfo and GetType report; the converter holds only a const pointer to it.
    auto* owner = const_cast<CVST3HostParamAdapter*>(m_owner);
    controller->getParameterInfo(owner->m_index, owner->m_parameterInfo);
    m_name = String128ToUTF8(owner->m_parameterInfo.title);
    m_unit = String128ToUTF8(owner->m_parameterInfo.units);
    m_description = m_name;
}

// ---- parameter adapter ------------------------------------------------------

CVST3HostParamAdapter::CVST3HostParamAdapter() : m_info(this)
{
}

void CVST3HostParamAdapter::Setup(IEditController* controller, int index, std::atomic<double>* valueSlot,
                                  bool readable)
{
    m_index = index;
    m_valueSlot = valueSlot;
    m_controller = readable ? controller : nullptr;
    // Runs last because Update needs the index and controller set above. For an unreadable
    // parameter it finds no controller and returns, leaving the info untouched.
    m_info.Update();
}

void CVST3HostParamAdapter::Detach()
{
    // From here on GetValue gives 0.0, the setters return before reaching Send, and FlushPending
    // returns false without looking at the pending flag.
    m_controller = nullptr;
    m_valueSlot = nullptr;
    m_updateNotifier = nullptr;
}

double CVST3HostParamAdapter::GetValue() const
{
    const auto inside = EnterPlugin(m_gate);
    IEditController* controller = m_controller;
    if (!controller)
        return 0.0;
    const ParamID id = GetID();
    // With 0.2 in the controller and 0.7 waiting in the slot, the result is the plain value of
    // 0.7, so a caller reads back what was set last.
    const ParamValue normalized = IsPending() && m_valueSlot ? m_valueSlot->load(std::memory_order_relaxed)
                                                             : controller->getParamNormalized(id);
    return controller->normalizedParamToPlain(id, normalized);
}

char* CVST3HostParamAdapter::GetValueAsText() const
{
    return DataModel::FormatValueWithUnit(m_info, GetValue());
}

void CVST3HostParamAdapter::SetValueFromText(const char* text)
{
    DataModel::SetValueFromText(*this, text);
}

bool CVST3HostParamAdapter::ToNormalized(double plain, double& normalized) const
{
    const auto inside = EnterPlugin(m_gate);
    if (!m_controller || std::isnan(plain))
        return false;
    normalized = m_controller->plainParamToNormalized(GetID(), plain);
    // std::clamp lets a NaN through, and a NaN equals no current value, so it would otherwise
    // travel on into the slot.
    if (std::isnan(normalized))
        return false;
    // Normalized values live in 0-1, whatever a plug-in's conversion makes of
    // a value far outside the range.
    normalized = std::clamp(normalized, 0.0, 1.0);
    return true;
}

// Needs a controller, which both callers establish by way of ToNormalized. They must also lower
// the depth afterwards.
void CVST3HostParamAdapter::Send(double normalized)
{
    if (m_valueSlot)
        m_valueSlot->store(normalized, std::memory_order_relaxed);
    // Raised before the controller is called: a plug-in that reports the new value as an edit from
    // within setParamNormalized reaches OnEdited at a depth above 0, and no event is raised for
    // the echo.
    m_notificationDepth.fetch_add(1, std::memory_order_acq_rel);
    if (!m_updateNotifier || m_updateNotifier->IsUpdateThread())
    {
        // A value that was waiting has just been overwritten in the slot, so it needs no flush of
        // its own.
        m_pending.store(0, std::memory_order_release);
        const auto inside = EnterPlugin(m_gate);
        m_controller->setParamNormalized(GetID(), normalized);
    }
    else
    {
        // The release store comes after the slot's store and pairs with the acquire in IsPending:
        // a thread that sees the flag also sees the value. It precedes NotifyUpdate so that the
        // flush this prompts finds the flag set.
        m_pending.store(1, std::memory_order_release);
        m_updateNotifier->NotifyUpdate();
    }
}

void CVST3HostParamAdapter::SetValue(double value)
{
    double normalized = 0.0;
    if (!ToNormalized(value, normalized))
        return;
    // While a value from another thread waits for the flush, the controller
    // still holds the one before it: the pending value is what a new value
    // must differ from.
    // The gate only around the read: listeners to the change are not to run
    // inside it.
    const double current = [&] {
        const auto inside = EnterPlugin(m_gate);
        return IsPending() && m_valueSlot ? m_valueSlot->load(std::memory_order_relaxed)
                                          : m_controller->getParamNormalized(GetID());
    }();
    // Example: the controller holds 0.2 and 0.7 is pending. Setting 0.2 differs from 0.7 and is
    // sent; compared with the controller it would be dropped, and the flush would then apply 0.7.
    if (current == normalized)
        return;
    Send(normalized);
    m_notificationDepth.fetch_sub(1, std::memory_order_acq_rel);
    // Traced from 0: Send raises the depth to 1, the line above lowers it to 0, and this add
    // returns 0, so listeners run at depth 1. A listener that calls SetValue goes to 2, back to 1,
    // and its add returns 1: its value is sent without a second event.
    if (m_notificationDepth.fetch_add(1, std::memory_order_acq_rel) == 0)
        m_valueChangedEvent.Notify();
    m_notificationDepth.fetch_sub(1, std::memory_order_acq_rel);
}

void CVST3HostParamAdapter::SetValueQuietly(double value)
{
    double normalized = 0.0;
    if (!ToNormalized(value, normalized))
        return;
    Send(normalized);
    // Balances the increment inside Send; without it the depth would never return to 0 and the
    // parameter's value-changed event would stay silent.
    m_notificationDepth.fetch_sub(1, std::memory_order_acq_rel);
}

void CVST3HostParamAdapter::BeginCapture()
{
    // The exchange lets just one of several simultaneous callers see the 0. Gestures do not nest:
    // two begins and one end raise one event of each kind and leave the parameter not capturing.
    if (m_captureState.exchange(1, std::memory_order_acq_rel) == 0)
        m_beginCaptureEvent.Notify();
}

void CVST3HostParamAdapter::EndCapture()
{
    if (m_captureState.exchange(0, std::memory_order_acq_rel) == 1)
        m_endCaptureEvent.Notify();
}

void CVST3HostParamAdapter::OnEdited()
{
    // The depth stays raised while listeners run, so a SetValue made by one of them sends its
    // value without another event.
    if (m_notificationDepth.fetch_add(1, std::memory_order_acq_rel) == 0)
        m_valueChangedEvent.Notify();
    m_notificationDepth.fetch_sub(1, std::memory_order_acq_rel);
}

bool CVST3HostParamAdapter::FlushPending()
{
    if (!m_controller || !m_valueSlot)
        return false;
    // The flag is taken before the slot is read. A value set in between raises the flag again and
    // goes out with the next flush, whereas clearing it after the read could lose that value.
    // Values set between two flushes merge: after 0.3, 0.5 and 0.9 the controller gets only 0.9.
    if (m_pending.exchange(0, std::memory_order_acq_rel) != 1)
        return false;
    m_controller->setParamNormalized(GetID(), m_valueSlot->load(std::memory_order_relaxed));
    return true;
}

} // namespace Orrin::Audio::VST3Host
