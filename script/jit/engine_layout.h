// Where generated code finds the engine's data: offsets into AngelScript's
// register record, context and script function. The register record is part
// of the engine's public interface and its offsets are written into the
// code's bytes (the prologue and exit sequence among them); the others come
// from the private headers of the engine build the system links.
#pragma once

#include <cstdint>

namespace jit::layout {

// asSVMRegisters.
constexpr int32_t RegistersProgramPointer = 0;
constexpr int32_t RegistersStackFramePointer = 8;
constexpr int32_t RegistersStackPointer = 16;
constexpr int32_t RegistersValue = 24;
constexpr int32_t RegistersObject = 32;
constexpr int32_t RegistersObjectType = 40;
constexpr int32_t RegistersProcessSuspend = 48;
constexpr int32_t RegistersContext = 56;

// asCContext: the 32-bit execution state, the suspend-request byte and the
// system function being executed.
extern const int32_t ContextState;
extern const int32_t ContextSuspendRequest;
extern const int32_t ContextSystemFunction;

// asCScriptFunction: its kind (asEFuncType, 32 bits) and its script data.
extern const int32_t FunctionType;
extern const int32_t FunctionScriptData;

// The script data: the byte-code array (its first field holds the words)
// and the compiled entry.
extern const int32_t ScriptDataByteCode;
extern const int32_t ScriptDataJitFunction;

} // namespace jit::layout
