#include "script/caught_exception_stack.h"

#include <angelscript.h>

#include <as_context.h>
#include <as_scriptfunction.h>

namespace Orrin::AngelScriptEngine {

namespace {

using AngelScript::asCContext;
using AngelScript::asCScriptFunction;
using AngelScript::asDWORD;
using AngelScript::asPWORD;
using AngelScript::asUINT;

// Whether the instruction at `at` of `function` lies in one of its try blocks.
bool InTryBlock(const asCScriptFunction* function, const asDWORD* at)
{
    if (!function || !function->scriptData || !at)
        return false;
    const auto& data = *function->scriptData;
    const asUINT position = asUINT(at - data.byteCode.AddressOf());
    for (asUINT n = 0; n < data.tryCatchInfo.GetLength(); ++n)
        if (position >= data.tryCatchInfo[n].tryPos && position < data.tryCatchInfo[n].catchPos)
            return true;
    return false;
}

// The call-stack record of a frame: frame pointer, function, program
// pointer, stack pointer, stack block.
constexpr asUINT kFrameWords = 5;

} // namespace

void RestoreCaughtExceptionStack(AngelScript::asIScriptContext* context, void*)
{
    auto* ctx = static_cast<asCContext*>(context);
    if (!ctx || !ctx->WillExceptionBeCaught())
        return;
    asCScriptFunction* current = ctx->m_currentFunction;
    if (InTryBlock(current, ctx->m_regs.programPointer))
    {
        // The engine frees the failed call's arguments where they lie: done
        // here first, with the stack pointer still at them, so that it finds
        // nothing left to do once the stack pointer is back.
        const bool inHandler = ctx->m_inExceptionHandler;
        ctx->m_inExceptionHandler = true;
        ctx->CleanArgsOnStack();
        ctx->m_inExceptionHandler = inHandler;
        ctx->m_regs.stackPointer = ctx->m_regs.stackFramePointer - current->scriptData->variableSpace;
        return;
    }
    // A caller catches: the stack pointer it gets back is the one its record
    // keeps, with the raising call's arguments still pushed. The callee's
    // unwinding frees those arguments through its own frame.
    asPWORD* records = ctx->m_callStack.AddressOf();
    for (asUINT end = ctx->m_callStack.GetLength(); end >= kFrameWords; end -= kFrameWords)
    {
        asPWORD* record = records + end - kFrameWords;
        // A nested call's marker: the unwinding stops there.
        if (record[0] == 0)
            return;
        const auto* function = reinterpret_cast<const asCScriptFunction*>(record[1]);
        if (InTryBlock(function, reinterpret_cast<const asDWORD*>(record[2])))
        {
            record[3] = reinterpret_cast<asPWORD>(reinterpret_cast<asDWORD*>(record[0]) -
                                                  function->scriptData->variableSpace);
            return;
        }
    }
}

} // namespace Orrin::AngelScriptEngine
