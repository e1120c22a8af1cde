/*
 * Ties a proxy's lifetime to its tree: script references are counted on the tree, so a handle to
 * one proxy keeps the whole tree alive. Registration creates the script type that derived proxies
 * then add their methods to.
 */
#include "script/proxies/as_proxy_base.h"

#include "script/calling_convention.h"
#include "script/generic_wrappers.h"
#include "script/proxies/as_proxy_tree.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

// The tree must not be null. AddProxy sees a proxy whose derived part is not yet constructed, so
// virtual calls made from there would reach this class's versions.
CASProxyBase::CASProxyBase(CASProxyTree* tree) : m_tree(tree)
{
    m_tree->AddProxy(this);
}

void CASProxyBase::Disconnect()
{
}

void CASProxyBase::Destroy()
{
}

void CASProxyBase::AddRef()
{
    m_tree->AddRef();
}

void CASProxyBase::Release()
{
    // This may drop the tree's last reference, so no member may be touched afterwards.
    m_tree->Release();
}

void CASProxyBase::RaiseDeadObjectAccess()
{
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException("Dead object access", true);
}

bool CASProxyBase::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kObjectProxy);
    // Size 0 suits a reference type, and with no factory registered scripts cannot create one
    // themselves.
    engine->RegisterObjectType(typeName, 0, asOBJ_REF);
    if (AngelScriptEngine::UseGenericCallingConvention())
    {
        engine->RegisterObjectBehaviour(typeName, asBEHAVE_ADDREF, "void f()", WRAP_MFN(CASProxyBase, AddRef),
                                        asCALL_GENERIC);
        engine->RegisterObjectBehaviour(typeName, asBEHAVE_RELEASE, "void f()", WRAP_MFN(CASProxyBase, Release),
                                        asCALL_GENERIC);
    }
    else
    {
        engine->RegisterObjectBehaviour(typeName, asBEHAVE_ADDREF, "void f()", asMETHOD(CASProxyBase, AddRef),
                                        asCALL_THISCALL);
        engine->RegisterObjectBehaviour(typeName, asBEHAVE_RELEASE, "void f()", asMETHOD(CASProxyBase, Release),
                                        asCALL_THISCALL);
    }
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Object@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
