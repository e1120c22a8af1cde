/*
 * Carries out the engine side of byte codes that generated code hands over: it changes the
 * context's frames, state and saved registers, or allocates and frees through the engine. The call
 * routines set up a callee's frame through the context and then report whether compiled code may
 * be entered, combining the context's state with CanEnterDirectly. Where they decline, the point
 * at which they do so matters, because the frame may or may not exist by then. The state lives in
 * the engine's own objects, so callers must have the context's saved registers up to date before
 * calling.
 */
#include "script/jit/engine_routines.h"

#include <cstring>

#include <as_context.h>
#include <as_module.h>
#include <as_objecttype.h>
#include <as_scriptengine.h>
#include <as_scriptfunction.h>
#include <as_scriptobject.h>

#include "script/jit/byte_code.h"
#include "script/jit/native_stack_bound.h"

using namespace AngelScript;

namespace jit {
namespace {

// The context's saved call frames are this many machine words each, as its
// source defines them (read when the build is configured).
constexpr asUINT CallStackFrameSize = ORRIN_AS_CALLSTACK_FRAME_SIZE;
// Script-stack slots of a pointer.
constexpr int PointerWords = AS_PTR_SIZE;
// The ALLOC instruction: opcode word, pointer, constructor id.
constexpr int AllocWords = 2 + AS_PTR_SIZE;

bool IsActive(const asCContext* context)
{
    return context->m_status == asEXECUTION_ACTIVE;
}

} // namespace

bool CanEnterDirectly(const asCScriptFunction* function)
{
    // The tests run from cheap to costly and each guards the next: the first word is read only
    // once the byte code is known not to be empty. A JitEntry with a zero argument has no resume
    // address and is refused.
    const asCScriptFunction::ScriptFunctionData* data = function->scriptData;
    if (data == nullptr || data->jitFunction == nullptr || data->byteCode.GetLength() == 0)
        return false;
    const asDWORD* first = data->byteCode.AddressOf();
    if (Opcode(first) != asBC_JitEntry || PointerArgument(first) == 0)
        return false;
    return NativeStackHasRoom();
}

void ReturnFromScriptFunction(asCContext* context)
{
    const asUINT length = context->m_callStack.GetLength();
    // The empty test must come first, or the index would wrap below zero. The word read is the
    // first of the newest saved frame, and zero there marks the boundary of a nested call.
    if (length == 0 || context->m_callStack[length - CallStackFrameSize] == 0) {
        context->m_status = asEXECUTION_FINISHED;
        return;
    }
    context->PopCallState();
}

asCScriptFunction* CallBoundFunction(asCContext* context, int index)
{
    asCScriptEngine* engine = context->m_engine;
    // The VM selects the import by clearing the import flag, which covers
    // more imports than the low 16 bits would.
    const asUINT slot = static_cast<asUINT>(index) & ~static_cast<asUINT>(FUNC_IMPORTED);
    if (slot >= engine->importedFunctions.GetLength())
        return nullptr;
    const int boundId = engine->importedFunctions[slot]->boundFunctionId;
    // An unbound import is left to the VM, which raises the exception with
    // its clean-up of the pushed arguments.
    if (boundId == -1)
        return nullptr;
    asCScriptFunction* function = engine->GetScriptFunction(boundId);
    // Each refusal up to here comes before CallScriptFunction, so no frame exists yet and the VM
    // can run the instruction from its start.
    if (function == nullptr || function->funcType != asFUNC_SCRIPT || !CanEnterDirectly(function))
        return nullptr;
    context->CallScriptFunction(function);
    return IsActive(context) ? function : nullptr;
}

bool SuspendCheck(asCContext* context)
{
    // Runs before the request is read, so a callback that asks for suspension takes effect at this
    // very instruction.
    if (context->m_lineCallback)
        context->CallLineCallback();
    if (context->m_doSuspend) {
        // The step is made even when the context is no longer active; only the state change
        // depends on that.
        context->m_regs.programPointer += 1;
        if (IsActive(context))
            context->m_status = asEXECUTION_SUSPENDED;
    }
    return context->m_doSuspend;
}

void* AllocScriptObject(asCObjectType* type, asCScriptFunction* constructor, asCScriptEngine* engine,
                        asSVMRegisters* registers)
{
    auto* memory = static_cast<asDWORD*>(engine->CallAlloc(type));
    ScriptObject_Construct(type, reinterpret_cast<asCScriptObject*>(memory));

    // Read before the stack pointer moves, since the slot is found by stepping over the
    // constructor's arguments from the current top.
    asDWORD** variable = *reinterpret_cast<asDWORD***>(registers->stackPointer + constructor->GetSpaceNeededForArguments());
    if (variable != nullptr)
        *variable = memory;

    // The script stack grows downwards in 4-byte slots: with 8-byte pointers this lowers it by 2
    // slots, and the instruction stepped over below is 4 words long.
    registers->stackPointer -= PointerWords;
    *reinterpret_cast<asPWORD*>(registers->stackPointer) = reinterpret_cast<asPWORD>(memory);
    registers->programPointer += AllocWords;
    return memory;
}

void* AllocObjectMemory(asCScriptEngine* engine, asCObjectType* type)
{
    return engine->CallAlloc(type);
}

void DestroyAndFree(asCScriptEngine* engine, void* object, asCScriptFunction* destructor)
{
    // The destructor still needs the object's memory, so it runs before the free.
    engine->CallObjectMethod(object, destructor->sysFuncIntf, destructor);
    engine->CallFree(object);
}

void DestroyListAndFree(asCScriptEngine* engine, asCObjectType* listType, void* buffer)
{
    // Destroys the elements the list type describes; the buffer itself is freed separately
    // afterwards.
    engine->DestroyList(static_cast<asBYTE*>(buffer), listType);
    engine->CallFree(buffer);
}

void FreeObjectMemory(asCScriptEngine* engine, void* memory)
{
    engine->CallFree(memory);
}

asCScriptFunction* CallInterfaceMethod(asCContext* context, asCScriptFunction* method)
{
    context->CallInterfaceMethod(method);
    if (!IsActive(context))
        return nullptr;
    // After the set-up the context's current function is the implementation found on the object,
    // not the interface method passed in, so that is the one tested and returned.
    asCScriptFunction* resolved = context->m_currentFunction;
    return CanEnterDirectly(resolved) ? resolved : nullptr;
}

void* CastHandle(asIScriptObject* object, asITypeInfo* target)
{
    // The object is used without a null test, so callers must handle a null handle first.
    asITypeInfo* type = object->GetObjectType();
    if (!type->DerivesFrom(target) && !type->Implements(target))
        return nullptr;
    // The result is a handle of its own, and its holder must release this reference.
    object->AddRef();
    return object;
}

int InvokeScriptFunction(asCContext* context, asCScriptFunction* function)
{
    // Unlike CallBoundFunction, sets up the frame before testing for entry, so on 0 with an active
    // context the callee is already current and the VM continues in it.
    context->CallScriptFunction(function);
    return IsActive(context) && CanEnterDirectly(function) ? 1 : 0;
}

void* AllocZeroedMemory(uint32_t size)
{
    void* memory = asAllocMem(size);
    // A failed allocation is passed on as null, so the caller has to test for it.
    if (memory != nullptr)
        std::memset(memory, 0, size);
    return memory;
}

void CallObjectMethodRoutine(asCScriptEngine* engine, void* object, asCScriptFunction* function)
{
    engine->CallObjectMethod(object, function->sysFuncIntf, function);
}

void CallObjectMethodWithRecord(asCScriptEngine* engine, void* object, asSSystemFunctionInterface* record,
                                asCScriptFunction* function)
{
    engine->CallObjectMethod(object, record, function);
}

} // namespace jit
