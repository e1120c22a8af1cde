/*
 * Numbers a list of labels from a parameter info's rounded minimum and lends the info a converter
 * that shows them. New text or a new out-of-bounds text goes through Rebuild, while a change of
 * the info itself takes the lighter OnInfoChanged path. Converters lent here stay owned here, so
 * Disconnect must run while the info is still alive.
 */
#include "datamodel/values/param_text_enum_value_builder_string.h"

#include <algorithm>
#include <cmath>

namespace Orrin::DataModel::Objects {

namespace {

int CountSeparators(const char* text)
{
    int count = 0;
    for (const char* c = text; c && *c; ++c)
        if (*c == ';')
            ++count;
    return count;
}

} // namespace

CParamTextEnumValueBuilderString::CParamTextEnumValueBuilderString(IParamInfo* info, IParamValueToText* fallback)
    : m_enumToText(nullptr, 0, false), m_fallback(fallback), m_info(info)
{
    if (!m_info)
        return;
    if (m_fallback)
        m_info->SetValueToText(m_fallback, false);
    m_info->GetChangedEvent().AttachListener(&m_update);
}

CParamTextEnumValueBuilderString::~CParamTextEnumValueBuilderString()
{
    Disconnect();
    delete m_fallback;
}

void CParamTextEnumValueBuilderString::SetValue(const char* text)
{
    CCaptureString::SetValue(text);
    Rebuild();
}

void CParamTextEnumValueBuilderString::Disconnect()
{
    if (!m_info)
        return;
    // The listener goes first, so replacing the converters below cannot call back into
    // OnInfoChanged.
    m_info->GetChangedEvent().RemoveListener(&m_update);
    ReplaceLentConverter(&m_enumToText);
    ReplaceLentConverter(m_fallback);
    m_info = nullptr;
}

void CParamTextEnumValueBuilderString::SetCaseSensitive(bool caseSensitive)
{
    m_enumToText.SetOption(caseSensitive);
}

void CParamTextEnumValueBuilderString::SetOutOfBoundsText(const char* text)
{
    m_enumToText.SetOutOfBoundsText(text);
    Rebuild();
}

void CParamTextEnumValueBuilderString::Rebuild()
{
    if (!m_info)
        return;
    const int first = RoundedMin();
    const char* text = GetValue();
    m_enumToText.SetTexts(text, first);
    if ((!text || !*text) && m_fallback)
    {
        m_info->SetValueToText(m_fallback, false);
        return;
    }
    m_info->SetValueToText(&m_enumToText, false);
    // "Off;On;Auto" from a minimum of 0 has two separators, so the maximum becomes 2. Adding in
    // double avoids int overflow when the minimum is near the int limit.
    m_info->SetMax(static_cast<double>(first) + CountSeparators(text));
}

void CParamTextEnumValueBuilderString::OnInfoChanged()
{
    if (!m_info)
        return;
    const int first = RoundedMin();
    // The event does not tell what changed, so the labels are renumbered only when the rounded
    // minimum has moved.
    if (first != m_enumToText.GetFirstValue())
        m_enumToText.SetTexts(GetValue(), first);
}

int CParamTextEnumValueBuilderString::RoundedMin() const
{
    const double min = m_info->GetMin();
    // The cast below drops the fraction: -1.5 becomes -2.0 and gives -2, while -1.2 becomes -1.7
    // and gives -1.
    const double rounded = min >= 0.0 ? min + 0.5 : min - 0.5;
    // A minimum beyond the int range (or NaN) cannot number labels; keep the
    // conversion defined.
    if (std::isnan(rounded))
        return 0;
    return static_cast<int>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

void CParamTextEnumValueBuilderString::ReplaceLentConverter(const IParamValueToText* converter)
{
    // An info that has been given another converter in the meantime keeps it.
    if (converter && &m_info->GetValueToText() == converter)
        m_info->SetValueToText(converter->Clone(), true);
}

} // namespace Orrin::DataModel::Objects
