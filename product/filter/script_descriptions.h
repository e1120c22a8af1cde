// Reading what a DSP script declares about itself into the host block, the
// same for script source and native modules: names, ranges, units, enums,
// formats and string persistency, with the defaults for everything the
// script leaves out. Runs at the end of an implementation's Init.
#pragma once

#include "core/files/message_log.h"
#include "product/filter/script_host_data.h"

namespace PluginsFilters {

// The script's description arrays as an implementation finds them.
class IScriptDescriptions
{
public:
    enum EArray : int
    {
        kInputParameters,
        kInputStrings,
        kOutputParameters,
        kOutputStrings,
        kInputParametersNames,
        kInputParametersUnits,
        kInputParametersEnums,
        kInputParametersFormats,
        kInputParametersMin,
        kInputParametersMax,
        kInputParametersDefault,
        kInputParametersSteps,
        kOutputParametersNames,
        kOutputParametersUnits,
        kOutputParametersEnums,
        kOutputParametersFormats,
        kOutputParametersMin,
        kOutputParametersMax,
        kOutputParametersDefault,
        kInputStringsNames,
        kInputStringsPersistency,
        kOutputStringsNames,
    };

    // 0 for an array the script does not declare.
    virtual int GetLength(EArray array) = 0;
    // Element `index` (below the length) of a text array; never null.
    virtual const char* GetText(EArray array, int index) = 0;
    // Element `index` of a number array (double or 32-bit int).
    virtual double GetNumber(EArray array, int index) = 0;
    virtual ~IScriptDescriptions() = default;
};

// The description, name and author; null for one the script does not
// declare (the name then keeps what the filter gave it).
void ReadScriptDescriptionTexts(CKorvaneFilterScriptTypes::ScriptHostData& host, const char* description,
                                const char* name, const char* author);

// Sizes (in custom-parameter mode without reserved parameters) and fills the
// host's description arrays. With `numericFormatsOnly` a format is kept only
// when it may begin a printf field; any other becomes empty.
// A list parameter (one with enum texts) whose steps are not its number of
// values draws a list that does not match: it is named in `log` as a warning.
void ReadScriptDescriptionArrays(CKorvaneFilterScriptTypes::ScriptHostData& host, IScriptDescriptions& script,
                                 bool numericFormatsOnly, Orrin::Core::IMessageLog* log = nullptr);

} // namespace PluginsFilters
