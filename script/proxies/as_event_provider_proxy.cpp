#include "script/proxies/as_event_provider_proxy.h"

#include <string>
#include <vector>

#include "script/generic_wrappers.h"
#include "script/proxies/as_proxy_tree.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

// What makes two callbacks the same: the bound object of a delegate and the
// full declaration of the function it calls.
struct SCallbackIdentity
{
    const void* object = nullptr;
    std::string declaration;

    explicit SCallbackIdentity(asIScriptFunction* callback)
    {
        asIScriptFunction* function = callback;
        if (asIScriptFunction* delegated = callback->GetDelegateFunction())
        {
            object = callback->GetDelegateObject();
            function = delegated;
        }
        declaration = function->GetDeclaration(true, true, true);
    }
    bool operator==(const SCallbackIdentity&) const = default;
};

} // namespace

CASEventProviderProxy::CASEventProviderProxy(CASProxyTree* tree, Core::IEventProvider* provider)
    : CASProxyBase(tree), m_provider(provider)
{
    m_kind = kEventProxy;
}

void CASEventProviderProxy::Disconnect()
{
    if (!m_callbacks.empty() && m_provider)
        m_provider->RemoveListener(&m_listener);
    ReleaseCallbacks();
    m_provider = nullptr;
}

void CASEventProviderProxy::Destroy()
{
    Disconnect();
}

void CASEventProviderProxy::ReleaseCallbacks()
{
    // Emptied before releasing: a released delegate can take its object, and
    // with it more script code, along.
    std::list<asIScriptFunction*> callbacks;
    callbacks.swap(m_callbacks);
    for (asIScriptFunction* callback : callbacks)
        callback->Release();
}

CASEventProviderProxy& CASEventProviderProxy::AddCallback(asIScriptFunction* callback)
{
    if (!m_provider)
        RaiseDeadObjectAccess();
    else if (callback)
    {
        callback->AddRef();
        m_callbacks.push_back(callback);
        if (m_callbacks.size() == 1)
            m_provider->AttachListener(&m_listener);
    }
    if (callback)
        callback->Release();
    return *this;
}

CASEventProviderProxy& CASEventProviderProxy::RemoveCallback(asIScriptFunction* callback)
{
    if (!m_provider)
        RaiseDeadObjectAccess();
    else if (callback)
    {
        const SCallbackIdentity identity(callback);
        for (auto it = m_callbacks.rbegin(); it != m_callbacks.rend(); ++it)
        {
            if (SCallbackIdentity(*it) == identity)
            {
                asIScriptFunction* found = *it;
                m_callbacks.erase(std::next(it).base());
                found->Release();
                break;
            }
        }
        if (m_callbacks.empty())
            m_provider->RemoveListener(&m_listener);
    }
    if (callback)
        callback->Release();
    return *this;
}

void CASEventProviderProxy::OnEvent()
{
    asIScriptContext* context = asGetActiveContext();
    if (!context)
        return;
    // Callbacks may add or remove callbacks, or drop the scripts' last
    // handles to this proxy's tree: run over a counted copy and keep the
    // tree alive until the last one returns.
    std::vector<asIScriptFunction*> callbacks(m_callbacks.begin(), m_callbacks.end());
    for (asIScriptFunction* callback : callbacks)
        callback->AddRef();
    CASProxyTree* tree = GetTree();
    tree->AddRef();
    for (asIScriptFunction* callback : callbacks)
    {
        if (context->PushState() < 0)
            continue;
        if (context->Prepare(callback) >= 0)
            context->Execute();
        context->PopState();
    }
    for (asIScriptFunction* callback : callbacks)
        callback->Release();
    tree->Release();
}

bool CASEventProviderProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kEventProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);
    if (!className)
        engine->RegisterFuncdef("void CallbackFunc()");

    // The callback type is written with its namespace so that a class
    // registered outside "Orn" finds it too.
    using Proxy = CASEventProviderProxy;
    RegisterProxyMethod(engine, typeName, "Orn::Event& opAddAssign(Orn::CallbackFunc@ cb)",
                        asMETHOD(Proxy, AddCallback), asCALL_THISCALL, WRAP_MFN(Proxy, AddCallback));
    RegisterProxyMethod(engine, typeName, "Orn::Event& opSubAssign(Orn::CallbackFunc@ cb)",
                        asMETHOD(Proxy, RemoveCallback), asCALL_THISCALL, WRAP_MFN(Proxy, RemoveCallback));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Event@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
