/*
 * Converts between a parameter's value and its text through the info's converter. Formatting hands
 * the caller a new[] buffer; parsing limits the number to the info's range before SetValue stores
 * it and raises the events.
 */
#include "datamodel/objects/capture_object.h"

#include <cstring>

#include "datamodel/values/param_info.h"

namespace Orrin::DataModel {

char* FormatValueWithUnit(const Objects::IConstParamInfo& info, double value)
{
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, value);
    const char* unit = info.GetUnit();
    if (Core::IsEmptyString(unit))
        return text ? text : Core::DuplicateString("");

    const std::size_t textLength = text ? std::strlen(text) : 0;
    const std::size_t unitLength = std::strlen(unit);
    // Room for the blank and the terminator: "3.5" with unit "dB" takes 3 + 1 + 2 + 1 = 7 bytes.
    char* result = new char[textLength + 1 + unitLength + 1];
    if (textLength)
        std::memcpy(result, text, textLength);
    result[textLength] = ' ';
    // The extra byte brings the unit's terminator along.
    std::memcpy(result + textLength + 1, unit, unitLength + 1);
    delete[] text;
    return result;
}

char* CopyText(const IConstObjectInfo&, const char* text)
{
    return Core::DuplicateString(text);
}

bool SetValueFromText(ICaptureParam& object, const char* text)
{
    const Objects::IConstParamInfo& info = object.GetInfo();
    double value = 0.0;
    if (!info.GetValueToText().TextToValue(text, value))
        return false;
    // Minimum first, then maximum: with an inverted range the maximum wins.
    // Comparisons with a NaN are false, so a NaN passes unchanged.
    if (value < info.GetMin())
        value = info.GetMin();
    // With minimum 10 and maximum 5, a 7 becomes 10 and then 5.
    if (value > info.GetMax())
        value = info.GetMax();
    object.SetValue(value);
    return true;
}

} // namespace Orrin::DataModel
