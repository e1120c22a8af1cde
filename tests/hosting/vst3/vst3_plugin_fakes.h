// An in-test fake of a hosted VST 3 plug-in's audio side: one object that is
// both its component and its audio processor. Buses are given by channel
// count; the plug-in accepts a proposal when `accepts` says so and then
// reports the proposed arrangements (and their channel counts) as its own.
#pragma once

#include <bit>
#include <functional>
#include <vector>

#include "platform/vst3/vst3_interface.h"

namespace VST3Fakes {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

class CFakeAudioPlugin : public IComponent, public IAudioProcessor
{
public:
    struct Bus
    {
        SpeakerArrangement arrangement;
        bool defaultActive = true;
        bool reportsArrangement = true;
        int32 channels = -1; // -1: the arrangement's speakers
    };

    std::vector<Bus> inputs;
    std::vector<Bus> outputs;
    int32 eventInputs = 0;
    int32 eventOutputs = 0;
    // Whether a proposal (inputs then outputs) is accepted.
    std::function<bool(const std::vector<SpeakerArrangement>&, const std::vector<SpeakerArrangement>&)> accepts;
    int proposals = 0;

    // FUnknown: lives on the test's stack.
    tresult queryInterface(const TUID, void** obj) override
    {
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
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
        if (type != kAudio || index < 0 || index >= static_cast<int32>(buses.size()))
            return kInvalidArgument;
        const Bus& bus = buses[static_cast<size_t>(index)];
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
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    tresult setBusArrangements(SpeakerArrangement* in, int32 numIns, SpeakerArrangement* out, int32 numOuts) override
    {
        ++proposals;
        if (numIns != static_cast<int32>(inputs.size()) || numOuts != static_cast<int32>(outputs.size()))
            return kInvalidArgument;
        std::vector<SpeakerArrangement> i(in, in + numIns);
        std::vector<SpeakerArrangement> o(out, out + numOuts);
        if (!accepts || !accepts(i, o))
            return kResultFalse;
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
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData&) override { return kResultOk; }
    uint32 getTailSamples() override { return 0; }
};

} // namespace VST3Fakes
