/*
 * Gives the model one plug-in parameter as a number, as text and as an edit gesture. Setup must
 * run first, since it stores the plug-in, index and callback the other methods work with.
 * Model-side changes raise no event directly: they call the host callback, which returns through
 * the OnPlugin methods, where listeners are notified.
 */
#include "hosting/vst/vst_host_param_adapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_plugin_calls.h"

namespace Orrin::Audio::VSTHost {

namespace {

constexpr size_t kTextBufferSize = 256;
// effGetParamDisplay's buffer has room for a text of 256 bytes and its
// terminator.
constexpr size_t kDisplayBufferSize = 257;

} // namespace

CVSTHostParamAdapter::CVSTHostParamAdapter() : m_info(this)
{
}

void CVSTHostParamAdapter::Setup(int index, AEffect* plugin, audioMasterCallback hostCallback)
{
    m_index = index;
    m_plugin = plugin;
    m_hostCallback = hostCallback;
    // The info object was constructed with nothing but this adapter, so the index and plug-in have
    // to be stored before it updates.
    m_info.Update();
    char buffer[kTextBufferSize];
    DispatchForText(plugin, effGetParamLabel, index, 0, buffer);
    m_label.Set(buffer);
    SanitizeUTF8(m_label);
}

double CVSTHostParamAdapter::GetValue() const
{
    return GetPluginParameter(m_plugin, m_index);
}

char* CVSTHostParamAdapter::GetValueAsText() const
{
    char buffer[kDisplayBufferSize];
    DispatchForText(m_plugin, effGetParamDisplay, m_index, 0, buffer);
    Core::CCharString text;
    if (buffer[0] != 0)
    {
        text.Set(buffer);
        // A display of "-6.0" with the label "dB" gives "-6.0 dB". The percentage used for an
        // empty display gets no label.
        if (!m_label.IsEmpty())
        {
            text.Append(" ");
            text.Append(m_label);
        }
    }
    else
    {
        char* percent = nullptr;
        DataModel::Objects::FormatValueCLocale(percent, DataModel::Objects::kParamTypeInteger, GetValue() * 100.0);
        text.Set(percent);
        delete[] percent;
    }
    SanitizeUTF8(text);
    return text.Duplicate();
}

void CVSTHostParamAdapter::SetValueFromText(const char* text)
{
    if (!text || !m_plugin)
        return;
    // The plug-in gets a copy of its own: a text it is handed may be
    // written over, and the caller's is const.
    std::string copy(text);
    // A nonzero answer means the plug-in took the text itself, so no number is parsed.
    if (Dispatch(m_plugin, effString2Parameter, m_index, 0, copy.data()) != 0)
        return;
    double number = 0.0;
    if (!DataModel::Objects::TextToParamValue(text, number, DataModel::Objects::kParamTypeContinuous))
        return;
    // "25" becomes 0.25, and "150" becomes 1.5 and is held to 1.
    SetValue(std::clamp(number * 0.01, 0.0, 1.0));
}

void CVSTHostParamAdapter::SetValue(double value)
{
    // A NaN has to be caught here, because std::clamp would let it through.
    if (!m_plugin || std::isnan(value))
        return;
    // A VST 2 parameter lives in 0-1; the plug-in never receives more.
    const float f = static_cast<float>(std::clamp(value, 0.0, 1.0));
    // Both sides are compared as floats: 0.1 as a double differs from 0.1 as a float and would
    // look like a change each time.
    const float current = GetPluginParameter(m_plugin, m_index);
    if (!(f < current) && !(f > current))
        return;
    SetPluginParameter(m_plugin, m_index, f);
    // Called after the parameter is set, so listeners reading GetValue during the event see what
    // the plug-in now holds.
    if (m_hostCallback)
        m_hostCallback(m_plugin, audioMasterAutomate, m_index, 0, nullptr, f);
}

void CVSTHostParamAdapter::BeginCapture()
{
    // The exchange tests and sets in one step, so of two threads beginning at once only one sends
    // the gesture.
    if (m_capturing.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_hostCallback)
        m_hostCallback(m_plugin, audioMasterBeginEdit, m_index, 0, nullptr, 0.0f);
}

void CVSTHostParamAdapter::EndCapture()
{
    if (!m_capturing.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_hostCallback)
        m_hostCallback(m_plugin, audioMasterEndEdit, m_index, 0, nullptr, 0.0f);
}

void CVSTHostParamAdapter::SetUseCockosExtensions(bool use)
{
    if (use == m_info.m_useCockosExtensions)
        return;
    m_info.m_useCockosExtensions = use;
    m_info.Update();
}

void CVSTHostParamAdapter::OnPluginAutomate()
{
    m_valueChangedEvent.Notify();
}

void CVSTHostParamAdapter::OnPluginBeginEdit()
{
    // Stored before the event, so a listener asking IsCapturing sees the open gesture. When
    // BeginCapture started it, the flag is already set and stays so.
    m_capturing.store(true, std::memory_order_release);
    m_beginCaptureEvent.Notify();
}

void CVSTHostParamAdapter::OnPluginEndEdit()
{
    m_capturing.store(false, std::memory_order_release);
    m_endCaptureEvent.Notify();
}

} // namespace Orrin::Audio::VSTHost
