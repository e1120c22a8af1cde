// The byte length of a string value's current text, the source of the
// "<id>.length" object a skin model builds for every string.
#pragma once

#include <cstring>

#include "datamodel/objects/capture_object.h"
#include "datamodel/values/string_info.h"

namespace Orrin::AppEngine {

class CStringLength
{
public:
    // The string is not owned and must outlive this object.
    explicit CStringLength(const DataModel::IConstCaptureString* string) : m_string(string) {}

    // Bytes, not characters: "aµb" is 4 long. 0 for a null text.
    int GetLength() const
    {
        const char* text = m_string ? m_string->GetValue() : nullptr;
        return text ? static_cast<int>(std::strlen(text)) : 0;
    }

private:
    const DataModel::IConstCaptureString* m_string;
};

} // namespace Orrin::AppEngine
