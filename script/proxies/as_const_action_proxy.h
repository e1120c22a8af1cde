// The script proxy of model actions: `Orn::Action` is called like a function
// and runs the action.
#pragma once

#include "script/proxies/as_proxy_base.h"

namespace Orrin::DataModel::Objects {
class IConstAction;
} // namespace Orrin::DataModel::Objects

namespace Orrin::AppEngineAngelScript {

class CASConstActionProxy : public CASProxyBase
{
public:
    CASConstActionProxy(CASProxyTree* tree, DataModel::Objects::IConstAction* object);

    void Disconnect() override;
    DataModel::Objects::IConstAction* GetObject() const { return m_object; }

    // "void opCall()": executes the action, whether enabled or not, as
    // executing an action always does; a dead proxy raises "Dead object access".
    void Call();

    // Everything of `Action` on the type `className` (own type when null) on
    // top of `Object`; a class name also gets "Orn::Action@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    DataModel::Objects::IConstAction* m_object; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
