/*
 * Drives CASEngine from outside: set-up and release, the JIT hook, caught and uncaught script
 * exceptions, message texts, sections, modules and the global script functions. A typical test
 * creates an engine, adds a section, builds the module, then runs a snippet with ExecuteScript or
 * EvaluateScript and compares the value or the logged lines. Much of the exception part is table
 * driven: a row supplies script text, ASEngineShapes builds it, and the test runs once interpreted
 * and once compiled. The JIT compiler factory and the module registrations are static to
 * CASEngine, so fixtures install them before an engine is created and put them back afterwards. A
 * listener passed to a call serves that call alone, which is why the log is often handed over
 * again when the script runs.
 */
#include "script/as_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "script/caught_exception_stack.h"
#include "script/jit/jit_installer.h"
#include "tests/script/script_test_support.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {
namespace {

using Testing::CLinesLog;
using Testing::ScriptEngineTest;

// --- Set-up and tear-down ---------------------------------------------------

TEST(ASEngine, IsEmptyUntilCreatedAndAfterRelease)
{
    CLinesLog log;
    CASEngine engine;
    // The listener is set before anything else, so a message from one of the refused calls below
    // would show up in the log and fail the check for no lines.
    engine.SetMessageListener(&log);
    EXPECT_EQ(engine.GetScriptEngine(), nullptr);
    EXPECT_FALSE(engine.AddScriptSection("a", "int a;", nullptr, 0));
    EXPECT_FALSE(engine.BuildModule(nullptr));
    EXPECT_FALSE(engine.RegisterGlobalProperty("int x", nullptr, nullptr));
    EXPECT_EQ(engine.CreateScript("int a;", nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(engine.ExecuteScript("int a;", nullptr));
    engine.GarbageCollectStep();
    engine.GarbageCollectFull();
    EXPECT_TRUE(log.lines.empty());

    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    EXPECT_NE(engine.GetScriptEngine(), nullptr);
    EXPECT_EQ(engine.GetModule(), nullptr); // started on first need
    EXPECT_TRUE(engine.AddScriptSection("a", "int a = 1;", nullptr, 0));
    EXPECT_NE(engine.GetModule(), nullptr);
    EXPECT_TRUE(engine.BuildModule(nullptr));
    engine.GarbageCollectFull();

    // The second Release finds nothing left to free and must do no harm; the object then answers
    // as it did before CreateEngine.
    engine.Release();
    engine.Release();
    EXPECT_EQ(engine.GetScriptEngine(), nullptr);
    EXPECT_EQ(engine.GetModule(), nullptr);
    EXPECT_FALSE(engine.BuildModule(nullptr));
    EXPECT_TRUE(log.lines.empty());
}

TEST(ASEngine, SetsTheEnginePropertiesAndKnowsTheAnyAndStringTypes)
{
    // The setting is an argument of CreateEngine, so each value gets an engine of its own; the
    // other properties must come out the same for both.
    for (const bool autoGarbageCollect : {true, false})
    {
        CASEngine engine;
        ASSERT_TRUE(engine.CreateEngine(nullptr, autoGarbageCollect, false));
        asIScriptEngine* e = engine.GetScriptEngine();
        EXPECT_EQ(e->GetEngineProperty(asEP_AUTO_GARBAGE_COLLECT), autoGarbageCollect ? 1u : 0u);
        EXPECT_EQ(e->GetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES), 1u);
        EXPECT_EQ(e->GetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES), 1u);
        EXPECT_EQ(e->GetEngineProperty(asEP_OPTIMIZE_BYTECODE), 1u);
        EXPECT_EQ(e->GetEngineProperty(asEP_USE_CHARACTER_LITERALS), 1u);
        EXPECT_EQ(e->GetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE), 2u);
        // The VM's ways into catch blocks.
        EXPECT_EQ(e->GetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS), 1u);
        // Compared by address: CatchEntryCompiler has to hand out the same object on each call for
        // this to hold.
        EXPECT_EQ(e->GetJITCompiler(), &CatchEntryCompiler());
        EXPECT_EQ(engine.GetAnyTypeId(), e->GetTypeIdByDecl("any@"));
        EXPECT_EQ(engine.GetStringTypeId(), e->GetTypeIdByDecl("string"));
        // The id is that of the handle type "any@", not of the object type, so it carries the
        // handle bit.
        EXPECT_TRUE(engine.GetAnyTypeId() & asTYPEID_OBJHANDLE);
    }
}

TEST(ASEngine, RegistersTheAddOnsAndTheGlobalScriptAPI)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    asIScriptEngine* e = engine.GetScriptEngine();
    // GetTypeIdByDecl gives a negative error code for a declaration it can't resolve, hence the
    // comparison with 0.
    for (const char* type : {"string", "array<int>", "datetime", "file", "filesystem", "ref", "any", "dictionary",
                             "StopWatch", "bytecode"})
        EXPECT_GE(e->GetTypeIdByDecl(type), 0) << type;
    // The lookup is by full declaration, so the parameter types tell the overloads of system, exec
    // and eval apart, and a changed signature fails here as a missing function does.
    for (const char* function :
         {"void throw(const string &in)", "string getExceptionInfo()", "void print(const string &in)",
          "double rand(double, double)", "int system(const string &in)", "int system(const string &in, string &inout)",
          "bool exec(const string &in)", "bool exec(const bytecode &in)", "bytecode@ compile(const string &in)",
          "any@ eval(const string &in)", "any@ eval(const bytecode &in)",
          "bytecode@ compileEval(const string &in)", "float sqrt(float)"})
        EXPECT_NE(e->GetGlobalFunctionByDecl(function), nullptr) << function;
}

// --- JIT compiler hook ------------------------------------------------------

struct JITRecord
{
    int created = 0;
    unsigned options = 0;
    int compiled = 0;
    int released = 0;
    bool deleted = false;
    // Stays -1 until the compiler is destroyed, which keeps "not deleted yet" apart from "deleted
    // with nothing released", a 0.
    int releasedBeforeDelete = -1;
};
// Lives outside the compiler because the factory is a plain function pointer without context, and
// because the tests read the counts after the compiler object is gone.
JITRecord s_jit;

// Gives CompileFunction a non-null address to report, so each compiled function has something to
// be handed back through ReleaseJITFunction.
void DoNothingJIT(asSVMRegisters*, asPWORD) {}

class CRecordingJIT : public asIJITCompiler
{
public:
    int CompileFunction(asIScriptFunction*, asJITFunction* output) override
    {
        ++s_jit.compiled;
        // The byte code keeps no JIT entry arguments, so this is never called.
        *output = &DoNothingJIT;
        // A negative value would tell the library that the function was not compiled.
        return 0;
    }
    void ReleaseJITFunction(asJITFunction) override { ++s_jit.released; }
    ~CRecordingJIT() override
    {
        s_jit.deleted = true;
        // A snapshot: releases that came after the deletion could still raise s_jit.released but
        // not this number, so comparing it with compiled proves the order.
        s_jit.releasedBeforeDelete = s_jit.released;
    }
};

asIJITCompiler* MakeRecordingJIT(unsigned options)
{
    ++s_jit.created;
    s_jit.options = options;
    // The engine owns the object from here on; the tests check that Release deletes it.
    return new CRecordingJIT;
}

class ASEngineJIT : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record is shared by the tests of the process, so it is cleared before the factory
        // that writes to it is installed.
        s_jit = {};
        // SetJITCompilerFactory returns the factory it replaces; TearDown puts that one back so
        // later tests don't get recording compilers.
        m_previous = CASEngine::SetJITCompilerFactory(&MakeRecordingJIT);
    }
    void TearDown() override { CASEngine::SetJITCompilerFactory(m_previous); }

private:
    CASEngine::JITCompilerFactory m_previous = nullptr;
};

TEST_F(ASEngineJIT, IsAttachedOnlyWhenAskedFor)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, false));
    EXPECT_EQ(s_jit.created, 0);
    EXPECT_EQ(engine.GetScriptEngine()->GetJITCompiler(), &CatchEntryCompiler());

    // CreateEngine is called again on an object that already has an engine: the new one takes the
    // place of the old, this time with the factory consulted.
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, true));
    EXPECT_EQ(s_jit.created, 1);
    // No x87 reset before registered calls; loops keep their abort test.
    EXPECT_EQ(s_jit.options, 2u);
    EXPECT_NE(engine.GetScriptEngine()->GetJITCompiler(), nullptr);
    EXPECT_EQ(engine.GetScriptEngine()->GetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS), 1u);
}

TEST_F(ASEngineJIT, CompilesAtBuildAndIsDeletedOnlyAfterTheEngine)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, true));
    ASSERT_TRUE(engine.AddScriptSection("s", "int twice(int x) { return 2 * x; }\nvoid f() {}", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    // The section holds two functions, twice and f. The check is a lower bound, so it still holds
    // if the library compiles functions of its own too.
    EXPECT_GE(s_jit.compiled, 2);
    EXPECT_FALSE(s_jit.deleted);

    engine.Release();
    EXPECT_TRUE(s_jit.deleted);
    // Every JIT function went back to the compiler before it was deleted.
    EXPECT_EQ(s_jit.releasedBeforeDelete, s_jit.compiled);
}

// A large compiled script goes back to the JIT compiler one function at a
// time when its engine is released (a filter's close or reload): each of them
// must not cost the time of all the others.
TEST(ASEngine, ReleasingALargeCompiledScriptTakesLinearTime)
{
    constexpr int kFunctions = 10000;
    // One way of linking the generated functions. With a `call` text that is not empty each
    // function refers to its predecessor, so releasing one touches another.
    struct SShape
    {
        const char* name;
        const char* call; // of the function before, from each one
    };
    for (const SShape& shape : {SShape{"independent", ""}, SShape{"each calling the one before", "f%d(x) + "}})
    {
        SCOPED_TRACE(shape.name);
        std::string source = "int f0(int x) { return x; }\n";
        for (int i = 1; i < kFunctions; ++i)
        {
            // Room enough for the longest text, "f9998(x) + ", which is 11 characters and the
            // terminator.
            char call[32];
            // The first shape's format has no %d and the extra argument is ignored, giving no
            // call. With the second, i = 1 yields "int f1(int x) { return f0(x) + x + 1; }".
            std::snprintf(call, sizeof call, shape.call, i - 1);
            source += "int f" + std::to_string(i) + "(int x) { return " + call + "x + " + std::to_string(i) + "; }\n";
        }
        // Must come before CreateEngine, which asks the factory for a compiler; installed later it
        // would not reach this engine.
        jit::InstallJITCompiler();
        CASEngine engine;
        ASSERT_TRUE(engine.CreateEngine(nullptr, false, true));
        ASSERT_TRUE(engine.AddScriptSection("s", source.c_str(), nullptr, 0));
        // The clock starts after the source text and the engine are ready, so the two spans cover
        // BuildModule and Release alone.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.BuildModule(nullptr));
        const auto built = std::chrono::steady_clock::now();
        engine.Release();
        const auto released = std::chrono::steady_clock::now();
        // Takes the factory out again; the test that expects an interpreted fallback relies on
        // none being installed.
        CASEngine::SetJITCompilerFactory(nullptr);
        std::printf("%d compiled functions, %s: built in %.3f s, released in %.3f s\n", kFunctions, shape.name,
                    std::chrono::duration<double>(built - start).count(),
                    std::chrono::duration<double>(released - built).count());
        // A hang guard: releasing them one against all the others takes minutes under the sanitizers.
        EXPECT_LT(released - built, std::chrono::seconds(20));
    }
}

TEST(ASEngine, RefusesScriptsUnderAnotherLibraryVersionThanItWasBuiltFor)
{
    // An empty result means the versions agree; otherwise the result is the message to show.
    EXPECT_EQ(CASEngine::ScriptLibraryMismatch(asGetLibraryVersion()), "");
    // A debug build of the library appends " DEBUG" to its version text, which must not count as
    // another version.
    EXPECT_EQ(CASEngine::ScriptLibraryMismatch(ANGELSCRIPT_VERSION_STRING " DEBUG"), "");
    // The null needs the cast: a bare nullptr has a type of its own, and the list could no longer
    // be deduced as one of const char*. No version text at all is refused like a wrong one.
    for (const char* other : {"2.35.0", "2.35.10", "1.0", "", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(other ? other : "null");
        const std::string message = CASEngine::ScriptLibraryMismatch(other);
        EXPECT_NE(message.find("Error: the script library is version "), std::string::npos) << message;
        EXPECT_NE(message.find(ANGELSCRIPT_VERSION_STRING), std::string::npos) << message;
        EXPECT_NE(message.find("scripts are refused"), std::string::npos) << message;
    }
}

TEST(ASEngine, WithoutAJITCompilerRunsInterpretedWhenAskedForTheJIT)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, true));
    // With no factory installed, asking for the JIT is not an error: the engine keeps the compiler
    // an interpreted engine has, and scripts run as usual.
    EXPECT_EQ(engine.GetScriptEngine()->GetJITCompiler(), &CatchEntryCompiler());
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return 6 * 7;", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 42);
}

// A frame that catches keeps its stack: calls through a null handle (the
// arguments pushed) and callees that raise, caught on every pass of a loop.
class ASEngineCaughtExceptions : public ::testing::TestWithParam<bool>
{
protected:
    // Installed for both parameter values; whether an engine really compiles is decided by the
    // last argument of CreateEngine.
    void SetUp() override { jit::InstallJITCompiler(); }
    void TearDown() override { CASEngine::SetJITCompilerFactory(nullptr); }
};

// One function of 10,000 try blocks builds in time near the interpreter's
// when compiled: the JIT's analysis visits each block's own instructions only.
TEST_F(ASEngineCaughtExceptions, TenThousandTryBlocksCompileInTimeNearTheInterpreters)
{
    // This test loops over both modes itself to compare their times. It is a TEST_F, so it runs
    // once and must not call GetParam.
    std::string script = "int gi = 0;\nint test(int x) {\n";
    // The divisors cycle through x - 0 to x - 6. Called with x = 1, the block divides by zero when
    // i % 7 is 1, so one block in seven reaches its catch.
    for (int i = 0; i < 10000; ++i)
        script += "    try { gi += x / (x - " + std::to_string(i % 7) + "); } catch { gi -= 1; }\n";
    script += "    return gi;\n}\n";
    // Indexed by the bool `compiled`: 0 is the interpreted build, 1 the compiled one.
    double seconds[2] = {};
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled);
        CASEngine engine;
        ASSERT_TRUE(engine.CreateEngine(nullptr, false, compiled));
        ASSERT_TRUE(engine.AddScriptSection("s", script.c_str(), nullptr, 0));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.BuildModule(nullptr));
        seconds[compiled] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int result = 0;
        ASSERT_TRUE(engine.EvaluateScript("return test(1);", &result, asTYPEID_INT32, nullptr));
        // Works out the script's sum in C++. Seven blocks add 1, -1 (caught), -1, 0, 0, 0, 0, that
        // is -1 a round; 1428 rounds and the four blocks left over, again -1, make -1429.
        int expected = 0;
        for (int i = 0; i < 10000; ++i)
            expected += i % 7 == 1 ? -1 : 1 / (1 - i % 7);
        EXPECT_EQ(result, expected);
    }
    std::printf("10,000 try blocks built in %.3f s interpreted, %.3f s compiled\n", seconds[0], seconds[1]);
    // A hang guard with room for a loaded machine; the speed itself is a
    // benchmark's to measure.
    EXPECT_LT(seconds[1], 4.0 * seconds[0] + 2.0);
}

TEST_P(ASEngineCaughtExceptions, LoopsOfCaughtNullCallsKeepTheStack)
{
    // gn and ga are never assigned, so all four statements of a pass raise: a null call without
    // arguments, one with a handle and a double pushed, one raised inside a script callee, and one
    // on a registered type's method. That makes 4 * 100,000 = 400,000 catches.
    const char* const script = R"(
        class Node { double v = 2.0; double walk() { return v; } double add(Node@ n, double x) { return v + x; } }
        Node@ gn; int gi = 0; array<int>@ ga;
        double through(Node@ n, double x) { return n.walk() + x; }
        int test() {
            Node other;
            for (int i = 0; i < 100000; i++) {
                try { gn.walk(); } catch { gi += 1; }
                try { gn.add(other, 1.5); } catch { gi += 1; }
                try { through(gn, 1.0); } catch { gi += 1; }
                try { ga.resize(3); } catch { gi += 1; }
            }
            return gi;
        })";
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, GetParam()));
    // Makes sure the run is in the mode its parameter names; without it a missing JIT compiler
    // would let the compiled case pass interpreted.
    ASSERT_EQ(engine.GetScriptEngine()->GetJITCompiler() != &CatchEntryCompiler(), GetParam());
    ASSERT_TRUE(engine.AddScriptSection("s", script, nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return test();", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 400000);
}

// Bool() yields false (interpreted) and true (compiled). Instantiation is resolved when the tests
// are registered, so it covers the TEST_P below this line as well.
INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineCaughtExceptions, ::testing::Bool());

// The engine runs destructors in contexts of its own: when the collector or
// the tear-down runs one that catches on every pass, the stack holds too.
TEST_P(ASEngineCaughtExceptions, DestructorsRunByTheEngineCatchOnEveryPass)
{
    // make() leaves an object that holds a handle to itself. Its reference count can't reach zero
    // when the function returns, so ~D waits for the collector or the engine's end.
    const char* const script = R"(
        class Node { double v = 2.0; double walk() { return v; } }
        Node@ gn; int gi = 0;
        class D { D@ self; ~D() { for (int i = 0; i < 100000; i++) { try { gn.walk(); } catch { gi += 1; } } } }
        void make() { D d; @d.self = d; })";
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, false, GetParam()));
    ASSERT_TRUE(engine.AddScriptSection("s", script, nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    ASSERT_TRUE(engine.ExecuteScript("make();", nullptr));
    // Automatic collection is off for this engine, so the destructor runs inside this call, and gi
    // can be read straight after it.
    engine.GarbageCollectFull();
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return gi;", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 100000);
    // One more left for the tear-down.
    ASSERT_TRUE(engine.ExecuteScript("make();", nullptr));
    // Nothing can be read from the script afterwards; the check is that the 100,000 catches inside
    // the tear-down end without a crash.
    engine.Release();
}

// One shape alone on every pass of a long loop: nothing else in the loop sets
// the stack back in between.
struct CaughtShape
{
    // Becomes part of the test's name, so it has to be unique within its table and made of letters
    // and digits.
    const char* name;
    // Script code placed at global scope, ahead of gi and test().
    const char* declarations;
    // A whole statement with its semicolon, put inside the try. It must raise on each pass, or the
    // final count falls short.
    const char* raising;
};

// The handles gn and gh are never assigned and stay null. The first row divides by b - 2 with b =
// 2. In ArrayLength the call raises before the addition, so gi grows by the catch alone.
const CaughtShape kCaughtShapes[] = {
    {"CallerOfARaisingCallee", "int callee(int a, int b, int c, int d) { return a / (b - 2); }", "callee(1, 2, 3, 4);"},
    {"NullCallTwoFramesDown",
     "class Node { double v = 2.0; double walk() { return v; } } Node@ gn;"
     "double leaf(Node@ n) { return n.walk(); } double mid(Node@ n, double x) { return leaf(n) + x; }",
     "mid(gn, 1.0);"},
    {"ArrayResize", "array<double>@ gh;", "gh.resize(3);"},
    {"ArrayIndex", "array<double>@ gh;", "gh[0] = 1;"},
    {"ArrayLength", "array<double>@ gh;", "gi += int(gh.length());"},
    {"ArrayFind", "array<double>@ gh;", "gh.find(1);"},
};

// Rows of `Shape`, each run interpreted and compiled.
template <class Shape>
class ASEngineShapes : public ::testing::TestWithParam<std::tuple<bool, Shape>>
{
protected:
    // Runs for interpreted rows too, where the factory is installed but CreateEngine is not asked
    // to use it.
    void SetUp() override { jit::InstallJITCompiler(); }
    void TearDown() override { CASEngine::SetJITCompilerFactory(nullptr); }

    // An engine, interpreted or compiled, with `script` built as `section`.
    static ::testing::AssertionResult Build(CASEngine& engine, Orrin::Core::IMessageLog* log, bool compiled,
                                            const std::string& script, const char* section = "s")
    {
        // `log` serves CreateEngine alone. The section and the build below pass null and so keep
        // the engine's own listener; a test that wants run-time messages hands its log to
        // EvaluateScript.
        if (!engine.CreateEngine(log, false, compiled))
            return ::testing::AssertionFailure() << "no engine";
        // The module is built only if the section was taken. Returning an AssertionResult rather
        // than asserting here lets the caller's ASSERT_TRUE stop the test and print the reason.
        if (!engine.AddScriptSection(section, script.c_str(), nullptr, 0) || !engine.BuildModule(nullptr))
            return ::testing::AssertionFailure() << "the script does not build";
        return ::testing::AssertionSuccess();
    }
};

// A template because the parameter type differs from table to table; it needs only a tuple of the
// mode and a row with a `name`.
template <class Info>
std::string ShapeTestName(const Info& info)
{
    // The bool true with the row ArrayFind gives "CompiledArrayFind".
    return std::string(std::get<0>(info.param) ? "Compiled" : "Interpreted") + std::get<1>(info.param).name;
}

using ASEngineCaughtShapes = ASEngineShapes<CaughtShape>;

TEST_P(ASEngineCaughtShapes, CountsEveryPassOfALongLoop)
{
    const auto& [compiled, shape] = GetParam();
    // One raise and one catch a pass: a lost catch leaves the count below 100,000, and a stack
    // that drifts by even one slot a pass has 100,000 passes to show it.
    const std::string script = std::string(shape.declarations) +
                               "\nint gi = 0;\nint test() { for (int q = 0; q < 100000; q++) { try { " +
                               shape.raising + " } catch { gi += 1; } } return gi; }";
    CASEngine engine;
    ASSERT_TRUE(this->Build(engine, nullptr, compiled, script));
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return test();", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 100000);
}

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineCaughtShapes,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCaughtShapes)),
                         ShapeTestName<::testing::TestParamInfo<ASEngineCaughtShapes::ParamType>>);

// An instruction that raises right after a block that declared a string, the
// block run or jumped over: the string is destroyed once, whether a caller
// catches (on every pass of a long loop) or nothing does.
struct RaisingAfterABlock
{
    const char* name;
    // The statement after the block; it can use the locals p = 0 and k = 9 and the null handle gn.
    const char* raising;
};

// Modulo and Division have a divisor of 0. Power computes 9 ** 100, which overflows an int and
// raises. NullHandle writes a member through gn, which is never assigned.
const RaisingAfterABlock kRaisingAfterABlock[] = {
    {"Modulo", "gi = k % p;"},
    {"Division", "gi = k / p;"},
    {"Power", "gi = k ** (p + 100);"},
    {"NullHandle", "gn.v = k;"},
};

using ASEngineRaisingAfterABlock = ASEngineShapes<RaisingAfterABlock>;

TEST_P(ASEngineRaisingAfterABlock, DestroysTheBlocksStringOnce)
{
    const auto& [compiled, shape] = GetParam();
    // The text is too long for a string's inline buffer, so it owns heap memory and a second
    // destruction would free it twice. test(7) runs the block, test(0) jumps over it; loop()
    // alternates them, 50,000 passes each.
    const std::string script =
        std::string("class Node { double v = 2.0; } Node@ gn; int gi = 0; int count = 0;\n"
                    "int test(int g) { int p = 0, k = 9;"
                    " if (g == 7) { string s = \"longer than any string's own buffer\"; gi = int(s.length()); } ") +
        shape.raising +
        " return gi; }\n"
        "int loop() { for (int q = 0; q < 100000; q++) { try { test(q % 2 == 0 ? 7 : 0); } catch { count++; } }"
        " return count; }\n";
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(this->Build(engine, &log, compiled, script));
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return loop();", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 100000);
    // Now without a try around the call: the exception ends the run, EvaluateScript reports
    // failure, and the clean-up of the string falls to the engine, not to a catching frame.
    for (const char* call : {"return test(7);", "return test(0);"})
    {
        EXPECT_FALSE(engine.EvaluateScript(call, &result, asTYPEID_INT32, &log)) << call;
        EXPECT_NE(log.Find(0, "Exception: "), nullptr) << call;
        // Cleared so that the second call has to log an exception of its own.
        log.lines.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineRaisingAfterABlock,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kRaisingAfterABlock)),
                         ShapeTestName<::testing::TestParamInfo<ASEngineRaisingAfterABlock::ParamType>>);

// A call nested in a script's call (exec, a sort's callback) ends where it
// raises, whatever try surrounds the outer call: what it does not catch
// itself is logged.
struct NestedRaising
{
    const char* name;
    // Placed in the outer try of test(), where the array a = {3, 1, 2} is in scope.
    const char* body;
    // The start of the expected line; the position that follows the text is not compared.
    const char* logged; // null: nothing is
};

// The array holds a 2, so both sort callbacks meet it and throw. The rows come in pairs: the same
// raise once left to end the nested call and once caught inside it.
const NestedRaising kNestedRaising[] = {
    {"Exec", "exec(\"int z = 0; int y = 1 / z;\");", "Exception: Divide by zero"},
    {"ExecCatchingItself", "exec(\"int z = 0; try { int y = 1 / z; } catch {}\");", nullptr},
    {"SortCallback", "a.sort(function(x, y) { if (x == 2 || y == 2) throw(\"compared 2\"); return x < y; });",
     "Exception: compared 2"},
    {"SortCallbackCatchingItself",
     "a.sort(function(x, y) { try { if (x == 2) throw(\"no\"); } catch {} return x < y; });", nullptr},
};

using ASEngineNestedRaising = ASEngineShapes<NestedRaising>;

TEST_P(ASEngineNestedRaising, LogsWhatTheNestedCallDoesNotCatch)
{
    const auto& [compiled, shape] = GetParam();
    // The return value tells who took the exception: -1 would mean it reached the outer catch, 1
    // that the nested call ended by itself and test() went on.
    const std::string script = std::string("int test() { array<int> a = {3, 1, 2}; try { ") + shape.body +
                               " } catch { return -1; } return 1; }\n";
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(this->Build(engine, &log, compiled, script));
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return test();", &result, asTYPEID_INT32, &log));
    EXPECT_EQ(result, 1);
    const auto* line = log.Find(0, "Exception: ");
    // In the branch without an expected line, `line` is dereferenced only when the expectation
    // fails, that is when it is not null.
    if (shape.logged)
    {
        ASSERT_NE(line, nullptr);
        // rfind with position 0 can match only at the beginning, so a result of 0 means the line
        // starts with the expected text.
        EXPECT_EQ(line->text.rfind(shape.logged, 0), 0u) << line->text;
    }
    else
        EXPECT_EQ(line, nullptr) << line->text;
}

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineNestedRaising,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kNestedRaising)),
                         ShapeTestName<::testing::TestParamInfo<ASEngineNestedRaising::ParamType>>);

// The array methods that grow with room to spare give what the add-on's
// give: contents, order, lengths and the values of new elements.
struct GrowingArray
{
    const char* name;
    const char* body; // returns true when the array is as expected
};

// Traces for two rows: inserting {1, 2, 3} into itself at 1 gives {1, 1, 2, 3, 2, 3}, and
// appending that to itself gives the twelve values of e. In ResizeByOneThenRemoveLast, slots 500
// to 599 once held their own index; after removing 500 elements and resizing to 600 they must read
// 0, not the old values.
const GrowingArray kGrowingArrays[] = {
    {"InsertLastStrings",
     "array<string> a; for (int i = 0; i < 1000; i++) a.insertLast(formatInt(i));"
     "return a.length() == 1000 && a[0] == \"0\" && a[999] == \"999\";"},
    {"InsertAtTheMiddle",
     "array<int> a = {0, 3}; a.insertAt(1, 1); a.insertAt(2, 2); for (int i = 4; i < 100; i++) a.insertAt(i, i);"
     "for (uint i = 0; i < a.length(); i++) if (a[i] != int(i)) return false; return a.length() == 100;"},
    {"InsertAtItself",
     "array<int> a = {1, 2, 3}; a.insertAt(1, a); a.insertAt(a.length(), a);"
     "array<int> e = {1, 1, 2, 3, 2, 3, 1, 1, 2, 3, 2, 3}; return a == e;"},
    {"ResizeShrinksAndGrowsWithDefaults",
     "array<string> a = {\"x\", \"y\", \"z\"}; a.resize(1); a.resize(5);"
     "return a.length() == 5 && a[0] == \"x\" && a[1] == \"\" && a[4] == \"\";"},
    {"ResizeByOneThenRemoveLast",
     "array<double> a; for (int i = 0; i < 1000; i++) { a.resize(a.length() + 1); a[i] = i; }"
     "for (int i = 0; i < 500; i++) a.removeLast(); a.resize(600);"
     "return a.length() == 600 && a[499] == 499 && a[500] == 0 && a[599] == 0;"},
    {"HandlesAndReserve",
     "array<array<int>@> a; a.reserve(3); for (int i = 0; i < 100; i++) a.insertLast(array<int>(i));"
     "a.insertAt(0, null); return a.length() == 101 && a[0] is null && a[100].length() == 99;"},
};

using ASEngineGrowingArrays = ASEngineShapes<GrowingArray>;

TEST_P(ASEngineGrowingArrays, KeepTheAddOnsResults)
{
    const auto& [compiled, shape] = GetParam();
    // Each body ends in its own return, so the wrapper adds nothing but the function around it.
    const std::string script = std::string("bool test() { ") + shape.body + " }\n";
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(this->Build(engine, &log, compiled, script));
    bool result = false;
    EXPECT_TRUE(engine.EvaluateScript("return test();", &result, asTYPEID_BOOL, &log));
    EXPECT_TRUE(result);
}

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineGrowingArrays,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kGrowingArrays)),
                         ShapeTestName<::testing::TestParamInfo<ASEngineGrowingArrays::ParamType>>);

// The VM keeps JitEntries only where catch blocks start and right before try
// blocks: every other one is a dispatch for nothing. What the functions compute, and where an exception
// is reported, stays.
struct JitEntryCase
{
    const char* function;
    // Two for each try block: one right before it and one where its catch starts.
    int jitEntries; // left in the function's code
    const char* call;
};

const char* const kJitEntryScript = R"(int gi = 0;
int sum(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
        if (i % 3 == 0) continue;
        switch (i % 4) { case 0: s += 1; break; case 1: s += 2; break; default: s += abs(i); }
        if (s > 1000) break;
    }
    return s;
}
int twice(int n) { return sum(n) + sum(n); }
int guarded(int z) {
    int r = 0;
    for (int i = 0; i < 4; i++) {
        try { r += 8 / (z - i); } catch { r -= 1; }
        try { r += twice(i); } catch { r -= 100; }
    }
    return r;
}
int callBeforeTry() {
    raising(1);
    try { gi = 10; } catch { gi = 20; }
    return gi;
}
int raising(int z) {
    int r = sum(z);
    r += 1 / (z - z);
    return r;
})";

// guarded has two try blocks, hence 4. guarded(2) adds 4, 8, -1 (caught at i = 2) and -8 from the
// divisions and 0, 0, 4 and 8 from twice(i), which makes 15.
const JitEntryCase kJitEntryCases[] = {
    {"sum", 0, "return sum(50);"},
    {"twice", 0, "return twice(10);"},
    {"guarded", 4, "return guarded(2);"},
};

TEST(ASEngine, InterpretedFunctionsKeepJitEntriesOnlyAtTheirTryBlocks)
{
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(&log, false, false));
    ASSERT_TRUE(engine.AddScriptSection("j.cxx", kJitEntryScript, nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    // A second engine as yardstick: results and exception lines are compared with what it gives
    // instead of with fixed values.
    CASEngine reference;
    ASSERT_TRUE(reference.CreateEngine(nullptr, false, false));
    // The same code built without any JitEntry, run without the compiler.
    reference.GetScriptEngine()->SetJITCompiler(nullptr);
    // Has to be set before the build, since the entries are emitted while the script is compiled;
    // changing it later would leave existing byte code as it is.
    reference.GetScriptEngine()->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 0);
    ASSERT_TRUE(reference.AddScriptSection("j.cxx", kJitEntryScript, nullptr, 0));
    ASSERT_TRUE(reference.BuildModule(nullptr));
    for (const auto& entry : kJitEntryCases)
    {
        SCOPED_TRACE(entry.function);
        asIScriptFunction* function = engine.GetModule()->GetFunctionByName(entry.function);
        ASSERT_NE(function, nullptr);
        asUINT length = 0;
        const asDWORD* code = function->GetByteCode(&length);
        int count = 0;
        // Steps from instruction to instruction: the opcode is the first byte, and its type gives
        // the size in 32-bit words, the unit of `length` as well. Looking at each word in turn
        // would take arguments for opcodes.
        for (asUINT at = 0; at < length; at += asBCTypeSize[asBCInfo[*reinterpret_cast<const asBYTE*>(code + at)].type])
            count += *reinterpret_cast<const asBYTE*>(code + at) == asBC_JitEntry;
        EXPECT_EQ(count, entry.jitEntries);
        int result = 0, expected = 0;
        ASSERT_TRUE(engine.EvaluateScript(entry.call, &result, asTYPEID_INT32, nullptr));
        ASSERT_TRUE(reference.EvaluateScript(entry.call, &expected, asTYPEID_INT32, nullptr));
        EXPECT_EQ(result, expected);
    }
    // The call right before the try raises outside it (which the library,
    // left without JitEntries, gets wrong).
    int result = 0;
    // raising(1) divides by zero before the try is entered, so the run fails. gi staying 0 shows
    // that neither the try body (10) nor the catch (20) ran.
    EXPECT_FALSE(engine.EvaluateScript("return callBeforeTry();", &result, asTYPEID_INT32, nullptr));
    EXPECT_TRUE(engine.EvaluateScript("return gi;", &result, asTYPEID_INT32, nullptr));
    EXPECT_EQ(result, 0);
    CLinesLog expectedLog;
    EXPECT_FALSE(engine.EvaluateScript("return raising(5);", &result, asTYPEID_INT32, &log));
    EXPECT_FALSE(reference.EvaluateScript("return raising(5);", &result, asTYPEID_INT32, &expectedLog));
    // Asserted, not just expected, because the next line dereferences the same find.
    ASSERT_NE(expectedLog.Find(0, "Exception: Divide by zero in j.cxx(27:"), nullptr);
    // The whole line has to match, column included, so removing the entries must not shift the
    // reported position.
    EXPECT_TRUE(log.Has(0, expectedLog.Find(0, "Exception: ")->text));
}

// An exception raised by a statement's first instruction is reported at that
// statement, not at the braces or loop opening just before it, whose code
// (the interpreter's JitEntries) is gone.
struct RaisingFirstInABlock
{
    const char* name;
    const char* body;
    const char* position;
};

const RaisingFirstInABlock kRaisingFirstInABlock[] = {
    {"While", "    while (true)\n    {\n        int r = a / b;\n    }\n", "(5:9)"},
    {"For", "    for (int i = 0; i < 2; i++)\n    {\n        int r = a / b;\n    }\n", "(5:9)"},
    {"Do", "    do\n    {\n        int r = a / b;\n    } while (false);\n", "(5:9)"},
    {"If", "    if (b == 0)\n    {\n        int r = a / b;\n    }\n", "(5:9)"},
    {"Case", "    switch (a)\n    {\n    case 1:\n        {\n            int r = a / b;\n        }\n    }\n",
     "(7:13)"},
    {"OneLine", "    if (b == 0) { int r = a / b; }\n", "(3:19)"},
};

using ASEngineRaisingFirstInABlock = ASEngineShapes<RaisingFirstInABlock>;

TEST_P(ASEngineRaisingFirstInABlock, IsReportedAtItsStatement)
{
    const auto& [compiled, shape] = GetParam();
    const std::string script = std::string("int f(int a, int b)\n{\n") + shape.body + "    return 0;\n}\n";
    CLinesLog log;
    CASEngine engine;
    // The section is named "p", which is the name the expected message carries before the
    // position.
    ASSERT_TRUE(this->Build(engine, &log, compiled, script, "p"));
    int result = 0;
    // a = 1 selects the "Case" row's label, and b = 0 both enters the "If" and "OneLine" blocks
    // and makes the division raise.
    EXPECT_FALSE(engine.EvaluateScript("return f(1, 0);", &result, asTYPEID_INT32, &log));
    EXPECT_TRUE(log.Has(0, std::string("Exception: Divide by zero in p") + shape.position))
        << (log.lines.empty() ? "" : log.lines.back().text);
}

INSTANTIATE_TEST_SUITE_P(InterpretedAndCompiled, ASEngineRaisingFirstInABlock,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kRaisingFirstInABlock)),
                         ShapeTestName<::testing::TestParamInfo<ASEngineRaisingFirstInABlock::ParamType>>);

// --- Messages ---------------------------------------------------------------

TEST(ASEngine, ReportsCompilerMessagesWithTheirPosition)
{
    CLinesLog log;
    CASEngine engine;
    // Set before there is an engine: the listener belongs to CASEngine and is still in place for
    // messages of the engine created next.
    engine.SetMessageListener(&log);
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    ASSERT_TRUE(engine.AddScriptSection("x.cxx", "void f()\n{\n      x = 1;\n}\n", nullptr, 0));
    EXPECT_FALSE(engine.BuildModule(nullptr));

    // The first argument is the level: 0 for errors and exceptions, 1 for warnings, 2 for
    // information. The x stands after six spaces on the third line, hence (3:7).
    const CLinesLog::Line* error = log.Find(0, "Error: ", " in x.cxx(3:7)");
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text.find("'x'"), std::string::npos) << error->text;
    // The engine's note on the function being compiled is information, without prefix.
    EXPECT_NE(log.Find(2, "Compiling void f()", " in x.cxx(1:1)"), nullptr);
}

TEST(ASEngine, ReportsWarningsAsWarnings)
{
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(&log, true, false));
    ASSERT_TRUE(engine.AddScriptSection("w.cxx", "void f()\n{\n  int a = 1.5;\n}\n", &log, 0));
    EXPECT_TRUE(engine.BuildModule(&log));
    EXPECT_NE(log.Find(1, "Warning: ", " in w.cxx(3:11)"), nullptr);
}

TEST(ASEngine, FormatsMessageRecordsByTypeAndSection)
{
    CLinesLog log;
    CASEngine engine;
    engine.SetMessageListener(&log);
    const asSMessageInfo records[] = {
        {"", 3, 7, asMSGTYPE_ERROR, "bad"},
        {nullptr, 3, 7, asMSGTYPE_WARNING, "odd"},
        {"s", 12, 1, asMSGTYPE_INFORMATION, "note"},
    };
    // The callback is called directly, with the CASEngine as its user argument; no script engine
    // is needed to format a message.
    for (const asSMessageInfo& record : records)
        CASEngine::OnScriptMessage(&record, &engine);
    CASEngine::OnScriptMessage(nullptr, &engine);
    // A null section drops the position altogether, row and column included. A null record still
    // yields a line, logged as information.
    const std::vector<CLinesLog::Line> expected = {
        {0, "Error: bad in (3:7)"},
        {1, "Warning: odd"},
        {2, "note in s(12:1)"},
        {2, "Unknown Error"},
    };
    EXPECT_EQ(log.lines, expected);

    engine.SetMessageListener(nullptr);
    CASEngine::OnScriptMessage(&records[0], &engine); // dropped
    EXPECT_EQ(log.lines.size(), expected.size());
}

TEST(ASEngine, ReportsScriptExceptionsWithTheirPosition)
{
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(&log, true, false));
    ASSERT_TRUE(engine.AddScriptSection("e.cxx", "void f()\n{\n  throw(\"boom\");\n}\n", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    // The exception ends the run, so ExecuteScript returns false, and the line goes to the
    // listener given for this call.
    EXPECT_FALSE(engine.ExecuteScript("f();", &log));
    EXPECT_TRUE(log.Has(0, "Exception: boom in e.cxx(3:3)")) << (log.lines.empty() ? "" : log.lines.back().text);
}

TEST(ASEngine, LeavesOutTheExceptionsTheScriptCatches)
{
    CLinesLog log;
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(&log, true, false));
    ASSERT_TRUE(engine.AddScriptSection("c.cxx", "int f(int z)\n{\n  try { return 1 / z; } catch { return -1; }\n}\n",
                                        nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    int result = 0;
    EXPECT_TRUE(engine.EvaluateScript("return f(0);", &result, asTYPEID_INT32, &log));
    EXPECT_EQ(result, -1);
    // The text after << is evaluated only if a line was found, so front() is not called on an
    // empty log.
    EXPECT_EQ(log.Find(0, "Exception: "), nullptr) << log.lines.front().text;
}

// A listener argument serves its call only; a null one keeps the current listener.
TEST(ASEngine, AListenerArgumentServesItsCallOnly)
{
    CLinesLog current;
    CLinesLog forCall;
    CASEngine engine;
    engine.SetMessageListener(&current);
    // The listener passed here must not replace the one set before, which the next line checks.
    ASSERT_TRUE(engine.CreateEngine(&forCall, true, false));
    EXPECT_EQ(engine.GetMessageListener(), &current);

    // Both calls name forCall, so the compile error has to land there and `current` has to stay
    // empty.
    ASSERT_TRUE(engine.AddScriptSection("bad", "void f() { y = 1; }", &forCall, 0));
    EXPECT_FALSE(engine.BuildModule(&forCall)); // restored on failure too
    EXPECT_EQ(engine.GetMessageListener(), &current);
    EXPECT_NE(forCall.Find(0, "Error: ", " in bad(1:12)"), nullptr);
    EXPECT_TRUE(current.lines.empty());

    // A file that can't be opened takes the failing path of AddScriptFile, which has to restore
    // the listener too.
    EXPECT_FALSE(engine.AddScriptFile("/nonexistent/script.as", &forCall));
    EXPECT_EQ(engine.GetMessageListener(), &current);

    forCall.lines.clear();
    // The listener argument is null this time, so the error goes to `current`.
    EXPECT_EQ(engine.CreateScript("z = 2;", nullptr, "n", 0), nullptr);
    EXPECT_NE(current.Find(0, "Error: ", " in n(1:1)"), nullptr);
    EXPECT_TRUE(forCall.lines.empty());
}

// --- Sections and modules ---------------------------------------------------

TEST(ASEngine, ASectionNameUsedBeforeAddsNothing)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    EXPECT_TRUE(engine.AddScriptSection("main", "int value = 1;", nullptr, 0));
    // The call still reports success, but its text is dropped: one global is left and it keeps the
    // first section's value, 1.
    EXPECT_TRUE(engine.AddScriptSection("main", "int value = 2; int other;", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    asIScriptModule* module = engine.GetModule();
    EXPECT_EQ(module->GetGlobalVarCount(), 1u);
    // Global variables are initialised by the build, so the value can be read without running a
    // function.
    EXPECT_EQ(*static_cast<int*>(module->GetAddressOfGlobalVar(0)), 1);
}

TEST(ASEngine, AddsScriptFilesAndGlobalProperties)
{
    const std::string path = ::testing::TempDir() + "as_engine_test_script.as";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("void store() { hostValue = 17; }\n", file);
    std::fclose(file);

    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    int hostValue = 0;
    // The engine keeps the address, so the variable has to outlive the scripts that use it. It is
    // registered before the build because store() refers to it by name.
    EXPECT_TRUE(engine.RegisterGlobalProperty("int hostValue", &hostValue, nullptr));
    EXPECT_TRUE(engine.AddScriptFile(path.c_str(), nullptr));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    EXPECT_TRUE(engine.ExecuteScript("store();", nullptr));
    EXPECT_EQ(hostValue, 17);
    std::remove(path.c_str());
}

// The lines a load logs, with every `from` in their texts replaced by `to`.
std::vector<CLinesLog::Line> Renamed(std::vector<CLinesLog::Line> lines, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again and the loop ends.
    for (CLinesLog::Line& line : lines)
        for (std::size_t at = line.text.find(from); at != std::string::npos; at = line.text.find(from, at + to.size()))
            line.text.replace(at, from.size(), to);
    return lines;
}

// The builder would open these with fopen: a FIFO waits for a writer for ever
// and /dev/zero never ends. Named directly or by an #include, each gets what a
// missing file gets: the same message and a failed load. Each load is first
// run in a child process that an alarm ends, so a blocking open fails the
// test instead of hanging the run.
TEST(ASEngine, WhatIsNotARegularFileIsRefusedLikeAMissingFile)
{
    // The process id keeps runs that share a temporary folder out of each other's way.
    const std::string folder = ::testing::TempDir() + "as_engine_special_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = folder + "/pipe.as";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder + "/missing.as";
    const auto writeIncluder = [&](const std::string& included) {
        const std::string path = folder + "/includer.as";
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a load reads it. Each call overwrites the same file.
        std::ofstream(path) << "#include \"" << included << "\"\nint x;\n";
        return path;
    };
    const auto load = [](const std::string& path, std::vector<CLinesLog::Line>* lines) {
        CLinesLog log;
        CASEngine engine;
        const bool created = engine.CreateEngine(nullptr, true, false);
        const bool added = engine.AddScriptFile(path.c_str(), &log);
        if (lines)
            *lines = log.lines;
        // True means refused. An engine that could not be created gives false, so it doesn't pass
        // for a refusal.
        return created && !added;
    };

    const struct
    {
        const char* what;
        std::string path;     // as named (an #include names it relative to its folder)
        std::string absolute; // as the messages name it
        bool include;
    } cases[] = {
        {"FIFO", fifo, fifo, false},
        {"/dev/zero", "/dev/zero", "/dev/zero", false},
        {"folder", folder, folder, false},
        {"FIFO included by a relative name", "pipe.as", fifo, true},
        {"/dev/zero included", "/dev/zero", "/dev/zero", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string named = c.include ? writeIncluder(c.path) : c.path;
        // If the alarm goes off, the child dies by a signal, which is not an exit with code 0.
        // _Exit leaves without running the clean-up the child inherited from the test process.
        EXPECT_EXIT(
            {
                ::alarm(20);
                std::_Exit(load(named, nullptr) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");

        std::vector<CLinesLog::Line> lines;
        EXPECT_TRUE(load(named, &lines));
        // Written only after the first load is done, as it reuses the includer's path. With the
        // same includer the two logs differ only in the name of the included file.
        const std::string missingNamed = c.include ? writeIncluder(missing) : missing;
        std::vector<CLinesLog::Line> missingLines;
        EXPECT_TRUE(load(missingNamed, &missingLines));
        // Two empty logs would compare equal and prove nothing.
        ASSERT_FALSE(missingLines.empty());
        EXPECT_EQ(lines, Renamed(missingLines, missing, c.absolute));
    }
    // rmdir removes only an empty folder, so the includer and the FIFO go first.
    std::remove((folder + "/includer.as").c_str());
    std::remove(fifo.c_str());
    ::rmdir(folder.c_str());
}

// Counters at namespace scope, because the registrations are plain function pointers: a lambda
// converts to one only if it captures nothing.
int s_openGLRegistrations = 0;
int s_graphicsRegistrations = 0;
int s_guiRegistrations = 0;

class ASEngineModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_openGLRegistrations = s_graphicsRegistrations = s_guiRegistrations = 0;
        // Returns the registration it replaces; the three are kept in the order in which TearDown
        // restores them.
        m_previous[0] = CASEngine::SetModuleRegistration(CASEngine::EModule::kOpenGL,
                                                         [](asIScriptEngine*) { ++s_openGLRegistrations; });
        m_previous[1] = CASEngine::SetModuleRegistration(CASEngine::EModule::kGraphics,
                                                         [](asIScriptEngine*) { ++s_graphicsRegistrations; });
        m_previous[2] = CASEngine::SetModuleRegistration(CASEngine::EModule::kGUI,
                                                         [](asIScriptEngine*) { ++s_guiRegistrations; });
    }
    void TearDown() override
    {
        CASEngine::SetModuleRegistration(CASEngine::EModule::kOpenGL, m_previous[0]);
        CASEngine::SetModuleRegistration(CASEngine::EModule::kGraphics, m_previous[1]);
        CASEngine::SetModuleRegistration(CASEngine::EModule::kGUI, m_previous[2]);
    }

private:
    CASEngine::ModuleRegistration m_previous[3] = {};
};

TEST_F(ASEngineModules, RegistersEachModuleOncePerEngine)
{
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    EXPECT_TRUE(engine.RegisterModule("OpenGL"));
    // A repeated request succeeds without calling the registration again, hence the count of 1.
    EXPECT_TRUE(engine.RegisterModule("OpenGL"));
    EXPECT_EQ(s_openGLRegistrations, 1);
    // Names are matched whole and by case: "Graphics" lacks its prefix and "opengl" is in lower
    // case, so neither registers anything.
    EXPECT_FALSE(engine.RegisterModule("Graphics"));
    EXPECT_FALSE(engine.RegisterModule(nullptr));
    EXPECT_FALSE(engine.RegisterModule("opengl"));
    EXPECT_EQ(s_graphicsRegistrations, 0);
    EXPECT_TRUE(engine.RegisterModule("Orn::Graphics"));
    EXPECT_TRUE(engine.RegisterModule("Orn::GUI"));
    EXPECT_TRUE(engine.RegisterModule("Orn::GUI"));
    EXPECT_EQ(s_graphicsRegistrations, 1);
    EXPECT_EQ(s_guiRegistrations, 1);

    // What is registered is remembered per script engine. The new one starts without modules, so
    // the same request registers again and the count becomes 2.
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    EXPECT_TRUE(engine.RegisterModule("OpenGL"));
    EXPECT_EQ(s_openGLRegistrations, 2);
}

TEST_F(ASEngineModules, ModulesWhoseLibraryIsNotLinkedInAreRefused)
{
    // This binary links none of the three libraries: without the test's
    // registrations, each module is as unknown as a misspelt name.
    CASEngine::SetModuleRegistration(CASEngine::EModule::kGraphics, nullptr);
    CASEngine engine;
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    EXPECT_FALSE(engine.RegisterModule("Orn::Graphics"));
    // Asked twice on purpose: a refused request must not be remembered as a registered module, or
    // this one would succeed.
    EXPECT_FALSE(engine.RegisterModule("Orn::Graphics"));
    EXPECT_TRUE(engine.RegisterModule("Orn::GUI"));
    // Linked in later, it registers on the next request.
    CASEngine::SetModuleRegistration(CASEngine::EModule::kGraphics, [](asIScriptEngine*) { ++s_graphicsRegistrations; });
    EXPECT_TRUE(engine.RegisterModule("Orn::Graphics"));
    EXPECT_EQ(s_graphicsRegistrations, 1);
}

// --- Global script functions ------------------------------------------------

class ASEngineFunctions : public ScriptEngineTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, since the registrations below need its engine.
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterGlobalProperty("double number", &number, nullptr));
        ASSERT_TRUE(engine.RegisterGlobalProperty("int status", &status, nullptr));
        ASSERT_TRUE(engine.RegisterGlobalProperty("string text", &text, nullptr));
    }

    // The scripts reach these three by address under the same names, so a test can set them before
    // a run and read them after it.
    double number = 0;
    int status = 0;
    std::string text;
};

TEST_P(ASEngineFunctions, PrintWritesToStandardOutputWithoutAListener)
{
    engine.SetMessageListener(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(engine.ExecuteScript("print(\"abc\"); print(\"\"); print(\"d\");", nullptr));
    // Pushes out what stdio still holds before the capture is read. print adds no line break, so
    // the three texts run together as "abcd".
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "abcd");
}

TEST_P(ASEngineFunctions, PrintLogsInformationWithAListener)
{
    EXPECT_TRUE(engine.ExecuteScript("print(\"abc\"); print(\"\");", nullptr));
    const std::vector<CLinesLog::Line> expected = {{2, "abc"}, {2, ""}};
    EXPECT_EQ(log.lines, expected);
}

TEST_P(ASEngineFunctions, RandDrawsBetweenItsBounds)
{
    // With equal bounds there is only one value to draw.
    EXPECT_TRUE(engine.ExecuteScript("number = rand(5, 5);", nullptr));
    EXPECT_EQ(number, 5.0);
    // rand() without arguments stays within 0 and 1, and rand(3, -3) shows that the bounds may
    // come in either order. status starts at 1 and one draw out of range sets it to 0 for good.
    EXPECT_TRUE(engine.ExecuteScript("status = 1;\n"
                                     "for (int i = 0; i < 2000; ++i) {\n"
                                     "  double r = rand();\n"
                                     "  double s = rand(3, -3);\n"
                                     "  if (r < 0 || r > 1 || s < -3 || s > 3) status = 0;\n"
                                     "}",
                                     nullptr));
    EXPECT_EQ(status, 1);
}

TEST_P(ASEngineFunctions, SystemPassesANullCommandForAnEmptyText)
{
    EXPECT_TRUE(engine.ExecuteScript("status = system(\"\");", nullptr));
    // std::system(nullptr) runs nothing; it tells whether a command processor exists, and a
    // nonzero answer means there is one.
    EXPECT_EQ(status, std::system(nullptr));
    EXPECT_NE(status, 0);
    EXPECT_TRUE(engine.ExecuteScript("status = system(\"exit 3\");", nullptr));
    // The status is passed on as the system gives it, with the exit code in the second byte: 3 <<
    // 8 is 768.
    EXPECT_EQ(status, 3 << 8);
}

TEST_P(ASEngineFunctions, SystemWithOutputAppendsAndReturnsTheCloseStatus)
{
    text = "before:";
    // 300 characters cross several reads of the pipe.
    EXPECT_TRUE(engine.ExecuteScript("status = system(\"printf 'a\\\\n'; printf '%0300d' 0; exit 2\", text);",
                                     nullptr));
    EXPECT_EQ(status, 2 << 8);
    EXPECT_EQ(text, "before:a\n" + std::string(300, '0'));

    // Without a command the result is -1 and the text is left as it was.
    text = "kept";
    EXPECT_TRUE(engine.ExecuteScript("status = system(\"\", text);", nullptr));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(text, "kept");
}

// The parameter is read by the base fixture; here it names the calling convention, not interpreted
// or compiled as in the tables above.
INSTANTIATE_TEST_SUITE_P(CallingConventions, ASEngineFunctions, ::testing::Bool(),
                         Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::AngelScriptEngine
