/*
 * Forwards a script's call on an action object to the model action's Execute. Disconnect clears
 * the pointer, and from then on a call raises a script exception instead.
 */
#include "script/proxies/as_const_action_proxy.h"

#include "datamodel/objects/action.h"
#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

CASConstActionProxy::CASConstActionProxy(CASProxyTree* tree, DataModel::Objects::IConstAction* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kActionProxy;
}

void CASConstActionProxy::Disconnect()
{
    m_object = nullptr;
}

void CASConstActionProxy::Call()
{
    if (!m_object)
    {
        // Raising only marks the script context and returns here, so the explicit return is what
        // keeps Execute from being called on null.
        RaiseDeadObjectAccess();
        return;
    }
    m_object->Execute();
}

bool CASConstActionProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kActionProxy);
    // Passing typeName rather than className gives even the own type its cast to Orn::Object; the
    // cast below would be one to itself there.
    CASProxyBase::Register(engine, typeName, nameSpace);
    RegisterProxyMethod(engine, typeName, "void opCall()", asMETHOD(CASConstActionProxy, Call), asCALL_THISCALL,
                        WRAP_MFN(CASConstActionProxy, Call));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Action@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
