/*
 * Sizes the shared block from the filter's limits and manages the references held on input
 * strings. The constructor starts with null slots, SetInputStringObject swaps one reference for
 * another, and the destructor goes through it to release what is left.
 */
#include "product/filter/script_host_data.h"

#include <algorithm>

namespace PluginsFilters {

CKorvaneFilterScriptTypes::ScriptHostData::ScriptHostData(int maxInputParams, int maxOutputParams,
                                                          int maxInputStrings, int maxOutputStrings)
{
    inputStringObjects.SetSize(std::max(maxInputStrings, 0), false);
    // Slots must be null before the first SetInputStringObject call, which releases any non-null
    // pointer it finds.
    for (int i = 0; i < inputStringObjects.GetCount(); ++i)
        inputStringObjects[i] = nullptr;
    inputParameterInfos.SetSize(maxInputParams, false);
    outputParameterInfos.SetSize(maxOutputParams, false);
    inputStringNames.SetSize(maxInputStrings, false);
    inputStringPersistency.SetSize(maxInputStrings, false);
    for (int i = 0; i < inputStringPersistency.GetCount(); ++i)
        inputStringPersistency[i] = true;
    outputStringNames.SetSize(maxOutputStrings, false);
}

CKorvaneFilterScriptTypes::ScriptHostData::~ScriptHostData()
{
    for (int i = 0; i < inputStringObjects.GetCount(); ++i)
        SetInputStringObject(i, nullptr);
}

void CKorvaneFilterScriptTypes::ScriptHostData::SetInputStringObject(int index, Orrin::Audio::DSP::IStringItem* item)
{
    if (index < 0 || index >= inputStringObjects.GetCount())
        return;
    // AddRef comes first: setting the item a slot already holds could otherwise drop its last
    // reference before it is taken again.
    if (item)
        item->AddRef();
    if (Orrin::Audio::DSP::IStringItem* old = inputStringObjects[index])
        old->Release();
    inputStringObjects[index] = item;
}

} // namespace PluginsFilters
