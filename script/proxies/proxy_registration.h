// Helpers shared by the registrations of the model object proxies: the
// engine's default namespace held for one registration, methods registered
// natively or through their generic wrappers, and the implicit casts to
// ancestor types.
#pragma once

#include <angelscript.h>

#include <string>

namespace Orrin::AppEngineAngelScript {

// Sets the engine's default namespace for its lifetime and puts the previous
// one back afterwards, so a registration leaves the engine as it found it.
class CDefaultNamespaceScope
{
public:
    CDefaultNamespaceScope(AngelScript::asIScriptEngine* engine, const char* nameSpace);
    ~CDefaultNamespaceScope();
    CDefaultNamespaceScope(const CDefaultNamespaceScope&) = delete;
    CDefaultNamespaceScope& operator=(const CDefaultNamespaceScope&) = delete;

private:
    AngelScript::asIScriptEngine* m_engine;
    std::string m_previous; // copied: the engine's text changes with the namespace
};

// Registers a method of a proxy type in the form the library supports: the
// native function with its convention, or the generic wrapper. The result of
// the engine is not examined; a failed declaration is reported by the
// engine's message callback.
void RegisterProxyMethod(AngelScript::asIScriptEngine* engine, const char* typeName, const char* declaration,
                         const AngelScript::asSFuncPtr& native, AngelScript::asDWORD nativeConvention,
                         const AngelScript::asSFuncPtr& generic);

// Registers an implicit cast ("Orn::Object@ opImplCast()", ...) that hands
// out the same proxy as the ancestor type, with one more reference.
void RegisterProxyCast(AngelScript::asIScriptEngine* engine, const char* typeName, const char* declaration);

} // namespace Orrin::AppEngineAngelScript
