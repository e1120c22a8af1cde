#include "core/containers/xml_named_attributes.h"

namespace Orrin::AppEngine {

void CXMLNamedAttributes::SetValue(const XMLChar* name, const XMLChar* value)
{
    if (!name)
        return;
    char* name8 = Transcode(name);
    // The converted value is handed to the table as it is; the table copies the name.
    SetOwnedValue(name8, value ? Transcode(value) : nullptr);
    delete[] name8;
}

} // namespace Orrin::AppEngine
