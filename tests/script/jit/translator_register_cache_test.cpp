// The xmm register cache: generated programs of double arithmetic, copies,
// constants, reads and writes through the value register and narrower writes
// over doubles, in straight runs, loops (entered from above or by a jump to
// their condition) and forward branches, compiled and run against a plain
// model of what each instruction does to the variables. A stale register (a
// write the cache missed, a loop head or branch target that expects a value
// its way in did not set up, a reload the VM's way in skipped) shows as a
// different variable. The programs also run with a line callback, which the
// compiled code calls at every SUSPEND and then goes on: the registers must
// come back from that call as they were.
#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <as_context.h>

#include "script/jit/translator.h"
#include "tests/script/jit/clobber_xmm.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Qword variables the programs use: odd numbers overlap the even ones
// beside them (variable m spans the words m - 1 and m).
const int Doubles[] = {2, 4, 6, 8, 10, 12, 14, 16, 5, 11};
// Loop counters, clear of the doubles.
constexpr int Counter = 19;
constexpr int FrameWords = 20;

uint64_t global64 = 0;

// The variables' words as the model sees them, and the value register's low
// byte as a comparison leaves it.
struct Model
{
    uint32_t words[FrameWords + 1] = {};
    uint64_t global = 0;
    int compared = 0;

    double D(int n) const { return std::bit_cast<double>(Q(n)); }
    void SetD(int n, double value) { SetQ(n, std::bit_cast<uint64_t>(value)); }
    // Variable n sits at framePointer - n: its low word is words[n].
    uint64_t Q(int n) const { return static_cast<uint64_t>(words[n]) | static_cast<uint64_t>(words[n - 1]) << 32; }
    void SetQ(int n, uint64_t bits)
    {
        words[n] = static_cast<uint32_t>(bits);
        words[n - 1] = static_cast<uint32_t>(bits >> 32);
    }
};

// What the instruction at `position` does to the model: where it goes on
// (Next, or the word position a jump takes it to), or Stop (the VM takes
// over at it).
constexpr long Next = -1;
constexpr long Stop = -2;
struct Step
{
    size_t position;
    std::function<long(Model&)> run;
};

struct Program
{
    ByteCode code;
    std::vector<Step> steps;
    // The first JitEntry after the start, if any: a VM's way in.
    size_t middleEntry = 0;

    size_t StepAt(size_t position) const
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].position == position)
                return i;
        }
        return steps.size();
    }

    // Runs the model from `position` until the end, a stop, or `until`;
    // returns where it ended.
    size_t Run(Model& model, size_t position, size_t until = SIZE_MAX) const
    {
        size_t i = StepAt(position);
        for (int budget = 100000; i < steps.size() && budget > 0; --budget) {
            if (steps[i].position == until && steps[i].position != position)
                return until;
            const long next = steps[i].run(model);
            if (next == Stop)
                return steps[i].position;
            i = next == Next ? i + 1 : StepAt(static_cast<size_t>(next));
        }
        return code.Position();
    }
};

class Generator
{
public:
    explicit Generator(std::mt19937& random) : random(random) {}

    Program Make()
    {
        p.code.JitEntry();
        Add(0, [](Model&) { return Next; });
        for (int part = 0; part < 4; ++part) {
            switch (random() % 4) {
            case 0: ForLoop(); break;
            case 1: WhileLoop(); break;
            case 2: Branch(); break;
            default: Straight(8); break;
            }
        }
        // Steps were added as each jump got its target; the model goes on
        // to the next step by position.
        std::stable_sort(p.steps.begin(), p.steps.end(),
                         [](const Step& a, const Step& b) { return a.position < b.position; });
        return std::move(p);
    }

private:
    int Pick() { return Doubles[random() % std::size(Doubles)]; }
    void Add(size_t at, std::function<long(Model&)> run) { p.steps.push_back({at, std::move(run)}); }
    static long Go(bool taken, size_t target) { return taken ? static_cast<long>(target) : Next; }

    // A jump whose target is written once known.
    size_t OpenJump(asEBCInstr op)
    {
        const size_t at = p.code.Position();
        p.code.D(op, 0);
        return at;
    }
    void Land(size_t jump, size_t target)
    {
        p.code.words[jump + 1] = static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(jump + 2));
    }

    // CMPIi v, constant: the value register gets -1, 0 or 1.
    void Compare(int variable, int32_t constant)
    {
        const size_t at = p.code.Position();
        p.code.WD(asBC_CMPIi, static_cast<int16_t>(variable), constant);
        Add(at, [=](Model& m) {
            const auto value = static_cast<int32_t>(m.words[variable]);
            m.compared = value < constant ? -1 : value > constant ? 1 : 0;
            return Next;
        });
    }

    // for (counter = 0; counter < n; ++counter): the head is reached only
    // by the jump back, the condition first by a jump forward.
    void ForLoop()
    {
        const int32_t n = 1 + static_cast<int32_t>(random() % 4);
        size_t at = p.code.Position();
        p.code.WD(asBC_SetV4, Counter, 0);
        Add(at, [](Model& m) { m.words[Counter] = 0; return Next; });
        const size_t toCondition = OpenJump(asBC_JMP);
        const size_t head = p.code.Position();
        Body();
        const size_t condition = p.code.Position();
        Land(toCondition, condition);
        Add(toCondition, [=](Model&) { return static_cast<long>(condition); });
        Compare(Counter, n);
        at = p.code.Position();
        p.code.Jump(asBC_JS, head);
        Add(at, [=](Model& m) { return Go(m.compared < 0, head); });
    }

    // while (counter < n) { ... }: the head is reached from above and by
    // the jump back.
    void WhileLoop()
    {
        const int32_t n = 1 + static_cast<int32_t>(random() % 4);
        size_t at = p.code.Position();
        p.code.WD(asBC_SetV4, Counter, 0);
        Add(at, [](Model& m) { m.words[Counter] = 0; return Next; });
        const size_t head = p.code.Position();
        Compare(Counter, n);
        const size_t toExit = OpenJump(asBC_JNS);
        Body();
        at = p.code.Position();
        p.code.Jump(asBC_JMP, head);
        Add(at, [=](Model&) { return static_cast<long>(head); });
        const size_t exit = p.code.Position();
        Land(toExit, exit);
        Add(toExit, [=](Model& m) { return Go(m.compared >= 0, exit); });
    }

    void Body()
    {
        Suspend();
        Straight(6);
        if (random() % 2 == 0)
            Branch();
        Straight(3);
        const size_t at = p.code.Position();
        p.code.W(asBC_IncVi, Counter);
        Add(at, [](Model& m) { ++m.words[Counter]; return Next; });
    }

    // if (word <= constant) { ... }: a jump forward past a straight run.
    void Branch()
    {
        const int word = 1 + static_cast<int>(random() % 16);
        Compare(word, static_cast<int32_t>(random()));
        const size_t skip = OpenJump(asBC_JP);
        Straight(5);
        const size_t after = p.code.Position();
        Land(skip, after);
        Add(skip, [=](Model& m) { return Go(m.compared > 0, after); });
    }

    void Suspend()
    {
        const size_t at = p.code.Position();
        p.code.Op(asBC_SUSPEND);
        Add(at, [](Model&) { return Next; });
    }

    void Straight(int count)
    {
        const int length = count / 2 + static_cast<int>(random() % static_cast<unsigned>(count));
        for (int i = 0; i < length; ++i)
            Instruction();
    }

    void Instruction()
    {
        const size_t at = p.code.Position();
        const int a0 = Pick(), a1 = Pick(), a2 = Pick();
        switch (random() % 12) {
        case 0:
        case 1:
        case 2: {
            static const asEBCInstr ops[] = {asBC_ADDd, asBC_SUBd, asBC_MULd, asBC_DIVd};
            const asEBCInstr op = ops[random() % 4];
            p.code.WWW(op, static_cast<int16_t>(a0), static_cast<int16_t>(a1), static_cast<int16_t>(a2));
            Add(at, [=](Model& m) {
                const double x = m.D(a1), y = m.D(a2);
                if (op == asBC_DIVd && y == 0.0)
                    return Stop;
                m.SetD(a0, op == asBC_ADDd ? x + y : op == asBC_SUBd ? x - y : op == asBC_MULd ? x * y : x / y);
                return Next;
            });
            break;
        }
        case 3:
            p.code.WW(asBC_CpyVtoV8, static_cast<int16_t>(a0), static_cast<int16_t>(a1));
            Add(at, [=](Model& m) { m.SetQ(a0, m.Q(a1)); return Next; });
            break;
        case 4: {
            // SetV8 t, C; MULd t, s, t (; CpyVtoV8 d, t): the constant pattern.
            const double constant = 0.5 + static_cast<double>(random() % 7);
            int s = Pick();
            while (s >= a0 - 1 && s <= a0 + 1)
                s = Pick();
            p.code.WQ(asBC_SetV8, static_cast<int16_t>(a0), std::bit_cast<uint64_t>(constant));
            Add(at, [=](Model& m) { m.SetD(a0, constant); return Next; });
            const size_t opAt = p.code.Position();
            p.code.WWW(asBC_MULd, static_cast<int16_t>(a0), static_cast<int16_t>(s), static_cast<int16_t>(a0));
            Add(opAt, [=](Model& m) { m.SetD(a0, m.D(s) * m.D(a0)); return Next; });
            if (random() % 2 == 0) {
                const size_t copyAt = p.code.Position();
                p.code.WW(asBC_CpyVtoV8, static_cast<int16_t>(a2), static_cast<int16_t>(a0));
                Add(copyAt, [=](Model& m) { m.SetQ(a2, m.Q(a0)); return Next; });
            }
            break;
        }
        case 5:
            if (random() % 2 == 0) {
                // A read through the value register that an operation on
                // the same variable takes next.
                const bool global = random() % 2 == 0;
                if (global)
                    p.code.P(asBC_LDG, &global64);
                else
                    p.code.W(asBC_LDV, static_cast<int16_t>(a1));
                Add(at, [](Model&) { return Next; });
                const size_t readAt = p.code.Position();
                p.code.W(asBC_RDR8, static_cast<int16_t>(a0));
                Add(readAt, [=](Model& m) { m.SetQ(a0, global ? m.global : m.Q(a1)); return Next; });
                static const asEBCInstr ops[] = {asBC_ADDd, asBC_SUBd, asBC_MULd};
                const asEBCInstr op = ops[random() % 3];
                const bool first = random() % 2 == 0;
                const int x = first ? a0 : a2, y = first ? a2 : a0;
                const size_t opAt = p.code.Position();
                p.code.WWW(op, static_cast<int16_t>(a0), static_cast<int16_t>(x), static_cast<int16_t>(y));
                Add(opAt, [=](Model& m) {
                    const double u = m.D(x), v = m.D(y);
                    m.SetD(a0, op == asBC_ADDd ? u + v : op == asBC_SUBd ? u - v : u * v);
                    return Next;
                });
                break;
            }
            [[fallthrough]];
        case 6: {
            // A read or a write through the value register: of a variable
            // the cache may hold, or of the global.
            const bool global = random() % 2 == 0;
            const bool write = random() % 2 == 0;
            if (global)
                p.code.P(asBC_LDG, &global64);
            else
                p.code.W(asBC_LDV, static_cast<int16_t>(a1));
            Add(at, [](Model&) { return Next; });
            const size_t accessAt = p.code.Position();
            p.code.W(write ? asBC_WRTV8 : asBC_RDR8, static_cast<int16_t>(a0));
            Add(accessAt, [=](Model& m) {
                if (!write)
                    m.SetQ(a0, global ? m.global : m.Q(a1));
                else if (global)
                    m.global = m.Q(a0);
                else
                    m.SetQ(a1, m.Q(a0));
                return Next;
            });
            break;
        }
        case 7: {
            // 32-bit writes over half of a double: directly or through the
            // value register.
            const int word = 1 + static_cast<int>(random() % 16);
            switch (random() % 3) {
            case 0: {
                const auto value = static_cast<int32_t>(random());
                p.code.WD(asBC_SetV4, static_cast<int16_t>(word), value);
                Add(at, [=](Model& m) { m.words[word] = static_cast<uint32_t>(value); return Next; });
                break;
            }
            case 1:
                p.code.W(asBC_IncVi, static_cast<int16_t>(word));
                Add(at, [=](Model& m) { ++m.words[word]; return Next; });
                break;
            default: {
                p.code.W(asBC_LDV, static_cast<int16_t>(word));
                Add(at, [](Model&) { return Next; });
                const size_t incrementAt = p.code.Position();
                p.code.Op(asBC_INCi);
                Add(incrementAt, [=](Model& m) { ++m.words[word]; return Next; });
                break;
            }
            }
            break;
        }
        case 8: {
            const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(static_cast<int>(random() % 9) - 4));
            p.code.WQ(asBC_SetV8, static_cast<int16_t>(a0), bits);
            Add(at, [=](Model& m) { m.SetQ(a0, bits); return Next; });
            break;
        }
        case 9:
            // An instruction that ends the cache: negation in memory.
            p.code.W(asBC_NEGd, static_cast<int16_t>(a0));
            Add(at, [=](Model& m) { m.SetQ(a0, m.Q(a0) ^ (uint64_t{1} << 63)); return Next; });
            break;
        case 10:
            if (random() % 3 == 0) {
                Suspend();
                break;
            }
            if (p.middleEntry == 0)
                p.middleEntry = at;
            p.code.JitEntry();
            Add(at, [](Model&) { return Next; });
            break;
        default: {
            const int to = 1 + static_cast<int>(random() % 16), from = 1 + static_cast<int>(random() % 16);
            p.code.WW(asBC_CpyVtoV4, static_cast<int16_t>(to), static_cast<int16_t>(from));
            Add(at, [=](Model& m) { m.words[to] = m.words[from]; return Next; });
            break;
        }
        }
    }

    std::mt19937& random;
    Program p;
};

// The calling convention lets a callee change every xmm register; this line
// callback does.
void ClobberingLineCallback(asIScriptContext*, int* count)
{
    ++*count;
    ClobberXmm();
}

class RegisterCacheTest : public ::testing::Test
{
protected:
    RegisterCacheTest()
    {
        asIScriptModule* module = raw.Build("void main() {}");
        context = static_cast<asCContext*>(raw.engine->CreateContext());
        context->Prepare(module->GetFunctionByName("main"));
        context->SetLineCallback(asFUNCTION(ClobberingLineCallback), &lines, asCALL_CDECL);
        context->m_status = asEXECUTION_ACTIVE;
    }
    ~RegisterCacheTest() override
    {
        context->m_status = asEXECUTION_PREPARED;
        context->Release();
    }

    // Runs `program` compiled from its JitEntry at `entry` and in the model;
    // both must leave the same global and program pointer, and the same
    // variables where the program ran to its end or, with `keepDead`, was
    // compiled to store even the doubles nothing reads any more (an exit in
    // the middle, for a division by zero, may otherwise leave such a value
    // unstored). With `callback`, every SUSPEND calls the line callback.
    void Check(const Program& program, size_t entry, bool callback, bool keepDead, std::mt19937& random,
               const std::string& name)
    {
        SCOPED_TRACE(name);
        HandFunction function(raw.engine, program.code);
        // Half the programs with the SSE forms where AVX ones would be used.
        const int flags = (callback ? 0 : asCJITCompiler::kNoSuspendCode) | (sse ? asCJITCompiler::kNoAvx : 0) |
                          (keepDead ? asCJITCompiler::kStoreDeadValues : 0);
        std::unique_ptr<asCJITCompiler>& compiler = compilers[flags];
        if (!compiler)
            compiler = std::make_unique<asCJITCompiler>(flags);
        ASSERT_EQ(function.Compile(*compiler), 0);
        Model model;
        for (int n = 1; n <= FrameWords; ++n)
            model.words[n] = static_cast<uint32_t>(random());
        // Plain doubles mostly, so that arithmetic gives plain doubles.
        for (int n : Doubles) {
            if (random() % 4 != 0)
                model.SetD(n, static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8.0);
        }
        model.global = std::bit_cast<uint64_t>(2.75);
        // The VM comes to a JitEntry in the middle only by running what
        // stands before it.
        if (entry != 0 && program.Run(model, 0, entry) != entry)
            return;
        NativeFrame frame;
        for (int n = 1; n <= FrameWords; ++n)
            frame.SetVar(n, static_cast<int32_t>(model.words[n]));
        global64 = model.global;
        frame.registers.ctx = context;
        frame.registers.doProcessSuspend = callback;

        const size_t stop = program.Run(model, entry);
        frame.Run(function, entry);
        EXPECT_EQ(frame.registers.programPointer - function.At(0), static_cast<ptrdiff_t>(stop));
        if (keepDead || stop == program.code.Position()) {
            for (int n = 1; n <= FrameWords; ++n)
                EXPECT_EQ(static_cast<uint32_t>(frame.Var(n)), model.words[n]) << "word " << n;
        }
        EXPECT_EQ(global64, model.global);
        ++checked;
    }

    // By flags.
    std::map<int, std::unique_ptr<asCJITCompiler>> compilers;
    bool sse = false;
    RawEngine raw;
    asCContext* context = nullptr;
    int lines = 0;
    int checked = 0;
};

TEST_F(RegisterCacheTest, GeneratedProgramsLeaveTheVariablesTheirInstructionsWould)
{
    std::mt19937 random(2024);
    for (int i = 0; i < 600; ++i) {
        const Program program = Generator(random).Make();
        const std::string name = "program " + std::to_string(i);
        sse = i % 2 == 1;
        Check(program, 0, false, false, random, name);
        Check(program, 0, true, false, random, name + " with a line callback");
        Check(program, 0, i % 3 == 0, true, random, name + " storing dead values");
        if (program.middleEntry != 0) {
            // The VM's way in at a JitEntry in the middle, where the code
            // before left registers cached (some shared by copies).
            Check(program, program.middleEntry, false, i % 2 == 0, random, name + " from its middle entry");
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(checked, 1500);
    EXPECT_GT(lines, 1000) << "the compiled code called the line callback";
}

} // namespace
} // namespace jit::test
