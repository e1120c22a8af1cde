// SCRIPT and SCRIPT_OBJECT_CLASS: sources and object classes for the model's
// script engine, compiled together at the end of the build.
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "script/app_script_engine.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::IMessageLog;

namespace {

// "<path>#<n>": the n-th section taken from that path.
std::string NextSectionName(CSkinModelFactory::CScriptNames& names, const char* path)
{
    // A null path counts as the empty one, since std::string must not be built from a null
    // pointer.
    const std::string key(path != nullptr ? path : "");
    // A path not seen before enters the map with 0 and the increment comes first, so "a.js" yields
    // "a.js#1" and then "a.js#2". Repeated sections from one path thus keep distinct names.
    return key + "#" + std::to_string(++names[key]);
}

} // namespace

bool CSkinModelFactory::StartScript(const IConstNamedAttributes& attributes)
{
    const char* source = attributes.GetValue("src");
    const char* script = attributes.GetValue("script");
    if (source == nullptr && script == nullptr)
    {
        Log(IMessageLog::kError, "SCRIPT: missing mandatory src attribute.");
        return false;
    }
    IAppScriptEngine* engine = GetOrCreateScriptEngine();
    if (engine == nullptr)
    {
        Log(IMessageLog::kWarning, "SCRIPT: current engine does not supports scripts.");
        return false;
    }
    // Tested after the engine is fetched, so a model without scripting gets the warning above
    // rather than this error.
    if (m_hostModel != nullptr)
    {
        Log(IMessageLog::kError, "cannot use SCRIPT tag inside of a collection - tag is ignored.");
        return false;
    }
    // Patterns count only while the declaration is still open. They are added before the source is
    // looked at, so they hold even if the element adds no script.
    if (!m_declarationDone && m_exposedPatterns != nullptr)
        if (const char* requirements = attributes.GetValue("requires"))
            RequirePatterns(requirements, m_exposedPatterns);

    // Inline text wins: with both attributes filled in, src is not read. An empty script attribute
    // falls through to src.
    if (!Core::IsEmptyString(script))
    {
        const std::string name = NextSectionName(m_scriptNames, m_parser != nullptr ? m_parser->GetCurrentFile() : "");
        const int line = m_parser != nullptr ? m_parser->GetCurrentLine() - 1 : 0;
        return engine->AddScriptSection(name.c_str(), script, m_log, line);
    }
    // Nothing to compile, or no parser to give the base directory: the element passes without
    // adding a section.
    if (Core::IsEmptyString(source) || m_parser == nullptr)
        return true;
    const std::unique_ptr<char[]> path(Containers::GetPathAttribute(attributes, "src", m_parser->GetBaseDirectory()));
    if (!Containers::IsAttributeTrue(attributes, "preprocess"))
        return engine->AddScriptFile(path.get(), m_log);

    char* text = nullptr;
    // A file that fails to load does not fail the element.
    if (!LoadTextFile(path.get(), text, m_log))
        return true;
    const std::unique_ptr<char[]> fileText(text);
    // The script file's own "_FILE_" and "_DIR_" while its text is expanded.
    const std::string current(m_parser->GetCurrentFile());
    // The old name was copied into a string first, so restoring it does not depend on a pointer
    // the parser may have replaced. It goes back right after the expansion, or the rest of the
    // model file would expand under the script's path.
    m_parser->SetCurrentFile(path.get());
    char* expanded = nullptr;
    m_parser->PreprocessText(fileText ? fileText.get() : "", expanded);
    m_parser->SetCurrentFile(current.c_str());
    const std::unique_ptr<char[]> preprocessed(expanded);
    const std::string name = NextSectionName(m_scriptNames, path.get());
    return engine->AddScriptSection(name.c_str(), preprocessed ? preprocessed.get() : "", m_log, 0);
}

// Hands both attributes to the engine unchecked, null when absent, and returns the engine's
// verdict.
bool CSkinModelFactory::StartScriptObjectClass(const IConstNamedAttributes& attributes)
{
    IAppScriptEngine* engine = GetOrCreateScriptEngine();
    if (engine == nullptr)
    {
        Log(IMessageLog::kError, "SCRIPT_OBJECT_CLASS: no script engine available.");
        return false;
    }
    return engine->SetObjectClass(attributes.GetValue("object_id"), attributes.GetValue("class_name"));
}

} // namespace Orrin::AppEngine
