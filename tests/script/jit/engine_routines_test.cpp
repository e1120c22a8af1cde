/*
 * Calls the routines that compiled code leaves to the engine one at a time and checks what they do
 * to AngelScript's context, objects and memory. Some run inside a script: the script calls
 * callRoutine(), which passes the active context to the function held in s_inScript. Others get a
 * context that was prepared but not executed, whose registers and status are changed by hand and
 * put back before it is released. The last test measures at which depth NativeStackHasRoom() stops
 * a recursion on a small thread.
 */
#include "script/jit/engine_routines.h"

#include <pthread.h>

#include <functional>

#include <as_context.h>
#include <as_module.h>

#include "script/jit/native_stack_bound.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

class EngineRoutinesTest : public ::testing::Test
{
protected:
    asIScriptModule* Build(const char* script)
    {
        asIScriptModule* module = raw.Build(script);
        EXPECT_NE(module, nullptr) << (raw.messages.empty() ? "" : raw.messages.back());
        return module;
    }

    // Declared before raw and so destroyed after it: an engine given this compiler may still
    // release its functions through it.
    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
};

// Calls a routine from inside a running script, as generated code would.
std::function<void(asCContext*)> s_inScript;

// asGetActiveContext() gives the context that is executing on this thread, so the routine sees a
// real call in progress. s_inScript captures a test's locals by reference, so a test that runs a
// script sets it anew first.
void CallFromScript(asIScriptGeneric*)
{
    s_inScript(static_cast<asCContext*>(asGetActiveContext()));
}

TEST_F(EngineRoutinesTest, AnUnboundImportGivesNullAndLeavesTheContextActive)
{
    ASSERT_GE(raw.engine->RegisterGlobalFunction("void callRoutine()", asFUNCTION(CallFromScript), asCALL_GENERIC), 0);
    asIScriptModule* module = Build(R"(
        import void missing() from "nowhere";
        int after = 0;
        void main() { callRoutine(); after = 1; }
    )");
    ASSERT_NE(module, nullptr);
    asCScriptFunction* result = reinterpret_cast<asCScriptFunction*>(uintptr_t{1});
    s_inScript = [&](asCContext* context) { result = CallBoundFunction(context, 0x40000000); };

    asIScriptContext* context = raw.engine->CreateContext();
    context->Prepare(module->GetFunctionByName("main"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(result, nullptr);
    // after is the module's first global variable, and 1 shows that the script went on past the
    // call.
    EXPECT_EQ(*static_cast<int*>(module->GetAddressOfGlobalVar(0)), 1);
    context->Release();
}

TEST_F(EngineRoutinesTest, ReturningFromTheFirstFunctionFinishesTheContext)
{
    asIScriptModule* module = Build("void main() {}");
    asIScriptContext* context = raw.engine->CreateContext();
    context->Prepare(module->GetFunctionByName("main"));
    ReturnFromScriptFunction(static_cast<asCContext*>(context));
    EXPECT_EQ(context->GetState(), asEXECUTION_FINISHED);
    context->Release();
}

TEST_F(EngineRoutinesTest, ReturningFromANestedFunctionRestoresTheCallersFrame)
{
    asIScriptModule* module = Build("void main() {}");
    auto* context = static_cast<asCContext*>(raw.engine->CreateContext());
    context->Prepare(module->GetFunctionByName("main"));
    // The return below points the registers into the local frame array; the prepared ones are put
    // back before the release, so that it does not work with that array.
    const asSVMRegisters prepared = context->m_regs;
    asDWORD frame[4];
    asCScriptFunction* caller = context->m_currentFunction;
    // The saved state of a caller, in the order the return reads it: frame pointer, function,
    // program pointer, stack pointer, the rest zero. The three register values differ from the
    // prepared ones, so a register left alone is noticed.
    const size_t saved[9] = {reinterpret_cast<size_t>(frame + 3), reinterpret_cast<size_t>(caller),
                             reinterpret_cast<size_t>(caller->GetByteCode() + 1), reinterpret_cast<size_t>(frame + 1),
                             0, 0, 0, 0, 0};
    for (size_t word : saved)
        context->m_callStack.PushLast(word);
    ReturnFromScriptFunction(context);
    EXPECT_EQ(context->m_callStack.GetLength(), 0u);
    EXPECT_EQ(context->m_regs.stackFramePointer, frame + 3);
    EXPECT_EQ(context->m_regs.stackPointer, frame + 1);
    EXPECT_EQ(context->m_regs.programPointer, caller->GetByteCode() + 1);
    // A nested return leaves the state alone; a return with an empty call stack, as in the test
    // above, finishes the context.
    EXPECT_EQ(context->GetState(), asEXECUTION_PREPARED);
    context->m_regs = prepared;
    context->Release();
}

TEST_F(EngineRoutinesTest, ACastGivesTheObjectWithAReferenceOnlyWhenTheTypeFits)
{
    asIScriptModule* module = Build("interface I {} class Base {} class A : Base, I {} class B {}");
    asITypeInfo* base = module->GetTypeInfoByName("Base");
    asITypeInfo* interface = module->GetTypeInfoByName("I");
    auto* a = static_cast<asIScriptObject*>(raw.engine->CreateScriptObject(module->GetTypeInfoByName("A")));
    auto* b = static_cast<asIScriptObject*>(raw.engine->CreateScriptObject(module->GetTypeInfoByName("B")));

    EXPECT_EQ(CastHandle(b, base), nullptr);
    EXPECT_EQ(CastHandle(b, interface), nullptr);
    EXPECT_EQ(b->AddRef(), 2); // none was added
    b->Release();

    EXPECT_EQ(CastHandle(a, base), a);
    EXPECT_EQ(CastHandle(a, interface), a);
    // The creation and the two casts that fit make three references, so 2 are left after one
    // release.
    EXPECT_EQ(a->Release(), 2);
    a->Release();
    a->Release();
    b->Release();
}

TEST_F(EngineRoutinesTest, ASuspendRequestStepsPastTheInstructionAndSuspends)
{
    asIScriptModule* module = Build("void main() {}");
    auto* context = static_cast<asCContext*>(raw.engine->CreateContext());
    context->Prepare(module->GetFunctionByName("main"));
    int lines = 0;
    // The plus turns the lambda into the plain function pointer that asFUNCTION() takes; &lines
    // arrives as its second argument.
    context->SetLineCallback(asFUNCTION(+[](asIScriptContext*, int* count) { ++*count; }), &lines, asCALL_CDECL);
    const asDWORD* at = context->m_regs.programPointer;
    context->m_status = asEXECUTION_ACTIVE;

    // Without a request the check just calls the line callback and lets the code go on at the same
    // instruction.
    EXPECT_FALSE(SuspendCheck(context));
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(context->m_regs.programPointer, at);
    EXPECT_EQ(context->GetState(), asEXECUTION_ACTIVE);

    context->Suspend();
    EXPECT_TRUE(SuspendCheck(context));
    EXPECT_EQ(lines, 2);
    // The pointer has moved on by the one word of the instruction, so a resumed context starts
    // behind it.
    EXPECT_EQ(context->m_regs.programPointer, at + 1);
    EXPECT_EQ(context->GetState(), asEXECUTION_SUSPENDED);
    context->m_regs.programPointer = const_cast<asDWORD*>(at);
    context->m_status = asEXECUTION_PREPARED;
    context->Release();
}

TEST_F(EngineRoutinesTest, ACallSetUpReportsWhetherTheCalleeCanBeEnteredDirectly)
{
    ASSERT_GE(raw.engine->RegisterGlobalFunction("void callRoutine()", asFUNCTION(CallFromScript), asCALL_GENERIC), 0);
    const char* script = "void callee() {} void main() { callRoutine(); }";
    for (bool compiled : {false, true}) {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        // Set before the second build, since a compiler is given the functions as they are built.
        // The first pass has none.
        if (compiled)
            raw.engine->SetJITCompiler(&compiler);
        asIScriptModule* module = Build(script);
        auto* callee = static_cast<asCScriptFunction*>(module->GetFunctionByName("callee"));
        int result = -1;
        s_inScript = [&](asCContext* context) {
            result = InvokeScriptFunction(context, callee);
            EXPECT_EQ(context->m_currentFunction, callee);
            EXPECT_EQ(context->m_regs.programPointer, callee->GetByteCode());
            context->PopCallState(); // the test runs no callee
        };
        asIScriptContext* context = raw.engine->CreateContext();
        context->Prepare(module->GetFunctionByName("main"));
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
        EXPECT_EQ(result, compiled ? 1 : 0);
        context->Release();
    }
}

TEST_F(EngineRoutinesTest, ZeroedMemoryComesFromTheEnginesAllocator)
{
    // 37 is no multiple of a word, so bytes left unset at the end would show.
    auto* memory = static_cast<unsigned char*>(AllocZeroedMemory(37));
    ASSERT_NE(memory, nullptr);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(memory[i], 0) << i;
    asFreeMem(memory);
}

// The depth at which the bound stopped a recursion, as the stack left free.
struct Descent
{
    size_t stackSize = 0;
    size_t freeAtBound = 0;
    int levels = 0;
};

// Gives the lowest address of the calling thread's stack. The stack grows down, so an address in a
// frame less this value is what is still free.
uintptr_t StackLow()
{
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    void* low = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return reinterpret_cast<uintptr_t>(low);
}

// Each level takes at least the 512 bytes of frame; noinline and volatile keep the compiler from
// folding the levels together.
__attribute__((noinline)) void Descend(Descent& descent, int level)
{
    volatile char frame[512];
    frame[0] = 1;
    if (!NativeStackHasRoom()) {
        descent.freeAtBound = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - StackLow();
        descent.levels = level;
        return;
    }
    Descend(descent, level + 1);
    frame[1] = frame[0]; // keeps the frame below the call
}

TEST(NativeStackBoundTest, DirectEntriesStopAQuarterOfASmallStackBeforeItsEnd)
{
    Descent descent;
    descent.stackSize = 256 << 10;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, descent.stackSize);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      Descend(*static_cast<Descent*>(argument), 0);
                      return nullptr;
                  },
                  &descent),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // A quarter, or half of what the thread had left where it started (a
    // sanitizer's thread keeps part of its stack); asked one frame down.
    EXPECT_LE(descent.freeAtBound, size_t{66} << 10);
    EXPECT_GT(descent.freeAtBound, size_t{48} << 10);
    // 192 KiB at over 512 bytes a level give at most some 380 levels, so 50 just shows that the
    // bound did not refuse at once.
    EXPECT_GT(descent.levels, 50);
    // The bound belongs to the thread that asks: this one has room although the small one ran out.
    EXPECT_TRUE(NativeStackHasRoom());
}

} // namespace
} // namespace jit::test
