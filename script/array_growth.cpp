#include "script/array_growth.h"

#include <angelscript/scriptarray.h>

#include <bit>
#include <cstdint>
#include <iterator>

#include <as_scriptfunction.h>
// After the header above, which brings what it needs.
#include <as_callfunc.h>

namespace Orrin::AngelScriptEngine {
namespace {

using AngelScript::asUINT;
using AngelScript::CScriptArray;

// The add-on's array with growing methods; it adds no member, so the engine
// calls them on the add-on's objects.
class CGrowingArray : public CScriptArray
{
public:
    void InsertLast(void* value)
    {
        MakeRoom(*this, elementSize, uint64_t{GetSize()} + 1);
        CScriptArray::InsertLast(value);
    }
    void InsertValueAt(asUINT index, void* value)
    {
        MakeRoom(*this, elementSize, uint64_t{GetSize()} + 1);
        CScriptArray::InsertAt(index, value);
    }
    void InsertArrayAt(asUINT index, const CScriptArray& array)
    {
        MakeRoom(*this, elementSize, uint64_t{GetSize()} + array.GetSize());
        CScriptArray::InsertAt(index, array);
    }
    void ResizeTo(asUINT size)
    {
        MakeRoom(*this, elementSize, size);
        CScriptArray::Resize(size);
    }

private:
    // Room for `size` elements, rounded up to a power of two when the array
    // grows to at most twice its size: an array grown a little at a time is
    // copied a logarithmic number of times, one grown at once keeps the
    // add-on's exact size. Nothing when the room is there. Static: the
    // object is the add-on's, not of this class.
    static void MakeRoom(CScriptArray& array, int elementSize, uint64_t size)
    {
        const uint64_t current = array.GetSize();
        if (size <= current || size > 2 * current)
            return;
        // Past this the add-on's own checks decide: a reservation it would
        // refuse raises, where the exact size may still fit.
        constexpr uint64_t kLargestReservation = uint64_t{1} << 30;
        const uint64_t room = std::bit_ceil(size);
        const uint64_t bytes = room * static_cast<uint64_t>(elementSize > 0 ? elementSize : 1);
        if (room <= UINT32_MAX && bytes <= kLargestReservation)
            array.Reserve(static_cast<asUINT>(room));
    }
};

struct SGrowingMethod
{
    AngelScript::asSFuncPtr original;
    AngelScript::asSFuncPtr growing;
};

} // namespace

bool RegisterGeometricArrayGrowth(AngelScript::asIScriptEngine* engine)
{
    using namespace AngelScript;
    asITypeInfo* type = engine ? engine->GetTypeInfoByName("array") : nullptr;
    if (!type)
        return false;
    const SGrowingMethod methods[] = {
        {asMETHOD(CScriptArray, InsertLast), asMETHOD(CGrowingArray, InsertLast)},
        {asMETHODPR(CScriptArray, InsertAt, (asUINT, void*), void), asMETHOD(CGrowingArray, InsertValueAt)},
        {asMETHODPR(CScriptArray, InsertAt, (asUINT, const CScriptArray&), void),
         asMETHOD(CGrowingArray, InsertArrayAt)},
        {asMETHODPR(CScriptArray, Resize, (asUINT), void), asMETHOD(CGrowingArray, ResizeTo)},
    };
    int found = 0;
    for (asUINT n = 0; n < type->GetMethodCount(); ++n)
    {
        auto* function = static_cast<asCScriptFunction*>(type->GetMethodByIndex(n, false));
        asSSystemFunctionInterface* record = function ? function->sysFuncIntf : nullptr;
        if (!record || record->callConv != ICC_THISCALL || record->baseOffset != 0)
            continue;
        for (const SGrowingMethod& method : methods)
            if (record->func == method.original.ptr.f.func)
            {
                record->func = method.growing.ptr.f.func;
                ++found;
                break;
            }
    }
    return found == static_cast<int>(std::size(methods));
}

} // namespace Orrin::AngelScriptEngine
