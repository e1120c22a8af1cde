/*
 * Answers the calls plug-ins make to the host and runs their entry functions one at a time. Each
 * call first looks for the adapter behind the plug-in; the opcode then decides whether the
 * processor, a parameter or the editor is involved, or a fixed answer is enough.
 * CallVSTPluginEntry publishes the shell ID around the entry call, because the plug-in asks for it
 * from inside through the same callback. The per-thread entry count keeps such nested calls away
 * from resvd1.
 */
#include "hosting/vst/vst_host_callback.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/system/critical_section.h"
#include "hosting/vst/vst_plugin_adapter.h"

namespace Orrin::Audio::VSTHost {

namespace {

// Made on first use and never destroyed: entries may run from static
// destructors of other objects.
System::CCriticalSection& EntryLock()
{
    // The language makes this initialization thread-safe, so two first callers still share one
    // lock.
    static auto* lock = new System::CCriticalSection();
    return *lock;
}

// Read by the callback, which a plug-in may call from any thread.
std::atomic<int32_t> g_currentShellPluginID{0};

// Set while this thread runs an entry function: the instance the entry is
// making has not had its resvd1 written yet, so calls from there are
// answered as for a plug-in without an adapter.
thread_local int t_inEntry = 0;

// 64 bytes: the text, then zeros.
void WriteHostText(void* ptr, const char* text)
{
    if (!ptr)
        return;
    char* target = static_cast<char*>(ptr);
    std::memset(target, 0, 64);
    // At most 63 bytes are copied, so the last byte stays zero from the memset and a longer text
    // is cut but still terminated.
    std::strncpy(target, text, 63);
}

bool KnownCanDo(const char* text)
{
    for (const char* known : {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "receiveVstEvents",
                              "shellCategory", "sendVstTimeInfo"})
        if (std::strcmp(text, known) == 0)
            return true;
    return false;
}

} // namespace

int32_t GetCurrentShellPluginID()
{
    return g_currentShellPluginID.load(std::memory_order_acquire);
}

AEffect* CallVSTPluginEntry(VSTPluginMainProc entry, int32_t shellPluginID)
{
    if (!entry)
        return nullptr;
    AEffect* plugin = nullptr;
    {
        // The lock spans the store, the entry and the reset: the ID is one global, and two entries
        // running at once could read each other's.
        System::CScopedLock lock(EntryLock());
        g_currentShellPluginID.store(shellPluginID, std::memory_order_release);
        ++t_inEntry;
        plugin = entry(&VSTHostCallback);
        --t_inEntry;
        g_currentShellPluginID.store(0, std::memory_order_release);
    }
    // The magic is compared first, so the dispatcher field is looked at only in an instance that
    // identifies itself as a VST 2 effect.
    if (plugin && (plugin->magic != kEffectMagic || !plugin->dispatcher))
        return nullptr;
    return plugin;
}

intptr_t VSTHostCallback(AEffect* plugin, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    // The order of the tests matters: resvd1 is read only for a non-null plug-in and outside an
    // entry call on this thread.
    auto* adapter = plugin && t_inEntry == 0 ? reinterpret_cast<CVSTPluginAdapter*>(plugin->resvd1) : nullptr;
    const bool served = adapter && adapter->IsLoaded();
    auto isParam = [&] {
        // GetAdapter indexes the vector directly, so the plug-in's index is checked here: with 8
        // parameters, 0 to 7 pass, while -1 and 8 are ignored.
        return served && index >= 0 && index < adapter->GetProcessor().GetParamsAdapter().GetCount();
    };

    switch (opcode)
    {
    case audioMasterAutomate:
        // The value passed along in the float argument is not used; listeners learn only that
        // something changed and read the parameter themselves.
        if (isParam())
            adapter->GetProcessor().GetParamsAdapter().GetAdapter(index).OnPluginAutomate();
        return 0;
    case audioMasterVersion:
        return 2400;
    case audioMasterCurrentId:
        return GetCurrentShellPluginID();
    case audioMasterGetTime:
        if (!served)
            return 0;
        // The first request switches the updates on. The address returned points into the
        // processor, so it is valid only as long as that lives.
        adapter->GetProcessor().SetSendsTimeInfo();
        return reinterpret_cast<intptr_t>(adapter->GetProcessor().GetTimeInfo());
    case audioMasterProcessEvents:
        return served && adapter->GetProcessor().ReceivePluginEvents(static_cast<const VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterSizeWindow:
        if (served)
            if (CVSTEditorAdapter* editor = adapter->GetEditorAdapter())
            {
                // Polling stops before the size is set, so that a later Idle does not replace the
                // requested size with the plug-in's rectangle.
                editor->SetPluginResizes(true);
                // The width comes in index and the height in value, which is pointer-sized.
                // Clamping before the cast keeps a huge height huge: with 64-bit pointers,
                // 4294967396 becomes 2147483647 instead of wrapping to 100.
                editor->SetSize(Core::C2DSize(index, static_cast<int32_t>(std::clamp<intptr_t>(value, INT_MIN, INT_MAX))));
            }
        return 1;
    case audioMasterGetSampleRate:
    {
        if (!served)
            return 44100;
        // As a float, then truncated; a rate no float holds answers 0.
        const float rate = static_cast<float>(adapter->GetProcessor().GetSampleRate());
        // As a float the limit rounds to 2147483648, so the comparison must be strict; the largest
        // rate that passes is 2147483520.
        return std::isfinite(rate) && std::fabs(rate) < 2147483647.0f ? static_cast<intptr_t>(rate) : 0;
    }
    case audioMasterGetBlockSize:
        return served ? adapter->GetProcessor().GetBlockSize() : 512;
    case audioMasterGetCurrentProcessLevel:
        return served ? adapter->GetProcessor().GetProcessLevel() : 0;
    case audioMasterGetVendorString:
        WriteHostText(ptr, "Quenlo Audio");
        return 0;
    case audioMasterGetProductString:
        WriteHostText(ptr, "Quenlo's VST Host");
        return 0;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterCanDo:
    {
        if (!ptr)
            return 0;
        const char* text = static_cast<const char*>(ptr);
        if (std::strcmp(text, "sizeWindow") == 0)
        {
            // Merely asking about sizeWindow counts as a sign that the plug-in sizes its own
            // window, so polling ends before any size request arrives.
            if (served)
                if (CVSTEditorAdapter* editor = adapter->GetEditorAdapter())
                    editor->SetPluginResizes(true);
            return 1;
        }
        return KnownCanDo(text) ? 1 : 0;
    }
    case audioMasterGetLanguage:
        return kVstLangEnglish;
    case audioMasterBeginEdit:
        if (isParam())
            adapter->GetProcessor().GetParamsAdapter().GetAdapter(index).OnPluginBeginEdit();
        return 0;
    case audioMasterEndEdit:
        if (isParam())
            adapter->GetProcessor().GetParamsAdapter().GetAdapter(index).OnPluginEndEdit();
        return 0;
    default:
        return 0;
    }
}

} // namespace Orrin::Audio::VSTHost
