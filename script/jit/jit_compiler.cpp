#include "script/jit/jit_compiler.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <as_scriptfunction.h>

#include "script/as_engine.h"
#include "script/caught_exception_stack.h"
#include "script/jit/conversion_routines.h"
#include "script/jit/executable_page.h"
#include "script/jit/jit_mutex.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::ExecutablePage;

namespace {

// A new page is started for a function when the current one has no more
// than this many bytes free.
constexpr uint32_t NearlyFullPage = 255;

// Pages are asked for next to the JIT's own routines, so that generated code
// reaches them with rel32 calls.
const void* PageHint()
{
    return reinterpret_cast<const void*>(&jit::ConvertFloatToInt);
}

void WriteImmediate(unsigned char* immediate, const void* value)
{
    const auto bits = reinterpret_cast<uintptr_t>(value);
    std::memcpy(immediate, &bits, sizeof bits);
}

} // namespace

asCJITCompiler::asCJITCompiler(int flags) : mutex(new assembler::JitMutex), flags(flags)
{
}

asCJITCompiler::~asCJITCompiler()
{
    for (auto& [entry, page] : pages.entryPages)
        page->Release();
    if (pages.currentPage != nullptr)
        pages.currentPage->Release();
    delete mutex;
}

int asCJITCompiler::CompileFunction(asIScriptFunction* scriptFunction, asJITFunction* output)
{
    auto* function = static_cast<asCScriptFunction*>(scriptFunction);
    asUINT length = 0;
    asDWORD* byteCode = function->GetByteCode(&length);
    // Once the engine's scripts are aborted none of its code runs again: an
    // abandoned build skips the rest of its compilation.
    if (byteCode == nullptr || length == 0 ||
        Orrin::AngelScriptEngine::CASEngine::AreScriptsAborted(function->GetEngine())) {
        *output = nullptr;
        return 1;
    }

    mutex->Lock();
    unsigned char* entry = nullptr;
    std::unique_ptr<jit::Translator> translator;
    std::string failure;
    // A loop index that some instruction reads from its slot is kept there
    // instead, in a second translation.
    for (bool carryIndexes : {true, false}) {
        try {
            entry = StartFunction(output);
            translator = std::make_unique<jit::Translator>(*this, function, byteCode, length, entry);
            translator->carryIndexes = carryIndexes;
            translator->Translate();
            FinishFunction(function, *translator, entry);
            mutex->Unlock();
            return 0;
        } catch (const char* text) {
            if (carryIndexes && text == jit::Translator::CarriedIndexText) {
                Abandon(function, entry, translator.get());
                translator.reset();
                entry = nullptr;
                continue;
            }
            failure = text;
        } catch (int) {
            failure = "Invalid operand for the assembler.";
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "Unknown error.";
        }
        break;
    }

    // An error left the function half translated. Thrown on, it would pass
    // through the engine's build, which would never leave its build state;
    // the function stays interpreted instead, and nothing of this compilation
    // stays behind.
    Abandon(function, entry, translator.get());
    translator.reset();
    // Its catch blocks still need their way in.
    *output = Orrin::AngelScriptEngine::MarkCatchBlockEntries(function) ? &Orrin::AngelScriptEngine::EnterCatchBlock
                                                                         : nullptr;
    mutex->Unlock();

    const std::string message =
        std::string("JIT compiler: '") + function->GetDeclaration() + "' stays interpreted: " + failure;
    const char* section = function->GetScriptSectionName();
    const int declaredAt = function->scriptData->declaredAt;
    function->GetEngine()->WriteMessage(section != nullptr ? section : "", declaredAt & 0xFFFFF, declaredAt >> 20,
                                        asMSGTYPE_WARNING, message.c_str());
    return *output != nullptr ? 1 : -1;
}

unsigned char* asCJITCompiler::StartFunction(asJITFunction* output)
{
    ExecutablePage* current = pages.currentPage;
    if (current == nullptr || current->size - current->used <= NearlyFullPage) {
        auto* page = new ExecutablePage(assembler::CodePageRequestSize, PageHint());
        if (!page->IsMapped()) {
            page->Release();
            throw "Could not map executable memory.";
        }
        if (current != nullptr)
            current->Release();
        pages.currentPage = current = page;
    }
    current->Retain();
    unsigned char* entry = current->base + current->used;
    pages.entryPages.insert({entry, current});
    *output = reinterpret_cast<asJITFunction>(entry);
    return entry;
}

void asCJITCompiler::FinishFunction(asCScriptFunction* function, jit::Translator& translator, unsigned char* entry)
{
    for (auto& block : translator.TakeBlocks())
        entryBlocks.insert({entry, std::move(block)});

    ExecutablePage* page = pages.currentPage;
    const auto written = translator.emitter.writePosition - page->base;
    if (written > page->used && written <= page->size)
        page->used = static_cast<uint32_t>(written);

    // Call sites compiled before this function now enter it directly. Each
    // record goes once filled: the key may be reused by another function
    // once this one is released.
    if (translator.firstJitEntry != nullptr) {
        for (auto link = pendingCallLinks.lower_bound(function);
             link != pendingCallLinks.end() && link->first == function;) {
            // The argument first: the site tests the entry.
            WriteImmediate(link->second.argumentImmediate, translator.firstJitEntry);
            WriteImmediate(link->second.entryImmediate, entry);
            AddDirectCallee(link->second.callerEntry, entry);
            ForgetPendingLink(link++);
        }
    }
    ++liveEntries;
}

void asCJITCompiler::Abandon(asCScriptFunction* function, unsigned char* entry, jit::Translator* translator)
{
    if (translator != nullptr)
        translator->ForgetJitEntries();
    for (auto link = pendingCallLinks.lower_bound(function);
         link != pendingCallLinks.end() && link->first == function;)
        ForgetPendingLink(link++);
    if (entry == nullptr)
        return;
    ForgetWaitingSitesOf(entry);
    ForgetDirectCalleesOf(entry);
    const auto [first, last] = pages.entryPages.equal_range(entry);
    for (auto pair = first; pair != last; ++pair)
        pair->second->Release();
    pages.entryPages.erase(first, last);
}

void asCJITCompiler::AddPendingCallLink(asCScriptFunction* callee, const CallLink& link)
{
    const auto inserted = pendingCallLinks.insert({callee, link});
    pendingLinksByCaller.insert({link.callerEntry, inserted});
}

void asCJITCompiler::ForgetPendingLink(std::multimap<asCScriptFunction*, CallLink>::iterator link)
{
    const auto [first, last] = pendingLinksByCaller.equal_range(link->second.callerEntry);
    for (auto byCaller = first; byCaller != last; ++byCaller) {
        if (byCaller->second == link) {
            pendingLinksByCaller.erase(byCaller);
            break;
        }
    }
    pendingCallLinks.erase(link);
}

// Sites in this code that still wait for a callee are forgotten: the callee's
// object, their key, may belong to another function later.
void asCJITCompiler::ForgetWaitingSitesOf(unsigned char* entry)
{
    const auto [first, last] = pendingLinksByCaller.equal_range(entry);
    for (auto byCaller = first; byCaller != last; ++byCaller)
        pendingCallLinks.erase(byCaller->second);
    pendingLinksByCaller.erase(first, last);
}

void asCJITCompiler::ForgetDirectCalleesOf(unsigned char* entry)
{
    const auto [first, last] = directCallees.equal_range(entry);
    for (auto edge = first; edge != last; ++edge)
        directCallers.erase({edge->second, entry});
    directCallees.erase(first, last);
}

bool asCJITCompiler::HasDirectCallers(unsigned char* entry) const
{
    const auto caller = directCallers.lower_bound({entry, nullptr});
    return caller != directCallers.end() && caller->first == entry;
}

void asCJITCompiler::AddDirectCallee(unsigned char* caller, const void* callee)
{
    auto* calleeEntry = static_cast<unsigned char*>(const_cast<void*>(callee));
    if (calleeEntry == caller || !directCallers.insert({calleeEntry, caller}).second)
        return;
    directCallees.insert({caller, calleeEntry});
}

void asCJITCompiler::ReleaseJITFunction(asJITFunction function)
{
    auto* entry = reinterpret_cast<unsigned char*>(function);
    mutex->Lock();
    if ((pages.entryPages.count(entry) != 0 || entryBlocks.count(entry) != 0) &&
        releasedEntries.insert(entry).second) {
        ForgetWaitingSitesOf(entry);
        if (liveEntries > 0)
            --liveEntries;
        FreeReleasedWithoutCallers(entry);
        // Released code that only a cycle of released code enters is found
        // by a sweep of everything, run once releases since the last one
        // match the live entries, so that its cost spreads over them.
        if (++releasesSinceSweep >= liveEntries && !releasedEntries.empty())
            FreeUnreachableReleased();
    }
    mutex->Unlock();
}

// Released code that no code enters goes at once, and with it the released
// callees that only it entered, and theirs.
void asCJITCompiler::FreeReleasedWithoutCallers(unsigned char* entry)
{
    std::vector<unsigned char*> pending{entry};
    std::vector<unsigned char*> callees;
    while (!pending.empty()) {
        unsigned char* released = pending.back();
        pending.pop_back();
        if (HasDirectCallers(released) || releasedEntries.erase(released) == 0)
            continue;
        callees.clear();
        const auto [first, last] = directCallees.equal_range(released);
        for (auto edge = first; edge != last; ++edge)
            callees.push_back(edge->second);
        FreeEntry(released);
        for (unsigned char* callee : callees) {
            if (releasedEntries.count(callee) != 0 && !HasDirectCallers(callee))
                pending.push_back(callee);
        }
    }
}

// Released code stays while code that is not released enters it directly,
// through any chain of released functions: a caller keeps its callees'
// pages and blocks. Everything else released goes.
void asCJITCompiler::FreeUnreachableReleased()
{
    releasesSinceSweep = 0;
    std::set<unsigned char*> kept;
    std::vector<unsigned char*> pending;
    for (auto pair = pages.entryPages.begin(); pair != pages.entryPages.end();
         pair = pages.entryPages.upper_bound(pair->first)) {
        if (releasedEntries.count(pair->first) == 0)
            pending.push_back(pair->first);
    }
    while (!pending.empty()) {
        unsigned char* caller = pending.back();
        pending.pop_back();
        const auto [first, last] = directCallees.equal_range(caller);
        for (auto edge = first; edge != last; ++edge) {
            if (releasedEntries.count(edge->second) != 0 && kept.insert(edge->second).second)
                pending.push_back(edge->second);
        }
    }
    for (auto released = releasedEntries.begin(); released != releasedEntries.end();) {
        if (kept.count(*released) != 0) {
            ++released;
            continue;
        }
        FreeEntry(*released);
        released = releasedEntries.erase(released);
    }
}

void asCJITCompiler::FreeEntry(unsigned char* entry)
{
    const auto [first, last] = pages.entryPages.equal_range(entry);
    for (auto pair = first; pair != last; ++pair) {
        // The next compilation starts a new page, so that this one can go
        // once its other functions are released.
        if (pair->second == pages.currentPage) {
            pages.currentPage->Release();
            pages.currentPage = nullptr;
        }
        pair->second->Release();
    }
    pages.entryPages.erase(first, last);
    entryBlocks.erase(entry);
    ForgetDirectCalleesOf(entry);
}
