/*
 * Writes the native code with which a compiled script function calls a function registered by the
 * application. EmitSystemCall turns the flags into members that steer the other methods, then
 * chooses between a direct native call and the engine's own call routine. Both usual routes
 * publish the VM's position with EmitPreCall, make the call, step r13 over the consumed arguments,
 * deliver the result and finish with EmitPostCall, which may leave through the exit handler.
 * Throughout, rbp addresses the VM registers, r13 is the VM stack pointer and rbx caches the value
 * register.
 */
#include "script/jit/system_call_emitter.h"

#include <as_context.h>
#include <as_objecttype.h>
#include <as_scriptengine.h>
#include <as_scriptfunction.h>
// After the headers above, which bring what it needs.
#include <as_callfunc.h>
#include <as_tokendef.h>

#include <vector>

#include "script/jit/argument_registers.h"
#include "script/jit/engine_layout.h"
#include "script/jit/engine_routines.h"
#include "script/jit/register_numbers.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

using namespace regs;
// Native frame slots the calls use across the call: the context's field for
// the function being called, and a by-value result's location.
constexpr int32_t FrameSystemFunctionSlot = 24;
// Both slots are addressed from rsp, so they are valid only while rsp stands where the prologue
// left it: they are written before the stack is aligned for the call and read after it is
// released. At eight bytes each, 24 and 32 do not overlap.
constexpr int32_t FrameResultSlot = 32;
constexpr int32_t ActiveState = asEXECUTION_ACTIVE;
constexpr int32_t SuspendedState = asEXECUTION_SUSPENDED;
constexpr int32_t ExceptionState = asEXECUTION_EXCEPTION;

// The displacement is in bytes, the width in bits.
MemRef At(assembler::Emitter& e, uint8_t base, int32_t displacement, int width)
{
    MemRef memory(e, base, width);
    memory.displacement = displacement;
    return memory;
}

// The value survives, and the zero flag is set when it is zero, so a following JumpType::Zero
// means null or false.
void TestSelf(Reg reg)
{
    reg.AndReg(reg);
}

// Settles which register class an argument uses and how wide its load is. It is chosen in the
// first pass of EmitDirectCall and read in the second.
enum class ArgumentKind
{
    Variable, // "?": a pointer, then a 32-bit type id
    Pointer,  // references and handles
    Float,
    Double,
    Int32,
    Int64,
};

// One script argument's source and destination. The offset counts VM stack bytes and the index
// counts native arguments, and the two advance independently.
struct Parameter
{
    ArgumentKind kind;
    int offset;     // on the VM stack, from r13
    int index;      // within its register class (the pointer's, for "?")
    bool floating;
};

// A returned reference counts as a plain value here: it is a pointer and travels in the value
// register.
bool ReturnsObject(const asCDataType& type)
{
    return (type.IsObject() || type.IsFuncdef()) && !type.IsReference();
}

// Id 0 stands for a type without that behaviour and gives null, which callers test before emitting
// a call.
asCScriptFunction* Behaviour(asCScriptEngine* engine, int id)
{
    return id != 0 ? engine->scriptFunctions[id] : nullptr;
}

} // namespace

// The instruction is kept as a pointer to the caller's variable and read anew for each call, so it
// follows the translation. That variable must outlive the emitter.
SystemCallEmitter::SystemCallEmitter(assembler::Emitter& emitter, const asDWORD* const* currentInstruction,
                                     int baseFlags, ExitHandler exit)
    : m_emitter(emitter), m_instruction(currentInstruction), m_baseFlags(baseFlags), m_exit(std::move(exit))
{
}

bool SystemCallEmitter::NeedsGenericCall(const asSSystemFunctionInterface& record)
{
    for (asUINT i = 0; i < record.paramAutoHandles.GetLength(); ++i) {
        if (record.paramAutoHandles[i])
            return true;
    }
    // Return sizes count 4-byte units: more than 4 means over 16 bytes, beyond what the pairs rax
    // and rdx or xmm0 and xmm1 can carry.
    if (record.takesObjByVal || record.hostReturnSize > 4)
        return true;
    if (record.paramAutoHandles.GetLength() != 0 && record.paramSize == 0)
        return true;
    // The engine applies a composite member's offset (and its indirection) to
    // the object; the generic routine does that, the direct call would not.
    if (record.compositeOffset != 0 || record.isCompositeIndirect)
        return true;
    // Arguments the engine cleans up after the call.
    return record.cleanArgs.GetLength() != 0;
}

void SystemCallEmitter::EmitSystemCall(asCScriptFunction* function, const Reg* object, int flags)
{
    // A flag set for the whole emitter cannot be switched off for one call. Every member below is
    // assigned anew, so no setting leaks from the previous call.
    const int all = flags | m_baseFlags;
    m_skipBookkeeping = (all & kNoBookkeeping) != 0;
    m_checkObject = (all & kNoNullTest) == 0;
    m_checkSuspend = (all & kNoSuspendTest) == 0;
    m_handleResult = (all & kNoResult) == 0;
    m_methodThroughEngine = (all & kMethodThroughEngine) != 0;
    m_testState = (all & kNoStateTest) == 0;

    asSSystemFunctionInterface* record = function->sysFuncIntf;
    if (record == nullptr)
        throw "Not supported.";
    // Comes before the choice by convention, because EmitDirectCall does not handle what this test
    // filters out.
    if (NeedsGenericCall(*record)) {
        EmitGenericCall(function, object);
        return;
    }
    switch (record->callConv) {
    case ICC_CDECL:
    case ICC_STDCALL:
        EmitDirectCall(*record, function, nullptr, kNoObject);
        return;
    case ICC_THISCALL:
    // On x86-64 System V a method receives its object as an ordinary leading integer argument, so
    // it shares the path of a plain function that takes the object first.
    case ICC_THISCALL_RETURNINMEM:
    case ICC_VIRTUAL_THISCALL:
    case ICC_VIRTUAL_THISCALL_RETURNINMEM:
    case ICC_CDECL_OBJFIRST:
        EmitDirectCall(*record, function, object, kObjectFirst);
        return;
    case ICC_CDECL_OBJLAST:
        EmitDirectCall(*record, function, object, kObjectLast);
        return;
    // Other conventions, the generic ones among them, go through the engine's routine.
    default:
        EmitGenericCall(function, object);
        return;
    }
}

void SystemCallEmitter::EmitPreCall(asCScriptFunction* function)
{
    assembler::Emitter& e = m_emitter;
    // Reads the emitter's base flags only, so kNoFpuReset has no effect when passed for a single
    // call.
    if ((m_baseFlags & kNoFpuReset) == 0)
        e.FpuInit();
    // The engine and the called function see the VM through these fields, so they must be current
    // before the call. r13 still points at the unconsumed arguments.
    At(e, Rbp, layout::RegistersProgramPointer, 64).StorePointer(*m_instruction);
    At(e, Rbp, layout::RegistersStackPointer, 64).StoreReg(Reg(e, R13, 64));
    if (!m_skipBookkeeping) {
        Reg rax(e, Rax, 64);
        rax.Load(At(e, Rbp, layout::RegistersContext, 64));
        // rax becomes the address of the context's field, not its content. It is kept in the frame
        // because the call may overwrite rax, and EmitPostCall clears the field through it.
        // EmitDirectCall reads the object register only after this, so an object passed to it in
        // rax would be lost.
        rax.AddImm(layout::ContextSystemFunction);
        At(e, Rax, 0, 64).StorePointer(function);
        At(e, Rsp, FrameSystemFunctionSlot, 64).StoreReg(rax);
    }
}

void SystemCallEmitter::EmitPostCall()
{
    assembler::Emitter& e = m_emitter;
    Reg rax(e, Rax, 64);
    if (!m_skipBookkeeping) {
        rax.Load(At(e, Rsp, FrameSystemFunctionSlot, 64));
        At(e, Rax, 0, 64).StoreImm(0);
    }
    // Without bookkeeping the state test is left out below, so with the suspend test off as well
    // there is nothing to check.
    if ((m_skipBookkeeping && !m_checkSuspend) || !m_testState)
        return;

    Reg cl(e, Rcx, 8);
    cl.Load(At(e, Rbp, layout::RegistersProcessSuspend, 8));
    cl.AndReg(cl);
    // One byte guards both tests, so the usual path costs a load and a branch. The jump is short:
    // everything up to toEnd, both exit sequences included, must stay within 127 bytes.
    unsigned char* toEnd = e.JumpShortForward(JumpType::Zero);
    rax.Load(At(e, Rbp, layout::RegistersContext, 64));
    if (!m_skipBookkeeping) {
        Reg edx(e, Rdx, 32);
        edx.Load(At(e, Rax, layout::ContextState, 32));
        edx.CompareImm(ActiveState);
        unsigned char* active = e.JumpShortForward(JumpType::Zero);
        // The handler's second argument is true on exits after the call and false on the null
        // tests before it.
        m_exit(JumpType::Jump, true);
        e.ResolveShort(active);
    }
    // Follows the state test, so with bookkeeping on an exception is not overwritten by the
    // suspended state. rax still holds the context on this path.
    if (m_checkSuspend) {
        cl.Load(At(e, Rax, layout::ContextSuspendRequest, 8));
        cl.AndReg(cl);
        unsigned char* noRequest = e.JumpShortForward(JumpType::Zero);
        At(e, Rax, layout::ContextState, 32).StoreImm(SuspendedState);
        m_exit(JumpType::Jump, true);
        e.ResolveShort(noRequest);
    }
    e.ResolveShort(toEnd);
}

void SystemCallEmitter::EmitGenericCall(asCScriptFunction* function, const Reg* object)
{
    assembler::Emitter& e = m_emitter;
    // This route does its own storing of the VM position and returns without EmitPostCall, so
    // neither the state nor a suspend request is tested.
    if (object != nullptr && m_methodThroughEngine) {
        EmitEngineMethodCall(*object, function);
        return;
    }
    Reg r13(e, R13, 64);
    if (object != nullptr) {
        // The VM stack grows downwards; the object goes on top of the arguments, where the
        // engine's routine finds it. This must precede EmitPreCall, which publishes r13.
        r13.SubImm(8);
        Reg source = *object;
        source.width = 64;
        At(e, R13, 0, 64).StoreReg(source);
    }
    EmitPreCall(function);
    MemRef context = At(e, Rbp, layout::RegistersContext, 64);
    e.CallWithArgs(reinterpret_cast<const void*>(&CallSystemFunction), "cm", function->GetId(), &context);
    // The routine returns the 4-byte slots the call consumed, as an int: the
    // upper half of rax is not part of it.
    Reg eax(e, Rax, 32);
    eax.MovFrom(eax);
    // The new top is r13 plus four bytes for each consumed slot: five slots move it by 20.
    MemRef consumed = At(e, R13, 0, 64);
    consumed.index = Rax;
    consumed.scale = 4;
    r13.LoadAddress(consumed);

    asSSystemFunctionInterface* record = function->sysFuncIntf;
    const asCDataType& returnType = function->returnType;
    const bool generic = record->callConv == ICC_GENERIC_FUNC || record->callConv == ICC_GENERIC_METHOD;
    // Objects are not delivered through the value register. For native conventions a size of 0
    // means there is no value, and rbx then keeps its content.
    if (m_handleResult && !ReturnsObject(returnType) &&
        (generic || (record->hostReturnSize >= 1 && !record->hostReturnInMemory)))
        Reg(e, Rbx, 64).Load(At(e, Rbp, layout::RegistersValue, 64));
    // Comes last because its exits leave the compiled code, by which time r13 and rbx have to be
    // up to date.
    EmitPostCall();
}

void SystemCallEmitter::EmitEngineMethodCall(Reg object, asCScriptFunction* function)
{
    assembler::Emitter& e = m_emitter;
    // Only the position is published: the context's field for the called function is not set, r13
    // is not moved and no result is fetched, all of which is left to whoever requested this route.
    At(e, Rbp, layout::RegistersProgramPointer, 64).StorePointer(*m_instruction);
    At(e, Rbp, layout::RegistersStackPointer, 64).StoreReg(Reg(e, R13, 64));
    object.width = 64;
    e.CallWithArgs(reinterpret_cast<const void*>(&CallObjectMethodWithRecord), "prpp", function->GetEngine(), &object,
                   function->sysFuncIntf, function);
}

void SystemCallEmitter::EmitDirectCall(asSSystemFunctionInterface& record, asCScriptFunction* function,
                                       const Reg* object, int mode)
{
    assembler::Emitter& e = m_emitter;
    Reg r10(e, R10, 64);
    Reg r13(e, R13, 64);
    // Has to come before any argument register is loaded, since it uses rax and may emit other
    // code of its own.
    EmitPreCall(function);

    const bool hasObject = mode != kNoObject;
    // The comparison relies on the order of the engine's enum, where the method conventions follow
    // ICC_STDCALL_RETURNINMEM. An auxiliary object is fixed in the record and takes no place on
    // the VM stack.
    const bool auxiliaryObject = hasObject && record.callConv > ICC_STDCALL_RETURNINMEM && record.auxiliary != nullptr;
    const bool objectOnStack = hasObject && object == nullptr && !auxiliaryObject;
    const bool returnsOnStack = function->DoesReturnOnStack();
    int ints = 0;
    int floats = 0;
    int stackBytes = 0;
    // Counts the 8-byte pointers that lie before the parameters on the VM stack: the object, the
    // result's location, or both.
    int scriptPointers = objectOnStack ? 1 : 0;

    // The location of a result returned by value lies after the object.
    if (returnsOnStack) {
        Reg rdi(e, Rdi, 64);
        rdi.Load(At(e, R13, objectOnStack ? 8 : 0, 64));
        // rdi does not survive the call, and without a hidden result pointer an argument may take
        // it even earlier, so the location is kept in the frame.
        if (m_handleResult)
            At(e, Rsp, FrameResultSlot, 64).StoreReg(rdi);
        ++scriptPointers;
        // The called function expects the location as a hidden first argument, so index 0 is taken
        // and the rest shift by one.
        if (record.hostReturnInMemory)
            ints = 1;
    }

    int objectIndex = -1;
    // Follows the hidden result pointer: the object has index 1 if there is one, else 0.
    if (mode == kObjectFirst)
        objectIndex = ints++;

    std::vector<Parameter> parameters;
    // The first pass only assigns places; nothing is loaded until the stack space is known. For
    // (float, int, double) without pointers the offsets are 0, 4 and 8, the float and the double
    // get floating indices 0 and 1, and the int gets integer index 0.
    int offset = 8 * scriptPointers;
    for (asUINT i = 0; i < function->parameterTypes.GetLength(); ++i) {
        const asCDataType& type = function->parameterTypes[i];
        Parameter parameter{};
        parameter.offset = offset;
        if (type.GetTokenType() == ttQuestion) {
            parameter.kind = ArgumentKind::Variable;
            parameter.index = ints;
            ints += 2;
            // The two halves are placed separately: with six integer registers, index 5 puts the
            // pointer in the last one and the type id on the stack.
            for (int k = 0; k < 2; ++k)
                stackBytes += assembler::IsIntArgInReg(parameter.index + k) ? 0 : 8;
            offset += 12;
        } else if (type.IsReference() || type.IsObjectHandle()) {
            parameter.kind = ArgumentKind::Pointer;
            parameter.index = ints++;
            stackBytes += assembler::IsIntArgInReg(parameter.index) ? 0 : 8;
            offset += 8;
        } else if (type.GetTokenType() == ttFloat) {
            parameter.kind = ArgumentKind::Float;
            parameter.floating = true;
            parameter.index = floats++;
            // An argument outside the registers takes eight bytes on the native stack, although a
            // float has only four on the VM stack.
            stackBytes += assembler::IsFloatArgInReg(parameter.index) ? 0 : 8;
            offset += 4;
        } else if (type.GetTokenType() == ttDouble) {
            parameter.kind = ArgumentKind::Double;
            parameter.floating = true;
            parameter.index = floats++;
            stackBytes += assembler::IsFloatArgInReg(parameter.index) ? 0 : 8;
            offset += 8;
        } else if (type.IsPrimitive()) {
            const int words = type.GetSizeOnStackDWords();
            parameter.kind = words == 1 ? ArgumentKind::Int32 : ArgumentKind::Int64;
            parameter.index = ints++;
            stackBytes += assembler::IsIntArgInReg(parameter.index) ? 0 : 8;
            offset += 4 * words;
        } else {
            // An object passed by value has no form here; records marked takesObjByVal were sent
            // to the generic route earlier.
            throw "Unsupported argument type in system call.";
        }
        parameters.push_back(parameter);
    }

    if (mode == kObjectLast)
        objectIndex = ints++;
    const bool objectPushed = hasObject && !assembler::IsIntArgInReg(objectIndex);
    if (objectPushed)
        stackBytes += 8;

    // The object, tested before anything moves rsp: a null object hands the
    // instruction to the VM through the exit sequence, which expects the
    // frame as the prologue left it.
    Reg objectTarget = objectPushed ? r10 : (hasObject ? assembler::IntArgReg(e, objectIndex) : r10);
    // An object bound for the stack waits in r10, which carries no argument and so survives the
    // loads below. The virtual call later reads the method table through this same register.
    objectTarget.width = 64;
    if (auxiliaryObject) {
        // The record's object was found non-null above, so no test is emitted; its adjusted
        // address becomes a constant in the code.
        objectTarget.SetPointer(static_cast<char*>(record.auxiliary) + record.baseOffset);
    } else if (hasObject && object != nullptr) {
        Reg source = *object;
        source.width = 64;
        // The test can be switched off only for an object that arrives in a register; one taken
        // from the VM stack is always tested.
        if (m_checkObject) {
            TestSelf(source);
            m_exit(JumpType::Zero, false);
        }
        if (source.number != objectTarget.number)
            objectTarget.MovFrom(source);
    } else if (hasObject) {
        objectTarget.Load(At(e, R13, 0, 64));
        TestSelf(objectTarget);
        m_exit(JumpType::Zero, false);
        // Added after the test, as a null pointer plus an offset would no longer look null.
        if (record.baseOffset != 0)
            objectTarget.AddImm(record.baseOffset);
    }

    // The called function needs rsp aligned to 16 bytes, so stackBytes must match exactly what the
    // pushes below add.
    e.AlignStackFor(stackBytes);
    // The last argument lies at the highest address, so it is pushed first.
    if (mode == kObjectLast && objectPushed)
        e.Push(r10);

    // Going backwards leaves the first stack argument at the lowest address. The sources are
    // addressed from r13, which neither the pushes nor the loads change.
    for (auto p = parameters.rbegin(); p != parameters.rend(); ++p) {
        MemRef slot = At(e, R13, p->offset, 64);
        switch (p->kind) {
        case ArgumentKind::Variable: {
            MemRef typeId = At(e, R13, p->offset + 8, 32);
            if (assembler::IsIntArgInReg(p->index + 1)) {
                Reg target = assembler::IntArgReg(e, p->index + 1);
                target.width = 32;
                target.Load(typeId);
            } else {
                // A push in 64-bit code has no 32-bit form, so eight bytes go over; the upper four
                // are whatever follows the type id, and the parameter uses only the lower ones.
                typeId.width = 64;
                e.Push(typeId);
            }
            if (assembler::IsIntArgInReg(p->index)) {
                Reg target = assembler::IntArgReg(e, p->index);
                target.width = 64;
                target.Load(slot);
            } else {
                e.Push(slot);
            }
            break;
        }
        case ArgumentKind::Float:
        case ArgumentKind::Double:
            if (assembler::IsFloatArgInReg(p->index)) {
                Reg target = assembler::FloatArgReg(e, p->index);
                const int width = p->kind == ArgumentKind::Float ? 32 : 64;
                target.width = width;
                // For an xmm register Load chooses single or double by the memory operand's width,
                // so setting the register's alone would not be enough.
                slot.width = width;
                target.Load(slot);
            } else {
                e.Push(slot);
            }
            break;
        default:
            if (assembler::IsIntArgInReg(p->index)) {
                Reg target = assembler::IntArgReg(e, p->index);
                // A 32-bit load clears the upper half of the register; pointers and 64-bit values
                // need all eight bytes.
                const int width = p->kind == ArgumentKind::Int32 ? 32 : 64;
                target.width = width;
                slot.width = width;
                target.Load(slot);
            } else {
                e.Push(slot);
            }
            break;
        }
    }
    if (mode == kObjectFirst && objectPushed)
        e.Push(r10);

    if (record.callConv == ICC_VIRTUAL_THISCALL || record.callConv == ICC_VIRTUAL_THISCALL_RETURNINMEM) {
        if (!hasObject)
            throw "Virtual function resolver doesn't know object register.";
        Reg rax(e, Rax, 64);
        // The first eight bytes of the object hold the address of its method table.
        rax.Load(At(e, objectTarget.number, 0, 64));
        // A pointer to a virtual method holds its table offset plus one.
        const int32_t tableOffset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(record.func) & ~uintptr_t{7});
        // A stored 17 becomes offset 16 once the low three bits are cleared, which selects the
        // table's third entry.
        rax.Load(At(e, Rax, tableOffset, 64));
        e.CallReg(rax);
    } else {
        e.CallAddress(reinterpret_cast<const void*>(record.func));
    }
    // Puts rsp back before the frame slots are read again by the result handling and EmitPostCall.
    e.ReleaseStack(stackBytes);

    // Pops what the script pushed: three 4-byte units of parameters and an object pointer make 3 *
    // 4 + 8 = 20 bytes.
    if (record.paramSize > 0 || scriptPointers > 0)
        r13.AddImm(record.paramSize * 4 + 8 * scriptPointers);

    asCScriptEngine* engine = function->GetEngine() != nullptr ? static_cast<asCScriptEngine*>(function->GetEngine())
                                                                : nullptr;
    const asCDataType& returnType = function->returnType;
    Reg rbx(e, Rbx, 64);
    if (!ReturnsObject(returnType)) {
        // With kNoResult rbx keeps its previous content.
        if (m_handleResult && record.hostReturnSize > 0) {
            if (record.hostReturnFloat) {
                Reg rsp(e, Rsp, 64);
                if (record.hostReturnSize == 2) {
                    // MovFrom refuses to mix register classes, so the double passes through eight
                    // bytes of native stack; the pop restores rsp.
                    rsp.SubImm(8);
                    At(e, Rsp, 0, 64).StoreReg(Reg(e, Xmm0, 64));
                    e.Pop(rbx);
                } else if (record.hostReturnSize == 1) {
                    rsp.SubImm(8);
                    At(e, Rsp, 0, 32).StoreReg(Reg(e, Xmm0, 32));
                    // Loading 32 bits also clears the upper half of rbx, so no part of an earlier
                    // value remains.
                    Reg(e, Rbx, 32).Load(At(e, Rsp, 0, 32));
                    rsp.AddImm(8);
                } else {
                    throw "Not supported.";
                }
            } else if (record.hostReturnSize == 2) {
                rbx.MovFrom(Reg(e, Rax, 64));
            } else if (record.hostReturnSize == 1) {
                Reg(e, Rbx, 32).MovFrom(Reg(e, Rax, 32));
            } else {
                throw "Not supported.";
            }
        }
    } else if (returnType.IsObjectHandle()) {
        Reg rax(e, Rax, 64);
        // A handle goes into the VM's object register together with its type, whatever
        // m_handleResult says.
        At(e, Rbp, layout::RegistersObject, 64).StoreReg(rax);
        At(e, Rbp, layout::RegistersObjectType, 64).StorePointer(returnType.GetTypeInfo());
        if (record.returnAutoHandle) {
            auto* type = CastToObjectType(returnType.GetTypeInfo());
            asCScriptFunction* addRef = type != nullptr ? Behaviour(engine, type->beh.addref) : nullptr;
            if (addRef != nullptr) {
                // Auto handles need the reference counted here, on behalf of the script. A null
                // handle has no object to call, so the call is jumped over.
                TestSelf(rax);
                unsigned char* isNull = e.JumpShortForward(JumpType::Zero);
                e.CallWithArgs(reinterpret_cast<const void*>(&CallObjectMethodRoutine), "prp", engine, &rax, addRef);
                e.ResolveShort(isNull);
            }
        }
    } else {
        auto* type = CastToObjectType(returnType.GetTypeInfo());
        asCScriptFunction* destructor = type != nullptr ? Behaviour(engine, type->beh.destruct) : nullptr;
        // The result's location was not saved in this mode, so there would be no address for the
        // destructor; such types are refused while the code is being written.
        if (!m_handleResult) {
            if (destructor != nullptr)
                throw "Destructible returns not permitted here.";
        } else {
            r10.Load(At(e, Rsp, FrameResultSlot, 64));
            // A small result comes back in registers and still has to be copied to its location;
            // otherwise the called function has written it there itself.
            if (!record.hostReturnInMemory) {
                const int size = record.hostReturnSize;
                if (record.hostReturnFloat) {
                    switch (size) {
                    case 1: At(e, R10, 0, 32).StoreReg(Reg(e, Xmm0, 32)); break;
                    case 2: At(e, R10, 0, 64).StoreReg(Reg(e, Xmm0, 64)); break;
                    case 3:
                    case 4:
                        // Twelve bytes are split into eight from xmm0 and four from xmm1; sixteen
                        // take eight from each.
                        At(e, R10, 0, 64).StoreReg(Reg(e, Xmm0, 64));
                        r10.AddImm(8);
                        At(e, R10, 0, size == 3 ? 32 : 64).StoreReg(Reg(e, Xmm1, size == 3 ? 32 : 64));
                        break;
                    default: throw "Not supported.";
                    }
                } else {
                    switch (size) {
                    case 1: At(e, R10, 0, 32).StoreReg(Reg(e, Rax, 32)); break;
                    case 2: At(e, R10, 0, 64).StoreReg(Reg(e, Rax, 64)); break;
                    case 3:
                    case 4:
                        // The integer pair works the same way with rax and rdx. This must come
                        // before the state test below, which overwrites rax.
                        At(e, R10, 0, 64).StoreReg(Reg(e, Rax, 64));
                        r10.AddImm(8);
                        At(e, R10, 0, size == 3 ? 32 : 64).StoreReg(Reg(e, Rdx, size == 3 ? 32 : 64));
                        break;
                    default: throw "Not supported.";
                    }
                }
                // The destructor needs the object's start, so the step to the second half is
                // undone.
                if (size >= 3)
                    r10.SubImm(8);
            }
            if (destructor != nullptr) {
                // An object returned while the function raised an exception
                // is destroyed, as if it had never been made.
                Reg rdi(e, Rdi, 64);
                rdi.Load(At(e, Rbp, layout::RegistersContext, 64));
                Reg eax(e, Rax, 32);
                eax.Load(At(e, Rdi, layout::ContextState, 32));
                // Only the exception state counts; an object returned by a call that was merely
                // suspended stays alive.
                eax.CompareImm(ExceptionState);
                unsigned char* noException = e.JumpShortForward(JumpType::NotZero);
                e.CallWithArgs(reinterpret_cast<const void*>(&CallObjectMethodRoutine), "prp", engine, &r10,
                               destructor);
                e.ResolveShort(noException);
            }
        }
    }
    // The result is settled before this, because the exits in here skip whatever would follow.
    EmitPostCall();
}

} // namespace jit
