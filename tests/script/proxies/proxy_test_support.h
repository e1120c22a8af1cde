// A script engine with the value proxy types registered in "Orn" the way the
// application script engine registers them, a proxy tree, and host variables
// that scripts write their findings to. Run once with the native and once
// with the generic forms of the registrations.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "script/proxies/as_capture_curve_proxy.h"
#include "script/proxies/as_capture_param_proxy.h"
#include "script/proxies/as_capture_string_proxy.h"
#include "script/proxies/as_capture_surface_proxy.h"
#include "script/proxies/as_proxy_tree.h"
#include "tests/script/script_test_support.h"

namespace Orrin::AppEngineAngelScript::Testing {

inline void RegisterValueProxyTypes(AngelScript::asIScriptEngine* engine)
{
    CASProxyBase::Register(engine, nullptr, "Orn");
    CASConstCaptureParamProxy::Register(engine, nullptr, "Orn");
    CASCaptureParamProxy::Register(engine, nullptr, "Orn");
    CASConstCaptureCurveProxy::Register(engine, nullptr, "Orn");
    CASCaptureCurveProxy::Register(engine, nullptr, "Orn");
    CASConstCaptureSurfaceProxy::Register(engine, nullptr, "Orn");
    CASCaptureSurfaceProxy::Register(engine, nullptr, "Orn");
    CASConstCaptureStringProxy::Register(engine, nullptr, "Orn");
    CASCaptureStringProxy::Register(engine, nullptr, "Orn");
}

// Builds a proxy the way the application script engine does: at the start of
// a zero-filled block the tree owns.
template <typename Proxy, typename... Args>
Proxy* MakeProxy(CASProxyTree* tree, Args... args)
{
    char* block = new char[sizeof(Proxy)]();
    tree->AddBlock(block);
    return new (block) Proxy(tree, args...);
}

class ProxyScriptTest : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        RegisterValueProxyTypes(engine.GetScriptEngine());
        ASSERT_TRUE(engine.RegisterGlobalProperty("double result", &result, nullptr));
        ASSERT_TRUE(engine.RegisterGlobalProperty("string text", &text, nullptr));
        tree = new CASProxyTree(8);
    }
    // The engine goes first: script handles into the tree die with it.
    void TearDown() override
    {
        ScriptEngineTest::TearDown();
        if (tree)
            tree->Release();
    }

    // Makes the proxy reachable from scripts as a global variable, like an
    // application object.
    void Publish(const char* declaration, CASProxyBase* proxy)
    {
        ASSERT_TRUE(engine.RegisterGlobalProperty(declaration, proxy, nullptr)) << declaration;
    }
    bool Run(const char* script) { return engine.ExecuteScript(script, nullptr); }
    bool HasException(const std::string& text) const
    {
        return log.Find(0, "Exception: " + text) != nullptr;
    }

    double result = -1;
    std::string text;
    CASProxyTree* tree = nullptr;
};

} // namespace Orrin::AppEngineAngelScript::Testing
