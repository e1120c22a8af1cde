// Run-time routines that generated code calls for byte codes too involved or
// too rare to expand inline: returns, bound and interface calls, suspension,
// allocation and freeing, handle casts. Plain System V functions over the
// engine's own objects; the translator decides when to call them and what to
// do with their results. None lets a C++ exception out: generated code has no
// unwind information.
//
// The routines that precede a direct entry into a callee's compiled code
// (InvokeScriptFunction, CallInterfaceMethod, CallBoundFunction) report a
// callee as enterable only when it has compiled code, its context is active
// and the native stack has room (NativeStackHasRoom); otherwise the callee is
// left to the VM.
#pragma once

#include <angelscript.h>

#include <cstdint>

namespace AngelScript {
class asCContext;
class asCObjectType;
class asCScriptEngine;
class asCScriptFunction;
struct asSSystemFunctionInterface;
} // namespace AngelScript

namespace jit {

// RET: ends the context's execution when the function was entered from the
// application (empty call stack, or a nested call's null frame), else returns
// to the caller's frame.
void ReturnFromScriptFunction(AngelScript::asCContext* context);

// CALLBND: the script function bound to the imported function `index`, with
// its frame set up through the context, when it can be entered directly.
// Null when the import is not bound, when the bound function is no script
// function or cannot be entered directly (nothing set up: the VM runs the
// instruction and raises "Unbound function called" itself), and when the
// context is no longer active after the set-up.
AngelScript::asCScriptFunction* CallBoundFunction(AngelScript::asCContext* context, int index);

// SUSPEND: runs the line callback, then, on a suspend request, steps the saved
// program pointer past the instruction and turns an active context into a
// suspended one. Returns the suspend request.
bool SuspendCheck(AngelScript::asCContext* context);

// ALLOC of a script class: allocates and pre-constructs the object, stores it
// where the variable address above the constructor's arguments points (when
// not null), pushes it on the script stack and steps the saved program pointer
// past the instruction. Returns the object.
void* AllocScriptObject(AngelScript::asCObjectType* type, AngelScript::asCScriptFunction* constructor,
                        AngelScript::asCScriptEngine* engine, AngelScript::asSVMRegisters* registers);
// ALLOC of a registered type: the memory for one object.
void* AllocObjectMemory(AngelScript::asCScriptEngine* engine, AngelScript::asCObjectType* type);

// FREE: destroys and frees an object, a list buffer, or frees plain memory.
void DestroyAndFree(AngelScript::asCScriptEngine* engine, void* object, AngelScript::asCScriptFunction* destructor);
void DestroyListAndFree(AngelScript::asCScriptEngine* engine, AngelScript::asCObjectType* listType, void* buffer);
void FreeObjectMemory(AngelScript::asCScriptEngine* engine, void* memory);

// CALLINTF: resolves the method on the object at the stack top and sets up its
// frame. Returns the resolved function when it can be entered directly, else
// null (the context is inactive, or the VM is to run the set-up callee).
AngelScript::asCScriptFunction* CallInterfaceMethod(AngelScript::asCContext* context,
                                                    AngelScript::asCScriptFunction* method);

// Cast: the object with one reference added when its type derives from or
// implements `target`, else null.
void* CastHandle(AngelScript::asIScriptObject* object, AngelScript::asITypeInfo* target);

// CALL and CallPtr: sets up the callee's frame through the context. Non-zero
// when the callee can now be entered directly.
int InvokeScriptFunction(AngelScript::asCContext* context, AngelScript::asCScriptFunction* function);

// AllocMem: `size` zeroed bytes from the engine's allocator.
void* AllocZeroedMemory(uint32_t size);

// System calls through the engine: a method with its function's own record,
// or with the given one.
void CallObjectMethodRoutine(AngelScript::asCScriptEngine* engine, void* object,
                             AngelScript::asCScriptFunction* function);
void CallObjectMethodWithRecord(AngelScript::asCScriptEngine* engine, void* object,
                                AngelScript::asSSystemFunctionInterface* record,
                                AngelScript::asCScriptFunction* function);

// Whether generated code may enter `function`'s compiled code directly from
// the calling thread now: it has compiled code that starts at a JitEntry
// holding its resume address, and the native stack has room.
bool CanEnterDirectly(const AngelScript::asCScriptFunction* function);

} // namespace jit
