// The script authors' reference, docs/script-reference.md, is written from
// what the filter registers with the engine and from its table of
// declarations; this test fails when the checked-in file differs, and with
// ORRIN_REWRITE_REFERENCES set writes it instead.
#include <angelscript.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "product/filter/as_impl.h"
#include "product/filter/korvane_filter.h"
#include "product/filter/script_limits.h"
#include "product/filter/script_declarations.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/product/filter/dsp_script_test_support.h"
#include "tests/support/checked_in_text.h"

namespace PluginsFilters {
namespace {

using namespace AngelScript;

// Names the host keeps for its own calls.
bool IsInternal(const char* name)
{
    // With a start of 0, rfind can match at position 0 alone, so this is a prefix test: "__x"
    // matches, "a__x" does not. A null name counts as not internal.
    return name && std::string(name).rfind("__", 0) == 0;
}

std::string Code(const std::string& text)
{
    return "`" + text + "`";
}

// Goes through the engine's object types, then its enums, then its funcdefs, each in the engine's
// index order. The test compares the whole text, so registering the same things in another order
// can change the reference too.
void WriteTypes(std::ostringstream& text, asIScriptEngine* engine)
{
    text << "## Types\n\n";
    for (asUINT i = 0; i < engine->GetObjectTypeCount(); ++i)
    {
        asITypeInfo* type = engine->GetObjectTypeByIndex(i);
        std::string name = type->GetName();
        // Every subtype of a template is written as T, with a comma from the second on: one gives
        // `name<T>`, two give `name<T, T>`.
        if (type->GetSubTypeCount() > 0)
        {
            name += "<";
            for (asUINT s = 0; s < type->GetSubTypeCount(); ++s)
                name += std::string(s ? ", " : "") + "T";
            name += ">";
        }
        text << "### " << name << "\n\n";
        for (asUINT f = 0; f < type->GetFactoryCount(); ++f)
            text << "- " << Code(type->GetFactoryByIndex(f)->GetDeclaration(false, false, true)) << "\n";
        for (asUINT b = 0; b < type->GetBehaviourCount(); ++b)
        {
            // GetBehaviourByIndex fills this in with the kind of behaviour the function serves.
            // Only those that make a value are listed here: constructors and the two
            // initializer-list forms. Plain factories came from the loop above, and the rest, such
            // as reference counting, is passed over.
            asEBehaviours behaviour;
            asIScriptFunction* function = type->GetBehaviourByIndex(b, &behaviour);
            if (behaviour == asBEHAVE_CONSTRUCT || behaviour == asBEHAVE_LIST_CONSTRUCT ||
                behaviour == asBEHAVE_LIST_FACTORY)
                text << "- " << Code(function->GetDeclaration(false, false, true)) << "\n";
        }
        for (asUINT p = 0; p < type->GetPropertyCount(); ++p)
            text << "- " << Code(type->GetPropertyDeclaration(p)) << "\n";
        for (asUINT m = 0; m < type->GetMethodCount(); ++m)
            text << "- " << Code(type->GetMethodByIndex(m)->GetDeclaration(false, false, true)) << "\n";
        text << "\n";
    }
    for (asUINT i = 0; i < engine->GetEnumCount(); ++i)
    {
        asITypeInfo* type = engine->GetEnumByIndex(i);
        text << "### enum " << type->GetName() << "\n\n";
        for (asUINT v = 0; v < type->GetEnumValueCount(); ++v)
        {
            int value = 0;
            const char* name = type->GetEnumValueByIndex(v, &value);
            text << "- " << Code(std::string(name) + " = " + std::to_string(value)) << "\n";
        }
        text << "\n";
    }
    for (asUINT i = 0; i < engine->GetFuncdefCount(); ++i)
        text << "### funcdef\n\n- " << Code(engine->GetFuncdefByIndex(i)->GetFuncdefSignature()->GetDeclaration())
             << "\n\n";
}

// A script of known list sizes, and the output strings a filter made with a
// package's two parameter settings shows for it: how many of the script's,
// and the identifier of its first. Built as the plug-in builds it.
const char kListsScript[] = "array<double> inputParameters(2);\n"
                            "array<double> outputParameters(1);\n"
                            "array<string> inputStrings(1);\n"
                            "array<string> outputStrings(3);\n";

// One combination of the two package settings. The table below fills it by position, so swapping
// the fields would silently swap the settings: {false, true} hides unused parameters without
// custom ones.
struct SPackageSettings
{
    bool useCustomParameters;
    bool hideUnusedParameters;
};
// The four combinations in the order of the reference's rows; the writer and the test that looks
// for the rows both go through this table.
const SPackageSettings kPackageSettings[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Opens the filter's first script string index to the test. The destructor waits for the script
// thread itself, while the object is still a whole CLayoutFilter, so that the thread does not run
// on into a half-destroyed one.
class CLayoutFilter : public CKorvaneFilter
{
public:
    using CKorvaneFilter::CKorvaneFilter;
    ~CLayoutFilter() override { WaitForScriptThread(); }
    using CKorvaneFilter::m_firstOutputStringIndex;
};

struct SShownStrings
{
    int count;
    int first;
};

// Makes a real filter from a folder holding the lists script and reads the layout off it, so the
// table's rows are measured and not computed from the formula in the text.
SShownStrings ShownOutputStrings(const SPackageSettings& package)
{
    // The order of these locals matters, since they go in reverse: the filter first, then the
    // settings and the folder string they were given, then the HOME override, and the temporary
    // folder last.
    Orrin::Testing::CScopedTempDirectory home;
    Orrin::Testing::CScopedEnvironmentVariable variable("HOME", home.Path().c_str());
    const std::string factory = home.MakeDirectory("factory");
    home.WriteFile("factory/lists.cxx", kListsScript);
    CKorvaneFilter::Settings settings;
    settings.scriptsFolder = factory.c_str();
    settings.defaultScriptName = "lists.cxx";
    settings.useCustomParameters = package.useCustomParameters;
    settings.hideUnusedParameters = package.hideUnusedParameters;
    CLayoutFilter filter(settings, 0, 0);
    const int first = filter.m_firstOutputStringIndex;
    // The plug-in's own strings come first in the host's list, so what remains after the first
    // script index is the script's share: 40 entries with the script starting at 37 leave 3.
    return {filter.GetOutputStringsInfos().GetCount() - first, first};
}

std::string OutputStringsRow(const SPackageSettings& package, const SShownStrings& shown)
{
    // The writer and the test both build rows here, so the text searched for is spelled exactly
    // like the text written. The last identifier is first + count - 1: a first of 37 and a count
    // of 3 end at 39. At least one string has to be shown, or the range would end before it
    // starts.
    return "| " + std::to_string(int(package.useCustomParameters)) + " | " +
           std::to_string(int(package.hideUnusedParameters)) + " | " + std::to_string(shown.count) + " | " +
           Code("dsp.output_string" + std::to_string(shown.first)) + " to " +
           Code("dsp.output_string" + std::to_string(shown.first + shown.count - 1)) + " |";
}

void WriteOutputStrings(std::ostringstream& text)
{
    const ScriptLimits limits;
    // This is the index when the slots follow the limits. By the formula in the text, the lists
    // script with both settings at 1 has 4 * 2 + 4 * 1 + 1 + 3 = 16 strings after the info strings
    // instead.
    const int first = CKorvaneFilter::FirstScriptOutputStringIndex(limits.maxInputParamsCount, limits.maxOutputParamsCount,
                                                                   limits.maxInputStringsCount,
                                                                   limits.maxOutputStringsCount);
    text << "## Output strings in a skin\n\n"
            "A skin shows the script's `outputStrings[N]` with the string `dsp.output_string` followed by\n"
            "the number of the plug-in's own output strings plus N. The plug-in's own strings come first: status,\n"
            "name, description, author, script, log, documentation and skin files, then the texts of each\n"
            "parameter slot and the names of the string slots, "
         << CKorvaneFilter::kInfoStringsCount
         << " + 4 × input parameters + 4 × output parameters +\n"
            "input strings + output strings in all. How many slots there are, and so how many of the script's\n"
            "output strings the host shows, the package's settings `use_custom_parameters` and\n"
            "`hide_unused_parameters` decide:\n\n"
            "- unless both are 1, the slots are the lists' sizes ("
         << limits.maxInputParamsCount << " input and " << limits.maxOutputParamsCount << " output parameters, "
         << limits.maxInputStringsCount << " input and " << limits.maxOutputStringsCount
         << " output strings,\n"
            "  or those set in `config.ini`), whatever the script declares: the host shows "
         << limits.maxOutputStringsCount
         << " output strings\n"
            "  of the script, `outputStrings[0]` is `dsp.output_string"
         << first
         << "`, entries past the last slot are not shown\n"
            "  and slots the script does not fill stay empty;\n"
            "- with both 1, the slots are what the package's default script declares when the plug-in is made\n"
            "  (the lengths of its `inputParameters`, `outputParameters`, `inputStrings` and `outputStrings`):\n"
            "  the host shows as many output strings as its `outputStrings` has, and the number before\n"
            "  `outputStrings[0]` counts that script's lists.\n\n"
            "For a default script that declares\n\n```\n"
         << kListsScript
         << "```\n\n"
            "| `use_custom_parameters` | `hide_unused_parameters` | script output strings shown | their identifiers |\n"
            "|---|---|---|---|\n";
    for (const SPackageSettings& package : kPackageSettings)
        text << OutputStringsRow(package, ShownOutputStrings(package)) << "\n";
    text << "\n";
}

// Puts the reference together in a fixed order: declarations, entry points, host values,
// functions, output strings, types. It is compared as a whole, so even a reworded sentence here
// means writing the checked-in file again.
std::string WriteReference(asIScriptEngine* engine)
{
    std::ostringstream text;
    text << "# Script reference\n\n"
            "Generated from what the plug-in registers with its script engine and from the declarations it reads\n"
            "(`tests/product/filter/script_reference_test.cpp` writes it; run that test with\n"
            "`ORRIN_REWRITE_REFERENCES=1` after changing either). A script is AngelScript source.\n\n"
            "## Declarations the plug-in reads\n\n"
            "A global is read only when it is declared exactly so; a global of one of these names and another type\n"
            "is named in the script log and otherwise ignored.\n\n"
            "| declaration | what it means |\n|---|---|\n";
    // Declaration and meaning go into the table as they are, so neither may hold a '|' or a line
    // break: either would end the cell early.
    for (const SScriptDeclaration& global : GetScriptGlobals())
        text << "| " << Code(global.declaration) << " | " << global.meaning << " |\n";
    text << "\n## Entry points\n\nEach is optional; the plug-in calls those the script defines.\n\n"
            "| function | when it runs |\n|---|---|\n";
    for (const SScriptDeclaration& function : GetScriptEntryPoints())
        text << "| " << Code(function.declaration) << " | " << function.meaning << " |\n";
    text << "\n## Host values\n\n";
    for (asUINT i = 0; i < engine->GetGlobalPropertyCount(); ++i)
    {
        const char* name = nullptr;
        const char* nameSpace = nullptr;
        int typeId = 0;
        bool isConst = false;
        engine->GetGlobalPropertyByIndex(i, &name, &nameSpace, &typeId, &isConst);
        if (IsInternal(name))
            continue;
        // The engine reports constness apart from the type id, so the word is put in front by
        // hand.
        text << "- " << Code(std::string(isConst ? "const " : "") + engine->GetTypeDeclaration(typeId, true) + " " +
                             name)
             << "\n";
    }
    text << "\n## Functions\n\n"
         << "Arguments are converted as in any call: a number of another type is converted to the parameter's\n"
            "type without a word, so `cos(phase)` with a `double` phase calls `float cos(float)` (the value\n"
            "rounded to `float`, the result `float`, widened again where a `double` is expected) and an `int`\n"
            "argument is converted likewise. The functions below compute in the precision of their own types.\n\n";
    for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i)
    {
        asIScriptFunction* function = engine->GetGlobalFunctionByIndex(i);
        // Unlike a type's methods, a global function is written with its namespace, which a script
        // may need to make the call.
        if (!IsInternal(function->GetName()))
            text << "- " << Code(function->GetDeclaration(true, true, true)) << "\n";
    }
    text << "\n";
    WriteOutputStrings(text);
    WriteTypes(text, engine);
    return text.str();
}

TEST(ScriptReference, TheCheckedInReferenceListsWhatTheFilterRegisters)
{
    // The engine is taken from the fixture only once a script has loaded; the assertion ends the
    // test before that if the load fails.
    Testing::CScriptImplFixture fixture;
    ASSERT_TRUE(fixture.Load("void processBlock(BlockData& data) {}\n")) << fixture.Messages();
    const std::string reference = WriteReference(fixture.impl->GetScriptEngine());
    EXPECT_TRUE(
        Orrin::Testing::MatchesCheckedInText(std::string(ORRIN_SOURCE_DIR) + "/docs/script-reference.md", reference));
}

// A skin author must know which output strings exist under the package's
// settings: the reference names those a filter made with each setting shows.
TEST(ScriptReference, EachPackageSettingsOutputStringsAreNamed)
{
    // A missing file leaves the text empty, and then the searches below fail, so the test cannot
    // pass without the reference.
    std::ifstream file(std::string(ORRIN_SOURCE_DIR) + "/docs/script-reference.md");
    std::stringstream checkedIn;
    checkedIn << file.rdbuf();
    for (const SPackageSettings& package : kPackageSettings)
    {
        const std::string row = OutputStringsRow(package, ShownOutputStrings(package));
        EXPECT_NE(checkedIn.str().find(row), std::string::npos) << row;
    }
    EXPECT_NE(checkedIn.str().find(kListsScript), std::string::npos);
}

// A script author reads what a count of steps does to a parameter that is not
// a list: only the count of its whole values makes it stepped.
TEST(ScriptReference, TheStepsSayWhichCountsStepAParameter)
{
    std::ifstream file(std::string(ORRIN_SOURCE_DIR) + "/docs/script-reference.md");
    std::stringstream checkedIn;
    checkedIn << file.rdbuf();
    // These are searched for letter by letter, so the reference has to keep each phrase on one
    // line. By this rule a parameter from 0 to 4 takes whole numbers at a count of 5, and one from
    // 0 to 1 at a count of 2.
    for (const char* says : {"a count of max - min + 1 makes the values whole numbers (2: a switch)",
                             "any other count leaves the parameter continuous, as 0 does"})
        EXPECT_NE(checkedIn.str().find(says), std::string::npos) << says;
    // An unreadable file would satisfy this check, since it wants a phrase absent; the two
    // searches before it are what fail then.
    EXPECT_EQ(checkedIn.str().find("the number of steps the range is cut in"), std::string::npos);
}

} // namespace
} // namespace PluginsFilters
