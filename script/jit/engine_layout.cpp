#include "script/jit/engine_layout.h"

#include <angelscript.h>

#include <cstddef>

// The context and the script function are polymorphic, so they have no
// standard layout and offsetof on them is only conditionally supported. GCC
// computes it for single, non-virtual inheritance like theirs, and warns that
// it may not: this file is the only one that asks, and only for these.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#include <as_context.h>
#include <as_scriptfunction.h>

static_assert(ANGELSCRIPT_VERSION == 23501, "the register record and the byte-code format are those of 2.35.1");

namespace jit::layout {

using AngelScript::asCContext;
using AngelScript::asCScriptFunction;
using AngelScript::asSVMRegisters;

static_assert(offsetof(asSVMRegisters, programPointer) == RegistersProgramPointer);
static_assert(offsetof(asSVMRegisters, stackFramePointer) == RegistersStackFramePointer);
static_assert(offsetof(asSVMRegisters, stackPointer) == RegistersStackPointer);
static_assert(offsetof(asSVMRegisters, valueRegister) == RegistersValue);
static_assert(offsetof(asSVMRegisters, objectRegister) == RegistersObject);
static_assert(offsetof(asSVMRegisters, objectType) == RegistersObjectType);
static_assert(offsetof(asSVMRegisters, doProcessSuspend) == RegistersProcessSuspend);
static_assert(offsetof(asSVMRegisters, ctx) == RegistersContext);

// The code compares and stores these at the widths it was written for.
static_assert(sizeof(AngelScript::asEContextState) == 4);
static_assert(sizeof(AngelScript::asEFuncType) == 4);
static_assert(sizeof(asCScriptFunction::ScriptFunctionData::jitFunction) == 8);

const int32_t ContextState = offsetof(asCContext, m_status);
const int32_t ContextSuspendRequest = offsetof(asCContext, m_doSuspend);
const int32_t ContextSystemFunction = offsetof(asCContext, m_callingSystemFunction);

const int32_t FunctionType = offsetof(asCScriptFunction, funcType);
const int32_t FunctionScriptData = offsetof(asCScriptFunction, scriptData);

const int32_t ScriptDataByteCode = offsetof(asCScriptFunction::ScriptFunctionData, byteCode);
const int32_t ScriptDataJitFunction = offsetof(asCScriptFunction::ScriptFunctionData, jitFunction);

} // namespace jit::layout
