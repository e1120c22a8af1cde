// The control block of the VST 2 test plug-in, shared by the module and the
// tests that load it. A module exports two functions: "VSTPluginMain", the
// plug-in's entry, and "VST2TestPluginControl", which answers the one block
// every instance of that module copy reads its answers from and logs its
// calls into, both ways: the host's calls into the plug-in and the plug-in's
// calls to the host.
//
// The block is plain data so that it reads the same on both sides of the
// module boundary. Tests set the answers before they make an instance (the
// instance record's fields are read once, by the entry) or before the call
// that reads them. Instances keep their parameter values of their own,
// starting from the block's initial values.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/vst2/vst2_interface.h"

namespace VST2TestPlugin {

inline constexpr int kMaxParams = 16;
inline constexpr int kMaxCanDoAnswers = 16;
inline constexpr int kMaxTriggers = 8;
inline constexpr int kMaxLogEntries = 4096;
inline constexpr int kTextCapacity = 320;
inline constexpr int kLoggedTextCapacity = 320;
inline constexpr int kMaxPins = 16;
inline constexpr int kMaxProcessLog = 512;
inline constexpr int kMaxEventLog = 1024;
inline constexpr int kMaxLoggedPointers = 8;
inline constexpr int kMaxLoggedDump = 32;
inline constexpr int kMaxOutputEvents = 16;
inline constexpr int kMaxLoggedSpeakers = 16;
inline constexpr int kMaxPrograms = 8;
inline constexpr int kMaxChunk = 4096;
inline constexpr int kMaxShellPlugins = 4;
inline constexpr int kMaxEntryCalls = 16;
inline constexpr int32_t kShellEndless = 1;
inline constexpr int32_t kShellRepeats = 2;

// A text the plug-in writes into a buffer of the host: with length -1 the C
// text and its terminator; otherwise exactly `length` bytes, terminator or
// not, so a test can make the plug-in fill a buffer to its last byte.
struct CText
{
    char bytes[kTextCapacity];
    int32_t length;

    void Set(const char* text)
    {
        std::strncpy(bytes, text, kTextCapacity - 1);
        bytes[kTextCapacity - 1] = 0;
        length = -1;
    }
    void SetBytes(const void* data, int32_t count)
    {
        if (count < 0 || count > kTextCapacity)
            count = kTextCapacity;
        std::memcpy(bytes, data, static_cast<size_t>(count));
        length = count;
    }
};

struct CCanDoAnswer
{
    char text[64];
    intptr_t answer;
};

struct CVendorAnswer
{
    intptr_t answer;
    // Written into the buffer only when set (length not 0).
    CText text;
};

// When the dispatcher receives `trigger`, the plug-in calls its host with the
// rest before it answers; `text`, when not empty, goes as the pointer.
struct CHostCallTrigger
{
    int32_t trigger;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    char text[64];
    // Fires once, then clears itself; otherwise on every such call.
    bool once;
    bool active;
};

enum class CallKind : int32_t
{
    // The host's calls into the plug-in.
    Dispatcher,
    SetParameter,
    GetParameter,
    ProcessReplacing,
    // The plug-in's calls to its host.
    HostCall,
};

struct CCall
{
    CallKind kind;
    // The instance's number, from 1 in the order the entry made them.
    int32_t instance;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    // The pointer argument as a number (the editor's parent view, say).
    intptr_t pointer;
    float opt;
    // setParameter's value, getParameter's answer.
    float parameter;
    intptr_t answer;
    // The text passed by pointer when the call passes one in (canDo texts,
    // effString2Parameter, effSetProgramName, the extension texts), cut short.
    char text[kLoggedTextCapacity];
};

// One processReplacing call: the channel pointers it was given, its frame
// count and, when the plug-in asked its host for the time during the call,
// the record it read.
struct CProcessCall
{
    int32_t instance;
    int32_t frames;
    intptr_t inputs[kMaxLoggedPointers];
    intptr_t outputs[kMaxLoggedPointers];
    bool hasTime;
    VstTimeInfo time;
};

// One event of an effProcessEvents list.
struct CReceivedEvent
{
    // The effProcessEvents call it came with, from 1.
    int32_t list;
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    unsigned char midiData[4];
    int32_t dumpBytes;
    unsigned char dump[kMaxLoggedDump];
};

// A speaker arrangement as the plug-in read it: every byte of the record, up
// to kMaxLoggedSpeakers speakers (a record shorter than its channel count
// says is read past its end).
struct CLoggedArrangement
{
    int32_t type;
    int32_t numChannels;
    int32_t byteCount;
    unsigned char bytes[8 + sizeof(VstSpeakerProperties) * kMaxLoggedSpeakers];
};

// An event the plug-in sends its host with audioMasterProcessEvents.
struct COutputEvent
{
    int32_t type;
    int32_t deltaFrames;
    // midiData for kVstMidiType, the dump for kVstSysExType.
    unsigned char bytes[kMaxLoggedDump];
    int32_t size;
};

struct CControl
{
    // The instance record, read by the entry.
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    int32_t uniqueID;
    int32_t version;
    int32_t initialDelay;
    // The entry answers null.
    bool refuseEntry;
    // The entry makes an instance without the VST 2 magic, or without a
    // dispatcher.
    bool wrongMagic;
    bool noDispatcher;

    // Parameters: each instance's values start from these.
    float initialValues[kMaxParams];
    CText paramNames[kMaxParams];
    CText paramLabels[kMaxParams];
    CText paramDisplays[kMaxParams];
    intptr_t string2ParameterAnswer;

    CText effectName;
    CText vendorString;
    CText productString;
    int32_t plugCategory;
    int32_t tailSize;

    // effCanDo: a text missing from the table answers 0.
    CCanDoAnswer canDo[kMaxCanDoAnswers];
    int32_t canDoCount;
    // effVendorSpecific with index effGetParamDisplay and effString2Parameter;
    // any other index answers 0.
    CVendorAnswer vendorDisplay;
    CVendorAnswer vendorParse;

    // The editor: effEditGetRect hands out `rect` when `hasRect`, else leaves
    // the host's pointer null.
    bool hasRect;
    ERect rect;
    intptr_t editOpenAnswer;

    CHostCallTrigger triggers[kMaxTriggers];

    // Processing: output j = input j x gain (silence without an input).
    float gain;
    // The entry leaves processReplacing null.
    bool noProcessReplacing;
    // The plug-in asks audioMasterGetTime in every processReplacing call and
    // logs the record it gets.
    bool askTimeInProcess;
    // effGetInputProperties and effGetOutputProperties answer this, writing
    // the label when the answer is not 0.
    intptr_t pinAnswer;
    CText inputLabels[kMaxPins];
    CText outputLabels[kMaxPins];
    intptr_t speakerArrangementAnswer;
    CLoggedArrangement inputArrangement;
    CLoggedArrangement outputArrangement;
    // Sent with audioMasterProcessEvents in the next processReplacing call,
    // then cleared; the host's answer goes to outputAnswer.
    COutputEvent outputEvents[kMaxOutputEvents];
    int32_t outputEventCount;
    intptr_t outputAnswer;

    // Programs: each instance keeps these as its stored programs and an edit
    // buffer (the parameter values and the name the host reads and sets);
    // effSetProgram loads a stored program into the edit buffer, and nothing
    // writes the edit buffer back.
    CText programNames[kMaxPrograms];
    float programValues[kMaxPrograms][kMaxParams];
    int32_t initialProgram;

    // effGetChunk hands out `chunk` (or a null pointer with
    // chunkWithoutData) and answers chunkSize; effSetChunk is recorded.
    unsigned char chunk[kMaxChunk];
    intptr_t chunkSize;
    bool chunkWithoutData;
    unsigned char setChunk[kMaxChunk];
    intptr_t setChunkSize;
    int32_t setChunkIndex;
    int32_t setChunkCalls;

    // A shell: an instance made while audioMasterCurrentId answers 0 is the
    // shell (category kPlugCategShell, effShellGetNextPlugin lists these);
    // one made while it answers a listed ID is that sub-plug-in, with its
    // name and unique ID.
    bool isShell;
    int32_t shellIDs[kMaxShellPlugins];
    CText shellNames[kMaxShellPlugins];
    int32_t shellCount;
    // The entry asks audioMasterCurrentId (always for a shell) and records
    // the answers, one per entry call.
    bool askCurrentIdInEntry;
    intptr_t entryCurrentIds[kMaxEntryCalls];
    int32_t entryCalls;

    // Hostile behaviour, for the host's defences.
    // What effShellGetNextPlugin answers once the listed plug-ins are given:
    // 0 ends the listing; kShellEndless goes on with new IDs ("Endless <n>")
    // and kShellRepeats with the last listed one, both never ending.
    int32_t shellAfterList;
    // The entry calls its host with the instance it makes before returning
    // it (audioMasterVersion, audioMasterGetSampleRate, audioMasterGetTime),
    // with resvd1 holding entryResvd1; the answers are kept.
    bool callHostFromEntry;
    intptr_t entryResvd1;
    intptr_t entryHostAnswers[3];
    // The plug-in takes the host's program numbers and names on trust, as
    // its fixed arrays would: it aborts on a program number it does not have
    // and on a program name longer than 24 bytes.
    bool trustsProgramCalls;
    // Pin counts the instance takes on when it is started (effMainsChanged
    // 1); 0 leaves them.
    int32_t grownInputs;
    int32_t grownOutputs;
    // effGetChunk hands out this many bytes of untouched memory (read as
    // zeros) instead of `chunk`.
    int64_t mappedChunkBytes;
    // The entry takes this long before it answers.
    int32_t entryMilliseconds;
    // The entry hands out the instance it made first again, as long as that
    // one is not closed, as a plug-in keeping a single instance would.
    bool oneInstance;
    // A state call (effGetChunk) waits up to this long for a call from
    // another thread to enter the same instance; every call that entered an
    // instance while another thread was in it is counted.
    int32_t overlapWaitMilliseconds;
    int32_t overlappingCalls;

    CProcessCall processLog[kMaxProcessLog];
    int32_t processCount;
    CReceivedEvent eventLog[kMaxEventLog];
    int32_t eventCount;
    int32_t eventListCount;
    // Notes the output thread sent and the host accepted (answer 1).
    int32_t threadSent;
    int32_t threadAccepted;

    // Made by the entry so far.
    int32_t instancesMade;
    int32_t instancesAlive;

    CCall log[kMaxLogEntries];
    int32_t logCount;
    // Calls that found the log full.
    int32_t logOverflow;

    // The module's functions, set by the module.
    // Back to the answers of a fresh module, with an empty log.
    void (*reset)();
    void (*clearLog)();
    // The plug-in calls its host through the callback the instance was made
    // with, as if on its own; the call is logged.
    intptr_t (*callHost)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // The plug-in moves its own parameter and tells the host
    // (audioMasterAutomate with the value as opt).
    void (*automate)(AEffect* effect, int32_t index, float value);
    // A thread of the plug-in's own sends `count` note-ons (note k for the
    // k-th, velocity 100, deltaFrames k), one audioMasterProcessEvents each;
    // joinOutputThread waits for it.
    void (*startOutputThread)(AEffect* effect, int32_t count);
    void (*joinOutputThread)();
    // Deletes the instances made with wrongMagic or noDispatcher, which a
    // host refuses and so never closes.
    void (*freeUnclosable)();

    void AddCanDo(const char* text, intptr_t answer)
    {
        if (canDoCount >= kMaxCanDoAnswers)
            return;
        std::strncpy(canDo[canDoCount].text, text, sizeof(canDo[canDoCount].text) - 1);
        canDo[canDoCount].answer = answer;
        ++canDoCount;
    }
    void AddTrigger(int32_t trigger, int32_t opcode, int32_t index, intptr_t value, bool once = false,
                    const char* text = "")
    {
        for (CHostCallTrigger& t : triggers)
            if (!t.active)
            {
                t = CHostCallTrigger{};
                t.trigger = trigger;
                t.opcode = opcode;
                t.index = index;
                t.value = value;
                std::strncpy(t.text, text, sizeof(t.text) - 1);
                t.once = once;
                t.active = true;
                return;
            }
    }
};

using ControlProc = CControl* (*)();

} // namespace VST2TestPlugin
