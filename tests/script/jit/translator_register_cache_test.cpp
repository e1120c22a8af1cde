// The xmm register cache: generated straight-line programs of double
// arithmetic, copies, constants, reads and writes through the value register
// and narrower writes over doubles, compiled and run against a plain model of
// what each instruction does to the variables. A stale register (a write the
// cache missed, a reload the VM's way in skipped) shows as a different
// variable.
#include <bit>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Qword variables the programs use: odd numbers overlap the even ones
// beside them (variable m spans the words m - 1 and m).
const int Doubles[] = {2, 4, 6, 8, 10, 12, 14, 16, 5, 11};
constexpr int FrameWords = 20;

uint64_t global64 = 0;

// The variables' words as the model sees them.
struct Model
{
    uint32_t words[FrameWords + 1] = {};
    uint64_t global = 0;

    double D(int n) const
    {
        return std::bit_cast<double>(Q(n));
    }
    void SetD(int n, double value) { SetQ(n, std::bit_cast<uint64_t>(value)); }
    // Variable n sits at framePointer - n: its low word is words[n].
    uint64_t Q(int n) const { return static_cast<uint64_t>(words[n]) | static_cast<uint64_t>(words[n - 1]) << 32; }
    void SetQ(int n, uint64_t bits)
    {
        words[n] = static_cast<uint32_t>(bits);
        words[n - 1] = static_cast<uint32_t>(bits >> 32);
    }
};

// One generated program: the byte code, and where the model says the code
// stops (the end, or a DIVd by zero that the VM takes over).
struct Program
{
    ByteCode code;
    // Word position of each instruction and what it does to the model;
    // false: the VM takes over here.
    std::vector<std::pair<size_t, std::function<bool(Model&)>>> steps;
    // The position of a JitEntry in the middle, if any.
    size_t middleEntry = 0;
    size_t middleStep = 0;
};

bool IsZero(double value)
{
    return value == 0.0;
}

Program Generate(std::mt19937& random)
{
    Program p;
    auto pick = [&] { return Doubles[random() % std::size(Doubles)]; };
    auto add = [&](std::function<bool(Model&)> step, size_t position) { p.steps.emplace_back(position, std::move(step)); };
    p.code.JitEntry();
    add([](Model&) { return true; }, 0);
    const int length = 20 + static_cast<int>(random() % 20);
    for (int i = 0; i < length; ++i) {
        const size_t at = p.code.Position();
        const int a0 = pick(), a1 = pick(), a2 = pick();
        switch (random() % 12) {
        case 0:
        case 1:
        case 2: {
            static const asEBCInstr ops[] = {asBC_ADDd, asBC_SUBd, asBC_MULd, asBC_DIVd};
            const asEBCInstr op = ops[random() % 4];
            p.code.WWW(op, static_cast<int16_t>(a0), static_cast<int16_t>(a1), static_cast<int16_t>(a2));
            add(
                [=](Model& m) {
                    const double x = m.D(a1), y = m.D(a2);
                    if (op == asBC_DIVd && IsZero(y))
                        return false;
                    m.SetD(a0, op == asBC_ADDd ? x + y : op == asBC_SUBd ? x - y : op == asBC_MULd ? x * y : x / y);
                    return true;
                },
                at);
            break;
        }
        case 3:
            p.code.WW(asBC_CpyVtoV8, static_cast<int16_t>(a0), static_cast<int16_t>(a1));
            add([=](Model& m) { m.SetQ(a0, m.Q(a1)); return true; }, at);
            break;
        case 4: {
            // SetV8 t, C; MULd t, s, t (; CpyVtoV8 d, t): the constant pattern.
            const double constant = 0.5 + static_cast<double>(random() % 7);
            int s = pick();
            while (s >= a0 - 1 && s <= a0 + 1)
                s = pick();
            p.code.WQ(asBC_SetV8, static_cast<int16_t>(a0), std::bit_cast<uint64_t>(constant));
            add([=](Model& m) { m.SetD(a0, constant); return true; }, at);
            const size_t opAt = p.code.Position();
            p.code.WWW(asBC_MULd, static_cast<int16_t>(a0), static_cast<int16_t>(s), static_cast<int16_t>(a0));
            add([=](Model& m) { m.SetD(a0, m.D(s) * m.D(a0)); return true; }, opAt);
            if (random() % 2 == 0) {
                const size_t copyAt = p.code.Position();
                p.code.WW(asBC_CpyVtoV8, static_cast<int16_t>(a2), static_cast<int16_t>(a0));
                add([=](Model& m) { m.SetQ(a2, m.Q(a0)); return true; }, copyAt);
            }
            break;
        }
        case 5: {
            // A read through the value register of a variable or the global.
            const bool global = random() % 2 == 0;
            if (global)
                p.code.P(asBC_LDG, &global64);
            else
                p.code.W(asBC_LDV, static_cast<int16_t>(a1));
            add([](Model&) { return true; }, at);
            const size_t readAt = p.code.Position();
            p.code.W(asBC_RDR8, static_cast<int16_t>(a0));
            add([=](Model& m) { m.SetQ(a0, global ? m.global : m.Q(a1)); return true; }, readAt);
            break;
        }
        case 6: {
            // A write through the value register: to a variable the cache
            // may hold, or to the global.
            const bool global = random() % 2 == 0;
            if (global)
                p.code.P(asBC_LDG, &global64);
            else
                p.code.W(asBC_LDV, static_cast<int16_t>(a1));
            add([](Model&) { return true; }, at);
            const size_t writeAt = p.code.Position();
            p.code.W(asBC_WRTV8, static_cast<int16_t>(a0));
            add(
                [=](Model& m) {
                    if (global)
                        m.global = m.Q(a0);
                    else
                        m.SetQ(a1, m.Q(a0));
                    return true;
                },
                writeAt);
            break;
        }
        case 7: {
            // 32-bit writes over half of a double.
            const int word = 1 + static_cast<int>(random() % 16);
            if (random() % 2 == 0) {
                const int32_t value = static_cast<int32_t>(random());
                p.code.WD(asBC_SetV4, static_cast<int16_t>(word), value);
                add([=](Model& m) { m.words[word] = static_cast<uint32_t>(value); return true; }, at);
            } else {
                p.code.W(asBC_IncVi, static_cast<int16_t>(word));
                add([=](Model& m) { ++m.words[word]; return true; }, at);
            }
            break;
        }
        case 8: {
            const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(static_cast<int>(random() % 9) - 4));
            p.code.WQ(asBC_SetV8, static_cast<int16_t>(a0), bits);
            add([=](Model& m) { m.SetQ(a0, bits); return true; }, at);
            break;
        }
        case 9:
            // An instruction that ends the cache: negation in memory.
            p.code.W(asBC_NEGd, static_cast<int16_t>(a0));
            add([=](Model& m) { m.SetQ(a0, m.Q(a0) ^ (uint64_t{1} << 63)); return true; }, at);
            break;
        case 10:
            if (p.middleEntry == 0 && i > 3) {
                p.middleEntry = at;
                p.middleStep = p.steps.size();
            }
            p.code.JitEntry();
            add([](Model&) { return true; }, at);
            break;
        default: {
            const int to = 1 + static_cast<int>(random() % 16), from = 1 + static_cast<int>(random() % 16);
            p.code.WW(asBC_CpyVtoV4, static_cast<int16_t>(to), static_cast<int16_t>(from));
            add([=](Model& m) { m.words[to] = m.words[from]; return true; }, at);
            break;
        }
        }
    }
    return p;
}

class RegisterCacheTest : public ::testing::Test
{
protected:
    // Runs `program` compiled from the step `first` (its JitEntry) and in
    // the model; both must leave the same variables, global and program
    // pointer.
    void Check(Program& program, size_t first, std::mt19937& random, const std::string& name)
    {
        SCOPED_TRACE(name);
        HandFunction function(raw.engine, program.code);
        ASSERT_EQ(function.Compile(compiler), 0);
        Model model;
        for (int n = 1; n <= FrameWords; ++n)
            model.words[n] = static_cast<uint32_t>(random());
        // Plain doubles mostly, so that arithmetic gives plain doubles.
        for (int n : Doubles) {
            if (random() % 4 != 0)
                model.SetD(n, static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8.0);
        }
        model.global = std::bit_cast<uint64_t>(2.75);
        NativeFrame frame;
        for (int n = 1; n <= FrameWords; ++n)
            frame.SetVar(n, static_cast<int32_t>(model.words[n]));
        global64 = model.global;

        size_t stop = program.code.Position();
        for (size_t i = first; i < program.steps.size(); ++i) {
            if (!program.steps[i].second(model)) {
                stop = program.steps[i].first;
                break;
            }
        }
        frame.Run(function, program.steps[first].first);
        EXPECT_EQ(frame.registers.programPointer - function.At(0), static_cast<ptrdiff_t>(stop));
        for (int n = 1; n <= FrameWords; ++n)
            EXPECT_EQ(static_cast<uint32_t>(frame.Var(n)), model.words[n]) << "word " << n;
        EXPECT_EQ(global64, model.global);
    }

    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
};

TEST_F(RegisterCacheTest, GeneratedProgramsLeaveTheVariablesTheirInstructionsWould)
{
    std::mt19937 random(2024);
    int entered = 0;
    for (int i = 0; i < 400; ++i) {
        Program program = Generate(random);
        Check(program, 0, random, "program " + std::to_string(i));
        if (program.middleEntry != 0) {
            // The VM's way in at a JitEntry in the middle, where the code
            // before left registers cached.
            Check(program, program.middleStep, random, "program " + std::to_string(i) + " from its middle entry");
            ++entered;
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(entered, 100);
}

} // namespace
} // namespace jit::test
