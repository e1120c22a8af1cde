// The script proxy of model event providers: `Orn::Event` runs script
// callbacks ("void CallbackFunc()") when the event fires. Scripts add
// callbacks with += and remove them with -=; a callback added twice runs
// twice. The proxy listens to its provider only while it has callbacks.
//
// Callbacks run nested in the script context active on the thread that
// raises the event; raised while no script runs, the event runs none.
#pragma once

#include <list>

#include "core/command.h"
#include "core/events/notify.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

class CASEventProviderProxy : public CASProxyBase
{
public:
    CASEventProviderProxy(CASProxyTree* tree, Core::IEventProvider* provider);

    // Detaches from the provider and lets go of every callback.
    void Disconnect() override;
    void Destroy() override;

    Core::IEventProvider* GetProvider() const { return m_provider; }
    size_t GetCallbackCount() const { return m_callbacks.size(); }

    // "Orn::Event& opAddAssign(CallbackFunc@ cb)" and opSubAssign. Both take
    // over the reference the script hands in and let go of it.
    CASEventProviderProxy& AddCallback(AngelScript::asIScriptFunction* callback);
    // Removes the latest registration of the same function (for a delegate:
    // the same method bound to the same object).
    CASEventProviderProxy& RemoveCallback(AngelScript::asIScriptFunction* callback);

    // Everything of `Event` on the type `className` (own type when null) on
    // top of `Object`. The own type also registers the funcdef
    // "void CallbackFunc()"; a class name gets "Orn::Event@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    using CListener = Core::TCommandListener<Core::TCommand<CASEventProviderProxy>>;

    void OnEvent();
    void ReleaseCallbacks();

    Core::IEventProvider* m_provider; // null once disconnected
    CListener m_listener{&CASEventProviderProxy::OnEvent, this};
    std::list<AngelScript::asIScriptFunction*> m_callbacks; // one reference each
};

} // namespace Orrin::AppEngineAngelScript
