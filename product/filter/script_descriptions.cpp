/*
 * Turns a script's own declarations into the host block's parameter and string descriptions.
 * ReadScriptDescriptionArrays first settles how many entries the host has, then fills names,
 * persistency and parameter infos through IScriptDescriptions, and last compares list parameters
 * with their steps. The host's array sizes decide how many entries are filled: surplus script
 * entries are ignored and missing ones get defaults. Inputs and outputs share one reader, steered
 * by a ParamArrays table.
 */
#include "product/filter/script_descriptions.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "datamodel/values/param_value_to_text.h"

using Orrin::Core::CCharString;
using Orrin::Core::TDynamicVector;

namespace PluginsFilters {

namespace {

using ScriptHostData = CKorvaneFilterScriptTypes::ScriptHostData;
using ScriptParamInfo = CKorvaneFilterScriptTypes::ScriptParamInfo;
using EArray = IScriptDescriptions::EArray;

// Entries that growth adds start with their defaults, also when the array
// only takes back room it had.
template <typename T>
void Resize(TDynamicVector<T>& array, int count)
{
    // Must be read before SetSize changes the count. When the array shrinks, the loop below does
    // not run.
    const int old = array.GetCount();
    array.SetSize(count, false);
    for (int i = old; i < count; ++i)
        array[i] = T();
}

void SetName(CCharString& name, const char* prefix, int index)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, index);
    name.Set(text);
}

void ReadNames(IScriptDescriptions& script, EArray names, TDynamicVector<CCharString>& target, const char* prefix)
{
    // Caps the reads at both lengths. With five strings and three names, entries 3 and 4 become "S
    // 3" and "S 4"; a name given as an empty text stays empty.
    const int given = std::min(script.GetLength(names), target.GetCount());
    for (int i = 0; i < target.GetCount(); ++i)
    {
        if (i < given)
            target[i].Set(script.GetText(names, i));
        else
            SetName(target[i], prefix, i);
    }
}

struct ParamArrays
{
    EArray names, units, enums, formats, min, max, defaults;
    // Output parameters have no steps.
    bool hasSteps;
    EArray steps;
    const char* prefix;
};

void ReadParamInfos(IScriptDescriptions& script, const ParamArrays& arrays, TDynamicVector<ScriptParamInfo>& infos,
                    bool numericFormatsOnly)
{
    const int count = infos.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (i < std::min(script.GetLength(arrays.names), count))
            infos[i].name.Set(script.GetText(arrays.names, i));
        else
            SetName(infos[i].name, arrays.prefix, i);
    }

    const int minCount = script.GetLength(arrays.min);
    const int maxCount = script.GetLength(arrays.max);
    const int defaultCount = script.GetLength(arrays.defaults);
    const int stepsCount = arrays.hasSteps ? script.GetLength(arrays.steps) : 0;
    for (int i = 0; i < count; ++i)
    {
        ScriptParamInfo& info = infos[i];
        const bool hasMin = i < minCount;
        const bool hasMax = i < maxCount;
        info.min = hasMin ? script.GetNumber(arrays.min, i) : 0.0;
        info.max = hasMax ? script.GetNumber(arrays.max, i) : 1.0;
        // One bound is enough: a maximum of 10 alone gives the range 0 to 10.
        info.customRange = hasMin || hasMax;
        info.defaultValue = i < defaultCount ? script.GetNumber(arrays.defaults, i) : info.min;
        // An empty or undefined range (NaN included) is no range.
        if (info.customRange && !(info.max < info.min || info.max > info.min))
        {
            // Equal bounds such as 3 to 3 end up here, and so does NaN, because both comparisons
            // with it are false. A reversed range passes the test and stays custom. Clearing
            // `customRange` also makes ScriptParamValue treat host values as percentages.
            info.min = 0.0;
            info.max = 1.0;
            info.defaultValue = 0.0;
            info.customRange = false;
        }
        // The cast cuts off fractions, so 2.9 becomes 2. For outputs the field is left as it was.
        if (arrays.hasSteps)
            info.steps = i < stepsCount ? static_cast<int32_t>(script.GetNumber(arrays.steps, i)) : 0;
    }

    const int unitsCount = std::min(script.GetLength(arrays.units), count);
    const int enumsCount = std::min(script.GetLength(arrays.enums), count);
    const int formatsCount = std::min(script.GetLength(arrays.formats), count);
    for (int i = 0; i < count; ++i)
    {
        ScriptParamInfo& info = infos[i];
        // Needs the final `customRange` from the loop above: a parameter without a range of its
        // own defaults to percent. A unit given as an empty text stays empty.
        if (i < unitsCount)
            info.unit.Set(script.GetText(arrays.units, i));
        else
            info.unit.Set(info.customRange ? "" : "%");
        info.enums.Set(i < enumsCount ? script.GetText(arrays.enums, i) : "");
        const char* format = i < formatsCount ? script.GetText(arrays.formats, i) : "";
        if (numericFormatsOnly && !Orrin::DataModel::Objects::IsNumericText(format))
            format = "";
        info.format.Set(format);
    }
}

} // namespace

void ReadScriptDescriptionTexts(ScriptHostData& host, const char* description, const char* name, const char* author)
{
    host.description.Set(description ? description : "");
    if (name)
        host.name.Set(name);
    host.author.Set(author ? author : "");
}

// Enum texts are separated by ";": one value more than separators.
static int CountListValues(const char* enums)
{
    // "Off;Slow;Fast" has two separators and gives 3; a single text gives 1. Empty pieces count
    // too, so "Off;" gives 2.
    if (!enums || !*enums)
        return 0;
    int count = 1;
    for (const char* c = enums; *c; ++c)
        count += *c == ';';
    return count;
}

static void WarnOfListSteps(const TDynamicVector<ScriptParamInfo>& infos, Orrin::Core::IMessageLog* log)
{
    if (!log)
        return;
    for (int i = 0; i < infos.GetCount(); ++i)
    {
        const int values = CountListValues(infos[i].enums.GetString());
        // A count of 0 means the parameter is no list. A list without a steps entry has 0 steps
        // and is warned about; the infos themselves stay as read.
        if (values == 0 || infos[i].steps == values)
            continue;
        const std::string line = "Warning: input parameter " + std::to_string(i) + " (\"" +
                                 infos[i].name.GetString() + "\") lists " + std::to_string(values) +
                                 " values, but its inputParametersSteps is " + std::to_string(infos[i].steps) +
                                 ": a list's steps are its number of values, " + std::to_string(values);
        log->LogMessage(Orrin::Core::IMessageLog::kWarning, line.c_str(), 0);
    }
}

void ReadScriptDescriptionArrays(ScriptHostData& host, IScriptDescriptions& script, bool numericFormatsOnly,
                                 Orrin::Core::IMessageLog* log)
{
    using S = IScriptDescriptions;
    // Otherwise the existing sizes stand and the script's arrays are fitted to them. This has to
    // come before the reads below, which take their entry counts from the host arrays.
    if (host.customParameters && host.reservedParametersCount == 0)
    {
        Resize(host.inputParameterInfos, script.GetLength(S::kInputParameters));
        Resize(host.outputParameterInfos, script.GetLength(S::kOutputParameters));
        Resize(host.inputStringNames, script.GetLength(S::kInputStrings));
        Resize(host.outputStringNames, script.GetLength(S::kOutputStrings));
    }

    ReadNames(script, S::kInputStringsNames, host.inputStringNames, "S ");
    ReadNames(script, S::kOutputStringsNames, host.outputStringNames, "S ");

    const int persistencyCount =
        std::min(script.GetLength(S::kInputStringsPersistency), host.inputStringPersistency.GetCount());
    // A string without an entry is persistent; any nonzero number also counts as yes.
    for (int i = 0; i < host.inputStringPersistency.GetCount(); ++i)
        host.inputStringPersistency[i] =
            i < persistencyCount ? script.GetNumber(S::kInputStringsPersistency, i) != 0.0 : true;

    const ParamArrays inputs = {S::kInputParametersNames,   S::kInputParametersUnits, S::kInputParametersEnums,
                                S::kInputParametersFormats, S::kInputParametersMin,   S::kInputParametersMax,
                                S::kInputParametersDefault, true,                     S::kInputParametersSteps,
                                "C "};
    // The array in the steps place is only a filler: with `hasSteps` false it is not read.
    const ParamArrays outputs = {S::kOutputParametersNames,   S::kOutputParametersUnits, S::kOutputParametersEnums,
                                 S::kOutputParametersFormats, S::kOutputParametersMin,   S::kOutputParametersMax,
                                 S::kOutputParametersDefault, false,                     S::kOutputParametersNames,
                                 "V "};
    ReadParamInfos(script, inputs, host.inputParameterInfos, numericFormatsOnly);
    ReadParamInfos(script, outputs, host.outputParameterInfos, numericFormatsOnly);
    // Comes last because it compares the enum texts and steps that ReadParamInfos has just stored.
    // Outputs are left out, as no steps are read for them.
    WarnOfListSteps(host.inputParameterInfos, log);
}

} // namespace PluginsFilters
