// Values the compiled code keeps in registers (doubles, globals, across a
// loop's jump back) never outlive a change the VM would see: a registered
// function changing a global inside a loop, an exception on a chosen pass, a
// script function writing a global, nested loops left by break. Handles
// taken in such loops are released as interpreted.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "tests/script/jit/clobber_xmm.h"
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

// Raises a script exception when `value` is 0 (and leaves the xmm registers
// changed).
int Check(int value)
{
    ClobberXmm();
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

// Loops that index arrays through local handles, whose buffers the compiled
// code keeps in registers through the loop: entered by the jump to the
// condition, by falling in (do-while), from an outer loop, and by the VM
// after a caught exception; left by break, by continue's jump and by the
// condition; with a third array beyond the registers, a null handle, a
// handle taken before an inner loop, a function's handle parameter, an
// index that runs past the end on pass K (read and write), and an element
// written through one handle and read through another of the same array;
// arrays of doubles, ints, floats and bytes.
const char* const BufferLoopsScript = R"(
    array<double> left(16);
    array<double> right(16);
    array<double> third = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    array<int> counts = {5, 3, 8, 1};
    array<int> ints = {9, -3, 7, 100, -50, 6, 2, 8, 11, -1, 0, 4, 5, 13, 21, 34};
    array<float> floats(16);
    array<int8> bytes(16);
    double total = 0;
    int position = 0;
    int caught = 0;
    double fill(array<double>@ a, int n, double v) {
        double sum = 0;
        for (int i = 0; i < n; ++i) { a[i] = v * double(i); sum += a[i]; }
        return sum;
    }
    void main() {
        array<double>@ s = left;
        array<double>@ d = right;
        array<double>@ t = third;
        array<double>@ none;
        array<double> local(6);
        for (int i = 0; i < 16; ++i) left[i] = double(i) * 0.5 - 2.0;
        int p = 3;
        for (uint i = 0; i < 16; ++i) {
            double x = s[i] * 0.75;
            double delayed = d[p];
            s[i] = x + delayed;
            d[p] = x + delayed * 0.5 + t[i];
            if (++p == 16) p = 0;
        }
        int k = 0;
        do {
            local[k % 6] += d[k] - s[k];
            k += 1;
        } while (k < INDEX);
        for (int round = 0; round < 4; ++round) {
            int n = counts[round];
            array<double>@ r = round % 2 == 0 ? s : d;
            for (int j = 0; j < 16; ++j) {
                if (j == n) break;
                if (j == 2) continue;
                r[j] = r[j] * 1.5 + s[j + round];
                total += r[j];
            }
            for (int j = 0; j < 3; ++j) {
                try {
                    total += d[j * CATCH];
                } catch {
                    caught += 1;
                }
                total += s[j];
            }
        }
        total += fill(local, 6, 0.25) + fill(s, 8, total);
        int w = 0;
        while (w < 16) {
            s[w] = d[w];
            d[w] = 2.0;
            total += s[w] + d[w];
            w += 2;
        }
        for (int i = 0; i < 4; ++i) {
            if (i == NULLPASS) total += none[i];
            total += s[i];
        }
        array<int>@ ih = ints;
        array<float>@ fh = floats;
        array<int8>@ bh = bytes;
        for (int i = 0; i < 16; ++i) {
            fh[i] = float(ih[i]) * 0.5f;
            ih[i] += i;
            bh[15 - i] = int8(ih[i] % 100);
            fh[i] += float(bh[i]);
        }
        position = p + k;
        for (int i = 0; i < 20; ++i) {
            d[i] = s[i] * 0.5;
            total += d[i];
        }
    })";

TEST(LoopRegistersTest, ArrayBuffersKeptThroughALoopFollowEveryWayInAndOut)
{
    struct Case
    {
        int index;    // the do-while's last index + 1 (past 16: reads past the end)
        int caught;   // multiplier of j in the caught read (past 7: the read fails)
        int nullPass; // the pass that reads a null handle (-1: none)
    };
    const Case cases[] = {
        {16, 1, -1}, // to the last loop, which writes past the end
        {17, 1, -1}, // the do-while reads past the end
        {6, 9, -1},  // reads caught inside a loop on every round
        {6, 1, 0},   // a null handle on the first pass
        {6, 1, 3},   // a null handle on the last pass
    };
    for (const Case& c : cases) {
        const std::string script =
            Replace(Replace(Replace(BufferLoopsScript, "NULLPASS", std::to_string(c.nullPass)), "CATCH",
                            std::to_string(c.caught)),
                    "INDEX", std::to_string(c.index));
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.caught) + " " + std::to_string(c.nullPass));
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, asEXECUTION_EXCEPTION);
    }
}

// Handles taken from an array of array handles (through a local handle to
// it, from a global one, replacing a handle that held the last reference to
// its array), with an index past the end on row R or a null array of rows:
// the compiled code takes no temporary reference to the outer array while
// it indexes it, and ends with the same counts.
const char* const RowsScript = R"(
    array<array<double>@> grid = {{1, 2}, {3, 4, 5}, {6}};
    array<array<double>@>@ missing;
    double total = 0;
    int rows = 0;
    void main() {
        array<array<double>@>@ all = grid;
        array<double>@ kept = array<double> = {7, 8};
        for (uint r = 0; r < 4; ++r) {
            rows = int(r);
            array<double>@ row = all[r % 3];
            array<double>@ again = grid[int(r) == R ? 3 : int(r % 3)];
            total += row[0] + again[again.length() - 1];
            @kept = grid[(r + 1) % 3];
            @row = MISSING[r % 3];
            total += row[0] + kept[0];
        }
    })";

TEST(LoopRegistersTest, ARowTakenFromAnArrayOfArraysNeedsNoTemporaryReference)
{
    struct Case
    {
        int row;
        const char* rows;
        int state;
    };
    const Case cases[] = {
        {-1, "all", asEXECUTION_FINISHED},
        {0, "all", asEXECUTION_EXCEPTION},
        {2, "grid", asEXECUTION_EXCEPTION},
        {-1, "missing", asEXECUTION_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.rows);
        const std::string script =
            Replace(Replace(RowsScript, "MISSING", c.rows), " R ", " " + std::to_string(c.row) + " ");
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, c.state);
    }
}

// A line callback (which SUSPEND calls at every loop's head) that resizes the
// array a loop indexes through a local handle, on a chosen pass: the loop
// goes on with the new buffer and its new length (a shorter one fails on the
// pass that reads past its end).
const char* const ResizedScript = R"(
    array<double> values(64);
    int pass = 0;
    double total = 0;
    void main() {
        array<double>@ v = values;
        for (int i = 0; i < 64; ++i) {
            pass = i;
            v[i] = double(i) * 0.5;
            total += v[i] + v[63 - i];
        }
    })";

void ResizeOnPass(asIScriptContext* context, int* resizeAt)
{
    asIScriptModule* module = context->GetFunction()->GetModule();
    const int pass = *static_cast<int*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("pass")));
    auto* values =
        static_cast<CScriptArray*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("values")));
    if (pass == *resizeAt && values->GetSize() == 64)
        values->Resize(pass % 2 == 0 ? 4096 : 40);
}

TEST(LoopRegistersTest, AnArrayResizedByTheLineCallbackIsIndexedAfresh)
{
    for (int resizeAt : {2, 20, 45}) {
        SCOPED_TRACE("resized on pass " + std::to_string(resizeAt));
        RunOptions options = Options();
        options.compilerFlags = asCJITCompiler::kCountExits;
        options.prepare = [&resizeAt](asIScriptContext* context) {
            context->SetLineCallback(asFUNCTION(ResizeOnPass), &resizeAt, asCALL_CDECL);
        };
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(ResizedScript, "void main()", options);
        EXPECT_EQ(compiled.state, resizeAt % 2 == 1 ? asEXECUTION_EXCEPTION : asEXECUTION_FINISHED);
    }
}

// Doubles a loop carries from pass to pass (a filter's state), its index and
// a wrapping position, which the compiled code keeps unstored through the
// passes: after every way out of the loop (its condition, break, an
// exception caught around the loop or inside its body, a failing index, an
// exception that ends the script, a suspension on a chosen pass, from which
// the VM comes back in at a JitEntry) and in the line callback that runs at
// the head of every pass, the frame holds what the VM's does. (Where the
// script has ended, the frame's doubles that nothing reads any more need
// not be current: only the loops' heads are looked at.)
const std::string CarriedScript = R"(
    array<double> source(40);
    double ox1 = 0;
    double ox2 = 0;
    double oy1 = 0;
    double oy2 = 0;
    int oi = -1;
    int op = -1;
    int caught = 0;
    double total = 0;
    void main() {
        for (int k = 0; k < 40; ++k) source[k] = double(k % 7) * 0.375 - 1.0;
        source.resize(SIZE);
        array<double>@ s = source;
        double x1 = 0.25;
        double x2 = -0.5;
        double y1 = 0.125;
        double y2 = 1.0;
        int p = 3;
        uint i = 0;
        OUTER {
            TRY {
                for (i = 0; i < 40; ++i) {
                    double x = s[i];
                    double y = 0.3 * x + 0.2 * x1 - 0.1 * x2 + 0.05 * y1 - 0.02 * y2;
                    x2 = x1;
                    x1 = x;
                    y2 = y1;
                    y1 = y;
                    if (++p == 7) p = 0;
                    BODY
                }
            } CATCH
            x1 += 0.0625;
        }
        ox1 = x1;
        ox2 = x2;
        oy1 = y1;
        oy2 = y2;
        oi = int(i);
        op = p;
    })";

// The loop's carried variables as the frame of the innermost script
// function holds them (those in scope), while the script runs.
std::string CarriedVariables(asIScriptContext* context)
{
    ClobberXmm();
    if (context->GetCallstackSize() == 0 || context->GetState() == asEXECUTION_FINISHED)
        return "";
    std::string text;
    for (int n = 0; n < context->GetVarCount(); ++n) {
        const std::string name = context->GetVarName(static_cast<asUINT>(n));
        if (!context->IsVarInScope(static_cast<asUINT>(n)))
            continue;
        const void* address = context->GetAddressOfVar(static_cast<asUINT>(n));
        if (name == "x1" || name == "x2" || name == "y1" || name == "y2") {
            uint64_t bits = 0;
            std::memcpy(&bits, address, sizeof bits);
            text += name + "=" + std::to_string(bits) + " ";
        } else if (name == "i" || name == "p") {
            int32_t value = 0;
            std::memcpy(&value, address, sizeof value);
            text += name + "=" + std::to_string(value) + " ";
        }
    }
    return text;
}

// What the line callback saw on every call at a loop's head (the script's
// lines `heads`) while the script runs, and on which pass it suspends the
// script (-1: never).
struct CarriedLog
{
    std::string seen;
    int suspendOn = -1;
    bool suspended = false;
    std::vector<int> heads;
};

void LogCarried(asIScriptContext* context, CarriedLog* log)
{
    // Not the call on the way out of Execute.
    if (context->GetState() != asEXECUTION_ACTIVE ||
        std::find(log->heads.begin(), log->heads.end(), context->GetLineNumber()) == log->heads.end())
        return;
    const std::string now = CarriedVariables(context);
    log->seen += now + "\n";
    if (!log->suspended && now.find(" i=" + std::to_string(log->suspendOn) + " ") != std::string::npos) {
        log->suspended = true;
        context->Suspend();
    }
}

TEST(LoopRegistersTest, CarriedValuesAreInTheFrameAfterEveryWayOutOfTheLoop)
{
    struct Case
    {
        const char* name;
        const char* body;
        int size;      // elements of the source (below 40: the read past the end fails)
        bool outer;    // the loop inside another one
        bool around;   // a try around the loop, whose catch changes y2
        bool logged;   // the line callback logs the carried values on every pass
        int suspendOn; // the pass on which the line callback suspends (-1: none)
        int state;
    };
    const Case cases[] = {
        {"condition", "", 40, false, false, false, -1, asEXECUTION_FINISHED},
        {"break", "if (i == 13) break;", 40, false, false, false, -1, asEXECUTION_FINISHED},
        {"break in an outer loop", "if (i == 13 + round) break;", 40, true, false, false, -1, asEXECUTION_FINISHED},
        {"exception caught around the loop", "if (i == 21) total += double(check(0));", 40, false, true, false, -1,
         asEXECUTION_FINISHED},
        {"exception caught in the body", "try { if (i % 9 == 4) total += double(check(0)); } catch { y1 += 0.5; }",
         40, true, false, false, -1, asEXECUTION_FINISHED},
        {"failing index caught", "", 17, true, true, false, -1, asEXECUTION_FINISHED},
        {"failing index", "", 23, false, false, false, -1, asEXECUTION_EXCEPTION},
        {"uncaught exception", "if (i == 30) total += double(check(0));", 40, false, false, false, -1,
         asEXECUTION_EXCEPTION},
        // No call in the body: the index stays in a register through the
        // passes, and these ways out must leave it in its slot.
        {"division by zero caught around the loop", "if (i == 21) total += double(7 / (p - p));", 40, true, true,
         false, -1, asEXECUTION_FINISHED},
        {"division by zero", "if (i == 26) total += double(7 / (p - p));", 40, false, false, false, -1,
         asEXECUTION_EXCEPTION},
        {"division by zero logged", "if (i == 26) total += double(7 / (p - p));", 40, false, false, true, -1,
         asEXECUTION_EXCEPTION},
        {"break logged", "if (i == 13) break;", 40, true, false, true, -1, asEXECUTION_FINISHED},
        {"suspended and broken off", "if (i == 15) break;", 40, true, false, true, 9, asEXECUTION_FINISHED},
        {"failing index logged", "", 23, true, true, true, -1, asEXECUTION_FINISHED},
        {"line callback", "if (i == 13 + round) break;", 40, true, false, true, -1, asEXECUTION_FINISHED},
        {"suspended", "", 40, false, false, true, 11, asEXECUTION_FINISHED},
        {"suspended in an outer loop", "if (i == 25) break;", 30, true, true, true, 22, asEXECUTION_FINISHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Replace(CarriedScript, "BODY", c.body);
        script = Replace(script, "SIZE", std::to_string(c.size));
        script = Replace(script, "OUTER", c.outer ? "for (int round = 0; round < 3; ++round)" : "int round = 0;");
        script = Replace(script, "TRY", c.around ? "try" : "");
        script = Replace(script, "CATCH", c.around ? "catch { caught += 1; y2 += 0.5; }" : "");
        // The lines of the two loops' heads.
        std::vector<int> heads;
        for (const char* head : {"OUTER", "for (i = 0;"}) {
            const size_t at = CarriedScript.find(head);
            heads.push_back(1 + static_cast<int>(std::count(CarriedScript.begin(), CarriedScript.begin() + at, '\n')));
        }
        CarriedLog log;
        RunOptions options = Options();
        if (c.logged) {
            options.prepare = [&log, &c, &heads](asIScriptContext* context) {
                log = CarriedLog{};
                log.suspendOn = c.suspendOn;
                log.heads = heads;
                context->SetLineCallback(asFUNCTION(LogCarried), &log, asCALL_CDECL);
            };
            options.probe = [&log] { return log.seen; };
        }
        options.inspect = &CarriedVariables;
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", options);
        EXPECT_EQ(compiled.state, c.state);
        EXPECT_EQ(log.suspended, c.suspendOn >= 0);
    }
}

} // namespace
} // namespace jit::test
