// The control block of the VST 3 test module, shared by the module and the
// tests that load it. Besides the module's own exports ("GetPluginFactory",
// "bundleEntry", "bundleExit") a module exports "VST3TestModuleControl",
// which answers the one block its factory, components, controllers and views
// read their answers from and log their calls into.
//
// Plain data, so it reads the same on both sides of the module boundary.
// Tests set the answers before they load or create; Reset restores a
// single-component effect with one class and nothing else offered.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VST3TestModule {

inline constexpr int kMaxClasses = 8;
inline constexpr int kMaxLog = 256;
inline constexpr int kLogText = 96;
inline constexpr int kMaxState = 256;

enum ClassKind : int32_t
{
    kComponentClass = 0,
    kControllerClass = 1,
};

struct CClass
{
    unsigned char cid[16];
    char category[32];
    char name[64];
    char subCategories[128];
    char vendor[64];
    char version[64];
    int32_t kind;
};

struct CState
{
    char bytes[kMaxState];
    int32_t size;
    bool refuse; // getState answers kResultFalse

    void Set(const char* text)
    {
        size = static_cast<int32_t>(std::strlen(text));
        std::memcpy(bytes, text, static_cast<size_t>(size));
    }
};

struct CControl
{
    // The factory.
    int32_t classCount;
    CClass classes[kMaxClasses];
    bool factory2; // answers a query for IPluginFactory2
    char factoryVendor[64];
    bool entryAnswer;
    int32_t entryCalls;
    int32_t exitCalls;
    // Factory, components, controllers, views and messages alive now, and
    // when bundleExit ran.
    int32_t liveObjects;
    int32_t liveAtExit;

    // The plug-in.
    bool singleComponent; // the component is its own controller
    bool answersControllerClassId;
    unsigned char controllerClassId[16];
    bool refuseInitialize; // the component's
    bool connectionPoints;
    bool editController2;
    bool view;
    bool viewAcceptsNSView;
    // With programs: a program-change parameter (ID 100) of the root unit
    // and its list; named programs are "Program <n>".
    int32_t programCount;
    bool namePrograms;
    CState componentState;
    CState controllerState;

    // Hostile answers; 0 leaves the plug-in as described above. Audio buses
    // per direction (only the first default-active), the channels of every
    // audio bus, yes to every proposed arrangement, the parameter count, and
    // a component state of this many bytes that getState writes 1 MiB at a
    // time, answering kResultFalse when the stream refuses a write.
    int32_t audioBuses;
    int32_t busChannels;
    bool acceptsEveryArrangement;
    int32_t parameterCount;
    int64_t stateBytes;
    // getState writes every byte of stateBytes whatever the stream answers,
    // and answers kResultOk; the size of the last component state setState
    // received.
    bool ignoresWriteResults;
    int64_t receivedStateBytes;
    // What getBusArrangement answers for every bus, when not 0; the channels
    // on each side of the last process call.
    uint64_t reportedArrangement;
    int64_t processedChannels[2];
    // Calls into a component or controller (process aside) that found
    // another thread inside the plug-in.
    int32_t overlappingCalls;
    // Module calls out of order, from hosts on several threads: bundleEntry
    // while the module is entered, the factory asked for while it is not, and
    // calls to bundleEntry, bundleExit, GetPluginFactory or the factory's
    // release that found another of them under way.
    int32_t entriesWhileEntered;
    int32_t factoriesWhileExited;
    int32_t overlappingModuleCalls;
    // The factory hands out the component it made first again, as long as
    // that one lives, as a plug-in keeping a single instance would.
    bool oneComponent;

    int32_t logCount;
    char log[kMaxLog][kLogText];

    void Reset()
    {
        std::memset(this, 0, sizeof(*this));
        factory2 = true;
        entryAnswer = true;
        singleComponent = true;
        classCount = 1;
        SetClass(0, 1, "Audio Module Class", "Kit Effect", "Fx|Reverb|Stereo", kComponentClass);
        std::strcpy(factoryVendor, "Factory Vendor");
    }
    void SetClass(int index, unsigned char id, const char* category, const char* name, const char* subCategories,
                  ClassKind kind)
    {
        CClass& c = classes[index];
        std::memset(&c, 0, sizeof(c));
        std::memset(c.cid, id, sizeof(c.cid));
        std::strncpy(c.category, category, sizeof(c.category) - 1);
        std::strncpy(c.name, name, sizeof(c.name) - 1);
        std::strncpy(c.subCategories, subCategories, sizeof(c.subCategories) - 1);
        std::strcpy(c.vendor, "Class Vendor");
        std::strcpy(c.version, "1.2.3");
        c.kind = kind;
    }
    // A slot is claimed before it is written, so hosts on several threads
    // may log at once; tests read the log once those threads are done.
    void Log(const char* format, ...)
    {
        int32_t slot = __atomic_load_n(&logCount, __ATOMIC_RELAXED);
        do
            if (slot >= kMaxLog)
                return;
        while (!__atomic_compare_exchange_n(&logCount, &slot, slot + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
        va_list args;
        va_start(args, format);
        std::vsnprintf(log[slot], kLogText, format, args);
        va_end(args);
    }
};

using ControlProc = CControl* (*)();

} // namespace VST3TestModule
