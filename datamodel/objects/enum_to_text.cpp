/*
 * Turns numbers into labels and back by position: label i stands for the first value plus i. A
 * number without a label shows the out-of-bounds text, while a text without a label is parsed as a
 * number. SetTexts replaces the list and the first value together, since both lookups combine
 * them.
 */
#include "datamodel/objects/enum_to_text.h"

#include <cmath>

#include "core/text/char_string_tokenizer.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_rounding.h"

namespace Orrin::DataModel::Objects {

namespace {

void ToUpper(Core::CCharString& text)
{
    if (!text.IsEmpty())
        Core::ToUpperString(text.GetBuffer());
}

} // namespace

CEnumToText::CEnumToText(const char* texts, int firstValue, bool realFallback) : m_realFallback(realFallback)
{
    SetTexts(texts, firstValue);
}

char* CEnumToText::ValueToText(char*& text, double value) const
{
    const Core::CCharString* chosen = &m_outOfBoundsText;
    // The index is worked out in double: NaN and values far beyond the int
    // range fail the bounds test instead of going through an undefined
    // conversion.
    if (!std::isnan(value))
    {
        // With a first value of 1, 1.5 truncates to 2 and gives index 1, the second label; 0.4
        // truncates to 0 and gives index -1, which fails the test.
        const double index = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5) - m_firstValue;
        if (index >= 0.0 && index < m_texts.GetCount())
            chosen = &m_texts[static_cast<int>(index)];
    }
    text = chosen->Duplicate();
    return text;
}

bool CEnumToText::TextToValue(const char* text, double& value) const
{
    Core::CCharString wanted(text);
    if (!m_caseSensitive)
        ToUpper(wanted);
    for (int i = 0; i < m_texts.GetCount(); ++i)
    {
        // A copy, because ToUpper changes its argument in place and the stored label must keep its
        // case for display.
        Core::CCharString label(m_texts[i]);
        if (!m_caseSensitive)
            ToUpper(label);
        if (Core::StringsEqual(wanted, label))
        {
            value = static_cast<double>(m_firstValue) + i;
            return true;
        }
    }
    // Labels win over numbers: with "10;20" from 0, the text "20" gives 1. A number read here is
    // not checked against the list.
    return TextToParamValue(text, value, m_realFallback ? kParamTypeContinuous : kParamTypeInteger);
}

IParamValueToText* CEnumToText::Clone() const
{
    return new CEnumToText(*this);
}

void CEnumToText::SetTexts(const char* texts, int firstValue)
{
    m_texts.SetSize(0, true);
    const Core::CCharString list(texts);
    Core::CCharStringTokenizer tokens(list, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
        m_texts.Add(tokens.GetToken());
    m_firstValue = firstValue;
}

} // namespace Orrin::DataModel::Objects
