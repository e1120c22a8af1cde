// The value-to-text converter of enumerated parameters: a list of labels such
// as "Off;On" that stand for the whole numbers first, first + 1, ... Values are
// rounded to the nearest whole number (halves away from zero) before the
// lookup; values outside the list, NaN included, show the out-of-bounds text.
// Text is matched against the labels (ignoring case unless the option is set)
// and otherwise read as a number.
#pragma once

#include "core/text/char_string.h"
#include "core/containers/dynamic_vector.h"
#include "datamodel/values/param_value_to_text.h"

namespace Orrin::DataModel::Objects {

class CEnumToText : public IParamValueToText
{
public:
    // `realFallback`: text that is no label is read as a real number rather
    // than an integer.
    explicit CEnumToText(const char* texts = nullptr, int firstValue = 0, bool realFallback = false);

    char* ValueToText(char*& text, double value) const override;
    bool TextToValue(const char* text, double& value) const override;
    IParamValueToText* Clone() const override;

    // The labels become the items of the list split at ";" (empty items
    // included; an empty list gives none).
    void SetTexts(const char* texts, int firstValue);
    int GetFirstValue() const { return m_firstValue; }
    int GetTextCount() const { return m_texts.GetCount(); }
    void SetOutOfBoundsText(const char* text) { m_outOfBoundsText.Set(text); }
    // Case-sensitive label matching.
    void SetOption(bool caseSensitive) { m_caseSensitive = caseSensitive; }

private:
    Core::TDynamicVector<Core::CCharString> m_texts;
    int m_firstValue = 0;
    bool m_caseSensitive = false;
    bool m_realFallback;
    Core::CCharString m_outOfBoundsText{"Out Of Bounds"};
};

} // namespace Orrin::DataModel::Objects
