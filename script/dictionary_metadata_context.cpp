/*
 * Turns the text entries of a script dictionary's metadata dictionary into a new attribute set.
 * Both the typed get and the key list hand over a reference, so each exit gives back what it holds
 * by then.
 */
#include "script/dictionary_metadata_context.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <string>

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

Containers::INamedAttributes* MakeDictionaryMetadataContext(const CScriptDictionary& dictionary,
                                                           int dictionaryHandleTypeId, int stringTypeId)
{
    // The typed get of a handle adds a reference, and answers null for an
    // entry of an unrelated type.
    CScriptDictionary* metadata = nullptr;
    if (!dictionary.Get("[@METADATA]", &metadata, dictionaryHandleTypeId) || !metadata)
        return nullptr;

    // The key array comes with a reference of its own, released separately from the dictionary's.
    CScriptArray* keys = metadata->GetKeys();
    if (!keys)
    {
        metadata->Release();
        return nullptr;
    }

    auto* attributes = new Containers::CNamedAttributes;
    for (asUINT i = 0; i < keys->GetSize(); ++i)
    {
        // At gives an address inside the array, so keys must outlive its use.
        const auto* key = static_cast<const std::string*>(keys->At(i));
        std::string value;
        if (metadata->Get(*key, &value, stringTypeId))
            attributes->SetValue(key->c_str(), value.c_str());
    }
    keys->Release();
    metadata->Release();
    return attributes;
}

} // namespace Orrin::AngelScriptEngine
