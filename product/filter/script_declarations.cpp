/*
 * Keeps two fixed tables that pair a script declaration with its meaning, one for globals and one
 * for functions. Each is built on the first call to its getter and then handed out by reference,
 * so callers share one copy. FindScriptGlobal turns a bare variable name into the full declaration
 * by running GetDeclaredName over the globals table, which ties the text format of that table to
 * the lookup.
 */
#include "product/filter/script_declarations.h"

#include <cstring>

namespace PluginsFilters {

const std::vector<SScriptDeclaration>& GetScriptGlobals()
{
    // Each declaration must be the type, a space and the name, with nothing after the name:
    // GetDeclaredName takes whatever follows the last space, so a trailing space would make the
    // name empty. Names also have to be unique, because FindScriptGlobal returns the first match.
    // Initialisation of this local static is thread-safe, and the vector is constant afterwards.
    static const std::vector<SScriptDeclaration> globals = {
        {"string name", "the plug-in's name as the host shows it"},
        {"string description", "a line on what the script does"},
        {"string author", "who wrote the script"},
        {"array<double> inputParameters",
         "one entry a parameter: the values the host sets, in the parameter's own units"},
        {"array<string> inputParametersNames", "the parameters' names (unnamed ones are \"C 0\", \"C 1\", ...)"},
        {"array<string> inputParametersUnits", "the parameters' units, shown after their values"},
        {"array<string> inputParametersEnums",
         "a parameter with a fixed set of values: their texts in one string separated by \";\" "
         "(\"Off;Slow;Fast\"), the values running from the minimum in steps of one"},
        {"array<string> inputParametersFormats",
         "how a value is printed: the decimals as a number after a point (\".2\": two decimals); other texts "
         "are not taken"},
        {"array<double> inputParametersMin", "the lowest values (without a range: 0)"},
        {"array<double> inputParametersMax", "the highest values (without a range: 1)"},
        {"array<double> inputParametersDefault", "the values a parameter starts with"},
        {"array<int> inputParametersSteps",
         "for a list (a parameter with enum texts): its number of values, 2 for \"Off;On\" (the load warns "
         "of any other count); else, with whole `inputParametersMin` and `inputParametersMax`, a count of "
         "max - min + 1 makes the values whole numbers (2: a switch); any other count leaves the parameter "
         "continuous, as 0 does"},
        {"array<double> outputParameters", "one entry a value the script shows: meters, states"},
        {"array<string> outputParametersNames", "their names (unnamed ones are \"V 0\", \"V 1\", ...)"},
        {"array<string> outputParametersUnits", "their units"},
        {"array<string> outputParametersEnums", "their texts for a fixed set of values, as for the inputs"},
        {"array<string> outputParametersFormats", "how their values are printed, as for the inputs"},
        {"array<double> outputParametersMin", "their lowest values"},
        {"array<double> outputParametersMax", "their highest values"},
        {"array<double> outputParametersDefault", "the values they start with"},
        {"array<string> inputStrings", "one entry a text the host or the skin sets"},
        {"array<string> inputStringsNames", "their names"},
        {"array<int> inputStringsPersistency", "1 for a text kept with the plug-in's state, 0 for one that is not"},
        {"array<string> outputStrings", "one entry a text the script shows"},
        {"array<string> outputStringsNames", "their names"},
        {"array<int> outputStringsMaxLengths", "the longest each text may grow, in bytes"},
    };
    return globals;
}

const std::vector<SScriptDeclaration>& GetScriptEntryPoints()
{
    // These texts carry parameter lists, so GetDeclaredName does not yield the function name here:
    // "void processBlock(BlockData& data)" would give "data)". `initialize` is listed twice, once
    // for each return type, so a name alone does not identify one entry.
    static const std::vector<SScriptDeclaration> functions = {
        {"void processBlock(BlockData& data)",
         "once a block: data.samples[channel][i] (changed in place), data.samplesToProcess, the MIDI queues, the "
         "parameters at the block's start and end, data.transport (null without one)"},
        {"void processSample(array<double>& frame)",
         "once a sample frame, one entry a channel; when defined, processBlock is not called"},
        {"bool initialize()", "once, when the script loads; false fails the load"},
        {"void initialize()", "once, when the script loads"},
        {"void reset()", "after the load and whenever the host resets the plug-in"},
        {"void updateInputParameters()", "after the host changed inputParameters"},
        {"void updateInputParametersForBlock(const TransportInfo@ transport)",
         "before a block whose transport changed (tempo, time signature, playing, looping, recording)"},
        {"void computeOutputData()", "before the plug-in reads outputParameters and outputStrings"},
        {"int getTailSize()", "the tail in samples (-1: endless)"},
        {"int getLatency()", "the latency in samples"},
        {"bool wantSilence()", "whether silent blocks still reach the script once its tail has passed"},
        {"void shutdown()", "when the script is unloaded"},
    };
    return functions;
}

std::string GetDeclaredName(const char* declaration)
{
    // "array<double> inputParametersMin" is cut after its last space and gives
    // "inputParametersMin"; a text without a space is returned whole. The argument must not be
    // null, since strrchr reads it.
    const char* space = std::strrchr(declaration, ' ');
    return space ? space + 1 : declaration;
}

const char* FindScriptGlobal(const char* name)
{
    // The whole name is compared, with case: "inputParameters" does not match
    // "inputParametersMin", and "Name" finds nothing. Function names are not searched. The result
    // points at a string literal, so it stays valid for the whole run and must not be freed.
    for (const SScriptDeclaration& global : GetScriptGlobals())
        if (GetDeclaredName(global.declaration) == name)
            return global.declaration;
    return nullptr;
}

} // namespace PluginsFilters
