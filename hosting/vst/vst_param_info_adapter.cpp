/*
 * Converts one plug-in parameter between its normalized value and text, asking the plug-in first
 * when its text extensions are on and falling back to percentages otherwise. Update reads the name
 * and label and tries the extension once; the outcome decides the unit and whether TextToValue may
 * read a plain number as a percentage. The extension flag is only read here, so it has to be set
 * before Update for the probe to run. ValueToText does not consult the probe's outcome: it judges
 * the plug-in's answer afresh on each call.
 */
#include "hosting/vst/vst_param_info_adapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_host_param_adapter.h"
#include "hosting/vst/vst_plugin_calls.h"

namespace Orrin::Audio::VSTHost {

namespace {

constexpr size_t kTextBufferSize = 256;

// "%.0f" of the value as a percentage.
char* PercentText(char*& text, double value)
{
    // Rounds to a whole number: 0.256 becomes 25.6 and is shown as "26".
    return DataModel::Objects::FormatValueCLocale(text, DataModel::Objects::kParamTypeInteger, value * 100.0);
}

// The float a plug-in receives for a double: out-of-range values go to the
// nearer infinity instead of an undefined conversion.
float ToPluginFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    // NaN fails both comparisons and arrives here, where the conversion keeps it NaN.
    return static_cast<float>(value);
}

} // namespace

CVSTParamInfoAdapter::CVSTParamInfoAdapter(CVSTHostParamAdapter* owner) : m_owner(owner)
{
}

char* CVSTParamInfoAdapter::ValueToText(char*& text, double value) const
{
    text = nullptr;
    AEffect* plugin = m_owner ? m_owner->GetPlugin() : nullptr;
    if (!plugin)
        return text;
    if (!m_useCockosExtensions)
        return PercentText(text, value);

    char buffer[kTextBufferSize];
    const intptr_t answer = DispatchForText(plugin, effVendorSpecific, effGetParamDisplay, m_owner->GetIndex(),
                                            buffer, ToPluginFloat(value));
    // A sufficient answer with an empty text still counts as not converted.
    if (answer < kExtensionAnswer || buffer[0] == 0)
        return PercentText(text, value);
    Core::CCharString converted(buffer);
    SanitizeUTF8(converted);
    text = converted.Duplicate();
    return text;
}

bool CVSTParamInfoAdapter::TextToValue(const char* text, double& value) const
{
    AEffect* plugin = m_owner ? m_owner->GetPlugin() : nullptr;
    if (text && plugin && m_useCockosExtensions)
    {
        char buffer[kTextBufferSize] = {};
        // Copies at most 255 bytes, so the zeroed last byte still ends a longer text.
        std::memcpy(buffer, text, std::min(std::strlen(text), kTextBufferSize - 1));
        // The buffer works both ways: it carries the user's text in, and the plug-in's number is
        // parsed from it afterwards.
        const intptr_t answer =
            DispatchWithBuffer(plugin, effVendorSpecific, effString2Parameter, m_owner->GetIndex(), buffer);
        // A plug-in text that is not a number has not been converted: it
        // never reads as 0.
        double converted = 0.0;
        if (answer >= kExtensionAnswer && buffer[0] != 0 &&
            DataModel::Objects::TextToParamValue(buffer, converted, DataModel::Objects::kParamTypeContinuous))
        {
            value = converted;
            return true;
        }
    }
    // On failure the caller's value stays as it was.
    if (!m_percentFallback)
        return false;
    double number = 0.0;
    if (!DataModel::Objects::TextToParamValue(text, number, DataModel::Objects::kParamTypeContinuous))
        return false;
    // "50" gives 0.5 and "150" gives 1.5.
    value = number * 0.01;
    return true;
}

DataModel::Objects::IParamValueToText* CVSTParamInfoAdapter::Clone() const
{
    return new CVSTParamInfoAdapter(m_owner);
}

void CVSTParamInfoAdapter::Update()
{
    AEffect* plugin = m_owner ? m_owner->GetPlugin() : nullptr;
    if (!plugin)
        return;
    const int32_t index = m_owner->GetIndex();
    char buffer[kTextBufferSize];

    DispatchForText(plugin, effGetParamName, index, 0, buffer);
    m_name.Set(buffer);
    SanitizeUTF8(m_name);

    DispatchForText(plugin, effGetParamLabel, index, 0, buffer);
    m_unit.Set(buffer);
    SanitizeUTF8(m_unit);

    if (m_useCockosExtensions)
    {
        // The text for 0.0 is discarded; only whether the plug-in converts matters.
        const intptr_t answer = DispatchForText(plugin, effVendorSpecific, effGetParamDisplay, index, buffer, 0.0f);
        if (answer >= kExtensionAnswer && buffer[0] != 0)
        {
            m_percentFallback = false;
            // Leaving here keeps the plug-in's label as the unit.
            return;
        }
    }
    // Shown and read as a percentage, so the unit says so.
    m_unit.Set("%");
    m_percentFallback = true;
}

} // namespace Orrin::Audio::VSTHost
