/*
 * Checks the memory pages that hold compiled code: their size, their place, their permissions and
 * their release. Unless the build asks for a single writable and executable mapping, a page has
 * two views of the same bytes: an Emitter's code is written through one and run through the other.
 * Code addresses in the tests belong to the execute view, and Writable() leads from them to the
 * write view. Permissions are read from /proc/self/maps. A new page has one reference, and the
 * last Release() unmaps it.
 */
#include "script/jit/executable_page.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

// The permissions ("r-xs", ...) of the mapping holding `address`, or "" when
// it is not mapped.
std::string MappingOf(const void* address)
{
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[8] = {};
        // The end address is exclusive, and %7s leaves room in perms for the closing zero.
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, perms) == 3 && a >= start && a < end)
            return perms;
    }
    return "";
}

TEST(ExecutablePageTest, SizeIsRoundedUpToWholeSystemPages)
{
    // The sizes below assume this page size: 262140 is four bytes short of 64 pages, which are
    // 262144.
    ASSERT_EQ(getpagesize(), 4096);
    auto* page = new ExecutablePage(262140, nullptr);
    ASSERT_TRUE(page->IsMapped());
    EXPECT_EQ(page->size, 262144u);
    EXPECT_EQ(page->used, 0u);
    EXPECT_EQ(page->references, 1u);
    page->Release();
}

TEST(ExecutablePageTest, HintIsRoundedDownToASystemPage)
{
    // Mapping and unmapping 1 MiB finds an address range that is free, so the hint can be met
    // exactly and compared with base.
    void* hole = mmap(nullptr, 1 << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(hole, MAP_FAILED);
    munmap(hole, 1 << 20);
    auto* page = new ExecutablePage(262140, static_cast<unsigned char*>(hole) + 123);
    EXPECT_EQ(page->base, hole);
    page->Release();
}

TEST(ExecutablePageTest, NoMappingIsWritableAndExecutable)
{
    auto* page = new ExecutablePage(262140, nullptr);
    ASSERT_TRUE(page->IsMapped());
#ifdef ORRIN_JIT_WRITABLE_EXECUTABLE_PAGES
    EXPECT_FALSE(page->IsDualMapped());
    EXPECT_EQ(MappingOf(page->base), "rwxp");
#else
    ASSERT_TRUE(page->IsDualMapped());
    EXPECT_EQ(MappingOf(page->base), "r-xs");
    // The last byte is looked up too, as the permissions must hold for the whole page.
    EXPECT_EQ(MappingOf(page->base + page->size - 1), "r-xs");
    EXPECT_EQ(MappingOf(page->writeBase), "rw-s");
    EXPECT_EQ(MappingOf(page->writeBase + page->size - 1), "rw-s");
#endif
    page->Release();
}

TEST(ExecutablePageTest, CodeWrittenThroughTheWriteViewRunsInTheExecuteView)
{
    auto* page = new ExecutablePage(262140, nullptr);
    {
        Emitter e(page, 32);
        Reg(e, 0).SetImm(42);
        e.Return();
    }
    // 42 is 2A in hexadecimal, stored low byte first. The bytes are read through the write view
    // and run through base.
    EXPECT_EQ(Hex(page->Writable(page->base), 6), "B8 2A 00 00 00 C3");
    EXPECT_EQ(AsFunction<int (*)()>(page->base)(), 42);
    page->Release();
}

int FortyOne()
{
    return 41;
}

TEST(ExecutablePageTest, TakenHintPlacesThePageAfterIt)
{
    void* taken = mmap(nullptr, 1 << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(taken, MAP_FAILED);
    auto* page = new ExecutablePage(262140, static_cast<unsigned char*>(taken) + 5000);
    // Past the whole 1 MiB taken, yet within 2 GiB, the reach of a signed 32-bit displacement.
    EXPECT_GE(page->base, static_cast<unsigned char*>(taken) + (1 << 20));
    EXPECT_LT(page->base - static_cast<unsigned char*>(taken), int64_t{1} << 31);
    page->Release();
    munmap(taken, 1 << 20);
}

TEST(ExecutablePageTest, RelativeCallsAreComputedForTheExecuteView)
{
    // Hinted at a routine of this program, as the compiler hints its first
    // page, so both calls below are in rel32 reach.
    const auto* routine = reinterpret_cast<const unsigned char*>(&FortyOne);
    auto* callee = new ExecutablePage(262140, routine);
    auto* caller = new ExecutablePage(262140, routine);
    {
        Emitter e(callee, 32);
        Reg(e, 0).SetImm(42);
        e.Return();
    }
    Emitter e(caller, 32);
    unsigned char* callsCallee = e.writePosition;
    e.CallWithArgs(callee->base, "");
    e.Return();
    unsigned char* callsRoutine = e.writePosition;
    e.CallWithArgs(routine, "");
    e.Return();
    // E8 is the call with a 32-bit displacement, four bytes into each routine. The displacement
    // counts from the address where the code runs, so one computed for the write view would miss
    // its target.
    EXPECT_EQ(Hex(caller->Writable(callsCallee + 4), 1), "E8");
    EXPECT_EQ(Hex(caller->Writable(callsRoutine + 4), 1), "E8");
    EXPECT_EQ(AsFunction<int (*)()>(callsCallee)(), 42);
    EXPECT_EQ(AsFunction<int (*)()>(callsRoutine)(), 41);
    callee->Release();
    caller->Release();
}

TEST(ExecutablePageTest, LastReleaseUnmapsBothViews)
{
    auto* page = new ExecutablePage(262140, nullptr);
    unsigned char* base = page->base;
    unsigned char* writeBase = page->writeBase;
    // Two references now, so the first release must leave the page mapped.
    page->Retain();
    page->Release();
    EXPECT_NE(MappingOf(base), "");
    page->Release();
    EXPECT_EQ(MappingOf(base), "");
    EXPECT_EQ(MappingOf(writeBase), "");
}

} // namespace
} // namespace assembler::test
