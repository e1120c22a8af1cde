// Local handles the compiled code borrows from a global or from an element of
// an array of handles (no add-ref at the copy, no release at the FREE) end
// every run with the reference counts of the interpreted run: after exits on
// a failing index (caught or not), copies out of the borrowed handle, the
// element replaced while a local holds it, calls, a null source, and a line
// callback that replaces or resizes the source or suspends the script, which
// is then resumed in the middle of the handle's life.
#include <string>

#include "tests/script/jit/script_differential.h"

namespace jit::test {
namespace {

using namespace AngelScript;

asIScriptEngine* runningEngine = nullptr;
// What the line callbacks saw, in order.
std::string callbackLog;

void Remember(asIScriptEngine* engine)
{
    runningEngine = engine;
    callbackLog.clear();
}

asIScriptModule* Module()
{
    return runningEngine->GetModuleByIndex(0);
}

template <typename T>
T* Global(const char* name)
{
    asIScriptModule* module = Module();
    return static_cast<T*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName(name)));
}

// The reference count of every array a global holds or is, and of every
// array an array of handles holds, in declaration order.
std::string Counts()
{
    asIScriptModule* module = Module();
    std::string text;
    for (asUINT i = 0; i < module->GetGlobalVarCount(); ++i) {
        const char* name = nullptr;
        int typeId = 0;
        module->GetGlobalVar(i, &name, nullptr, &typeId);
        asITypeInfo* type = runningEngine->GetTypeInfoById(typeId);
        if (type == nullptr || std::string(type->GetName()) != "array")
            continue;
        void* address = module->GetAddressOfGlobalVar(i);
        auto* array = (typeId & asTYPEID_OBJHANDLE) != 0 ? *static_cast<CScriptArray**>(address)
                                                         : static_cast<CScriptArray*>(address);
        text += std::string(" ") + name + ":";
        if (array == nullptr) {
            text += "null";
            continue;
        }
        text += std::to_string(array->GetRefCount());
        if ((array->GetElementTypeId() & asTYPEID_OBJHANDLE) == 0)
            continue;
        for (asUINT e = 0; e < array->GetSize(); ++e) {
            auto* element = *static_cast<CScriptArray**>(array->At(e));
            text += element != nullptr ? "," + std::to_string(element->GetRefCount()) : ",null";
        }
    }
    return text;
}

// Two channels, as a block's: s from an array of handles, d from a global by
// value or a global handle, re-assigned on some branches; the inner loop
// indexes both inline, and BODY and AFTER add what each case needs.
const char* const ChannelsScript = R"(
    array<double> delay = {0.5, 1.5, 2.5, 3.5};
    array<double> other = {-1, -2, -3, -4};
    array<array<double>@> rows = {{1, 2, 3}, ROW1};
    array<double>@ maybe;
    array<double>@ kept;
    array<array<double>@> keptRows;
    int pass = 0;
    double total = 0;
    void swapRow(uint r) { @rows[r] = array<double> = {7, 8, 9}; }
    void main() {
        START
        for (uint ch = 0; ch < 2; ++ch) {
            array<double>@ s = rows[ch];
            array<double>@ d = maybe;
            if (d is null) @d = delay;
            if (ch == 1) @d = other;
            for (uint i = 0; i < 3; ++i) {
                pass = int(ch * 3 + i);
                double x = s[i];
                BODY
                d[i] = d[i] * 0.5 + x;
                total += x + d[i + 1];
            }
            total += s[0] + d[0];
        }
    })";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// On pass `at` (once): rows[0] gets a new array, delay a larger buffer, and
// the log what the counts are.
void ReplaceSource(asIScriptContext*, int* at)
{
    if (*Global<int>("pass") != *at)
        return;
    *at = -1;
    auto* rows = Global<CScriptArray>("rows");
    auto** slot = static_cast<CScriptArray**>(rows->At(0));
    CScriptArray* fresh = CScriptArray::Create((*slot)->GetArrayObjectType(), 3u);
    (*slot)->Release();
    *slot = fresh;
    Global<CScriptArray>("delay")->Resize(4096);
    callbackLog += "replaced:" + Counts();
}

// On pass `at` (once): the log gets the counts and the script is suspended.
void SuspendOnPass(asIScriptContext* context, int* at)
{
    if (*Global<int>("pass") != *at)
        return;
    *at = -1;
    callbackLog += "suspended:" + Counts();
    context->Suspend();
}

RunOptions Options()
{
    RunOptions options;
    options.setup = &Remember;
    options.probe = [] { return callbackLog + " after:" + Counts(); };
    return options;
}

TEST(BorrowedHandlesTest, CountsEndAsInterpretedWhateverEndsTheBorrow)
{
    struct Case
    {
        const char* name;
        const char* start;
        const char* row1;
        const char* body;
        int state;
    };
    const Case cases[] = {
        {"plain", "", "{4, 5, 6}", "", asEXECUTION_FINISHED},
        {"global handle", "@maybe = other;", "{4, 5, 6}", "", asEXECUTION_FINISHED},
        {"caught failing index", "", "{4, 5, 6}", "try { total += s[i + 1]; } catch { total += 100; }",
         asEXECUTION_FINISHED},
        {"failing index", "", "{4, 5, 6}", "if (pass == 4) total += d[i + 5];", asEXECUTION_EXCEPTION},
        {"null element", "", "null", "", asEXECUTION_EXCEPTION},
        {"null global handle", "", "{4, 5, 6}", "if (pass == 4) { @s = maybe; @d = maybe; break; }",
         asEXECUTION_EXCEPTION},
        {"copied out", "", "{4, 5, 6}", "if (i == 1) { @kept = s; keptRows.insertLast(d); }", asEXECUTION_FINISHED},
        {"copied out on one branch", "", "{4, 5, 6}", "if (pass == 4) @kept = d;", asEXECUTION_FINISHED},
        {"element replaced", "", "{4, 5, 6}", "if (i == 1) @rows[ch] = other;", asEXECUTION_FINISHED},
        {"only holder cleared", "@maybe = array<double> = {9, 8, 7, 6};", "{4, 5, 6}",
         "if (pass == 1) @maybe = null;", asEXECUTION_FINISHED},
        {"element replaced by a call", "", "{4, 5, 6}", "if (i == 0) swapRow(ch);", asEXECUTION_FINISHED},
        {"source emptied", "", "{4, 5, 6}", "if (pass == 1) { rows.resize(0); @maybe = null; }",
         asEXECUTION_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = Replace(
            Replace(Replace(ChannelsScript, "START", c.start), "ROW1", c.row1), "BODY", c.body);
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, c.state);
    }
}

// A row read from an array of handles that then goes (cleared, or freed at
// the end of its scope) while the row is still used.
const char* const OutlivedScript = R"(
    array<double> result(2);
    void main() {
        array<double>@ row;
        {
            array<array<double>@>@ grid = array<array<double>@> = {{1, 2, 3}, {4, 5}};
            @row = grid[ROW];
            END
        }
        result[0] = row[0] + row[1];
        result[1] = row[2];
    })";

TEST(BorrowedHandlesTest, ARowOutlivesTheArrayItWasTakenFrom)
{
    struct Case
    {
        const char* row;
        const char* end;
        int state;
    };
    const Case cases[] = {
        {"0", "@grid = null;", asEXECUTION_FINISHED},
        {"0", "", asEXECUTION_FINISHED},
        {"1", "", asEXECUTION_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.end);
        const std::string script = Replace(Replace(OutlivedScript, "ROW", c.row), "END", c.end);
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()", Options());
        EXPECT_EQ(compiled.state, c.state);
    }
}

// The channels script with `callback` as its line callback, acting on `pass`.
ScriptOutcome RunWithLineCallback(const asSFuncPtr& callback, int pass, int resumes)
{
    int at = pass;
    RunOptions options = Options();
    options.resumes = resumes;
    options.prepare = [&at, &callback, pass](asIScriptContext* context) {
        at = pass;
        context->SetLineCallback(callback, &at, asCALL_CDECL);
    };
    return ScriptRunner::ExpectSame(
        Replace(Replace(Replace(ChannelsScript, "START", ""), "ROW1", "{4, 5, 6}"), "BODY", ""), "void main()", options);
}

TEST(BorrowedHandlesTest, ALineCallbackSeesCountedHandlesAndMayReplaceTheirSource)
{
    for (int pass : {0, 1, 4}) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const ScriptOutcome compiled = RunWithLineCallback(asFUNCTION(ReplaceSource), pass, 0);
        EXPECT_EQ(compiled.state, asEXECUTION_FINISHED);
        EXPECT_NE(compiled.probed.find("replaced:"), std::string::npos);
    }
}

TEST(BorrowedHandlesTest, AScriptResumedWhileItHoldsHandlesReleasesThem)
{
    for (int pass : {1, 3, 5}) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const ScriptOutcome compiled = RunWithLineCallback(asFUNCTION(SuspendOnPass), pass, 1);
        EXPECT_EQ(compiled.state, asEXECUTION_FINISHED);
        EXPECT_NE(compiled.probed.find("suspended:"), std::string::npos);
    }
}

} // namespace
} // namespace jit::test
