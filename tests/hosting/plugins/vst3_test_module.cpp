// The VST 3 test module: a factory over the classes of the control block, one
// object class that is a component, a controller or both, and a view. Every
// object counts itself alive in the control block and logs what the host
// asks of it. Built without ORRIN_VST3_WITH_FACTORY it has no
// "GetPluginFactory".
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/vst3/vst3_interface.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"

// Answers a VST 3 host from one global control block, which tests fill in and read back. The host
// comes in through bundleEntry and GetPluginFactory; the factory looks a class ID up in the
// block's table and makes a CPluginObject, whose createView may hand out a CView. The objects hold
// little state of their own: most of their variable answers come from g_control as it stands at
// the time of the call, and what they were asked goes into its log and counters. Two scope guards,
// CInside for calls on objects and CModuleCall for calls on the module, count calls that overlap.
#define ORRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using VST3TestModule::CControl;

// Filled during static initialisation, while the module loads, so the block is already reset when
// VST3TestModuleControl first hands it out.
CControl g_control = [] {
    CControl control;
    control.Reset();
    return control;
}();

// Clear of the extra parameters, whose IDs are 1000 + index from index 2 on and so start at 1002.
constexpr ParamID kProgramParam = 100;
constexpr ParamID kGainParam = 1;

// Takes the array itself by reference, so sizeof is the field's capacity; with a pointer it would
// be the pointer's size. The field is zeroed first and at most sizeof - 1 characters are copied,
// so a longer text is cut and still terminated: a field of 32 bytes keeps 31 characters.
template <typename T>
void Copy(T& to, const char* from)
{
    std::memset(to, 0, sizeof(to));
    std::strncpy(to, from, sizeof(to) - 1);
}

// The threads inside the plug-in now, host calls only (process aside): a call
// that finds another thread there is counted as an overlap.
std::mutex g_insideLock;
constexpr int kMaxInside = 16;
// One slot per call under way, not per thread: a thread that comes in again from within a call
// takes a second slot. Both the array and its count are guarded by g_insideLock.
std::thread::id g_inside[kMaxInside];
int g_insideCount = 0;

// A scope guard placed at the top of a host call. It never blocks the other thread for the length
// of the call; it only records who is inside, so overlaps really happen and can be counted.
class CInside
{
public:
    CInside()
    {
        {
            const std::lock_guard<std::mutex> guard(g_insideLock);
            // A call adds one overlap at most, however many other threads are inside, and a thread
            // that meets only its own earlier calls adds none.
            for (int k = 0; k < g_insideCount; ++k)
                if (g_inside[k] != std::this_thread::get_id())
                {
                    ++g_control.overlappingCalls;
                    break;
                }
            // With all slots taken the call goes in unrecorded, so the array is not overrun; the
            // overlap check above has already been made.
            if (g_insideCount < kMaxInside)
                g_inside[g_insideCount++] = std::this_thread::get_id();
        }
        // Leaves room for another thread to come in while this one is inside.
        std::this_thread::yield();
    }
    ~CInside()
    {
        // The lock is taken only for the bookkeeping, here as in the constructor, and is free
        // while the guarded call runs.
        const std::lock_guard<std::mutex> guard(g_insideLock);
        for (int k = g_insideCount - 1; k >= 0; --k)
            if (g_inside[k] == std::this_thread::get_id())
            {
                // The order of the slots has no meaning, so the last one fills the gap. With A and
                // B inside, A leaving turns the count into 1 and moves B to slot 0.
                g_inside[k] = g_inside[--g_insideCount];
                return;
            }
    }
    CInside(const CInside&) = delete;
    CInside& operator=(const CInside&) = delete;
};

// Whether bundleEntry was called since the last bundleExit, and the module
// calls (entry, exit, the factory asked for or let go of) under way now.
std::atomic<bool> g_entered{false};
std::atomic<int> g_moduleCallsInside{0};

// The counters are plain integers in the control block, yet several threads may raise them at
// once, so the addition itself is atomic. Relaxed order is enough because only the total matters,
// not what else a thread has written.
void Count(int32_t& counter)
{
    __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED);
}

// A module call: counts one that finds another under way.
class CModuleCall
{
public:
    CModuleCall()
    {
        // fetch_add returns the count before this call, so 0 means that nothing else was under
        // way. Unlike CInside this does not tell threads apart: a module call nested in another on
        // the same thread would count too.
        if (g_moduleCallsInside.fetch_add(1) != 0)
            Count(g_control.overlappingModuleCalls);
        // Leaves room for another thread to come in while this one is inside.
        std::this_thread::yield();
    }
    ~CModuleCall() { g_moduleCallsInside.fetch_sub(1); }
    CModuleCall(const CModuleCall&) = delete;
    CModuleCall& operator=(const CModuleCall&) = delete;
};

// A reference count that counts the object alive in the control block.
class CLive
{
public:
    // Construction and destruction are the two places where liveObjects changes, so views, plug-in
    // objects and the factory are all counted without code of their own.
    CLive() { __atomic_fetch_add(&g_control.liveObjects, 1, __ATOMIC_RELAXED); }
    // Virtual because Release deletes through CLive; the derived destructor, which lets go of a
    // component handler for example, has to run as well.
    virtual ~CLive() { __atomic_fetch_sub(&g_control.liveObjects, 1, __ATOMIC_RELAXED); }
    uint32 AddRef() { return ++m_refs; }
    uint32 Release()
    {
        // Kept in a local because m_refs is gone once the object has deleted itself.
        const uint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 1: whoever calls new owns that first reference and must release it or pass it on.
    std::atomic<uint32> m_refs{1};
};

// Each interface base brings its own addRef and release. One pair of overrides serves them all, so
// a reference taken through one interface can be released through another.
#define ORRIN_LIVE_UNKNOWN                                                                                         \
    uint32 addRef() override { return AddRef(); }                                                                  \
    uint32 release() override { return Release(); }

// A view that keeps nothing: neither the parent nor the frame is stored, and most calls only pass
// through CInside to be checked for overlaps.
class CView final : public CLive, public IPlugView
{
public:
    ORRIN_LIVE_UNKNOWN
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (IsSameTUID(iid, FUnknown::iid) || IsSameTUID(iid, IPlugView::iid))
        {
            // The pointer handed out carries a reference of its own, which the caller has to
            // release.
            AddRef();
            *obj = static_cast<IPlugView*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    tresult isPlatformTypeSupported(FIDString type) override
    {
        const CInside inside;
        // The conditions bind tighter than the question mark, so success needs all three: the
        // block allows it, a type was given, and it is "NSView". A null type is refused before
        // strcmp could read it.
        return g_control.viewAcceptsNSView && type && std::strcmp(type, "NSView") == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void*, FIDString) override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult removed() override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override
    {
        const CInside inside;
        // With a valid pointer the size is a fixed 300 by 200, whatever onSize was told before.
        if (!size)
            return kInvalidArgument;
        *size = ViewRect{0, 0, 300, 200};
        return kResultOk;
    }
    tresult onSize(ViewRect*) override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame*) override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }
};

class CPluginObject;
// The component a plug-in keeping a single instance hands out (oneComponent).
CPluginObject* g_onlyComponent = nullptr;

// A component, a controller, or both (a single-component plug-in).
class CPluginObject final : public CLive,
                            public IComponent,
                            public IAudioProcessor,
                            public IEditController,
                            public IEditController2,
                            public IConnectionPoint,
                            public IUnitInfo
{
public:
    // A controller class gives a controller only. A component class gives a component only, or
    // both halves when singleComponent is set. That setting is read here once, so changing it
    // later leaves existing objects as they are.
    explicit CPluginObject(bool component)
        : m_component(component), m_controller(!component || g_control.singleComponent)
    {
    }
    ~CPluginObject() override
    {
        // g_onlyComponent holds no reference, so it must be cleared here, or the factory would
        // hand out a destroyed object next time.
        if (g_onlyComponent == this)
            g_onlyComponent = nullptr;
        if (m_handler)
            m_handler->release();
    }

    ORRIN_LIVE_UNKNOWN
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        FUnknown* answer = nullptr;
        // FUnknown is inherited along several paths, so the cast has to name one. Going through
        // IComponent each time gives the object one identity: every query for FUnknown returns the
        // same address, even on a mere controller that refuses IComponent itself.
        if (IsSameTUID(iid, FUnknown::iid) || IsSameTUID(iid, IPluginBase::iid))
            answer = static_cast<IComponent*>(this);
        if (m_component && IsSameTUID(iid, IComponent::iid))
            answer = static_cast<IComponent*>(this);
        if (m_component && IsSameTUID(iid, IAudioProcessor::iid))
            answer = static_cast<IAudioProcessor*>(this);
        if (m_controller && IsSameTUID(iid, IEditController::iid))
            answer = static_cast<IEditController*>(this);
        // Optional interfaces follow the control block at the time of the query, so a test can
        // switch them without making a new object.
        if (m_controller && g_control.editController2 && IsSameTUID(iid, IEditController2::iid))
            answer = static_cast<IEditController2*>(this);
        if (m_controller && IsSameTUID(iid, IUnitInfo::iid))
            answer = static_cast<IUnitInfo*>(this);
        if (g_control.connectionPoints && IsSameTUID(iid, IConnectionPoint::iid))
            answer = static_cast<IConnectionPoint*>(this);
        if (!answer)
            return kNoInterface;
        // One reference for the one pointer handed out, whichever branch chose it.
        AddRef();
        *obj = answer;
        return kResultOk;
    }

    // An object that is both halves calls itself "component" in the log, also for calls that
    // belong to its controller side.
    const char* Role() const { return m_component ? "component" : "controller"; }

    // IPluginBase (shared by both halves).
    tresult initialize(FUnknown* context) override
    {
        g_control.Log("%s initialize %p", Role(), static_cast<void*>(context));
        // Borrowed, with no reference taken: the host must keep the context alive until terminate,
        // which clears it. It is stored even when the next line refuses.
        m_context = context;
        // Only an object with the component half can refuse; a separate controller still succeeds
        // with refuseInitialize set.
        return m_component && g_control.refuseInitialize ? kResultFalse : kResultOk;
    }
    tresult terminate() override
    {
        g_control.Log("%s terminate", Role());
        m_context = nullptr;
        return kResultOk;
    }

    // IComponent.
    tresult getControllerClassId(TUID classId) override
    {
        if (!g_control.answersControllerClassId)
            return kNotImplemented;
        std::memcpy(classId, g_control.controllerClassId, sizeof(TUID));
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kResultOk; }
    // A zero in the block means "not set" and gives one bus.
    static int32 AudioBuses() { return g_control.audioBuses ? g_control.audioBuses : 1; }
    // The direction is ignored, so inputs and outputs have the same number of buses, and there are
    // no event buses.
    int32 getBusCount(MediaType type, BusDirection) override { return type == kAudio ? AudioBuses() : 0; }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (type != kAudio || index < 0 || index >= AudioBuses())
            return kInvalidArgument;
        bus = BusInfo{};
        bus.mediaType = kAudio;
        bus.direction = dir;
        // As with the bus count, zero stands for the default, here stereo.
        bus.channelCount = g_control.busChannels ? g_control.busChannels : 2;
        // Only the first bus is active by default; the host has to activate further ones itself.
        bus.flags = index == 0 ? static_cast<uint32>(BusInfo::kDefaultActive) : 0u;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult setActive(TBool) override
    {
        const CInside inside;
        return kResultOk;
    }
    // A single-component plug-in's halves share setState and getState: it
    // keeps the component's.
    tresult setState(IBStream* state) override
    {
        const CInside inside;
        LogStream(m_component ? "component setState" : "controller setState", state);
        int64 end = 0;
        // Measured after LogStream has read the text, since seeking first would leave the stream
        // at its end with nothing to log. The log holds at most kMaxState bytes, whereas this
        // records the length of the whole stream. The stream is left at its end.
        if (m_component && state && state->seek(0, IBStream::kIBSeekEnd, &end) == kResultOk)
            g_control.receivedStateBytes = end;
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        const CInside inside;
        if (m_component && g_control.stateBytes > 0)
        {
            // Static because a mebibyte is a lot for a thread's stack. It is zero-filled and
            // nothing here changes it, so a large state consists of zeros.
            static char block[1 << 20];
            // Writes whole blocks and then the remainder. For 1,572,864 bytes the first round
            // writes 1,048,576 and the second 524,288; left then falls below zero and ends the
            // loop.
            for (int64_t left = g_control.stateBytes; left > 0; left -= sizeof(block))
            {
                int32 written = 0;
                const int32 count = static_cast<int32>(left < int64_t(sizeof(block)) ? left : int64_t(sizeof(block)));
                // A failed or short write ends the call with a refusal, unless the block tells the
                // plug-in to ignore it; then it goes on to the last block and reports success.
                if ((state->write(block, count, &written) != kResultOk || written != count) &&
                    !g_control.ignoresWriteResults)
                    return kResultFalse;
            }
            return kResultOk;
        }
        // Reached when no large state is asked for or the object is only a controller. A
        // single-component object hands out the component's state.
        const VST3TestModule::CState& held = m_component ? g_control.componentState : g_control.controllerState;
        if (held.refuse)
            return kResultFalse;
        int32 written = 0;
        // The stream's own result is passed on, so a write it refuses becomes the plug-in's
        // answer.
        return state->write(const_cast<char*>(held.bytes), held.size, &written);
    }

    // IAudioProcessor.
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override
    {
        const CInside inside;
        if (g_control.acceptsEveryArrangement)
            return kResultOk;
        // The counts are tested first, so inputs[0] and outputs[0] are read only when each list
        // has exactly one entry. Anything but one stereo bus each way is refused.
        return numIns == 1 && numOuts == 1 && inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo
                   ? kResultOk
                   : kResultFalse;
    }
    tresult getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arr) override
    {
        const CInside inside;
        // Zero means that nothing is to be reported specially. Otherwise every existing bus, in
        // both directions, reports this arrangement, whatever setBusArrangements was given.
        if (g_control.reportedArrangement != 0 && index >= 0 && index < AudioBuses())
        {
            arr = g_control.reportedArrangement;
            return kResultOk;
        }
        // Without a special report only bus 0 has an arrangement, even when audioBuses gives the
        // object more.
        if (index != 0)
            return kInvalidArgument;
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override
    {
        const CInside inside;
        return 0;
    }
    tresult setupProcessing(ProcessSetup&) override
    {
        const CInside inside;
        return kResultOk;
    }
    tresult setProcessing(TBool) override
    {
        const CInside inside;
        return kResultOk;
    }
    // Records how many channels the host passed and leaves the audio untouched. It takes no
    // CInside, so processing beside another call is not counted as an overlap.
    tresult process(ProcessData& data) override
    {
        for (int side = 0; side < 2; ++side)
        {
            const int32 buses = side == 0 ? data.numInputs : data.numOutputs;
            const AudioBusBuffers* list = side == 0 ? data.inputs : data.outputs;
            int64_t channels = 0;
            // A null bus list counts as no channels. Two stereo buses give 4.
            for (int32 b = 0; list && b < buses; ++b)
                channels += list[b].numChannels;
            // Index 0 is the input side and 1 the output side. Each call overwrites the last, so a
            // test sees the counts of the latest process call.
            g_control.processedChannels[side] = channels;
        }
        return kResultOk;
    }
    uint32 getTailSamples() override
    {
        const CInside inside;
        return 0;
    }

    // IEditController.
    tresult setComponentState(IBStream* state) override
    {
        const CInside inside;
        LogStream("controller setComponentState", state);
        return kResultOk;
    }
    int32 getParameterCount() override
    {
        // A count set in the block overrides the natural one, which is the gain alone or the gain
        // and the program parameter.
        if (g_control.parameterCount)
            return g_control.parameterCount;
        return g_control.programCount > 0 ? 2 : 1;
    }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= getParameterCount())
            return kInvalidArgument;
        info = ParameterInfo{};
        if (index >= 2)
        {
            // Parameters from index 2 on only fill the list up to a large parameterCount: index 2
            // gets ID 1002, and their titles stay empty.
            info.id = static_cast<ParamID>(1000 + index);
            info.flags = ParameterInfo::kCanAutomate;
            info.unitId = kRootUnitId;
            return kResultOk;
        }
        info.id = index == 0 ? kGainParam : kProgramParam;
        info.flags = index == 0 ? ParameterInfo::kCanAutomate : ParameterInfo::kIsProgramChange;
        // The step count is one less than the number of values: 8 programs give 7 steps, while 0
        // marks the gain as continuous.
        info.stepCount = index == 0 ? 0 : g_control.programCount - 1;
        info.unitId = kRootUnitId;
        info.title[0] = u'P';
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override
    {
        // No text is offered for a value, nor a value for a text in the method below, so the host
        // gets a refusal for every parameter.
        const CInside inside;
        return kResultFalse;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override
    {
        const CInside inside;
        return kResultFalse;
    }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override
    {
        // Plain and normalized values are the same here, in both directions.
        const CInside inside;
        return value;
    }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override
    {
        const CInside inside;
        return value;
    }
    ParamValue getParamNormalized(ParamID id) override
    {
        const CInside inside;
        // Every ID other than the program's reads the gain, the extra parameters included.
        // setParamNormalized sorts IDs the same way, so setting an extra parameter changes the
        // gain.
        return id == kProgramParam ? m_program : m_gain;
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        const CInside inside;
        g_control.Log("controller setParamNormalized %u %g", id, value);
        (id == kProgramParam ? m_program : m_gain) = value;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        g_control.Log("controller setComponentHandler");
        // The new handler is referenced before the old one is released. If the host passes the
        // same handler again, the reverse order could drop its last reference in between. A null
        // handler just clears the field.
        if (handler)
            handler->addRef();
        if (m_handler)
            m_handler->release();
        m_handler = handler;
        return kResultOk;
    }
    IPlugView* createView(FIDString name) override
    {
        g_control.Log("controller createView %s", name ? name : "(null)");
        // A new view starts with one reference, which passes to the host. Null tells the host that
        // there is no editor.
        return g_control.view ? new CView : nullptr;
    }

    // IEditController2.
    tresult setKnobMode(KnobMode mode) override
    {
        g_control.Log("controller setKnobMode %d", static_cast<int>(mode));
        return kResultOk;
    }
    tresult openHelp(TBool) override { return kResultFalse; }
    tresult openAboutBox(TBool) override { return kResultFalse; }

    // IConnectionPoint: a controller greets its component through a message
    // made by the host.
    tresult connect(IConnectionPoint* other) override
    {
        g_control.Log("%s connect", Role());
        // Only a separate controller sends the greeting; an object that is also a component stays
        // silent. It needs the context from initialize as well, so a connect before initialize or
        // after terminate sends nothing.
        if (!m_component && other && m_context)
        {
            void* found = nullptr;
            if (m_context->queryInterface(IHostApplication::iid, &found) == kResultOk)
            {
                auto* host = static_cast<IHostApplication*>(found);
                TUID id;
                // The same ID serves as class and interface: the host is asked for a message
                // object, seen as IMessage.
                std::memcpy(id, IMessage::iid, sizeof(TUID));
                void* made = nullptr;
                if (host->createInstance(id, id, &made) == kResultOk)
                {
                    auto* message = static_cast<IMessage*>(made);
                    message->setMessageID("hello");
                    message->getAttributes()->setInt("answer", 42);
                    // The message still belongs to this side during the call and is released right
                    // after it, so a receiver that wants to keep it must take its own reference.
                    other->notify(message);
                    message->release();
                }
                // Gives back the reference that queryInterface added; the context itself stays
                // borrowed.
                host->release();
            }
        }
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint*) override
    {
        g_control.Log("%s disconnect", Role());
        return kResultOk;
    }
    tresult notify(IMessage* message) override
    {
        // Stays 0 if the message has no such attribute. The greeting sent by connect is logged by
        // a component as "component notify hello 42".
        int64 answer = 0;
        message->getAttributes()->getInt("answer", answer);
        g_control.Log("%s notify %s %lld", Role(), message->getMessageID(), static_cast<long long>(answer));
        return kResultOk;
    }

    // IUnitInfo: the root unit with one program list (ID 1) when there are
    // programs.
    int32 getUnitCount() override { return 1; }
    tresult getUnitInfo(int32 index, UnitInfo& info) override
    {
        if (index != 0)
            return kInvalidArgument;
        info = UnitInfo{};
        info.id = kRootUnitId;
        info.parentUnitId = -1;
        // The list ID 1 has to match the one getProgramListInfo reports, since that is how a host
        // ties the unit to its list.
        info.programListId = g_control.programCount > 0 ? 1 : kNoProgramListId;
        return kResultOk;
    }
    int32 getProgramListCount() override { return g_control.programCount > 0 ? 1 : 0; }
    tresult getProgramListInfo(int32 index, ProgramListInfo& info) override
    {
        // Agrees with getProgramListCount: without programs there is no list, so index 0 is
        // refused too.
        if (index != 0 || g_control.programCount <= 0)
            return kInvalidArgument;
        info = ProgramListInfo{};
        info.id = 1;
        info.programCount = g_control.programCount;
        return kResultOk;
    }
    tresult getProgramName(ProgramListID, int32 index, String128 name) override
    {
        // The list still reports its full count when names are withheld, so a host meets programs
        // that it cannot name.
        if (!g_control.namePrograms)
            return kResultFalse;
        char text[32];
        std::snprintf(text, sizeof(text), "Program %d", index);
        for (int i = 0; i < 128; ++i)
            name[i] = static_cast<char16>(i < 32 ? text[i] : 0);
        return kResultOk;
    }
    tresult getProgramInfo(ProgramListID, int32, CString, String128) override { return kNotImplemented; }
    tresult hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32, int16, String128) override { return kNotImplemented; }
    UnitID getSelectedUnit() override { return kRootUnitId; }
    tresult selectUnit(UnitID) override { return kNotImplemented; }
    tresult getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) override { return kResultFalse; }
    tresult setUnitProgramData(int32, int32, IBStream*) override { return kNotImplemented; }

private:
    // Logs a label and the start of a stream as text, and moves the stream's position by what it
    // read. A null stream logs the label alone.
    void LogStream(const char* what, IBStream* state)
    {
        char bytes[VST3TestModule::kMaxState + 1] = {};
        int32 read = 0;
        if (state)
            state->read(bytes, VST3TestModule::kMaxState, &read);
        // The precision limits the text to the bytes that were read; a zero byte among them ends
        // it earlier.
        g_control.Log("%s %.*s", what, static_cast<int>(read), bytes);
    }

    // Both halves are fixed at construction, and queryInterface offers only the interfaces of the
    // halves that are set.
    bool m_component;
    bool m_controller;
    FUnknown* m_context = nullptr;
    // Owned, unlike m_context: referenced in setComponentHandler and released there or in the
    // destructor.
    IComponentHandler* m_handler = nullptr;
    // Each object has its own values, so a component and a separate controller do not see each
    // other's.
    double m_program = 0.0;
    double m_gain = 0.0;
};

class CFactory;
// The one factory while anybody holds it, otherwise null. The pointer is no reference of its own,
// so it does not keep the factory alive.
CFactory* g_factory = nullptr;

// Presents the block's class table to the host and makes objects from it. The table is read afresh
// on each call, so a test can change the classes while the host holds the factory.
class CFactory final : public CLive, public IPluginFactory2
{
public:
    uint32 addRef() override { return AddRef(); }
    // The last release forgets the factory, which GetPluginFactory reads.
    uint32 release() override
    {
        // At zero the object has deleted itself, so the code below touches globals only.
        const uint32 left = Release();
        if (left == 0)
        {
            // Only the release that ends the factory counts as a module call; earlier ones just
            // lower the count.
            const CModuleCall call;
            g_factory = nullptr;
        }
        return left;
    }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        // With factory2 off the newer interface is denied although the object implements it, which
        // leaves the host with getClassInfo alone.
        if (IsSameTUID(iid, FUnknown::iid) || IsSameTUID(iid, IPluginFactory::iid) ||
            (g_control.factory2 && IsSameTUID(iid, IPluginFactory2::iid)))
        {
            AddRef();
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        *info = PFactoryInfo{};
        Copy(info->vendor, g_control.factoryVendor);
        return kResultOk;
    }
    int32 countClasses() override { return g_control.classCount; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index < 0 || index >= g_control.classCount)
            return kInvalidArgument;
        const VST3TestModule::CClass& c = g_control.classes[index];
        *info = PClassInfo{};
        std::memcpy(info->cid, c.cid, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        Copy(info->category, c.category);
        Copy(info->name, c.name);
        return kResultOk;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index < 0 || index >= g_control.classCount)
            return kInvalidArgument;
        const VST3TestModule::CClass& c = g_control.classes[index];
        *info = PClassInfo2{};
        std::memcpy(info->cid, c.cid, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        Copy(info->category, c.category);
        Copy(info->name, c.name);
        // From here on come the details that the plain getClassInfo cannot carry.
        Copy(info->subCategories, c.subCategories);
        Copy(info->vendor, c.vendor);
        Copy(info->version, c.version);
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        for (int i = 0; i < g_control.classCount; ++i)
        {
            const VST3TestModule::CClass& c = g_control.classes[i];
            // IDs are compared as raw bytes, and the first match ends the search: if two entries
            // share an ID, only the earlier one can be made.
            if (std::memcmp(c.cid, cid, sizeof(TUID)) != 0)
                continue;
            g_control.Log("factory createInstance %s", c.name);
            const bool component = c.kind == VST3TestModule::kComponentClass;
            // In the single-instance mode the living component is handed out again with one more
            // reference, so two holders share its state. Controllers are made anew each time.
            if (component && g_control.oneComponent && g_onlyComponent)
                return g_onlyComponent->queryInterface(iid, obj);
            auto* object = new CPluginObject(component);
            if (component && g_control.oneComponent)
                g_onlyComponent = object;
            // The new object starts with one reference and a successful query adds the host's; the
            // release below drops the first and leaves 1. If the interface is refused, that
            // release takes the count from 1 to 0 and destroys the object, whose destructor also
            // clears g_onlyComponent.
            const tresult result = object->queryInterface(iid, obj);
            object->release();
            return result;
        }
        // No entry has this ID; obj was already set to null and nothing is logged.
        return kInvalidArgument;
    }
};

} // namespace

#ifdef ORRIN_VST3_WITH_FACTORY
ORRIN_EXPORT IPluginFactory* GetPluginFactory()
{
    const CModuleCall call;
    // A factory asked for before bundleEntry or after bundleExit is counted but still handed out,
    // so a test can see the host's order of calls without stopping it.
    if (!g_entered.load())
        Count(g_control.factoriesWhileExited);
    // Either way the caller gets exactly one reference: a new factory starts at 1, and an existing
    // one is raised by one.
    if (!g_factory)
        g_factory = new CFactory;
    else
        g_factory->addRef();
    return g_factory;
}
#endif

ORRIN_EXPORT bool bundleEntry(void*)
{
    const CModuleCall call;
    Count(g_control.entryCalls);
    g_control.Log("bundleEntry");
    // The flag is raised only when the entry accepts, and exchange returns its former value, so a
    // second accepted entry with no exit between is counted. An entry that answers false leaves
    // the flag as it was.
    if (g_control.entryAnswer && g_entered.exchange(true))
        Count(g_control.entriesWhileEntered);
    return g_control.entryAnswer;
}

ORRIN_EXPORT bool bundleExit()
{
    const CModuleCall call;
    g_entered.store(false);
    Count(g_control.exitCalls);
    // A snapshot at the time of the exit: whatever the host still holds, the factory included,
    // shows up as a count above 0.
    g_control.liveAtExit = __atomic_load_n(&g_control.liveObjects, __ATOMIC_RELAXED);
    g_control.Log("bundleExit");
    return true;
}

// The block belongs to the module: callers must not free it, and the pointer is valid only while
// the module stays loaded.
ORRIN_EXPORT CControl* VST3TestModuleControl()
{
    return &g_control;
}
