#include "script/as_script_thread.h"

#include <angelscript/scriptany.h>
#include <angelscript/scriptstdstring.h>
#include <dirent.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "script/as_engine.h"
#include "script/jit/jit_installer.h"
#include "script/thread_script_api.h"
#include "tests/script/script_test_support.h"

using namespace AngelScript;

// AngelScript and its add-ons are not built for ThreadSanitizer: the atomic
// counts with which an "any" message handed between threads, and the value it
// holds, are released are invisible to it, so their final free looks
// unordered with the reads made before on the other thread.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:AngelScript::CScriptAny::FreeObject\n"
           "race:AngelScript::CScriptAny::Release\n"
           "race:AngelScript::asCScriptEngine::ReleaseScriptObject\n";
}

namespace Orrin::AngelScriptEngine {
namespace {

using Testing::CLinesLog;

// Thread functions the tests run. Every test waits for its threads through
// messages or wait(); none relies on timing.
constexpr const char* kThreadScripts = R"(
void quick() {}

void echo() { any@ message = Thread::Receive(); Thread::Send(message); }

void counter()
{
    for (int64 i = 0; i < 200; ++i)
    {
        int64 value = -1;
        Thread::ReceiveForever().retrieve(value);
        Thread::Send(any(value == i ? value : int64(-1)));
    }
}

void producer() { for (int64 i = 0; i < 200; ++i) Thread::Send(any(i)); }

void tryEverything()
{
    Thread::Send(any("started"));
    array<string> results;
    try { exec("int a = 1;"); results.insertLast("exec ran"); } catch { results.insertLast(getExceptionInfo()); }
    try { eval("1 + 2"); results.insertLast("eval ran"); } catch { results.insertLast(getExceptionInfo()); }
    try { compile("int a;"); results.insertLast("compile ran"); } catch { results.insertLast(getExceptionInfo()); }
    try { compileEval("1"); results.insertLast("compileEval ran"); } catch { results.insertLast(getExceptionInfo()); }
    Thread::Send(any(join(results, ";")));
}

void blockForever() { Thread::Receive(); }
void spinForever() { int64 i = 0; while (true) { ++i; } }
void pollForever() { while (true) { Thread::Receive(100); } }
Thread@ inner;
void waitForInner() { @inner = Thread::CreateThread(blockForever); inner.run(); inner.wait(); }

string text(any@ message)
{
    string value = "<null>";
    if (message !is null) message.retrieve(value);
    return value;
}
)";

class ScriptThreads : public ::testing::Test
{
protected:
    void SetUp() override { Create(false); }

    void Create(bool jit)
    {
        engine.SetMessageListener(&log);
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, jit));
        ASSERT_TRUE(engine.AddScriptSection("threads", kThreadScripts, nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr)) << (log.lines.size() > 1 ? log.lines[1].text : "");
    }

    std::string Text(const std::string& script) { return Testing::EvaluateText(engine, script); }

    CLinesLog log;
    CASEngine engine;
};

TEST_F(ScriptThreads, WaitJoinsAFinishedRunOnce)
{
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(quick); return \"\" + t.wait() + t.wait(0);"), "-1-1");
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(quick); bool ran = t.run();\n"
                   "return \"\" + ran + \",\" + t.wait() + \",\" + t.wait() + \",\" + t.isRunning();"),
              "true,1,-1,false");
}

TEST_F(ScriptThreads, AnswersAtOnceWhileARunIsInProgress)
{
    // The thread waits for a message that is sent only after the checks, so
    // any of them that blocked would never return.
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(echo);\n"
                   "string r = \"\" + t.run() + \",\" + t.wait(0) + \",\" + t.run() + \",\" + t.isRunning();\n"
                   "r += \",\" + text(t.receive(0));\n"
                   "t.send(any(\"back\"));\n"
                   "r += \",\" + text(t.receive(-1)) + \",\" + t.wait() + \",\" + t.isRunning();\n"
                   "return r;"),
              "true,0,false,true,<null>,back,1,false");
}

TEST_F(ScriptThreads, MessagesArriveInTheOrderSent)
{
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(counter); t.run();\n"
                   "for (int64 i = 0; i < 200; ++i) t.send(any(i));\n"
                   "for (int64 i = 0; i < 200; ++i) {\n"
                   "  int64 value = -2; t.receiveForever().retrieve(value);\n"
                   "  if (value != i) return \"out of order at \" + i + \": \" + value;\n"
                   "}\n"
                   "return \"\" + t.wait();"),
              "1");
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(producer); t.run(); t.wait();\n"
                   "for (int64 i = 0; i < 200; ++i) {\n"
                   "  int64 value = -2; t.receive(0).retrieve(value);\n"
                   "  if (value != i) return \"out of order at \" + i;\n"
                   "}\n"
                   "return t.receive(0) is null ? \"drained\" : \"more\";"),
              "drained");
}

TEST_F(ScriptThreads, RunsAgainAfterAFinishedRunThatWasNotWaitedFor)
{
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(echo);\n"
                   "t.run(); t.send(any(\"one\")); string r = text(t.receive());\n"
                   "while (t.isRunning()) {}\n"
                   "r += \",\" + t.run(); t.send(any(\"two\")); r += \",\" + text(t.receive());\n"
                   "return r + \",\" + t.wait() + \",\" + t.wait();"),
              "one,true,two,1,-1");
}

TEST_F(ScriptThreads, AThreadWithoutAFunctionDoesNotRun)
{
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(null); return \"\" + t.run() + t.wait();"), "false-1");
}

TEST_F(ScriptThreads, GlobalMessagingOutsideAScriptThreadRaisesACatchableException)
{
    const std::string expected = "Cannot call global thread messaging in the main thread";
    EXPECT_EQ(Text("try { Thread::Send(any(1)); } catch { return getExceptionInfo(); } return \"none\";"), expected);
    EXPECT_EQ(Text("try { Thread::Receive(0); } catch { return getExceptionInfo(); } return \"none\";"), expected);
    EXPECT_EQ(Text("try { Thread::ReceiveForever(); } catch { return getExceptionInfo(); } return \"none\";"),
              expected);
}

TEST_F(ScriptThreads, ThrowIsCaughtWithItsText)
{
    EXPECT_EQ(Text("try { throw(\"thrown text\"); } catch { return getExceptionInfo(); } return \"none\";"),
              "thrown text");
}

TEST_F(ScriptThreads, ARunWithoutAContextReportsItAndEnds)
{
    asIScriptEngine* e = engine.GetScriptEngine();
    e->SetContextCallbacks([](asIScriptEngine*, void*) -> asIScriptContext* { return nullptr; },
                           [](asIScriptEngine*, asIScriptContext*, void*) {}, nullptr);
    log.lines.clear();
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(quick); bool ran = t.run(); return \"\" + ran + t.wait();"),
              "true1");
    e->SetContextCallbacks(nullptr, nullptr, nullptr);
    const std::vector<CLinesLog::Line> expected = {{0, "Error: Failed to start thread: no available context in (0:0)"}};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(ScriptThreads, ScriptThreadsCannotCompileOrRunTextInTheWrapper)
{
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(tryEverything); t.run();\n"
                   "string r = text(t.receive()) + \"|\" + text(t.receive()); t.wait(); return r;"),
              "started|Cannot call exec in a script thread;Cannot call eval in a script thread;"
              "Cannot call compile in a script thread;Cannot call compileEval in a script thread");
    // The wrapper's own scripts still may.
    EXPECT_EQ(Text("exec(\"int a = 1;\"); return \"ran\";"), "ran");
}

// Interpreted and compiled: compiled loops test the abort request too.
class ScriptThreadsTearDown : public ScriptThreads, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            jit::InstallJITCompiler();
        Create(GetParam());
    }
    void TearDown() override
    {
        CASEngine::SetJITCompilerFactory(nullptr);
        for (const auto& line : log.lines)
            EXPECT_EQ(line.text.find("JIT compiler"), std::string::npos) << line.text;
    }
};

INSTANTIATE_TEST_SUITE_P(Runs, ScriptThreadsTearDown, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Compiled" : "Interpreted";
                         });

// Releasing the engine stops its threads first: blocked on a message, busy
// in a loop, polling for messages in a loop, waiting for another thread, or
// unreferenced by any script.
TEST_P(ScriptThreadsTearDown, TearingTheEngineDownStopsItsThreads)
{
    EXPECT_EQ(Text("Thread@ a = Thread::CreateThread(blockForever); a.run();\n"
                   "Thread@ b = Thread::CreateThread(spinForever); b.run();\n"
                   "Thread@ c = Thread::CreateThread(waitForInner); c.run();\n"
                   "Thread@ d = Thread::CreateThread(pollForever); d.run();\n"
                   "Thread::CreateThread(blockForever).run();\n"
                   "Thread::CreateThread(spinForever).run();\n"
                   "return \"\" + a.isRunning() + b.isRunning() + c.isRunning() + d.isRunning();"),
              "truetruetruetrue");
    engine.Release();
    EXPECT_EQ(engine.GetScriptEngine(), nullptr);

    // The wrapper can be created again and run threads again.
    SetUp();
    EXPECT_EQ(Text("Thread@ t = Thread::CreateThread(quick); t.run(); return \"\" + t.wait();"), "1");
}

// An abort of the wrapper's scripts ends a script blocked in a wait for a
// thread that never answers; the wait raises, and the call ends aborted.
class ScriptThreadsAbort : public ScriptThreads, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ScriptThreadsAbort, EndsAWaitThatNeverEnds)
{
    const std::string script = std::string("Thread@ t = Thread::CreateThread(spinForever); t.run(); ") + GetParam() +
                               "; return \"returned\";";
    auto run = std::async(std::launch::async, [&] {
        std::string text = Text(script);
        asThreadCleanup();
        return text;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CASScriptThread::WaitsInProgress(engine.GetScriptEngine()) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    engine.AbortScripts();
    const bool ended = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(ended);
    if (!ended)
        CASScriptThread::StopAll(engine.GetScriptEngine()); // wakes it for good
    EXPECT_NE(run.get(), "returned");
    engine.Release();
}

INSTANTIATE_TEST_SUITE_P(Waits, ScriptThreadsAbort,
                         ::testing::Values("t.receive()", "t.receive(-1)", "t.receiveForever()", "t.wait()"));

// The process's processor time, user and system, in seconds.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits sleep until a message or an abort wakes them: a thousand of them cost
// next to nothing, and an abort ends them all.
TEST_F(ScriptThreads, AThousandWaitsSleepUntilAnAbortWakesThem)
{
    constexpr int kThreads = 1000;
    EXPECT_EQ(Text("for (int i = 0; i < 1000; i++) Thread::CreateThread(blockForever).run(); return \"started\";"),
              "started");
    asIScriptEngine* e = engine.GetScriptEngine();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (CASScriptThread::WaitsInProgress(e) < kThreads && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(CASScriptThread::WaitsInProgress(e), kThreads);
    const double before = ProcessSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double spent = ProcessSeconds() - before;
    std::printf("%d waiting threads used %.3f s of processor time in 2 s\n", kThreads, spent);
    EXPECT_LT(spent, 0.2);
    engine.AbortScripts();
    const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CASScriptThread::WaitsInProgress(e) > 0 && std::chrono::steady_clock::now() < ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CASScriptThread::WaitsInProgress(e), 0);
    engine.Release();
}

// The operating-system threads of this process.
int CountProcessThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

std::promise<void> s_entered;
std::promise<void> s_leave;

void BlockUntilLeave()
{
    s_entered.set_value();
    s_leave.get_future().wait();
}

// An engine shut down by hand under a running thread drops the garbage
// collector's reference, so the run's own release is the last one and happens
// on the thread itself, which cannot join itself. (The wrapper never lets this
// happen: it stops its threads first.) The shut-down destroys the code of
// every script module, running or not, so the thread runs an application
// function, which lives as long as the engine; the run keeps the engine.
TEST(ScriptThreadRelease, TheLastReleaseOnItsOwnThreadDetachesIt)
{
    s_entered = {};
    s_leave = {};
    const int threadsBefore = CountProcessThreads();

    asIScriptEngine* e = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    // Collecting inside the run after the shut-down is more than the library supports.
    e->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
    RegisterStdString(e);
    RegisterScriptAny(e);
    RegisterThreadScriptAPI(e);
    e->RegisterGlobalFunction("void blockUntilLeave()", asFUNCTION(BlockUntilLeave), asCALL_CDECL);
    asIScriptModule* module = e->GetModule("m", asGM_ALWAYS_CREATE);
    module->AddScriptSection("s", "void start() { Thread::CreateThread(blockUntilLeave).run(); }");
    ASSERT_GE(module->Build(), 0);
    asIScriptContext* context = e->CreateContext();
    context->Prepare(module->GetFunctionByName("start"));
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    context->Release();

    s_entered.get_future().wait();
    e->ShutDownAndRelease();
    s_leave.set_value();

    // Joining itself would end the process; the detached thread ends on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CountProcessThreads() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(CountProcessThreads(), threadsBefore);
}

} // namespace
} // namespace Orrin::AngelScriptEngine
