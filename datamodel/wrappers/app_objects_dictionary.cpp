#include "datamodel/wrappers/app_objects_dictionary.h"

#include <string>

namespace Orrin::AppEngine {

Core::IMessageLog* CAppObjectsDictionary::SetLog(Core::IMessageLog* log)
{
    Core::IMessageLog* previous = m_log;
    m_log = log;
    return previous;
}

bool CAppObjectsDictionary::AddObject(const char* identifier, Runtime::IDynamicObject* object, bool owned)
{
    if (m_objects.Add(identifier, object, owned))
        return true;
    // Only a taken identifier is the skin author's to fix; a null identifier
    // or object is the caller's fault and refused silently.
    if (!m_log || !m_objects.Find(identifier))
        return false;
    std::string message = "'";
    message += identifier;
    message += "' : this object identifier already exists, use another identifier.";
    m_log->LogMessage(Core::IMessageLog::kError, message.c_str(), 0);
    return false;
}

} // namespace Orrin::AppEngine
