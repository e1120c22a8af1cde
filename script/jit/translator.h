// Translator: the compile state of one function while asCJITCompiler
// translates it, and the frame every group of byte codes is translated in.
//
// The machine code of a compiled function: a prologue (saves r13, r12, rbx,
// rbp, and r14 and r15 where a loop keeps its index in r14; 56 bytes of
// scratch; rbp := the VM register record, r12 := frame pointer, r13 := stack
// pointer, rbx := value register; jumps to the address the VM passed, the
// code of one JitEntry), then the exit sequence (stores r10 as the program
// pointer, r12, r13 and rbx into the record, undoes the prologue, returns to
// the VM), then the code of each instruction in order.
// Variable N lives at [r12 - 4*N]; the VM stack grows downward from r13.
//
// Each instruction group translates its byte codes in a file of its own
// (translator_<group>.cpp) through the services below: variable and stack
// operands, push runs, the rax cache, exits to the VM and jumps to other
// instructions. An opcode no group translates is handed back to the VM.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/jit/byte_code.h"
#include "script/jit/code_pages.h"
#include "script/jit/emitter.h"
#include "script/jit/register_numbers.h"
#include "script/jit/script_calls.h"
#include "script/jit/system_call_emitter.h"

class asCJITCompiler;

namespace AngelScript {
class asCObjectType;
class asCScriptEngine;
class asCScriptFunction;
} // namespace AngelScript

namespace jit {

class Translator
{
public:
    static constexpr uint8_t Rax = regs::Rax, Rcx = regs::Rcx, Rdx = regs::Rdx, Rbx = regs::Rbx;
    static constexpr uint8_t Rsp = regs::Rsp, Rbp = regs::Rbp, Rsi = regs::Rsi, Rdi = regs::Rdi;
    static constexpr uint8_t R8 = regs::R8, R9 = regs::R9, R10 = regs::R10, R11 = regs::R11;
    static constexpr uint8_t R12 = regs::R12, R13 = regs::R13, R14 = regs::R14, R15 = regs::R15;
    static constexpr uint8_t Xmm0Number = regs::Xmm0, Xmm1Number = regs::Xmm1;
    // Bytes of scratch in the native frame: [rsp], [rsp+8], [rsp+16] hold
    // values across calls, [rsp+24] and [rsp+32] belong to system calls,
    // [rsp+40] holds the bits of the borrowed handles (BorrowMaskSlot),
    // [rsp+48] takes the stores of a loop index no loop holds (SpareIndexSlot).
    static constexpr int FrameScratch = 56;
    // The emitter's stack depth after the prologue: return address, four
    // saved registers and the scratch, so calls need no further alignment;
    // r14 and r15 are saved too where a loop holds its index (IndexDepth).
    static constexpr int FrameDepth = 8 + 4 * 8 + FrameScratch;
    static constexpr int IndexDepth = 2 * 8;
    int FrameDepthHere() const { return FrameDepth + (carriesIndex ? IndexDepth : 0); }
    // Space reserved before an instruction, and before an exit at a jump
    // target that follows code the VM runs.
    static constexpr uint32_t InstructionSpace = 64;
    static constexpr uint32_t ExitSpace = 48;
    static constexpr uint32_t ForwardJumpHeadroom = 128;

    // The function's code starts at `entry`, the first free byte of the
    // compiler's current page.
    Translator(asCJITCompiler& compiler, AngelScript::asCScriptFunction* function, AngelScript::asDWORD* byteCode,
               AngelScript::asUINT length, unsigned char* entry);
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Prologue, exit sequence, every instruction, end of function. Throws the
    // assembler's errors.
    void Translate();

    // After Translate: what the compiler keeps.
    std::vector<std::unique_ptr<uint64_t[]>> TakeBlocks() { return std::move(blocks); }
    // Undoes the JitEntry arguments written into the byte code.
    void ForgetJitEntries();

    // --- Services for the instruction groups ---

    // The instruction after `instruction`.
    static const AngelScript::asDWORD* Following(const AngelScript::asDWORD* instruction)
    {
        return instruction + InstructionLength(Opcode(instruction));
    }
    // A jump (or the first pass's scan of jumps) leads to the instruction.
    bool IsJumpTarget(const AngelScript::asDWORD* instruction) const;
    // The instruction after `instruction` when it exists and no jump leads
    // there, so that a pattern may take it; else null.
    const AngelScript::asDWORD* PatternFollower(const AngelScript::asDWORD* instruction) const;
    // Variables named by two instructions' arguments are the same.
    static bool SameVariable(int16_t a, int16_t b) { return a == b; }

    assembler::Reg Register(uint8_t number, int width = 64) { return assembler::Reg(emitter, number, width); }
    // v(n): variable n of the frame.
    assembler::MemRef Variable(int n, int width);
    // [r13 + offset].
    assembler::MemRef Stack(int offset, int width);
    // [base + displacement].
    assembler::MemRef At(uint8_t base, int32_t displacement, int width);
    assembler::MemRef Absolute(const void* address, int width);

    // Moves to a new page when fewer than `bytes` are left.
    void EnsureSpace(uint32_t bytes);

    // Hands control to the VM at the current instruction (or the next one)
    // when `condition` holds; JumpType::Jump always.
    void ExitToVm(assembler::JumpType condition, bool skipCurrent = false);
    void ExitToVmAt(assembler::JumpType condition, const AngelScript::asDWORD* target);
    // Unconditional exit at the current instruction; what follows is
    // unreachable until a JitEntry.
    void HandBack();
    // A jump inside the function: forward jumps wait for their target's code,
    // backward ones go to it, or exit to the VM when it got none.
    void JumpToInstruction(assembler::JumpType condition, const AngelScript::asDWORD* target);

    // The slot a push of `size` bytes at `push` writes to. The first push of a
    // run lowers r13 once for the whole run (the consecutive pushes up to the
    // next jump target or other instruction); each push then writes below the
    // previous one, the first at the highest address, as the VM would.
    assembler::MemRef PushSlot(const AngelScript::asDWORD* push, int size);
    static bool IsPush(AngelScript::asBYTE opcode);
    static int PushSize(AngelScript::asBYTE opcode);
    // The rax cache: what rax held when the instruction began (0: nothing
    // known, never at a jump target), and what the instruction leaves.
    static constexpr int32_t RaxStackTop = 1;
    static constexpr int32_t RaxVariable(int n) { return 4 * n + 2; }
    bool RaxHolds(int32_t contents) const { return contents != 0 && raxBefore == contents; }

    // The xmm cache: which xmm registers also held which 64-bit variables
    // when the instruction began (none at a jump target), and what they hold
    // after. Memory stays current (every write of a variable is stored), so
    // an exit to the VM needs no write-back; only instructions known to
    // leave the xmm registers alone carry the cache on, every other one ends
    // it. Values on a chain of double operations then pass in registers
    // instead of through a store and a reload each, whose forwarding delay
    // would lie on the chain.
    struct XmmCache
    {
        static constexpr int Registers = 16;
        static constexpr int Capacity = 32;
        // Keys from here on name globals (see GlobalKey), below it frame
        // variables: a write of a variable never drops a global.
        static constexpr int FirstGlobal = 1 << 20;
        int count = 0;
        int32_t variables[Capacity] = {};
        uint8_t registers[Capacity] = {};
        // The entry's value is not in memory yet (see storesDeferred).
        bool dirty[Capacity] = {};
        // When each register last got or gave a value: the one to reuse
        // when none is free.
        uint32_t lastUse[Registers] = {};
        uint32_t clock = 0;

        // The register (0 to 15) holding v(n), or -1.
        int RegisterOf(int n) const;
        bool Holds(int n) const { return RegisterOf(n) >= 0; }
        bool Empty() const { return count == 0; }
        // v(n), which no register holds, is now in register `reg` too.
        void Add(int n, int reg);
        // Drops the variables that a write of `width` bits to v(n) changes.
        void Written(int n, int width);
        // Drops every entry of `key`.
        void Forget(int key);
        void Use(int reg) { lastUse[reg] = ++clock; }
        // A register for a new value: a free one, else the one used longest
        // ago other than `keepA` and `keepB`, whose variables it then no
        // longer holds.
        int Allocate(int keepA = -1, int keepB = -1);
        int Choose(int keepA, int keepB) const;
        bool AnyDirty() const;
    };
    // Stores of doubles deferred: while the instructions translated are ones
    // that cannot leave the compiled code, read the frame other than through
    // the cache, or jump (DefersStores), a double written stays only in its
    // register, marked dirty, and a later write of the same variable makes
    // the store unnecessary. Dirty values are stored before any other
    // instruction, at every jump target, before their register is reused or
    // part of their slot is read or written, and on the way out of an
    // inline array access that fails: whenever the VM could look, the frame
    // is the one it would have.
    //
    // Dirty values also cross jumps: a jump target's cache marks the
    // variables it takes dirty (see TargetCache), and every way in either
    // brings them in those registers or stores them first (Enters,
    // Reconcile). A loop's carried doubles so stay unstored from pass to pass
    // and are stored where the loop is left: at exits to the VM, failing
    // element accesses, SUSPEND's call and the jumps and fall-through out of
    // it. A dirty value that no later instruction reads (LiveDouble) is never
    // stored at all.
    bool storesDeferred = false;
    // `rbxVariable`: the variable whose address rbx holds (-1: not known).
    bool DefersStores(const AngelScript::asDWORD* instruction, const XmmCache& cache, bool rbxElement,
                      int rbxVariable) const;
    // Stores the dirty entries of `cache` for which `which(i)` holds.
    template <typename F>
    void StoreDirty(XmmCache& cache, F which)
    {
        int stores = 0;
        for (int i = 0; i < cache.count; ++i)
            stores += cache.dirty[i] && which(i) ? 1 : 0;
        if (stores == 0)
            return;
        EnsureSpace(16 + 10 * static_cast<uint32_t>(stores));
        for (int i = 0; i < cache.count; ++i) {
            if (cache.dirty[i] && which(i)) {
                CacheSlot(cache.variables[i]).StoreReg(Xmm(cache.registers[i]));
                cache.dirty[i] = false;
            }
        }
    }
    // Stores the dirty entries that share a word with qword v(n) (other than
    // v(n) itself unless `self`).
    void StoreOverlapping(XmmCache& cache, int n, bool self);
    // A register for a new value (see XmmCache::Allocate); dirty values it
    // held are stored first.
    int AllocateXmm(XmmCache& cache, int keepA = -1, int keepB = -1);
    // v(n) := xmm `reg`: stored now, or deferred while storesDeferred.
    void WriteDouble(XmmCache& cache, int n, int reg);
    XmmCache xmmBefore;
    XmmCache xmmContents;
    // Set by an instruction that updated xmmContents itself.
    bool xmmHandled = false;
    void SetXmm(const XmmCache& contents)
    {
        xmmContents = contents;
        xmmHandled = true;
    }
    assembler::Reg Xmm(int reg, int width = 64) { return Register(static_cast<uint8_t>(Xmm0Number + reg), width); }
    // xmm `to` := xmm `from`, the whole register (movaps): a scalar move
    // (movsd) would keep the upper half and so wait for the register's last
    // value, chaining each pass of a loop to the one before.
    void CopyXmm(int to, int from);
    // xmm `to` := xmm `first` op xmm `second` for a scalar double operation
    // (`op`: 0x58 add, 0x59 multiply, 0x5C subtract, 0x5E divide): one AVX
    // instruction where the processor has them, else a copy and the SSE one.
    void ScalarDouble(uint8_t op, int to, int first, int second);
    bool useAvx = false;
    // The register that holds v(n) in `cache`, loaded there first if none
    // does (other than `keep`).
    int CachedDouble(XmmCache& cache, int n, int keep = -1);
    // Double globals in the cache: the key of the global at `address`, and
    // where a key's value lives in memory (a variable or a global). Globals
    // change only by writes the translator sees (through rbx holding their
    // address, CpyVtoG4) or in calls, which end the cache.
    int GlobalKey(const void* address);
    assembler::MemRef CacheSlot(int key);
    std::vector<const void*> cachedGlobals;
    // Drops the globals that a write of `bytes` at `address` changes.
    void GlobalWritten(XmmCache& cache, const void* address, int bytes);
    // rbx holds the address of an array element or a global (never a
    // variable of the frame) when the instruction began, and after it: a
    // write through rbx then leaves the xmm cache as it is.
    bool rbxElementBefore = false;
    bool rbxElementContents = false;
    // rbx holds the address of this variable (-1: not known to).
    int rbxVariableBefore = -1;
    int rbxVariableContents = -1;
    // rbx holds the address of the global of this key (-1: not known to).
    int rbxGlobalBefore = -1;
    int rbxGlobalContents = -1;

    // Checked element addresses: r8 and r9 hold the address of element
    // v(index) of the array whose handle is v(array) (an index operator
    // inlined with its tests), so that the same element again in the same
    // straight run takes the address without them. An entry goes when either
    // variable is written; the cache ends at every jump target, at every
    // instruction not known to leave r8, r9 and the array's buffer alone (a
    // call may resize the array), and the VM's way in at a JitEntry with
    // addresses cached hands the next instructions to the VM instead.
    struct AddressCache
    {
        static constexpr int Registers = 2;
        struct Entry
        {
            int array = 0;
            int index = 0;
            int size = 0;
            bool used = false;
            uint32_t lastUse = 0;
            // The register holds the index into this buffer register (see
            // BufferLoop), not the address (0).
            uint8_t buffer = 0;
        };
        Entry entries[Registers];
        uint32_t clock = 0;
        bool Empty() const { return !entries[0].used && !entries[1].used; }
        // The register number (0 or 1) of the element, or -1.
        int Find(int array, int index, int size) const;
        // Drops the entries that a write of `width` bits to v(n) changes.
        void Written(int n, int width);
    };
    static constexpr uint8_t AddressRegister(int slot) { return slot == 0 ? R8 : R9; }
    AddressCache addressesBefore;
    AddressCache addressesContents;
    bool addressesHandled = false;
    // After the instructions from `first` up to pOp, when they did not set
    // the address cache themselves.
    void FinishAddressCache(const AngelScript::asDWORD* first);
    // JitEntries met with addresses cached: the VM's way in goes back to the
    // VM at the next instruction.
    std::vector<AngelScript::asDWORD*> passingEntries;

    // Array buffers carried through a loop in rsi and rdi. In an innermost
    // loop whose instructions cannot call (so cannot resize or free an
    // array) and do not write the handle variables, the buffer of each
    // array the loop indexes inline (PshV4 i; PshVPtr a; Thiscall1) is loaded
    // once on the way in, and each access is a bounds test against it. A
    // null handle or buffer loads an empty buffer instead, whose test always
    // fails, so the VM calls the operator and raises what it would. Every way
    // into the loop loads them: the code falling into its head, jumps from
    // outside (a stub for forward ones), the VM's way in at a JitEntry and
    // the return of SUSPEND's call.
    struct BufferLoop
    {
        static constexpr int Registers = 2;
        size_t head = 0;
        size_t last = 0;
        int arrays[Registers] = {};
        int count = 0;
        bool active = false;
        // The 32-bit index the loop keeps in r14 (NoIndex: none).
        int index = NoIndex;
    };
    static constexpr int NoIndex = INT32_MIN;
    // Loop indexes in a general register. In a buffer loop whose index
    // variable only counts (IncVi), is compared (CMPi, CMPu, CMPIi, CMPIu as
    // the first operand) and indexes the loop's arrays inline, and whose
    // address is never taken, r14d holds the index from the way in to the way
    // out and its slot is not written on the passes. r15 holds the address
    // the value belongs at: the index's slot inside such a loop, else
    // SpareIndexSlot. So `mov [r15], r14d` is right everywhere, and the exit
    // sequence, SUSPEND's call and a failing element access's cold path do
    // it; the VM's ways in leave r15 at the spare slot (prologue) and load the
    // pair with the buffers (LoadBuffers), which store the pair first, and
    // the code after a loop, and every jump target outside loops, store it
    // and point r15 at the spare slot again. An instruction reaching the
    // slot other than through r14 while the loop holds it makes the function
    // fail with CarriedIndexText, and the compiler then translates it again
    // without loop indexes in registers.
    static constexpr int32_t SpareIndexSlot = 48;
    static constexpr const char* CarriedIndexText = "A loop index in a register read from its slot.";
    bool carryIndexes = true;
    // Some loop of the function holds its index in r14.
    bool carriesIndex = false;
    // The variable r14 holds where the code being written runs (NoIndex:
    // none).
    int carriedIndex = NoIndex;
    bool IsCarriedIndex(int n) const { return carriedIndex != NoIndex && n == carriedIndex; }
    // mov [r15], r14d; and, when `release`, lea r15, [rsp+SpareIndexSlot].
    void StoreCarriedIndex(bool release);
    void FindCarriedIndex(BufferLoop& loop, const std::vector<int>& candidates) const;
    static constexpr uint8_t BufferRegister(int slot) { return slot == 0 ? Rsi : Rdi; }
    static constexpr uint32_t BufferLoadSpace = 48 * BufferLoop::Registers + 32;
    std::vector<BufferLoop> bufferLoops;
    // The loop whose instructions are being translated, with its buffers
    // loaded (-1: none).
    int activeLoop = -1;
    void FindBufferLoops();
    // The activated loop that includes instruction `index`, or -1.
    int LoopAt(size_t index) const;
    // The register holding the buffer of the array whose handle is v(array)
    // at this point of the code, or -1.
    int BufferRegisterOf(int array) const;
    void LoadBuffers(int loop);
    // PshV4 i; PshVPtr a; Thiscall1 of an inline index operator starts at
    // `instruction`, as TryArrayPatterns takes it.
    bool IsInlineIndexPattern(const AngelScript::asDWORD* instruction) const;

    // Local handles borrowed from where they were read. A handle to an array
    // of primitives copied into local v from a global or an element of an
    // array (RefCpyV v, or RefCpyV t; PopPtr; PshVPtr t; RefCpyV v; FREE t,
    // right after PshGPtr or the index operator's PshRPtr) takes no reference
    // of its own: the global or the element holds one as long as nothing runs
    // that could call, write a handle other than a local's or release an
    // object other than a local's array of primitives (whose release frees
    // memory and nothing else). A bit per variable at BorrowMaskSlot marks v
    // borrowed; its FREE, or another copy into it, then skips the release.
    // Whatever could end the hold makes the references real first (an add-ref
    // of each borrowed handle, the bits cleared) through a routine of the
    // function: the exit sequence, SUSPEND's call, the release of any other
    // object and every instruction not known to be harmless. So the VM only
    // ever sees counted handles, and the prologue clears the bits: where the
    // VM comes in, the handles are its own.
    struct BorrowedHandle
    {
        int variable = 0;
        const AngelScript::asCObjectType* type = nullptr;
    };
    static constexpr int32_t BorrowMaskSlot = 40;
    static constexpr size_t MaxBorrowedHandles = 8;
    std::vector<BorrowedHandle> borrowedHandles;
    // The RefCpyV v of each copy that borrows.
    std::vector<const AngelScript::asDWORD*> borrowingCopies;
    unsigned char* realReferences = nullptr;
    void FindBorrowedHandles();
    // The bit of v(n) at BorrowMaskSlot, or 0.
    uint8_t BorrowBit(int n) const;
    bool IsBorrowingCopy(const AngelScript::asDWORD* copy) const;
    // The instruction leaves borrowed handles valid (or makes them real
    // itself where needed).
    bool KeepsBorrowedHandles(const AngelScript::asDWORD* instruction) const;
    // Calls the routine when any handle is borrowed; changes only the flags.
    void MakeReferencesReal();
    static constexpr uint32_t MakeReferencesRealSpace = 24;
    void WriteRealReferencesRoutine();
    // test byte [rsp+BorrowMaskSlot], bits; and (extension 4) or or (1) it
    // with `bits`.
    void TestBorrowBits(uint8_t bits);
    void ChangeBorrowBits(unsigned extension, uint8_t bits);

    // What rbx should hold but does not yet: the global address of an LDG
    // (rbxDeferred), the address of an LDV's variable (rbxDeferredVariable,
    // when rbxDeferredIsVariable), or the element an inline index left in r8
    // or r9 (rbxDeferredRegister; 0: none): its address, or, in a buffer
    // loop, its index into the buffer in rbxDeferredBuffer (elements of
    // rbxDeferredScale bytes). Where a global's value is in a register its
    // address is not needed, and reads and writes through rbx go to the
    // variable or through r8 or r9 instead; rbx gets the value before the
    // first instruction that could read rbx otherwise or let the VM see it,
    // and on the way out of a failing inline element access.
    uint64_t rbxDeferred = 0;
    uint8_t rbxDeferredRegister = 0;
    uint8_t rbxDeferredBuffer = 0;
    uint8_t rbxDeferredScale = 0;
    int rbxDeferredVariable = 0;
    bool rbxDeferredIsVariable = false;
    bool RbxDeferred() const { return rbxDeferred != 0 || rbxDeferredRegister != 0 || rbxDeferredIsVariable; }
    // [rbx] as the instructions that read or write through rbx see it.
    assembler::MemRef RbxTarget(int width);
    bool KeepsRbxDeferred(const AngelScript::asDWORD* instruction) const;
    void MaterializeRbx();
    void ForgetRbxDeferred()
    {
        rbxDeferred = 0;
        rbxDeferredRegister = 0;
        rbxDeferredBuffer = 0;
        rbxDeferredIsVariable = false;
    }

    // Jump targets: what the xmm registers hold where a target's code
    // begins. A target reached by a jump back (a loop's head) expects the
    // double variables its loop reads before writing, in registers of their
    // own; any other, what the code falling into it holds. Every way in
    // establishes that: code falling in and jumps back by moves and loads
    // before they arrive, jumps forward through a stub after the function's
    // code. Values carried around a loop then stay in registers.
    std::unordered_map<size_t, XmmCache> targetCaches;
    // Per loop head, the last instruction that jumps back to it.
    std::unordered_map<size_t, size_t> loopEnds;
    // The cache at the jump being written, when the caller knows it exactly
    // (else the jump is taken to hold nothing).
    const XmmCache* jumpCache = nullptr;
    // Set by a conditional jump back that moved the registers to what its
    // target expects before the jump, on both ways (the moves keep the
    // flags): what they hold after it.
    bool jumpReconciled = false;
    XmmCache afterJump;
    // The last instruction was an unconditional jump: nothing falls through.
    bool jumpedAway = false;
    // From registers holding `from` to holding `to` (one variable per
    // register), by moves and loads; dirty values of `from` that `to` does
    // not take as dirty and are live at instruction `liveAt` are stored
    // first.
    void Reconcile(const XmmCache& from, const XmmCache& to, size_t liveAt);
    static bool Covers(const XmmCache& have, const XmmCache& need);
    // One variable per register.
    static XmmCache Distinct(const XmmCache& cache);
    XmmCache TargetCache(size_t index, bool fallsThrough);
    // A way in with `have` in the registers may go straight to a target that
    // expects `need` (index: the target's): the same registers, and every
    // dirty value still read later taken as dirty there.
    bool Enters(const XmmCache& have, const XmmCache& need, size_t index) const;
    static bool TakesDirty(const XmmCache& need, int key);

    // Live variables: per instruction, the frame words some path from its
    // start may read before writing them (exception edges into a catch
    // included). Words whose address is taken, parameters and the object
    // pointer count as always read. A dirty double that is not live needs no
    // store: nothing after it can tell.
    void ComputeLiveness();
    bool LiveWord(size_t index, int word) const;
    // The address an LDV leaves in rbx is used for 32 bits or less only.
    bool NarrowThroughRbx(const AngelScript::asDWORD* load) const;
    bool LiveDouble(size_t index, int key) const;
    // Marks clean the dirty entries that are dead at instruction `index`.
    void DropDeadDirty(XmmCache& cache, size_t index) const;
    bool livenessKnown = false;
    int liveLow = 0;
    int liveHigh = -1;
    size_t liveStride = 0;
    std::vector<uint64_t> liveIn;
    std::vector<uint64_t> addressTaken;
    // Per byte-code word: the instruction's row in liveIn (-1: none).
    std::vector<int> liveStep;
    // After an instruction that did not set the cache itself.
    void FinishXmmCache(AngelScript::asBYTE opcode, const AngelScript::asDWORD* instruction);

    // A zeroed array of `entries` words that the function's code reads,
    // freed with the function.
    uint64_t* AllocateBlock(size_t entries);

    // Script calls from this function.
    ScriptCallState CallState();

    asCJITCompiler& compiler;
    AngelScript::asCScriptFunction* function;
    AngelScript::asCScriptEngine* engine;
    int flags;
    assembler::Emitter emitter;
    unsigned char* entry;
    unsigned char* codeStart; // where the code starts in the current page
    assembler::CodeSpaceState codeSpace;

    AngelScript::asDWORD* byteCode; // JitEntry arguments are written here
    const AngelScript::asDWORD* start;
    const AngelScript::asDWORD* end;
    const AngelScript::asDWORD* pOp;
    // Per byte-code word: 0 (no jump leads there), 1 (a jump target not yet
    // translated), else the address of the instruction's code.
    std::vector<uint64_t> instructionTable;
    // Open near jumps by target word, with what the xmm registers hold there.
    struct ForwardJump
    {
        unsigned char* slot;
        XmmCache cache;
        // The buffer loop whose registers the jump holds (-1: none).
        int loop = -1;
    };
    std::unordered_map<size_t, std::vector<ForwardJump>> forwardJumps;
    // Forward jumps whose target expects more in registers than they hold:
    // each goes through a stub, written after the function's code, that
    // loads the rest.
    struct EntryStub
    {
        unsigned char* slot;
        XmmCache from;
        XmmCache to;
        size_t target;
        // The buffer loop whose registers the stub loads (-1: none).
        int loop = -1;
    };
    std::vector<EntryStub> entryStubs;
    // Code that runs only when a test fails (an array index out of bounds,
    // say), written after the function's code so that the usual way runs
    // on without a jump: the open long jumps to it and what it writes.
    struct ColdPath
    {
        std::vector<unsigned char*> slots;
        std::function<void()> write;
    };
    std::vector<ColdPath> coldPaths;
    static constexpr uint32_t ArrayColdSpace = 104 + 10 * XmmCache::Capacity;

    bool unreachable = true;
    int pendingStackBytes = 0;
    int32_t raxBefore = 0;
    int32_t raxContents = 0;

    unsigned char* exitSequence = nullptr;
    EpilogueState epilogue;
    unsigned char* firstJitEntry = nullptr;
    std::vector<AngelScript::asDWORD*> jitEntries; // whose arguments this compilation wrote
    // The JitEntries catch blocks start with: whatever way the VM enters
    // there, the frame's stack pointer is set back to its variables.
    std::vector<AngelScript::asDWORD*> catchEntries;
    bool IsCatchEntry(const AngelScript::asDWORD* instruction) const;
    void ResetCatchStack();
    // JitEntries met with xmm registers cached: the VM's way in, written at
    // the end, reloads them from their variables and goes on at `code`.
    struct ReloadingEntry
    {
        AngelScript::asDWORD* instruction;
        const unsigned char* code;
        XmmCache cache;
        int loop = -1;
    };
    std::vector<ReloadingEntry> reloadingEntries;
    std::vector<std::unique_ptr<uint64_t[]>> blocks;
    // A switch table being filled: each instruction that gets code from here
    // on stores its code's address in the next entry, until all are filled.
    struct SwitchTable
    {
        uint64_t* entries = nullptr;
        size_t count = 0;
        size_t filled = 0;
    };
    SwitchTable switchTable;
    // Options of the system-call emitter taken from the flags: flag 4 -> 1,
    // flag 1 -> 4, flag 2 -> 8.
    int systemCallOptions;
    // Calls into registered functions.
    SystemCallEmitter systemCalls;

private:
    void MarkJumpTargets();
    void WritePrologue();
    void WriteExitSequence();
    void TranslateNext();
    void TranslateInstruction(AngelScript::asBYTE opcode);
    bool TryPatterns(bool allowThree);
    void ResolveForwardJumps(size_t index, const XmmCache& entryCache);
    void FinishFunction();
    size_t IndexOf(const AngelScript::asDWORD* instruction) const { return static_cast<size_t>(instruction - start); }

    // JitEntry: the VM enters here, through the instruction's argument.
    void TranslateJitEntry();

    // Data movement, push runs (translator_data_movement.cpp).
    bool TranslateDataMovement(AngelScript::asBYTE opcode);
    bool TryDataMovementPatterns(bool allowThree);

    // Arithmetic, bit operations, conversions (translator_arithmetic.cpp).
    bool TranslateArithmetic(AngelScript::asBYTE opcode);
    bool TryArithmeticPatterns(bool allowThree);

    // Comparisons, tests, jumps, switches (translator_comparisons.cpp).
    bool TranslateComparison(AngelScript::asBYTE opcode);
    bool TryComparisonPatterns();
    void TranslateSwitch();

    // Calls, returns, suspension (translator_calls.cpp).
    bool TranslateCall(AngelScript::asBYTE opcode);
    // The program pointer := the next instruction, the stack pointer := r13.
    void StoreReturnPoint();
    // The program pointer := this instruction, the stack pointer := r13.
    void SaveVmState();
    // The unconditional way out after a script call has set the registers.
    void LeaveThroughEpilogue();
    // After the return point is stored: the context sets up `callee`, which
    // is entered directly or left to the VM.
    void CallScriptFunction(AngelScript::asCScriptFunction* callee);
    void LeaveForNoCallee();

    // Index operators of arrays of primitive elements (translator_arrays.cpp).
    bool TranslateArrayIndex();
    bool TryArrayPatterns(bool allowThree);
    bool TryCountedArrayPattern();
    // The address of element `index` (a 32-bit operand) of the array in rax,
    // into `destination`; each jump in `failures` (long ones when `far`) is
    // taken for a null array or buffer or an index out of bounds (rax, rcx
    // and rdx are used).
    void EmitArrayElementAddress(int elementSize, assembler::MemRef index, std::vector<unsigned char*>& failures,
                                 bool far = false, uint8_t destination = Rbx);

    // Objects, handles and memory (translator_objects.cpp).
    bool TranslateObject(AngelScript::asBYTE opcode);
    bool TryObjectPatterns(bool allowThree);
    bool TryTemporaryHandleCopy();
    void BorrowHandle(int variable, const AngelScript::asCObjectType* type);
    bool TryIndexTemporary();
    void TranslateHandleCopy(AngelScript::asBYTE opcode);
    void TranslateFree();
    void TranslateAlloc();
    void TranslateCopy();
    int ReferenceCallFlags() const;
    void LoadStackTop();
    void LoadVariableIntoRax(int n);
};

} // namespace jit
