/*
 * Looks objects up by identifier through a dictionary or a model connection, logs what fails and
 * tells the innermost open CFoundIdentifiers on the thread what was found or missed. Collectors
 * form a stack through m_outer, with t_found at its top. The dictionary form records a miss only
 * when asked to report it, the model form even without a log.
 */
#include "datamodel/wrappers/find_typed_object.h"

#include <string>

namespace Orrin::AppEngine {

namespace {

thread_local CFoundIdentifiers* t_found = nullptr;

const char* TextOf(const char* identifier)
{
    return identifier ? identifier : "";
}

} // namespace

CFoundIdentifiers::CFoundIdentifiers() : m_outer(t_found)
{
    t_found = this;
}

CFoundIdentifiers::~CFoundIdentifiers()
{
    // Puts back the collector that was open before, so collectors must close in the reverse order
    // of their opening, on the thread that opened them.
    t_found = m_outer;
}

void CFoundIdentifiers::Found(const char* identifier)
{
    // A null is dropped here, since a std::string cannot be built from it; Missed records it as an
    // empty text instead.
    if (t_found != nullptr && identifier != nullptr)
        t_found->m_found.emplace_back(identifier);
}

// Only the last entry is compared, so misses of a, a, b, a are kept as a, b, a.
void CFoundIdentifiers::Missed(const char* identifier)
{
    // A lookup through a model that records its misses records one once.
    if (t_found != nullptr && (t_found->m_missed.empty() || t_found->m_missed.back() != TextOf(identifier)))
        t_found->m_missed.emplace_back(TextOf(identifier));
}

namespace LookupDetail {

namespace {

void Log(Core::IMessageLog* log, const std::string& message)
{
    if (log)
        log->LogMessage(Core::IMessageLog::kError, message.c_str(), 0);
}

void Log(const IConstAppObjectsDictionary& objects, const std::string& message)
{
    Log(objects.GetMessageLog(), message);
}

} // namespace

Runtime::IDynamicObject* FindReported(const IConstAppObjectsDictionary& objects, const char* identifier, bool report)
{
    Runtime::IDynamicObject* object = objects.FindObject(identifier);
    // Recorded before the interface is asked for, so an object of the wrong type counts as found
    // too.
    if (object)
        CFoundIdentifiers::Found(identifier);
    if (!object && report)
    {
        CFoundIdentifiers::Missed(identifier);
        Log(objects, std::string(TextOf(identifier)) + kUnknownIdentifier);
    }
    return object;
}

void ReportWrongType(const IConstAppObjectsDictionary& objects, const char* identifier, const char* kindName,
                     bool report)
{
    if (report)
        Log(objects, std::string(TextOf(identifier)) + ": Unknown " + kindName + " identifier (wrong object type).");
}

Runtime::IDynamicObject* FindReported(IAppModelConnect& model, const char* identifier, Core::IMessageLog* log)
{
    Runtime::IDynamicObject* object = identifier ? model.FindObject(identifier) : nullptr;
    if (object)
        CFoundIdentifiers::Found(identifier);
    else
        CFoundIdentifiers::Missed(identifier);
    if (!object && log)
        Log(log, std::string(TextOf(identifier)) + kUnknownIdentifier);
    return object;
}

void ReportWrongType(Core::IMessageLog* log, const char* identifier, const char* kindWord)
{
    if (log)
        Log(log, std::string(TextOf(identifier)) + ": Unknown " + TextOf(kindWord) + " identifier (wrong object type).");
}

} // namespace LookupDetail

} // namespace Orrin::AppEngine
