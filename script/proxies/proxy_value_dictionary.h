// How the property and group proxies save a model object's value into a
// script dictionary and load it back: through the object's own value writer
// or reader and a dictionary data stream, under the empty name, so an object
// value writes its named members straight into the dictionary.
#pragma once

namespace AngelScript {
class CScriptDictionary;
} // namespace AngelScript

namespace Orrin::Runtime {
class IDynamicObject;
} // namespace Orrin::Runtime

namespace Orrin::AppEngineAngelScript {

// False when the object offers no value writer (the dictionary is left as it
// was) or when no script is running on this thread: the dictionary belongs to
// the engine of the running script.
bool SaveValueToDictionary(const Runtime::IDynamicObject& object, AngelScript::CScriptDictionary& dictionary);
// The same with the object's value reader.
bool LoadValueFromDictionary(Runtime::IDynamicObject& object, const AngelScript::CScriptDictionary& dictionary);

} // namespace Orrin::AppEngineAngelScript
