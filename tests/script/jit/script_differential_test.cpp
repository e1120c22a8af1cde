// Scripts run interpreted and compiled agree in everything they show.
#include <cstdlib>

#include "tests/script/jit/script_differential.h"
#include "tests/script/jit/script_generator.h"

namespace jit::test {
namespace {

// Runs scripts through ScriptRunner interpreted and compiled, with the interpreter as the
// reference wherever no fixed value is given. The sources come from a table of whole programs,
// from a seeded generator, and from short bodies that a test wraps in a main function. Many
// scripts keep results in globals, because the harness compares those too and they show how far a
// failing script got. Some tests also look at the count of exits to the VM, since compiled code
// that handed its work back would still agree. The last test checks the harness itself.
struct Script
{
    // Labels the trace; the comparisons sit in the shared harness and would not tell the programs
    // apart.
    const char* name;
    // A full declaration with its return type, such as double main(), because the runner looks it
    // up with GetFunctionByDecl and reports a failure when nothing matches.
    const char* entry;
    const char* text;
};

// The table holds no expected results, so a new program needs none. A program may end in an
// uncaught exception; the globals then show the last store. In the division entry divide(7, 2)
// gives 3, then divide(3, 0) sets g to 3 before its division raises. In the entry that throws and
// catches, fail(0) recurses to n = 3 and throws, which is caught, as is 10 / 0. The final fail(1)
// is not caught, so trace is compared as a global and no value is returned.
const Script Scripts[] = {
    {"integer loops", "int main()", R"(
        int calls = 0;
        int step(int x) { ++calls; return x % 3 == 0 ? x / 3 : x * 2 + 1; }
        int main() {
            int total = 0;
            for (int i = 0; i < 200; ++i) {
                int x = i;
                while (x > 1 && x < 100000) x = step(x);
                total += x - i;
                if (total > 50000) total -= 50000;
            }
            return total;
        })"},
    {"recursion", "int main()", R"(
        int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
        int depth(int n) { return n == 0 ? 0 : 1 + depth(n - 1); }
        int main() { return fib(18) + depth(5000); })"},
    {"floating point", "double main()", R"(
        float f = 0;
        double d = 0;
        double main() {
            for (int i = 1; i <= 100; ++i) {
                f += 1.0f / float(i);
                d += sqrt(double(i)) * sin(i * 0.1) / (1.0 + d * d);
            }
            float g = f * 3.5f - 2.25f;
            d += g;
            return d / 3.0 + fraction(-2.75) + floor(d) + pow(1.0001, 10000.0);
        })"},
    {"64-bit and unsigned", "int64 main()", R"(
        uint64 u = 1;
        int64 s = -1;
        uint32 small = 0;
        int8 i8 = 0;
        uint16 u16 = 0;
        int64 main() {
            for (int i = 0; i < 70; ++i) { u = u * 3 + uint64(i); s = s * 7 - i; }
            small = uint32(u >> 17) ^ 0xDEADBEEF;
            i8 = int8(small);
            u16 = uint16(s);
            uint x = 4000000000;
            x += 500000000;
            return s / 3 + int64(u % 1000) + int64(x) + (s >> 5) + int64(u >>> 3);
        })"},
    {"strings", "string main()", R"(
        string built;
        string main() {
            string s = "start";
            for (int i = 0; i < 20; ++i) {
                s += "" + (i * i);
                if (s.length() > 40) s = s.substr(s.length() - 20);
            }
            built = s + "|" + (s.findFirst("1") >= 0 ? "has one" : "no one") + "|" + s;
            string a = "abc", b = "abd";
            return built + (a < b ? "<" : ">=") + 3.25;
        })"},
    {"arrays", "int main()", R"(
        array<int> numbers;
        array<string> words = {"pear", "apple", "fig"};
        array<array<double>> grid;
        int main() {
            for (int i = 0; i < 30; ++i) numbers.insertLast((i * 37) % 11);
            numbers.sortAsc();
            words.sortDesc();
            grid.resize(3);
            for (uint r = 0; r < grid.length(); ++r)
                for (int c = 0; c < 4; ++c) grid[r].insertLast(r * 1.5 + c);
            numbers.removeAt(2);
            int sum = 0;
            for (uint i = 0; i < numbers.length(); ++i) sum += numbers[i] * int(i);
            return sum + numbers.find(7);
        })"},
    {"classes, interfaces and handles", "int main()", R"(
        interface Shape { double area(); }
        class Rect : Shape {
            double w, h;
            Rect(double w, double h) { this.w = w; this.h = h; }
            double area() { return w * h; }
        }
        class Square : Rect {
            Square(double s) { super(s, s); }
            double area() override { return Rect::area() + 0.5; }
        }
        class Node { int value; Node@ next; }
        Shape@ last;
        Node@ list;
        int main() {
            array<Shape@> shapes = {Rect(2, 3), Square(4), null};
            double total = 0;
            for (uint i = 0; i < shapes.length(); ++i) {
                if (shapes[i] is null) continue;
                total += shapes[i].area();
                @last = shapes[i];
            }
            for (int i = 0; i < 5; ++i) { Node n; n.value = i; @n.next = list; @list = n; }
            Rect@ r = cast<Rect>(last);
            Square@ s = cast<Square>(shapes[0]);
            return int(total * 10) + (r is null ? 0 : 1) + (s is null ? 100 : 0) + list.next.value;
        })"},
    {"switch and logic", "int main()", R"(
        bool flag = false;
        int main() {
            int r = 0;
            for (int i = -2; i < 12; ++i) {
                switch (i) {
                case 0: r += 1; break;
                case 1: case 2: r += 10;
                case 3: r += 100; break;
                case 7: r -= 3; break;
                case 10: r *= 2; break;
                default: r += i;
                }
                bool a = i % 2 == 0, b = i > 4;
                if ((a && !b) || (b ^^ flag)) flag = !flag;
                r += a != b ? 1 : 0;
            }
            return r + (flag ? 1000 : 0);
        })"},
    {"function handles", "int main()", R"(
        funcdef int Op(int, int);
        int add(int a, int b) { return a + b; }
        int mul(int a, int b) { return a * b; }
        class Acc { int base = 7; int plus(int a, int b) { return base + a + b; } }
        int apply(Op@ op, int a, int b) { return op(a, b); }
        int main() {
            Acc acc;
            array<Op@> ops = {add, mul, Op(acc.plus)};
            int r = 1;
            for (uint i = 0; i < ops.length(); ++i) r = apply(ops[i], r, int(i) + 2);
            return r;
        })"},
    {"many arguments", "double main()", R"(
        double mix(int a, double b, int8 c, float d, int64 e, uint f, bool g, double h, int i, float j, string k) {
            return a + b + c + d + e + f + (g ? 1 : 0) + h + i + j + k.length();
        }
        double main() { return mix(1, 2.5, -3, 4.25f, 5000000000, 6, true, 7.125, -8, 9.5f, "ten"); })"},
    {"dictionary and any", "int main()", R"(
        dictionary d;
        int main() {
            d["one"] = 1;
            d["pi"] = 3.14;
            d["name"] = "orrin";
            any a;
            a.store(42);
            int v = 0;
            a.retrieve(v);
            int one = int(d["one"]);
            return v + one + (d.exists("pi") ? 10 : 0) + int(d.getKeys().length());
        })"},
    {"division by zero", "int main()", R"(
        int g = 5;
        int divide(int a, int b) {
            g = a;
            return a / b;
        }
        int main() { int x = divide(7, 2); return divide(x, x - 3); })"},
    {"null handle", "int main()", R"(
        class C { int v; }
        C@ c;
        int touched = 0;
        int main() {
            touched = 1;
            return c.v;
        })"},
    {"index out of range", "int main()", R"(
        array<int> a = {1, 2, 3};
        int main() {
            int s = 0;
            for (int i = 0; i < 5; ++i)
                s += a[i];
            return s;
        })"},
    {"thrown and caught", "string main()", R"(
        string trace;
        void fail(int n) { if (n > 2) throw("too deep " + n); fail(n + 1); }
        string main() {
            try { fail(0); } catch { trace = getExceptionInfo(); }
            try { int z = 0; trace += " " + (10 / z); } catch { trace += "|" + getExceptionInfo(); }
            fail(1);
            return trace;
        })"},
    {"enums and constants", "int main()", R"(
        enum Colour { Red = 1, Green = 4, Blue = 16 }
        const int limit = 12;
        Colour last = Red;
        int main() {
            int mask = 0;
            for (int i = 0; i < limit; ++i) {
                Colour c = i % 3 == 0 ? Red : (i % 3 == 1 ? Green : Blue);
                mask |= c;
                last = c;
            }
            return mask;
        })"},
    {"doubles through array elements", "double main()", R"(
        array<double> line(7);
        array<double> taps = {0.5, -0.25, 0.125};
        double acc = 0;
        double main() {
            double a = 0.75, b = -1.5;
            uint p = 0;
            for (uint i = 0; i < 300; ++i) {
                double x = a * b + acc;
                line[p] = x;
                double y = x - b * taps[i % 3];
                line[(p + 3) % 7] = y * a;
                acc = line[p] * 0.25 + y - line[(p + 1) % 7];
                b = acc - a / (1.0 + x * x);
                double c = b;
                c *= 0.5;
                a = c + a * 0.5;
                // The index changed between two accesses by instructions
                // that keep the cache.
                array<double>@ l = line;
                uint k = i % 4;
                double w = l[k];
                l[k] = w * 0.5 + y;
                k++;
                w += l[k] * 0.5;
                k += 2;
                w -= l[k] * 0.25;
                k = 1;
                w += l[k] * 0.125;
                uint m = p;
                k = m;
                w -= l[k] * 0.0625;
                acc += w * 0.001;
                // The same variables naming another element, or another
                // array, between two accesses.
                uint q = i % 3;
                array<double>@ h = line;
                h[q] = h[q] * 0.5 + x;
                q = (q + 1) % 3;
                acc += h[q] * 0.125;
                @h = taps;
                acc -= h[q] * 0.0625;
                if (++p == 7) p = 0;
            }
            double sum = 0;
            for (uint i = 0; i < line.length(); ++i) sum += line[i];
            return acc + b + sum;
        })"},
    // Doubles written before a switch that only cases after the first read
    // (each pass writes them afresh).
    {"doubles read by a later case", "double main()", R"(
        double main() {
            double z = 2.0, total = 0;
            for (int i = 0; i < 40; ++i) {
                double x = double(i) * 0.75 + 0.5;
                double y = x * 0.125 - 1.0;
                switch (i % 7) {
                case 0: total += 1.5; break;
                case 1: total += x; break;
                case 2: total -= y * 0.5; break;
                case 3: total += x * y; break;
                case 4: total *= 0.5; break;
                case 5: total -= x; break;
                default: total += z; z = z * 1.25 - total * 0.01; break;
                }
            }
            return total + z;
        })"},
};

TEST(ScriptDifferentialTest, EveryScriptRunsTheSameInterpretedAndCompiled)
{
    for (const Script& script : Scripts) {
        SCOPED_TRACE(script.name);
        // The outcome can be dropped: ExpectSame reports each difference itself and also fails
        // when the entry function got no code.
        ScriptRunner::ExpectSame(script.text, script.entry);
    }
}

// Generated modules: a few thousand calls per run; ORRIN_JIT_DIFFERENTIAL_ROUNDS
// asks for more modules (other seeds) in a longer run.
TEST(ScriptDifferentialTest, GeneratedFunctionsRunTheSameInterpretedAndCompiled)
{
    int rounds = 4;
    // Text that is not a number gives 0 from atoi, and a count below 1 is raised to 1, so at least
    // one module runs.
    if (const char* text = std::getenv("ORRIN_JIT_DIFFERENTIAL_ROUNDS"))
        rounds = std::max(1, std::atoi(text));
    for (int round = 0; round < rounds; ++round) {
        // The seed depends on the round number alone, so a longer run starts with the same seeds
        // as the default one, the base plus 0 to 3.
        const uint32_t seed = 20261213u + static_cast<uint32_t>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string script = ScriptGenerator(seed).Module(60, 12);
        // main returns void, so a generated module shows its results through globals, messages and
        // the way it ends.
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()");
        // Two runs that stop at the same exception would agree with the rest of the module
        // untested, so it must also run to its end.
        ASSERT_EQ(compiled.state, AngelScript::asEXECUTION_FINISHED);
        // ExpectSame uses non-fatal expectations and returns after a mismatch, so the failure has
        // to be asked for here. The script is printed because it is built in memory, and the
        // return ends the test at the first module that differs.
        if (::testing::Test::HasFailure()) {
            std::printf("%s\n", script.c_str());
            return;
        }
    }
}

TEST(ScriptDifferentialTest, LoopsOfArithmeticComparisonsAndSwitchesStayInCompiledCode)
{
    // The same loops run 10 and 1000 times leave the compiled code equally
    // often: no iteration hands anything to the VM.
    const char* const script = R"(
        double acc = 0;
        int64 wide = 1;
        int main(int n) {
            int r = 0;
            float f = 0.5f;
            for (int i = 0; i < n; ++i) {
                switch (i % 6) {
                case 0: r += i * 3; break;
                case 1: r ^= i << 2; break;
                case 3: r -= i / 3 + i % 5; break;
                case 4: r = r >> 1; break;
                default: r++;
                }
                uint u = uint(i) * 2654435761;
                if (u > 2000000000 && r < 100000) r += int(u >> 28);
                acc = acc * 0.5 + double(i) / 7.0 - double(f);
                f = f * 1.25f - float(i & 3);
                if (f > 100.0f || f < -100.0f) f = 0.5f;
                wide = wide * 3 + int64(i);
                if (wide > 1000000000000) wide = wide / 7 - wide % 11;
                bool odd = (i & 1) == 1;
                if (!odd && acc >= 0.0) r += 1;
            }
            return r;
        }
        int few() { return main(10); }
        int many() { return main(1000); })";
    // Ten iterations already take every case of the switch: i % 6 runs through 0 to 5, with 2 and
    // 5 going to default.
    const ScriptOutcome few = ScriptRunner::ExpectSame(script, "int few()");
    // The long run also reaches branches the short one does not. f first drops below -100 at i =
    // 14 and is reset, and wide is only 73806 after ten iterations, far below the limit where its
    // 64-bit division and remainder start. An exit in either branch would make the counts differ.
    const ScriptOutcome many = ScriptRunner::ExpectSame(script, "int many()");
    // Equal counts are required, not zero, so a fixed number of exits per run is allowed while one
    // per iteration is not.
    EXPECT_EQ(few.exitsToVm, many.exitsToVm);
}

// Switch bodies in every case order: the optimiser drops the table's JMP
// to the instruction right after the table, whichever case that is.
TEST(ScriptDifferentialTest, SwitchesOfEveryCaseOrderRunTheSameInterpretedAndCompiled)
{
    // The first six bodies are the six orders of the same three cases, so each case stands first
    // twice while the result stays the same. The others add sparse labels, fall-through, an
    // explicit default, a lone case and cases that only break.
    const char* const bodies[] = {
        "case 1: r += 2; break; case 2: r += 3; break; case 3: r += 1; break;",
        "case 1: r += 2; break; case 3: r += 1; break; case 2: r += 3; break;",
        "case 2: r += 3; break; case 1: r += 2; break; case 3: r += 1; break;",
        "case 2: r += 3; break; case 3: r += 1; break; case 1: r += 2; break;",
        "case 3: r += 1; break; case 1: r += 2; break; case 2: r += 3; break;",
        "case 3: r += 1; break; case 2: r += 3; break; case 1: r += 2; break;",
        "case 9: r += 5; break; case 1: r += 7; break; case 5: r -= 1; break;",
        "case 4: r += 1; break; case 0: r -= 5; break; default: r += 10; break;",
        "case 3: r += 4; case 2: r += 6; break; default: r *= 3;",
        "case 5: r += 8; break;",
        "case 2: case 1: r += 1;",
        "case 3: break; case 1: r += 9; break; case 2: break;",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // i runs from -1 to 10 and the labels lie between 0 and 9, so values below and above the
        // labels are tried too. Multiplying r by 3 on each pass carries an early mistake to the
        // end: with the first body r goes -1, -3, -8, and case 1 makes it -6. Without that 2 the
        // result would be off by 2 * 3^9 = 39366.
        const std::string script = std::string(R"(
            int r = 0;
            int main() {
                for (int i = -1; i < 11; ++i) {
                    r = r * 3 + i;
                    switch (i) { )") + body + R"( }
                }
                return r;
            })";
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "int main()");
        // Stricter than comparing two loop lengths: the whole run, including values that match no
        // label, must pass without one exit.
        EXPECT_EQ(compiled.exitsToVm, 0u);
    }
}

TEST(ScriptDifferentialTest, ArithmeticTheCompiledCodeLeavesToTheVmRaisesTheVmsExceptions)
{
    // Each body writes g before the faulting operation, and g starts at -1, which no body stores,
    // so the compared global shows whether the write was kept. -2147483647 - 1 is the lowest int;
    // divided by -1 it would be 2147483648, one above the highest, and % raises the same exception
    // although the remainder would be 0. Negative zero counts as zero. 10 ** 10 exceeds
    // 2147483647, 3 ** 41 exceeds the highest uint64 while 3 ** 40 still fits, and 10 ** 400 is
    // beyond double.
    const struct
    {
        const char* body;
        const char* exception;
    } cases[] = {
        {"int a = 7, b = 0; g = a; int c = a / b;", "Divide by zero"},
        {"uint64 a = 7, b = 0; g = 1; uint64 c = a % b;", "Divide by zero"},
        {"double a = 7, b = -0.0; g = 1; double c = a / b;", "Divide by zero"},
        {"float a = 7, b = 0; g = 1; float c = a % b;", "Divide by zero"},
        {"int a = -2147483647 - 1, b = -1; g = a; int c = a / b;", "Overflow in integer division"},
        {"int a = -2147483647 - 1, b = -1; g = 2; int c = a % b;", "Overflow in integer division"},
        {"int64 a = -9223372036854775807 - 1, b = -1; g = 3; int64 c = a / b;", "Overflow in integer division"},
        {"int64 a = -9223372036854775807 - 1, b = -1; g = 4; int64 c = a % b;", "Overflow in integer division"},
        {"int a = 10, b = 10; g = 5; int c = a ** b;", "Overflow in exponent operation"},
        {"double a = 10, b = 400; g = 6; double c = a ** b;", "Overflow in exponent operation"},
        {"uint64 a = 3, b = 41; g = 7; uint64 c = a ** b;", "Overflow in exponent operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string script = std::string("int g = -1;\nvoid main() {\n") + c.body + "\n}";
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()");
        // ExpectSame has already matched the two runs; the fixed text rules out that both agree on
        // another outcome, such as no exception.
        EXPECT_EQ(compiled.exception, c.exception);
        EXPECT_EQ(compiled.exceptionLine, 3);
    }
}

// Out of the target's range, the VM converts to uint through int and to
// uint64 through int64 (the processor's truncation then gives the lowest
// value of those types); compiled code gives the same values.
TEST(ScriptDifferentialTest, ConversionsOutOfRangeGiveTheVmsValues)
{
    // Many rows sit next to a limit. 4294967295 is the highest uint and 4294967296 the first value
    // past it; 9223372036854775808 is 2^63, the first value past int64, and 9223372036854774784
    // the next lower double. sqrt(zero - 1.0) gives a NaN. The uint64 sources lie above 2^63,
    // where the same bits read as int64 are negative and the result has to be rounded: doubles
    // there are 2048 apart, so 2^63 + 1 becomes 2^63, and 9223372036854777857, which is 2^63 +
    // 2049, becomes 2^63 + 2048.
    const struct
    {
        const char* to;
        const char* from;
        const char* value;
    } cases[] = {
        {"uint", "double", "3e9"},
        {"uint", "double", "5e9"},
        {"uint", "double", "4294967295.0"},
        {"uint", "double", "4294967296.0"},
        {"uint", "double", "2147483647.5"},
        {"uint", "double", "-1.5"},
        {"uint", "double", "-3e9"},
        {"uint", "double", "1e300"},
        {"uint", "double", "sqrt(zero - 1.0)"},
        {"uint", "float", "3e9f"},
        {"uint", "float", "-1.5f"},
        {"uint", "float", "5e9f"},
        {"uint", "float", "float(sqrt(zero - 1.0))"},
        {"uint64", "double", "1.5e19"},
        {"uint64", "double", "9223372036854775808.0"},
        {"uint64", "double", "9223372036854774784.0"},
        {"uint64", "double", "2e19"},
        {"uint64", "double", "-1.0"},
        {"uint64", "double", "-1e19"},
        {"uint64", "double", "sqrt(zero - 1.0)"},
        {"uint64", "float", "1e19f"},
        {"uint64", "float", "-2.5f"},
        {"double", "uint64", "9223372036854775809"},
        {"double", "uint64", "18446744073709551615"},
        {"double", "uint64", "9223372036854777857"},
        {"float", "uint64", "9223372036854775809"},
        {"float", "uint64", "18446744073709551615"},
        {"float", "uint64", "9223373136366403585"},
        {"float", "uint", "4294967295"},
        {"float", "uint", "2147483649"},
        {"double", "uint", "4294967295"},
        {"int", "double", "3e9"},
        {"int64", "double", "2e19"},
    };
    for (const auto& c : cases) {
        // The first row gives double v = 3e9; g = uint(v); and the same text labels the trace.
        const std::string body = std::string(c.from) + " v = " + c.value + "; g = " + c.to + "(v);";
        SCOPED_TRACE(body);
        // From a variable, so that the script compiler does not fold it.
        const std::string script = std::string(c.to) + " g;\ndouble zero = 0;\nvoid main() {\n" + body + "\n}";
        // The interpreter's g is the reference. Floating results are compared by their bits as
        // well, so a difference in the last place is caught.
        ScriptRunner::ExpectSame(script, "void main()");
    }
}

// An exception raised by a call that stands right before a try is not the
// try's: the call returns to the JitEntry before it, interpreted as well as
// compiled, and the exception stays uncaught, as the source means.
TEST(ScriptDifferentialTest, ACallRightBeforeATryIsNotCaught)
{
    // raise() has to stay directly before the try. zero is 0, so 1 / zero raises before the
    // assignment and reached keeps 0; had the try caught it, reached would be 20 and main would
    // finish.
    const char* const script = R"(
        int reached = 0;
        void raise() { int zero = reached; reached = 1 / zero; }
        int main() {
            raise();
            try { reached = 10; } catch { reached = 20; }
            return reached;
        })";
    // Each mode is held to fixed values, because ExpectSame would accept both modes making the
    // same mistake.
    for (const bool jit : {false, true}) {
        SCOPED_TRACE(jit ? "compiled" : "interpreted");
        const ScriptOutcome outcome = ScriptRunner::Run(script, "int main()", jit);
        // An interpreted run leaves the field false; in the compiled run it must be true, or the
        // interpreter would have been tested twice.
        EXPECT_EQ(outcome.compiled, jit);
        EXPECT_EQ(outcome.state, AngelScript::asEXECUTION_EXCEPTION);
        EXPECT_EQ(outcome.exception, "Divide by zero");
        EXPECT_EQ(outcome.globals, std::vector<std::string>{"reached = 0"});
    }
}

TEST(ScriptDifferentialTest, TheHarnessSeesWhatDiffers)
{
    // The same script twice would agree; two different ones must not.
    const ScriptOutcome a = ScriptRunner::Run("int g = 1; int main() { return g; }", "int main()", true);
    const ScriptOutcome b = ScriptRunner::Run("int g = 2; int main() { return 3 / (g - 2); }", "int main()", true);
    EXPECT_TRUE(a.compiled);
    EXPECT_EQ(a.returned, "1");
    EXPECT_EQ(a.globals, std::vector<std::string>{"g = 1"});
    EXPECT_EQ(b.state, AngelScript::asEXECUTION_EXCEPTION);
    EXPECT_EQ(b.exception, "Divide by zero");
    EXPECT_EQ(b.exceptionFunction, "int main()");
    EXPECT_EQ(b.exceptionLine, 1);
    // Translated code stays native; the VM raises its exceptions after a
    // counted exit.
    EXPECT_EQ(a.exitsToVm, 0u);
    EXPECT_GT(b.exitsToVm, 0u);
}

} // namespace
} // namespace jit::test
