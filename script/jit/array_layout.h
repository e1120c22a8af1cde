// Where generated code finds the elements of the array add-on's arrays, so
// that an index into an array of a primitive type becomes a bounds test and
// an address instead of a call. The offsets come from the add-on's header of
// the installed version (the buffer record, defined only in the add-on's
// source, is checked against that source when the build is configured).
#pragma once

#include <cstdint>

namespace AngelScript {
class asCObjectType;
class asCScriptFunction;
} // namespace AngelScript

namespace jit::layout {

// CScriptArray: the pointer to its buffer record.
extern const int32_t ArrayBuffer;
// The buffer record: the element count, then the elements.
extern const int32_t ArrayBufferLength;
extern const int32_t ArrayBufferData;

} // namespace jit::layout

namespace jit {

// The element size when `function` is the add-on's index operator (either
// form) of an array whose elements are of a primitive type (bool, the
// integers, float, double) and stand in the buffer itself; else 0.
int InlineArrayElementSize(const AngelScript::asCScriptFunction* function);

// `function` is the add-on's index operator (either form), of any array.
bool IsArrayIndexOperator(const AngelScript::asCScriptFunction* function);

// `type` is an array of a primitive type: releasing one frees memory and
// nothing else (no script code runs, no other object is released).
bool IsArrayOfPrimitives(const AngelScript::asCObjectType* type);

} // namespace jit
