// Test support for filters: a filter on the base class with two I/O
// configurations (2/2 and 1/1), one input of each kind, settable tail and
// silence wishes, and a log of the hooks the base calls.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "audio/dsp/base_core_dsp_filter.h"
#include "audio/dsp/empty_stream.h"
#include "math/unary_functions.h"

namespace Orrin::Audio::DSP::Testing {

// The constructor fills the base class's input lists, and the overridden hooks append one text
// line per call to a shared log. A test drives the filter and then compares TakeLog's result,
// which shows both which hooks ran and in what order.
class CTestFilter : public CBaseCoreDSPFilter
{
public:
    CTestFilter()
    {
        const CIOConfiguration configurations[] = {CIOConfiguration(2, 2, "Stereo"), CIOConfiguration(1, 1, "Mono")};
        m_processInfo = CProcessInfo(2, configurations, 0);

        m_inputParamsInfos.Resize(2);
        // The default of 0.5 is not zero, so a set filled from defaults can be told from one that
        // was merely zeroed.
        m_inputParamsInfos.GetVector()[0] = DataModel::Objects::CParamInfo(0, "gain", nullptr, nullptr, nullptr, 0, 1, 0.5);
        m_inputParamsInfos.GetVector()[1] = DataModel::Objects::CParamInfo(0, "pan", nullptr, nullptr, nullptr, -1, 1, 0);
        m_inputStringsInfos.Resize(1);
        m_inputStringsInfos.GetVector()[0] = DataModel::Objects::CStringInfo("label", nullptr, "abc");
        m_inputCurvesInfos.Resize(1);
        m_inputCurvesInfos.GetVector()[0].SetDefaultFunction(Math::TFunction<&Math::FunctionsLibrary::Square>());
        m_inputSurfacesInfos.Resize(1);
        m_inputCustomPropertiesInfos.Resize(1);
    }

    // Builds a new filter instead of copying this one: the log, tail size and silence wishes start
    // afresh. The caller owns the result.
    IFilter* Clone() const override { return new CTestFilter(); }
    const IConstFilterProductInfo& GetProductInfo() const override { return m_productInfo; }
    const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }

    void SetTailSize(int32_t tail) { m_tailSize = tail; }

    // Logs the first value only, so a change of pan alone produces the same text as before. For
    // gain 0.5 the entry is "params 0.5".
    void OnInputParamsChanged(const Containers::IConstValueVector<double>& values) override
    {
        m_log.push_back("params " + Format(values.GetValue(0)));
    }
    void OnSilenceSkipped(int frames) override { m_log.push_back("skipped " + std::to_string(frames)); }
    void OnSetup(const FilterSetupData&, bool changed) override
    {
        m_log.push_back(changed ? "setup changed" : "setup unchanged");
    }
    void OnReset() override { m_log.push_back("reset"); }
    void OnPrepareBlock(const IConstAudioStreams& inputs, IAudioStreams&, int frames,
                        const IConstFilterPropertiesVariations*) override
    {
        m_log.push_back("prepare " + std::to_string(inputs.GetCount()) + "x" + std::to_string(frames));
    }
    // Recognises silent-path inputs by their type, not by reading samples. A 64-frame block on the
    // stereo configuration then logs "block 64 on 2 zero streams of 64", and any other input just
    // "block 64".
    void ProcessBlock(const FilterProcessData& data) override
    {
        std::string entry = "block " + std::to_string(data.frames);
        // Silent-path inputs are the constant zero streams, as many as the
        // configuration has inputs, each of the block's length.
        if (data.inputs && dynamic_cast<const CEmptyStreams*>(data.inputs))
            entry += " on " + std::to_string(data.inputs->GetCount()) + " zero streams of " +
                     std::to_string(data.inputs->GetItem(0).GetLength());
        m_log.push_back(entry);
    }
    // Reads a public flag at the time of the call, so a test can change the wish between blocks.
    bool WantsSilence() const override { return m_wantsSilence; }
    bool WantsMIDIWhenSilent() const override { return m_wantsMIDI; }

    // Returns the entries and leaves the log empty, so the next check sees only the hooks called
    // since this one.
    std::vector<std::string> TakeLog() { return std::exchange(m_log, {}); }

    bool m_wantsSilence = false;
    bool m_wantsMIDI = false;

private:
    // %g drops trailing zeros, giving "0.5" where std::to_string would give "0.500000", which
    // keeps expected log texts short.
    static std::string Format(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    CFilterProductInfo m_productInfo{"Maker", "Test"};
    CProcessInfo m_processInfo;
    std::vector<std::string> m_log;
};

} // namespace Orrin::Audio::DSP::Testing
