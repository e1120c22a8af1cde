// Test helpers for the JIT compiler: byte code written by hand into script
// functions made through the engine's private headers, a VM frame to run the
// compiled code in without the VM, and a raw engine whose messages are kept.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <as_scriptengine.h>
#include <as_scriptfunction.h>

#include "script/jit/byte_code.h"
#include "script/jit/executable_page.h"
#include "script/jit/jit_compiler.h"
#include "tests/script/jit/jit_test_support.h"

namespace jit::test {

using namespace AngelScript;
using assembler::test::Disassembler;
using assembler::test::Hex;

// Byte code, one instruction per call; arguments as the engine lays them out.
class ByteCode
{
public:
    size_t Position() const { return words.size(); }

    ByteCode& Op(asEBCInstr op) { return Word(op); }
    ByteCode& W(asEBCInstr op, int16_t a0) { return Word(op | uint32_t{static_cast<uint16_t>(a0)} << 16); }
    ByteCode& WW(asEBCInstr op, int16_t a0, int16_t a1) { return W(op, a0).Word(static_cast<uint16_t>(a1)); }
    ByteCode& WWW(asEBCInstr op, int16_t a0, int16_t a1, int16_t a2)
    {
        return W(op, a0).Word(static_cast<uint16_t>(a1) | uint32_t{static_cast<uint16_t>(a2)} << 16);
    }
    ByteCode& WWD(asEBCInstr op, int16_t a0, int16_t a1, int32_t d)
    {
        return WW(op, a0, a1).Word(static_cast<uint32_t>(d));
    }
    ByteCode& D(asEBCInstr op, int32_t d) { return Op(op).Word(static_cast<uint32_t>(d)); }
    ByteCode& WD(asEBCInstr op, int16_t a0, int32_t d) { return W(op, a0).Word(static_cast<uint32_t>(d)); }
    ByteCode& Q(asEBCInstr op, uint64_t q) { return Op(op).Qword(q); }
    ByteCode& WQ(asEBCInstr op, int16_t a0, uint64_t q) { return W(op, a0).Qword(q); }
    ByteCode& P(asEBCInstr op, const void* p) { return Q(op, reinterpret_cast<uintptr_t>(p)); }
    ByteCode& WP(asEBCInstr op, int16_t a0, const void* p) { return WQ(op, a0, reinterpret_cast<uintptr_t>(p)); }
    ByteCode& PD(asEBCInstr op, const void* p, int32_t d) { return P(op, p).Word(static_cast<uint32_t>(d)); }
    ByteCode& JitEntry() { return P(asBC_JitEntry, nullptr); }
    // A jump to the instruction at word `target`.
    ByteCode& Jump(asEBCInstr op, size_t target)
    {
        return D(op, static_cast<int32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(Position() + 2)));
    }

    std::vector<asDWORD> words;

private:
    ByteCode& Word(uint32_t w)
    {
        words.push_back(w);
        return *this;
    }
    ByteCode& Qword(uint64_t q)
    {
        return Word(static_cast<uint32_t>(q)).Word(static_cast<uint32_t>(q >> 32));
    }
};

// A script function of `engine` holding `code`, owned by the test. Its
// compiled entry is forgotten before it goes, as the engine would release it
// through a compiler it does not know.
class HandFunction
{
public:
    HandFunction(asIScriptEngine* engine, const ByteCode& code)
        : function(asNEW(asCScriptFunction)(static_cast<asCScriptEngine*>(engine), nullptr, asFUNC_SCRIPT))
    {
        function->name = "hand";
        function->returnType = asCDataType::CreatePrimitive(ttVoid, false);
        for (asDWORD word : code.words)
            function->scriptData->byteCode.PushLast(word);
        size_t position = 0;
        while (position < code.words.size())
            position += InstructionLength(Opcode(At(position)));
        EXPECT_EQ(position, code.words.size()) << "the hand-written instructions have the wrong lengths";
    }
    ~HandFunction()
    {
        function->scriptData->jitFunction = nullptr;
        function->scriptData->byteCode.SetLength(0);
        function->ReleaseInternal();
    }
    HandFunction(const HandFunction&) = delete;
    HandFunction& operator=(const HandFunction&) = delete;

    asDWORD* At(size_t position) { return function->scriptData->byteCode.AddressOf() + position; }
    asDWORD* End() { return At(function->scriptData->byteCode.GetLength()); }
    asJITFunction& Entry() { return function->scriptData->jitFunction; }
    unsigned char* EntryAddress() { return reinterpret_cast<unsigned char*>(Entry()); }
    int Compile(asCJITCompiler& compiler) { return compiler.CompileFunction(function, &Entry()); }

    asCScriptFunction* function;
};

// A VM frame: variables above the frame pointer's words (variable n at
// framePointer - n), the stack below, the register record; runs compiled code
// from a JitEntry as the VM does.
class NativeFrame
{
public:
    NativeFrame() : stack(1024, 0xCDCDCDCD)
    {
        framePointer = stack.data() + 768;
        stackStart = stack.data() + 512;
        registers.stackFramePointer = framePointer;
        registers.stackPointer = stackStart;
        registers.valueRegister = 0;
    }

    // Enters at the JitEntry at `position`; returns with the registers the
    // code left.
    void Run(HandFunction& function, size_t position = 0)
    {
        registers.programPointer = function.At(position);
        function.Entry()(&registers, PointerArgument(function.At(position)));
    }

    int32_t Var(int n) const { return static_cast<int32_t>(framePointer[-n]); }
    void SetVar(int n, int32_t value) { framePointer[-n] = static_cast<asDWORD>(value); }
    uint64_t Var64(int n) const
    {
        uint64_t value;
        std::memcpy(&value, framePointer - n, sizeof value);
        return value;
    }
    void SetVar64(int n, uint64_t value) { std::memcpy(framePointer - n, &value, sizeof value); }
    // The stack pointer's distance below its start, in bytes.
    long Pushed() const { return (stackStart - registers.stackPointer) * 4; }
    uint32_t StackWord(int i) const { return registers.stackPointer[i]; }
    uint64_t StackQword(int byteOffset) const
    {
        uint64_t value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(registers.stackPointer) + byteOffset, sizeof value);
        return value;
    }

    std::vector<asDWORD> stack;
    asDWORD* framePointer;
    asDWORD* stackStart;
    asSVMRegisters registers{};
};

// A raw engine that emits JitEntry instructions and keeps its messages.
class RawEngine
{
public:
    RawEngine()
    {
        engine = asCreateScriptEngine();
        engine->SetMessageCallback(asFUNCTION(OnMessage), this, asCALL_CDECL);
        engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
    }
    ~RawEngine() { engine->ShutDownAndRelease(); }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    // Builds `script` as module "test"; null when the build fails.
    asIScriptModule* Build(const char* script)
    {
        asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
        if (module->AddScriptSection("test", script) < 0 || module->Build() < 0)
            return nullptr;
        return module;
    }

    static void OnMessage(const asSMessageInfo* message, void* self)
    {
        static_cast<RawEngine*>(self)->messages.push_back(message->message);
    }

    asIScriptEngine* engine;
    std::vector<std::string> messages;
};

// An address or immediate as the disassembly prints it.
inline std::string Text(uint64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "#%llx", static_cast<unsigned long long>(value));
    return buffer;
}

inline std::string Text(const void* address)
{
    return Text(reinterpret_cast<uintptr_t>(address));
}

} // namespace jit::test
