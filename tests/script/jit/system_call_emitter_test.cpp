// Calls into registered functions, decoded: the way chosen, the argument
// loads from the VM stack, the stack clean-up, results and the checks around
// the call.
#include <as_scriptengine.h>
#include <as_scriptfunction.h>

#include "script/jit/system_call_emitter.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

using assembler::JumpType;
using assembler::Reg;

// Emits calls to functions registered with a real script engine and compares the decoded machine
// code with the expected text; the emitted calls are never run. The fixture registers the
// functions and builds once, so that their native call records are ready before a test looks them
// up. A test picks the base flags, passes a function to the emitter and reads the result through
// Code(), while exits to the VM collect in a list beside it. StateStores and Call spell out the
// parts that depend on addresses.
int TakesIntAndDouble(int a, double b)
{
    return a + static_cast<int>(b);
}

// One float more than the eight that the System V x86-64 convention passes in xmm0 to xmm7, so the
// ninth has to travel on the native stack.
void TakesNineFloats(float, float, float, float, float, float, float, float, float) {}

// Value is virtual and so needs a lookup through the object's table, while AddRef and Release are
// plain methods with an address that can be called directly. The tests rely on this difference.
class Counted
{
public:
    virtual ~Counted() = default;
    virtual int Value(int k) { return k; }
    void AddRef() { ++references; }
    void Release() { --references; }
    int references = 1;
};

void TakesHandle(Counted*) {}

class SystemCallEmitterTest : public assembler::test::EmitterTest
{
protected:
    SystemCallEmitterTest()
    {
        // As after a compiled function's prologue.
        e.stackDepth = 80;
        asIScriptEngine* engine = raw.engine;
        EXPECT_GE(engine->RegisterGlobalFunction("int takesIntAndDouble(int, double)", asFUNCTION(TakesIntAndDouble),
                                                 asCALL_CDECL),
                  0);
        EXPECT_GE(engine->RegisterGlobalFunction("void nine(float, float, float, float, float, float, float, float, float)",
                                                 asFUNCTION(TakesNineFloats), asCALL_CDECL),
                  0);
        EXPECT_GE(engine->RegisterObjectType("Counted", 0, asOBJ_REF), 0);
        EXPECT_GE(engine->RegisterObjectBehaviour("Counted", asBEHAVE_ADDREF, "void f()", asMETHOD(Counted, AddRef),
                                                  asCALL_THISCALL),
                  0);
        EXPECT_GE(engine->RegisterObjectBehaviour("Counted", asBEHAVE_RELEASE, "void f()", asMETHOD(Counted, Release),
                                                  asCALL_THISCALL),
                  0);
        EXPECT_GE(engine->RegisterObjectMethod("Counted", "int value(int)", asMETHOD(Counted, Value), asCALL_THISCALL),
                  0);
        // The "@+" asks the engine to manage the handle's reference for the call. That is what
        // makes this function need the generic way, although its C++ signature is a single
        // pointer.
        EXPECT_GE(engine->RegisterGlobalFunction("void takesHandle(Counted@+)", asFUNCTION(TakesHandle), asCALL_CDECL),
                  0);
        // The engine prepares its registered functions for native calls when
        // it first builds.
        EXPECT_NE(raw.Build("void f() {}"), nullptr);
    }

    // The decoded code, with far calls (through r11) written as near ones.
    std::string Code()
    {
        // Turns "movabs r11, #1234; call r11" into "call #1234". Whether a target is near enough
        // for a direct call depends on where the process was loaded, so the expected texts must
        // not depend on it.
        std::string code = TakeDecoded();
        const std::string load = "movabs r11, ";
        const std::string call = "; call r11";
        for (size_t at = code.find(load); at != std::string::npos; at = code.find(load, at + 1)) {
            const size_t end = code.find(';', at);
            // Only a load followed at once by the call is rewritten. The program pointer may also
            // be loaded into r11, but a store follows it, and that text has to stay for
            // StateStores to match.
            if (end != std::string::npos && code.compare(end, call.size(), call) == 0) {
                const std::string target = code.substr(at + load.size(), end - at - load.size());
                code.replace(at, end + call.size() - at, "call " + target);
            }
        }
        return code;
    }

    AngelScript::asCScriptFunction* Function(const char* declaration)
    {
        // The cast from the public interface to the engine's own class gives access to
        // sysFuncIntf, the native call record that some tests inspect.
        return static_cast<AngelScript::asCScriptFunction*>(raw.engine->GetGlobalFunctionByDecl(declaration));
    }
    AngelScript::asCScriptFunction* Method(const char* declaration)
    {
        return static_cast<AngelScript::asCScriptFunction*>(
            raw.engine->GetTypeInfoByName("Counted")->GetMethodByDecl(declaration));
    }
    // Behaviours are looked up by kind, so the list is walked until the kind matches; nullptr
    // means the type has none of that kind.
    AngelScript::asCScriptFunction* Behaviour(AngelScript::asEBehaviours behaviour)
    {
        asITypeInfo* type = raw.engine->GetTypeInfoByName("Counted");
        for (asUINT i = 0; i < type->GetBehaviourCount(); ++i) {
            asEBehaviours which;
            asIScriptFunction* function = type->GetBehaviourByIndex(i, &which);
            if (which == behaviour)
                return static_cast<AngelScript::asCScriptFunction*>(function);
        }
        return nullptr;
    }

    // The emitter with `baseFlags`; exits to the VM are written as int3 and
    // their kinds recorded.
    SystemCallEmitter Calls(int baseFlags)
    {
        // The int3 byte stands in the decoded text where the jump to the VM would be, so a test
        // can check the place of an exit as well as its condition and skip flag. The callback
        // writes to this fixture's list and assembler, so the emitter must not outlive the
        // fixture.
        return SystemCallEmitter(e, &instruction, baseFlags, [this](JumpType condition, bool skip) {
            exits.push_back({condition, skip});
            e.Byte(0xCC);
        });
    }

    static std::string Call(const void* function)
    {
        // Hexadecimal after "#" and without "0x" is how the disassembler prints immediates; the
        // text must match it character by character.
        char text[64];
        std::snprintf(text, sizeof text, "call #%" PRIxPTR, reinterpret_cast<uintptr_t>(function));
        return text;
    }

    RawEngine raw;
    AngelScript::asDWORD byteCode[4] = {};
    const AngelScript::asDWORD* instruction = byteCode;
    std::vector<std::pair<JumpType, bool>> exits;
};

// What the state stores of every call look like, the program pointer being
// the instruction's address.
std::string StateStores(const void* instruction)
{
    // A 64-bit store to memory takes only a sign-extended 32-bit immediate. An address such as
    // 0x401000 fits and is stored directly; one such as 0x7F0000001000 has to go through r11
    // first. Both forms are needed because the address of the fixture's byte code varies.
    const uintptr_t p = reinterpret_cast<uintptr_t>(instruction);
    char text[160];
    if (p <= 0x7FFFFFFE)
        std::snprintf(text, sizeof text, "mov m64[rbp,*0,0], #%" PRIxPTR "; mov m64[rbp,*0,16], r13", p);
    else
        std::snprintf(text, sizeof text, "movabs r11, #%" PRIxPTR "; mov m64[rbp,*0,0], r11; mov m64[rbp,*0,16], r13",
                      p);
    return text;
}

TEST_F(SystemCallEmitterTest, AGlobalFunctionLoadsItsArgumentsLastFirstAndKeepsItsResult)
{
    // No bookkeeping, no suspend test, no x87 reset: the call alone.
    SystemCallEmitter calls = Calls(SystemCallEmitter::kNoBookkeeping | SystemCallEmitter::kNoSuspendTest |
                                    SystemCallEmitter::kNoFpuReset);
    // The int takes the word at offset 0 and the double the two words at offset 4, so 4 + 8 = 12
    // bytes, printed as #c, come off the VM stack. The result moves from eax to ebx.
    calls.EmitSystemCall(Function("int takesIntAndDouble(int, double)"), nullptr, 0);
    const std::string code = Code();
    EXPECT_EQ(code, StateStores(instruction) +
                        "; movsd xmm0, m64[r13,*0,4]; mov edi, m32[r13,*0,0]; " +
                        Call(reinterpret_cast<const void*>(&TakesIntAndDouble)) + "; add r13, #c; mov ebx, eax");
}

TEST_F(SystemCallEmitterTest, AnAutomaticHandleGoesTheEnginesGenericWay)
{
    SystemCallEmitter calls = Calls(SystemCallEmitter::kNoBookkeeping | SystemCallEmitter::kNoSuspendTest |
                                    SystemCallEmitter::kNoFpuReset);
    AngelScript::asCScriptFunction* function = Function("void takesHandle(Counted@+)");
    // Checked first, because the code expected below is only emitted when the generic way is
    // chosen.
    ASSERT_TRUE(SystemCallEmitter::NeedsGenericCall(*function->sysFuncIntf));
    calls.EmitSystemCall(function, nullptr, 0);
    const std::string code = Code();
    char id[32];
    std::snprintf(id, sizeof id, "mov edi, #%x; ", function->GetId());
    EXPECT_NE(code.find(std::string("mov rsi, m64[rbp,*0,56]; ") + id +
                        Call(reinterpret_cast<const void*>(&AngelScript::CallSystemFunction))),
              std::string::npos)
        << code;
    // CallSystemFunction returns the number of argument words to pop, and a word has four bytes,
    // hence the scale of 4. A result of 2 moves r13 up by 8 bytes.
    EXPECT_NE(code.find("lea r13, m64[r13,rax*4,0]"), std::string::npos) << code;
}

TEST_F(SystemCallEmitterTest, AVirtualMethodIsCalledThroughItsTable)
{
    SystemCallEmitter calls = Calls(SystemCallEmitter::kNoBookkeeping | SystemCallEmitter::kNoSuspendTest |
                                    SystemCallEmitter::kNoFpuReset);
    // The pattern below stops before the slot's offset, since that depends on how the C++ compiler
    // lays out the table. The 8-byte object pointer lies on top of the stack, which puts the int
    // at offset 8.
    calls.EmitSystemCall(Method("int value(int)"), nullptr, 0);
    const std::string code = Code();
    // The object from the stack, tested (a null one goes to the VM at this
    // instruction), the argument after it, the table's slot, 8 + 4 bytes.
    EXPECT_NE(code.find("mov rdi, m64[r13,*0,0]; and rdi, rdi; int3; mov esi, m32[r13,*0,8]; "
                        "mov rax, m64[rdi,*0,0]; mov rax, m64[rax,*0,"),
              std::string::npos)
        << code;
    EXPECT_NE(code.find("call rax; add r13, #c; mov ebx, eax"), std::string::npos) << code;
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].first, JumpType::Zero);
    EXPECT_FALSE(exits[0].second);
}

TEST_F(SystemCallEmitterTest, TheLightReferenceModeWritesTheCallAlone)
{
    SystemCallEmitter calls = Calls(0);
    // Number 6 is rsi in the x86-64 register encoding. The object is already in a register, so
    // nothing is loaded from or popped off the VM stack.
    Reg rsi(e, 6, 64);
    calls.EmitSystemCall(Behaviour(asBEHAVE_RELEASE), &rsi, 0x37);
    // The whole text is compared, so a null test, bookkeeping or a suspend test would fail it,
    // although the base flags forbid none of them. The fninit is there because kNoFpuReset is not
    // given.
    EXPECT_EQ(Code(), "fninit; " + StateStores(instruction) + "; mov rdi, rsi; " +
                                 Call(reinterpret_cast<const void*>(Behaviour(asBEHAVE_RELEASE)->sysFuncIntf->func)));
    EXPECT_TRUE(exits.empty());
}

TEST_F(SystemCallEmitterTest, BookkeepingAndStateTestsSurroundAnOrdinaryCall)
{
    SystemCallEmitter calls = Calls(SystemCallEmitter::kNoFpuReset);
    calls.EmitSystemCall(Function("int takesIntAndDouble(int, double)"), nullptr, 0);
    const std::string code = Code();
    // The context records the function; after the call the field is cleared,
    // and with the process-suspend flag up an exception or a suspend request
    // hands control to the VM after the instruction.
    EXPECT_NE(code.find("mov rax, m64[rbp,*0,56]; add rax, #"), std::string::npos) << code;
    // The call may overwrite rax, so the field's address is kept in the native frame and loaded
    // again afterwards to clear the field.
    EXPECT_NE(code.find("mov m64[rsp,*0,24], rax"), std::string::npos) << code;
    EXPECT_NE(code.find("mov rax, m64[rsp,*0,24]; mov m64[rax,*0,0], #0; mov cl, m8[rbp,*0,48]; and cl, cl"),
              std::string::npos)
        << code;
    ASSERT_EQ(exits.size(), 2u);
    // Both exits come after the call has been made, so their skip flag is true: resuming at the
    // same instruction would call the function twice. The null-object exit of the virtual call has
    // it false.
    EXPECT_EQ(exits[0], std::make_pair(JumpType::Jump, true));
    EXPECT_EQ(exits[1], std::make_pair(JumpType::Jump, true));
}

TEST_F(SystemCallEmitterTest, TheNinthFloatIsPushedAsEightBytes)
{
    SystemCallEmitter calls = Calls(SystemCallEmitter::kNoBookkeeping | SystemCallEmitter::kNoSuspendTest |
                                    SystemCallEmitter::kNoFpuReset);
    calls.EmitSystemCall(Function("void nine(float, float, float, float, float, float, float, float, float)"), nullptr,
                         0);
    const std::string code = Code();
    // One stack argument: 8 bytes of padding keep the call aligned.
    EXPECT_NE(code.find("sub rsp, #8; push m64[r13,*0,32]; movss xmm7, m32[r13,*0,28]"), std::string::npos) << code;
    // Padding and push make 16 bytes, printed as #10, removed from the native stack; the nine
    // words, 36 bytes or #24, come off the VM stack separately.
    EXPECT_NE(code.find("movss xmm0, m32[r13,*0,0]; " + Call(reinterpret_cast<const void*>(&TakesNineFloats)) +
                        "; add rsp, #10; add r13, #24"),
              std::string::npos)
        << code;
}

TEST_F(SystemCallEmitterTest, CompositeMembersGoTheGenericWay)
{
    // A copy, so that the changes below do not reach the record the engine itself uses.
    AngelScript::asSSystemFunctionInterface record(*Function("int takesIntAndDouble(int, double)")->sysFuncIntf);
    EXPECT_FALSE(SystemCallEmitter::NeedsGenericCall(record));
    record.compositeOffset = 8;
    EXPECT_TRUE(SystemCallEmitter::NeedsGenericCall(record));
    // Back to zero, so that the indirect flag alone has to cause the generic way.
    record.compositeOffset = 0;
    record.isCompositeIndirect = true;
    EXPECT_TRUE(SystemCallEmitter::NeedsGenericCall(record));
}

} // namespace
} // namespace jit::test
