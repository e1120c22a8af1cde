/*
 * Hands a string's text to the system to open.
 */
#include "skin/open_url_function_wrapper_command.h"

#include "core/system/open_file.h"

namespace Orrin::AppEngine {

void COpenUrlFunctionWrapperCommand::Execute()
{
    if (m_string == nullptr)
        return;
    // Read at each run, so the latest text is used.
    const char* url = m_string->GetValue();
    if (url != nullptr && url[0] != 0)
        System::OpenFile(url, nullptr);
}

} // namespace Orrin::AppEngine
