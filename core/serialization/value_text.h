// The texts of scalar values in the text data objects (XML, INI): bool "1" or
// "0"; integers in decimal; floats with 11 and doubles with 20 significant
// digits in the "%g" form (0.5, 0.10000000149, 1e+20); always in the "C"
// locale, whatever the thread's locale.
//
// Parsing is lenient, as the stored form has always been: leading blanks are
// skipped and the longest numeric prefix is taken (text after it is ignored);
// no number gives 0; integers out of range saturate; a bool is read as an
// integer (0 false, any other number true, a word such as "true" false).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orrin::Serialization {

// Room for the longest text of any scalar, with its NUL.
struct CValueText
{
    char text[64];
    operator const char*() const { return text; }
};

CValueText FormatValueText(bool value);
CValueText FormatValueText(int32_t value);
CValueText FormatValueText(int64_t value);
CValueText FormatValueText(float value);
CValueText FormatValueText(double value);

// False for a null text. An empty or blank text leaves `value` unchanged and
// succeeds; any other text succeeds with its parse.
bool ParseValueText(const char* text, bool& value);
bool ParseValueText(const char* text, int32_t& value);
bool ParseValueText(const char* text, int64_t& value);
bool ParseValueText(const char* text, float& value);
bool ParseValueText(const char* text, double& value);

// Binary data, stored as Base64 text, decoded into `buffer` of `size` bytes.
// A null buffer, or one too small (false), gets the size it needs in `size`;
// otherwise `size` becomes the bytes written.
bool DecodeDataText(const char* text, void* buffer, size_t& size);

} // namespace Orrin::Serialization
