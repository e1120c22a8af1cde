// Values the compiled code keeps in registers (doubles, globals, across a
// loop's jump back) never outlive a change the VM would see: a registered
// function changing a global inside a loop, an exception on a chosen pass, a
// script function writing a global, nested loops left by break. Handles
// taken in such loops are released as interpreted.
#include <atomic>
#include <string>

#include "tests/script/jit/script_differential.h"

namespace jit::test {
namespace {

using namespace AngelScript;

// The module global `name` of the running script.
template <typename T>
T* Global(const char* name)
{
    asIScriptContext* context = asGetActiveContext();
    asIScriptModule* module = context->GetFunction()->GetModule();
    return static_cast<T*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName(name)));
}

// Changes the globals a loop reads: gain (double), offset (float), step (int).
void Retune()
{
    double* gain = Global<double>("gain");
    *gain = *gain * 3.0 + 0.25;
    *Global<float>("offset") += 1.5f;
    *Global<int>("step") += 7;
}

// Raises a script exception when `value` is 0.
int Check(int value)
{
    if (value == 0)
        asGetActiveContext()->SetException("checked zero");
    return value;
}

// A reference type that counts the objects alive.
class Counted
{
public:
    static std::atomic<int> live;
    explicit Counted(int value) : value(value) { ++live; }
    static Counted* Create(int value) { return new Counted(value); }
    void AddRef() { ++references; }
    void Release()
    {
        if (--references == 0) {
            --live;
            delete this;
        }
    }
    int Get() const { return value; }

private:
    int references = 1;
    int value;
};
std::atomic<int> Counted::live{0};

void Register(asIScriptEngine* engine)
{
    EXPECT_GE(engine->RegisterGlobalFunction("void retune()", asFUNCTION(Retune), asCALL_CDECL), 0);
    EXPECT_GE(engine->RegisterGlobalFunction("int check(int)", asFUNCTION(Check), asCALL_CDECL), 0);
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
}

RunOptions Options()
{
    RunOptions options;
    options.setup = &Register;
    options.probe = [] { return "live " + std::to_string(Counted::live.load()); };
    return options;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Globals read on every pass (and kept in registers where nothing in the
// loop can change them) change in a registered function called on some
// passes, in a script function, or in a nested loop's call.
const char* const GlobalsScript = R"(
    const double coefficient = 0.75;
    double gain = 1.5;
    float offset = 0.5f;
    int step = 1;
    double total = 0;
    array<double> trace(40);
    void bumpGain() { gain += 0.125; }
    void main() {
        double acc = 0;
        int k = 0;
        for (int i = 0; i < 12; ++i) {
            acc = acc * coefficient + gain * 2.0 - double(offset);
            trace[k++] = acc + gain;
            double before = gain * 0.5;
            retune();
            acc += gain - before;
            if (i % 4 == 1) retune();
            trace[k++] = gain * coefficient + acc;
            if (i % 5 == 2) bumpGain();
            k += step - step;
            acc += gain * coefficient;
            for (int j = 0; j < 3; ++j) {
                total += gain * double(j) + double(step);
                if (j == i % 3) retune();
                total -= gain;
            }
            trace[k++] = total;
        }
        gain += acc;
    })";

TEST(LoopRegistersTest, AGlobalChangedInsideALoopIsSeenOnTheNextPass)
{
    const ScriptOutcome compiled = ScriptRunner::ExpectSame(GlobalsScript, "void main()", Options());
    EXPECT_EQ(compiled.state, asEXECUTION_FINISHED);
}

// The same element taken twice in a straight run with its index changed in
// between by each form of integer write (++, +=, copy, product, ++ through
// the index's address, a read of an element), or its handle changed, and an
// index that runs past the end on the second access.
const char* const ElementsScript = R"(
    array<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    array<double> b(12);
    array<int> positions = {3, 1, 4, 1, 5, 9, 2, 6};
    double total = 0;
    void main() {
        array<double>@ h = a;
        array<double>@ g = b;
        for (int n = 0; n < 4; ++n) {
            int i = n;
            int j = n + 1;
            double x = h[i] + g[j];
            i++;
            x += h[i] * 0.5;
            i += 2;
            x += h[i];
            i = j;
            x += h[i];
            j = i * 2;
            g[j] = x;
            ++j;
            g[j] = x + h[i];
            i = j - 3;
            h[i] = g[j] + 0.25;
            if (++i == 100) i = 0;
            x += h[i];
            i = positions[n];
            x += h[i] - g[i];
            @g = h;
            x += g[i];
            g[i] = x;
            total += x + h[i];
            i = 11 - n;
            x = h[i];
            i += n * 2;
            h[i] = x;
        }
    })";

TEST(LoopRegistersTest, AnElementTakenAgainFollowsItsIndexAndHandle)
{
    const ScriptOutcome compiled = ScriptRunner::ExpectSame(ElementsScript, "void main()", Options());
    // The last pass writes past the end.
    EXPECT_EQ(compiled.state, asEXECUTION_EXCEPTION);
}

// The body faults on pass K: a read past an array's end, a null handle, an
// integer division by zero, a registered function's exception, inside a
// nested loop left by break on other passes. Everything written before the
// fault stays, nothing after it, and `pass` is the index of the faulting
// pass.
const char* const FaultScript = R"(
    const double scale = 0.5;
    int pass = -1;
    int inner = -1;
    double total = 0;
    double last = 0;
    double weight = 1.25;
    array<double> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    array<double> results(10);
    void main() {
        array<double> shortArray(K);
        array<double>@ handle = data;
        for (int i = 0; i < 10; ++i) {
            pass = i;
            double x = data[i] * scale + total;
            total = x * weight - last;
            FAULT;
            results[i] = total;
            for (int j = 0; j < 10; ++j) {
                inner = j;
                last += double(j) * scale;
                if (j == i) break;
            }
            last = last * scale + x;
        }
    })";

TEST(LoopRegistersTest, AnExceptionOnAChosenPassLeavesWhatTheVmLeaves)
{
    const char* const faults[] = {
        "shortArray[i] = total",
        "if (i == K) @handle = null; total += handle[i]",
        "total += double(10 / (i - K))",
        "total += double(check(i - K))",
        "for (int j = 0; j < 10; ++j) { if (j == 3) break; if (i == K && j == 2) total += shortArray[K + 1]; }",
    };
    for (const char* fault : faults) {
        for (int k : {0, 1, 4, 9}) {
            SCOPED_TRACE(std::string(fault) + ", K = " + std::to_string(k));
            const std::string script =
                Replace(Replace(FaultScript, "FAULT", fault), "K", std::to_string(k));
            const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
            EXPECT_EQ(compiled.state, asEXECUTION_EXCEPTION);
        }
    }
}

// Doubles written just before an element access that fails, read again in
// the catch: the frame has them, though the compiled code had not stored
// them yet when the access failed.
const char* const CaughtScript = R"(
    double seenX = 0;
    double seenY = 0;
    double seenZ = 0;
    void main() {
        array<double> d(N);
        array<double> source = {0.5, 1.5, 2.5};
        double x = 1;
        double y = 2;
        double z = 3;
        try {
            for (int i = 0; i < 20; ++i) {
                x = x * 1.5 + source[i % 3];
                y = x - y * 0.25;
                z = y;
                d[i] = y + z;
                z = x * y;
                x = z - 1.0;
            }
        } catch {
            seenX = x;
            seenY = y;
            seenZ = z;
        }
    })";

TEST(LoopRegistersTest, AFailedElementAccessLeavesTheDoublesWrittenBeforeIt)
{
    for (int n : {0, 1, 7}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const std::string script = Replace(CaughtScript, "N", std::to_string(n));
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, asEXECUTION_FINISHED);
        EXPECT_NE(compiled.globals[0], "seenX = 0.000000 0x0");
    }
}

// Handles taken in loops (element handles copied to variables, temporaries
// around element accesses of global arrays, handles kept in globals) and
// loops left by an exception: every object goes when its interpreted twin
// does.
const char* const HandlesScript = R"(
    array<Counted@> items(6);
    array<double> samples(6);
    Counted@ kept;
    int sum = 0;
    void main() {
        for (int i = 0; i < 6; ++i) { @items[i] = Counted(i + 1); samples[i] = i * 0.5; }
        for (int round = 0; round < 3; ++round) {
            for (uint i = 0; i < items.length(); ++i) {
                Counted@ c = items[i];
                array<Counted@>@ all = items;
                sum += c.get() + all[i].get();
                samples[i] = samples[i] * 2.0 + double(c.get());
                if (int(i) == round) @kept = items[i];
                if (round == 2 && int(i) == K) sum += check(0);
                if (int(i) == round + 1) @items[i] = Counted(100 + round);
            }
        }
    })";

TEST(LoopRegistersTest, HandlesInLoopsAndTheirExitsAreReleasedAsInterpreted)
{
    for (int k : {-1, 0, 3, 5}) {
        SCOPED_TRACE("K = " + std::to_string(k));
        const std::string script = Replace(HandlesScript, "K", std::to_string(k));
        const int liveBefore = Counted::live.load();
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, k < 0 ? asEXECUTION_FINISHED : asEXECUTION_EXCEPTION);
        EXPECT_EQ(Counted::live.load(), liveBefore);
    }
}

} // namespace
} // namespace jit::test
