// Conversion between parameter values and the texts users see and type.
//
// IParamValueToText is what a parameter info holds; CParamValueToText is the
// standard converter: a printf number format for one double, a text template
// in which "{value}" stands for the number, optional rounding to significant
// digits, SI prefixes (n u m k M G T) and dropping of trailing zeros.
//
// Number formats come from skins and scripts, so they are checked before they
// ever reach printf: literal text plus exactly one conversion
// %[flags][width][.precision] of f, F, e, E, g or G, with width and precision
// of at most kMaxNumberFormatField ("%%" stands for a percent sign). Any other
// format is replaced by "%.1f".
//
// Numbers are printed and read with "." as the decimal point whatever the
// locale: the calling thread (never the process) is switched to the "C" locale
// for each conversion. Not thread-safe otherwise; a converter belongs to the
// thread that owns its parameter.
#pragma once

#include "core/text/char_string.h"
#include "core/events/event_provider.h"

namespace Orrin::DataModel::Objects {

class IParamValueToText
{
public:
    // Stores a new[] text in `text` (the caller frees it with delete[]) and
    // returns it.
    virtual char* ValueToText(char*& text, double value) const = 0;
    // True when a number was read; `value` is written only then.
    virtual bool TextToValue(const char* text, double& value) const = 0;
    // A new converter with the same settings, owned by the caller.
    virtual IParamValueToText* Clone() const = 0;
    virtual ~IParamValueToText() = default;
};

inline constexpr int kMaxNumberFormatField = 512;

// True for the formats described above.
bool IsValidNumberFormat(const char* format);

class CParamValueToText : public IParamValueToText
{
public:
    // An invalid format gives "%.1f"; a null template reads as empty. The value
    // format starts empty whatever the format.
    CParamValueToText(const char* format = "%.2f", bool useSIPrefixes = false, const char* textTemplate = "{value}");
    // Copies every setting except the value format (empty) and the listeners.
    CParamValueToText(const CParamValueToText& other);
    CParamValueToText& operator=(const CParamValueToText&) = delete;

    // Expands the template: "{value}" becomes the formatted number, "{{" one
    // brace; other tokens and an unclosed brace are copied as written.
    char* ValueToText(char*& text, double value) const override;
    // Reads a decimal number; with SI prefixes on, a prefix letter after it
    // ("2 M", "-3m") scales it. False, with `value` untouched, when the scaled
    // number leaves the double range.
    bool TextToValue(const char* text, double& value) const override;
    IParamValueToText* Clone() const override;

    // Appends the number as shown, with its prefix, to `out`.
    void FormatValueWithPrefix(Core::CCharString& out, double value) const;

    const char* GetFormat() const { return m_format; }
    // When the checked format differs: stores it and derives the value format
    // from it (the characters between its first and last one).
    void SetFormat(const char* format);
    // The part of the format between "%" and "f" (".2" for "%.2f") as the
    // last SetFormat or SetValueFormat left it; empty after construction.
    const char* GetValueFormat() const { return m_valueFormat; }
    // A text such as ".3" sets the format "%.3f"; a text that does not start
    // like a printf field (or would not make a valid format) counts as empty,
    // which sets "%.1f".
    void SetValueFormat(const char* valueFormat);
    void SetUseSIPrefixes(bool use);
    // 0 or less: no rounding.
    void SetSignificantDigits(int digits);
    void SetDropTrailingZeros(bool drop);
    // A blank between the number and its prefix, also when there is no prefix.
    void SetAddSpaceAfterValue(bool add);

    // Raised by every setter that changed something.
    Core::IEventProvider& GetChangedEvent() const { return m_changedEvent; }

private:
    void NotifyChanged() { m_changedEvent.Notify(); }

    Core::CCharString m_template;
    Core::CCharString m_format;
    Core::CCharString m_valueFormat;
    bool m_useSIPrefixes;
    mutable Core::CEventProvider m_changedEvent;
    int m_significantDigits = -1;
    bool m_dropTrailingZeros = false;
    bool m_addSpaceAfterValue = false;
};

// Reads a text by parameter type: a decimal real number for type 2 and codes
// above 3, a decimal integer for type 1 (reading stops at the first character
// that does not belong to it: "1.7" reads 1), and for types 0 and 3 an integer
// or one of the exact words "true", "yes" (1), "false", "no" (0). Only decimal
// numbers are read: no "inf", "nan" or hexadecimal forms, and no value beyond
// the double range. `value` is written only when the result is true.
bool TextToParamValue(const char* text, double& value, unsigned type);

// The value printed with the default format of its type ("%.0f" for 0, 1 and
// 3, "%.2f" otherwise). Stores a new[] text in `text` and returns it.
char* FormatValueCLocale(char*& text, int type, double value);

// True for null or empty text, or text whose first character may begin a
// printf field (one of ".#+- 0123456789").
bool IsNumericText(const char* text);

} // namespace Orrin::DataModel::Objects
