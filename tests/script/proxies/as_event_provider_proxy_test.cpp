/*
 * Tests how scripts subscribe to a C++ event by adding and subtracting callbacks on a proxy. The
 * proxy keeps the callbacks and listens to the provider on their behalf, so a notification travels
 * from provider to proxy to script functions. Those functions need a running script, which is why
 * a global raise() is registered to notify from inside one. Each callback adds its own amount to
 * result, so the total tells which ones ran.
 */
#include "script/proxies/as_event_provider_proxy.h"

#include <gtest/gtest.h>

#include "core/events/event_provider.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class ASEventProviderProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        CASEventProviderProxy::Register(engine.GetScriptEngine(), nullptr, "Orn");
        proxy = Testing::MakeProxy<CASEventProviderProxy>(tree, static_cast<Core::IEventProvider*>(&provider));
        Publish("Orn::Event changed", proxy);
        // The steps 1, 10 and 100 keep the callbacks apart: a total of 110 would mean both
        // delegates ran and the plain function did not.
        ASSERT_TRUE(engine.AddScriptSection("main", R"(
            void count() { result += 1; }
            class Counter { double step; Counter(double s) { step = s; } void add() { result += step; } }
            Counter a(10), b(100);
        )", nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
    }
    void TearDown() override
    {
        // Callbacks refer to script functions and objects, so they are let go before the base
        // fixture is torn down.
        tree->DisconnectAll();
        ProxyScriptTest::TearDown();
    }
    // "raise()" notifies the provider from inside a running script, as a
    // script-driven change would.
    void RegisterRaise()
    {
        // The provider travels as the auxiliary pointer, which lets a static function reach it.
        // Registration returns a negative code on failure.
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction(
                      "void raise()", AngelScript::asFUNCTION(Raise), AngelScript::asCALL_GENERIC, &provider),
                  0);
    }
    static void Raise(AngelScript::asIScriptGeneric* generic)
    {
        static_cast<Core::CEventProvider*>(generic->GetAuxiliary())->Notify();
    }

    Core::CEventProvider provider;
    CASEventProviderProxy* proxy = nullptr;
};

TEST_P(ASEventProviderProxy, CallbacksRunPerRegistrationAndSubtractingRemovesTheLatest)
{
    RegisterRaise();
    ASSERT_TRUE(Run("result = 0; changed += count; changed += count;"));
    // Two registrations of the same function are kept apart, yet the proxy needs just one listener
    // on the provider for them.
    EXPECT_EQ(provider.GetListenerCount(), 1);
    ASSERT_TRUE(Run("result = 0; raise();"));
    EXPECT_EQ(result, 2);

    // One subtraction removes one registration, so the total falls from 2 to 1 and not straight to
    // 0.
    ASSERT_TRUE(Run("changed -= count; result = 0; raise();"));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(Run("changed -= count; result = 0; raise();"));
    EXPECT_EQ(result, 0);
    // With the last callback gone, the proxy has also stopped listening to the provider.
    EXPECT_EQ(provider.GetListenerCount(), 0);

    // Raised while no script runs: nothing runs.
    ASSERT_TRUE(Run("changed += count; result = 0;"));
    // Notifying from C++ leaves the callback without a script to run in, so result keeps its 0
    // although the registration is still there.
    provider.Notify();
    EXPECT_EQ(result, 0);
}

TEST_P(ASEventProviderProxy, ADelegateMatchesOnlyTheSameMethodOnTheSameObject)
{
    RegisterRaise();
    // Each CallbackFunc(...) makes a new delegate, so removal has to compare the object and the
    // method, not the handle. Removing a.add must spare b.add, which is the same method on another
    // object. Subtracting count, which was not added, changes nothing.
    ASSERT_TRUE(Run("changed += Orn::CallbackFunc(a.add); changed += Orn::CallbackFunc(b.add);"
                    "changed -= Orn::CallbackFunc(a.add); changed -= count; result = 0; raise();"));
    EXPECT_EQ(result, 100);
    EXPECT_EQ(proxy->GetCallbackCount(), 1u);
}

TEST_P(ASEventProviderProxy, ADeadProviderRaisesAndLetsGoOfItsCallbacks)
{
    ASSERT_TRUE(Run("changed += count;"));
    tree->DisconnectAll();
    EXPECT_EQ(provider.GetListenerCount(), 0);
    // Dropping the callbacks at once also drops what the proxy held of the script, without waiting
    // for the proxy itself to go.
    EXPECT_EQ(proxy->GetCallbackCount(), 0u);
    ASSERT_TRUE(Run("try { changed += count; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASEventProviderProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
