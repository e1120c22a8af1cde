// Scripts that never end by themselves, interpreted and compiled: endless
// recursion ends in the VM's stack-overflow exception, on a thread with a
// small stack, and the engine runs scripts afterwards as after any uncaught
// exception; an endless loop ends when another thread aborts the wrapper's
// scripts.
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "script/as_engine.h"
#include "script/jit/jit_installer.h"
#include "tests/core/system/system_test_support.h"
#include "tests/script/compiled_abort_probe.h"
#include "tests/script/script_test_support.h"

namespace Orrin::AngelScriptEngine {
namespace {

using namespace AngelScript;
using Testing::CLinesLog;

// The text after the opening parenthesis is row 1, so down() is on row 2 and viaHandle() on row 8;
// kCases names these rows, and a line added here shifts them. ping() counts into depth for itself
// and pong() together. The two finite functions end at n == 0 and must give the right result at
// 1000 levels.
constexpr const char* kRecursions = R"(int depth = 0;
int down(int n) { ++depth; return down(n + 1) + 1; }
int ping(int n) { ++depth; return pong(n) + 1; }
int pong(int n) { return ping(n + 1) + 1; }
string withText(const string &in text) { ++depth; string longer = text + "x"; return withText(longer) + "y"; }
class Node { int visit(int n) { ++depth; return visit(n + 1) + 1; } }
funcdef int Step(int);
int viaHandle(int n) { ++depth; Step@ next = viaHandle; return next(n + 1) + 1; }
int deepButFinite(int n) { return n == 0 ? 0 : deepButFinite(n - 1) + 1; }
string finiteText(const string &in text, int n) { if (n == 0) return text; string longer = text + "x"; return finiteText(longer, n - 1) + "y"; }
)";

struct Recursion
{
    const char* call;
    // Rows of the functions whose call may overflow.
    std::vector<int> rows;
};

// ping() and pong() call each other, so either may make the call that overflows, and both rows are
// accepted. The funcdef takes row 7.
const Recursion kCases[] = {
    {"down(0);", {2}},
    {"ping(0);", {3, 4}},
    {"withText(\"\");", {5}},
    {"Node node; node.visit(0);", {6}},
    {"viaHandle(0);", {8}},
};

// Filled by RunAll() on the small thread and checked by the test after the join. finished and
// depths get one element for each entry of kCases, in its order.
struct Outcome
{
    bool created = false;
    std::vector<bool> finished;
    std::vector<std::string> depths;
    std::string finite;
    std::string finiteText;
    CLinesLog log;
};

void RunAll(Outcome& outcome, bool jit)
{
    CASEngine engine;
    engine.SetMessageListener(&outcome.log);
    if (!engine.CreateEngine(nullptr, true, jit) || !engine.AddScriptSection("recursions", kRecursions, nullptr, 0) ||
        !engine.BuildModule(nullptr))
        return;
    outcome.created = true;
    // Each of the 1000 levels adds an x on the way down and a y on the way back, so the length is
    // 2000.
    outcome.finiteText = Testing::EvaluateText(engine, "return \"\" + finiteText(\"\", 1000).length();");
    for (const Recursion& recursion : kCases)
    {
        // depth is a script global and keeps its value between runs, so it is set back before the
        // next recursion.
        Testing::EvaluateText(engine, "depth = 0; return \"\";");
        outcome.finished.push_back(engine.ExecuteScript(recursion.call, nullptr));
        outcome.depths.push_back(Testing::EvaluateText(engine, "return \"\" + depth;"));
    }
    outcome.finite = Testing::EvaluateText(engine, "return \"\" + deepButFinite(1000);");
    engine.Release();
}

void RunOn512KBThread(Outcome& outcome, bool jit)
{
    // pthread_create() passes one pointer, so both arguments travel in this struct. It lives on
    // this function's stack, which holds because the thread is joined before the return.
    struct Job
    {
        Outcome* outcome;
        bool jit;
    } job{&outcome, jit};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* j = static_cast<Job*>(argument);
            RunAll(*j->outcome, j->jit);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    // Leaves this function before the join when no thread was made; outcome.created is then still
    // false, which stops the calling test.
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

class EndlessScripts : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            jit::InstallJITCompiler();
    }
    // Clears the factory in both modes, so engines made by later tests do not inherit it.
    void TearDown() override { CASEngine::SetJITCompilerFactory(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(Modes, EndlessScripts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Compiled" : "Interpreted");
                         });

TEST_P(EndlessScripts, EndlessRecursionRaisesStackOverflowWithItsPosition)
{
    Outcome outcome;
    RunOn512KBThread(outcome, GetParam());
    ASSERT_TRUE(outcome.created) << (outcome.log.lines.empty() ? "" : outcome.log.lines.back().text);
    ASSERT_EQ(outcome.finished.size(), std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i)
    {
        SCOPED_TRACE(kCases[i].call);
        EXPECT_FALSE(outcome.finished[i]);
        // Far deeper than sound scripts go, yet bounded.
        EXPECT_GT(std::stoi(outcome.depths[i]), 1000);
        // One of the case's rows is enough. The colon after the number keeps row 3 from matching
        // row 30, and the column is left open.
        bool logged = false;
        for (int row : kCases[i].rows)
            logged = logged || outcome.log.Find(Core::IMessageLog::kError,
                                                "Exception: Stack overflow in recursions(" + std::to_string(row) + ":",
                                                ")") != nullptr;
        EXPECT_TRUE(logged);
    }
    EXPECT_EQ(outcome.finite, "1000");
    EXPECT_EQ(outcome.finiteText, "2000");
    // Nothing stayed interpreted.
    for (const CLinesLog::Line& line : outcome.log.lines)
        EXPECT_EQ(line.text.find("JIT compiler"), std::string::npos) << line.text;
}

// The registered function takes no arguments, so the flag of the current run is reached through
// this pointer.
Orrin::Testing::CFlag* s_entered = nullptr;

void Entered()
{
    s_entered->Set();
}

// entered() is called just before a loop, so the abort meets a script that is running.
// spinNested() has a second loop after exec(): if the abort ended only the inner text, the run
// would go on there.
constexpr const char* kLoops = R"(int runs = 0;
void spin() { ++runs; entered(); while (true) {} }
void spinInCalls(int depth) { if (depth == 0) { entered(); int i = 0; while (true) { ++i; } } spinInCalls(depth - 1); }
void spinNested() { ++runs; exec("entered(); while (true) {}"); while (true) {} }
)";

// Each run starts on a thread of its own and is aborted from here once it
// has entered its loop: in a plain loop, under a few calls, in text run by
// exec() (the run that called exec() ends too), and through a kept script.
TEST_P(EndlessScripts, AnAbortFromAnotherThreadEndsTheRunningLoop)
{
    // Without this check the join below would wait for a loop that never ends.
    if (GetParam() && !Testing::CompiledLoopsNoticeAborts())
        GTEST_SKIP() << "compiled loops do not look for abort requests";
    // "kept" is no script text but selects the path through CreateScript() below.
    const char* const calls[] = {"spin();", "spinInCalls(20);", "spinNested();", "kept"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        CLinesLog log;
        CASEngine engine;
        engine.SetMessageListener(&log);
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, GetParam()));
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction("void entered()", asFUNCTION(Entered),
                                                                   asCALL_CDECL),
                  0);
        ASSERT_TRUE(engine.AddScriptSection("loops", kLoops, nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
        IASScript* kept = std::string(call) == "kept" ? engine.CreateScript("spin();", nullptr, nullptr, 0) : nullptr;

        Orrin::Testing::CFlag entered;
        s_entered = &entered;
        bool finished = true;
        std::thread run([&] {
            finished = kept ? kept->Execute(nullptr) : engine.ExecuteScript(call, nullptr);
            // Frees what AngelScript keeps for this thread, so it has to run on the thread itself,
            // after the script.
            asThreadCleanup();
        });
        EXPECT_TRUE(entered.Wait());
        engine.AbortScripts();
        run.join();
        EXPECT_FALSE(finished);

        // Later runs end before they start, until the engine is made again.
        EXPECT_FALSE(engine.ExecuteScript("++runs;", nullptr));
        EXPECT_EQ(Testing::EvaluateText(engine, "return \"\" + runs;"), "<failed>");
        // Null for the three calls that run as plain text, where delete does nothing.
        delete kept;
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, GetParam()));
        EXPECT_EQ(Testing::EvaluateText(engine, "return \"ran\";"), "ran");
        engine.Release();
        // entered ends with this pass of the loop, so the pointer must not keep its address.
        s_entered = nullptr;
    }
}

} // namespace
} // namespace Orrin::AngelScriptEngine
