#include "script/jit/translator.h"

#include <as_scriptengine.h>
#include <as_scriptfunction.h>

#include <algorithm>

#include "script/caught_exception_stack.h"
#include "script/jit/array_layout.h"
#include "script/jit/engine_layout.h"
#include "script/jit/executable_page.h"
#include "script/jit/jit_compiler.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {

Translator::Translator(asCJITCompiler& compiler, asCScriptFunction* function, asDWORD* byteCode, asUINT length,
                       unsigned char* entry)
    : compiler(compiler),
      function(function),
      engine(function->engine),
      flags(compiler.flags),
      emitter(compiler.pages.currentPage, 32),
      entry(entry),
      codeStart(emitter.codeStart),
      codeSpace{&compiler.pages, &emitter, &codeStart, &this->entry},
      byteCode(byteCode),
      start(byteCode),
      end(byteCode + length),
      pOp(byteCode),
      instructionTable(length, 0),
      epilogue{&emitter},
      systemCallOptions(((flags & asCJITCompiler::kSystemCallNoBookkeeping) != 0 ? 1 : 0) |
                        ((flags & asCJITCompiler::kNoSuspendCode) != 0 ? 4 : 0) |
                        ((flags & asCJITCompiler::kSystemCallNoFpuReset) != 0 ? 8 : 0)),
      systemCalls(emitter, &pOp, systemCallOptions,
                  [this](JumpType condition, bool skipCurrent) { ExitToVm(condition, skipCurrent); })
{
    useAvx = (flags & asCJITCompiler::kNoAvx) == 0 && __builtin_cpu_supports("avx");
}

void Translator::Translate()
{
    catchEntries = Orrin::AngelScriptEngine::CatchBlockEntries(function);
    // Looked up at every entry: a function of many try blocks costs no square.
    std::sort(catchEntries.begin(), catchEntries.end());
    MarkJumpTargets();
    if ((flags & asCJITCompiler::kStoreDeadValues) == 0)
        ComputeLiveness();
    FindBufferLoops();
    FindBorrowedHandles();
    WritePrologue();
    WriteExitSequence();
    while (pOp < end)
        TranslateNext();
    FinishFunction();
    if ((flags & asCJITCompiler::kFailForTest) != 0)
        throw "Forced failure.";
}

void Translator::ForgetJitEntries()
{
    for (asDWORD* instruction : jitEntries)
        SetPointerArgument(instruction, 0);
    jitEntries.clear();
}

bool Translator::IsJumpTarget(const asDWORD* instruction) const
{
    return instruction >= start && instruction < end && instructionTable[IndexOf(instruction)] != 0;
}

const asDWORD* Translator::PatternFollower(const asDWORD* instruction) const
{
    const asDWORD* next = Following(instruction);
    return next < end && !IsJumpTarget(next) ? next : nullptr;
}

MemRef Translator::At(uint8_t base, int32_t displacement, int width)
{
    MemRef memory(emitter, base, width);
    memory.displacement = displacement;
    return memory;
}

MemRef Translator::Variable(int n, int width)
{
    // A qword variable n spans the words n and n - 1.
    if (IsCarriedIndex(n) || (width > 32 && IsCarriedIndex(n - 1)))
        throw CarriedIndexText;
    return At(R12, -4 * n, width);
}

void Translator::StoreCarriedIndex(bool release)
{
    if (!carriesIndex)
        return;
    At(R15, 0, 32).StoreReg(Register(R14, 32));
    if (release)
        Register(R15).LoadAddress(At(Rsp, SpareIndexSlot, 64));
}

MemRef Translator::Stack(int offset, int width)
{
    return At(R13, offset, width);
}

MemRef Translator::Absolute(const void* address, int width)
{
    MemRef memory = MemRef::Absolute(emitter, reinterpret_cast<uintptr_t>(address));
    memory.width = width;
    return memory;
}

void Translator::EnsureSpace(uint32_t bytes)
{
    // Room too for the trampolines of the forward jumps the code opens
    // (each reserves some in the page): without it, a page change after an
    // instruction that opened several finds no room for them and the
    // function stays interpreted.
    assembler::EnsureCodeSpace(codeSpace, bytes + ForwardJumpHeadroom);
}

void Translator::MarkJumpTargets()
{
    for (const asDWORD* p = start; p < end; p = Following(p)) {
        if (InstructionLength(Opcode(p)) == 0)
            break;
        if (Opcode(p) == asBC_JMPP) {
            // A switch's table reaches the instruction after its JMPs too
            // (see TranslateSwitch).
            const asDWORD* after = Following(p);
            while (after < end && Opcode(after) == asBC_JMP)
                after = Following(after);
            if (after < end)
                instructionTable[IndexOf(after)] = 1;
            continue;
        }
        if (!IsJump(Opcode(p)))
            continue;
        const asDWORD* target = JumpTarget(p);
        if (target >= start && target < end) {
            instructionTable[IndexOf(target)] = 1;
            if (target <= p)
                loopEnds[IndexOf(target)] = IndexOf(p);
        }
    }
}

void Translator::WritePrologue()
{
    emitter.Push(Register(R13));
    emitter.Push(Register(R12));
    emitter.Push(Register(Rbx));
    emitter.Push(Register(Rbp));
    if (carriesIndex) {
        emitter.Push(Register(R14));
        emitter.Push(Register(R15));
    }
    Register(Rsp).SubImm(FrameScratch);
    if (carriesIndex)
        Register(R15).LoadAddress(At(Rsp, SpareIndexSlot, 64));
    if (!borrowedHandles.empty()) {
        // mov byte [rsp+BorrowMaskSlot], 0
        emitter.OpMem(0, false, 0xC6, -1, At(Rsp, BorrowMaskSlot, 8), 0);
        emitter.Byte(0);
    }
    Register(Rbp).MovFrom(Register(Rdi));
    Register(Rax).MovFrom(Register(Rsi));
    Register(R12).Load(At(Rbp, layout::RegistersStackFramePointer, 64));
    Register(R13).Load(At(Rbp, layout::RegistersStackPointer, 64));
    Register(Rbx).Load(At(Rbp, layout::RegistersValue, 64));
    // To the code of the JitEntry the VM passed (jmp takes 64 bits anyway).
    emitter.JumpReg(Register(Rax, 32));
    emitter.stackDepth = FrameDepthHere();
    epilogue.restoresIndexRegisters = carriesIndex;
}

void Translator::WriteExitSequence()
{
    if (!borrowedHandles.empty())
        WriteRealReferencesRoutine();
    exitSequence = emitter.writePosition;
    StoreCarriedIndex(false);
    MakeReferencesReal();
    if ((flags & asCJITCompiler::kCountExits) != 0) {
        // lock inc qword [r11], with r11 loaded here rather than by the
        // operand, so that the lock prefix lands on the increment.
        Register(R11).SetImm(reinterpret_cast<uintptr_t>(&asCJITCompiler::exitsToVm));
        emitter.Byte(0xF0);
        At(R11, 0, 64).Increment();
    }
    At(Rbp, layout::RegistersProgramPointer, 64).StoreReg(Register(R10));
    At(Rbp, layout::RegistersStackFramePointer, 64).StoreReg(Register(R12));
    At(Rbp, layout::RegistersStackPointer, 64).StoreReg(Register(R13));
    At(Rbp, layout::RegistersValue, 64).StoreReg(Register(Rbx));
    Register(Rsp).AddImm(FrameScratch);
    if (carriesIndex) {
        emitter.Pop(Register(R15));
        emitter.Pop(Register(R14));
    }
    emitter.Pop(Register(Rbp));
    emitter.Pop(Register(Rbx));
    emitter.Pop(Register(R12));
    emitter.Pop(Register(R13));
    emitter.Return();
}

namespace {

// What an instruction writes among the frame's variables, for the analyses
// that follow a run of instructions (FindBufferLoops, FinishAddressCache,
// FinishXmmCache). Each adds the instructions only it follows and ends at the
// others.
struct FrameWrite
{
    enum Kind {
        // Not followed: the analyses end here.
        Unfollowed,
        // The stack and the flow only.
        Nothing,
        // Its first argument's variable.
        Argument,
        // Its first argument's variable, from the address in rbx, which it
        // leaves there.
        ReadThroughRbx,
        // At the address in rbx, which it leaves there.
        ThroughRbx,
    };
    Kind kind = Unfollowed;
    // The bits written: a variable of 8 or 16 counts as a word.
    int width = 0;
};

FrameWrite FrameWriteOf(asBYTE op)
{
    switch (op) {
    case asBC_PshV4:
    case asBC_PshVPtr:
    case asBC_PshV8:
    case asBC_PshC4:
    case asBC_PshC8:
    case asBC_PshGPtr:
    case asBC_PshG4:
    case asBC_PSF:
    case asBC_PshNull:
    case asBC_PopPtr:
    case asBC_VAR:
    case asBC_TYPEID:
    case asBC_JMP:
    case asBC_JZ:
    case asBC_JNZ:
    case asBC_JS:
    case asBC_JNS:
    case asBC_JP:
    case asBC_JNP:
        return {FrameWrite::Nothing, 0};
    case asBC_SetV1:
    case asBC_SetV2:
    case asBC_SetV4:
    case asBC_CpyVtoV4:
    case asBC_CpyGtoV4:
    case asBC_CpyRtoV4:
    case asBC_IncVi:
    case asBC_DecVi:
    case asBC_ADDi:
    case asBC_SUBi:
    case asBC_MULi:
    case asBC_ADDIi:
    case asBC_SUBIi:
    case asBC_MULIi:
        return {FrameWrite::Argument, 32};
    case asBC_SetV8:
    case asBC_CpyVtoV8:
    case asBC_ADDd:
    case asBC_SUBd:
    case asBC_MULd:
    case asBC_DIVd:
    case asBC_CpyRtoV8:
    case asBC_ClrVPtr:
        return {FrameWrite::Argument, 64};
    case asBC_RDR1:
    case asBC_RDR2:
    case asBC_RDR4:
        return {FrameWrite::ReadThroughRbx, 32};
    case asBC_RDR8:
        return {FrameWrite::ReadThroughRbx, 64};
    case asBC_WRTV1:
    case asBC_WRTV2:
    case asBC_WRTV4:
    case asBC_INCi8:
    case asBC_INCi16:
    case asBC_INCi:
    case asBC_DECi8:
    case asBC_DECi16:
    case asBC_DECi:
        return {FrameWrite::ThroughRbx, 32};
    case asBC_WRTV8:
    case asBC_INCi64:
    case asBC_DECi64:
        return {FrameWrite::ThroughRbx, 64};
    default:
        return {};
    }
}

} // namespace

void Translator::TranslateNext()
{
    const assembler::ExecutablePage* page = compiler.pages.currentPage;
    if (emitter.writePosition > page->base + page->size)
        throw "Page exceeded...";

    const asBYTE opcode = Opcode(pOp);
    const size_t index = IndexOf(pOp);
    const bool target = instructionTable[index] != 0;
    const bool fallsThrough = !unreachable && !jumpedAway;
    jumpedAway = false;
    if (activeLoop >= 0 && index > bufferLoops[static_cast<size_t>(activeLoop)].last) {
        // Out of the loop by its end: its index goes to its slot.
        if (fallsThrough && bufferLoops[static_cast<size_t>(activeLoop)].index != NoIndex) {
            EnsureSpace(InstructionSpace);
            StoreCarriedIndex(true);
        }
        activeLoop = -1;
    }
    bool enteringLoop = false;
    if (activeLoop < 0 && firstJitEntry != nullptr) {
        // Not before the first JitEntry: the prologue's way in would not
        // load the buffers.
        for (size_t i = 0; i < bufferLoops.size(); ++i) {
            if (bufferLoops[i].head == index) {
                bufferLoops[i].active = true;
                activeLoop = static_cast<int>(i);
                enteringLoop = true;
            }
        }
    }
    carriedIndex = activeLoop >= 0 ? bufferLoops[static_cast<size_t>(activeLoop)].index : NoIndex;

    if (target && opcode != asBC_JitEntry && unreachable) {
        // Only jumps reach this instruction, and the code before it was left
        // to the VM: jumps here hand the instruction to the VM as well.
        EnsureSpace(ExitSpace);
        instructionTable[index] = reinterpret_cast<uintptr_t>(emitter.writePosition);
        targetCaches[index] = XmmCache{};
        ResolveForwardJumps(index, XmmCache{});
        ExitToVm(JumpType::Jump);
        raxContents = 0;
        xmmContents = XmmCache{};
        rbxElementContents = false;
        rbxVariableContents = -1;
        rbxGlobalContents = -1;
        ForgetRbxDeferred();
        addressesContents = AddressCache{};
        pOp = Following(pOp);
        return;
    }

    EnsureSpace(InstructionSpace);
    if (RbxDeferred() && (!fallsThrough || target || !KeepsRbxDeferred(pOp))) {
        if (fallsThrough)
            MaterializeRbx();
        ForgetRbxDeferred();
    }
    // A switch's table jumps to its entries with the registers unknown.
    const bool switchEntry = switchTable.filled < switchTable.count;
    if (fallsThrough)
        DropDeadDirty(xmmContents, index);
    XmmCache entryCache;
    if (target && !switchEntry)
        entryCache = TargetCache(index, fallsThrough);
    else if (target)
        targetCaches[index] = XmmCache{};
    // At a target, what is dirty there is what every way in brings.
    const bool entered = target && !switchEntry;
    storesDeferred = (fallsThrough || entered) && !switchEntry &&
                     DefersStores(pOp, entered ? entryCache : xmmContents, !target && rbxElementContents,
                                  target ? -1 : rbxVariableContents);
    if (fallsThrough && !entered && !storesDeferred && xmmContents.AnyDirty()) {
        StoreDirty(xmmContents, [](int) { return true; });
        EnsureSpace(InstructionSpace);
    }
    if (entered && fallsThrough && !Enters(xmmContents, entryCache, index)) {
        Reconcile(xmmContents, entryCache, index);
        EnsureSpace(InstructionSpace);
    }
    if (enteringLoop && fallsThrough) {
        EnsureSpace(BufferLoadSpace + InstructionSpace);
        LoadBuffers(activeLoop);
    }
    if (switchEntry)
        switchTable.entries[switchTable.filled++] = reinterpret_cast<uintptr_t>(emitter.writePosition);
    instructionTable[index] = reinterpret_cast<uintptr_t>(emitter.writePosition);
    ResolveForwardJumps(index, entryCache);
    if (target && activeLoop < 0) {
        // Jumps out of a loop that holds its index may come here.
        StoreCarriedIndex(true);
        EnsureSpace(InstructionSpace);
    }
    if (entered && !storesDeferred && entryCache.AnyDirty()) {
        // Here, behind the target, so that every way in stores them.
        StoreDirty(entryCache, [](int) { return true; });
        EnsureSpace(InstructionSpace);
    }
    if (InstructionLength(opcode) == 0) {
        // Markers the engine's compiler leaves out of finished byte code take
        // no words; where one stands, nothing after it can be located.
        HandBack();
        pOp = end;
        return;
    }
    // Jumps here need not leave rax, rbx or the xmm registers as the code
    // before does.
    raxBefore = target ? 0 : raxContents;
    raxContents = 0;
    // Where nothing falls through, only the VM comes in (an exception's
    // catch, say), with the registers unknown.
    xmmBefore = target ? entryCache : switchEntry || !fallsThrough ? XmmCache{} : xmmContents;
    xmmContents = XmmCache{};
    xmmHandled = false;
    rbxElementBefore = !target && rbxElementContents;
    rbxElementContents = false;
    rbxVariableBefore = target ? -1 : rbxVariableContents;
    rbxVariableContents = -1;
    rbxGlobalBefore = target ? -1 : rbxGlobalContents;
    rbxGlobalContents = -1;
    addressesBefore = target || switchEntry || !fallsThrough ? AddressCache{} : addressesContents;
    addressesContents = AddressCache{};
    addressesHandled = false;
    const asDWORD* first = pOp;
    if (!borrowedHandles.empty() && !KeepsBorrowedHandles(pOp)) {
        MakeReferencesReal();
        EnsureSpace(InstructionSpace);
    }

    if (const asDWORD* next = PatternFollower(pOp)) {
        if (TryPatterns(PatternFollower(next) != nullptr)) {
            // A pattern that ends the xmm cache must not start where stores
            // are deferred (see DefersStores): the values would be lost.
            if (!xmmHandled && xmmBefore.AnyDirty())
                throw "Dirty doubles before a pattern.";
            if (!addressesHandled)
                FinishAddressCache(first);
            return;
        }
    }
    const asDWORD* instruction = pOp;
    TranslateInstruction(opcode);
    if (!xmmHandled)
        FinishXmmCache(opcode, instruction);
    // The VM enters a JitEntry with the value register as the code before
    // leaves it; reads, writes and steps through rbx leave it alone.
    const FrameWrite::Kind kind = FrameWriteOf(opcode).kind;
    if (opcode == asBC_JitEntry || kind == FrameWrite::ReadThroughRbx || kind == FrameWrite::ThroughRbx) {
        rbxElementContents = rbxElementBefore;
        rbxVariableContents = rbxVariableBefore;
        rbxGlobalContents = rbxGlobalBefore;
    } else if (opcode == asBC_LDV) {
        rbxVariableContents = ShortArgument(instruction, 0);
    } else if (opcode == asBC_LDG) {
        // A global's address: outside the frame, as an element's is.
        rbxElementContents = true;
        rbxGlobalContents = GlobalKey(reinterpret_cast<const void*>(PointerArgument(instruction)));
    }
    pOp += InstructionLength(opcode);
    if (!addressesHandled)
        FinishAddressCache(first);
}

namespace {

// What a buffer loop's register holds for a null handle or buffer: a buffer
// of no elements, so that every bounds test against it fails.
alignas(16) const uint64_t EmptyArrayBuffer[8] = {};

} // namespace

void Translator::FindBufferLoops()
{
    for (const auto& [head, last] : loopEnds) {
        // Innermost loops only, so that the loops never overlap.
        bool nested = false;
        for (const auto& other : loopEnds)
            nested = nested || (other.first > head && other.first <= last);
        if (nested)
            continue;
        // Variables written (word, width) and arrays indexed inline, in order.
        std::vector<std::pair<int, int>> writes;
        std::vector<int> arrays;
        std::vector<int> indexes;
        // What rbx holds: an element's or a global's address, variable n's
        // (any other value: variables may have negative numbers), or
        // something else.
        constexpr int Element = INT32_MIN;
        constexpr int Unknown = INT32_MIN + 1;
        int rbx = Unknown;
        bool safe = true;
        const asDWORD* previous = nullptr;
        const asDWORD* beforePrevious = nullptr;
        for (const asDWORD* p = start + head; safe && p <= start + last && p < end; p = Following(p)) {
            const asBYTE op = Opcode(p);
            if (InstructionLength(op) == 0) {
                safe = false;
                break;
            }
            // Only the instructions that set the value register change rbx.
            const int rbxBefore = rbx;
            int written = 0;
            switch (op) {
            case asBC_JitEntry:
            case asBC_PshRPtr:
            case asBC_CpyVtoG4:
                break;
            case asBC_SUSPEND:
            case asBC_CpyVtoR4:
            case asBC_CpyVtoR8:
            case asBC_CMPi:
            case asBC_CMPu:
            case asBC_CMPIi:
            case asBC_CMPIu:
            case asBC_CMPd:
            case asBC_CMPf:
            case asBC_CMPIf:
            case asBC_TZ:
            case asBC_TNZ:
            case asBC_TS:
            case asBC_TNS:
            case asBC_TP:
            case asBC_TNP:
            case asBC_ClrHi:
                rbx = Unknown;
                break;
            case asBC_LDG:
                rbx = Element;
                break;
            case asBC_LdGRdR4:
                rbx = Element;
                written = 32;
                break;
            case asBC_LDV:
                rbx = ShortArgument(p, 0);
                break;
            case asBC_Thiscall1:
                if (InlineArrayElementSize(engine->scriptFunctions[IntArgument(p)]) == 0) {
                    safe = false;
                    break;
                }
                rbx = Element;
                if (previous != nullptr && beforePrevious != nullptr && Opcode(previous) == asBC_PshVPtr &&
                    Opcode(beforePrevious) == asBC_PshV4) {
                    arrays.push_back(ShortArgument(previous, 0));
                    indexes.push_back(ShortArgument(beforePrevious, 0));
                }
                break;
            // Writes to their first argument's variable that the loop's
            // buffer registers outlast, though the caches end at them.
            case asBC_DIVi:
            case asBC_MODi:
            case asBC_ADDf:
            case asBC_SUBf:
            case asBC_MULf:
            case asBC_DIVf:
            case asBC_iTOf:
            case asBC_dTOf:
            case asBC_sbTOi:
            case asBC_swTOi:
            case asBC_ubTOi:
            case asBC_uwTOi:
            case asBC_iTOb:
            case asBC_iTOw:
            case asBC_ADDIf:
            case asBC_SUBIf:
            case asBC_MULIf:
                written = 32;
                break;
            case asBC_iTOd:
            case asBC_fTOd:
                written = 64;
                break;
            default: {
                const FrameWrite write = FrameWriteOf(op);
                switch (write.kind) {
                case FrameWrite::Unfollowed:
                    // Calls, handle copies, frees and whatever else could
                    // change an array or the registers.
                    safe = false;
                    break;
                case FrameWrite::Nothing:
                    break;
                case FrameWrite::Argument:
                case FrameWrite::ReadThroughRbx:
                    written = write.width;
                    break;
                case FrameWrite::ThroughRbx:
                    if (rbxBefore == Element)
                        break;
                    if (rbxBefore == Unknown) {
                        safe = false;
                        break;
                    }
                    writes.emplace_back(rbxBefore, write.width);
                    break;
                }
                break;
            }
            }
            if (written != 0)
                writes.emplace_back(ShortArgument(p, 0), written);
            beforePrevious = previous;
            previous = p;
        }
        if (!safe)
            continue;
        BufferLoop loop;
        loop.head = head;
        loop.last = last;
        for (int array : arrays) {
            bool changed = false;
            for (const auto& [n, width] : writes) {
                // The handle spans words array and array - 1.
                const int low = width > 32 ? n - 1 : n;
                changed = changed || (array >= low && array - 1 <= n);
            }
            bool known = false;
            for (int i = 0; i < loop.count; ++i)
                known = known || loop.arrays[i] == array;
            if (!changed && !known && loop.count < BufferLoop::Registers)
                loop.arrays[loop.count++] = array;
        }
        if (loop.count > 0) {
            if (carryIndexes)
                FindCarriedIndex(loop, indexes);
            carriesIndex = carriesIndex || loop.index != NoIndex;
            bufferLoops.push_back(loop);
        }
    }
}

void Translator::FindCarriedIndex(BufferLoop& loop, const std::vector<int>& candidates) const
{
    for (int candidate : candidates) {
        // Locals only, not parameters or the object pointer.
        bool fits = candidate > 0;
        // Nothing may take its address: a read through it would find the
        // slot stale.
        for (const asDWORD* p = start; fits && p < end; p = Following(p)) {
            const asBYTE op = Opcode(p);
            if (InstructionLength(op) == 0)
                return;
            if (op == asBC_PSF || op == asBC_VAR || op == asBC_LDV)
                fits = !(ShortArgument(p, 0) == candidate || ShortArgument(p, 0) == candidate + 1);
        }
        for (const asDWORD* p = start + loop.head; fits && p <= start + loop.last && p < end; p = Following(p)) {
            const asBYTE op = Opcode(p);
            const int count = VariableArgumentCount(op);
            bool named = false;
            for (int a = 0; a < count; ++a) {
                const int n = ShortArgument(p, a);
                // A qword at candidate + 1 covers the candidate's word too.
                if (n == candidate + 1)
                    fits = false;
                named = named || n == candidate;
            }
            if (!fits || !named)
                continue;
            switch (op) {
            case asBC_IncVi:
                break;
            case asBC_CMPi:
            case asBC_CMPu:
                fits = ShortArgument(p, 1) != candidate;
                break;
            case asBC_CMPIi:
            case asBC_CMPIu:
                break;
            case asBC_PshV4: {
                // The start of an inline index of one of the loop's buffers.
                const asDWORD* second = Following(p);
                const asDWORD* third = second < end ? Following(second) : end;
                fits = third < end && instructionTable[IndexOf(second)] == 0 &&
                       instructionTable[IndexOf(third)] == 0 && Opcode(second) == asBC_PshVPtr &&
                       Opcode(third) == asBC_Thiscall1;
                bool buffered = false;
                for (int i = 0; fits && i < loop.count; ++i)
                    buffered = buffered || loop.arrays[i] == ShortArgument(second, 0);
                fits = fits && buffered;
                break;
            }
            default:
                fits = false;
                break;
            }
        }
        if (fits) {
            loop.index = candidate;
            return;
        }
    }
}

void Translator::ComputeLiveness()
{
    // Instruction starts and what each reads and writes, in frame words
    // (variable n of 64 bits spans words n and n - 1).
    struct Step
    {
        size_t index = 0;
        std::vector<int> reads;
        std::vector<int> kills;
        std::vector<size_t> next;
        // Successors an exception reaches: what the instruction writes may
        // not have happened there.
        std::vector<size_t> raised;
        // The code runs on past the last instruction (into the VM, which
        // may read anything), or where no successor is known.
        bool fallsOff = false;
    };
    std::vector<Step> steps;
    std::vector<int> stepAt(instructionTable.size(), -1);
    std::vector<int> taken;
    int low = 1;
    int high = 0;
    auto note = [&](int word) {
        low = std::min(low, word);
        high = std::max(high, word);
    };
    for (const asDWORD* p = start; p < end; p = Following(p)) {
        const asBYTE op = Opcode(p);
        if (InstructionLength(op) == 0)
            return;
        Step step;
        step.index = IndexOf(p);
        int variables = VariableArgumentCount(op);
        // Instructions that write all of their first argument's variable
        // (and read it only as another argument).
        int killed = 0;
        switch (op) {
        case asBC_ADDd:
        case asBC_SUBd:
        case asBC_MULd:
        case asBC_DIVd:
        case asBC_CpyVtoV8:
        case asBC_SetV8:
        case asBC_RDR8:
        case asBC_CpyRtoV8:
            killed = 2;
            break;
        case asBC_ADDi:
        case asBC_SUBi:
        case asBC_MULi:
        case asBC_ADDf:
        case asBC_SUBf:
        case asBC_MULf:
        case asBC_DIVf:
        case asBC_ADDIi:
        case asBC_SUBIi:
        case asBC_MULIi:
        case asBC_ADDIf:
        case asBC_SUBIf:
        case asBC_MULIf:
        case asBC_CpyVtoV4:
        case asBC_SetV4:
        case asBC_RDR4:
        case asBC_CpyRtoV4:
        case asBC_CpyGtoV4:
            killed = 1;
            break;
        default:
            break;
        }
        // Instructions that read their variables at 32 bits.
        bool narrow = false;
        switch (op) {
        case asBC_PshV4:
        case asBC_CpyVtoV4:
        case asBC_CpyVtoR4:
        case asBC_CpyVtoG4:
        case asBC_WRTV4:
        case asBC_IncVi:
        case asBC_DecVi:
        case asBC_CMPi:
        case asBC_CMPu:
        case asBC_CMPf:
        case asBC_CMPIi:
        case asBC_CMPIu:
        case asBC_CMPIf:
        case asBC_ADDi:
        case asBC_SUBi:
        case asBC_MULi:
        case asBC_ADDIi:
        case asBC_SUBIi:
        case asBC_MULIi:
        case asBC_ADDf:
        case asBC_SUBf:
        case asBC_MULf:
        case asBC_ADDIf:
        case asBC_SUBIf:
        case asBC_MULIf:
            narrow = true;
            break;
        default:
            break;
        }
        // An address taken is no read (see below).
        if (op == asBC_PSF || op == asBC_VAR || op == asBC_LDV)
            variables = 0;
        for (int a = 0; a < variables; ++a) {
            const int n = ShortArgument(p, a);
            note(n);
            note(n - 1);
            if (a == 0 && killed != 0) {
                step.kills.push_back(n);
                if (killed == 2)
                    step.kills.push_back(n - 1);
                continue;
            }
            // Other reads are taken at 64 bits: wider than some, never
            // narrower.
            step.reads.push_back(n);
            if (!narrow)
                step.reads.push_back(n - 1);
        }
        // Whatever reaches a variable through its address is not followed.
        if (op == asBC_PSF || op == asBC_VAR || op == asBC_LDV) {
            note(ShortArgument(p, 0));
            note(ShortArgument(p, 0) - 1);
            taken.push_back(ShortArgument(p, 0));
            if (op != asBC_LDV || !NarrowThroughRbx(p))
                taken.push_back(ShortArgument(p, 0) - 1);
        }
        const asDWORD* following = Following(p);
        if (IsJump(op)) {
            const asDWORD* target = JumpTarget(p);
            if (target < start || target >= end) {
                // Malformed: treated as reading everything.
                return;
            }
            step.next.push_back(IndexOf(target));
            if (op != asBC_JMP && following < end)
                step.next.push_back(IndexOf(following));
            else if (op != asBC_JMP)
                step.fallsOff = true;
        } else if (op == asBC_JMPP) {
            // A switch goes to any of the jumps of its table: taken as
            // reading everything.
            step.fallsOff = true;
        } else if (op != asBC_RET && following < end) {
            step.next.push_back(IndexOf(following));
        } else if (op != asBC_RET) {
            step.fallsOff = true;
        }
        stepAt[step.index] = static_cast<int>(steps.size());
        steps.push_back(std::move(step));
    }
    if (function->scriptData != nullptr) {
        for (asUINT t = 0; t < function->scriptData->tryCatchInfo.GetLength(); ++t) {
            const asSTryCatchInfo& info = function->scriptData->tryCatchInfo[t];
            if (info.catchPos >= stepAt.size() || stepAt[info.catchPos] < 0)
                return;
            // Steps lie in the order of their indexes: only those of the
            // try block are visited, so many try blocks cost no square.
            auto first = std::lower_bound(steps.begin(), steps.end(), static_cast<size_t>(info.tryPos),
                                          [](const Step& step, size_t index) { return step.index < index; });
            for (auto step = first; step != steps.end() && step->index < info.catchPos; ++step)
                step->raised.push_back(info.catchPos);
        }
    }
    for (const Step& step : steps) {
        for (size_t n : step.next) {
            if (stepAt[n] < 0)
                return;
        }
    }
    liveLow = low;
    liveHigh = high;
    liveStride = static_cast<size_t>(high - low + 64) / 64;
    liveIn.assign(steps.size() * liveStride, 0);
    addressTaken.assign(liveStride, 0);
    auto bit = [&](std::vector<uint64_t>& set, size_t base, int word) {
        const size_t b = static_cast<size_t>(word - low);
        set[base + b / 64] |= uint64_t{1} << (b % 64);
    };
    for (int word : taken)
        bit(addressTaken, 0, word);
    // Backwards to a fixed point.
    std::vector<uint64_t> out(liveStride);
    std::vector<uint64_t> in(liveStride);
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t s = steps.size(); s-- > 0;) {
            const Step& step = steps[s];
            std::fill(out.begin(), out.end(), step.fallsOff ? ~uint64_t{0} : 0);
            for (size_t n : step.next) {
                const size_t base = static_cast<size_t>(stepAt[n]) * liveStride;
                for (size_t w = 0; w < liveStride; ++w)
                    out[w] |= liveIn[base + w];
            }
            in = out;
            for (int word : step.kills) {
                const size_t b = static_cast<size_t>(word - low);
                in[b / 64] &= ~(uint64_t{1} << (b % 64));
            }
            for (size_t n : step.raised) {
                const size_t base = static_cast<size_t>(stepAt[n]) * liveStride;
                for (size_t w = 0; w < liveStride; ++w)
                    in[w] |= liveIn[base + w];
            }
            for (int word : step.reads)
                bit(in, 0, word);
            const size_t base = s * liveStride;
            for (size_t w = 0; w < liveStride; ++w) {
                if (liveIn[base + w] != in[w]) {
                    liveIn[base + w] = in[w];
                    changed = true;
                }
            }
        }
    }
    liveStep = std::move(stepAt);
    livenessKnown = true;
}

bool Translator::NarrowThroughRbx(const asDWORD* load) const
{
    for (const asDWORD* p = Following(load); p < end && !IsJumpTarget(p); p = Following(p)) {
        // Reads and writes of 32 bits or fewer through rbx.
        const FrameWrite write = FrameWriteOf(Opcode(p));
        if ((write.kind == FrameWrite::ReadThroughRbx || write.kind == FrameWrite::ThroughRbx) && write.width == 32)
            continue;
        switch (Opcode(p)) {
        case asBC_JitEntry:
            break;
        case asBC_LDV:
        case asBC_LDG:
        case asBC_CMPi:
        case asBC_CMPu:
        case asBC_CMPIi:
        case asBC_CMPIu:
            // The address is gone.
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool Translator::LiveWord(size_t index, int word) const
{
    if (!livenessKnown || index >= liveStep.size() || liveStep[index] < 0)
        return true;
    // The object pointer and the parameters are the caller's to see.
    if (word <= 0 || word < liveLow || word > liveHigh)
        return true;
    const size_t b = static_cast<size_t>(word - liveLow);
    const uint64_t mask = uint64_t{1} << (b % 64);
    const size_t base = static_cast<size_t>(liveStep[index]) * liveStride;
    return (liveIn[base + b / 64] & mask) != 0 || (addressTaken[b / 64] & mask) != 0;
}

bool Translator::LiveDouble(size_t index, int key) const
{
    return key >= XmmCache::FirstGlobal || LiveWord(index, key) || LiveWord(index, key - 1);
}

void Translator::DropDeadDirty(XmmCache& cache, size_t index) const
{
    for (int i = 0; i < cache.count; ++i) {
        if (cache.dirty[i] && !LiveDouble(index, cache.variables[i]))
            cache.dirty[i] = false;
    }
}

int Translator::LoopAt(size_t index) const
{
    for (size_t i = 0; i < bufferLoops.size(); ++i) {
        const BufferLoop& loop = bufferLoops[i];
        if (loop.active && index >= loop.head && index <= loop.last)
            return static_cast<int>(i);
    }
    return -1;
}

int Translator::BufferRegisterOf(int array) const
{
    if (activeLoop < 0)
        return -1;
    const BufferLoop& loop = bufferLoops[static_cast<size_t>(activeLoop)];
    for (int i = 0; i < loop.count; ++i) {
        if (loop.arrays[i] == array)
            return BufferRegister(i);
    }
    return -1;
}

void Translator::LoadBuffers(int loopIndex)
{
    const BufferLoop& loop = bufferLoops[static_cast<size_t>(loopIndex)];
    StoreCarriedIndex(loop.index == NoIndex);
    if (loop.index != NoIndex) {
        Register(R15).LoadAddress(At(R12, -4 * loop.index, 64));
        Register(R14, 32).Load(At(R15, 0, 32));
    }
    for (int i = 0; i < loop.count; ++i) {
        const uint8_t number = BufferRegister(i);
        Reg reg = Register(number);
        reg.Load(Variable(loop.arrays[i], 64));
        reg.AndReg(reg);
        unsigned char* none = emitter.JumpShortForward(JumpType::Zero);
        reg.Load(At(number, layout::ArrayBuffer, 64));
        reg.AndReg(reg);
        unsigned char* loaded = emitter.JumpShortForward(JumpType::NotZero);
        emitter.ResolveShort(none);
        reg.SetImm(reinterpret_cast<uintptr_t>(EmptyArrayBuffer));
        emitter.ResolveShort(loaded);
    }
}

bool Translator::IsInlineIndexPattern(const asDWORD* instruction) const
{
    if (pendingStackBytes != 0 || Opcode(instruction) != asBC_PshV4)
        return false;
    const asDWORD* second = PatternFollower(instruction);
    const asDWORD* third = second != nullptr ? PatternFollower(second) : nullptr;
    return third != nullptr && Opcode(second) == asBC_PshVPtr && Opcode(third) == asBC_Thiscall1 &&
           InlineArrayElementSize(engine->scriptFunctions[IntArgument(third)]) != 0;
}

bool Translator::KeepsRbxDeferred(const asDWORD* instruction) const
{
    switch (Opcode(instruction)) {
    case asBC_ADDd:
    case asBC_SUBd:
    case asBC_MULd:
    case asBC_SetV8:
    case asBC_CpyVtoV8:
    case asBC_JitEntry:
    case asBC_LDG:
    case asBC_LDV:
        // Neither reads rbx nor leaves the compiled code; LDG and LDV
        // replace it.
        return true;
    case asBC_RDR1:
    case asBC_RDR2:
    case asBC_RDR4:
    case asBC_WRTV1:
    case asBC_WRTV2:
    case asBC_WRTV4:
    case asBC_WRTV8:
        // Through r8 or r9 or at the variable itself (see RbxTarget).
        return rbxDeferredRegister != 0 || rbxDeferredIsVariable;
    case asBC_INCi8:
    case asBC_INCi16:
    case asBC_INCi:
    case asBC_INCi64:
    case asBC_DECi8:
    case asBC_DECi16:
    case asBC_DECi:
    case asBC_DECi64:
        return rbxDeferredIsVariable;
    case asBC_RDR8:
        // Through r8 or r9 or at the variable, or a global's value taken
        // from its register.
        return rbxDeferredRegister != 0 || rbxDeferredIsVariable ||
               (rbxGlobalContents >= 0 && xmmContents.Holds(rbxGlobalContents));
    case asBC_CMPi:
    case asBC_CMPu:
    case asBC_CMPIi:
    case asBC_CMPIu: {
        // Fused with its jump, a comparison leaves rbx as it finds it rather
        // than the result the VM's would put there: nothing reads rbx after
        // it, so what it should hold before does not matter either.
        const asDWORD* jump = PatternFollower(instruction);
        if (jump == nullptr)
            return false;
        return IsCompareJump(Opcode(jump));
    }
    case asBC_PshV4:
        // The inline index replaces rbx; its way to the VM sets it first.
        return IsInlineIndexPattern(instruction);
    default:
        return false;
    }
}

MemRef Translator::RbxTarget(int width)
{
    if (rbxDeferredIsVariable)
        return Variable(rbxDeferredVariable, width);
    if (rbxDeferredRegister == 0)
        return At(Rbx, 0, width);
    if (rbxDeferredBuffer == 0)
        return At(rbxDeferredRegister, 0, width);
    MemRef element = At(rbxDeferredBuffer, layout::ArrayBufferData, width);
    element.index = rbxDeferredRegister;
    element.scale = rbxDeferredScale;
    return element;
}

void Translator::MaterializeRbx()
{
    if (rbxDeferredIsVariable)
        Register(Rbx).LoadAddress(Variable(rbxDeferredVariable, 64));
    else if (rbxDeferredRegister != 0 && rbxDeferredBuffer != 0)
        Register(Rbx).LoadAddress(RbxTarget(64));
    else if (rbxDeferredRegister != 0)
        Register(Rbx).MovFrom(Register(rbxDeferredRegister));
    else if (rbxDeferred != 0)
        Register(Rbx).SetImm(rbxDeferred);
    ForgetRbxDeferred();
}

int Translator::AddressCache::Find(int array, int index, int size) const
{
    for (int r = 0; r < Registers; ++r) {
        const Entry& e = entries[r];
        if (e.used && e.array == array && e.index == index && e.size == size)
            return r;
    }
    return -1;
}

void Translator::AddressCache::Written(int n, int width)
{
    const int low = width > 32 ? n - 1 : n;
    for (Entry& e : entries) {
        // The handle spans words array and array - 1, the index one word.
        if (e.used && ((e.array >= low && e.array - 1 <= n) || (e.index >= low && e.index <= n)))
            e.used = false;
    }
}

void Translator::FinishAddressCache(const asDWORD* first)
{
    AddressCache cache = addressesBefore;
    // What rbx holds as the instructions run: an element's or a global's
    // address, variable n's (>= 0), or something else (-1).
    constexpr int Element = -2;
    int rbx = rbxElementBefore ? Element : rbxVariableBefore;
    for (const asDWORD* p = first; p < pOp && !cache.Empty(); p = Following(p)) {
        const asBYTE op = Opcode(p);
        const int rbxBefore = rbx;
        rbx = -1;
        int written = 0;
        switch (op) {
        case asBC_JitEntry:
        case asBC_CpyVtoR4:
        case asBC_CpyVtoR8:
        case asBC_CpyVtoG4:
        case asBC_CMPi:
        case asBC_CMPu:
        case asBC_CMPIi:
        case asBC_CMPIu:
            break;
        case asBC_PshRPtr:
            rbx = rbxBefore;
            break;
        case asBC_LDG:
            rbx = Element;
            break;
        case asBC_LDV:
            rbx = ShortArgument(p, 0);
            break;
        case asBC_Thiscall1:
            // Only the inline index operator, which leaves an element's
            // address in rbx.
            if (InlineArrayElementSize(engine->scriptFunctions[IntArgument(p)]) == 0)
                return;
            rbx = Element;
            break;
        default: {
            const FrameWrite write = FrameWriteOf(op);
            switch (write.kind) {
            case FrameWrite::Unfollowed:
                return;
            case FrameWrite::Nothing:
                break;
            case FrameWrite::ReadThroughRbx:
                rbx = rbxBefore;
                written = write.width;
                break;
            case FrameWrite::Argument:
                written = write.width;
                break;
            case FrameWrite::ThroughRbx:
                rbx = rbxBefore;
                if (rbxBefore == Element)
                    break;
                if (rbxBefore < 0)
                    return;
                cache.Written(rbxBefore, write.width);
                break;
            }
            break;
        }
        }
        if (written != 0)
            cache.Written(ShortArgument(p, 0), written);
    }
    addressesContents = cache;
}

int Translator::XmmCache::RegisterOf(int n) const
{
    for (int i = 0; i < count; ++i) {
        if (variables[i] == n)
            return registers[i];
    }
    return -1;
}

void Translator::XmmCache::Add(int n, int reg)
{
    Use(reg);
    if (Holds(n) || count == Capacity)
        return;
    variables[count] = n;
    dirty[count] = false;
    registers[count++] = static_cast<uint8_t>(reg);
}

void Translator::XmmCache::Forget(int key)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (variables[i] != key) {
            variables[kept] = variables[i];
            dirty[kept] = dirty[i];
            registers[kept++] = registers[i];
        }
    }
    count = kept;
}

void Translator::XmmCache::Written(int n, int width)
{
    // A qword variable m spans the words m and m - 1.
    const int low = width > 32 ? n - 1 : n;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const int m = variables[i];
        if (m < low || m - 1 > n) {
            variables[kept] = m;
            dirty[kept] = dirty[i];
            registers[kept++] = registers[i];
        }
    }
    count = kept;
}

int Translator::XmmCache::Choose(int keepA, int keepB) const
{
    bool taken[Registers] = {};
    for (int i = 0; i < count; ++i)
        taken[registers[i]] = true;
    int chosen = -1;
    for (int r = 0; r < Registers; ++r) {
        if (r == keepA || r == keepB)
            continue;
        if (!taken[r])
            return r;
        if (chosen < 0 || lastUse[r] < lastUse[chosen])
            chosen = r;
    }
    return chosen;
}

int Translator::XmmCache::Allocate(int keepA, int keepB)
{
    const int chosen = Choose(keepA, keepB);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (registers[i] != chosen) {
            variables[kept] = variables[i];
            dirty[kept] = dirty[i];
            registers[kept++] = registers[i];
        }
    }
    count = kept;
    Use(chosen);
    return chosen;
}

bool Translator::XmmCache::AnyDirty() const
{
    for (int i = 0; i < count; ++i) {
        if (dirty[i])
            return true;
    }
    return false;
}

int Translator::AllocateXmm(XmmCache& cache, int keepA, int keepB)
{
    const int chosen = cache.Choose(keepA, keepB);
    StoreDirty(cache, [&](int i) { return cache.registers[i] == chosen; });
    return cache.Allocate(keepA, keepB);
}

void Translator::StoreOverlapping(XmmCache& cache, int n, bool self)
{
    StoreDirty(cache, [&](int i) {
        const int m = cache.variables[i];
        return m < XmmCache::FirstGlobal && m >= n - 1 && m - 1 <= n && (self || m != n);
    });
}

void Translator::WriteDouble(XmmCache& cache, int n, int reg)
{
    // A dirty variable over part of v(n) keeps its other half only in
    // memory once v(n) is there.
    StoreOverlapping(cache, n, false);
    cache.Written(n, 64);
    cache.Add(n, reg);
    if (storesDeferred) {
        for (int i = 0; i < cache.count; ++i) {
            if (cache.variables[i] == n) {
                cache.dirty[i] = true;
                return;
            }
        }
    }
    // Not deferred, or no room to remember it.
    Variable(n, 64).StoreReg(Xmm(reg));
}

bool Translator::DefersStores(const asDWORD* instruction, const XmmCache& cache, bool rbxElement,
                              int rbxVariable) const
{
    // The integer instructions below touch only their variables (and rbx's
    // target), in memory: none of them may be part of a dirty double.
    auto clear = [&](int n) {
        for (int i = 0; i < cache.count; ++i) {
            const int m = cache.variables[i];
            if (cache.dirty[i] && m < XmmCache::FirstGlobal && m >= n && m - 1 <= n)
                return false;
        }
        return true;
    };
    const asBYTE opcode = Opcode(instruction);
    const asDWORD* next = PatternFollower(instruction);
    const asBYTE following = next != nullptr ? Opcode(next) : static_cast<asBYTE>(asBC_MAXBYTECODE);
    // Jumps take the cache to their target (see Enters).
    if (IsJump(opcode))
        return true;
    switch (opcode) {
    case asBC_SUSPEND:
        // Its call stores them (see SUSPEND).
    case asBC_LDV:
        return true;
    case asBC_IncVi:
    case asBC_DecVi:
        return clear(ShortArgument(instruction, 0));
    case asBC_SetV4:
        // Not the pattern of several SetV4, which ends the cache.
        return following != asBC_SetV4 && clear(ShortArgument(instruction, 0));
    case asBC_CpyVtoV4:
        // Nor its patterns with conversions.
        return following != asBC_iTOf && following != asBC_fTOd && clear(ShortArgument(instruction, 0)) &&
               clear(ShortArgument(instruction, 1));
    case asBC_ADDIi:
    case asBC_SUBIi:
    case asBC_MULIi:
    case asBC_CMPi:
    case asBC_CMPu:
        return clear(ShortArgument(instruction, 0)) && clear(ShortArgument(instruction, 1));
    case asBC_CMPIi:
    case asBC_CMPIu:
        return clear(ShortArgument(instruction, 0));
    case asBC_ADDi:
    case asBC_SUBi:
    case asBC_MULi:
        return clear(ShortArgument(instruction, 0)) && clear(ShortArgument(instruction, 1)) &&
               clear(ShortArgument(instruction, 2));
    case asBC_RDR4:
        // Nor RDR4 x; PshV4 x.
        if (following == asBC_PshV4)
            return false;
        return clear(ShortArgument(instruction, 0)) && (rbxElement || (rbxVariable >= 0 && clear(rbxVariable)));
    case asBC_INCi:
    case asBC_DECi:
        return rbxElement || (rbxVariable >= 0 && clear(rbxVariable));
    case asBC_ADDd:
    case asBC_SUBd:
    case asBC_MULd:
    case asBC_SetV8:
    case asBC_CpyVtoV8:
    case asBC_LDG:
    case asBC_JitEntry:
        return true;
    case asBC_RDR8:
    case asBC_WRTV8:
        // Through an element's or a global's address: never the frame.
        return rbxElement;
    case asBC_PshV4: {
        // The inline index pattern, whose failure stores what is dirty, as
        // long as neither of its variables is.
        if (pendingStackBytes != 0)
            return false;
        const asDWORD* second = PatternFollower(instruction);
        const asDWORD* third = second != nullptr ? PatternFollower(second) : nullptr;
        if (third == nullptr || Opcode(second) != asBC_PshVPtr || Opcode(third) != asBC_Thiscall1 ||
            InlineArrayElementSize(engine->scriptFunctions[IntArgument(third)]) == 0)
            return false;
        const int index = ShortArgument(instruction, 0);
        const int array = ShortArgument(second, 0);
        for (int i = 0; i < cache.count; ++i) {
            const int m = cache.variables[i];
            if (cache.dirty[i] && m < XmmCache::FirstGlobal &&
                ((m >= index && m - 1 <= index) || (m >= array - 1 && m - 1 <= array)))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

int Translator::CachedDouble(XmmCache& cache, int n, int keep)
{
    int reg = cache.RegisterOf(n);
    if (reg < 0) {
        StoreOverlapping(cache, n, true);
        reg = AllocateXmm(cache, keep);
        Xmm(reg).Load(CacheSlot(n));
        cache.Add(n, reg);
    }
    cache.Use(reg);
    return reg;
}

void Translator::CopyXmm(int to, int from)
{
    if (to != from)
        emitter.OpRegReg(0, false, 0x0F, 0x28, static_cast<uint8_t>(Xmm0Number + to), static_cast<uint8_t>(Xmm0Number + from));
}

void Translator::ScalarDouble(uint8_t op, int to, int first, int second)
{
    if (!useAvx) {
        CopyXmm(to, first);
        emitter.OpRegReg(0xF2, false, 0x0F, op, static_cast<uint8_t>(Xmm0Number + to),
                         static_cast<uint8_t>(Xmm0Number + second));
        return;
    }
    // VEX.LIG.F2.0F op /r: reg := to, vvvv := first, r/m := second (the
    // upper half comes from first, so nothing waits on to's last value).
    const uint8_t r = to & 8 ? 0 : 0x80;
    const uint8_t vvvv = static_cast<uint8_t>((~first & 0xF) << 3);
    if (second < 8) {
        emitter.Byte(0xC5);
        emitter.Byte(static_cast<uint8_t>(r | vvvv | 0x03));
    } else {
        emitter.Byte(0xC4);
        emitter.Byte(static_cast<uint8_t>(r | 0x40 | 0x01));
        emitter.Byte(static_cast<uint8_t>(vvvv | 0x03));
    }
    emitter.Byte(op);
    emitter.Byte(static_cast<uint8_t>(0xC0 | (to & 7) << 3 | (second & 7)));
}

int Translator::GlobalKey(const void* address)
{
    for (size_t i = 0; i < cachedGlobals.size(); ++i) {
        if (cachedGlobals[i] == address)
            return XmmCache::FirstGlobal + static_cast<int>(i);
    }
    cachedGlobals.push_back(address);
    return XmmCache::FirstGlobal + static_cast<int>(cachedGlobals.size() - 1);
}

MemRef Translator::CacheSlot(int key)
{
    if (key >= XmmCache::FirstGlobal)
        return Absolute(cachedGlobals[static_cast<size_t>(key - XmmCache::FirstGlobal)], 64);
    return Variable(key, 64);
}

void Translator::GlobalWritten(XmmCache& cache, const void* address, int bytes)
{
    const auto* first = static_cast<const unsigned char*>(address);
    for (size_t i = 0; i < cachedGlobals.size(); ++i) {
        const auto* global = static_cast<const unsigned char*>(cachedGlobals[i]);
        if (global < first + bytes && first < global + 8)
            cache.Forget(XmmCache::FirstGlobal + static_cast<int>(i));
    }
}

// Instructions that leave the xmm registers alone and write no variable other
// than their first argument's (at the width given), or none; every other
// instruction ends the cache.
void Translator::FinishXmmCache(asBYTE opcode, const asDWORD* instruction)
{
    int written = 0;
    switch (opcode) {
    case asBC_PshRPtr:
    case asBC_LDG:
    case asBC_LDV:
    case asBC_CpyVtoR4:
    case asBC_CpyVtoR8:
    case asBC_CMPi:
    case asBC_CMPu:
    case asBC_CMPIi:
    case asBC_CMPIu:
        break;
    case asBC_SetV8:
    case asBC_CpyVtoV8:
    case asBC_ADDd:
    case asBC_SUBd:
    case asBC_MULd:
    case asBC_DIVd:
    case asBC_RDR8:
        // Doubles: their own code follows them in the cache (SetXmm); where
        // it did not, the cache ends.
        return;
    case asBC_CpyVtoG4:
        xmmContents = xmmBefore;
        GlobalWritten(xmmContents, reinterpret_cast<const void*>(PointerArgument(instruction)), 4);
        return;
    case asBC_SUSPEND:
        // Its rare call reloads the cache before the code goes on.
        break;
    case asBC_Thiscall1:
        // Only the inline index operator leaves the xmm registers alone.
        if (InlineArrayElementSize(engine->scriptFunctions[IntArgument(instruction)]) == 0)
            return;
        break;
    default: {
        const FrameWrite write = FrameWriteOf(opcode);
        switch (write.kind) {
        case FrameWrite::Unfollowed:
            return;
        case FrameWrite::Nothing:
            break;
        case FrameWrite::Argument:
        case FrameWrite::ReadThroughRbx:
            written = write.width;
            break;
        case FrameWrite::ThroughRbx:
            // A write to an array element changes no variable, one to a
            // global's or a variable's address that one; through any other
            // address it may change any.
            if (rbxGlobalBefore >= 0) {
                xmmContents = xmmBefore;
                xmmContents.Forget(rbxGlobalBefore);
                return;
            }
            if (rbxElementBefore)
                break;
            if (rbxVariableBefore < 0)
                return;
            xmmContents = xmmBefore;
            xmmContents.Written(rbxVariableBefore, write.width);
            return;
        }
        break;
    }
    }
    xmmContents = xmmBefore;
    if (written != 0)
        xmmContents.Written(ShortArgument(instruction, 0), written);
}

bool Translator::TryPatterns(bool allowThree)
{
    return TryArrayPatterns(allowThree) || TryCountedArrayPattern() || TryObjectPatterns(allowThree) || TryDataMovementPatterns(allowThree) || TryArithmeticPatterns(allowThree) || TryComparisonPatterns();
}

void Translator::TranslateInstruction(asBYTE opcode)
{
    if (opcode == asBC_JitEntry) {
        TranslateJitEntry();
        return;
    }
    if (TranslateDataMovement(opcode) || TranslateArithmetic(opcode) || TranslateComparison(opcode) ||
        TranslateObject(opcode) || TranslateCall(opcode))
        return;
    // STR, the placeholder opcodes 201 to 249 and the compiler's markers
    // (TryBlock, VarDecl, Block, ObjInfo, LINE, LABEL) always end here.
    HandBack();
}

bool Translator::IsCatchEntry(const asDWORD* instruction) const
{
    return std::binary_search(catchEntries.begin(), catchEntries.end(), instruction);
}

void Translator::ResetCatchStack()
{
    // Nothing falls into a catch block from above; on the VM's way in, the
    // stack pointer may still hold the arguments of the call that raised.
    Register(R13).LoadAddress(At(R12, -4 * static_cast<int32_t>(function->scriptData->variableSpace), 64));
}

void Translator::TranslateJitEntry()
{
    asDWORD* instruction = byteCode + IndexOf(pOp);
    if (!addressesBefore.Empty() && firstJitEntry != nullptr) {
        // The VM enters with r8 and r9 unknown: it runs on itself.
        passingEntries.push_back(instruction);
        jitEntries.push_back(instruction);
        SetXmm(xmmBefore);
        addressesContents = addressesBefore;
        addressesHandled = true;
        unreachable = false;
        if (IsCatchEntry(instruction))
            ResetCatchStack();
        return;
    }
    if ((!xmmBefore.Empty() || activeLoop >= 0) && firstJitEntry != nullptr) {
        // The VM enters with the xmm registers unknown: its way in, written
        // after the function's code, reloads the cached variables first.
        // The code arriving from above runs on without a jump. The VM comes
        // here only by running the instructions before (a jump target or a
        // place nothing falls into starts empty), so variables that share a
        // register are equal and one load serves them all.
        // Inside a buffer loop, it loads the buffers too.
        reloadingEntries.push_back({instruction, emitter.writePosition, Distinct(xmmBefore), activeLoop});
        jitEntries.push_back(instruction);
        SetXmm(xmmBefore);
        unreachable = false;
        if (IsCatchEntry(instruction))
            ResetCatchStack();
        return;
    }
    SetPointerArgument(instruction, reinterpret_cast<asPWORD>(emitter.writePosition));
    jitEntries.push_back(instruction);
    if (firstJitEntry == nullptr)
        firstJitEntry = emitter.writePosition;
    unreachable = false;
    if (IsCatchEntry(instruction))
        ResetCatchStack();
}

void Translator::ResolveForwardJumps(size_t index, const XmmCache& entryCache)
{
    const auto waiting = forwardJumps.find(index);
    if (waiting == forwardJumps.end())
        return;
    const int loop = LoopAt(index);
    for (const ForwardJump& jump : waiting->second) {
        // A jump into a buffer loop from outside it loads the buffers.
        const int load = loop >= 0 && jump.loop != loop ? loop : -1;
        if (Enters(jump.cache, entryCache, index) && load < 0)
            emitter.ResolveLong(jump.slot);
        else
            entryStubs.push_back({jump.slot, jump.cache, entryCache, index, load});
    }
    forwardJumps.erase(waiting);
}

bool Translator::Covers(const XmmCache& have, const XmmCache& need)
{
    for (int i = 0; i < need.count; ++i) {
        if (have.RegisterOf(need.variables[i]) != need.registers[i])
            return false;
    }
    return true;
}

bool Translator::TakesDirty(const XmmCache& need, int key)
{
    for (int i = 0; i < need.count; ++i) {
        if (need.variables[i] == key)
            return need.dirty[i];
    }
    return false;
}

bool Translator::Enters(const XmmCache& have, const XmmCache& need, size_t index) const
{
    if (!Covers(have, need))
        return false;
    for (int i = 0; i < have.count; ++i) {
        if (have.dirty[i] && !TakesDirty(need, have.variables[i]) && LiveDouble(index, have.variables[i]))
            return false;
    }
    return true;
}

Translator::XmmCache Translator::Distinct(const XmmCache& cache)
{
    // The variable a register got last: an earlier one sharing it is most
    // often a temporary it was copied from.
    XmmCache result = cache;
    result.count = 0;
    for (int i = 0; i < cache.count; ++i) {
        bool later = false;
        for (int j = i + 1; j < cache.count; ++j)
            later = later || cache.registers[j] == cache.registers[i];
        if (!later) {
            result.variables[result.count] = cache.variables[i];
            result.dirty[result.count] = cache.dirty[i];
            result.registers[result.count++] = cache.registers[i];
        }
    }
    return result;
}

Translator::XmmCache Translator::TargetCache(size_t index, bool fallsThrough)
{
    XmmCache cache;
    const auto loop = loopEnds.find(index);
    if (loop != loopEnds.end()) {
        // The double variables the loop reads before it writes them, as far
        // as its instructions in order tell, in the highest registers; the
        // loop's own values take the lowest first.
        constexpr int Carried = 12;
        std::vector<int> written;
        auto isWritten = [&](int n) {
            for (int w : written) {
                if (n >= w - 1 && n - 1 <= w)
                    return true;
            }
            return false;
        };
        auto read = [&](int n) {
            if (cache.count < Carried && !isWritten(n) && !cache.Holds(n)) {
                const int reg = XmmCache::Registers - 1 - cache.count;
                cache.Add(n, reg);
                // Kept over the loop's own values until it is read.
                cache.lastUse[reg] = 1u << 30;
            }
        };
        // The global whose address rbx holds (-1: none known).
        int global = -1;
        for (const asDWORD* p = start + index; p <= start + loop->second && p < end; p = Following(p)) {
            const asBYTE op = Opcode(p);
            if (InstructionLength(op) == 0)
                break;
            const int rbxGlobal = global;
            global = -1;
            switch (op) {
            case asBC_LDG:
                global = GlobalKey(reinterpret_cast<const void*>(PointerArgument(p)));
                break;
            case asBC_RDR8:
                if (rbxGlobal >= 0)
                    read(rbxGlobal);
                written.push_back(ShortArgument(p, 0));
                global = rbxGlobal;
                break;
            case asBC_RDR1:
            case asBC_RDR2:
            case asBC_RDR4:
                global = rbxGlobal;
                break;
            case asBC_ADDd:
            case asBC_SUBd:
            case asBC_MULd:
            case asBC_DIVd:
                read(ShortArgument(p, 1));
                read(ShortArgument(p, 2));
                written.push_back(ShortArgument(p, 0));
                break;
            case asBC_CpyVtoV8:
                read(ShortArgument(p, 1));
                written.push_back(ShortArgument(p, 0));
                break;
            case asBC_WRTV1:
            case asBC_WRTV2:
            case asBC_WRTV4:
            case asBC_WRTV8:
                if (op == asBC_WRTV8)
                    read(ShortArgument(p, 0));
                if (rbxGlobal >= 0)
                    written.push_back(rbxGlobal);
                global = rbxGlobal;
                break;
            case asBC_INCi8:
            case asBC_INCi16:
            case asBC_INCi:
            case asBC_INCi64:
            case asBC_DECi8:
            case asBC_DECi16:
            case asBC_DECi:
            case asBC_DECi64:
            case asBC_INCf:
            case asBC_DECf:
            case asBC_INCd:
            case asBC_DECd:
                if (rbxGlobal >= 0)
                    written.push_back(rbxGlobal);
                global = rbxGlobal;
                break;
            case asBC_SetV8:
                // The constant, cached as a global (see SetV8).
                read(GlobalKey(p + 1));
                written.push_back(ShortArgument(p, 0));
                break;
            default:
                break;
            }
        }
        cache.clock = 0;
        // The loop's variables may come back unstored from the pass before;
        // they are stored where the loop is left.
        for (int i = 0; i < cache.count; ++i)
            cache.dirty[i] = cache.variables[i] < XmmCache::FirstGlobal;
    } else if (fallsThrough) {
        cache = Distinct(xmmContents);
    } else {
        // Reached by jumps forward only: what all of them hold.
        const auto waiting = forwardJumps.find(index);
        if (waiting != forwardJumps.end() && !waiting->second.empty()) {
            cache = Distinct(waiting->second.front().cache);
            for (const ForwardJump& jump : waiting->second) {
                XmmCache common = cache;
                common.count = 0;
                for (int i = 0; i < cache.count; ++i) {
                    if (jump.cache.RegisterOf(cache.variables[i]) == cache.registers[i]) {
                        common.variables[common.count] = cache.variables[i];
                        common.dirty[common.count] = cache.dirty[i] || TakesDirty(jump.cache, cache.variables[i]);
                        common.registers[common.count++] = cache.registers[i];
                    }
                }
                cache = common;
            }
        }
    }
    targetCaches[index] = cache;
    return cache;
}

void Translator::Reconcile(const XmmCache& from, const XmmCache& to, size_t liveAt)
{
    EnsureSpace(16 + 20 * static_cast<uint32_t>(to.count + from.count));
    struct Move
    {
        int to;
        int from;
        int variable;
    };
    std::vector<Move> moves;
    std::vector<std::pair<int, int>> loads;
    for (int i = 0; i < to.count; ++i) {
        const int reg = from.RegisterOf(to.variables[i]);
        if (reg == to.registers[i])
            continue;
        if (reg >= 0)
            moves.push_back({to.registers[i], reg, to.variables[i]});
        else
            loads.emplace_back(to.registers[i], to.variables[i]);
    }
    // A move may overwrite a register only once no other move reads it; a
    // cycle is broken by a load, from memory made current first.
    std::vector<std::pair<int, int>> copies;
    while (!moves.empty()) {
        size_t ready = moves.size();
        for (size_t i = 0; i < moves.size() && ready == moves.size(); ++i) {
            bool read = false;
            for (size_t j = 0; j < moves.size(); ++j)
                read = read || (j != i && moves[j].from == moves[i].to);
            if (!read)
                ready = i;
        }
        if (ready == moves.size()) {
            loads.emplace_back(moves.front().to, moves.front().variable);
            moves.erase(moves.begin());
            continue;
        }
        copies.emplace_back(moves[ready].to, moves[ready].from);
        moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(ready));
    }
    // A load reads memory: values over any part of it go there first.
    auto loaded = [&](int variable) {
        for (const auto& [reg, n] : loads) {
            if (variable < XmmCache::FirstGlobal && n < XmmCache::FirstGlobal && variable >= n - 1 &&
                variable - 1 <= n)
                return true;
        }
        return false;
    };
    XmmCache stored = from;
    StoreDirty(stored, [&](int i) {
        const int variable = stored.variables[i];
        return (!TakesDirty(to, variable) && LiveDouble(liveAt, variable)) || loaded(variable);
    });
    for (const auto& [reg, source] : copies)
        CopyXmm(reg, source);
    for (const auto& [reg, variable] : loads)
        Xmm(reg).Load(CacheSlot(variable));
}

void Translator::FinishFunction()
{
    carriedIndex = NoIndex;
    if (!unreachable) {
        StoreDirty(xmmContents, [](int) { return true; });
        EnsureSpace(ExitSpace);
        MaterializeRbx();
        ExitToVmAt(JumpType::Jump, end);
        unreachable = true;
    }
    // Jumps to a place where no instruction got code (none in well-formed
    // byte code) hand that place to the VM rather than stay open.
    for (auto& [index, jumps] : forwardJumps) {
        for (const ForwardJump& jump : jumps) {
            EnsureSpace(ExitSpace + 10 * static_cast<uint32_t>(jump.cache.count));
            emitter.ResolveLong(jump.slot);
            XmmCache stored = jump.cache;
            StoreDirty(stored, [](int) { return true; });
            ExitToVmAt(JumpType::Jump, start + index);
        }
    }
    forwardJumps.clear();
    for (const ColdPath& path : coldPaths) {
        EnsureSpace(ArrayColdSpace);
        for (unsigned char* slot : path.slots)
            emitter.ResolveLong(slot);
        path.write();
    }
    coldPaths.clear();
    for (const EntryStub& stub : entryStubs) {
        EnsureSpace(ExitSpace + BufferLoadSpace + 20 * static_cast<uint32_t>(stub.to.count + stub.from.count));
        emitter.ResolveLong(stub.slot);
        Reconcile(stub.from, stub.to, stub.target);
        if (stub.loop >= 0)
            LoadBuffers(stub.loop);
        emitter.JumpTo(JumpType::Jump, reinterpret_cast<const void*>(instructionTable[stub.target]));
    }
    entryStubs.clear();
    for (const ReloadingEntry& entry : reloadingEntries) {
        EnsureSpace(ExitSpace + BufferLoadSpace + 10 * static_cast<uint32_t>(entry.cache.count));
        SetPointerArgument(entry.instruction, reinterpret_cast<asPWORD>(emitter.writePosition));
        for (int i = 0; i < entry.cache.count; ++i)
            Xmm(entry.cache.registers[i]).Load(CacheSlot(entry.cache.variables[i]));
        if (entry.loop >= 0)
            LoadBuffers(entry.loop);
        emitter.JumpTo(JumpType::Jump, entry.code);
    }
    reloadingEntries.clear();
    for (asDWORD* instruction : passingEntries) {
        EnsureSpace(ExitSpace);
        SetPointerArgument(instruction, reinterpret_cast<asPWORD>(emitter.writePosition));
        if (IsCatchEntry(instruction))
            ResetCatchStack();
        ExitToVmAt(JumpType::Jump, Following(instruction));
    }
    passingEntries.clear();
}

void Translator::ExitToVm(JumpType condition, bool skipCurrent)
{
    ExitToVmAt(condition, skipCurrent ? Following(pOp) : pOp);
}

void Translator::ExitToVmAt(JumpType condition, const asDWORD* target)
{
    Reg r10 = Register(R10);
    if (condition == JumpType::Zero) {
        unsigned char* slot = emitter.JumpShortForward(JumpType::NotZero);
        r10.SetImm(reinterpret_cast<uintptr_t>(target));
        emitter.JumpTo(JumpType::Jump, exitSequence);
        emitter.ResolveShort(slot);
        return;
    }
    r10.SetImm(reinterpret_cast<uintptr_t>(target));
    emitter.JumpTo(condition, exitSequence);
}

void Translator::HandBack()
{
    ExitToVm(JumpType::Jump);
    unreachable = true;
}

void Translator::JumpToInstruction(JumpType condition, const asDWORD* target)
{
    const XmmCache held = jumpCache != nullptr ? *jumpCache : XmmCache{};
    if (target > pOp && target < end) {
        unsigned char* slot = emitter.JumpLongForward(condition);
        forwardJumps[IndexOf(target)].push_back({slot, held, activeLoop});
        return;
    }
    const uint64_t word = target >= start && target < end ? instructionTable[IndexOf(target)] : 0;
    if (word < 2) {
        if (!held.AnyDirty()) {
            ExitToVmAt(condition, target);
            return;
        }
        // The VM's way: values not stored yet go first.
        EnsureSpace(ExitSpace + 10 * static_cast<uint32_t>(held.count));
        unsigned char* past = nullptr;
        if (condition != JumpType::Jump)
            past = emitter.JumpLongForward(static_cast<JumpType>(static_cast<uint8_t>(condition) ^ 1));
        XmmCache stored = held;
        StoreDirty(stored, [](int) { return true; });
        ExitToVmAt(JumpType::Jump, target);
        if (past != nullptr)
            emitter.ResolveLong(past);
        return;
    }
    const size_t targetIndex = IndexOf(target);
    const auto found = targetCaches.find(targetIndex);
    const XmmCache need = found != targetCaches.end() ? found->second : XmmCache{};
    const bool covered = Enters(held, need, targetIndex);
    // Back into a buffer loop from outside it: the buffers are loaded too.
    const int targetLoop = LoopAt(IndexOf(target));
    const int load = targetLoop >= 0 && targetLoop != activeLoop ? targetLoop : -1;
    if (covered && load < 0) {
        emitter.JumpTo(condition, reinterpret_cast<const void*>(word));
        return;
    }
    // Back to a loop's head: its registers are set up on the way.
    EnsureSpace(32 + BufferLoadSpace + (covered ? 0 : 20 * static_cast<uint32_t>(need.count + held.count)));
    if (condition != JumpType::Jump && load < 0 && jumpCache != nullptr) {
        // Moves, loads and stores keep the flags: set up before the jump, for
        // the way on too, which then holds what the head expects (and so
        // stores what either way still reads); one jump, not a jump past and
        // a jump back.
        Reconcile(held, need, IndexOf(pOp));
        emitter.JumpTo(condition, reinterpret_cast<const void*>(word));
        jumpReconciled = true;
        afterJump = need;
        return;
    }
    unsigned char* past = nullptr;
    if (condition != JumpType::Jump)
        past = emitter.JumpLongForward(static_cast<JumpType>(static_cast<uint8_t>(condition) ^ 1));
    if (!covered)
        Reconcile(held, need, targetIndex);
    if (load >= 0)
        LoadBuffers(load);
    emitter.JumpTo(JumpType::Jump, reinterpret_cast<const void*>(word));
    if (past != nullptr)
        emitter.ResolveLong(past);
}

MemRef Translator::PushSlot(const asDWORD* push, int size)
{
    if (pendingStackBytes == 0) {
        int run = 0;
        for (const asDWORD* p = push; p < end; p = Following(p)) {
            if ((p != push && IsJumpTarget(p)) || !IsPush(Opcode(p)))
                break;
            run += PushSize(Opcode(p));
        }
        pendingStackBytes = run;
        Register(R13).SubImm(run);
    }
    pendingStackBytes -= size;
    return Stack(pendingStackBytes, size * 8);
}

bool Translator::IsPush(asBYTE opcode)
{
    return PushSize(opcode) != 0;
}

int Translator::PushSize(asBYTE opcode)
{
    switch (opcode) {
    case asBC_PshGPtr:
    case asBC_PSF:
    case asBC_PshC8:
    case asBC_PshVPtr:
    case asBC_PshRPtr:
    case asBC_PshNull:
    case asBC_OBJTYPE:
    case asBC_PGA:
    case asBC_VAR:
    case asBC_FuncPtr:
    case asBC_PshV8:
        return 8;
    case asBC_PshC4:
    case asBC_PshV4:
    case asBC_PshG4:
    case asBC_TYPEID:
        return 4;
    default:
        return 0;
    }
}

uint64_t* Translator::AllocateBlock(size_t entries)
{
    blocks.push_back(std::make_unique<uint64_t[]>(entries));
    return blocks.back().get();
}

ScriptCallState Translator::CallState()
{
    return ScriptCallState{&emitter, &compiler, entry, &pOp, &epilogue};
}

} // namespace jit
