// Script proxies of model object groups: `Orn::ConstGroup` hands out its
// members by key (as the script objects the application script engine made
// for them), lists its keys and saves its content into a script dictionary;
// `Orn::Group` also loads its content, copies another group's content and
// adds and removes members.
#pragma once

#include <string>

#include "script/proxies/as_proxy_base.h"

namespace AngelScript {
class CScriptArray;
class CScriptDictionary;
class CScriptHandle;
} // namespace AngelScript

namespace Orrin::Runtime {
class IDynamicObject;
} // namespace Orrin::Runtime

namespace Orrin::AppEngineAngelScript {

class CASAppScriptEngine;

class CASConstObjectsGroupProxy : public CASProxyBase
{
public:
    // `engine` (not owned) finds the members' script objects.
    CASConstObjectsGroupProxy(CASProxyTree* tree, Runtime::IDynamicObject* object, CASAppScriptEngine* engine);

    void Disconnect() override;
    Runtime::IDynamicObject* GetObject() const { return m_object; }

    // "bool SaveTo(dictionary&)const".
    bool SaveTo(AngelScript::CScriptDictionary& dictionary) const;
    // "ref@ opIndex(const string &in)const": the member's script object; for
    // an empty or unknown key, what the engine gives for no object.
    AngelScript::CScriptHandle GetMember(const std::string& key) const;
    // "array<string> @getKeys() const": the keys in the members' order.
    AngelScript::CScriptArray* GetKeys() const;

    // Everything of `ConstGroup` on the type `className` (own type when null)
    // on top of `Object`; a class name also gets "Orn::ConstGroup@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    Runtime::IDynamicObject* m_object; // null once disconnected
    CASAppScriptEngine* m_engine;      // not owned
    AngelScript::asITypeInfo* m_stringArrayType;
};

class CASObjectsGroupProxy : public CASConstObjectsGroupProxy
{
public:
    CASObjectsGroupProxy(CASProxyTree* tree, Runtime::IDynamicObject* object, CASAppScriptEngine* engine);

    void Disconnect() override;

    // "bool LoadFrom(const dictionary&)".
    bool LoadFrom(const AngelScript::CScriptDictionary& dictionary);
    // Copies the other group's content through a partial memory data object.
    CASObjectsGroupProxy& Assign(const CASConstObjectsGroupProxy& other);
    // Adds the application object `id` under `alias` (or `id` when empty);
    // false for an empty id or one the application does not know.
    bool Add(const std::string& id, const std::string& alias);
    void Remove(const std::string& alias);

    // `ConstGroup` and then the writable methods; a class name also gets
    // "Orn::Group@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    Runtime::IDynamicObject* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
