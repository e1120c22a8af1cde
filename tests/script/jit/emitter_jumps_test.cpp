/*
 * Branch encoding is tested at the exact limits of each form, along with forward jumps that stay
 * open while the code moves to another page. A forward jump returns the address of its
 * displacement, and the matching resolve call later patches it to reach the current write
 * position. Each open long jump reserves 16 bytes, which DriftToPage turns into a drift area
 * behind the jump to the next page. If the target is then out of rel32 reach, ResolveLong places a
 * trampoline in that area and aims the jump at it.
 */
#include <sys/mman.h>

#include <cstring>

#include "script/jit/emitter.h"
#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using JumpTest = EmitterTest;

// Subtracts as integers because the pointers may belong to different mappings; the unsigned result
// wraps, so the cast gives a negative distance when a lies below b.
int64_t Distance(const void* a, const void* b)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b));
}

int32_t Rel32At(ExecutablePage* page, const unsigned char* slot)
{
    int32_t value;
    // The displacement follows an opcode and may be unaligned, hence the copy instead of a direct
    // read.
    std::memcpy(&value, page->Writable(slot), 4);
    return value;
}

// A page mapped at least 4 GiB away from `near`, or null when the system
// places it closer.
ExecutablePage* FarPage(const ExecutablePage* near)
{
    // The address 16 GiB below is only a request, so the real distance is checked afterwards.
    // Anything beyond 4 GiB is well outside the 2 GiB reach of a rel32. The caller must release
    // the page it gets.
    auto* page = new ExecutablePage(CodePageRequestSize, near->base - (uintptr_t{16} << 30));
    const int64_t d = Distance(page->base, near->base);
    if (page->IsMapped() && (d > (int64_t{4} << 30) || d < -(int64_t{4} << 30)))
        return page;
    page->Release();
    return nullptr;
}

TEST_F(JumpTest, JumpToTakesShortNearOrFarForm)
{
    e.writePosition += 200;
    mark = e.writePosition;
    // Displacements count from the end of the instruction, so a target 2 bytes ahead of a 2-byte
    // jump gives 0, and 126 bytes back gives -128, the lowest short value.
    e.JumpTo(JumpType::Jump, e.writePosition + 2);
    EXPECT_EQ(Take(), "EB 00");
    e.JumpTo(JumpType::Zero, e.writePosition - 126);
    EXPECT_EQ(Take(), "74 80");
    // A short jump would need 128 here, one too many. The near form is 5 bytes long, or 6 with a
    // condition, which leaves 125 (7D) or 124 (7C).
    e.JumpTo(JumpType::Jump, e.writePosition + 130);
    EXPECT_EQ(Take(), "E9 7D 00 00 00");
    e.JumpTo(JumpType::Zero, e.writePosition + 130);
    EXPECT_EQ(Take(), "0F 84 7C 00 00 00");
    e.JumpTo(JumpType::Jump, e.writePosition - 127);
    EXPECT_EQ(Take(), "E9 7C FF FF FF");

    // Backward, the near form ends where its rel32 does.
    e.JumpTo(JumpType::Jump, e.writePosition + 5 + INT32_MIN);
    EXPECT_EQ(Take(), "E9 00 00 00 80");
    // One byte further back than a rel32 can express, so the target goes through r11.
    e.JumpTo(JumpType::Jump, e.writePosition + 4 + INT32_MIN);
    EXPECT_EQ(Take().substr(0, 5), "49 BB");

    // An address that fits 32 bits uses the shorter load of r11d, making the far jump 9 bytes
    // instead of 13. The inverted conditions below skip exactly that many: 09 and 0D.
    e.JumpTo(JumpType::Jump, nullptr);
    EXPECT_EQ(Take(), "41 BB 00 00 00 00 49 FF E3");
    // Out of reach, a condition skips the unconditional far jump when false.
    e.JumpTo(JumpType::Zero, nullptr);
    EXPECT_EQ(Take(), "75 09 41 BB 00 00 00 00 49 FF E3");
    const uint64_t target = 0x0000123456789ABC;
    e.JumpTo(JumpType::Less, reinterpret_cast<void*>(target));
    EXPECT_EQ(Take(), "7D 0D 49 BB BC 9A 78 56 34 12 00 00 49 FF E3");
}

TEST_F(JumpTest, ShortJumpReachesFromMinus128To127)
{
    e.writePosition += 200;
    unsigned char* slot = e.JumpShortForward(JumpType::NotZero);
    // The displacement byte is counted from slot + 1, so this is the furthest forward target.
    e.writePosition = slot + 1 + 127;
    e.ResolveShort(slot);
    EXPECT_EQ(*page->Writable(slot), 0x7F);
    e.writePosition = slot + 1 - 128;
    e.ResolveShort(slot);
    EXPECT_EQ(*page->Writable(slot), 0x80);
    e.writePosition = slot + 1 + 128;
    EXPECT_EQ(Thrown([&] { e.ResolveShort(slot); }), "Short jump too long.");
    // The opcode in front of the slot must survive both the patches and the refused one.
    EXPECT_EQ(*page->Writable(slot - 1), 0x75);
}

TEST_F(JumpTest, LongJumpsResolvedInTheirPageGiveBackTheirReservation)
{
    unsigned char* first = e.JumpLongForward(JumpType::Zero);
    unsigned char* second = e.JumpLongForward(JumpType::Jump);
    EXPECT_EQ(Take(), "0F 84 00 00 00 00 E9 00 00 00 00");
    // Two open jumps at 16 bytes each.
    EXPECT_EQ(e.jumpReservation, 32);
    e.Return();
    e.ResolveLong(first);
    e.ResolveLong(second);
    EXPECT_EQ(e.jumpReservation, 0);
    // The code is 6 + 5 + 1 bytes long, so the target is at offset 12. The first jump ends at 6
    // and the second at 11, giving 6 and 1.
    EXPECT_EQ(Rel32At(page, first), 6);
    EXPECT_EQ(Rel32At(page, second), 1);
}

TEST_F(JumpTest, LoopChecksReachFirstThenType)
{
    e.writePosition += 20;
    mark = e.writePosition;
    // Loop instructions are 2 bytes long: -10 becomes -12 (F4), 0 becomes -2 (FE) and 129 becomes
    // 127 (7F).
    e.Loop(e.writePosition - 10, JumpType::Zero);
    e.Loop(e.writePosition, JumpType::NotZero);
    e.Loop(e.writePosition + 129, JumpType::Jump);
    EXPECT_EQ(Take(), "E1 F4 E0 FE E2 7F");
    // Below is unsupported as well, so this message proves that the distance is tested first.
    EXPECT_EQ(Thrown([&] { e.Loop(e.writePosition + 130, JumpType::Below); }), "Loop offset too far.");
    EXPECT_EQ(Thrown([&] { e.Loop(e.writePosition, JumpType::Below); }), "Unsupported loop type.");
    EXPECT_EQ(Take(), "");
}

TEST_F(JumpTest, PageChangeLeavesDriftSpaceAndFarJumpsUseTrampolinesThere)
{
    ExecutablePage* next = FarPage(page);
    if (next == nullptr)
        GTEST_SKIP() << "no mapping far enough away";
    unsigned char* first = e.JumpLongForward(JumpType::Zero);
    unsigned char* second = e.JumpLongForward(JumpType::NotZero);
    unsigned char* jumpToNext = e.writePosition;
    e.DriftToPage(page, next);
    EXPECT_EQ(Hex(page->Writable(jumpToNext), 13).substr(0, 5), "49 BB");
    unsigned char* drift = jumpToNext + 13;
    EXPECT_EQ(e.driftPointer, drift);
    // The 32 reserved bytes count as used, so the page keeps room for both trampolines after code
    // has moved on.
    EXPECT_EQ(page->used, static_cast<uint32_t>(drift + 32 - page->base));
    EXPECT_EQ(e.writePosition, next->base);
    EXPECT_EQ(e.codeStart, next->base);
    EXPECT_EQ(e.jumpReservation, 0);

    e.Return();
    unsigned char* target = e.writePosition;
    e.ResolveLong(first);
    e.ResolveLong(second);
    EXPECT_EQ(e.writePosition, target);
    const uintptr_t t = reinterpret_cast<uintptr_t>(target);
    const std::string trampoline = "49 BB " + Hex(reinterpret_cast<const unsigned char*>(&t), 8) + " 49 FF E3";
    // Each trampoline takes 13 bytes, so two fill 26 of the 32.
    EXPECT_EQ(Hex(page->Writable(drift), 26), trampoline + " " + trampoline);
    EXPECT_EQ(Rel32At(page, first), Distance(drift, first + 4));
    EXPECT_EQ(Rel32At(page, second), Distance(drift + 13, second + 4));
    EXPECT_EQ(e.driftPointer, drift + 26);
    next->Release();
}

// Half the rel32 range leaves a margin, so offsets inside the pages cannot push a distance past
// the real limit.
bool InReach(const void* a, const void* b)
{
    const int64_t d = Distance(a, b);
    return d > INT32_MIN / 2 && d < INT32_MAX / 2;
}

TEST_F(JumpTest, DriftAreaUsedUpRaises)
{
    ExecutablePage* near = new ExecutablePage(CodePageRequestSize, page->base + page->size);
    ExecutablePage* far = FarPage(page);
    if (far == nullptr || !InReach(near->base, page->base)) {
        near->Release();
        if (far)
            far->Release();
        GTEST_SKIP() << "pages not placed as needed";
    }
    // The jump stays open across two page changes; the page in between owes
    // no drift space, so no trampoline fits there.
    unsigned char* open = e.JumpLongForward(JumpType::Jump);
    e.DriftToPage(page, near);
    // The first change already turned the reservation into drift space in page, so this one moves
    // driftPointer to an area of size zero in near.
    e.DriftToPage(near, far);
    unsigned char* drift = e.driftPointer;
    EXPECT_EQ(Thrown([&] { e.ResolveLong(open); }), "Drift area exhausted.");
    EXPECT_EQ(e.driftPointer, drift);
    near->Release();
    far->Release();
}

TEST_F(JumpTest, DriftAreaOutOfReachRaises)
{
    ExecutablePage* far = FarPage(page);
    if (far == nullptr)
        GTEST_SKIP() << "no mapping far enough away";
    ExecutablePage* nearFar = new ExecutablePage(CodePageRequestSize, far->base + far->size);
    // The last page must be near far but away from page; otherwise the open jump could reach its
    // target directly and need no trampoline.
    if (!InReach(nearFar->base, far->base) || InReach(nearFar->base, page->base)) {
        nearFar->Release();
        far->Release();
        GTEST_SKIP() << "pages not placed as needed";
    }
    unsigned char* open = e.JumpLongForward(JumpType::Jump);
    e.DriftToPage(page, far);
    // driftPointer now lies in far, which the open jump cannot reach, so even a trampoline there
    // would not help.
    e.DriftToPage(far, nearFar);
    EXPECT_EQ(Thrown([&] { e.ResolveLong(open); }), "Multi-page drifting! Can't recover from this.");
    nearFar->Release();
    far->Release();
}

TEST_F(JumpTest, DriftAreaThatWouldPassThePageEndRaises)
{
    ExecutablePage* next = new ExecutablePage(CodePageRequestSize, nullptr);
    e.JumpLongForward(JumpType::Jump);
    e.JumpLongForward(JumpType::Jump);
    // 20 bytes would hold the jump to the next page, but not the 32 bytes of drift space owed as
    // well.
    e.writePosition = page->base + page->size - 20;
    EXPECT_EQ(Thrown([&] { e.DriftToPage(page, next); }), "Page exceeded...");
    next->Release();
}

} // namespace
} // namespace assembler::test
