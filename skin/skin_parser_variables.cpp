// Variables, defines, formula attributes and build-time scripts.
#include "skin/skin_parser.h"

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/system/standard_folders.h"
#include "core/text/format_double_c.h"
#include "core/text/string_functions.h"
#include "core/text/value_to_string.h"
#include "math/formula/formula_builder.h"

namespace Orrin::AppEngine {

namespace {

// Truncation toward zero that stays defined for every double: NaN gives 0,
// values beyond the int range the nearest bound.
int SaturatedInt(double value)
{
    // Tested first: NaN compares false with both bounds below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// What the formula parser found wrong in the last formula, as a sentence to
// follow a message; empty when it found nothing.
std::string FormulaErrors()
{
    const char* why = Math::GetLastFormulaSyntaxErrors();
    return Core::IsEmptyString(why) ? std::string() : std::string(" ") + why + ".";
}

// True for 3.0, false for 2.5 and for 3000000000.0, which is whole but too large. The range test
// is what keeps the cast to int in StartVariable defined.
bool IsIntValue(double value)
{
    return std::isfinite(value) && value == std::trunc(value) && value >= static_cast<double>(INT_MIN) &&
           value <= static_cast<double>(INT_MAX);
}

// A folder given by the platform as a new[] text, or null.
template <typename F>
void SetFolderVariable(Containers::CNamedAttributes& variables, const char* name, F function)
{
    // Starts as null so that the delete[] below does nothing when the function supplies no folder.
    char* folder = nullptr;
    function(&folder);
    variables.SetValue(name, folder);
    delete[] folder;
}

} // namespace

void CSkinParser::DefineVariable(const char* name, const char* value)
{
    m_context.variables.SetValue(name, value);
}

void CSkinParser::SetBuiltInVariables()
{
    Containers::CNamedAttributes& variables = m_context.variables;
    variables.SetValue("_SYSTEM_TYPE_", "Mac");
    SetFolderVariable(variables, "_PROGRAM_FILES_PATH_", System::GetProgramFilesDirectory);
    SetFolderVariable(variables, "_PROGRAM_FILES_PATH_X86_", System::GetProgramFilesX86Directory);
    SetFolderVariable(variables, "_PROGRAM_FILES_PATH_X64_", System::GetProgramFilesX64Directory);
    SetFolderVariable(variables, "_USER_DOCUMENTS_PATH_", System::GetUserDocumentsDirectory);
    variables.SetValue("_PROCESSOR_ARCHITECTURE_", "x64");
}

// The value comes from the first attribute present, in the order script, formula, value: with both
// a script and a formula, the formula is never looked at. Whatever the source, the variable is
// stored as text.
bool CSkinParser::StartVariable(const Containers::IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
    {
        Log(Core::IMessageLog::kError, "mandatory id for VARIABLE attribute empty or missing");
        return false;
    }
    // Once per variable and load: a REPEAT redefining its variables at every
    // iteration would otherwise leave a warning per iteration.
    if (m_context.variables.GetValue(id) && !Containers::IsAttributeTrue(attributes, "override") &&
        m_reusedVariables.insert(id).second)
        Log(Core::IMessageLog::kWarning,
            (std::string(id) + " variable already in use. New definition will overwrite previous one.").c_str());

    if (const char* script = attributes.GetValue("script"))
    {
        char* value = nullptr;
        if (!GetScriptEngine().EvaluateString(script, &value, m_log))
            return false;
        m_context.variables.SetValue(id, value);
        delete[] value;
        return true;
    }
    if (const char* formula = attributes.GetValue("formula"))
    {
        const std::unique_ptr<Math::IConstant> constant(Math::BuildConstantFromFormula(formula));
        // Refused by the budget, which said so: the variable stays unset.
        if (!constant && Math::WasLastFormulaParseRefused())
            return true;
        if (!constant)
        {
            Log(Core::IMessageLog::kError,
                (std::string(id) + ":'" + formula + "' is an invalid formula." + FormulaErrors()).c_str());
            return false;
        }
        // Integral values read as integers; anything else (fractions, values
        // beyond the int range, infinities, NaN) keeps every digit.
        const double value = constant->GetValue();
        // A result of 3.0 is stored as "3", while 0.5 goes through FormatDoubleC.
        Core::CCharString text;
        if (IsIntValue(value))
            Core::ValueToString(static_cast<int>(value), text);
        else
            Core::FormatDoubleC(value, text);
        m_context.variables.SetValue(id, text);
        return true;
    }
    m_context.variables.SetValue(id, attributes.GetValue("value"));
    return true;
}

// A variable counts as local only if its name was unused before, which has to be checked ahead of
// StartVariable because that call sets it. Redefining an existing variable overwrites it for good:
// it is not registered for removal and its old value is not brought back.
bool CSkinParser::StartLocalVariable(const Containers::IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    const bool existed = !Core::IsEmptyString(id) && m_context.variables.GetValue(id);
    const bool result = StartVariable(attributes);
    if (!Core::IsEmptyString(id) && !existed)
        m_localVariables.emplace_back(m_depth - 1, Core::CCharString(id));
    return result;
}

// Entries hold the value of m_depth at their declaration minus one. One declared at m_depth 4 is
// stored with 3, survives a call at m_depth 3 and is removed by a call at m_depth 2. The loop
// looks at the back only and stops at the first entry that stays, so it relies on deeper entries
// having been added later.
void CSkinParser::DropLocalVariables()
{
    while (!m_localVariables.empty() && m_localVariables.back().first > m_depth)
    {
        m_context.variables.RemoveValue(m_localVariables.back().second);
        m_localVariables.pop_back();
    }
}

bool CSkinParser::StartDefine(const Containers::IConstNamedAttributes&)
{
    // A flag and not a counter: the first EndDefine clears it, however many starts came before.
    // The undefine flag works the same way.
    m_defineMode = true;
    return true;
}

bool CSkinParser::EndDefine()
{
    m_defineMode = false;
    return true;
}

bool CSkinParser::StartUndefine(const Containers::IConstNamedAttributes&)
{
    m_undefineMode = true;
    return true;
}

bool CSkinParser::EndUndefine()
{
    m_undefineMode = false;
    return true;
}

// Plain numbers skip the formula parser. The parse must consume the whole text: "12" does and is
// taken as it is, while "2*3" stops after the first digit and is built as a formula. On failure
// value is left untouched, which is why the number is first read into a local.
bool CSkinParser::ReadFormula(const char* text, double& value)
{
    double number = 0.0;
    if (Core::ParseDouble(text, number) == Core::StringLength(text))
    {
        value = number;
        return true;
    }
    const std::unique_ptr<Math::IConstant> constant(Math::BuildConstantFromFormula(text));
    if (!constant)
        return false;
    value = constant->GetValue();
    return true;
}

// A true result does not prove that value was written: a formula refused by the budget also
// returns true and leaves value as it was, so callers must initialise it. The refusal query
// concerns the last formula parsed, so no other formula may be built between ReadFormula and that
// check.
bool CSkinParser::EvaluateFormula(const char* text, double& value)
{
    if (!ReadFormula(text, value))
    {
        if (Math::WasLastFormulaParseRefused())
            return true;
        Log(Core::IMessageLog::kError,
            ("Line " + std::to_string(GetCurrentLine()) + ":'" + text + "' is an invalid formula." + FormulaErrors())
                .c_str());
        return false;
    }
    return true;
}

bool CSkinParser::GetFormulaAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                                      double& value)
{
    const char* text = attributes.GetValue(name);
    // A missing or empty attribute is a success that keeps the caller's value, which thus acts as
    // the default.
    if (Core::IsEmptyString(text))
        return true;
    return EvaluateFormula(text, value);
}

bool CSkinParser::GetIntAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, int& value)
{
    const char* text = Core::NonNullString(attributes.GetValue(name));
    int number = 0;
    if (Core::ParseInt(text, number, 10) == Core::StringLength(text))
    {
        value = number;
        return true;
    }
    // Unlike GetFormulaAttribute, a formula refused by the budget does not keep the caller's value
    // here: real stays 0.0 and value becomes 0.
    double real = 0.0;
    if (!EvaluateFormula(text, real))
        return false;
    // Fractions are cut, not rounded: "2.9" gives 2 and "-2.9" gives -2.
    value = SaturatedInt(real);
    return true;
}

bool CSkinParser::TakeFormulaCharacters(size_t characters)
{
    // The charge is made under the name in m_handling while that is set, otherwise under the
    // current element's name.
    return m_budget->Take(CSkinLoadBudget::EKind::kFormulaCharacters, characters,
                          m_handling != nullptr ? m_handling : GetCurrentElementName());
}

// Template and REPEAT parameters are expanded before the variables, so a parameter hides a
// variable of the same name. The result is a fresh copy that the caller has to release.
void CSkinParser::PreprocessText(const char* text, char*& result)
{
    // The instances after the last separator: the template element being
    // played and the REPEATs inside it, oldest first.
    size_t first = m_instanceStack.size();
    // A null entry is the separator. With the stack A, null, B, C the scan stops at index 2, so B
    // and then C are applied and A is not consulted.
    while (first > 0 && m_instanceStack[first - 1])
        --first;
    Core::CCharString expanded(text);
    for (size_t i = first; i < m_instanceStack.size(); ++i)
    {
        char* step = nullptr;
        m_instanceStack[i]->ExpandParameters(expanded, step);
        // Each instance works on the output of the one before, so a reference brought in by an
        // outer parameter can still be resolved by an inner one.
        expanded.Adopt(step);
    }
    m_budget->ExpandText(m_context.variables, expanded, GetCurrentElementName());
    result = expanded.Duplicate();
}

void CSkinParser::LoadBuildTimeScript(const Containers::IConstNamedAttributes& attributes)
{
    const std::unique_ptr<char[]> path(
        Containers::GetPathAttribute(attributes, "build_time_script_include", m_context.baseDirectory));
    if (Core::IsEmptyString(path.get()))
        return;
    // The script's own messages reach the log; its failure does not fail the parse.
    AngelScriptEngine::CASEngine& engine = GetScriptEngine();
    // The engine comes from the same getter that StartVariable uses for its script attribute, so a
    // file must be loaded before any variable whose script relies on it.
    engine.AddScriptFile(path.get(), m_log);
    engine.BuildModule(m_log);
}

} // namespace Orrin::AppEngine
