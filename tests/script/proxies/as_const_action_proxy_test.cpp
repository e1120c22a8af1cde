/*
 * Shows that calling an action proxy like a function in script runs the action behind it. A small
 * action that counts its runs takes the place of a real one, so the effect of a script call can be
 * read as a number. After the tree is disconnected, the same call raises an exception and the
 * count stays put.
 */
#include "script/proxies/as_const_action_proxy.h"

#include <gtest/gtest.h>

#include "core/events/event_provider.h"
#include "datamodel/objects/action.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class CCountingAction : public DataModel::Objects::IConstAction
{
public:
    bool IsEnabled() const override { return true; }
    // Both event getters hand out the same provider, which is enough because this action is
    // permanently enabled and not running.
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_event; }
    bool IsRunning() const override { return false; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_event; }
    const DataModel::Objects::IConstActionInfo& GetInfo() const override { return m_info; }
    void Execute() override { ++runs; }

    int runs = 0;

private:
    // Mutable because the const getters return it as a non-const reference.
    mutable Core::CEventProvider m_event;
    DataModel::Objects::CActionInfo m_info;
};

using ASConstActionProxy = Testing::ProxyScriptTest;

TEST_P(ASConstActionProxy, CallingTheProxyRunsTheAction)
{
    // The type has to be known to the engine before a global of that type can be published.
    CASConstActionProxy::Register(engine.GetScriptEngine(), nullptr, "Orn");
    CCountingAction action;
    auto* proxy =
        Testing::MakeProxy<CASConstActionProxy>(tree, static_cast<DataModel::Objects::IConstAction*>(&action));
    Publish("Orn::Action fire", proxy);
    // Two calls in one script should give exactly two runs, so a call that is lost or doubled
    // shows up.
    ASSERT_TRUE(Run("fire(); fire();"));
    EXPECT_EQ(action.runs, 2);

    tree->DisconnectAll();
    // The script catches the exception, so the run succeeds and the message arrives in text.
    ASSERT_TRUE(Run("try { fire(); } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_EQ(action.runs, 2);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASConstActionProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
