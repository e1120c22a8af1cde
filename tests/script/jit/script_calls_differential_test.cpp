// Calls, objects and memory run the same interpreted and compiled: registered
// types that count their objects, values copied by the VM's copy, handles,
// initialisation lists, imports, exceptions raised by registered functions
// and constructors, and the native frames of direct calls.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "tests/script/jit/script_differential.h"

namespace jit::test {
namespace {

using AngelScript::asIScriptEngine;

// A counted reference type; every object alive is counted, and the order of
// reference changes can be logged.
class Counted
{
public:
    // The live count follows construction and destruction rather than references, so a missing
    // release shows up as an object left over.
    explicit Counted(int value) : value(value) { ++live; }
    ~Counted() { --live; }
    void AddRef()
    {
        ++references;
        if (log != nullptr)
            *log += "addref " + std::to_string(value) + "; ";
    }
    void Release()
    {
        // Logged before the decrement because the delete below may destroy this object together
        // with its value.
        if (log != nullptr)
            *log += "release " + std::to_string(value) + "; ";
        if (--references == 0)
            delete this;
    }
    int Get() const { return value; }

    static Counted* Create(int value)
    {
        // A factory that fails sets a script exception and makes nothing.
        if (value < 0) {
            AngelScript::asGetActiveContext()->SetException("no negative objects");
            return nullptr;
        }
        // The new object starts with one reference, which belongs to the caller of the factory; no
        // AddRef is needed for it.
        return new Counted(value);
    }

    int value;
    int references = 1;
    static inline std::atomic<int> live{0};
    // Points at a string owned by the test that logs. It must go back to null before that string
    // is destroyed, since AddRef and Release write through it whenever it is set.
    static inline std::string* log = nullptr;
};

struct Vec3
{
    float x, y, z;
};

// The object pointer is the last parameter, matching the asCALL_CDECL_OBJLAST registration. A
// negative x returns with the memory at self still unwritten, so nothing may read the value
// afterwards.
void ConstructVec3(float x, float y, float z, Vec3* self)
{
    if (x < 0) {
        AngelScript::asGetActiveContext()->SetException("no negative x");
        return;
    }
    self->x = x;
    self->y = y;
    self->z = z;
}

// Forty words.
struct Big
{
    int32_t words[40];
};

Vec3* NullVec()
{
    // Registered as returning Vec3&, so the script has no handle to test; the null is met when the
    // value is copied from it.
    return nullptr;
}

int Fail(int n)
{
    // The exception is set but the function still returns normally with n * 2, so the caller has
    // to check for it after the call. In the script, fail(0) to fail(2) add 0 + 2 + 4 = 6 to g,
    // then fail(3) raises and the loop does not reach 4.
    if (n > 2)
        AngelScript::asGetActiveContext()->SetException("registered failure");
    return n * 2;
}

int64_t StackAddress()
{
    // The address of a local stands for the current depth of the native stack. Scripts subtract
    // two such addresses to measure how much stack lies between two calls.
    volatile char here = 0;
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(&here));
}

void RegisterTestTypes(asIScriptEngine* engine)
{
    using namespace AngelScript;
    // Negative results are the engine's error codes, hence the checks against zero. The types have
    // to be registered before any script that names them is built.
    EXPECT_GE(engine->RegisterObjectType("Counted", 0, asOBJ_REF), 0);
    EXPECT_GE(engine->RegisterObjectBehaviour("Counted", asBEHAVE_FACTORY, "Counted@ f(int)",
                                              asFUNCTION(Counted::Create), asCALL_CDECL),
              0);
    EXPECT_GE(engine->RegisterObjectBehaviour("Counted", asBEHAVE_ADDREF, "void f()", asMETHOD(Counted, AddRef),
                                              asCALL_THISCALL),
              0);
    EXPECT_GE(engine->RegisterObjectBehaviour("Counted", asBEHAVE_RELEASE, "void f()", asMETHOD(Counted, Release),
                                              asCALL_THISCALL),
              0);
    EXPECT_GE(engine->RegisterObjectMethod("Counted", "int get() const", asMETHOD(Counted, Get), asCALL_THISCALL), 0);

    // The flags must describe the C++ struct truthfully, because native calls pass and return it
    // according to them; asOBJ_POD lets the engine copy the bytes without a constructor or
    // destructor.
    EXPECT_GE(engine->RegisterObjectType("Vec3", sizeof(Vec3),
                                         asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS | asOBJ_APP_CLASS_ALLFLOATS),
              0);
    EXPECT_GE(engine->RegisterObjectBehaviour("Vec3", asBEHAVE_CONSTRUCT, "void f(float, float, float)",
                                              asFUNCTION(ConstructVec3), asCALL_CDECL_OBJLAST),
              0);
    EXPECT_GE(engine->RegisterObjectProperty("Vec3", "float x", offsetof(Vec3, x)), 0);
    EXPECT_GE(engine->RegisterObjectProperty("Vec3", "float y", offsetof(Vec3, y)), 0);
    EXPECT_GE(engine->RegisterObjectProperty("Vec3", "float z", offsetof(Vec3, z)), 0);
    EXPECT_GE(engine->RegisterObjectType("Big", sizeof(Big), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE), 0);
    EXPECT_GE(engine->RegisterObjectProperty("Big", "int first", 0), 0);
    // The last of the 40 words lies at byte 39 * 4 = 156, so a copy that stops short shows up in
    // this property.
    EXPECT_GE(engine->RegisterObjectProperty("Big", "int last", 39 * 4), 0);

    EXPECT_GE(engine->RegisterGlobalFunction("Vec3& nullVec()", asFUNCTION(NullVec), asCALL_CDECL), 0);
    EXPECT_GE(engine->RegisterGlobalFunction("int fail(int)", asFUNCTION(Fail), asCALL_CDECL), 0);
    EXPECT_GE(engine->RegisterGlobalFunction("int64 stackAddress()", asFUNCTION(StackAddress), asCALL_CDECL), 0);
}

RunOptions WithTestTypes()
{
    RunOptions options;
    // A test that replaces this setup must call RegisterTestTypes itself, as the reference-order
    // test below does.
    options.setup = &RegisterTestTypes;
    options.probe = [] { return "live " + std::to_string(Counted::live.load()); };
    return options;
}

struct Script
{
    // The name is also the key by which the exception test below finds its script, so both places
    // must use the same text.
    const char* name;
    const char* entry;
    const char* text;
};

// No results are listed because both modes are compared with each other. Worked by hand, the
// handle script returns 45 * 100 + 2 + 9 = 4511: the list keeps 1 to 9, b holds 2 and kept holds
// 9. The class script gives 53 + 60 + 95 from the three visitors, 23 + 28 = 51 from the delegate
// and 25 from the cast, 284 in all. In the failing factory script, make(-1) raises while the local
// 99 and four listed objects are alive.
const Script Scripts[] = {
    {"counted handles", "int main()", R"(
        Counted@ kept;
        array<Counted@> list;
        int main() {
            for (int i = 0; i < 10; ++i) {
                Counted@ c = Counted(i);
                list.insertLast(c);
                if (i % 3 == 0) @kept = c;
            }
            Counted@ a = list[2];
            Counted@ b = a;
            @a = null;
            list.removeAt(0);
            int s = 0;
            for (uint i = 0; i < list.length(); ++i) s += list[i].get();
            return s * 100 + (b is null ? 0 : b.get()) + kept.get();
        })"},
    {"a failing factory among live handles", "int main()", R"(
        array<Counted@> list;
        int make(int n) { Counted@ local = Counted(n + 100); Counted@ c = Counted(n); list.insertLast(c); return c.get(); }
        int main() {
            int s = 0;
            for (int i = 3; i >= -2; --i) s += make(i);
            return s;
        })"},
    {"values copied and constructed", "int main()", R"(
        Vec3 gv;
        Vec3 constructed(1.5f, 2, 3);
        Big gb;
        class Holder { Vec3 v; Big b; Holder(float x) { v = Vec3(x, x * 2, x * 3); b.first = int(x); b.last = 9; } }
        int main() {
            Vec3 a(1, 2, 3);
            Vec3 b = a;
            b.x += 5;
            gv = b;
            Big x;
            x.first = 7;
            x.last = 9;
            Big y;
            y = x;
            gb = y;
            Holder h(4);
            Holder@ k = Holder(2.5f);
            gb = k.b;
            return int(gv.x + gv.y + gv.z + h.v.z + k.v.y + constructed.x * 2) + gb.first * 10 + gb.last;
        })"},
    {"a copy from a null reference", "int main()", R"(
        int g = 0;
        int main() {
            Vec3 a(1, 2, 3);
            g = 1;
            a = nullVec();
            g = 2;
            return int(a.x);
        })"},
    {"a registered function that raises", "int main()", R"(
        int g = 0;
        int main() {
            for (int i = 0; i < 5; ++i) g += fail(i);
            return g;
        })"},
    {"a constructor that raises", "int main()", R"(
        int g = 0;
        class Holder { Vec3 v; Holder(float x) { v = Vec3(x, 0, 0); } }
        int main() {
            Holder a(1);
            g = 1;
            Vec3 v(-1, 2, 3);
            g = 2;
            return int(v.y);
        })"},
    {"initialisation lists", "int main()", R"(
        array<array<int>> grid = {{1, 2}, {3}, {}};
        dictionary d = {{"a", 1}, {"b", 2.5}, {"c", "three"}};
        array<Counted@> objects = {Counted(4), null, Counted(6)};
        int main() {
            array<int> a = {5, 6, 7};
            array<string> words = {"x", "yy"};
            int s = a[0] + a[2] + grid[0][1] + grid[1][0] + int(grid[2].length());
            s += int(d.getKeys().length()) + int(double(d["b"]) * 2) + words[1].length();
            for (uint i = 0; i < objects.length(); ++i) if (objects[i] !is null) s += objects[i].get();
            return s;
        })"},
    {"an unbound import", "int main()", R"(
        import int missing(int) from "nowhere";
        int g = 0;
        int main() {
            Counted@ held = Counted(3);
            g = 1;
            return missing(held.get());
        })"},
    {"script classes, interfaces and delegates", "int main()", R"(
        interface Visitor { int visit(int v); }
        funcdef int Step(int);
        class Adder : Visitor {
            int total = 0;
            Counted@ tag;
            Adder(int start) { total = start; @tag = Counted(start); }
            int visit(int v) { total += v; return total; }
            int twice(int v) { return visit(v) + visit(v); }
        }
        class Scaler : Visitor { int k; Scaler(int k) { this.k = k; } int visit(int v) { return v * k; } }
        int run(Visitor@ visitor, int n) { int r = 0; for (int i = 0; i < n; ++i) r += visitor.visit(i); return r; }
        int main() {
            Adder a(3);
            Scaler s(4);
            array<Visitor@> all = {a, s, Adder(10)};
            int r = 0;
            for (uint i = 0; i < all.length(); ++i) r += run(all[i], 6);
            Step@ step = Step(a.twice);
            r += step(5);
            Visitor@ v = all[2];
            Adder@ back = cast<Adder>(v);
            Scaler@ none = cast<Scaler>(v);
            return r + (back is null ? 1000 : back.total) + (none is null ? 0 : 5000);
        })"},
};

// Builds `script` with the test types and gives whether it built and its
// messages.
std::string BuildWithTestTypes(const char* script, bool jit)
{
    InstallJITCompiler(asCJITCompiler::kCountExits);
    Orrin::AngelScriptEngine::Testing::CLinesLog log;
    Orrin::AngelScriptEngine::CASEngine wrapper;
    if (!wrapper.CreateEngine(&log, true, jit))
        return "no engine";
    RegisterTestTypes(wrapper.GetScriptEngine());
    // The build is attempted only if the section was added; either failure gives the same "not
    // built" text, and the logged messages tell them apart.
    const bool built = wrapper.AddScriptSection("test", script, &log, 0) && wrapper.BuildModule(&log);
    std::string text = built ? "built" : "not built";
    for (const auto& line : log.lines)
        text += "\n" + line.text;
    // Read while the engine still exists, so the number shows what is alive right after the build
    // and not after the engine's own cleanup.
    return text + "\nlive " + std::to_string(Counted::live.load());
}

class ScriptCallsDifferentialTest : public ::testing::Test
{
protected:
    // Runs after the test body, when engines local to it are gone. A positive count means a
    // reference that was not released, so every test in this fixture is also a leak check.
    void TearDown() override { EXPECT_EQ(Counted::live.load(), 0); }
};

TEST_F(ScriptCallsDifferentialTest, EveryScriptRunsTheSameInterpretedAndCompiled)
{
    for (const Script& script : Scripts) {
        SCOPED_TRACE(script.name);
        // The test types are registered afresh for every script, including those that use none of
        // them, so all entries share one set of options.
        ScriptRunner::ExpectSame(script.text, script.entry, WithTestTypes());
    }
}

TEST_F(ScriptCallsDifferentialTest, TheVmRaisesTheExceptionsOfCallsAndCopies)
{
    // Comparing the two modes would also pass if both raised the wrong exception or none, so the
    // texts are pinned here for the compiled run.
    const struct
    {
        const char* name;
        const char* exception;
    } cases[] = {
        {"a failing factory among live handles", "no negative objects"},
        {"a copy from a null reference", "Null pointer access"},
        {"a registered function that raises", "registered failure"},
        {"a constructor that raises", "no negative x"},
        {"an unbound import", "Unbound function called"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Script& script : Scripts) {
            // Runs the one script whose name matches; the others are skipped.
            if (std::strcmp(script.name, c.name) == 0) {
                EXPECT_EQ(ScriptRunner::Run(script.text, script.entry, true, WithTestTypes()).exception, c.exception);
            }
        }
    }
}

TEST_F(ScriptCallsDifferentialTest, AGlobalWhoseConstructorRaisesFailsTheBuildTheSameWay)
{
    // The global's memory is freed by the compiled code as by the VM; the
    // leak checker of the sanitizer build would see it otherwise.
    const char* const script = "Counted@ c = Counted(1);\nVec3 v(-1, 0, 0);\nint g = 3;\n";
    // c is built before v raises, and g comes after it, so the text covers a finished global, a
    // failed one and a later one. The comparison includes the messages and the live count.
    const std::string interpreted = BuildWithTestTypes(script, false);
    EXPECT_EQ(BuildWithTestTypes(script, true), interpreted);
    // Guards against both builds failing alike for an unrelated reason, such as a syntax error.
    EXPECT_NE(interpreted.find("no negative x"), std::string::npos) << interpreted;
}

// Each of the 50 iterations makes a Box and then calls get and add, so the result is 0 + 1 + ... +
// 49 = 1225.
const char* const CallHeavy = R"(
    class Box { int v; Box(int v) { this.v = v; } int get() { return v; } }
    int add(int a, int b) { return a + b; }
    int main() {
        int r = 0;
        for (int i = 0; i < 50; ++i) {
            Box b(i);
            r = add(r, b.get());
        }
        return r;
    })";

TEST_F(ScriptCallsDifferentialTest, DirectCallsStayInCompiledCode)
{
    const ScriptOutcome compiled = ScriptRunner::ExpectSame(CallHeavy, "int main()");
    EXPECT_EQ(compiled.returned, "1225");
    // Zero means that even the return of main is not counted as an exit.
    EXPECT_EQ(compiled.exitsToVm, 0u);
}

TEST_F(ScriptCallsDifferentialTest, WithoutDirectCallsEveryReturnGoesToTheVm)
{
    RunOptions options;
    options.compilerFlags = asCJITCompiler::kCountExits | asCJITCompiler::kNoDirectCalls;
    // 50 iterations with four returns each, plus one for main, make 201.
    const ScriptOutcome compiled = ScriptRunner::ExpectSame(CallHeavy, "int main()", options);
    // Each RET is handed to the VM: per iteration the class's factory, its
    // constructor, get and add; then main.
    EXPECT_EQ(compiled.exitsToVm, 201u);
}

TEST_F(ScriptCallsDifferentialTest, CompiledCalleesAreEnteredDirectlyInEitherOrderOfCompilation)
{
    // Each of the two functions is compiled before the other calls it, or
    // after: both directions of the mutual recursion are entered directly, so
    // every level adds a native frame; the VM would run them flat.
    const char* const script = R"(
        int64 base = 0;
        int64 even(int n) { return n == 0 ? base - stackAddress() : odd(n - 1); }
        int64 odd(int n) { return even(n - 1); }
        int64 main() { base = stackAddress(); return even(200); })";
    // The two modes are run separately instead of through ExpectSame because their results must
    // differ: the script returns a distance on the native stack.
    const ScriptOutcome compiled = ScriptRunner::Run(script, "int64 main()", true, WithTestTypes());
    const ScriptOutcome interpreted = ScriptRunner::Run(script, "int64 main()", false, WithTestTypes());
    // Must hold before the conversions below, as std::stoll throws on text without a number.
    ASSERT_EQ(compiled.state, AngelScript::asEXECUTION_FINISHED);
    // even(200) goes down 200 levels to even(0). At 80 bytes or more per native frame the distance
    // is at least 16000, while the interpreted run has to stay below that.
    EXPECT_GE(std::stoll(compiled.returned), 200 * 80);
    EXPECT_LT(std::stoll(interpreted.returned), 200 * 80);
    EXPECT_EQ(compiled.exitsToVm, 0u);
}

// The order matters when the old and the new handle are the same object with a single reference:
// releasing first would destroy it before it is stored again.
TEST_F(ScriptCallsDifferentialTest, AHandleCopyAddsTheNewReferenceThenReleasesTheOldThenStores)
{
    const char* const script = R"(
        Counted@ a;
        int main() {
            @a = Counted(1);
            Counted@ b = Counted(2);
            @a = b;
            return a.get();
        })";
    std::string log;
    RunOptions options = WithTestTypes();
    // Replaces the setup from WithTestTypes, so the types are registered here as well. Logging
    // starts in the setup, before the script creates its first object.
    options.setup = [&log](asIScriptEngine* engine) {
        RegisterTestTypes(engine);
        Counted::log = &log;
    };
    const ScriptOutcome compiled = ScriptRunner::Run(script, "int main()", true, options);
    // Reset before log goes out of scope; a reference change in a later test would otherwise write
    // to a destroyed string.
    Counted::log = nullptr;
    EXPECT_EQ(compiled.returned, "2");
    // The assignment to the global: add-reference of object 2 before the
    // release of object 1.
    EXPECT_NE(log.find("addref 2; release 1; "), std::string::npos) << log;
}

TEST_F(ScriptCallsDifferentialTest, AnExceptionInADirectlyRecursiveCallEndsEveryLevel)
{
    // The deepest sum() calls a method on a null handle: the exception is
    // raised in the callee at the very call whose return point its caller
    // (the same function) waits for. The levels above must not run on.
    const char* const list = R"(
        class Node {
            Node@ next;
            int value;
            Node(int v, Node@ n) { value = v; @next = n; }
            int sum() { int below = next.sum(); reached += value; return value + below; }
        }
        int reached = 0;
        int after = 0;
        Node@ make() { return Node(1, Node(2, Node(3, Node(4, null)))); }
    )";
    const struct
    {
        const char* name;
        const char* main;
        // Empty for the case whose exception is not caught. In the caught cases the assignment to
        // r does not happen, so r keeps its starting value of -1 or 0.
        const char* returned;
    } cases[] = {
        {"uncaught", "int main() { int r = make().sum(); after = 1; return r; }", ""},
        {"caught", "int main() { int r = -1; try { r = make().sum(); } catch { after = 2; } return r; }", "-1"},
        {"caught, then called again",
         "int main() { int r = 0; for (int i = 0; i < 3; ++i) { try { r += make().sum(); } catch { ++after; } }\n"
         "return r; }",
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each main is appended to the shared declarations. The third one fails three times in a
        // row, so it also shows that compiled code can be entered again after an exception has
        // unwound it.
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(std::string(list) + c.main, "int main()");
        EXPECT_EQ(compiled.returned, c.returned);
        if (*c.returned == 0)
            EXPECT_EQ(compiled.exception, "Null pointer access");
        // No level added its value after the exception.
        EXPECT_EQ(compiled.globals[0], "reached = 0");
    }
}

// Runs `script`'s main on a thread with a 256 KiB stack.
ScriptOutcome RunOnSmallStack(const char* script, bool jit)
{
    // A thread function takes a single pointer, so input and result share one struct. It lives on
    // this function's stack, which is valid because the thread is joined before the function
    // returns.
    struct Job
    {
        const char* script;
        bool jit;
        ScriptOutcome outcome;
    } job{script, jit, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* j = static_cast<Job*>(argument);
            // Deeper than the engine's call-stack limit allows.
            RunOptions options;
            options.setup = [](AngelScript::asIScriptEngine* engine) {
                // Zero removes the engine's limit, which leaves the size of the native stack as
                // the bound that matters here.
                engine->SetEngineProperty(AngelScript::asEP_MAX_CALL_STACK_SIZE, 0);
            };
            j->outcome = ScriptRunner::Run(j->script, "int main()", j->jit, options);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(created, 0);
    // Without a started thread there is nothing to join; the outcome is then returned as it was
    // initialised, and the check above has already failed the test.
    if (created == 0)
        pthread_join(thread, nullptr);
    return job.outcome;
}

TEST_F(ScriptCallsDifferentialTest, DeepRecursionOnASmallStackGivesTheVmsResult)
{
    // Direct entries stop where the native stack runs short; the VM takes the
    // deeper levels. The VM's result is the depth itself: it is not run here,
    // as the 2.35.1 VM grows its call stack a frame at a time and takes
    // seconds for this depth (the compiled run pays that too).
    const char* const script = R"(
        int depth(int n) { return n == 0 ? 0 : 1 + depth(n - 1); }
        int main() { return depth(20000); })";
    // 256 KiB over 20000 levels leaves about 13 bytes for each, less than a return address and one
    // saved register take, so the levels cannot all be native frames.
    const ScriptOutcome compiled = RunOnSmallStack(script, true);
    EXPECT_EQ(compiled.state, AngelScript::asEXECUTION_FINISHED);
    // Every level adds 1 as it returns, so a level lost or repeated at the change between native
    // code and the VM would alter the sum.
    EXPECT_EQ(compiled.returned, "20000");
}

} // namespace
} // namespace jit::test
