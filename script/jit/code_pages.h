// CodePages: the pages a JIT compiler writes code into. The current page is
// where new code goes (one reference held for it); every compiled function
// holds one reference, through a pair of entryPages, on each page its code
// occupies: the page it starts in and every page it continued into.
//
// EnsureCodeSpace is asked before each piece of code: when the rest of the
// current page cannot take `bytes` plus the drift space owed to open long
// jumps, the function continues in a fresh page mapped right after it (when
// the system allows).
#pragma once

#include <cstdint>
#include <map>

namespace assembler {

class Emitter;
class ExecutablePage;

constexpr uint32_t CodePageRequestSize = 262140;

struct CodePages
{
    ExecutablePage* currentPage = nullptr;
    std::multimap<unsigned char*, ExecutablePage*> entryPages;
};

struct CodeSpaceState
{
    CodePages* pages;
    Emitter* emitter;
    unsigned char** codeStart; // where the function's code starts in the current page
    unsigned char** entry;     // the function's entry address
};

// Throws when a needed page cannot be mapped: the compilation is abandoned.
void EnsureCodeSpace(CodeSpaceState& state, uint32_t bytes);

} // namespace assembler
