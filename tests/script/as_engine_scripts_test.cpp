#include "script/as_engine.h"

#include <angelscript/scriptany.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/script/script_test_support.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {
namespace {

using Testing::CLinesLog;

// A built module with globals that local scripts see, and host variables the
// scripts write their findings to.
class ASLocalScripts : public Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterGlobalProperty("int result", &result, nullptr));
        ASSERT_TRUE(engine.AddScriptSection("main",
                                            "int counter = 0;\n"
                                            "int zero = 0;\n"
                                            "int returned = 4;\n"
                                            "void reset() { counter = 0; }\n"
                                            "bool initialize() { counter = 100; return true; }\n",
                                            nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
        log.lines.clear();
    }

    int Counter() { return *static_cast<int*>(engine.GetModule()->GetAddressOfGlobalVar(0)); }
    // The integer an "any" holds, or -1.
    static long long Held(CScriptAny* any)
    {
        asINT64 value = -1;
        if (!any || !any->Retrieve(value))
            return -1;
        return value;
    }

    int result = 0;
};

TEST_P(ASLocalScripts, CreateScriptCompilesOnceAndSeesTheModule)
{
    std::unique_ptr<IASScript> script(engine.CreateScript("counter += 1;", nullptr, "", 0));
    ASSERT_NE(script, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(script->Execute(nullptr));
    EXPECT_EQ(Counter(), 3);

    std::unique_ptr<IASScript> reset(engine.CreateScript("reset();", nullptr, nullptr, 0));
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->Execute(nullptr));
    EXPECT_EQ(Counter(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_P(ASLocalScripts, ReportsErrorsAtTheLinesOfTheScript)
{
    EXPECT_EQ(engine.CreateScript("undefined();", nullptr, "", 0), nullptr);
    EXPECT_NE(log.Find(0, "Error: ", " in _LocalScript_(1:1)"), nullptr);

    // The caller's line count puts the script's lines where they are in its source.
    log.lines.clear();
    EXPECT_EQ(engine.CreateScript("counter = 1;\n  wrong;", nullptr, "skin.xml", 10), nullptr);
    EXPECT_NE(log.Find(0, "Error: ", " in skin.xml(12:3)"), nullptr);
}

TEST_P(ASLocalScripts, EvaluateScriptNeedsATextThatReturnsTheValue)
{
    bool value = false;
    EXPECT_FALSE(engine.EvaluateScript("initialize();", &value, asTYPEID_BOOL, nullptr));
    EXPECT_NE(log.Find(0, "Error: "), nullptr);
    EXPECT_EQ(Counter(), 0);

    EXPECT_TRUE(engine.EvaluateScript("return initialize();", &value, asTYPEID_BOOL, nullptr));
    EXPECT_TRUE(value);
    EXPECT_EQ(Counter(), 100);

    double number = 0;
    EXPECT_TRUE(engine.EvaluateScript("return counter / 8.0;", &number, engine.GetScriptEngine()->GetTypeIdByDecl("double"),
                                      nullptr));
    EXPECT_EQ(number, 12.5);
    EXPECT_TRUE(engine.ExecuteScript("reset();", nullptr));
    EXPECT_EQ(Counter(), 0);
}

TEST_P(ASLocalScripts, EvaluatesStringsAndHandles)
{
    char* text = reinterpret_cast<char*>(1);
    EXPECT_TRUE(engine.EvaluateString("return \"n=\" + returned;", &text, nullptr));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "n=4");
    delete[] text;
    EXPECT_FALSE(engine.EvaluateString("return 5;", &text, nullptr));
    EXPECT_EQ(text, nullptr);

    CScriptAny* any = nullptr;
    EXPECT_TRUE(engine.EvaluateScript("return any(returned * 2);", &any, engine.GetAnyTypeId(), nullptr));
    EXPECT_EQ(Held(any), 8);
    ASSERT_NE(any, nullptr);
    any->Release(); // the caller got a reference of its own
}

TEST_P(ASLocalScripts, ScriptsWithResultsEvaluateOnlyIntoTheirOwnType)
{
    std::unique_ptr<IASScript> script(engine.CreateScriptWithResult("return counter + 1;", asTYPEID_INT32, nullptr));
    ASSERT_NE(script, nullptr);
    int value = 0;
    EXPECT_TRUE(script->Evaluate(&value, asTYPEID_INT32, nullptr));
    EXPECT_EQ(value, 1);
    double other = -1;
    EXPECT_FALSE(script->Evaluate(&other, engine.GetScriptEngine()->GetTypeIdByDecl("double"), nullptr));
    EXPECT_EQ(other, -1);
    EXPECT_TRUE(script->Execute(nullptr));
}

TEST_P(ASLocalScripts, AScriptExceptionIsReportedAndFails)
{
    std::unique_ptr<IASScript> script(engine.CreateScript("result = 1 / zero;", nullptr, "", 0));
    ASSERT_NE(script, nullptr);
    CLinesLog forCall;
    EXPECT_FALSE(script->Execute(&forCall));
    ASSERT_EQ(forCall.lines.size(), 1u);
    EXPECT_EQ(forCall.lines[0].type, 0);
    EXPECT_EQ(forCall.lines[0].text.rfind("Exception: Divide by zero in _LocalScript_(", 0), 0u)
        << forCall.lines[0].text;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(engine.GetMessageListener(), &log);
}

TEST_P(ASLocalScripts, EvalWrapsAnExpressionWithoutItsFinalSemicolon)
{
    const struct
    {
        const char* expression;
        bool isNull;
        long long held; // -1: nothing
    } cases[] = {
        {"1+2", false, 3},
        {"1+2;", false, 3},
        {"1+2; ", true, -1}, // only a ";" that is the very last character goes
        {"1+2;;", true, -1},
        {"return any(5);", false, 5},
        {"returned + 1", true, -1}, // says "return", so it is a body as it stands
        {"", false, -1},            // an empty "any"
    };
    for (const auto& c : cases)
    {
        CScriptAny* any = nullptr;
        const std::string text = std::string("return eval(\"") + c.expression + "\");";
        ASSERT_TRUE(engine.EvaluateScript(text.c_str(), &any, engine.GetAnyTypeId(), nullptr)) << c.expression;
        EXPECT_EQ(any == nullptr, c.isNull) << c.expression;
        EXPECT_EQ(Held(any), c.held) << c.expression;
        if (any)
            any->Release();
    }
}

TEST_P(ASLocalScripts, AnExceptionInEvalGivesNullAndTheCallerGoesOn)
{
    EXPECT_TRUE(engine.ExecuteScript("any@ a = eval(\"1 / zero\");\n"
                                     "result = (a is null) ? 1 : 2;",
                                     nullptr));
    EXPECT_EQ(result, 1);
    EXPECT_NE(log.Find(0, "Exception: Divide by zero"), nullptr);
}

TEST_P(ASLocalScripts, ByteCodeRunsAndEvaluatesByItsResultType)
{
    EXPECT_TRUE(engine.ExecuteScript("bytecode@ c = compile(\"counter += 1;\");\n"
                                     "bytecode@ e = compileEval(\"counter * 10\");\n"
                                     "any@ fromCompile = eval(c);\n"   // runs, but returns nothing
                                     "exec(e);\n"                      // runs, the value is dropped
                                     "exec(c);\n"
                                     "int64 v = 0;\n"
                                     "any@ fromEval = eval(e);\n"
                                     "fromEval.retrieve(v);\n"
                                     "result = (fromCompile is null ? 1000 : 0) + int(v);\n",
                                     nullptr));
    EXPECT_EQ(result, 1020);
    EXPECT_EQ(Counter(), 2);

    EXPECT_TRUE(engine.ExecuteScript("bytecode@ bad = compile(\"nonsense(\");\n"
                                     "bytecode@ badEval = compileEval(\"1 +\");\n"
                                     "result = (bad is null && badEval is null) ? 1 : 0;",
                                     nullptr));
    EXPECT_EQ(result, 1);
}

TEST_P(ASLocalScripts, NestedExecKeepsTheCallersState)
{
    EXPECT_TRUE(engine.ExecuteScript("int before = 7;\n"
                                     "bool inner = exec(\"counter += 1; exec(\\\"counter += 10;\\\"); counter += 100;\");\n"
                                     "result = before + (inner ? 1000 : 0);\n"
                                     "counter += 10000;",
                                     nullptr));
    EXPECT_EQ(Counter(), 10111);
    EXPECT_EQ(result, 1007);

    // A failing nested text leaves the caller running.
    EXPECT_TRUE(engine.ExecuteScript("result = exec(\"nonsense(\") ? 1 : 2;", nullptr));
    EXPECT_EQ(result, 2);
}

TEST_P(ASLocalScripts, AKeptScriptCanRunFromInsideAnotherScript)
{
    // A host callback running while a script of the same wrapper executes.
    std::unique_ptr<IASScript> inner(engine.CreateScript("counter += 5;", nullptr, "", 0));
    ASSERT_NE(inner, nullptr);
    static IASScript* s_inner;
    s_inner = inner.get();
    asIScriptEngine* e = engine.GetScriptEngine();
    ASSERT_GE(e->RegisterGlobalFunction("void hostCallback()", asFUNCTION(+[]() { s_inner->Execute(nullptr); }),
                                        asCALL_CDECL),
              0);
    EXPECT_TRUE(engine.ExecuteScript("int local = 3; hostCallback(); result = local + counter;", nullptr));
    EXPECT_EQ(result, 8);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASLocalScripts, ::testing::Bool(), Testing::PrintCallingConvention);

TEST(ASLocalScriptsStatic, CompileAndExecuteWithTheirOwnContext)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    asIScriptEngine* e = engine.GetScriptEngine();
    asIScriptModule* module = e->GetModule("static", asGM_ALWAYS_CREATE);
    EXPECT_EQ(CASEngine::CompileLocalFunction(nullptr, "", 0, module, nullptr, 0), nullptr);
    EXPECT_EQ(CASEngine::CompileLocalFunction(e, "", 0, nullptr, nullptr, 0), nullptr);

    asIScriptFunction* function = CASEngine::CompileLocalFunction(e, "return 2;", asTYPEID_INT32, module, "sec", 0);
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->GetName(), "_LocalScript_");
    EXPECT_STREQ(function->GetScriptSectionName(), "sec");
    EXPECT_EQ(module->GetFunctionCount(), 0u); // not added to the module
    function->Release();

    int value = 0;
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "return 40 + 2;", &value, asTYPEID_INT32, module, nullptr), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "nonsense(", &value, 0, module, nullptr), -1);
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "throw(\"x\");", nullptr, 0, module, nullptr),
              asEXECUTION_EXCEPTION);
}

} // namespace
} // namespace Orrin::AngelScriptEngine
