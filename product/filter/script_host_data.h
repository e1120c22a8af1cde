// The block that a DSP script filter shares with its script implementation:
// the filter writes the I/O counts, rate, paths and input values; the
// implementation binds scripts to them and writes back what the script
// declares (descriptions, names, persistency). Sized once from the filter's
// limits; the description arrays change size only when a script lays out the
// filter's parameters itself.
//
// No lock: the filter writes between calls into the implementation and reads
// the descriptions after Init.
#pragma once

#include <cstdint>
#include <string>

#include "audio/dsp/filter_properties.h"
#include "core/containers/dynamic_vector.h"
#include "core/text/char_string.h"
#include "product/filter/korvane_filter_script_types.h"
#include "product/filter/script_param_info.h"
#include "product/filter/transport_cache.h"

namespace PluginsFilters {

struct CKorvaneFilterScriptTypes::ScriptHostData
{
    // The limits: maximum numbers of input parameters, output parameters,
    // input strings and output strings (negative counts as 0).
    ScriptHostData(int maxInputParams, int maxOutputParams, int maxInputStrings, int maxOutputStrings);
    // Drops the references to the input string objects.
    ~ScriptHostData();
    ScriptHostData(const ScriptHostData&) = delete;
    ScriptHostData& operator=(const ScriptHostData&) = delete;

    // Keeps a reference to `item` (may be null) and drops the one held at
    // `index` before. Indexes outside the array are ignored.
    void SetInputStringObject(int index, Orrin::Audio::DSP::IStringItem* item);

    // Main channels: the smaller of the configuration's input and output counts.
    uint32_t audioInputsCount = 0;
    uint32_t audioOutputsCount = 0;
    uint32_t auxAudioInputsCount = 0;
    uint32_t auxAudioOutputsCount = 0;
    // The script lays out the filter's parameters and strings.
    bool customParameters = false;
    // The filter's own parameters ahead of the script's: script parameter i
    // is filter parameter reservedParametersCount + i.
    int32_t reservedParametersCount = 7;
    int32_t maxBlockSize = 0;
    // maxBlockSize, or 0 when that is negative.
    int32_t blockBufferLength = 0;
    double sampleRate = 44100.0;
    TransportCache transport;
    // With '/' separators.
    std::string scriptFilePath;
    // The script path without its extension, followed by "-data".
    std::string scriptDataPath;
    // Normalized, ending with '/'.
    std::string userDocumentsPath;
    // Reference-counted texts; entries may be null.
    Orrin::Core::TNCDynamicVector<Orrin::Audio::DSP::IStringItem*> inputStringObjects;
    // Current input parameter values in script units; set by the filter.
    const double* inputParameterValues = nullptr;
    int32_t scriptInputParametersCount = 0;
    Orrin::Core::TDynamicVector<ScriptParamInfo> inputParameterInfos;
    Orrin::Core::TDynamicVector<ScriptParamInfo> outputParameterInfos;
    Orrin::Core::TDynamicVector<Orrin::Core::CCharString> inputStringNames;
    Orrin::Core::TDynamicVector<bool> inputStringPersistency;
    Orrin::Core::TDynamicVector<Orrin::Core::CCharString> outputStringNames;
    Orrin::Core::CCharString description;
    Orrin::Core::CCharString name;
    Orrin::Core::CCharString author;
    // 1 while the loaded script is a native module.
    int32_t nativeModule = 0;
};

} // namespace PluginsFilters
