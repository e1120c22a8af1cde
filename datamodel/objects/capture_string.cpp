/*
 * Splits storing into a comparison, an overridable silent write and one notification, so a derived
 * string can shape its text without announcing the change itself.
 */
#include "datamodel/objects/capture_string.h"

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

CCaptureString::CCaptureString(const char* text) : Base(nullptr)
{
    // During construction this call cannot reach a derived WriteValue, so the initial text is kept
    // unshaped.
    StoreValue(text ? text : "");
}

void CCaptureString::StoreValue(const char* text)
{
    if (Core::StringsEqual(GetStoredValue(), text))
        return;
    WriteValue(text);
    GetValueHolder().NotifyValueChanged();
}

void CCaptureString::WriteValue(const char* text)
{
    GetValueHolder().SetValueSilently(text);
}

} // namespace Orrin::DataModel::Objects
