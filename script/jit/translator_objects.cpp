// Objects, handles and memory: null checks, pointers on the VM stack, moving
// objects between variables and the object register, counted handle copies,
// allocation, freeing, memory copies, casts and initialisation lists.
//
// Null pointers are handed to the VM at the instruction concerned; it raises
// its own exception there.
#include <as_objecttype.h>
#include <as_scriptengine.h>
#include <as_scriptfunction.h>

#include <cstring>
#include <vector>

#include "script/jit/array_layout.h"
#include "script/jit/engine_layout.h"
#include "script/jit/engine_routines.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

constexpr uint32_t ObjectCallSpace = 512;
constexpr uint32_t FreeSpace = 512;
constexpr uint32_t CopySpace = 128;
// Copies up to this many words are written inline.
constexpr int InlineCopyWords = 32;
// Native frame slots: a handle copy's new handle and destination, the new
// object of ALLOC.
constexpr int32_t FrameSlot0 = 0;
constexpr int32_t FrameSlot8 = 8;
constexpr int32_t FrameSlot16 = 16;

asCObjectType* ObjectTypeArgument(const asDWORD* instruction)
{
    return reinterpret_cast<asCObjectType*>(PointerArgument(instruction));
}

asCScriptFunction* Behaviour(asCScriptEngine* engine, int id)
{
    return id != 0 ? engine->scriptFunctions[id] : nullptr;
}

} // namespace

int Translator::ReferenceCallFlags() const
{
    // Reference counting never suspends in the middle of a handle copy or a
    // free: a suspend request waits for the next suspend point.
    const int mode = (flags & asCJITCompiler::kReferenceCallMode37) != 0 ? 0x37 : 0x32;
    return mode | SystemCallEmitter::kNoSuspendTest;
}

void Translator::LoadStackTop()
{
    if (!RaxHolds(RaxStackTop))
        Register(Rax).Load(Stack(0, 64));
}

// Loads qword v(n) into rax unless it is there already; rax then holds it.
void Translator::LoadVariableIntoRax(int n)
{
    if (!RaxHolds(RaxVariable(n)))
        Register(Rax).Load(Variable(n, 64));
    raxContents = RaxVariable(n);
}

bool Translator::TranslateObject(asBYTE opcode)
{
    const asDWORD* op = pOp;
    const int a0 = ShortArgument(op, 0);
    Reg rax = Register(Rax);
    Reg eax = Register(Rax, 32);
    Reg rbx = Register(Rbx);
    Reg rcx = Register(Rcx);
    Reg rdx = Register(Rdx);
    Reg rsi = Register(Rsi);
    Reg r13 = Register(R13);

    switch (opcode) {
    case asBC_RDSPtr:
        LoadStackTop();
        rax.AndReg(rax);
        ExitToVm(JumpType::Zero);
        rax.Load(At(Rax, 0, 64));
        Stack(0, 64).StoreReg(rax);
        unreachable = false;
        return true;
    case asBC_CHKREF:
        LoadStackTop();
        rax.AndReg(rax);
        ExitToVm(JumpType::Zero);
        unreachable = false;
        return true;
    case asBC_ADDSi:
        LoadStackTop();
        rax.AndReg(rax);
        ExitToVm(JumpType::Zero);
        rax.AddImm(a0);
        Stack(0, 64).StoreReg(rax);
        raxContents = RaxStackTop;
        unreachable = false;
        return true;
    case asBC_ChkRefS:
        LoadStackTop();
        eax.Load(At(Rax, 0, 32));
        eax.AndReg(eax);
        ExitToVm(JumpType::Zero);
        return true;
    case asBC_ChkNullV:
        if (!RaxHolds(RaxVariable(a0)))
            eax.Load(Variable(a0, 32));
        eax.AndReg(eax);
        ExitToVm(JumpType::Zero);
        return true;
    case asBC_ChkNullS:
        if (a0 != 0 || !RaxHolds(RaxStackTop))
            eax.Load(Stack(4 * a0, 32));
        eax.AndReg(eax);
        ExitToVm(JumpType::Zero);
        unreachable = false;
        return true;
    case asBC_LoadThisR: {
        const int32_t offset = a0;
        rbx.Load(Variable(0, 64));
        rbx.AndReg(rbx);
        ExitToVm(JumpType::Zero);
        if (offset > 0)
            rbx.AddImm(offset);
        else if (offset < 0)
            rbx.SubImm(-offset);
        unreachable = false;
        return true;
    }
    case asBC_LoadRObjR:
        rbx.Load(Variable(a0, 64));
        rbx.AndReg(rbx);
        ExitToVm(JumpType::Zero);
        rbx.AddImm(ShortArgument(op, 1));
        unreachable = false;
        return true;
    case asBC_LoadVObjR:
        rbx.LoadAddress(At(R12, ShortArgument(op, 1) - 4 * a0, 64));
        return true;

    case asBC_LOADOBJ:
        rax.Load(Variable(a0, 64));
        rcx.XorReg(rcx);
        At(Rbp, layout::RegistersObjectType, 64).StoreReg(rcx);
        At(Rbp, layout::RegistersObject, 64).StoreReg(rax);
        Variable(a0, 64).StoreReg(rcx);
        return true;
    case asBC_STOREOBJ:
        rcx.XorReg(rcx);
        rax.Load(At(Rbp, layout::RegistersObject, 64));
        Variable(a0, 64).StoreReg(rax);
        At(Rbp, layout::RegistersObject, 64).StoreReg(rcx);
        return true;
    case asBC_GETOBJ: {
        rax.LoadAddress(Stack(4 * a0, 64));
        Register(Rdx, 32).Load(At(Rax, 0, 32));
        rdx.Negate();
        MemRef variable = At(R12, 0, 64);
        variable.index = Rdx;
        variable.scale = 4;
        rcx.LoadAddress(variable);
        rdx.Load(At(Rcx, 0, 64));
        At(Rax, 0, 64).StoreReg(rdx);
        rdx.XorReg(rdx);
        At(Rcx, 0, 64).StoreReg(rdx);
        return true;
    }
    case asBC_GETOBJREF:
    case asBC_GETREF: {
        rax.LoadAddress(Stack(4 * a0, 64));
        rcx.Load(At(Rax, 0, 64));
        rcx.Negate();
        MemRef variable = At(R12, 0, 64);
        variable.index = Rcx;
        variable.scale = 4;
        if (opcode == asBC_GETOBJREF) {
            rdx.Load(variable);
            At(Rax, 0, 64).StoreReg(rdx);
        } else {
            rcx.LoadAddress(variable);
            At(Rax, 0, 64).StoreReg(rcx);
        }
        return true;
    }

    case asBC_Cast: {
        EnsureSpace(ObjectCallSpace);
        Reg rdi = Register(Rdi);
        rdi.Load(Stack(0, 64));
        rdi.AndReg(rdi);
        unsigned char* noReference = emitter.JumpShortForward(JumpType::Zero);
        rdi.Load(At(Rdi, 0, 64));
        rdi.AndReg(rdi);
        unsigned char* noObject = emitter.JumpShortForward(JumpType::Zero);
        asCObjectType* target = engine->GetObjectTypeFromTypeId(IntArgument(op));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&CastHandle), "rp", &rdi,
                             static_cast<asITypeInfo*>(target));
        rax.AndReg(rax);
        unsigned char* noCast = emitter.JumpShortForward(JumpType::Zero);
        At(Rbp, layout::RegistersObject, 64).StoreReg(rax);
        At(Rbp, layout::RegistersObjectType, 64).StoreImm(0);
        emitter.ResolveShort(noReference);
        emitter.ResolveShort(noObject);
        emitter.ResolveShort(noCast);
        r13.AddImm(8);
        return true;
    }
    case asBC_AllocMem:
        EnsureSpace(ObjectCallSpace);
        emitter.CallWithArgs(reinterpret_cast<const void*>(&AllocZeroedMemory), "c", IntArgument(op));
        Variable(a0, 64).StoreReg(rax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_SetListSize:
    case asBC_SetListType:
        LoadVariableIntoRax(a0);
        At(Rax, IntArgument(op, 0), 32).StoreImm(IntArgument(op, 1));
        return true;
    case asBC_PshListElmnt:
        if (!RaxHolds(RaxVariable(a0)))
            rax.Load(Variable(a0, 64));
        r13.SubImm(8);
        rax.LoadAddress(At(Rax, IntArgument(op, 0), 64));
        Stack(0, 64).StoreReg(rax);
        raxContents = RaxStackTop;
        return true;

    case asBC_REFCPY:
    case asBC_RefCpyV:
        TranslateHandleCopy(opcode);
        return true;
    case asBC_FREE:
        TranslateFree();
        return true;
    case asBC_ALLOC:
        TranslateAlloc();
        return true;
    case asBC_COPY:
        TranslateCopy();
        return true;
    default:
        (void)rsi;
        return false;
    }
}

void Translator::TranslateHandleCopy(asBYTE opcode)
{
    asCObjectType* type = ObjectTypeArgument(pOp);
    Reg rax = Register(Rax);
    Reg rcx = Register(Rcx);
    Reg rdx = Register(Rdx);
    Reg rsi = Register(Rsi);
    Reg r13 = Register(R13);
    const int a0 = ShortArgument(pOp, 0);

    if ((type->flags & asOBJ_NOCOUNT) != 0) {
        if (opcode == asBC_REFCPY) {
            rax.Load(Stack(0, 64));
            r13.AddImm(8);
        } else {
            rax.LoadAddress(Variable(a0, 64));
        }
        rcx.Load(Stack(0, 64));
        At(Rax, 0, 64).StoreReg(rcx);
        return;
    }

    if (opcode == asBC_RefCpyV && IsBorrowingCopy(pOp)) {
        BorrowHandle(a0, type);
        return;
    }
    EnsureSpace(ObjectCallSpace);
    SaveVmState();
    if (opcode == asBC_REFCPY) {
        rax.Load(Stack(0, 64));
        At(Rsp, FrameSlot8, 64).StoreReg(rax);
        r13.AddImm(8);
    } else {
        rax.LoadAddress(Variable(a0, 64));
        At(Rsp, FrameSlot8, 64).StoreReg(rax);
    }

    rsi.Load(Stack(0, 64));
    At(Rsp, FrameSlot0, 64).StoreReg(rsi);
    rsi.AndReg(rsi);
    unsigned char* noNew = emitter.JumpLongForward(JumpType::Zero);
    if (asCScriptFunction* addRef = Behaviour(engine, type->beh.addref))
        systemCalls.EmitSystemCall(addRef, &rsi, ReferenceCallFlags());
    emitter.ResolveLong(noNew);

    rsi.Load(At(Rsp, FrameSlot8, 64));
    rsi.Load(At(Rsi, 0, 64));
    rsi.AndReg(rsi);
    unsigned char* noOld = emitter.JumpLongForward(JumpType::Zero);
    // A borrowed old handle has no reference to give back.
    const uint8_t bit = opcode == asBC_RefCpyV ? BorrowBit(a0) : 0;
    unsigned char* borrowed = nullptr;
    if (bit != 0) {
        TestBorrowBits(bit);
        borrowed = emitter.JumpLongForward(JumpType::NotZero);
    }
    // Releasing anything else than a local's array of primitives may end what
    // keeps a borrowed handle's object alive.
    if (opcode == asBC_REFCPY || !IsArrayOfPrimitives(type))
        MakeReferencesReal();
    if (asCScriptFunction* release = Behaviour(engine, type->beh.release))
        systemCalls.EmitSystemCall(release, &rsi, ReferenceCallFlags());
    emitter.ResolveLong(noOld);
    if (borrowed != nullptr)
        emitter.ResolveLong(borrowed);

    rax.Load(At(Rsp, FrameSlot0, 64));
    rdx.Load(At(Rsp, FrameSlot8, 64));
    At(Rdx, 0, 64).StoreReg(rax);
    if (bit != 0)
        ChangeBorrowBits(4, static_cast<uint8_t>(~bit));
}

void Translator::TranslateFree()
{
    asCObjectType* type = ObjectTypeArgument(pOp);
    const int a0 = ShortArgument(pOp, 0);
    Reg rax = Register(Rax);
    Reg rsi = Register(Rsi);

    const bool referenceWithoutCount = (type->flags & asOBJ_REF) != 0 && (type->flags & asOBJ_NOCOUNT) != 0;
    if (!referenceWithoutCount) {
        EnsureSpace(FreeSpace);
        unsigned char* done = nullptr;
        if (const uint8_t bit = BorrowBit(a0)) {
            // A borrowed handle is only forgotten.
            TestBorrowBits(bit);
            unsigned char* counted = emitter.JumpShortForward(JumpType::Zero);
            ChangeBorrowBits(4, static_cast<uint8_t>(~bit));
            Variable(a0, 64).StoreImm(0);
            done = emitter.JumpLongForward(JumpType::Jump);
            emitter.ResolveShort(counted);
        }
        rsi.Load(Variable(a0, 64));
        rsi.AndReg(rsi);
        unsigned char* isNull = emitter.JumpLongForward(JumpType::Zero);
        if (!IsArrayOfPrimitives(type))
            MakeReferencesReal();
        if (asCScriptFunction* release = Behaviour(engine, type->beh.release)) {
            systemCalls.EmitSystemCall(release, &rsi, ReferenceCallFlags());
        } else if (asCScriptFunction* destructor = Behaviour(engine, type->beh.destruct)) {
            SaveVmState();
            emitter.CallWithArgs(reinterpret_cast<const void*>(&DestroyAndFree), "prp", engine, &rsi, destructor);
        } else if ((type->flags & asOBJ_LIST_PATTERN) != 0) {
            SaveVmState();
            emitter.CallWithArgs(reinterpret_cast<const void*>(&DestroyListAndFree), "ppr", engine, type, &rsi);
        } else {
            if ((flags & asCJITCompiler::kFreeWithoutState) == 0)
                SaveVmState();
            emitter.CallWithArgs(reinterpret_cast<const void*>(&FreeObjectMemory), "pr", engine, &rsi);
        }
        rax.XorReg(rax);
        Variable(a0, 64).StoreReg(rax);
        emitter.ResolveLong(isNull);
        if (done != nullptr)
            emitter.ResolveLong(done);
        return;
    }
    rax.XorReg(rax);
    Variable(a0, 64).StoreReg(rax);
}

void Translator::TranslateAlloc()
{
    EnsureSpace(ObjectCallSpace);
    asCObjectType* type = ObjectTypeArgument(pOp);
    const int constructorId = IntArgument(pOp, 2);
    Reg rax = Register(Rax);
    Reg rcx = Register(Rcx);
    Reg r13 = Register(R13);

    if ((type->flags & asOBJ_SCRIPT_OBJECT) != 0) {
        SaveVmState();
        At(Rbp, layout::RegistersStackFramePointer, 64).StoreReg(Register(R12));
        asCScriptFunction* constructor = engine->GetScriptFunction(constructorId);
        Reg rbp = Register(Rbp);
        emitter.CallWithArgs(reinterpret_cast<const void*>(&AllocScriptObject), "pppr", type, constructor, engine,
                             &rbp);
        // The routine pushed the object on the record's stack.
        r13.Load(At(Rbp, layout::RegistersStackPointer, 64));
        StoreReturnPoint();
        CallScriptFunction(constructor);
        return;
    }

    Reg rsi = Register(Rsi);
    emitter.CallWithArgs(reinterpret_cast<const void*>(&AllocObjectMemory), "pp", engine, type);
    asCScriptFunction* constructor = constructorId != 0 ? engine->scriptFunctions[constructorId] : nullptr;
    if (constructor != nullptr) {
        At(Rsp, FrameSlot16, 64).StoreReg(rax);
        rcx.MovFrom(rax);
        systemCalls.EmitSystemCall(constructor, &rcx, SystemCallEmitter::kNoStateTest);
        rax.Load(At(Rsp, FrameSlot16, 64));
    }
    rcx.Load(Stack(0, 64));
    r13.AddImm(8);
    rcx.AndReg(rcx);
    unsigned char* noVariable = emitter.JumpShortForward(JumpType::Zero);
    At(Rcx, 0, 64).StoreReg(rax);
    emitter.ResolveShort(noVariable);
    if (constructor == nullptr)
        return;

    // A constructor that raised an exception made no object: its memory is
    // freed and the variable cleared before the VM takes over, as the VM
    // itself does.
    const bool noBookkeeping = (systemCallOptions & SystemCallEmitter::kNoBookkeeping) != 0;
    const bool noSuspend = (systemCallOptions & SystemCallEmitter::kNoSuspendTest) != 0;
    if (noBookkeeping && noSuspend)
        return;
    At(Rsp, FrameSlot8, 64).StoreReg(rcx);
    Reg cl = Register(Rcx, 8);
    cl.Load(At(Rbp, layout::RegistersProcessSuspend, 8));
    cl.AndReg(cl);
    unsigned char* toEnd = emitter.JumpLongForward(JumpType::Zero);
    rax.Load(At(Rbp, layout::RegistersContext, 64));
    if (!noBookkeeping) {
        Reg edx = Register(Rdx, 32);
        edx.Load(At(Rax, layout::ContextState, 32));
        edx.CompareImm(asEXECUTION_ACTIVE);
        unsigned char* active = emitter.JumpLongForward(JumpType::Zero);
        rsi.Load(At(Rsp, FrameSlot16, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&FreeObjectMemory), "pr", engine, &rsi);
        rcx.Load(At(Rsp, FrameSlot8, 64));
        rcx.AndReg(rcx);
        unsigned char* noVariableToClear = emitter.JumpShortForward(JumpType::Zero);
        At(Rcx, 0, 64).StoreImm(0);
        emitter.ResolveShort(noVariableToClear);
        ExitToVm(JumpType::Jump, true);
        emitter.ResolveLong(active);
    }
    if (!noSuspend) {
        cl.Load(At(Rax, layout::ContextSuspendRequest, 8));
        cl.AndReg(cl);
        unsigned char* noRequest = emitter.JumpShortForward(JumpType::Zero);
        At(Rax, layout::ContextState, 32).StoreImm(asEXECUTION_SUSPENDED);
        ExitToVm(JumpType::Jump, true);
        emitter.ResolveShort(noRequest);
    }
    emitter.ResolveLong(toEnd);
}

void Translator::TranslateCopy()
{
    EnsureSpace(CopySpace);
    const int words = static_cast<uint16_t>(ShortArgument(pOp, 0));
    Reg rax = Register(Rax);
    Reg rdx = Register(Rdx);
    Reg rcx = Register(Rcx);
    Reg r13 = Register(R13);

    LoadStackTop();
    r13.AddImm(8);
    rax.AndReg(rax);
    unsigned char* nullDestination = emitter.JumpShortForward(JumpType::Zero);
    rdx.Load(Stack(0, 64));
    rdx.AndReg(rdx);
    unsigned char* nullSource = emitter.JumpShortForward(JumpType::Zero);
    if (words <= InlineCopyWords) {
        Stack(0, 64).StoreReg(rax);
        if (words == 1 || words == 2) {
            const int width = words == 1 ? 32 : 64;
            Reg value = Register(Rcx, width);
            value.Load(At(Rdx, 0, width));
            At(Rax, 0, width).StoreReg(value);
        } else if (words > 0) {
            Reg rsi = Register(Rsi);
            Reg rdi = Register(Rdi);
            rdx.ExchangeReg(rsi);
            rax.ExchangeReg(rdi);
            emitter.SetDirection(true);
            const bool quads = words % 2 == 0;
            const int count = quads ? words / 2 : words;
            const int step = quads ? 8 : 4;
            if (count < 5) {
                for (int i = 0; i < count; ++i)
                    emitter.CopyString(step);
            } else {
                rcx.SetImm(static_cast<uint64_t>(count));
                const unsigned char* loop = emitter.writePosition;
                emitter.CopyString(step);
                emitter.Loop(loop, JumpType::Jump);
            }
        }
    } else {
        Stack(0, 64).StoreReg(rax);
        // The source first: rdx takes the size.
        Reg rsi = Register(Rsi);
        Reg rdi = Register(Rdi);
        rsi.MovFrom(rdx);
        rdi.MovFrom(rax);
        emitter.CallWithArgs(reinterpret_cast<const void*>(&::memcpy), "rrc", &rdi, &rsi, 4 * words);
    }
    unsigned char* done = emitter.JumpShortForward(JumpType::Jump);
    emitter.ResolveShort(nullDestination);
    emitter.ResolveShort(nullSource);
    r13.SubImm(8);
    ExitToVm(JumpType::Jump);
    emitter.ResolveShort(done);
    unreachable = false;
}

// RefCpyV t; PopPtr; PshVPtr t; RefCpyV v; FREE t: a handle on the stack
// copied into v through the temporary t, whose reference only lasts until v
// has its own. While t is null the copy into v is all that is done (the
// handle stays on the stack, t stays null): v's copy takes its reference
// before it releases v's old object, so the object lives throughout as it
// does with t's reference. When t holds something the VM runs it all.
bool Translator::TryTemporaryHandleCopy()
{
    const asDWORD* copy = pOp;
    if (Opcode(copy) != asBC_RefCpyV || pendingStackBytes != 0)
        return false;
    const asDWORD* pop = Following(copy);
    const asDWORD* push = pop < end ? Following(pop) : end;
    const asDWORD* target = push < end ? Following(push) : end;
    const asDWORD* free = target < end ? Following(target) : end;
    if (free >= end || Opcode(pop) != asBC_PopPtr || Opcode(push) != asBC_PshVPtr ||
        Opcode(target) != asBC_RefCpyV || Opcode(free) != asBC_FREE)
        return false;
    const int temporary = ShortArgument(copy, 0);
    const int variable = ShortArgument(target, 0);
    const asPWORD type = PointerArgument(copy);
    if (ShortArgument(push, 0) != temporary || ShortArgument(free, 0) != temporary ||
        PointerArgument(target) != type || PointerArgument(free) != type ||
        (variable >= temporary - 1 && variable <= temporary + 1))
        return false;
    const auto* objectType = reinterpret_cast<const asCObjectType*>(type);
    if ((objectType->flags & (asOBJ_NOCOUNT | asOBJ_VALUE)) != 0 || (objectType->flags & asOBJ_REF) == 0)
        return false;
    for (const asDWORD* p = pop; p <= free; p = Following(p)) {
        if (IsJumpTarget(p))
            return false;
    }
    Reg rax = Register(Rax);
    rax.Load(Variable(temporary, 64));
    rax.AndReg(rax);
    ExitToVm(JumpType::NotZero);
    pOp = target;
    TranslateHandleCopy(asBC_RefCpyV);
    pOp = Following(free);
    return true;
}

// The copy into v at pOp (a RefCpyV) of the handle on the stack, borrowed:
// no add-ref, v's old handle released only when it was counted.
void Translator::BorrowHandle(int variable, const asCObjectType* type)
{
    EnsureSpace(ObjectCallSpace);
    const uint8_t bit = BorrowBit(variable);
    Reg rax = Register(Rax);
    Reg rsi = Register(Rsi);
    TestBorrowBits(bit);
    unsigned char* borrowed = emitter.JumpLongForward(JumpType::NotZero);
    rsi.Load(Variable(variable, 64));
    rsi.AndReg(rsi);
    unsigned char* noOld = emitter.JumpLongForward(JumpType::Zero);
    SaveVmState();
    if (asCScriptFunction* release = Behaviour(engine, type->beh.release))
        systemCalls.EmitSystemCall(release, &rsi, ReferenceCallFlags());
    emitter.ResolveLong(borrowed);
    emitter.ResolveLong(noOld);
    rax.Load(Stack(0, 64));
    Variable(variable, 64).StoreReg(rax);
    ChangeBorrowBits(1, bit);
}

// RefCpyV t; Thiscall1 (the array add-on's index operator, not inline) ...
// FREE t: the temporary keeps the array alive across the call and what
// follows up to the FREE. The operator releases nothing, so while t is null
// the reference is not taken (t stays null and its FREE does nothing), as
// long as nothing up to the FREE could release the array: a straight run of
// pushes, pops, reads of the stack, JitEntries and copies and frees of
// handles to arrays of primitives, whose release frees memory and nothing
// else. An exit on the way leaves t null, which the VM's FREE (or the
// exception's clean-up) then skips, so the counts end as the VM's would.
// When t is not null the VM runs the copy itself.
bool Translator::TryIndexTemporary()
{
    const asDWORD* copy = pOp;
    if (Opcode(copy) != asBC_RefCpyV || pendingStackBytes != 0)
        return false;
    const asDWORD* call = Following(copy);
    if (call >= end || Opcode(call) != asBC_Thiscall1 || IsJumpTarget(call))
        return false;
    const asCScriptFunction* callee = engine->scriptFunctions[IntArgument(call)];
    if (!IsArrayIndexOperator(callee) || InlineArrayElementSize(callee) != 0)
        return false;
    const int temporary = ShortArgument(copy, 0);
    const asPWORD type = PointerArgument(copy);
    constexpr int MaxRun = 16;
    int run = 0;
    for (const asDWORD* p = Following(call); p < end && run < MaxRun; p = Following(p), ++run) {
        if (IsJumpTarget(p))
            return false;
        const asBYTE op = Opcode(p);
        switch (op) {
        case asBC_JitEntry:
        case asBC_PshRPtr:
        case asBC_RDSPtr:
        case asBC_PopPtr:
        case asBC_PshVPtr:
        case asBC_PshV4:
        case asBC_PshC4:
            continue;
        case asBC_RefCpyV:
        case asBC_FREE: {
            const int variable = ShortArgument(p, 0);
            if (op == asBC_FREE && variable == temporary && PointerArgument(p) == type) {
                Reg rax = Register(Rax);
                rax.Load(Variable(temporary, 64));
                rax.AndReg(rax);
                ExitToVm(JumpType::NotZero);
                pOp = call;
                return true;
            }
            if (variable >= temporary - 1 && variable <= temporary + 1)
                return false;
            if (!IsArrayOfPrimitives(reinterpret_cast<const asCObjectType*>(PointerArgument(p))))
                return false;
            continue;
        }
        default:
            return false;
        }
    }
    return false;
}

bool Translator::TryObjectPatterns(bool allowThree)
{
    const asDWORD* first = pOp;
    const asDWORD* second = Following(first);
    Reg rax = Register(Rax);
    if (TryTemporaryHandleCopy() || TryIndexTemporary())
        return true;

    if (allowThree && Opcode(first) == asBC_PshVPtr && Opcode(second) == asBC_ADDSi &&
        Opcode(Following(second)) == asBC_RDSPtr) {
        const asDWORD* third = Following(second);
        rax.Load(Variable(ShortArgument(first, 0), 64));
        MemRef slot = PushSlot(first, 8);
        rax.AndReg(rax);
        unsigned char* notNull = emitter.JumpShortForward(JumpType::NotZero);
        slot.StoreReg(rax);
        // The push is done: the VM takes over at the ADDSi, which raises
        // the null-pointer exception.
        ExitToVmAt(JumpType::Jump, second);
        emitter.ResolveShort(notNull);
        rax.Load(At(Rax, ShortArgument(second, 0), 64));
        slot.StoreReg(rax);
        raxContents = RaxStackTop;
        unreachable = false;
        pOp = Following(third);
        return true;
    }
    if (Opcode(first) == asBC_ADDSi && Opcode(second) == asBC_RDSPtr) {
        LoadStackTop();
        rax.AndReg(rax);
        ExitToVm(JumpType::Zero);
        rax.Load(At(Rax, ShortArgument(first, 0), 64));
        Stack(0, 64).StoreReg(rax);
        raxContents = RaxStackTop;
        unreachable = false;
        pOp = Following(second);
        return true;
    }
    return false;
}

namespace {

// The variables an instruction names (its word arguments that are variables).
int VariableArguments(const asDWORD* instruction, int variables[3])
{
    const int count = VariableArgumentCount(Opcode(instruction));
    for (int i = 0; i < count; ++i)
        variables[i] = ShortArgument(instruction, i);
    return count;
}

} // namespace

void Translator::FindBorrowedHandles()
{
    std::vector<const asDWORD*> order;
    for (const asDWORD* p = start; p < end && InstructionLength(Opcode(p)) != 0; p = Following(p))
        order.push_back(p);
    auto is = [&](size_t k, asBYTE opcode) { return Opcode(order[k]) == opcode; };
    struct Candidate
    {
        BorrowedHandle handle;
        std::vector<const asDWORD*> copies;
        bool named = false;
    };
    std::vector<Candidate> candidates;
    for (size_t k = 0; k < order.size(); ++k) {
        // RefCpyV v straight from the stack, or through a temporary:
        // RefCpyV t; PopPtr; PshVPtr t; RefCpyV v; FREE t (as
        // TryTemporaryHandleCopy takes it).
        if (!is(k, asBC_RefCpyV))
            continue;
        const asDWORD* copy = order[k];
        size_t last = k;
        if (k + 4 < order.size() && is(k + 1, asBC_PopPtr) && is(k + 2, asBC_PshVPtr) && is(k + 3, asBC_RefCpyV) &&
            is(k + 4, asBC_FREE)) {
            const int temporary = ShortArgument(copy, 0);
            const int variable = ShortArgument(order[k + 3], 0);
            if (ShortArgument(order[k + 2], 0) == temporary && ShortArgument(order[k + 4], 0) == temporary &&
                PointerArgument(order[k + 3]) == PointerArgument(copy) &&
                PointerArgument(order[k + 4]) == PointerArgument(copy) &&
                (variable < temporary - 1 || variable > temporary + 1))
                last = k + 3;
        }
        const asDWORD* target = order[last];
        const int variable = ShortArgument(target, 0);
        const auto* objectType = reinterpret_cast<const asCObjectType*>(PointerArgument(target));
        if (variable - 1 <= 0 || !IsArrayOfPrimitives(objectType))
            continue;
        // The handle on the stack: a global's (PshGPtr, perhaps CHKREF), or
        // an element of an array (its index operator's PshRPtr, perhaps
        // after the call's JitEntry, perhaps read through by RDSPtr).
        size_t origin = k;
        size_t j = k;
        if (j >= 1 && is(j - 1, asBC_CHKREF))
            --j;
        if (j >= 1 && is(j - 1, asBC_PshGPtr)) {
            origin = j - 1;
        } else {
            j = k;
            if (j >= 1 && is(j - 1, asBC_RDSPtr))
                --j;
            if (j >= 1 && is(j - 1, asBC_PshRPtr)) {
                --j;
                if (j >= 1 && is(j - 1, asBC_JitEntry))
                    --j;
                const asCScriptFunction* callee =
                    j >= 1 && is(j - 1, asBC_Thiscall1) ? engine->scriptFunctions[IntArgument(order[j - 1])] : nullptr;
                if (callee != nullptr && IsArrayIndexOperator(callee) && InlineArrayElementSize(callee) == 0)
                    origin = j - 1;
            }
        }
        // Another way into the run could bring another handle.
        bool unknown = origin == k;
        for (size_t i = origin + 1; i <= last; ++i)
            unknown = unknown || IsJumpTarget(order[i]);
        if (unknown)
            continue;
        Candidate* found = nullptr;
        for (Candidate& c : candidates)
            found = c.handle.variable == variable ? &c : found;
        if (found == nullptr) {
            candidates.push_back({{variable, objectType}, {}});
            found = &candidates.back();
        }
        if (found->handle.type != objectType)
            found->named = true;
        found->copies.push_back(target);
    }
    if (candidates.empty())
        return;
    // Only handle copies and frees of its own type name the variable, or the
    // other word of its handle, and it is read only as a handle: nothing else
    // may take or change what it holds. (A bit is set only while the
    // variable is live, from its copy to its FREE, where the compiler lays
    // no other variable over it.)
    for (const asDWORD* p : order) {
        const asBYTE op = Opcode(p);
        int variables[3];
        const int count = VariableArguments(p, variables);
        for (Candidate& c : candidates) {
            const int v = c.handle.variable;
            const bool handleUse = op == asBC_PshVPtr || op == asBC_ChkNullV || op == asBC_CmpPtr ||
                                   op == asBC_LoadRObjR ||
                                   ((op == asBC_RefCpyV || op == asBC_FREE) &&
                                    PointerArgument(p) == reinterpret_cast<asPWORD>(c.handle.type));
            for (int i = 0; i < count; ++i) {
                if (variables[i] == v - 1 || (variables[i] == v && !handleUse))
                    c.named = true;
            }
        }
    }
    for (const Candidate& c : candidates) {
        if (c.named || borrowedHandles.size() == MaxBorrowedHandles)
            continue;
        borrowedHandles.push_back(c.handle);
        borrowingCopies.insert(borrowingCopies.end(), c.copies.begin(), c.copies.end());
    }
}

uint8_t Translator::BorrowBit(int n) const
{
    for (size_t i = 0; i < borrowedHandles.size(); ++i) {
        if (borrowedHandles[i].variable == n)
            return static_cast<uint8_t>(1u << i);
    }
    return 0;
}

bool Translator::IsBorrowingCopy(const asDWORD* copy) const
{
    for (const asDWORD* c : borrowingCopies) {
        if (c == copy)
            return true;
    }
    return false;
}

bool Translator::KeepsBorrowedHandles(const asDWORD* instruction) const
{
    switch (Opcode(instruction)) {
    case asBC_Thiscall1:
        // The inline index operator calls nothing.
        return InlineArrayElementSize(engine->scriptFunctions[IntArgument(instruction)]) != 0;
    case asBC_CALL:
    case asBC_CALLSYS:
    case asBC_CALLBND:
    case asBC_CALLINTF:
    case asBC_CallPtr:
    case asBC_ALLOC:
    case asBC_RET:
    case asBC_Cast:
    case asBC_COPY:
    case asBC_GETOBJ:
    case asBC_GETOBJREF:
    case asBC_GETREF:
    case asBC_LOADOBJ:
    case asBC_STOREOBJ:
    case asBC_AllocMem:
    case asBC_SetListSize:
    case asBC_SetListType:
    case asBC_PshListElmnt:
    case asBC_STR:
        // Calls, ways out through the epilogue, objects changing owner.
        return false;
    default:
        // Arithmetic, data movement, tests and jumps, which touch no object;
        // handle copies, frees and SUSPEND make the references real where
        // they need to; an instruction the VM runs leaves by the exit
        // sequence.
        return true;
    }
}

void Translator::TestBorrowBits(uint8_t bits)
{
    emitter.OpMem(0, false, 0xF6, -1, At(Rsp, BorrowMaskSlot, 8), 0);
    emitter.Byte(bits);
}

void Translator::ChangeBorrowBits(unsigned extension, uint8_t bits)
{
    emitter.OpMem(0, false, 0x80, -1, At(Rsp, BorrowMaskSlot, 8), extension);
    emitter.Byte(bits);
}

void Translator::MakeReferencesReal()
{
    if (borrowedHandles.empty())
        return;
    // cmp byte [rsp+BorrowMaskSlot], 0
    emitter.OpMem(0, false, 0x80, -1, At(Rsp, BorrowMaskSlot, 8), 7);
    emitter.Byte(0);
    unsigned char* none = emitter.JumpShortForward(JumpType::Zero);
    emitter.CallAddress(realReferences);
    emitter.ResolveShort(none);
}

// Called with the native frame as the function's code has it: adds a
// reference to each borrowed handle that is not null and clears the bits,
// keeping every register.
void Translator::WriteRealReferencesRoutine()
{
    constexpr uint8_t Saved[] = {Rax, Rcx, Rdx, Rsi, Rdi, R8, R9, R10, R11};
    constexpr int32_t XmmBytes = 16 * XmmCache::Registers;
    constexpr int32_t Depth = 8 + 8 * static_cast<int32_t>(sizeof Saved) + XmmBytes;
    EnsureSpace(512 + 64 * static_cast<uint32_t>(borrowedHandles.size()));
    realReferences = emitter.writePosition;
    for (uint8_t number : Saved)
        emitter.Push(Register(number));
    Register(Rsp).SubImm(XmmBytes);
    // movups [rsp+16i], xmm i
    for (int i = 0; i < XmmCache::Registers; ++i)
        emitter.OpMem(0, false, 0x0F, 0x11, At(Rsp, 16 * i, 64), static_cast<unsigned>(Xmm0Number + i));
    const int depth = emitter.stackDepth;
    emitter.stackDepth = FrameDepthHere() + Depth;
    const MemRef bits = At(Rsp, Depth + BorrowMaskSlot, 8);
    Reg rsi = Register(Rsi);
    for (size_t i = 0; i < borrowedHandles.size(); ++i) {
        emitter.OpMem(0, false, 0xF6, -1, bits, 0);
        emitter.Byte(static_cast<uint8_t>(1u << i));
        unsigned char* counted = emitter.JumpLongForward(JumpType::Zero);
        rsi.Load(Variable(borrowedHandles[i].variable, 64));
        rsi.AndReg(rsi);
        unsigned char* isNull = emitter.JumpLongForward(JumpType::Zero);
        asCScriptFunction* addRef = Behaviour(engine, borrowedHandles[i].type->beh.addref);
        emitter.CallWithArgs(reinterpret_cast<const void*>(&CallObjectMethodRoutine), "prp", engine, &rsi, addRef);
        emitter.ResolveLong(counted);
        emitter.ResolveLong(isNull);
    }
    emitter.OpMem(0, false, 0xC6, -1, bits, 0);
    emitter.Byte(0);
    emitter.stackDepth = depth;
    for (int i = 0; i < XmmCache::Registers; ++i)
        emitter.OpMem(0, false, 0x0F, 0x10, At(Rsp, 16 * i, 64), static_cast<unsigned>(Xmm0Number + i));
    Register(Rsp).AddImm(XmmBytes);
    for (size_t i = sizeof Saved; i-- > 0;)
        emitter.Pop(Register(Saved[i]));
    emitter.Return();
}

} // namespace jit
