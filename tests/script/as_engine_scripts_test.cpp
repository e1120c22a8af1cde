/*
 * Checks how the engine wrapper compiles and runs short script texts against a built module. The
 * first fixture builds a module with a few globals; scripts change those or the registered host
 * variable, and the tests read the results from C++. The second compares call scripts with
 * ordinary scripts of the same text, using a host function that reports the depth of the call
 * stack. Messages go to the fixture's log unless a call brings its own listener, so the log is
 * cleared once the module is built. The last test uses the static functions, which take the script
 * engine and module directly.
 */
#include "script/as_engine.h"

#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>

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
        // The property refers to the member itself, so an assignment in a script is visible in C++
        // at once.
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

    // Index 0 is the first global declared in the section above. A global placed ahead of counter
    // would be read in its stead.
    int Counter() { return *static_cast<int*>(engine.GetModule()->GetAddressOfGlobalVar(0)); }
    // The integer an "any" holds, or -1.
    static long long Held(CScriptAny* any)
    {
        // Since -1 also means that nothing is held, a case whose real value is -1 could not be
        // told apart.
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
    // Three runs of one compiled script add up to 3, so the script keeps no state that stops it
    // from running again.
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
    // Ten lines precede the script in its source, so its second line is reported as 12. Two spaces
    // of indentation put the error in column 3.
    EXPECT_EQ(engine.CreateScript("counter = 1;\n  wrong;", nullptr, "skin.xml", 10), nullptr);
    EXPECT_NE(log.Find(0, "Error: ", " in skin.xml(12:3)"), nullptr);
}

TEST_P(ASLocalScripts, EvaluateScriptNeedsATextThatReturnsTheValue)
{
    bool value = false;
    // The text has no return statement although a bool is asked for, so it does not compile. The
    // counter still at 0 proves that initialize never ran.
    EXPECT_FALSE(engine.EvaluateScript("initialize();", &value, asTYPEID_BOOL, nullptr));
    EXPECT_NE(log.Find(0, "Error: "), nullptr);
    EXPECT_EQ(Counter(), 0);

    EXPECT_TRUE(engine.EvaluateScript("return initialize();", &value, asTYPEID_BOOL, nullptr));
    EXPECT_TRUE(value);
    EXPECT_EQ(Counter(), 100);

    double number = 0;
    EXPECT_TRUE(engine.EvaluateScript("return counter / 8.0;", &number, engine.GetScriptEngine()->GetTypeIdByDecl("double"),
                                      nullptr));
    // initialize left 100 in the counter, and 100 / 8.0 is 12.5; an integer division would have
    // given 12.
    EXPECT_EQ(number, 12.5);
    EXPECT_TRUE(engine.ExecuteScript("reset();", nullptr));
    EXPECT_EQ(Counter(), 0);
}

TEST_P(ASLocalScripts, EvaluatesStringsAndHandles)
{
    // Starts as a pointer that is not null, so the value seen afterwards must come from the call.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_TRUE(engine.EvaluateString("return \"n=\" + returned;", &text, nullptr));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "n=4");
    delete[] text;
    // The text runs into a string result and 5 is not one. The output is reset to null, so the
    // pointer deleted just above does not linger.
    EXPECT_FALSE(engine.EvaluateString("return 5;", &text, nullptr));
    EXPECT_EQ(text, nullptr);

    CScriptAny* any = nullptr;
    EXPECT_TRUE(engine.EvaluateScript("return any(returned * 2);", &any, engine.GetAnyTypeId(), nullptr));
    // returned is 4 in the module, so the "any" holds 8.
    EXPECT_EQ(Held(any), 8);
    ASSERT_NE(any, nullptr);
    any->Release(); // the caller got a reference of its own
}

TEST_P(ASLocalScripts, ScriptsWithResultsEvaluateOnlyIntoTheirOwnType)
{
    // The result type is fixed at compile time. Evaluate has to name the same type, because the
    // value is written through an untyped pointer.
    std::unique_ptr<IASScript> script(engine.CreateScriptWithResult("return counter + 1;", asTYPEID_INT32, nullptr));
    ASSERT_NE(script, nullptr);
    int value = 0;
    EXPECT_TRUE(script->Evaluate(&value, asTYPEID_INT32, nullptr));
    EXPECT_EQ(value, 1);
    double other = -1;
    // An int is not converted to the double asked for: the call is refused and the destination
    // keeps its -1.
    EXPECT_FALSE(script->Evaluate(&other, engine.GetScriptEngine()->GetTypeIdByDecl("double"), nullptr));
    EXPECT_EQ(other, -1);
    // Execute accepts a script with a result too and drops the value.
    EXPECT_TRUE(script->Execute(nullptr));
}

TEST_P(ASLocalScripts, AScriptExceptionIsReportedAndFails)
{
    // The divisor is a variable, so the text compiles and the division fails only when it runs. A
    // constant 0 could be caught by the compiler.
    std::unique_ptr<IASScript> script(engine.CreateScript("result = 1 / zero;", nullptr, "", 0));
    ASSERT_NE(script, nullptr);
    CLinesLog forCall;
    EXPECT_FALSE(script->Execute(&forCall));
    ASSERT_EQ(forCall.lines.size(), 1u);
    EXPECT_EQ(forCall.lines[0].type, 0);
    // rfind with position 0 tests for a prefix, which leaves the line and column after the bracket
    // open.
    EXPECT_EQ(forCall.lines[0].text.rfind("Exception: Divide by zero in _LocalScript_(", 0), 0u)
        << forCall.lines[0].text;
    EXPECT_TRUE(log.lines.empty());
    // The listener passed to Execute replaced the engine's own for that one call and must not stay
    // behind.
    EXPECT_EQ(engine.GetMessageListener(), &log);
}

TEST_P(ASLocalScripts, EvalWrapsAnExpressionWithoutItsFinalSemicolon)
{
    // Both fields are needed: a null handle and an empty "any" each give -1 from Held, and isNull
    // separates them.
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
        // The outer script succeeds even where eval fails, because a null handle is a valid value
        // to return. The failure shows only in the handle.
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
    // eval returned null instead of passing the exception on, so the second statement ran and
    // chose 1.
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
    // eval(c) raises the counter to 1 and returns null, which adds 1000. exec(e) changes nothing,
    // and exec(c) makes the counter 2. eval(e) then yields 2 * 10, so the sum is 1020.
    EXPECT_EQ(result, 1020);
    EXPECT_EQ(Counter(), 2);

    // Text that does not compile gives a null handle, and the calling script carries on.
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
    // The steps are 1, then 10 from the innermost text, then 100, then 10000 from the caller. A
    // level that was not resumed after its nested call would be missing from the sum.
    EXPECT_EQ(Counter(), 10111);
    // The caller's local 7 survived the nested runs, and the 1000 shows that exec returned true.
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
    // Static because a lambda turned into a plain function pointer cannot capture. It is assigned
    // anew in each run of the test.
    static IASScript* s_inner;
    s_inner = inner.get();
    asIScriptEngine* e = engine.GetScriptEngine();
    ASSERT_GE(e->RegisterGlobalFunction("void hostCallback()", asFUNCTION(+[]() { s_inner->Execute(nullptr); }),
                                        asCALL_CDECL),
              0);
    // The function was registered after the module was built, yet this text finds it because it is
    // compiled now.
    EXPECT_TRUE(engine.ExecuteScript("int local = 3; hostCallback(); result = local + counter;", nullptr));
    // The local 3 plus the 5 that the inner script added to the counter.
    EXPECT_EQ(result, 8);
}

// Bool() supplies false and true, so every test of this suite runs once with each.
INSTANTIATE_TEST_SUITE_P(CallingConventions, ASLocalScripts, ::testing::Bool(), Testing::PrintCallingConvention);

// Call scripts: a text that only passes a global to a function by reference
// runs as that function, one call level less; any other text as written.
class ASCallScripts : public Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        asIScriptEngine* e = engine.GetScriptEngine();
        // Called from a script function, this counts that function and the script functions below
        // it. It gives 2 under the local function of a text and 1 when the function was started
        // directly.
        ASSERT_GE(e->RegisterGlobalFunction("int depth()", asFUNCTION(+[]() {
                                                return static_cast<int>(asGetActiveContext()->GetCallstackSize());
                                            }),
                                            asCALL_CDECL),
                  0);
        // Kept by the fixture with one reference. The property is registered with the address of
        // the array object, so the host and the scripts work on the same array.
        hostValues = CScriptArray::Create(e->GetTypeInfoByDecl("array<int>"));
        ASSERT_TRUE(engine.RegisterGlobalProperty("array<int> hostValues", hostValues, nullptr));
        // seen packs two numbers: depth times 100 plus the length or argument. record notes the
        // length before it appends, so a first direct run on an empty array gives 100. The
        // exception tests expect the position of the statement in fail, so lines added above it
        // change their expected text.
        ASSERT_TRUE(engine.AddScriptSection("calls",
                                            "array<int> values = {1, 2};\n"
                                            "int seen = 0;\n"
                                            "void record(array<int>& a) {\n"
                                            "    seen = depth() * 100 + int(a.length());\n"
                                            "    a.insertLast(7);\n"
                                            "}\n"
                                            "void fail(array<int>& a) {\n"
                                            "    a[a.length()] = 1;\n"
                                            "}\n"
                                            "void failBelow(array<int>& a) { int n = 0; fail(a); }\n"
                                            "void byValue(int n) { seen = depth() * 100 + n; }\n",
                                            nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
        log.lines.clear();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then the array may not have been
        // created. It must be released before the base class takes the engine down.
        if (hostValues)
            hostValues->Release();
        ScriptEngineTest::TearDown();
    }

    int& Seen()
    {
        asIScriptModule* module = engine.GetModule();
        return *static_cast<int*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("seen")));
    }
    // For a global that is an object and not a handle, the module returns the address of the
    // object itself, so a single cast reaches the array.
    CScriptArray& Values()
    {
        asIScriptModule* module = engine.GetModule();
        return *static_cast<CScriptArray*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("values")));
    }

    // What one run left behind. The defaulted comparison includes the depth, the one field in
    // which a call script may differ from its text.
    struct Outcome
    {
        int depth; // of the last function that recorded
        int length;
        asUINT values;
        asUINT hostValues;
        bool operator==(const Outcome&) const = default;
    };
    // Runs `script` from the same state every time.
    Outcome RunFromStart(IASScript& script)
    {
        // record appends to whichever array it gets, so without this reset the lengths would
        // depend on earlier runs.
        Values().Resize(2);
        hostValues->Resize(0);
        Seen() = 0;
        EXPECT_TRUE(script.Execute(nullptr));
        // Undoes the packing: 203 is depth 2 and length 3. This holds as long as the length stays
        // below 100.
        return {Seen() / 100, Seen() % 100, Values().GetSize(), hostValues->GetSize()};
    }

    CScriptArray* hostValues = nullptr;
};

TEST_P(ASCallScripts, OnlyASoleCallWithAGlobalLosesTheLocalFunction)
{
    const struct
    {
        const char* text;
        int depth; // of the called function, seen by it
    } cases[] = {
        {"record(hostValues);", 1},
        {"record(hostValues); record(hostValues);", 2},
        {"int n = 0; record(hostValues);", 2},
        // A script's own global is read from its variable first: as written.
        {"record(values);", 2},
        {"byValue(3);", 2},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<IASScript> call(engine.CreateCallScript(c.text));
        std::unique_ptr<IASScript> plain(engine.CreateScript(c.text, nullptr, nullptr, 0));
        ASSERT_NE(call, nullptr) << c.text;
        ASSERT_NE(plain, nullptr) << c.text;
        // The ordinary script sets the standard: its called function runs below the local
        // function, hence depth 2 in each case.
        const Outcome byText = RunFromStart(*plain);
        EXPECT_EQ(byText.depth, 2) << c.text;
        // The second run shows that the call script can be used again and still behaves the same.
        for (int run = 0; run < 2; ++run)
        {
            Outcome byCall = RunFromStart(*call);
            EXPECT_EQ(byCall.depth, c.depth) << c.text;
            // The depth was checked on its own above. Making it equal lets the comparison cover
            // the remaining fields.
            byCall.depth = byText.depth;
            EXPECT_EQ(byCall, byText) << c.text;
        }
    }
    // A text that does not compile gives null, whether its syntax is broken or a name in it is
    // unknown.
    EXPECT_EQ(engine.CreateCallScript("record(values"), nullptr);
    EXPECT_EQ(engine.CreateCallScript("record(missing);"), nullptr);
}

TEST_P(ASCallScripts, ExceptionsReadAsThoseOfTheText)
{
    // The array is empty, so index a.length() is 0 and already out of bounds. In failBelow the
    // exception arises one call deeper, and the report still names the place in fail.
    const struct
    {
        const char* text;
        const char* report;
    } cases[] = {
        {"fail(hostValues);", "Exception: Index out of bounds in calls(8:5)"},
        {"failBelow(hostValues);", "Exception: Index out of bounds in calls(8:5)"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<IASScript> call(engine.CreateCallScript(c.text));
        std::unique_ptr<IASScript> plain(engine.CreateScript(c.text, nullptr, nullptr, 0));
        ASSERT_NE(call, nullptr) << c.text;
        ASSERT_NE(plain, nullptr) << c.text;
        CLinesLog byCall, byText;
        EXPECT_FALSE(call->Execute(&byCall)) << c.text;
        EXPECT_FALSE(plain->Execute(&byText)) << c.text;
        // Compares the complete output of both ways, so a call script may not add or lose a
        // message.
        EXPECT_EQ(byCall.lines, byText.lines) << c.text;
        ASSERT_EQ(byCall.lines.size(), 1u) << c.text;
        EXPECT_EQ(byCall.lines[0].text, c.report);
    }
    // The run after a failed one starts afresh.
    std::unique_ptr<IASScript> record(engine.CreateCallScript("record(hostValues);"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Execute(nullptr));
    // Depth 1 and length 0: the function ran directly, and the failed runs above had added nothing
    // to the array.
    EXPECT_EQ(Seen(), 100);
}

TEST_P(ASCallScripts, RunsNestedAndStopsWhenAborted)
{
    std::unique_ptr<IASScript> record(engine.CreateCallScript("record(hostValues);"));
    ASSERT_NE(record, nullptr);
    // Static for the same reason as in the test above: the callback has to be a plain function
    // without captures.
    static IASScript* s_record;
    s_record = record.get();
    asIScriptEngine* e = engine.GetScriptEngine();
    ASSERT_GE(e->RegisterGlobalFunction("bool hostCallback()",
                                        asFUNCTION(+[]() { return s_record->Execute(nullptr); }), asCALL_CDECL),
              0);
    // The caller's locals survive the nested call.
    EXPECT_TRUE(engine.ExecuteScript("int local = 3; bool ran = hostCallback(); seen += ran ? local * 1000 : 0;",
                                     nullptr));
    // record overwrote seen during the callback, and the caller then added 3 * 1000. Dividing by
    // 1000 drops what record wrote and leaves the caller's local.
    EXPECT_EQ(Seen() / 1000, 3);
    EXPECT_EQ(hostValues->GetSize(), 1u);

    engine.AbortScripts();
    EXPECT_FALSE(record->Execute(nullptr));
    // The size is unchanged, so after the abort the function did not get as far as appending.
    EXPECT_EQ(hostValues->GetSize(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCallScripts, ::testing::Bool(), Testing::PrintCallingConvention);

TEST(ASLocalScriptsStatic, CompileAndExecuteWithTheirOwnContext)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    asIScriptEngine* e = engine.GetScriptEngine();
    asIScriptModule* module = e->GetModule("static", asGM_ALWAYS_CREATE);
    // A missing script engine or module gives null instead of a function.
    EXPECT_EQ(CASEngine::CompileLocalFunction(nullptr, "", 0, module, nullptr, 0), nullptr);
    EXPECT_EQ(CASEngine::CompileLocalFunction(e, "", 0, nullptr, nullptr, 0), nullptr);

    asIScriptFunction* function = CASEngine::CompileLocalFunction(e, "return 2;", asTYPEID_INT32, module, "sec", 0);
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->GetName(), "_LocalScript_");
    EXPECT_STREQ(function->GetScriptSectionName(), "sec");
    EXPECT_EQ(module->GetFunctionCount(), 0u); // not added to the module
    // The function belongs to the caller and not to the module, so the caller has to release it.
    function->Release();

    int value = 0;
    // The return value is the execution state, and 0 is asEXECUTION_FINISHED. The script's own
    // result arrives through the pointer.
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "return 40 + 2;", &value, asTYPEID_INT32, module, nullptr), 0);
    EXPECT_EQ(value, 42);
    // -1 means that the text did not compile, which is distinct from the states of a run that
    // started.
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "nonsense(", &value, 0, module, nullptr), -1);
    EXPECT_EQ(CASEngine::ExecuteLocalFunction(e, "throw(\"x\");", nullptr, 0, module, nullptr),
              asEXECUTION_EXCEPTION);
}

} // namespace
} // namespace Orrin::AngelScriptEngine
