// The VST 2 test plug-in: a module that answers what its control block says
// and logs every call both ways. Built once per bundle name; each built copy
// has a block of its own, shared by that copy's instances.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "tests/hosting/plugins/vst2_test_plugin_control.h"

#ifndef ORRIN_TEST_PLUGIN_NAME
// Used when the build passes no name. Reset() also derives the unique ID from the name and
// switches to shell behaviour when it is exactly "Shell".
#define ORRIN_TEST_PLUGIN_NAME "TestPlugin"
#endif

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace VST2TestPlugin {
namespace {

// Enter() records no more calls than this per instance; a call beyond it still runs but has no
// entry in `inside`.
constexpr int kMaxInside = 16;

// One open plug-in. The AEffect the host holds is embedded here and its `object` points back to
// this struct, so an instance must stay at one address until effClose or FreeUnclosable() deletes
// it.
struct CInstance
{
    AEffect effect;
    audioMasterCallback host;
    // Counted from 1, so that 0 in a log entry can mean a call without an instance.
    int32_t number;
    // The host and the plug-in's own threads move parameters at once.
    std::atomic<float> values[kMaxParams];
    // What effEditGetRect hands out; lives as long as the instance.
    ERect rect;
    // Stays within 0..kMaxPrograms-1: the entry clamps it and effSetProgram ignores other values.
    int32_t program;
    // Working name of the current program. effSetProgramName changes only this copy, so the next
    // effSetProgram replaces it with the stored name.
    CText programName;
    // Copied from the control block at creation and not written afterwards, so selecting a program
    // discards parameter edits made since.
    float storedValues[kMaxPrograms][kMaxParams];
    CText storedNames[kMaxPrograms];
    CText effectName;
    int32_t category;
    // Position in the shell listing. It only moves forward, so a fresh listing needs a new
    // instance.
    int32_t nextShellPlugin;
    // The threads of the dispatcher calls in the instance now, one entry
    // per call (under g_logLock).
    std::thread::id inside[kMaxInside];
    int32_t insideCount;
};

// Holds both the settings that steer the answers and the record of what happened. Log entries and
// call counters change under g_logLock; settings such as `gain` are read without it.
CControl g_control;
// Not recursive: Log(), SetAnswer(), CallHost() and the other functions that lock it must not be
// called while it is held.
std::mutex g_logLock;
// Assigning to a std::thread that is still joinable ends the process, so JoinOutputThread() has to
// come between two starts.
std::thread g_outputThread;
// The instance a plug-in keeping a single instance hands out (oneInstance).
CInstance* g_onlyInstance = nullptr;
// Instances a host must refuse (no magic, no dispatcher) and so can never
// close; kept reachable here.
CInstance* g_unclosable[64];
int g_unclosableCount = 0;

// Null exactly when the size below is 0, also after a failed mapping.
void* g_mappedChunk = nullptr;
size_t g_mappedChunkSize = 0;

// Untouched anonymous memory of `bytes` bytes, kept until a larger one is
// asked for.
void* MappedChunk(size_t bytes)
{
    // The mapping only grows: asking for 4096 bytes and then 1024 returns the same address twice,
    // while a larger request invalidates the pointer handed out before.
    if (bytes > g_mappedChunkSize)
    {
        if (g_mappedChunk)
            ::munmap(g_mappedChunk, g_mappedChunkSize);
        // Read-only pages without reserved swap let a test announce a huge chunk at almost no
        // cost. The memory reads as zeros, and writing to it faults.
        g_mappedChunk = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // A failure records size 0, so the next request tries again instead of returning a bad
        // address.
        g_mappedChunkSize = g_mappedChunk == MAP_FAILED ? 0 : bytes;
        if (g_mappedChunk == MAP_FAILED)
            g_mappedChunk = nullptr;
    }
    return g_mappedChunk;
}

// Whether a thread other than this one is in the instance (g_logLock held).
bool OtherThreadInside(const CInstance& instance)
{
    // Entries of the calling thread are passed over: a host that calls back into the plug-in from
    // the same thread is nesting, not overlapping.
    for (int32_t k = 0; k < instance.insideCount; ++k)
        if (instance.inside[k] != std::this_thread::get_id())
            return true;
    return false;
}

// Counts a call that finds another thread in the instance.
void Enter(CInstance* instance)
{
    {
        // The check and the new entry share one lock hold, so when two threads arrive together the
        // second is sure to see the first.
        const std::lock_guard<std::mutex> guard(g_logLock);
        if (OtherThreadInside(*instance))
            ++g_control.overlappingCalls;
        if (instance->insideCount < kMaxInside)
            instance->inside[instance->insideCount++] = std::this_thread::get_id();
    }
    // Leaves room for another thread to come in while this one is inside.
    std::this_thread::yield();
}

// Removes one entry of the calling thread, leaving those of its outer calls. Order in the array
// does not matter, so the last entry fills the gap: with [A, B, A], B leaving gives [A, A].
void Leave(CInstance* instance)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    for (int32_t k = instance->insideCount - 1; k >= 0; --k)
        if (instance->inside[k] == std::this_thread::get_id())
        {
            instance->inside[k] = instance->inside[--instance->insideCount];
            return;
        }
}

// Waits, up to the bound, for another thread to enter the instance.
void AwaitOverlap(CInstance* instance)
{
    // A steady clock keeps the bound right when the system time is changed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(g_control.overlapWaitMilliseconds);
    for (;;)
    {
        {
            // Locked anew on each pass. Holding it through the loop would keep the awaited thread
            // out of Enter(), and the wait would always run to its deadline.
            const std::lock_guard<std::mutex> guard(g_logLock);
            if (OtherThreadInside(*instance))
                return;
        }
        // Tested after the look at the instance, so even an expired bound gets one look.
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::yield();
    }
}

// Relies on `object` being set by VSTPluginMain; a null effect gives null.
CInstance* InstanceOf(AEffect* effect)
{
    return effect ? static_cast<CInstance*>(effect->object) : nullptr;
}

int32_t NumberOf(AEffect* effect)
{
    CInstance* instance = InstanceOf(effect);
    return instance ? instance->number : 0;
}

// The index of the new entry, or -1 when the log is full.
int Log(CallKind kind, AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt,
        const char* text = nullptr)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    // A full log drops the entry but counts it. The -1 returned makes SetAnswer() and
    // SetParameterOf() do nothing.
    if (g_control.logCount >= kMaxLogEntries)
    {
        ++g_control.logOverflow;
        return -1;
    }
    const int at = g_control.logCount++;
    CCall& call = g_control.log[at];
    // ClearLog() resets only the counts, so a reused slot still holds old data. Zeroing it here
    // also supplies the terminator for the text copied below.
    call = CCall{};
    call.kind = kind;
    call.instance = NumberOf(effect);
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    // Kept as a number for comparing addresses; what it pointed to may be gone when the log is
    // read.
    call.pointer = reinterpret_cast<intptr_t>(ptr);
    call.opt = opt;
    if (text)
        std::memcpy(call.text, text, strnlen(text, kLoggedTextCapacity - 1));
    return at;
}

// Fills in the answer after the call has finished. The entry itself is made before the call, so
// calls nested in it appear later in the log and the log keeps the order in which calls began.
void SetAnswer(int at, intptr_t answer)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    if (at >= 0)
        g_control.log[at].answer = answer;
}

void SetParameterOf(int at, float parameter)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    if (at >= 0)
        g_control.log[at].parameter = parameter;
}

// A negative length means a terminated string, copied with its terminator. Otherwise exactly
// `length` bytes are copied and no terminator is added, so a test can hand out unterminated text;
// length 0 leaves the host's buffer as it was. The buffer's size is unknown here, so the text must
// fit it.
void Write(const CText& text, void* ptr)
{
    if (!ptr)
        return;
    if (text.length < 0)
        std::memcpy(ptr, text.bytes, std::strlen(text.bytes) + 1);
    else
        std::memcpy(ptr, text.bytes, static_cast<size_t>(text.length));
}

bool IsParam(AEffect* effect, int32_t index)
{
    // The smaller of the announced count and the array size, so a valid index is always inside
    // `values`.
    return index >= 0 && index < std::min(effect->numParams, kMaxParams);
}

bool IsProgram(AEffect* effect, intptr_t index)
{
    // numPrograms is announced just as the test set it, possibly above kMaxPrograms. The minimum
    // keeps the index inside storedNames and storedValues.
    return index >= 0 && index < std::min(effect->numPrograms, kMaxPrograms);
}

// The dispatcher opcodes whose pointer brings a text in.
const char* TextPassedIn(int32_t opcode, int32_t index, void* ptr)
{
    if (!ptr)
        return nullptr;
    // For other opcodes the pointer may be an output buffer or binary data, which must not be read
    // as a string.
    switch (opcode)
    {
    case effSetProgramName:
    case effString2Parameter:
    case effCanDo:
        return static_cast<const char*>(ptr);
    // The vendor call carries the wrapped opcode in `index`. Only the parsing request brings text
    // in; the display request brings a buffer to fill.
    case effVendorSpecific:
        return index == effString2Parameter ? static_cast<const char*>(ptr) : nullptr;
    default:
        return nullptr;
    }
}

// The path for host calls that should show in the log. The entry is made first, the host is called
// with no lock held so that it may call back in, and then the answer is added. Without a host the
// answer is 0.
intptr_t CallHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    CInstance* instance = InstanceOf(effect);
    const int at = Log(CallKind::HostCall, effect, opcode, index, value, ptr, opt,
                       opcode == audioMasterCanDo && ptr ? static_cast<const char*>(ptr) : nullptr);
    const intptr_t answer = instance && instance->host ? instance->host(effect, opcode, index, value, ptr, opt) : 0;
    SetAnswer(at, answer);
    return answer;
}

void RunTriggers(AEffect* effect, int32_t opcode)
{
    for (CHostCallTrigger& trigger : g_control.triggers)
    {
        if (!trigger.active || trigger.trigger != opcode)
            continue;
        // Works on a copy, so the text pointer given to the host does not point into the control
        // block, which may change during the call.
        const CHostCallTrigger call = trigger;
        // Cleared before the call: if the host answers by sending the same opcode again, a
        // one-time trigger does not fire a second time.
        if (trigger.once)
            trigger.active = false;
        // An empty text is sent as a null pointer.
        CallHost(effect, call.opcode, call.index, call.value, call.text[0] ? const_cast<char*>(call.text) : nullptr,
                 call.opt);
    }
}

// Reads the whole record, as a plug-in that walks its speakers does.
void LogArrangement(const VstSpeakerArrangement* arrangement, CLoggedArrangement& logged)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    logged = CLoggedArrangement{};
    if (!arrangement)
    {
        // Tells a null arrangement apart from a real one, whose count is at least 8.
        logged.byteCount = -1;
        return;
    }
    logged.type = arrangement->type;
    logged.numChannels = arrangement->numChannels;
    // Reads at least the eight speakers the struct declares, even for fewer channels: numChannels
    // 2 still copies 8 records, and a larger count copies that many up to kMaxLoggedSpeakers. The
    // host's record must really be that long.
    const int speakers = std::clamp(std::max(arrangement->numChannels, 8), 0, kMaxLoggedSpeakers);
    // The leading 8 bytes are the two 32-bit fields, type and numChannels.
    logged.byteCount = 8 + static_cast<int32_t>(sizeof(VstSpeakerProperties)) * speakers;
    std::memcpy(logged.bytes, arrangement, static_cast<size_t>(logged.byteCount));
}

void LogEvents(const VstEvents* events)
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    // A null list is counted too. Lists number from 1, and each logged event carries the number of
    // the list it came in.
    const int32_t list = ++g_control.eventListCount;
    if (!events)
        return;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        // Null entries and events beyond the log's capacity are left out without being counted.
        if (!event || g_control.eventCount >= kMaxEventLog)
            continue;
        CReceivedEvent& logged = g_control.eventLog[g_control.eventCount++];
        logged = CReceivedEvent{};
        logged.list = list;
        logged.type = event->type;
        logged.byteSize = event->byteSize;
        logged.deltaFrames = event->deltaFrames;
        if (event->type == kVstMidiType)
            std::memcpy(logged.midiData, reinterpret_cast<const VstMidiEvent*>(event)->midiData, 4);
        else if (event->type == kVstSysExType)
        {
            const auto* dump = reinterpret_cast<const VstMidiSysexEvent*>(event);
            // The size as sent, which may exceed the bytes kept: the copy below stops at
            // kMaxLoggedDump.
            logged.dumpBytes = dump->dumpBytes;
            if (dump->sysexDump && dump->dumpBytes > 0)
                std::memcpy(logged.dump, dump->sysexDump, static_cast<size_t>(std::min(dump->dumpBytes, kMaxLoggedDump)));
        }
    }
}

// Sends the given events to the host in one list; the host's answer.
intptr_t SendEvents(AEffect* effect, const COutputEvent* events, int32_t count)
{
    // Starts with the same fields as VstEvents, but has room for kMaxOutputEvents pointers where
    // the SDK struct declares a short array.
    struct CList
    {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[kMaxOutputEvents];
    } list{};
    // The records live on this stack frame, so they are valid for the host only until its callback
    // returns. The alignment allows them to be used as event structs.
    alignas(16) unsigned char records[kMaxOutputEvents][kVstEventRecordSize] = {};
    count = std::clamp(count, 0, kMaxOutputEvents);
    for (int32_t i = 0; i < count; ++i)
    {
        const COutputEvent& event = events[i];
        if (event.type == kVstSysExType)
        {
            auto* dump = reinterpret_cast<VstMidiSysexEvent*>(records[i]);
            dump->type = kVstSysExType;
            dump->byteSize = sizeof(VstMidiSysexEvent);
            dump->deltaFrames = event.deltaFrames;
            dump->dumpBytes = std::clamp(event.size, 0, kMaxLoggedDump);
            // Points at the caller's bytes without copying, so `events` must stay unchanged until
            // the host has answered.
            dump->sysexDump = reinterpret_cast<char*>(const_cast<unsigned char*>(event.bytes));
        }
        else
        {
            auto* midi = reinterpret_cast<VstMidiEvent*>(records[i]);
            midi->type = event.type;
            midi->byteSize = sizeof(VstMidiEvent);
            midi->deltaFrames = event.deltaFrames;
            std::memcpy(midi->midiData, event.bytes, 4);
        }
        list.events[i] = reinterpret_cast<VstEvent*>(records[i]);
    }
    // A count of 0 still sends a list, an empty one.
    list.numEvents = count;
    return CallHost(effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

// Gives the reply to one dispatcher call, run by Dispatcher() between Enter() and Leave(). No lock
// is held on entry, so cases that write to the record take g_logLock themselves.
intptr_t Answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr)
{
    CInstance* instance = InstanceOf(effect);
    switch (opcode)
    {
    case effSetProgram:
        // With trustsProgramCalls the plug-in aborts on a program that does not exist, which turns
        // a host mistake into a visible crash. Without it such a call is ignored.
        if (g_control.trustsProgramCalls && !IsProgram(effect, value))
            std::abort();
        if (IsProgram(effect, value))
        {
            instance->program = static_cast<int32_t>(value);
            instance->programName = instance->storedNames[value];
            // Loads every slot, including those at or above numParams.
            for (int i = 0; i < kMaxParams; ++i)
                instance->values[i].store(instance->storedValues[value][i]);
        }
        return 0;
    case effGetProgram:
        return instance->program;
    case effSetProgramName:
        // A name of 24 characters passes; one of 25 aborts.
        if (g_control.trustsProgramCalls && ptr && std::strlen(static_cast<const char*>(ptr)) > 24)
            std::abort();
        if (ptr)
            instance->programName.Set(static_cast<const char*>(ptr));
        return 0;
    case effGetProgramName:
        Write(instance->programName, ptr);
        return 0;
    case effGetProgramNameIndexed:
        if (!IsProgram(effect, index))
            return 0;
        Write(instance->storedNames[index], ptr);
        return 1;
    case effGetChunk:
        // Keeps this call inside the instance for a while, so that a host failing to serialise its
        // threads is caught by the check in Enter().
        if (g_control.overlapWaitMilliseconds > 0)
            AwaitOverlap(instance);
        // A mapped chunk takes precedence over the block's own. If mapping fails, the host gets a
        // null pointer and size 0.
        if (g_control.mappedChunkBytes > 0)
        {
            void* mapped = MappedChunk(static_cast<size_t>(g_control.mappedChunkBytes));
            if (ptr)
                *static_cast<void**>(ptr) = mapped;
            return mapped ? static_cast<intptr_t>(g_control.mappedChunkBytes) : 0;
        }
        // With chunkWithoutData the pointer is null while the size returned is still chunkSize, a
        // combination hosts have to cope with.
        if (ptr)
            *static_cast<void**>(ptr) = g_control.chunkWithoutData ? nullptr : g_control.chunk;
        return g_control.chunkSize;
    case effMainsChanged:
        // Switching on may change the channel counts in the AEffect the host already holds,
        // without notifying it. A grown count of 0 means no change.
        if (value == 1 && g_control.grownInputs != 0)
            effect->numInputs = g_control.grownInputs;
        if (value == 1 && g_control.grownOutputs != 0)
            effect->numOutputs = g_control.grownOutputs;
        return 0;
    case effSetChunk:
    {
        const std::lock_guard<std::mutex> guard(g_logLock);
        ++g_control.setChunkCalls;
        g_control.setChunkIndex = index;
        // Records the size the host claimed; the copy below keeps at most kMaxChunk bytes. The
        // data is only recorded, not applied to parameters.
        g_control.setChunkSize = value;
        if (ptr && value > 0)
            std::memcpy(g_control.setChunk, ptr, static_cast<size_t>(std::min<intptr_t>(value, kMaxChunk)));
        return 0;
    }
    case effShellGetNextPlugin:
    {
        // An instance created for one of the shell's plug-ins has another category and lists
        // nothing.
        if (instance->category != kPlugCategShell)
            return 0;
        // Past the end of the list, shellAfterList decides: repeat the last entry on each call,
        // invent new ones without end, or return 0 to finish. With two entries and kShellEndless,
        // the third call has n = 2 and gives "Endless 2" with ID 0x10002.
        if (instance->nextShellPlugin >= g_control.shellCount)
        {
            const int listed = std::min(g_control.shellCount, kMaxShellPlugins);
            if (g_control.shellAfterList == kShellRepeats && listed > 0)
            {
                Write(g_control.shellNames[listed - 1], ptr);
                return g_control.shellIDs[listed - 1];
            }
            if (g_control.shellAfterList != kShellEndless)
                return 0;
            const int n = instance->nextShellPlugin++;
            if (ptr)
                std::snprintf(static_cast<char*>(ptr), 64, "Endless %d", n);
            return 0x10000 + n;
        }
        const int at = instance->nextShellPlugin++;
        Write(g_control.shellNames[at], ptr);
        return g_control.shellIDs[at];
    }
    case effGetParamName:
        if (IsParam(effect, index))
            Write(g_control.paramNames[index], ptr);
        return 0;
    case effGetParamLabel:
        if (IsParam(effect, index))
            Write(g_control.paramLabels[index], ptr);
        return 0;
    case effGetParamDisplay:
        if (IsParam(effect, index))
            Write(g_control.paramDisplays[index], ptr);
        return 0;
    case effString2Parameter:
        return g_control.string2ParameterAnswer;
    case effGetEffectName:
        Write(instance->effectName, ptr);
        return 1;
    case effGetVendorString:
        Write(g_control.vendorString, ptr);
        return 1;
    case effGetProductString:
        Write(g_control.productString, ptr);
        return 1;
    case effGetPlugCategory:
        return instance->category;
    case effGetTailSize:
        return g_control.tailSize;
    // The first entry with exactly the same text wins; an unlisted question gets 0.
    case effCanDo:
        if (ptr)
            for (int i = 0; i < std::min(g_control.canDoCount, kMaxCanDoAnswers); ++i)
                if (std::strcmp(g_control.canDo[i].text, static_cast<const char*>(ptr)) == 0)
                    return g_control.canDo[i].answer;
        return 0;
    case effVendorSpecific:
    {
        // The wrapped opcode in `index` picks the prepared answer; others get 0.
        const CVendorAnswer* answer = index == effGetParamDisplay   ? &g_control.vendorDisplay
                                      : index == effString2Parameter ? &g_control.vendorParse
                                                                     : nullptr;
        if (!answer)
            return 0;
        // Length 0 leaves the buffer untouched while the answer is still returned, so a test can
        // claim success without text.
        if (answer->text.length != 0)
            Write(answer->text, ptr);
        return answer->answer;
    }
    case effEditGetRect:
        if (!ptr || !g_control.hasRect)
            return 0;
        // Copied into the instance so that the pointer the host keeps does not refer to the
        // control block, which Reset() clears.
        instance->rect = g_control.rect;
        *static_cast<ERect**>(ptr) = &instance->rect;
        return 1;
    case effEditOpen:
        return g_control.editOpenAnswer;
    case effGetInputProperties:
    case effGetOutputProperties:
    {
        const CText* labels = opcode == effGetInputProperties ? g_control.inputLabels : g_control.outputLabels;
        // Only the label is written; the other pin fields keep what the host put there.
        if (ptr && g_control.pinAnswer != 0 && index >= 0 && index < kMaxPins)
            Write(labels[index], static_cast<VstPinProperties*>(ptr)->label);
        return g_control.pinAnswer;
    }
    // This opcode passes two records: the input arrangement in `value`, the output arrangement in
    // `ptr`.
    case effSetSpeakerArrangement:
        LogArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value), g_control.inputArrangement);
        LogArrangement(static_cast<const VstSpeakerArrangement*>(ptr), g_control.outputArrangement);
        return g_control.speakerArrangementAnswer;
    case effProcessEvents:
        LogEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    default:
        (void)value;
        return 0;
    }
}

// Logs the call, fires the triggers, enters the instance, answers, leaves, then records the
// answer. Triggers come before Enter(), so host calls they make are not counted as time inside the
// instance.
intptr_t Dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    const int at = Log(CallKind::Dispatcher, effect, opcode, index, value, ptr, opt, TextPassedIn(opcode, index, ptr));
    // Closing skips Enter() and Leave(), since Leave() would touch the deleted instance. Triggers
    // fire first, while the effect passed to the host still exists.
    if (opcode == effClose)
    {
        RunTriggers(effect, opcode);
        SetAnswer(at, 1);
        // Forgotten before the delete, so the next entry call creates a new instance instead of
        // handing out freed memory.
        if (InstanceOf(effect) == g_onlyInstance)
            g_onlyInstance = nullptr;
        delete InstanceOf(effect);
        const std::lock_guard<std::mutex> guard(g_logLock);
        // Lowered after the delete, so a lower count means the instance is already gone.
        --g_control.instancesAlive;
        return 1;
    }
    RunTriggers(effect, opcode);
    CInstance* instance = InstanceOf(effect);
    if (instance)
        Enter(instance);
    const intptr_t answer = Answer(effect, opcode, index, value, ptr);
    if (instance)
        Leave(instance);
    SetAnswer(at, answer);
    return answer;
}

// Logged even for an index out of range; only the store is skipped. Parameter calls do not go
// through Enter(), so they never count as overlapping.
void SetParameter(AEffect* effect, int32_t index, float parameter)
{
    const int at = Log(CallKind::SetParameter, effect, 0, index, 0, nullptr, 0.0f);
    SetParameterOf(at, parameter);
    if (IsParam(effect, index))
        InstanceOf(effect)->values[index].store(parameter);
}

float GetParameter(AEffect* effect, int32_t index)
{
    // Read once, so the logged value and the returned one agree even if another thread changes the
    // parameter meanwhile.
    const float parameter = IsParam(effect, index) ? InstanceOf(effect)->values[index].load() : 0.0f;
    const int at = Log(CallKind::GetParameter, effect, 0, index, 0, nullptr, 0.0f);
    SetParameterOf(at, parameter);
    return parameter;
}

// Output j = input j x gain; outputs without an input are silent.
void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames)
{
    Log(CallKind::ProcessReplacing, effect, 0, 0, sampleFrames, nullptr, 0.0f);
    const VstTimeInfo* time = nullptr;
    // Asked before g_logLock is taken, because CallHost() locks it too.
    if (g_control.askTimeInProcess)
        time = reinterpret_cast<const VstTimeInfo*>(CallHost(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    {
        const std::lock_guard<std::mutex> guard(g_logLock);
        // Blocks beyond the log's capacity are still rendered, just not recorded.
        if (g_control.processCount < kMaxProcessLog)
        {
            CProcessCall& call = g_control.processLog[g_control.processCount++];
            call = CProcessCall{};
            call.instance = NumberOf(effect);
            call.frames = sampleFrames;
            for (int i = 0; i < kMaxLoggedPointers; ++i)
            {
                // Channels that do not exist, or come without a buffer array, are logged as 0.
                call.inputs[i] = inputs && i < effect->numInputs ? reinterpret_cast<intptr_t>(inputs[i]) : 0;
                call.outputs[i] = outputs && i < effect->numOutputs ? reinterpret_cast<intptr_t>(outputs[i]) : 0;
            }
            if (time)
            {
                call.hasTime = true;
                call.time = *time;
            }
        }
    }
    // A negative frame count becomes 0; cast directly, it would turn into a huge size.
    const size_t frames = static_cast<size_t>(std::max(sampleFrames, 0));
    for (int32_t j = 0; j < effect->numOutputs; ++j)
    {
        if (!outputs || !outputs[j])
            continue;
        // With one input and two outputs, output 0 is input 0 times the gain and output 1 is
        // filled with zeros.
        if (j < effect->numInputs && inputs && inputs[j])
            for (size_t k = 0; k < frames; ++k)
                outputs[j][k] = inputs[j][k] * g_control.gain;
        else
            std::fill(outputs[j], outputs[j] + frames, 0.0f);
    }
    if (g_control.outputEventCount > 0)
    {
        const int32_t count = g_control.outputEventCount;
        // Cleared before sending, so a queued batch goes out with one block only; the count is
        // kept in a local for the call.
        g_control.outputEventCount = 0;
        g_control.outputAnswer = SendEvents(effect, g_control.outputEvents, count);
    }
}

// The thread uses `effect` until its last note, so it must be joined before the effect is closed.
void StartOutputThread(AEffect* effect, int32_t count)
{
    g_outputThread = std::thread([effect, count] {
        for (int32_t k = 0; k < count; ++k)
        {
            COutputEvent note{};
            note.type = kVstMidiType;
            note.deltaFrames = k;
            note.bytes[0] = 0x90;
            // Keeps the note number in the MIDI range 0..127: k = 130 gives 2.
            note.bytes[1] = static_cast<unsigned char>(k & 0x7F);
            note.bytes[2] = 100;
            const intptr_t answer = SendEvents(effect, &note, 1);
            // Taken only after SendEvents() returns, since that locks it itself.
            const std::lock_guard<std::mutex> guard(g_logLock);
            ++g_control.threadSent;
            if (answer == 1)
                ++g_control.threadAccepted;
        }
    });
}

// Deletes the instances directly, as they cannot be closed through a dispatcher. Effect pointers
// the entry returned for them are invalid afterwards.
void FreeUnclosable()
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    for (int i = 0; i < g_unclosableCount; ++i)
    {
        delete g_unclosable[i];
        --g_control.instancesAlive;
    }
    g_unclosableCount = 0;
}

void JoinOutputThread()
{
    // Makes the call harmless when no thread was started or it was joined already. The caller must
    // not hold g_logLock, which the thread needs to finish.
    if (g_outputThread.joinable())
        g_outputThread.join();
}

void Automate(AEffect* effect, int32_t index, float value)
{
    // Stored before the host is told, so a host that reads the parameter back inside the callback
    // gets the new value. An invalid index is still reported.
    if (IsParam(effect, index))
        InstanceOf(effect)->values[index].store(value);
    CallHost(effect, audioMasterAutomate, index, 0, nullptr, value);
}

// Empties the lists by setting their counts to 0; settings, setChunk records and instance counts
// remain.
void ClearLog()
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    g_control.logCount = 0;
    g_control.logOverflow = 0;
    g_control.processCount = 0;
    g_control.eventCount = 0;
    g_control.eventListCount = 0;
}

void Reset()
{
    const std::lock_guard<std::mutex> guard(g_logLock);
    // Kept across the wipe because instances may still be open. instancesMade is not kept, so
    // numbering starts again at 1.
    const int32_t alive = g_control.instancesAlive;
    std::memset(static_cast<void*>(&g_control), 0, sizeof(g_control));
    g_control.instancesAlive = alive;
    g_control.numInputs = 2;
    g_control.numOutputs = 2;
    g_control.flags = effFlagsCanReplacing;
    g_control.version = 1;
    const char* name = ORRIN_TEST_PLUGIN_NAME;
    // Packs up to four characters, first one highest: "TestPlugin" gives "Test", 0x54657374.
    for (int i = 0; i < 4 && name[i]; ++i)
        g_control.uniqueID = (g_control.uniqueID << 8) | static_cast<unsigned char>(name[i]);
    g_control.effectName.Set(name);
    g_control.vendorString.Set("Orrin Tests");
    g_control.productString.Set(name);
    g_control.plugCategory = kPlugCategEffect;
    g_control.gain = 1.0f;
    for (int p = 0; p < kMaxPrograms; ++p)
        g_control.programNames[p].Set("");
    // The bundle named "Shell" starts out with two plug-ins to list.
    if (std::strcmp(name, "Shell") == 0)
    {
        g_control.isShell = true;
        g_control.shellCount = 2;
        g_control.shellIDs[0] = 0x41414141; // 'AAAA'
        g_control.shellIDs[1] = 0x42424242; // 'BBBB'
        g_control.shellNames[0].Set("Shell A");
        g_control.shellNames[1].Set("Shell B");
        g_control.plugCategory = kPlugCategShell;
    }
    for (int i = 0; i < kMaxPins; ++i)
    {
        g_control.inputLabels[i].Set("");
        g_control.outputLabels[i].Set("");
    }
    for (int i = 0; i < kMaxParams; ++i)
    {
        g_control.paramNames[i].Set("");
        g_control.paramLabels[i].Set("");
        g_control.paramDisplays[i].Set("");
    }
    // The wipe cleared these pointers as well. Through them a test reaches functions that have no
    // exported symbol of their own.
    g_control.reset = &Reset;
    g_control.clearLog = &ClearLog;
    g_control.callHost = &CallHost;
    g_control.automate = &Automate;
    g_control.startOutputThread = &StartOutputThread;
    g_control.joinOutputThread = &JoinOutputThread;
    g_control.freeUnclosable = &FreeUnclosable;
}

// Fills in the defaults when the module is loaded, before a host can call the entry. It must stay
// below the globals Reset() uses, as globals in one source file are initialised in order of
// definition.
const struct CInitializer
{
    CInitializer() { Reset(); }
} g_initializer;

} // namespace
} // namespace VST2TestPlugin

// C linkage gives a plain symbol name, so a test can look up the block in the loaded module and
// change settings before the entry is called.
TEST_PLUGIN_EXPORT VST2TestPlugin::CControl* VST2TestPluginControl()
{
    return &VST2TestPlugin::g_control;
}

TEST_PLUGIN_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    using namespace VST2TestPlugin;
    if (g_control.entryMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_control.entryMilliseconds));
    intptr_t currentId = 0;
    if (g_control.askCurrentIdInEntry || g_control.isShell)
    {
        // No instance exists yet, so the host is asked with a null effect.
        currentId = host ? host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f) : 0;
        const std::lock_guard<std::mutex> guard(g_logLock);
        if (g_control.entryCalls < kMaxEntryCalls)
            g_control.entryCurrentIds[g_control.entryCalls] = currentId;
        // Counts past kMaxEntryCalls too, though only the first IDs are stored.
        ++g_control.entryCalls;
    }
    // Comes after the question above, so a refused entry still leaves its record.
    if (g_control.refuseEntry)
        return nullptr;
    // Returns the same AEffect again, without counting another instance.
    if (g_control.oneInstance && g_onlyInstance)
        return &g_onlyInstance->effect;
    // On lack of memory the entry returns null instead of letting an exception pass into the host.
    auto* instance = new (std::nothrow) CInstance{};
    if (!instance)
        return nullptr;
    if (g_control.oneInstance)
        g_onlyInstance = instance;
    {
        const std::lock_guard<std::mutex> guard(g_logLock);
        instance->number = ++g_control.instancesMade;
        ++g_control.instancesAlive;
    }
    instance->host = host;
    for (int i = 0; i < kMaxParams; ++i)
        instance->values[i].store(g_control.initialValues[i]);
    std::memcpy(instance->storedValues, g_control.programValues, sizeof(instance->storedValues));
    for (int p = 0; p < kMaxPrograms; ++p)
        instance->storedNames[p] = g_control.programNames[p];
    // Clamped to the array size, not to numPrograms, so a test can start on a program outside the
    // announced range.
    instance->program = std::clamp(g_control.initialProgram, 0, kMaxPrograms - 1);
    instance->programName = instance->storedNames[instance->program];
    instance->effectName = g_control.effectName;
    instance->category = g_control.plugCategory;
    AEffect& effect = instance->effect;
    effect.magic = g_control.wrongMagic ? 0x50747356 : kEffectMagic;
    effect.dispatcher = g_control.noDispatcher ? nullptr : &Dispatcher;
    effect.setParameter = &SetParameter;
    effect.getParameter = &GetParameter;
    // Announced unclamped, unlike numParams below; IsProgram() guards the arrays.
    effect.numPrograms = g_control.numPrograms;
    effect.numParams = std::clamp(g_control.numParams, 0, kMaxParams);
    effect.numInputs = g_control.numInputs;
    effect.numOutputs = g_control.numOutputs;
    effect.flags = g_control.flags;
    effect.initialDelay = g_control.initialDelay;
    effect.ioRatio = 1.0f;
    // The link InstanceOf() follows in later calls.
    effect.object = instance;
    effect.uniqueID = g_control.uniqueID;
    // A current ID that matches a listed plug-in makes this instance that plug-in: 0x42424242
    // gives "Shell B" under that ID as an ordinary effect. With 0 or an unknown ID it stays the
    // shell and can list its contents.
    if (g_control.isShell)
    {
        instance->category = kPlugCategShell;
        for (int k = 0; k < std::min(g_control.shellCount, kMaxShellPlugins); ++k)
            if (currentId != 0 && currentId == g_control.shellIDs[k])
            {
                effect.uniqueID = g_control.shellIDs[k];
                instance->effectName = g_control.shellNames[k];
                instance->category = kPlugCategEffect;
            }
    }
    effect.version = g_control.version;
    effect.processReplacing = g_control.noProcessReplacing ? nullptr : &ProcessReplacing;
    // Calls the host before it has received the effect from the entry, so the fields are filled in
    // first. These calls bypass CallHost(): their answers go to entryHostAnswers, not to the log.
    if (g_control.callHostFromEntry && host)
    {
        effect.resvd1 = g_control.entryResvd1;
        const int32_t opcodes[] = {audioMasterVersion, audioMasterGetSampleRate, audioMasterGetTime};
        for (int k = 0; k < 3; ++k)
            g_control.entryHostAnswers[k] = host(&effect, opcodes[k], 0, 0, nullptr, 0.0f);
    }
    // Kept for FreeUnclosable(), since a host that refuses the effect will not send effClose.
    if ((g_control.wrongMagic || g_control.noDispatcher) && g_unclosableCount < 64)
        g_unclosable[g_unclosableCount++] = instance;
    return &effect;
}
