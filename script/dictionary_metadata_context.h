// The context of the script dictionary data streams: the attributes a script
// puts into the entry "[@METADATA]" of the dictionary it saves to or loads
// from, a nested dictionary of texts.
#pragma once

#include "core/containers/named_attributes.h"

namespace AngelScript {
class CScriptDictionary;
} // namespace AngelScript

namespace Orrin::AngelScriptEngine {

// A new attribute set (owned by the caller) with one attribute per text entry
// of the dictionary's "[@METADATA]" dictionary; entries of other types are
// skipped, so an empty metadata dictionary gives an empty set. Null when the
// entry is absent, is not a dictionary handle or holds null. The type ids are
// those of "dictionary@" and "string" in the dictionary's engine.
Containers::INamedAttributes* MakeDictionaryMetadataContext(const AngelScript::CScriptDictionary& dictionary,
                                                           int dictionaryHandleTypeId, int stringTypeId);

} // namespace Orrin::AngelScriptEngine
