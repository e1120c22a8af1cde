#include "script/caught_exception_stack.h"

#include <angelscript.h>

#include <as_context.h>
#include <as_scriptfunction.h>

#include <algorithm>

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

// The words of one call-stack record; a frame's record starts with its frame
// pointer, function, program pointer, stack pointer and stack block.
constexpr asUINT kFrameWords = ORRIN_AS_CALLSTACK_FRAME_SIZE;
static_assert(kFrameWords >= 5);

// Instructions that raise where they stand: the VM leaves the program
// pointer on them and returns at once.
bool RaisesInPlace(AngelScript::asEBCInstr op)
{
    using namespace AngelScript;
    switch (op)
    {
    case asBC_DIVi: case asBC_MODi: case asBC_DIVi64: case asBC_MODi64:
    case asBC_DIVu: case asBC_MODu: case asBC_DIVu64: case asBC_MODu64:
    case asBC_DIVf: case asBC_MODf: case asBC_DIVd: case asBC_MODd:
    case asBC_POWi: case asBC_POWu: case asBC_POWi64: case asBC_POWu64:
    case asBC_POWf: case asBC_POWd: case asBC_POWdi:
    case asBC_ChkNullS: case asBC_ChkNullV: case asBC_CHKREF: case asBC_ChkRefS:
    case asBC_COPY: case asBC_RDSPtr: case asBC_ADDSi: case asBC_LoadThisR: case asBC_LoadRObjR:
        return true;
    default:
        return false;
    }
}

// The engine finds the objects to free by the variable records up to the
// instruction before the program pointer, which suits a pointer past a call.
// Left on an instruction that raised in place, it also leaves out the records
// of the instruction before: a block that ended (or was jumped over) right
// there keeps its objects alive to the engine, which destroys them again. Past
// the instruction, the engine counts exactly what ran.
void StepPastRaisingInstruction(asCContext& ctx)
{
    asCScriptFunction* current = ctx.m_currentFunction;
    asDWORD* at = ctx.m_regs.programPointer;
    if (!current || !current->scriptData || !at)
        return;
    const auto op = static_cast<AngelScript::asEBCInstr>(*reinterpret_cast<const AngelScript::asBYTE*>(at));
    if (RaisesInPlace(op))
        ctx.m_regs.programPointer = at + AngelScript::asBCTypeSize[AngelScript::asBCInfo[op].type];
}

// The record of the caller that catches the current exception, or null. The
// engine unwinds no further than the marker of a nested call (a record whose
// frame pointer is null): a try beyond it, in the call that made the nested
// one, catches nothing of it.
asPWORD* CatchingRecord(asCContext& ctx)
{
    asPWORD* records = ctx.m_callStack.AddressOf();
    for (asUINT end = ctx.m_callStack.GetLength(); end >= kFrameWords; end -= kFrameWords)
    {
        asPWORD* record = records + end - kFrameWords;
        if (record[0] == 0)
            return nullptr;
        const auto* function = reinterpret_cast<const asCScriptFunction*>(record[1]);
        if (InTryBlock(function, reinterpret_cast<const asDWORD*>(record[2])))
            return record;
    }
    return nullptr;
}

} // namespace

void RestoreCaughtExceptionStack(AngelScript::asIScriptContext* context, void*)
{
    auto* ctx = static_cast<asCContext*>(context);
    if (!ctx)
        return;
    StepPastRaisingInstruction(*ctx);
    // An exception the script may not catch (an abort) unwinds everything.
    if (!ctx->WillExceptionBeCaught())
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
    if (asPWORD* record = CatchingRecord(*ctx))
    {
        const auto* function = reinterpret_cast<const asCScriptFunction*>(record[1]);
        record[3] = reinterpret_cast<asPWORD>(reinterpret_cast<asDWORD*>(record[0]) -
                                              function->scriptData->variableSpace);
    }
}

bool CaughtInItsOwnCall(AngelScript::asIScriptContext* context)
{
    auto* ctx = static_cast<asCContext*>(context);
    if (!ctx || !ctx->WillExceptionBeCaught())
        return false;
    return InTryBlock(ctx->m_currentFunction, ctx->m_regs.programPointer) || CatchingRecord(*ctx) != nullptr;
}

std::vector<asDWORD*> CatchBlockEntries(AngelScript::asIScriptFunction* scriptFunction)
{
    std::vector<asDWORD*> entries;
    auto* function = static_cast<asCScriptFunction*>(scriptFunction);
    if (!function || !function->scriptData)
        return entries;
    auto& data = *function->scriptData;
    asDWORD* const code = data.byteCode.AddressOf();
    const asUINT length = data.byteCode.GetLength();
    for (asUINT n = 0; n < data.tryCatchInfo.GetLength(); ++n)
    {
        asUINT at = data.tryCatchInfo[n].catchPos;
        // A line cue may come first.
        while (at < length && *reinterpret_cast<const AngelScript::asBYTE*>(code + at) == AngelScript::asBC_SUSPEND)
            at += AngelScript::asBCTypeSize[AngelScript::asBCInfo[AngelScript::asBC_SUSPEND].type];
        if (at < length && *reinterpret_cast<const AngelScript::asBYTE*>(code + at) == AngelScript::asBC_JitEntry)
            entries.push_back(code + at);
    }
    return entries;
}

bool MarkCatchBlockEntries(AngelScript::asIScriptFunction* function)
{
    const std::vector<asDWORD*> entries = CatchBlockEntries(function);
    for (asDWORD* entry : entries)
        asBC_PTRARG(entry) = 1;
    return !entries.empty();
}

void EnterCatchBlock(AngelScript::asSVMRegisters* registers, asPWORD)
{
    // Every catch begins between statements, where the stack holds nothing
    // but the frame's variables.
    auto* ctx = static_cast<asCContext*>(registers->ctx);
    registers->stackPointer = registers->stackFramePointer - ctx->m_currentFunction->scriptData->variableSpace;
    registers->programPointer += AngelScript::asBCTypeSize[AngelScript::asBCInfo[AngelScript::asBC_JitEntry].type];
}

namespace {

using AngelScript::asBYTE;

asUINT InstructionWords(asBYTE op)
{
    return AngelScript::asBCTypeSize[AngelScript::asBCInfo[op].type];
}

// An instruction whose 32-bit argument is an offset in words from the next
// instruction.
bool IsJump(asBYTE op)
{
    using namespace AngelScript;
    return (op >= asBC_JMP && op <= asBC_JNP) || op == asBC_JLowZ || op == asBC_JLowNZ;
}

// Takes out the JitEntries of `function` that no catch block starts with: the
// library puts one after every call and statement for a JIT compiler, and the
// VM pays a dispatch for each. The one right before a try block stays: a
// call's return position is the instruction after it, and were that the try's
// first, the engine would take a call that raised just before the try for one
// inside it. A shared function keeps its first, as a module that declares it
// again compiles it again, and the library warns of one without any. Jumps
// and every record of a position in the code move along.
void DropSpareJitEntries(asCScriptFunction* function)
{
    if (!function || !function->scriptData)
        return;
    auto& data = *function->scriptData;
    asDWORD* const code = data.byteCode.AddressOf();
    const asUINT length = data.byteCode.GetLength();
    const asUINT entryWords = InstructionWords(AngelScript::asBC_JitEntry);
    // The positions of the entries that stay, sorted.
    std::vector<asUINT> kept;
    for (asDWORD* entry : CatchBlockEntries(function))
        kept.push_back(asUINT(entry - code));
    for (asUINT n = 0; n < data.tryCatchInfo.GetLength(); ++n)
        if (data.tryCatchInfo[n].tryPos >= entryWords)
            kept.push_back(data.tryCatchInfo[n].tryPos - entryWords);
    if (function->IsShared())
        kept.push_back(0);
    std::sort(kept.begin(), kept.end());
    std::vector<asUINT> dropped;
    for (asUINT at = 0; at < length; at += InstructionWords(*reinterpret_cast<const asBYTE*>(code + at)))
        if (*reinterpret_cast<const asBYTE*>(code + at) == AngelScript::asBC_JitEntry &&
            !std::binary_search(kept.begin(), kept.end(), at))
            dropped.push_back(at);
    if (dropped.empty())
        return;
    // A position's new place; one of a dropped entry becomes that of what
    // followed it.
    const auto moved = [&](asUINT at) {
        return at - entryWords * asUINT(std::lower_bound(dropped.begin(), dropped.end(), at) - dropped.begin());
    };
    AngelScript::asCArray<asDWORD> compacted;
    compacted.SetLength(length - entryWords * asUINT(dropped.size()));
    asDWORD* out = compacted.AddressOf();
    auto next = dropped.begin();
    for (asUINT at = 0; at < length;)
    {
        const asBYTE op = *reinterpret_cast<const asBYTE*>(code + at);
        const asUINT words = InstructionWords(op);
        if (next != dropped.end() && *next == at)
        {
            ++next;
            at += words;
            continue;
        }
        std::copy(code + at, code + at + words, out);
        if (IsJump(op))
        {
            const asUINT target = at + words + asUINT(static_cast<int>(code[at + 1]));
            out[1] = asDWORD(static_cast<int>(moved(target)) - static_cast<int>(moved(at) + words));
        }
        out += words;
        at += words;
    }
    for (asUINT n = 0; n < data.objVariableInfo.GetLength(); ++n)
        data.objVariableInfo[n].programPos = moved(data.objVariableInfo[n].programPos);
    for (asUINT n = 0; n < data.tryCatchInfo.GetLength(); ++n)
    {
        data.tryCatchInfo[n].tryPos = moved(data.tryCatchInfo[n].tryPos);
        data.tryCatchInfo[n].catchPos = moved(data.tryCatchInfo[n].catchPos);
    }
    for (asUINT n = 0; n < data.variables.GetLength(); ++n)
        if (data.variables[n])
            data.variables[n]->declaredAtProgramPos = moved(data.variables[n]->declaredAtProgramPos);
    // Position and line (or section) pairs. Lines whose code was nothing but
    // dropped entries (a loop's or block's opening) now share their position
    // with the statement after them; the library's lookup may return any pair
    // of a position, so only the last, the statement's own, stays.
    AngelScript::asCArray<int> lines;
    for (asUINT n = 0; n < data.lineNumbers.GetLength(); n += 2)
    {
        const int at = int(moved(asUINT(data.lineNumbers[n])));
        if (lines.GetLength() && lines[lines.GetLength() - 2] == at)
            lines.PopLast();
        else
            lines.PushLast(at);
        lines.PushLast(data.lineNumbers[n + 1]);
    }
    data.lineNumbers = lines;
    for (asUINT n = 0; n < data.sectionIdxs.GetLength(); n += 2)
        data.sectionIdxs[n] = int(moved(asUINT(data.sectionIdxs[n])));
    data.byteCode = compacted;
}

class CCatchEntryCompiler final : public AngelScript::asIJITCompiler
{
public:
    int CompileFunction(AngelScript::asIScriptFunction* function, AngelScript::asJITFunction* output) override
    {
        DropSpareJitEntries(static_cast<asCScriptFunction*>(function));
        if (!MarkCatchBlockEntries(function))
        {
            *output = nullptr;
            return 1;
        }
        *output = &EnterCatchBlock;
        return 0;
    }
    void ReleaseJITFunction(AngelScript::asJITFunction) override {}
};

} // namespace

AngelScript::asIJITCompiler& CatchEntryCompiler()
{
    static CCatchEntryCompiler compiler;
    return compiler;
}

} // namespace Orrin::AngelScriptEngine
