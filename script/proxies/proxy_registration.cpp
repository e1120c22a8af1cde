#include "script/proxies/proxy_registration.h"

#include "script/calling_convention.h"
#include "script/proxies/as_proxy_base.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

// Every proxy type derives from CASProxyBase along a single chain, so a
// proxy of any kind sits at the same address as each of its ancestors.
CASProxyBase* CastProxy(CASProxyBase* proxy)
{
    proxy->AddRef();
    return proxy;
}

void CastProxyGeneric(asIScriptGeneric* generic)
{
    auto* proxy = static_cast<CASProxyBase*>(generic->GetObject());
    proxy->AddRef();
    // SetReturnAddress adds no reference: the one above goes to the caller.
    generic->SetReturnAddress(proxy);
}

} // namespace

CDefaultNamespaceScope::CDefaultNamespaceScope(asIScriptEngine* engine, const char* nameSpace) : m_engine(engine)
{
    const char* previous = m_engine->GetDefaultNamespace();
    m_previous = previous ? previous : "";
    m_engine->SetDefaultNamespace(nameSpace ? nameSpace : "");
}

CDefaultNamespaceScope::~CDefaultNamespaceScope()
{
    m_engine->SetDefaultNamespace(m_previous.c_str());
}

void RegisterProxyMethod(asIScriptEngine* engine, const char* typeName, const char* declaration,
                         const asSFuncPtr& native, asDWORD nativeConvention, const asSFuncPtr& generic)
{
    if (AngelScriptEngine::UseGenericCallingConvention())
        engine->RegisterObjectMethod(typeName, declaration, generic, asCALL_GENERIC);
    else
        engine->RegisterObjectMethod(typeName, declaration, native, nativeConvention);
}

void RegisterProxyCast(asIScriptEngine* engine, const char* typeName, const char* declaration)
{
    RegisterProxyMethod(engine, typeName, declaration, asFUNCTION(CastProxy), asCALL_CDECL_OBJLAST,
                        asFUNCTION(CastProxyGeneric));
}

} // namespace Orrin::AppEngineAngelScript
