/*
 * Connects a model object's own serialization with a script dictionary. Both directions take the
 * same path: ask the object for its writer or reader, find the engine of the running script, wrap
 * the dictionary in a stream and let the object do the transfer.
 */
#include "script/proxies/proxy_value_dictionary.h"

#include <angelscript.h>

#include "core/runtime/dynamic_object.h"
#include "core/serialization/value_serializable.h"
#include "script/as_dictionary_data_stream.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

// The active context is kept per thread, so a script running on another thread does not count
// here.
asIScriptEngine* GetRunningEngine()
{
    asIScriptContext* context = asGetActiveContext();
    return context ? context->GetEngine() : nullptr;
}

} // namespace

bool SaveValueToDictionary(const Runtime::IDynamicObject& object, CScriptDictionary& dictionary)
{
    const auto* serializer = static_cast<const Serialization::IValueSerialize*>(
        object.GetConstMember(Runtime::GetInterfaceGUID<Serialization::IValueSerialize>()));
    if (!serializer)
        return false;
    asIScriptEngine* engine = GetRunningEngine();
    if (!engine)
        return false;
    AngelScriptEngine::CASDictionaryWriteDataStream stream(engine, &dictionary);
    Serialization::CWriteDataStreamAttribute holder(stream, "");
    return serializer->Serialize(holder);
}

bool LoadValueFromDictionary(Runtime::IDynamicObject& object, const CScriptDictionary& dictionary)
{
    // Asks through GetMember, not GetConstMember as saving does, because loading changes the
    // object.
    auto* deserializer = static_cast<Serialization::IValueDeSerialize*>(
        object.GetMember(Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>()));
    if (!deserializer)
        return false;
    asIScriptEngine* engine = GetRunningEngine();
    if (!engine)
        return false;
    AngelScriptEngine::CASDictionaryReadDataStream stream(engine, &dictionary);
    Serialization::CReadDataStreamAttribute holder(stream, "");
    return deserializer->DeSerialize(holder);
}

} // namespace Orrin::AppEngineAngelScript
