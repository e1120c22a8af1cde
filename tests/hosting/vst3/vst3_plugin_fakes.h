// An in-test fake of a hosted VST 3 plug-in's audio side: one object that is
// both its component and its audio processor. Buses are given by channel
// count; the plug-in accepts a proposal when `accepts` says so and then
// reports the proposed arrangements (and their channel counts) as its own.
#pragma once

#include <bit>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/vst3/vst3_interface.h"

namespace VST3Fakes {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

// Plays a plug-in's audio side in plain memory, with no module to load. A test fills the bus lists
// and sets accepts, then lets host code negotiate, set up and process. An accepted proposal
// rewrites the same lists that the bus queries read, so later answers follow from it. Set-up calls
// leave text in calls, and each block leaves a Call in processCalls while record is on. Nothing is
// locked, so a test should read these records when the host is not calling.
class CFakeAudioPlugin : public IComponent, public IAudioProcessor
{
public:
    struct Bus
    {
        // One bit per speaker: two bits set make two channels, unless `channels` says otherwise.
        SpeakerArrangement arrangement;
        bool defaultActive = true;
        // When false, getBusArrangement answers kResultFalse for this bus, while getBusInfo still
        // reports its channel count.
        bool reportsArrangement = true;
        // Zero or more overrides the arrangement's count, so the two can be made to disagree. An
        // accepted proposal sets it back to -1.
        int32 channels = -1; // -1: the arrangement's speakers
    };

    std::vector<Bus> inputs;
    std::vector<Bus> outputs;
    int32 eventInputs = 0;
    int32 eventOutputs = 0;
    // Whether a proposal (inputs then outputs) is accepted.
    std::function<bool(const std::vector<SpeakerArrangement>&, const std::vector<SpeakerArrangement>&)> accepts;
    // Counts each setBusArrangements call, also those refused or made with the wrong number of
    // buses.
    int proposals = 0;

    // What the host did, in order ("setActive 0", "setProcessing 1", ...).
    std::vector<std::string> calls;
    ProcessSetup setup{};
    uint32 latency = 0;
    uint32 tail = 0;

    // One process call as the plug-in saw it.
    struct Call
    {
        int32 numSamples = 0;
        int32 numInputs = 0, numOutputs = 0;
        std::vector<int32> inputChannels, outputChannels;
        // True as soon as one channel of one input bus came with a null pointer.
        bool nullInputPointers = false;
        bool hasInputChanges = false, hasOutputChanges = false, hasOutputEvents = false;
        // (id, offset, value) of every input point.
        std::vector<std::tuple<ParamID, int32, double>> points;
        std::vector<Event> events;
        // A copy, since the host's context need not outlive the block. It stays zeroed when the
        // host passed none.
        ProcessContext context{};
    };
    std::vector<Call> processCalls;
    // Called within process after it is recorded: may write outputs, events
    // and changes.
    std::function<void(ProcessData&, int call)> onProcess;
    // Every output channel c gets input channel c mod the input channels
    // (silence without inputs).
    bool passThrough = true;

    // FUnknown: lives on the test's stack.
    tresult queryInterface(const TUID, void** obj) override
    {
        // Clears the result before refusing, as COM-style callers expect. Even the two interfaces
        // this class implements are refused here, so a test has to pass the object by its typed
        // pointers.
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    // Starts at 1 for the test's own hold. release does not delete at zero, and a host that
    // balances its calls brings the count back to 1.
    int refs = 1;

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult getControllerClassId(TUID) override { return kNotImplemented; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        if (type == kAudio)
            return static_cast<int32>((dir == kInput ? inputs : outputs).size());
        return dir == kInput ? eventInputs : eventOutputs;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override
    {
        const auto& buses = dir == kInput ? inputs : outputs;
        // Only audio buses are described. Event buses exist as a count from getBusCount and give
        // kInvalidArgument here.
        if (type != kAudio || index < 0 || index >= static_cast<int32>(buses.size()))
            return kInvalidArgument;
        const Bus& bus = buses[static_cast<size_t>(index)];
        // Zeroing comes first because the name loop below stops before the terminator; the zeros
        // left behind end the string.
        info = {};
        info.mediaType = kAudio;
        info.direction = dir;
        info.channelCount = bus.channels >= 0 ? bus.channels : std::popcount(bus.arrangement);
        const char16_t* name = dir == kInput ? u"In" : u"Out";
        for (int i = 0; name[i]; ++i)
            info.name[i] = name[i];
        info.flags = bus.defaultActive ? uint32(BusInfo::kDefaultActive) : 0u;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection dir, int32 index, TBool state) override
    {
        // The media type is not in the text, so an audio and an event bus with the same direction,
        // index and state read alike.
        calls.push_back("activateBus " + std::to_string(dir) + " " + std::to_string(index) + " " +
                        std::to_string(state));
        return kResultOk;
    }
    tresult setActive(TBool state) override
    {
        calls.push_back("setActive " + std::to_string(state));
        return kResultOk;
    }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    tresult setBusArrangements(SpeakerArrangement* in, int32 numIns, SpeakerArrangement* out, int32 numOuts) override
    {
        ++proposals;
        // The counts must match exactly. Checking them first also means that the arrays are read
        // just as far as this plug-in has buses.
        if (numIns != static_cast<int32>(inputs.size()) || numOuts != static_cast<int32>(outputs.size()))
            return kInvalidArgument;
        std::vector<SpeakerArrangement> i(in, in + numIns);
        std::vector<SpeakerArrangement> o(out, out + numOuts);
        // Without an accepts function every proposal is refused, which makes a plug-in with a
        // fixed layout. No bus has been touched by then, so a refusal leaves the old arrangements
        // in force.
        if (!accepts || !accepts(i, o))
            return kResultFalse;
        // Keeps the bus's two flags but drops an explicit channel count, so that getBusInfo
        // derives the count from the new arrangement.
        for (size_t k = 0; k < i.size(); ++k)
            inputs[k] = {i[k], inputs[k].defaultActive, inputs[k].reportsArrangement, -1};
        for (size_t k = 0; k < o.size(); ++k)
            outputs[k] = {o[k], outputs[k].defaultActive, outputs[k].reportsArrangement, -1};
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override
    {
        const auto& buses = dir == kInput ? inputs : outputs;
        if (index < 0 || index >= static_cast<int32>(buses.size()) ||
            !buses[static_cast<size_t>(index)].reportsArrangement)
            return kResultFalse;
        arr = buses[static_cast<size_t>(index)].arrangement;
        return kResultOk;
    }
    // 32-bit samples only, which is why the code below reads channelBuffers32 without checking the
    // sample size.
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return latency; }
    tresult setupProcessing(ProcessSetup& s) override
    {
        setup = s;
        calls.push_back("setupProcessing");
        return kResultOk;
    }
    tresult setProcessing(TBool state) override
    {
        calls.push_back("setProcessing " + std::to_string(state));
        return kResultOk;
    }
    // Off: process records nothing and allocates nothing.
    bool record = true;

    // Finds a channel by its number across buses laid end to end. With buses of 2 and 1 channels,
    // index 2 passes the first bus, becomes 0 and gives the second bus's only channel. Past the
    // last channel the result is null.
    static float* Channel(AudioBusBuffers* buses, int32 count, int index)
    {
        for (int32 b = 0; b < count; ++b)
        {
            if (index < buses[b].numChannels)
                return buses[b].channelBuffers32[index];
            index -= buses[b].numChannels;
        }
        return nullptr;
    }
    static int Channels(AudioBusBuffers* buses, int32 count)
    {
        int total = 0;
        for (int32 b = 0; b < count; ++b)
            total += buses[b].numChannels;
        return total;
    }

    tresult process(ProcessData& data) override
    {
        // Recording comes first so that onProcess, called at the end, can find this block's entry
        // as the last one.
        if (record)
            Record(data);
        // A block without samples skips the copy, so a host may send parameter changes alone with
        // no channel memory behind them.
        if (passThrough && data.numSamples > 0)
        {
            const int ins = Channels(data.inputs, data.numInputs);
            const int outs = Channels(data.outputs, data.numOutputs);
            for (int c = 0; c < outs; ++c)
            {
                float* out = Channel(data.outputs, data.numOutputs, c);
                // Two inputs feed four outputs as 0, 1, 0, 1. Testing ins first avoids a remainder
                // by zero and leaves null, which the loop turns into silence.
                const float* in = ins ? Channel(data.inputs, data.numInputs, c % ins) : nullptr;
                for (int32 i = 0; i < data.numSamples; ++i)
                    out[i] = in ? in[i] : 0.0f;
            }
        }
        // Runs after the pass-through, so what it writes to the outputs stays. While recording,
        // the first block gets index 0.
        if (onProcess)
            onProcess(data, static_cast<int>(processCalls.size()) - 1);
        return kResultOk;
    }

    // Copies counts, points and events by value, because the lists behind `data` belong to the
    // host and may change after the block. Sample values are not kept; a test that needs them has
    // to look in onProcess.
    void Record(ProcessData& data)
    {
        Call call;
        call.numSamples = data.numSamples;
        call.numInputs = data.numInputs;
        call.numOutputs = data.numOutputs;
        for (int32 b = 0; b < data.numInputs; ++b)
        {
            call.inputChannels.push_back(data.inputs[b].numChannels);
            // Looks at the pointer and not at the samples, so a null channel is noted without
            // being followed.
            for (int32 c = 0; c < data.inputs[b].numChannels; ++c)
                call.nullInputPointers |= data.inputs[b].channelBuffers32[c] == nullptr;
        }
        for (int32 b = 0; b < data.numOutputs; ++b)
            call.outputChannels.push_back(data.outputs[b].numChannels);
        call.hasInputChanges = data.inputParameterChanges != nullptr;
        call.hasOutputChanges = data.outputParameterChanges != nullptr;
        call.hasOutputEvents = data.outputEvents != nullptr;
        // Flattens the queues one after another: points are in order within a parameter, but
        // offsets can jump back where the next parameter begins.
        if (data.inputParameterChanges)
            for (int32 q = 0; q < data.inputParameterChanges->getParameterCount(); ++q)
            {
                IParamValueQueue* queue = data.inputParameterChanges->getParameterData(q);
                for (int32 i = 0; i < queue->getPointCount(); ++i)
                {
                    int32 offset = 0;
                    double value = 0;
                    queue->getPoint(i, offset, value);
                    call.points.emplace_back(queue->getParameterId(), offset, value);
                }
            }
        if (data.inputEvents)
            for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i)
            {
                Event e{};
                data.inputEvents->getEvent(i, e);
                call.events.push_back(e);
            }
        if (data.processContext)
            call.context = *data.processContext;
        processCalls.push_back(call);
    }
    uint32 getTailSamples() override { return tail; }
};

} // namespace VST3Fakes
