#include "script/jit/code_pages.h"

#include "script/jit/emitter.h"
#include "script/jit/executable_page.h"

namespace assembler {

void EnsureCodeSpace(CodeSpaceState& state, uint32_t bytes)
{
    Emitter& emitter = *state.emitter;
    ExecutablePage* page = state.pages->currentPage;
    // codeStart is base + used of the page as the function began in it, so
    // this is the distance from the write position to the page's end.
    const auto freeSpace = static_cast<uint32_t>((*state.codeStart - emitter.writePosition) + page->size - page->used);
    if (freeSpace >= bytes + static_cast<uint32_t>(emitter.jumpReservation))
        return;

    auto* next = new ExecutablePage(CodePageRequestSize, page->base + page->size);
    if (!next->IsMapped()) {
        next->Release();
        throw "Could not map executable memory.";
    }
    try {
        emitter.DriftToPage(page, next);
    } catch (...) {
        next->Release();
        throw;
    }

    page->Release();
    state.pages->currentPage = next;
    next->Retain();
    state.pages->entryPages.insert({*state.entry, next}); // after the entry's earlier pairs
    *state.codeStart = emitter.writePosition;
}

} // namespace assembler
