#include "script/jit/code_pages.h"

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

// A compiler's pages with one function begun `free` bytes before the end of
// the current page, set up as the compiler does: the current page's own
// reference and one for the function's pair.
class CodePagesTest : public ::testing::Test
{
protected:
    explicit CodePagesTest(uint32_t free = 100)
    {
        first = new ExecutablePage(CodePageRequestSize, nullptr);
        first->used = first->size - free;
        pages.currentPage = first;
        first->Retain();
        entry = first->base + first->used;
        pages.entryPages.insert({entry, first});
        emitter = std::make_unique<Emitter>(first, 32);
        codeStart = emitter->codeStart;
        state = CodeSpaceState{&pages, emitter.get(), &codeStart, &entry};
    }

    ~CodePagesTest() override
    {
        emitter.reset();
        for (auto& pair : pages.entryPages)
            pair.second->Release();
        pages.currentPage->Release();
    }

    uint32_t References(ExecutablePage* page) const { return page->references; }

    CodePages pages;
    ExecutablePage* first;
    unsigned char* entry;
    std::unique_ptr<Emitter> emitter;
    unsigned char* codeStart;
    CodeSpaceState state;
};

TEST_F(CodePagesTest, ExactlyEnoughSpaceStaysInThePage)
{
    emitter->JumpLongForward(JumpType::Jump); // 5 bytes, 16 reserved
    EnsureCodeSpace(state, 100 - 5 - 16);
    EXPECT_EQ(pages.currentPage, first);
    EXPECT_EQ(emitter->writePosition, entry + 5);
}

TEST_F(CodePagesTest, TooLittleSpaceContinuesInANewPage)
{
    emitter->JumpLongForward(JumpType::Jump);
    EnsureCodeSpace(state, 100 - 5 - 16 + 1);
    ExecutablePage* second = pages.currentPage;
    ASSERT_NE(second, first);
    EXPECT_EQ(emitter->writePosition, second->base);
    EXPECT_EQ(codeStart, second->base);
    EXPECT_EQ(emitter->jumpReservation, 0);
    // The old page keeps only the function's reference and counts the drift
    // area as used.
    EXPECT_EQ(References(first), 1u);
    EXPECT_EQ(References(second), 2u);
    EXPECT_EQ(first->used, static_cast<uint32_t>(emitter->driftPointer + 16 - first->base));

    emitter->writePosition += second->size - 50; // as if the code had filled it
    EnsureCodeSpace(state, 100);
    ExecutablePage* third = pages.currentPage;
    ASSERT_NE(third, second);
    EXPECT_EQ(References(second), 1u);
    const auto range = pages.entryPages.equal_range(entry);
    std::vector<ExecutablePage*> spanned;
    for (auto it = range.first; it != range.second; ++it)
        spanned.push_back(it->second);
    EXPECT_EQ(spanned, (std::vector<ExecutablePage*>{first, second, third}));
}

TEST_F(CodePagesTest, CodeRunsAcrossThePageChange)
{
    Emitter& e = *emitter;
    Reg eax(e, 0);
    eax.SetImm(40);
    unsigned char* skip = e.JumpLongForward(JumpType::Jump);
    EnsureCodeSpace(state, 200);
    ASSERT_NE(pages.currentPage, first);
    eax.SetImm(1); // skipped
    e.Return();
    e.ResolveLong(skip);
    eax.AddImm(2);
    e.Return();
    EXPECT_EQ(AsFunction<int (*)()>(entry)(), 42);
}

} // namespace
} // namespace assembler::test
