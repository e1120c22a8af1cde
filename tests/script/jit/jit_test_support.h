// Test helpers for the JIT assembler: an emitter over a fresh page, the bytes
// it wrote as hex text, and a disassembler that renders instructions in one
// canonical form to compare against.
#pragma once

#include <capstone/capstone.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/jit/code_pages.h"
#include "script/jit/emitter.h"
#include "script/jit/executable_page.h"

namespace assembler::test {

inline std::string Hex(const unsigned char* bytes, size_t n)
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Renders decoded instructions as "mnemonic operand, operand; ...", with
// registers by name, immediates as #hex and memory operands as
// m<bits>[base,index*scale,displacement].
class Disassembler
{
public:
    Disassembler()
    {
        EXPECT_EQ(cs_open(CS_ARCH_X86, CS_MODE_64, &m_handle), CS_ERR_OK);
        cs_option(m_handle, CS_OPT_DETAIL, CS_OPT_ON);
    }
    ~Disassembler() { cs_close(&m_handle); }

    // All of `bytes` must decode; otherwise the text says where it stopped.
    std::string Render(const unsigned char* bytes, size_t n, uint64_t address = 0x1000)
    {
        cs_insn* insns = nullptr;
        const size_t count = cs_disasm(m_handle, bytes, n, address, 0, &insns);
        std::string text;
        size_t consumed = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i != 0)
                text += "; ";
            text += RenderOne(insns[i]);
            consumed += insns[i].size;
        }
        cs_free(insns, count);
        if (consumed != n)
            text += " <undecoded: " + Hex(bytes + consumed, n - consumed) + ">";
        return text;
    }

private:
    std::string RenderOne(const cs_insn& insn)
    {
        std::string text = insn.mnemonic;
        const cs_x86& x86 = insn.detail->x86;
        for (uint8_t i = 0; i < x86.op_count; ++i) {
            const cs_x86_op& op = x86.operands[i];
            text += i == 0 ? " " : ", ";
            char buffer[96];
            switch (op.type) {
            case X86_OP_REG:
                text += cs_reg_name(m_handle, op.reg);
                break;
            case X86_OP_IMM:
                std::snprintf(buffer, sizeof buffer, "#%llx", static_cast<unsigned long long>(op.imm));
                text += buffer;
                break;
            case X86_OP_MEM:
                std::snprintf(buffer, sizeof buffer, "m%d[%s,%s*%d,%lld]", op.size * 8,
                              op.mem.base ? cs_reg_name(m_handle, op.mem.base) : "",
                              op.mem.index ? cs_reg_name(m_handle, op.mem.index) : "",
                              op.mem.index ? op.mem.scale : 0, static_cast<long long>(op.mem.disp));
                text += buffer;
                break;
            default:
                text += "?";
                break;
            }
        }
        return text;
    }

    csh m_handle = 0;
};

inline const char* RegName(int number, int width)
{
    static const char* const names64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                          "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
    static const char* const names32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi",
                                          "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
    static const char* const names16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                                          "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
    static const char* const names8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh",
                                         "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
    static const char* const xmm[] = {"xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                                      "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};
    if (number >= 16)
        return xmm[number - 16];
    switch (width) {
    case 8: return names8[number];
    case 16: return names16[number];
    case 32: return names32[number];
    default: return names64[number];
    }
}

// A fresh page and an emitter at its start (default width 32). Take() returns
// what was written since the last Take, as hex.
class EmitterTest : public ::testing::Test
{
protected:
    EmitterTest() : page(new ExecutablePage(CodePageRequestSize, nullptr)), e(page, 32), mark(e.writePosition) {}
    ~EmitterTest() override { page->Release(); }

    std::string Take()
    {
        const std::string text = Hex(page->Writable(mark), static_cast<size_t>(e.writePosition - mark));
        mark = e.writePosition;
        return text;
    }

    // Decodes what was written since the last Take and rewinds to there.
    std::string TakeDecoded()
    {
        const std::string text = disassembler.Render(page->Writable(mark), static_cast<size_t>(e.writePosition - mark),
                                                     reinterpret_cast<uintptr_t>(mark));
        e.writePosition = mark;
        return text;
    }

    Reg R(uint8_t number, int width = 0) { return Reg(e, number, width); }

    ExecutablePage* page;
    Emitter e;
    unsigned char* mark;
    Disassembler disassembler;
};

// Generated code at an execute-view address, as a callable function.
template <typename Function>
Function AsFunction(const unsigned char* address)
{
    return reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(address));
}

// Runs `body` and gives what it threw: the text, "int <value>", or "nothing".
template <typename Body>
std::string Thrown(Body body)
{
    try {
        body();
    } catch (const char* text) {
        return text;
    } catch (int value) {
        return "int " + std::to_string(value);
    }
    return "nothing";
}

} // namespace assembler::test
