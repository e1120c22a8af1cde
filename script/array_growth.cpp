#include "script/array_growth.h"

#include <angelscript/scriptarray.h>

#include <bit>
#include <cstdint>

#include <as_scriptfunction.h>
// After the header above, which brings what it needs.
#include <as_callfunc.h>

namespace Orrin::AngelScriptEngine {
namespace {

using AngelScript::asUINT;

// The add-on's array with a growing insertLast; it adds no member, so the
// engine calls it on the add-on's objects.
class CGrowingArray : public AngelScript::CScriptArray
{
public:
    void InsertLast(void* value)
    {
        const asUINT size = GetSize();
        // Past this the add-on's own checks decide: a reservation it would
        // refuse raises, where one more element may still fit.
        constexpr uint64_t kLargestReservation = uint64_t{1} << 30;
        if (size < UINT32_MAX / 2)
        {
            const uint64_t room = std::bit_ceil(uint64_t{size} + 1);
            if (room * static_cast<uint64_t>(elementSize > 0 ? elementSize : 1) <= kLargestReservation)
                Reserve(static_cast<asUINT>(room)); // nothing when the room is there
        }
        CScriptArray::InsertLast(value);
    }
};

} // namespace

bool RegisterGeometricArrayGrowth(AngelScript::asIScriptEngine* engine)
{
    using namespace AngelScript;
    asITypeInfo* type = engine ? engine->GetTypeInfoByName("array") : nullptr;
    if (!type)
        return false;
    const asSFuncPtr original = asMETHOD(CScriptArray, InsertLast);
    const asSFuncPtr growing = asMETHOD(CGrowingArray, InsertLast);
    bool found = false;
    for (asUINT n = 0; n < type->GetMethodCount(); ++n)
    {
        auto* function = static_cast<asCScriptFunction*>(type->GetMethodByIndex(n, false));
        asSSystemFunctionInterface* record = function ? function->sysFuncIntf : nullptr;
        if (record && record->callConv == ICC_THISCALL && record->baseOffset == 0 &&
            record->func == original.ptr.f.func)
        {
            record->func = growing.ptr.f.func;
            found = true;
        }
    }
    return found;
}

} // namespace Orrin::AngelScriptEngine
