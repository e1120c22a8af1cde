// asCJITCompiler: the JIT compiler the script engine wrapper hands to
// AngelScript. The engine gives it each script function after a build; it
// translates the function's byte code into x86-64 code in executable pages
// and returns the entry that the VM calls at the function's JitEntry
// instructions. Whatever it does not translate it hands back to the VM at the
// exact instruction, with the VM registers as the VM would have them there.
//
// Compilation and release may come from any thread; one mutex serialises
// them. Generated code takes no lock. A compilation that fails leaves nothing
// behind: the function stays interpreted and the engine gets a warning.
#pragma once

#include <angelscript.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "script/jit/code_pages.h"

namespace AngelScript {
class asCScriptFunction;
} // namespace AngelScript

namespace assembler {
class JitMutex;
} // namespace assembler

namespace jit {
class Translator;
} // namespace jit

class asCJITCompiler : public AngelScript::asIJITCompiler
{
public:
    // Constructor flags. The script engine set-up passes kSystemCallNoFpuReset.
    enum : int
    {
        kNoSuspendCode = 0x01,          // SUSPEND writes no code; system calls skip the suspend test
        kSystemCallNoFpuReset = 0x02,   // system calls skip fninit
        kSystemCallNoBookkeeping = 0x04, // system calls neither record themselves in the context nor test its state
        kFreeWithoutState = 0x08,       // FREE of plain memory does not store the VM state first
        kNoSwitchTables = 0x10,         // JMPP goes to the VM
        kNoDirectCalls = 0x20,          // script calls and RET go through the VM
        kReferenceCallMode37 = 0x40,    // reference-count calls take the lighter call mode
        // Test only: every exit to the VM through the exit sequence counts
        // itself in ExitsToVm, so tests can prove translated code stays native.
        kCountExits = 0x80,
        // Test only: every compilation fails at its end, after all its code,
        // pages, blocks and links exist, as an assembler error would.
        kFailForTest = 0x100,
        // Double arithmetic in the two-operand SSE forms even where the
        // processor has AVX's three-operand ones (tests run both).
        kNoAvx = 0x200,
        // Every exit leaves the whole frame as the VM's, with the doubles
        // that nothing reads any more (which are otherwise never stored):
        // for a debugger that reads locals, and tests of the frame.
        kStoreDeadValues = 0x400,
    };

    // A call site in generated code waiting for its callee's code: the two
    // 64-bit immediates (in their page's write view) that receive the callee's
    // entry and the address of its first JitEntry.
    struct CallLink
    {
        unsigned char* callerEntry;
        unsigned char* entryImmediate;
        unsigned char* argumentImmediate;
    };

    explicit asCJITCompiler(int flags);
    // Releases the pages and frees the blocks it still holds.
    ~asCJITCompiler() override;
    asCJITCompiler(const asCJITCompiler&) = delete;
    asCJITCompiler& operator=(const asCJITCompiler&) = delete;

    // 0 with the entry written to `output`; 1 (null output) for a function
    // without byte code; -1 (null output, engine warning) when the
    // translation failed.
    int CompileFunction(AngelScript::asIScriptFunction* function, AngelScript::asJITFunction* output) override;
    // Forgets a compiled function. Its code stays while compiled code that
    // enters it directly is alive.
    void ReleaseJITFunction(AngelScript::asJITFunction entry) override;

    // Exits counted by code compiled with kCountExits, in every compiler.
    static uint64_t ExitsToVm() { return exitsToVm.load(); }
    static void ResetExitsToVm() { exitsToVm.store(0); }

    // For the translator, under the mutex: `caller`'s code enters `callee`'s
    // code directly, which must then stay as long as the caller's does.
    void AddDirectCallee(unsigned char* caller, const void* callee);
    // For the translator, under the mutex: a site in `link.callerEntry`'s code
    // waits for `callee`'s compilation.
    void AddPendingCallLink(AngelScript::asCScriptFunction* callee, const CallLink& link);

    // The compiler's state, read and changed by the translator under the mutex.
    assembler::CodePages pages; // the current page and the entry pages
    assembler::JitMutex* mutex;
    int flags;
    // Arrays that a function's code reads (switch tables), by entry.
    std::multimap<unsigned char*, std::unique_ptr<uint64_t[]>> entryBlocks;
    // Call sites waiting for their callee's compilation, by callee.
    std::multimap<AngelScript::asCScriptFunction*, CallLink> pendingCallLinks;
    // The same sites by the entry whose code holds them, so that a release
    // finds its own without walking everyone's.
    std::multimap<unsigned char*, std::multimap<AngelScript::asCScriptFunction*, CallLink>::iterator>
        pendingLinksByCaller;
    // Entries whose code enters other entries' code directly.
    std::multimap<unsigned char*, unsigned char*> directCallees;
    // The same edges as (callee, caller), so that a release sees at once
    // whether any code still enters it.
    std::set<std::pair<unsigned char*, unsigned char*>> directCallers;
    // Released entries whose code is kept for callers that enter it.
    std::set<unsigned char*> releasedEntries;

    static inline std::atomic<uint64_t> exitsToVm{0};

private:
    unsigned char* StartFunction(AngelScript::asJITFunction* output);
    void FinishFunction(AngelScript::asCScriptFunction* function, jit::Translator& translator, unsigned char* entry);
    void Abandon(AngelScript::asCScriptFunction* function, unsigned char* entry, jit::Translator* translator);
    void ForgetPendingLink(std::multimap<AngelScript::asCScriptFunction*, CallLink>::iterator link);
    void ForgetWaitingSitesOf(unsigned char* entry);
    void ForgetDirectCalleesOf(unsigned char* entry);
    bool HasDirectCallers(unsigned char* entry) const;
    void FreeReleasedWithoutCallers(unsigned char* entry);
    void FreeUnreachableReleased();
    void FreeEntry(unsigned char* entry);

    // Compiled entries not yet released, and releases since the last sweep
    // for released code that only other released code enters: the sweep
    // walks everything, so it waits until as many releases as live entries.
    size_t liveEntries = 0;
    size_t releasesSinceSweep = 0;
};
