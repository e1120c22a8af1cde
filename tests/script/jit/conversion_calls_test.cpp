// Compiled code calls registered functions without resetting the x87 unit
// first: every conversion and routine it runs on the way must leave the unit
// as the calling convention expects it (empty, default control word), and a
// registered function called right after each of them must receive its
// doubles exactly, as when interpreted.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/script/jit/script_differential.h"

namespace jit::test {
namespace {

struct Received
{
    int id;
    double value;
    double throughX87;
    uint16_t control;
    uint16_t tags;
};

std::vector<Received> s_received;

void Take(int id, double value)
{
    // The environment as the caller left it; storing it masks the
    // exceptions, so it is loaded back at once.
    struct
    {
        uint16_t control, reserved1, status, reserved2, tags, reserved3;
        uint32_t pointers[4];
    } environment;
    asm volatile("fnstenv %0" : "=m"(environment));
    asm volatile("fldenv %0" : : "m"(environment));
    // A value pushed on an x87 stack that someone left full comes back as
    // the indefinite NaN.
    volatile long double wide = value;
    const long double sum = wide + 0.0L;
    s_received.push_back({id, value, static_cast<double>(sum), environment.control, environment.tags});
}

std::string Describe(const std::vector<Received>& received)
{
    std::string text;
    for (const Received& r : received) {
        uint64_t bits = 0;
        std::memcpy(&bits, &r.value, sizeof bits);
        char line[96];
        std::snprintf(line, sizeof line, "%d: %.17g %016" PRIx64 "\n", r.id, r.value, bits);
        text += line;
    }
    return text;
}

// Each conversion the translator leaves to a routine or writes inline, and
// the routines of powers and remainders, each followed by a call.
const char* const Script = R"(
    float f = -1234.75f;
    float big = 2.0e9f;
    double d = -98765.4375;
    double huge = 9.0e18;
    int i = -7;
    uint u = 4294967295;
    int64 s = -9007199254740993;
    uint64 w = 18446744073709551615;
    void main() {
        take(1, double(int(f)));
        take(2, double(float(u)));
        take(3, double(uint(big)));
        take(4, double(int(d)));
        take(5, double(uint(-d)));
        take(6, double(u));
        take(7, double(int(s)));
        take(8, double(int64(u)));
        take(9, double(int64(i)));
        take(10, double(int64(f)));
        take(11, double(int64(d)));
        take(12, double(uint64(big)));
        take(13, double(uint64(huge)));
        take(14, double(float(s)));
        take(15, double(float(w)));
        take(16, double(s));
        take(17, double(w));
        take(18, double(float(i)));
        take(19, double(i));
        take(20, double(f));
        take(21, double(float(d)));
        take(22, d ** 3.0);
        take(23, d ** 3);
        take(24, d % 7.25);
        take(25, double(f % 2.5f));
        take(26, double(f ** 2.0f));
    }
)";

TEST(ConversionCallsTest, ARegisteredFunctionGetsExactDoublesAfterEveryConversion)
{
    RunOptions options;
    options.setup = [](AngelScript::asIScriptEngine* engine) {
        s_received.clear();
        EXPECT_GE(engine->RegisterGlobalFunction("void take(int, double)", asFUNCTION(Take),
                                                 AngelScript::asCALL_CDECL),
                  0);
    };
    options.probe = [] { return Describe(s_received); };
    const ScriptOutcome compiled = ScriptRunner::ExpectSame(Script, "void main()", options);
    EXPECT_EQ(compiled.exitsToVm, 0u);
    ASSERT_EQ(s_received.size(), 26u);
    for (const Received& r : s_received) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.tags, 0xFFFF) << "x87 registers left in use";
        EXPECT_EQ(r.control, 0x037F) << "x87 control word changed";
        EXPECT_EQ(std::memcmp(&r.throughX87, &r.value, sizeof r.value), 0);
    }
    // A few values checked outright, beyond agreeing with the interpreter.
    EXPECT_EQ(s_received[0].value, -1234.0);
    EXPECT_EQ(s_received[5].value, 4294967295.0);
    EXPECT_EQ(s_received[12].value, 9.0e18);
    EXPECT_EQ(s_received[15].value, -9007199254740992.0);
    EXPECT_EQ(s_received[16].value, 18446744073709551616.0);
}

} // namespace
} // namespace jit::test
