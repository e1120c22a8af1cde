// ExecutablePage: one mapping of generated code, shared by the functions
// compiled into it and unmapped when the last of them is released.
//
// By default a page never is writable and executable at once: it is a memory
// file mapped twice, read-execute at `base` (the addresses the code runs at,
// placed at the hint when the system allows) and read-write at `writeBase`
// (where the emitter stores bytes). Code in a page may be running on another
// thread while a later compilation appends to the same page or patches a call
// site in it, which rules out flipping one mapping's rights. Every address
// inside generated code refers to the execute view; the write view sits at a
// fixed distance from it.
//
// The execute view goes to the first free place at or after the hint, so that
// code lands near the routines it calls and reaches them with rel32 calls. A single read-write-execute mapping (both bases
// equal) is built with ORRIN_JIT_WRITABLE_EXECUTABLE_PAGES and taken when the
// system refuses the double mapping.
//
// Allocated with new, starting with one reference; Release frees it.
#pragma once

#include <cstdint>

namespace assembler {

class ExecutablePage
{
public:
    // Requests `requestedSize` bytes at `hint` rounded down to a system page,
    // or at the first free place after it (null: anywhere). When nothing could be mapped, base and writeBase are null and the
    // page must not be used.
    ExecutablePage(uint32_t requestedSize, const void* hint);
    ExecutablePage(const ExecutablePage&) = delete;
    ExecutablePage& operator=(const ExecutablePage&) = delete;

    void Retain();
    // Unmaps and deletes the page with its last reference.
    void Release();

    bool IsMapped() const { return base != nullptr; }
    bool IsDualMapped() const { return writeBase != base; }
    bool Contains(const void* address) const;
    // Where an address of the execute view is written.
    unsigned char* Writable(const void* address) const
    {
        return writeBase + (static_cast<const unsigned char*>(address) - base);
    }

    unsigned char* base = nullptr;      // execute view
    uint32_t size = 0;                  // whole system pages
    uint32_t used = 0;                  // finished code; the next function starts at base + used
    uint32_t references = 1;
    unsigned char* writeBase = nullptr; // write view; equals base for a single mapping

private:
    ~ExecutablePage();
    bool MapTwice(void* address);
    void MapOnce(void* address, uint32_t requestedSize);
};

} // namespace assembler
