// Native calls with System V arguments, described by a format string.
#include <deque>
#include <unordered_set>

#include "script/jit/argument_registers.h"
#include "script/jit/emitter.h"

namespace assembler {
namespace {

constexpr uint8_t Rsp = 4;
constexpr uint8_t R15 = 15;

// One per format letter. A non-null reg or memory tells which kind it is; with both null the
// argument is the constant. The pointers refer to the caller's objects, which must live until the
// argument has been loaded.
struct Argument
{
    Reg* reg = nullptr;
    MemRef* memory = nullptr;
    int64_t constant = 0;
    bool constant32 = false;
    bool floating = false;
};

// The numbers are the encodings of rdi, rsi, rdx, rcx, r8 and r9, in System V argument order.
bool IsIntArgNumber(uint8_t number)
{
    return number == 7 || number == 6 || number == 2 || number == 1 || number == 8 || number == 9;
}

// Registers written by earlier (later-numbered) arguments may no longer be
// read: the arguments are loaded from the last to the first.
void CheckNotWritten(const std::unordered_set<uint8_t>& written, uint8_t source)
{
    if (written.count(source) != 0)
        throw "Invalid out-of-order use of argument register.";
}

void CheckAddressRegisters(const MemRef& memory, bool severalArguments)
{
    // An absolute operand names no register, so loading other arguments cannot disturb it.
    if (memory.absolute != 0)
        return;
    // A scale of 0 means the operand has no index, and its index field is then ignored.
    const bool indexed = memory.scale != 0;
    // The wrapper moves rsp (padding, pushed arguments) before it reads the
    // operand, so an rsp-based operand would read the wrong slot.
    if (memory.base == R15 || memory.base == Rsp || (indexed && memory.index == R15))
        throw "Cannot use this register for cdecl call wrapper address.";
    // A lone argument may use an argument register in its address, because the load reads the
    // address before it overwrites the target. With two or more, another argument's load could
    // already have replaced that register, so such operands are refused whatever the order.
    if (severalArguments && (IsIntArgNumber(memory.base) || (indexed && IsIntArgNumber(memory.index))))
        throw "Cannot use this register for cdecl call wrapper address.";
}

} // namespace

// Works in two passes. The first reads the whole format and counts the stack bytes, since the
// padding must be emitted before the first push; the second loads from last to first, so stack
// arguments end up with the earliest at the lowest address.
int Emitter::PrepareCallArgs(const char* format, va_list args)
{
    std::deque<Argument> records;
    int stackBytes = 0;
    int ints = 0;
    int floats = 0;
    for (const char* letter = format; *letter != '\0'; ++letter) {
        Argument argument;
        switch (*letter) {
        case 'c':
            argument.constant = va_arg(args, int);
            argument.constant32 = true;
            break;
        case 'p':
            argument.constant = static_cast<int64_t>(reinterpret_cast<uintptr_t>(va_arg(args, const void*)));
            break;
        case 'r':
            argument.reg = va_arg(args, Reg*);
            argument.floating = argument.reg->IsXmm();
            break;
        case 'm':
            argument.memory = va_arg(args, MemRef*);
            argument.floating = argument.memory->floating != 0;
            break;
        default:
            throw 0;
        }
        // Integer and floating arguments are numbered separately, as System V assigns their
        // registers independently: in "crc" with an xmm register in the middle, the indexes are 0,
        // 0 and 1.
        const int index = argument.floating ? floats++ : ints++;
        if (argument.floating ? !IsFloatArgInReg(index) : !IsIntArgInReg(index))
            stackBytes += 8;
        records.push_back(argument);
    }

    // With a stackDepth of 8 and no stack arguments p is 8, so rsp drops by 8 more; with one stack
    // argument the sum is 16 and no padding is needed.
    const int p = (stackDepth + stackBytes) % 16;
    if (p != 0)
        Reg(*this, Rsp, 64).SubImm(16 - p);

    const bool severalArguments = records.size() >= 2;
    std::unordered_set<uint8_t> written;
    while (!records.empty()) {
        const Argument argument = records.back();
        records.pop_back();
        // Counting down gives each argument the same index it had in the first pass.
        const int index = argument.floating ? --floats : --ints;
        const bool inRegister = argument.floating ? IsFloatArgInReg(index) : IsIntArgInReg(index);

        if (argument.reg != nullptr) {
            const Reg source = *argument.reg;
            if (source.number == R15 || source.number == Rsp)
                throw "Cannot use this register for cdecl call wrapper.";
            if (inRegister) {
                Reg target = argument.floating ? FloatArgReg(*this, index) : IntArgReg(*this, index);
                target.width = source.width;
                // A value already in its target register needs no move.
                if (target.number != source.number) {
                    CheckNotWritten(written, source.number);
                    target.MovFrom(source);
                }
                // Marked even when nothing was moved: if the second of two arguments is already in
                // rsi, a first argument that also names rsi is rejected.
                written.insert(target.number);
            } else {
                CheckNotWritten(written, source.number);
                if (!source.IsXmm()) {
                    Push(source);
                } else {
                    // Push is used for general registers only, so an xmm value gets its 8-byte
                    // slot by lowering rsp and is then stored at the new top.
                    Reg(*this, Rsp, 64).SubImm(8);
                    MemRef top = Reg(*this, Rsp, 64).Deref();
                    top.width = source.Width();
                    top.StoreReg(source);
                }
            }
        } else if (argument.memory != nullptr) {
            const MemRef memory = *argument.memory;
            CheckAddressRegisters(memory, severalArguments);
            if (inRegister) {
                Reg target = argument.floating ? FloatArgReg(*this, index) : IntArgReg(*this, index);
                target.width = memory.width;
                // Needs no CheckNotWritten: with several arguments, CheckAddressRegisters has
                // already refused addresses built on argument registers.
                target.Load(memory);
                written.insert(target.number);
            } else {
                Push(memory);
            }
        } else {
            if (inRegister) {
                Reg target = IntArgReg(*this, index);
                target.width = argument.constant32 ? 32 : 64;
                target.SetImm(static_cast<uint64_t>(argument.constant));
                written.insert(target.number);
            } else {
                // push imm8 is sign-extended to 64 bits; nothing wider fits.
                if (argument.constant < -128 || argument.constant > 127)
                    throw "Cannot push this constant for cdecl call wrapper.";
                Byte(0x6A);
                Byte(static_cast<uint8_t>(argument.constant));
            }
        }
    }
    // Leaves out the padding; ReleaseStack takes the argument bytes alone.
    return stackBytes;
}

int Emitter::PrepareCall(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int stackBytes = 0;
    // Operand errors are thrown from inside, and va_end has to run on that path too before the
    // error goes on.
    try {
        stackBytes = PrepareCallArgs(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return stackBytes;
}

void Emitter::CallWithArgList(const void* function, const char* format, va_list args)
{
    const int stackBytes = PrepareCallArgs(format, args);
    CallAddress(function);
    ReleaseStack(stackBytes);
}

void Emitter::CallWithArgs(const void* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        CallWithArgList(function, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

} // namespace assembler
