// The index operator of arrays of primitive elements, inline: a null test of
// the array, a bounds test against its length and the element's address in
// the value register, where the call would have left it. A failed test hands
// the call to the VM with the VM stack as the call expects it, so the VM
// calls the operator itself and raises its exception ("Null pointer access",
// "Index out of bounds"), exactly as when it runs the function.
#include <as_scriptengine.h>

#include <vector>

#include "script/jit/array_layout.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

constexpr uint32_t ArrayIndexSpace = 192;
// The call's arguments on the VM stack: the array, then the 32-bit index.
constexpr int ArgumentBytes = 8 + 4;

} // namespace

void Translator::EmitArrayElementAddress(int elementSize, MemRef index, std::vector<unsigned char*>& failures,
                                         bool far, uint8_t destination)
{
    Reg rax = Register(Rax);
    Reg rcx = Register(Rcx);
    Reg edx = Register(Rdx, 32);
    auto fail = [&](JumpType condition) {
        failures.push_back(far ? emitter.JumpLongForward(condition) : emitter.JumpShortForward(condition));
    };
    rax.AndReg(rax);
    fail(JumpType::Zero);
    rcx.Load(At(Rax, layout::ArrayBuffer, 64));
    rcx.AndReg(rcx);
    fail(JumpType::Zero);
    // The 32-bit load clears the upper half of rdx for the address below.
    edx.Load(index);
    edx.CompareMem(At(Rcx, layout::ArrayBufferLength, 32));
    fail(JumpType::NotBelow);
    MemRef element = At(Rcx, layout::ArrayBufferData, 64);
    element.index = Rdx;
    element.scale = static_cast<uint8_t>(elementSize);
    Register(destination).LoadAddress(element);
}

// Thiscall1 with the array and the index on the VM stack.
bool Translator::TranslateArrayIndex()
{
    const int elementSize = InlineArrayElementSize(engine->scriptFunctions[IntArgument(pOp)]);
    if (elementSize == 0)
        return false;
    EnsureSpace(ArrayIndexSpace);
    std::vector<unsigned char*> failures;
    Register(Rax).Load(Stack(0, 64));
    EmitArrayElementAddress(elementSize, Stack(8, 32), failures, true);
    Register(R13).AddImm(ArgumentBytes);
    const asDWORD* call = pOp;
    coldPaths.push_back({std::move(failures), [this, call] { ExitToVmAt(JumpType::Jump, call); }});
    rbxElementContents = true;
    return true;
}

// PshV4 i; PshVPtr a; Thiscall1: the index and the array straight from their
// variables. Only the way to the VM pushes them.
bool Translator::TryArrayPatterns(bool allowThree)
{
    const asDWORD* first = pOp;
    const asDWORD* second = Following(first);
    const asDWORD* third = Following(second);
    if (!allowThree || pendingStackBytes != 0 || Opcode(first) != asBC_PshV4 || Opcode(second) != asBC_PshVPtr ||
        Opcode(third) != asBC_Thiscall1)
        return false;
    const int elementSize = InlineArrayElementSize(engine->scriptFunctions[IntArgument(third)]);
    if (elementSize == 0)
        return false;
    const int index = ShortArgument(first, 0);
    const int array = ShortArgument(second, 0);
    EnsureSpace(ArrayIndexSpace);
    AddressCache addresses = addressesBefore;
    int slot = addresses.Find(array, index, elementSize);
    const bool cached = slot >= 0;
    if (cached) {
        // Tested already in this straight run, with neither variable written
        // since and nothing between that could change the array.
        addresses.entries[slot].lastUse = ++addresses.clock;
    } else {
        slot = 0;
        for (int r = 1; r < AddressCache::Registers; ++r) {
            const AddressCache::Entry& e = addresses.entries[r];
            const AddressCache::Entry& chosen = addresses.entries[slot];
            if (chosen.used && (!e.used || e.lastUse < chosen.lastUse))
                slot = r;
        }
    }
    // The element goes to r8 or r9 only, rbx gets its address when needed
    // (see rbxDeferredRegister); what rbx should hold before, if in that
    // register, is set now.
    const uint8_t destination = AddressRegister(slot);
    if (!cached && rbxDeferredRegister == destination)
        MaterializeRbx();
    std::vector<unsigned char*> failures;
    Reg rax = Register(Rax);
    const int buffer = BufferRegisterOf(array);
    if (!cached && buffer >= 0) {
        // The buffer is in a register through the loop: the bounds test
        // alone, and the index (zero-extended) is what r8 or r9 keeps.
        Reg index32 = Register(destination, 32);
        if (IsCarriedIndex(index))
            index32.MovFrom(Register(R14, 32));
        else
            index32.Load(Variable(index, 32));
        index32.CompareMem(At(static_cast<uint8_t>(buffer), layout::ArrayBufferLength, 32));
        failures.push_back(emitter.JumpLongForward(JumpType::NotBelow));
    } else if (!cached) {
        rax.Load(Variable(array, 64));
        EmitArrayElementAddress(elementSize, Variable(index, 32), failures, true, destination);
    }
    if (!cached) {
        addresses.entries[slot] = {array, index, elementSize, true, ++addresses.clock,
                                   static_cast<uint8_t>(buffer >= 0 ? buffer : 0)};
    }
    addressesContents = addresses;
    addressesHandled = true;
    // Doubles not stored yet are stored on the way to the VM, and rbx gets
    // what it should hold before (failures jump before r8 or r9 changes).
    const uint64_t rbxAtExit = rbxDeferred;
    const uint8_t rbxRegisterAtExit = rbxDeferredRegister;
    const uint8_t rbxBufferAtExit = rbxDeferredBuffer;
    const uint8_t rbxScaleAtExit = rbxDeferredScale;
    ForgetRbxDeferred();
    rbxDeferredRegister = destination;
    rbxDeferredBuffer = addresses.entries[slot].buffer;
    rbxDeferredScale = static_cast<uint8_t>(elementSize);
    std::vector<std::pair<int, int>> dirty;
    for (int i = 0; i < xmmBefore.count; ++i) {
        if (xmmBefore.dirty[i])
            dirty.emplace_back(xmmBefore.variables[i], xmmBefore.registers[i]);
    }
    if (!failures.empty())
        coldPaths.push_back({std::move(failures), [this, index, array, third, dirty, rbxAtExit, rbxRegisterAtExit,
                                                   rbxBufferAtExit, rbxScaleAtExit] {
                             // The VM reads the index from its slot.
                             StoreCarriedIndex(false);
                             for (const auto& [variable, reg] : dirty)
                                 CacheSlot(variable).StoreReg(Xmm(reg));
                             rbxDeferred = rbxAtExit;
                             rbxDeferredRegister = rbxRegisterAtExit;
                             rbxDeferredBuffer = rbxBufferAtExit;
                             rbxDeferredScale = rbxScaleAtExit;
                             MaterializeRbx();
                             Register(R13).SubImm(ArgumentBytes);
                             Reg eax = Register(Rax, 32);
                             eax.Load(Variable(index, 32));
                             Stack(8, 32).StoreReg(eax);
                             Register(Rax).Load(Variable(array, 64));
                             Stack(0, 64).StoreReg(Register(Rax));
                             ExitToVmAt(JumpType::Jump, third);
                         }});
    SetXmm(xmmBefore);
    rbxElementContents = true;
    pOp = Following(third);
    return true;
}

// RefCpyV t; Thiscall1 (inline index); JitEntry; a read or write of the
// element (RDR or WRTV, a read's copy on); FREE t. The temporary reference
// only keeps the array alive across the call, which no longer exists: while
// t is null, the array is indexed from the VM stack with neither the
// reference nor its release, and the code goes on after the FREE. Any
// failure leaves at the RefCpyV with nothing done, so the VM runs it all.
// The instructions from the JitEntry on are still translated as they stand,
// for a VM that comes back there.
bool Translator::TryCountedArrayPattern()
{
    const asDWORD* copy = pOp;
    if (Opcode(copy) != asBC_RefCpyV || pendingStackBytes != 0)
        return false;
    const asDWORD* call = Following(copy);
    const asDWORD* entry = call < end ? Following(call) : end;
    const asDWORD* access = entry < end ? Following(entry) : end;
    if (access >= end || Opcode(call) != asBC_Thiscall1 || Opcode(entry) != asBC_JitEntry)
        return false;
    const int elementSize = InlineArrayElementSize(engine->scriptFunctions[IntArgument(call)]);
    const asBYTE accessOp = Opcode(access);
    const bool read = accessOp == asBC_RDR8 || accessOp == asBC_RDR4;
    const bool write = accessOp == asBC_WRTV8 || accessOp == asBC_WRTV4;
    if (elementSize == 0 || (!read && !write))
        return false;
    const int width = accessOp == asBC_RDR8 || accessOp == asBC_WRTV8 ? 64 : 32;
    const asDWORD* free = Following(access);
    const asDWORD* copyOn = nullptr;
    if (read && free < end && Opcode(free) == (width == 64 ? asBC_CpyVtoV8 : asBC_CpyVtoV4) &&
        ShortArgument(free, 1) == ShortArgument(access, 0)) {
        copyOn = free;
        free = Following(free);
    }
    const asDWORD* after = free < end ? Following(free) : end;
    const int temporary = ShortArgument(copy, 0);
    if (after >= end || Opcode(free) != asBC_FREE || ShortArgument(free, 0) != temporary ||
        PointerArgument(free) != PointerArgument(copy))
        return false;
    for (const asDWORD* p = call; p <= free; p = Following(p)) {
        if (IsJumpTarget(p))
            return false;
    }

    EnsureSpace(ArrayIndexSpace);
    std::vector<unsigned char*> failures;
    Reg rax = Register(Rax);
    rax.Load(Variable(temporary, 64));
    rax.AndReg(rax);
    failures.push_back(emitter.JumpShortForward(JumpType::NotZero));
    rax.Load(Stack(0, 64));
    EmitArrayElementAddress(elementSize, Stack(8, 32), failures);
    Register(R13).AddImm(ArgumentBytes);
    const int variable = ShortArgument(access, 0);
    if (read) {
        Reg value = width == 64 ? Register(Xmm0Number, 64) : Register(Rax, 32);
        value.Load(At(Rbx, 0, width));
        Variable(variable, width).StoreReg(value);
        if (copyOn != nullptr)
            Variable(ShortArgument(copyOn, 0), width).StoreReg(value);
    } else {
        Reg value = Register(Rax, width);
        value.Load(Variable(variable, width));
        At(Rbx, 0, width).StoreReg(value);
    }
    // On after the FREE, which then starts with nothing cached.
    if (instructionTable[IndexOf(after)] == 0)
        instructionTable[IndexOf(after)] = 1;
    unsigned char* onward = emitter.JumpLongForward(JumpType::Jump);
    forwardJumps[IndexOf(after)].push_back({onward, XmmCache{}});
    for (unsigned char* slot : failures)
        emitter.ResolveShort(slot);
    ExitToVm(JumpType::Jump);
    // The JitEntry's code follows, reached only from the VM.
    pOp = entry;
    return true;
}

} // namespace jit
