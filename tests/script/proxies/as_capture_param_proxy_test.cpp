/*
 * Checks that a parameter proxy acts like a number in script: it converts, takes part in
 * arithmetic and accepts the assignment operators. Two proxies, one writable and one const, stand
 * over the same model, so a write through one can be read through the other. Further tests
 * disconnect the tree to see which neutral results remain, and inspect the registered script types
 * for the casts that link a proxy to its ancestors. Expected values are compared exactly, since
 * the numbers used have exact binary forms.
 */
#include "script/proxies/as_capture_param_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "datamodel/objects/capture_param.h"
#include "tests/script/proxies/proxy_test_support.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class ASCaptureParamProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        // Clipping is switched off so that the arithmetic results, which go as high as 6, are
        // stored as they are.
        model.SetClipValue(false);
        model.SetValue(0.5);
        proxy = Testing::MakeProxy<CASCaptureParamProxy>(tree, static_cast<DataModel::ICaptureParam*>(&model));
        constProxy =
            Testing::MakeProxy<CASConstCaptureParamProxy>(tree, static_cast<DataModel::IConstCaptureParam*>(&model));
        Publish("Orn::Param gain", proxy);
        Publish("Orn::ConstParam level", constProxy);
    }

    DataModel::Objects::CCaptureParam model;
    CASCaptureParamProxy* proxy = nullptr;
    CASConstCaptureParamProxy* constProxy = nullptr;
};

TEST_P(ASCaptureParamProxy, AssignmentsStoreTheirValueAndReturnTheSameProxy)
{
    // The model starts at 0.5, so adding 1 stores 1.5. The handle comparison shows that the
    // operator returns the published proxy.
    ASSERT_TRUE(Run("result = (@(gain += 1) is @gain) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(model.GetValue(), 1.5);

    struct Case
    {
        const char* script;
        double stored;
    };
    // The cases build on each other and their order matters: after false stores 0, 2 is raised to
    // 3, lowered to 2, reduced to 1.5, multiplied to 6 and divided to 0.75. Moving or removing one
    // changes the values expected after it.
    for (const Case& c : {Case{"gain = true;", 1.0}, Case{"gain = false;", 0.0}, Case{"gain = 2; gain++;", 3.0},
                          Case{"gain--;", 2.0}, Case{"gain -= 0.5;", 1.5}, Case{"gain *= 4;", 6.0},
                          Case{"gain /= 8;", 0.75}})
    {
        ASSERT_TRUE(Run(c.script)) << c.script;
        EXPECT_EQ(model.GetValue(), c.stored) << c.script;
    }
    // The bool overload and the increment are separate registrations, so their return values are
    // checked as well.
    ASSERT_TRUE(Run("result = ((@(gain = true) is @gain) && (@(gain++) is @gain)) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
}

TEST_P(ASCaptureParamProxy, ReadsComputeWithTheValue)
{
    struct Case
    {
        const char* script;
        double result;
    };
    // These expressions leave the model alone, so unlike a chain of assignments each case starts
    // again from 0.5.
    for (const Case& c : {Case{"result = level;", 0.5}, Case{"result = level + 1;", 1.5},
                          Case{"result = level - 1;", -0.5}, Case{"result = gain * 4;", 2.0},
                          Case{"result = level / 2;", 0.25}})
    {
        ASSERT_TRUE(Run(c.script)) << c.script;
        EXPECT_EQ(result, c.result) << c.script;
    }

    // IEEE division: no exception.
    ASSERT_TRUE(Run("result = level / 0;"));
    EXPECT_EQ(result, std::numeric_limits<double>::infinity());
    // With the model at 0 the same division becomes 0 / 0, which is NaN and not infinity. NaN
    // compares unequal even to itself, hence the isnan check.
    model.SetValue(0);
    ASSERT_TRUE(Run("result = level / 0;"));
    EXPECT_TRUE(std::isnan(result));
    EXPECT_EQ(log.Find(0, "Exception: "), nullptr);
}

TEST_P(ASCaptureParamProxy, ADisconnectedParamRaisesDeadObjectAccess)
{
    tree->DisconnectAll();

    // The preset 5 survives because the exception comes up during the conversion, before anything
    // is stored in result.
    ASSERT_TRUE(Run("result = 5; try { result = gain; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_EQ(result, 5);
    // Uncaught, the script fails; reading and writing report one exception.
    log.lines.clear();
    // A compound assignment has to read and then write, so a dead proxy could raise twice.
    // Counting the log lines that begin with the message makes sure it is raised once.
    EXPECT_FALSE(Run("gain += 1;"));
    int exceptions = 0;
    for (const auto& line : log.lines)
        exceptions += line.text.rfind("Exception: Dead object access", 0) == 0 ? 1 : 0;
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(model.GetValue(), 0.5);

    // Outside any script only the neutral result remains.
    EXPECT_EQ(proxy->GetValue(), 0.0);
    // The dead value counts as 0, so Add(2) returns 0 + 2 = 2.
    EXPECT_EQ(constProxy->Add(2), 2.0);
    // Assign still has to return a valid reference to itself, although nothing reaches the model.
    EXPECT_EQ(&proxy->Assign(3), proxy);
    EXPECT_EQ(model.GetValue(), 0.5);
}

TEST_P(ASCaptureParamProxy, TheOwnTypeCarriesTheAncestorCastsAndAGeneratedClassAllThree)
{
    auto methods = [this](const char* declaration) {
        std::set<std::string> found;
        asITypeInfo* type = engine.GetScriptEngine()->GetTypeInfoByDecl(declaration);
        EXPECT_NE(type, nullptr) << declaration;
        // Declarations are asked for without the object name but with namespaces, which is why the
        // expected strings read "Orn::Object@ opImplCast()" with no type in front of the method.
        // An unknown type leaves the set empty, so the later count checks fail without a crash.
        for (asUINT i = 0; type && i < type->GetMethodCount(); ++i)
            found.insert(type->GetMethodByIndex(i)->GetDeclaration(false, true));
        return found;
    };
    const std::string objectCast = "Orn::Object@ opImplCast()";
    const std::string constCast = "Orn::ConstParam@ opImplCast()";
    const std::string ownCast = "Orn::Param@ opImplCast()";

    std::set<std::string> param = methods("Orn::Param");
    EXPECT_TRUE(param.count(objectCast));
    EXPECT_TRUE(param.count(constCast));
    // A type needs no cast to itself. A generated class registered from the same proxy is a
    // different script type, so it does get this cast.
    EXPECT_FALSE(param.count(ownCast));
    EXPECT_TRUE(param.count("double opDiv(double) const"));
    EXPECT_TRUE(param.count("Orn::Param& opAssign(bool)"));
    std::set<std::string> constParam = methods("Orn::ConstParam");
    EXPECT_TRUE(constParam.count(objectCast));
    EXPECT_FALSE(constParam.count(constCast));
    EXPECT_FALSE(constParam.count("Orn::Param& opAssign(double)"));

    asIScriptEngine* script = engine.GetScriptEngine();
    // Registration works in the namespace Orn, so a foreign default namespace is set first to
    // prove that Register puts back what it found.
    script->SetDefaultNamespace("Outer");
    EXPECT_TRUE(CASCaptureParamProxy::Register(script, "_ParamClass1", "Orn"));
    EXPECT_STREQ(script->GetDefaultNamespace(), "Outer");
    script->SetDefaultNamespace("");
    std::set<std::string> generated = methods("Orn::_ParamClass1");
    EXPECT_TRUE(generated.count(objectCast));
    EXPECT_TRUE(generated.count(constCast));
    EXPECT_TRUE(generated.count(ownCast));
    EXPECT_TRUE(generated.count("Orn::Param& opAddAssign(double)"));

    // Without an engine there is nothing to register with, and the call reports false.
    EXPECT_FALSE(CASCaptureParamProxy::Register(nullptr, nullptr, "Orn"));
}

TEST_P(ASCaptureParamProxy, AGeneratedClassConvertsToEveryAncestor)
{
    asIScriptEngine* script = engine.GetScriptEngine();
    CASCaptureParamProxy::Register(script, "_ParamClass1", "Orn");
    auto* generated = Testing::MakeProxy<CASCaptureParamProxy>(tree, static_cast<DataModel::ICaptureParam*>(&model));
    Publish("Orn::_ParamClass1 osc", generated);

    // The three handles refer to one proxy. The write through p is seen through c, giving 0.25 + 1
    // = 1.25, and o adds 10 only if its cast failed.
    ASSERT_TRUE(Run("Orn::Param@ p = osc; Orn::ConstParam@ c = osc; Orn::Object@ o = osc;"
                    "p = 0.25; result = c + 1; result += (o is null) ? 10 : 0;"));
    EXPECT_EQ(model.GetValue(), 0.25);
    EXPECT_EQ(result, 1.25);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCaptureParamProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
