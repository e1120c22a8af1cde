/*
 * Ties the code generator to the memory layout of CScriptArray and decides which arrays may be
 * handled without calling the add-on. The offsets are fixed at compile time and guarded by
 * assertions. The predicates recognise the add-on by comparing registered function addresses with
 * those of its own methods, so a different type registered under the same name does not match;
 * only then do they look at the element type.
 */
#include "script/jit/array_layout.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <cstddef>
#include <type_traits>

// CScriptArray is polymorphic, so offsetof on it is only conditionally
// supported; GCC computes it for its single, non-virtual base, as for the
// engine's classes in engine_layout.cpp.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#include <as_objecttype.h>
#include <as_scriptengine.h>
#include <as_scriptfunction.h>
// After the headers above, which bring what it needs.
#include <as_callfunc.h>
#include <as_tokendef.h>

namespace jit {
namespace {

using AngelScript::asBYTE;
using AngelScript::asDWORD;
using AngelScript::asUINT;
using AngelScript::CScriptArray;

// The add-on's buffer record, as its source defines it (CMake compares the
// two when the build is configured).
struct ArrayBufferRecord
{
    asDWORD maxElements;
    asDWORD numElements;
    // The first element of storage that runs on past the record; only its offset is used.
    asBYTE data[1];
};

// Opens the array's protected fields to offsetof.
struct ArrayFields : CScriptArray
{
    // A derived class may name the protected members. These assertions stop the build if the
    // add-on changes a type that the generated loads rely on.
    static_assert(std::is_same_v<decltype(buffer), AngelScript::SArrayBuffer*>);
    static_assert(std::is_same_v<decltype(elementSize), int>);
    static constexpr int32_t Buffer() { return static_cast<int32_t>(offsetof(ArrayFields, buffer)); }
};

static_assert(offsetof(ArrayBufferRecord, numElements) == 4 && sizeof(ArrayBufferRecord::numElements) == 4,
              "the code compares the index with a 32-bit count at this offset");
static_assert(offsetof(ArrayBufferRecord, data) == 8);

AngelScript::asFUNCTION_t IndexOperator()
{
    // The parameter list picks the overload; the const form has an address of its own, so callers
    // compare with both.
    return asMETHODPR(CScriptArray, At, (asUINT), void*).ptr.f.func;
}

AngelScript::asFUNCTION_t ConstIndexOperator()
{
    return asMETHODPR(CScriptArray, At, (asUINT) const, const void*).ptr.f.func;
}

} // namespace

namespace layout {

const int32_t ArrayBuffer = ArrayFields::Buffer();
const int32_t ArrayBufferLength = offsetof(ArrayBufferRecord, numElements);
const int32_t ArrayBufferData = offsetof(ArrayBufferRecord, data);

} // namespace layout

bool IsArrayIndexOperator(const AngelScript::asCScriptFunction* function)
{
    using namespace AngelScript;
    const asSSystemFunctionInterface* record = function->sysFuncIntf;
    // A base offset of 0 means the object pointer reaches the method unadjusted, so it can be used
    // directly as the CScriptArray address.
    return record != nullptr && record->callConv == ICC_THISCALL && record->baseOffset == 0 &&
           (record->func == IndexOperator() || record->func == ConstIndexOperator());
}

bool IsArrayOfPrimitives(const AngelScript::asCObjectType* type)
{
    using namespace AngelScript;
    if (type == nullptr || type->templateSubTypes.GetLength() != 1)
        return false;
    // The add-on's array: its release behaviour is the add-on's.
    const int release = type->beh.release;
    // The behaviour is an index into the engine's function table; it is checked against both ends
    // before the lookup, and 0 or less counts as no release function.
    if (release <= 0 || static_cast<asUINT>(release) >= type->engine->scriptFunctions.GetLength())
        return false;
    const asCScriptFunction* function = type->engine->scriptFunctions[release];
    if (function == nullptr || function->sysFuncIntf == nullptr ||
        function->sysFuncIntf->func != asMETHODPR(CScriptArray, Release, () const, void).ptr.f.func)
        return false;
    const asCDataType& element = type->templateSubTypes[0];
    // Handles would have to be released one by one, so they disqualify the array. Enum elements
    // are not singled out here, unlike in InlineArrayElementSize.
    return !element.IsObjectHandle() && !element.IsReference() && element.IsPrimitive();
}

int InlineArrayElementSize(const AngelScript::asCScriptFunction* function)
{
    using namespace AngelScript;
    const asSSystemFunctionInterface* record = function->sysFuncIntf;
    if (record == nullptr || record->callConv != ICC_THISCALL || record->baseOffset != 0 ||
        (record->func != IndexOperator() && record->func != ConstIndexOperator()))
        return 0;
    const asCObjectType* type = function->objectType;
    if (type == nullptr || type->templateSubTypes.GetLength() != 1)
        return 0;
    const asCDataType& element = type->templateSubTypes[0];
    if (element.IsObjectHandle() || element.IsReference() || element.IsEnumType() || !element.IsPrimitive())
        return 0;
    // A list of accepted types: a token not named here yields 0, which keeps the ordinary call.
    switch (element.GetTokenType()) {
    case ttBool:
    case ttInt8:
    case ttUInt8:
    case ttInt16:
    case ttUInt16:
    case ttInt:
    case ttUInt:
    case ttInt64:
    case ttUInt64:
    case ttFloat:
    case ttDouble:
        break;
    default:
        return 0;
    }
    const int size = element.GetSizeInMemoryBytes();
    // The size also serves as an address scale, and x86 scales only by 1, 2, 4 or 8. For int it is
    // 4, so element 3 lies at byte 8 + 3 * 4 = 20 of the buffer record.
    return size == 1 || size == 2 || size == 4 || size == 8 ? size : 0;
}

} // namespace jit
