/*
 * Turns doubles into display text and typed text back into doubles. On output the template is
 * expanded, and its value token passes through rounding to significant digits, the choice of an SI
 * prefix, printf and the trimming of zeros, in that order. On input the decimal part is measured
 * before it is parsed, and a prefix letter may then scale it. Printing does not check the format
 * again, so whatever sets m_format must first pass it through IsValidNumberFormat.
 */
#include "datamodel/values/param_value_to_text.h"

#include <cmath>
#include <cstring>

#include "core/text/c_locale.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_rounding.h"

namespace Orrin::DataModel::Objects {

namespace {

constexpr const char* kFallbackFormat = "%.1f";
constexpr const char* kFieldStartCharacters = ".#+- 0123456789";

// Compares characters directly, so neither the locale nor a negative char matters, as they would
// with std::isdigit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// strchr also finds the terminator; a NUL is in no set here.
bool IsOneOf(char c, const char* characters)
{
    return c != 0 && std::strchr(characters, c) != nullptr;
}

// A run of digits whose value stays within the field bound. A `*` (width from
// an argument) is not a digit, so it ends the run and fails the conversion.
bool SkipBoundedNumber(const char*& p)
{
    int value = 0;
    for (; IsDigit(*p); ++p)
    {
        value = value * 10 + (*p - '0');
        // Leaving at the first value above the bound also keeps the int from overflowing on a long
        // run of digits. An empty run passes as 0.
        if (value > kMaxNumberFormatField)
            return false;
    }
    return true;
}

// Where a printf exponent ("e+03", "E-10") begins, or the length when the text
// has none.
int ExponentStart(const Core::CCharString& number)
{
    const char* text = number.GetString();
    // The shortest exponent takes three characters, a letter, a sign and a digit, so the scan
    // starts that far from the end. In "1.50e+03" it returns 4, the index of the "e".
    for (int i = number.GetLength() - 3; i > 0; --i)
        if ((text[i] == 'e' || text[i] == 'E') && (text[i + 1] == '+' || text[i + 1] == '-') &&
            IsDigit(text[i + 2]) && (IsDigit(text[i - 1]) || text[i - 1] == '.'))
            return i;
    return number.GetLength();
}

// Removes zeros from the end while more than `keep` characters remain, then a
// point left last. Only the mantissa is trimmed: the zeros of an exponent are
// digits of it, not trailing decimals.
void DropTrailingZeros(Core::CCharString& number, int significantDigits)
{
    // Without a point the zeros at the end belong to the whole number: "100" must not become "1".
    if (number.IsEmpty() || number.FindChar('.') < 0)
        return;
    // The extra one makes room for the point. With two significant digits "2.00" keeps three
    // characters and gives "2.0"; with none set the loop stops at the point, which is then
    // dropped, giving "2".
    const int keep = (significantDigits > 0 ? significantDigits : 0) + 1;
    const int end = ExponentStart(number);
    const char* text = number.GetString();
    int length = end;
    while (length > keep && text[length - 1] == '0')
        --length;
    if (length > 0 && text[length - 1] == '.')
        --length;
    if (length == end)
        return;
    // Built in a second string because `text` points into `number`, whose tail is still needed for
    // the exponent.
    Core::CCharString trimmed;
    trimmed.AssignLeft(number, length);
    trimmed.Append(text + end);
    number = trimmed;
}

// One group is three decimal places. Group 0 and groups beyond the table give an empty prefix,
// which tells the caller to leave the value unscaled.
const char* PrefixForGroup(int group)
{
    switch (group)
    {
    case -3: return "n";
    case -2: return "u";
    case -1: return "m";
    case 1: return "k";
    case 2: return "M";
    case 3: return "G";
    case 4: return "T";
    default: return "";
    }
}

void PrintNumber(Core::CCharString& out, const char* format, double value)
{
    // The format was checked when it was stored; Format grows the string to
    // whatever the number needs, which that check keeps bounded.
    const Core::CCLocale cLocale;
    out.Format(format, value);
}

// Length of the decimal number at the start of the text (blanks, sign,
// digits with an optional point, optional exponent), or 0 when none starts it.
int DecimalNumberLength(const char* text)
{
    const char* p = text;
    while (IsOneOf(*p, " \t\n\v\f\r"))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    int mantissaDigits = 0;
    for (; IsDigit(*p); ++p)
        ++mantissaDigits;
    if (*p == '.')
        for (++p; IsDigit(*p); ++p)
            ++mantissaDigits;
    // A lone sign or point is not a number, while "5." and ".5" both are.
    if (mantissaDigits == 0)
        return 0;
    if (*p == 'e' || *p == 'E')
    {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        // An "e" without digits after it is not taken as an exponent, so "2em" has length 1 and
        // reads as 2.
        if (IsDigit(*exponent))
        {
            while (IsDigit(*exponent))
                ++exponent;
            p = exponent;
        }
    }
    return static_cast<int>(p - text);
}

bool ReadDecimal(const char* text, double& value)
{
    const int length = DecimalNumberLength(text);
    if (length == 0)
        return false;
    double parsed = 0.0;
    // strtod would read further than the decimal form in "0x1p3": give it
    // only the part that was checked.
    if (text[length] == 0)
        Core::ParseDouble(text, parsed);
    else
    {
        Core::CCharString number;
        number.AppendChars(text, length);
        Core::ParseDouble(number, parsed);
    }
    // A number too large for a double is refused here, before `value` is written.
    if (!std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool IsValidNumberFormat(const char* format)
{
    if (!format)
        return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        // When the format ends in "%", p now stands on the terminator. That is in no character
        // set, so the function returns false before the loop could step past the end.
        ++p;
        if (*p == '%')
            continue;
        while (IsOneOf(*p, "-+ #0"))
            ++p;
        if (!SkipBoundedNumber(p))
            return false;
        if (*p == '.')
        {
            ++p;
            if (!SkipBoundedNumber(p))
                return false;
        }
        if (!IsOneOf(*p, "fFeEgG"))
            return false;
        ++conversions;
    }
    // printf is given exactly one double. A second conversion would read an argument that was not
    // passed, and a format with none would show no number.
    return conversions == 1;
}

CParamValueToText::CParamValueToText(const char* format, bool useSIPrefixes, const char* textTemplate)
    : m_template(textTemplate),
      m_format(IsValidNumberFormat(format) ? format : kFallbackFormat),
      m_useSIPrefixes(useSIPrefixes)
{
}

CParamValueToText::CParamValueToText(const CParamValueToText& other)
    : IParamValueToText(),
      m_template(other.m_template),
      m_format(other.m_format),
      m_useSIPrefixes(other.m_useSIPrefixes),
      m_significantDigits(other.m_significantDigits),
      m_dropTrailingZeros(other.m_dropTrailingZeros),
      m_addSpaceAfterValue(other.m_addSpaceAfterValue)
{
}

char* CParamValueToText::ValueToText(char*& text, double value) const
{
    Core::CCharString out;
    const char* source = m_template.GetString();
    int position = 0;
    for (;;)
    {
        const int brace = Core::FindCharInString(source, '{', position);
        if (brace < 0 || source[brace] == 0)
        {
            out.Append(source + position);
            break;
        }
        out.AppendChars(source + position, brace - position);
        // Tested before the search for a closing brace, so "{{value}" prints "{value}" literally
        // instead of expanding the token.
        if (source[brace + 1] == '{')
        {
            out.Append("{");
            position = brace + 2;
            continue;
        }
        // The inner text is not searched for another opening brace, so the token runs to the first
        // "}" after this one.
        const int close = Core::FindCharInString(source, '}', brace + 1);
        if (close < 0 || source[close] == 0)
        {
            out.Append(source + brace);
            break;
        }
        const int tokenLength = close - brace + 1;
        if (tokenLength == 7 && std::strncmp(source + brace, "{value}", 7) == 0)
            FormatValueWithPrefix(out, value);
        else
            out.AppendChars(source + brace, tokenLength);
        position = close + 1;
    }
    text = out.Duplicate();
    return text;
}

bool CParamValueToText::TextToValue(const char* text, double& value) const
{
    // Parsed into a local so that `value` stays untouched when the scaling below overflows.
    double read = 0.0;
    // This call also refuses a null text, so strspn below has a string to work on.
    if (!TextToParamValue(text, read, kParamTypeContinuous))
        return false;
    if (m_useSIPrefixes)
    {
        // Skips the number and blanks to the first other character: in "2 M" that is "M", giving
        // 2000000. When nothing follows, it is the terminator, which scales nothing.
        switch (text[std::strspn(text, "0123456789.,+- ")])
        {
        case 'T': read *= 1e12; break;
        case 'G': read *= 1e9; break;
        case 'M': read *= 1e6; break;
        case 'k': read *= 1e3; break;
        case 'm': read *= 1e-3; break;
        case 'u': read *= 1e-6; break;
        case 'n': read *= 1e-9; break;
        default: break;
        }
        // A number near the top of the range with a large prefix overflows.
        if (!std::isfinite(read))
            return false;
    }
    value = read;
    return true;
}

IParamValueToText* CParamValueToText::Clone() const
{
    return new CParamValueToText(*this);
}

void CParamValueToText::FormatValueWithPrefix(Core::CCharString& out, double value) const
{
    // Rounding comes before the prefix is chosen because it can carry into the next group: 999.9
    // to three digits becomes 1000, which then shows as 1 with "k".
    if (m_significantDigits > 0)
        value = RoundToSignificantDigits(m_significantDigits, value);

    const char* prefix = "";
    // log10 is meaningful (and its truncation representable) only for finite
    // positive values; zero, negatives, NaN and infinities get no prefix.
    if (m_useSIPrefixes && std::isfinite(value) && value > 0.0)
    {
        // Both truncations go toward zero. 4700 has logarithm 3.67, so 3 / 3 gives group 1 and 4.7
        // "k"; 0.0005 has -3.3, so group -1 and 0.5 "m"; 0.05 has -1.3 and stays in group 0.
        const int group = static_cast<int>(std::trunc(std::trunc(std::log10(value)) / 3.0));
        prefix = PrefixForGroup(group);
        // Beyond the table the value is printed whole: 1e15 falls in group 5, which has no prefix.
        if (*prefix)
        {
            // About 10^(-3 * group), in single precision on purpose: texts at
            // rounding boundaries depend on the exact factor.
            const float factor = std::exp2(static_cast<float>(-3 * group) * 3.321928f);
            value *= static_cast<double>(factor);
        }
    }

    Core::CCharString number;
    PrintNumber(number, m_format, value);
    // Trimmed before the blank and the prefix are added, since the zeros must be at the end of the
    // number.
    if (m_dropTrailingZeros)
        DropTrailingZeros(number, m_significantDigits);
    out.Append(number);
    if (m_addSpaceAfterValue)
        out.Append(" ");
    out.Append(prefix);
}

void CParamValueToText::SetFormat(const char* format)
{
    // The comparison uses the checked format, so an invalid one raises no event when "%.1f" is
    // already set.
    const char* checked = IsValidNumberFormat(format) ? format : kFallbackFormat;
    if (m_format == checked)
        return;
    m_format.Set(checked);
    const int length = m_format.GetLength();
    if (length < 3 || !IsOneOf(m_format[1], kFieldStartCharacters))
        m_valueFormat.Clear();
    else
        m_valueFormat.AssignSubString(m_format, 1, length - 2);
    NotifyChanged();
}

void CParamValueToText::SetValueFormat(const char* valueFormat)
{
    Core::CCharString accepted;
    if (!Core::IsEmptyString(valueFormat) && IsOneOf(valueFormat[0], kFieldStartCharacters))
    {
        // A trial format catches what the first character does not show: ".3x" would give "%.3xf",
        // which is invalid, so it counts as empty.
        Core::CCharString format("%");
        format.Append(valueFormat);
        format.Append("f");
        if (IsValidNumberFormat(format))
            accepted = valueFormat;
    }
    if (accepted == m_valueFormat)
        return;
    if (accepted.IsEmpty())
    {
        m_valueFormat.Clear();
        m_format.Set(kFallbackFormat);
    }
    else
    {
        m_valueFormat = accepted;
        m_format.Set("%");
        m_format.Append(accepted);
        m_format.Append("f");
    }
    NotifyChanged();
}

void CParamValueToText::SetUseSIPrefixes(bool use)
{
    // An unchanged setting raises no event, which spares listeners a needless update; the setters
    // below do the same.
    if (use == m_useSIPrefixes)
        return;
    m_useSIPrefixes = use;
    NotifyChanged();
}

void CParamValueToText::SetSignificantDigits(int digits)
{
    if (digits == m_significantDigits)
        return;
    m_significantDigits = digits;
    NotifyChanged();
}

void CParamValueToText::SetDropTrailingZeros(bool drop)
{
    if (drop == m_dropTrailingZeros)
        return;
    m_dropTrailingZeros = drop;
    NotifyChanged();
}

void CParamValueToText::SetAddSpaceAfterValue(bool add)
{
    if (add == m_addSpaceAfterValue)
        return;
    m_addSpaceAfterValue = add;
    NotifyChanged();
}

bool TextToParamValue(const char* text, double& value, unsigned type)
{
    if (!text)
        return false;
    if (type != kParamTypeBoolean && type != kParamTypeInteger && type != kParamTypeBooleanLike)
        return ReadDecimal(text, value);

    int integer = 0;
    // Integers are tried before the words for the boolean types too, and are not limited here: "2"
    // reads as 2.
    if (Core::ParseInt(text, integer, 10) > 0)
    {
        value = integer;
        return true;
    }
    if (type == kParamTypeInteger)
        return false;
    // The comparison is exact, so "True" or "yes " with a trailing blank is refused.
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "yes") == 0)
    {
        value = 1.0;
        return true;
    }
    if (std::strcmp(text, "false") == 0 || std::strcmp(text, "no") == 0)
    {
        value = 0.0;
        return true;
    }
    return false;
}

char* FormatValueCLocale(char*& text, int type, double value)
{
    // A negative code turns into a large unsigned one, matches none of the whole-number types and
    // so prints with two decimals.
    const unsigned code = static_cast<unsigned>(type);
    const bool whole = code == kParamTypeBoolean || code == kParamTypeInteger || code == kParamTypeBooleanLike;
    Core::CCharString number;
    PrintNumber(number, whole ? "%.0f" : "%.2f", value);
    text = number.Duplicate();
    return text;
}

bool IsNumericText(const char* text)
{
    // Only the first character is looked at, so "-abc" passes; a true result does not mean that
    // the text can be read as a number.
    return Core::IsEmptyString(text) || IsOneOf(text[0], kFieldStartCharacters);
}

} // namespace Orrin::DataModel::Objects
