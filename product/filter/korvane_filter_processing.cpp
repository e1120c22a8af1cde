// CKorvaneFilter between the host and its script: set-up, values, blocks,
// tail and silence, and what it publishes after blocks (status outputs,
// meters, output values and strings).
//
// A source script is entered only on the script thread: each call is a
// command on the caller's stack handed to the invoker, which runs it and
// returns. Nothing here allocates on the block path: the frame and value
// arrays are sized at set-up and construction, the texts have room reserved.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>

#include "audio/dsp/audio_stream_functions.h"
#include "audio/dsp/filter_properties_variations.h"
#include "core/system/workgroup_join_token.h"
#include "product/filter/korvane_filter.h"
#include "product/filter/script_block_io.h"

namespace PluginsFilters {

namespace DSP = Orrin::Audio::DSP;

namespace {

// A call run by the invoker: lives on the caller's stack for one Invoke.
template <typename F>
class TCallCommand final : public Orrin::Core::ICommand
{
public:
    explicit TCallCommand(F& call) : m_call(call) {}
    void Execute() override { m_call(); }

private:
    // Held by reference, so the callable has to outlive the command. CallScript meets this by not
    // returning until the script thread is done with it.
    F& m_call;
};

// Counts a block in progress for the destructor, which may free the filter
// as soon as the count drops: nothing follows the drop.
class CBlockInProgress
{
public:
    explicit CBlockInProgress(std::atomic<int>& count) : m_count(count) { m_count.fetch_add(1); }
    ~CBlockInProgress() { m_count.fetch_sub(1); }
    CBlockInProgress(const CBlockInProgress&) = delete;
    CBlockInProgress& operator=(const CBlockInProgress&) = delete;

private:
    std::atomic<int>& m_count;
};

// Serves both as the meters' lowest level and as the reading published for a channel that has no
// measurement, so the two look the same to a display.
constexpr double kLevelFloor = -60.0;
// Script parameters never take more than two orders of increments.
constexpr int kMaximumIncrementSets = 2;
// Read with a stride of 0, so that one sample stands in for a whole block of silence.
const float kZeroSample = 0.0f;

} // namespace

// Chooses how a script call runs. For a single-thread script, a caller on another thread hands a
// command over and waits for it. During block work a named call runs in place, with its name and
// start time left for WaitForBlockWork to watch. In the remaining cases, among them having no
// script at all, the callable simply runs here.
template <typename F>
void CKorvaneFilter::CallScript(F&& call, const char* entry)
{
    if (m_scriptImpl && m_scriptImpl->RunsOnSingleThread() && !m_scriptInvoker.IsInvokerThread())
    {
        TCallCommand<std::remove_reference_t<F>> command(call);
        if (entry)
        {
            // A named call is posted under the time limit and then waited for. The wait can't be
            // dropped, because the command refers to this stack frame.
            PostWatched(&command, entry, kCallTimeLimit);
            WaitForScriptThread();
        }
        else
        {
            WaitForScriptThread();
            m_scriptInvoker.Invoke(&command, false);
        }
    }
    else if (entry && InBlockWork())
    {
        // Watched by the audio thread, which waits for the block work.
        m_blockEntrySince.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                std::memory_order_relaxed);
        // Stored with release after the start time, and read with acquire in WaitForBlockWork:
        // whoever sees the name also sees the start time that belongs to it.
        m_blockEntry.store(entry, std::memory_order_release);
        call();
        // Clearing the name ends the watch. Time spent in block work between two named calls is
        // not charged to either of them.
        m_blockEntry.store(nullptr, std::memory_order_release);
    }
    else
    {
        call();
    }
}

// Loading is ruled out before the script pointer is looked at. The script thread itself is refused
// because it would queue work for itself and then wait for it without end.
bool CKorvaneFilter::CanRunBlockWorkOnScriptThread()
{
    return !IsLoading() && m_scriptImpl && m_scriptImpl->RunsOnSingleThread() && !m_synchronousLoadPending &&
           !m_loadPending && !m_scriptInvoker.IsInvokerThread() && !IsLoadInFlight();
}

// Runs a block's work on the script thread in one piece, so that the script calls inside it need
// no hand-over of their own. When that isn't possible, the work runs on the calling thread, and
// each script call finds its own way through CallScript.
void CKorvaneFilter::RunBlockWork(Orrin::Core::ICommand& work)
{
    if (!CanRunBlockWorkOnScriptThread())
    {
        work.Execute();
        return;
    }
    // Counted until the function returns, so the members used after the work, down to posting a
    // pending load, are covered too.
    CBlockInProgress inProgress(m_blocksInProgress);
    m_scriptInvoker.SetWorkgroup(Orrin::System::GetCurrentThreadWorkgroup());
    // Earlier script work has to end before the shared command members below are rewritten.
    WaitForScriptThread();
    // Points to the caller's object, without ownership. It stays valid because this function waits
    // for the work to finish before it returns.
    m_blockWorkCommand = &work;
    m_blockWork.command = &m_blockWorkBody;
    m_scriptInvoker.InvokeAsync(&m_blockWork, false);
    WaitForBlockWork();
    m_scriptInvoker.WaitPending();
    // A load the block work asked for.
    PostPendingLoad();
}

void CKorvaneFilter::ExecuteBlockWork()
{
    // Raised just around the command, so that script calls made outside it are not taken for block
    // work.
    m_inBlockWork = true;
    m_blockWorkCommand->Execute();
    m_inBlockWork = false;
}

// Waits for the block work while watching the named script call inside it. The limit applies to
// each such call, not to the block: several calls may together take longer than the limit without
// an abort, as long as none does so alone.
void CKorvaneFilter::WaitForBlockWork()
{
    using Clock = std::chrono::steady_clock;
    for (;;)
    {
        // With no named call running there is nothing to time, so the wait lasts one full limit
        // and then the loop looks again.
        int left = kCallTimeLimit;
        const char* entry = m_blockEntry.load(std::memory_order_acquire);
        if (entry)
        {
            // A relaxed load is enough here, since the acquire load of the name already made this
            // value visible.
            const Clock::time_point since{Clock::duration(m_blockEntrySince.load(std::memory_order_relaxed))};
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
            // Elapsed time is capped at the limit before it is cast, so the result runs from the
            // full limit down to 0 and is never negative. A call that began 300 ms short of the
            // limit ago leaves 300 ms to wait; one long overdue leaves 0 and is aborted.
            left = kCallTimeLimit - static_cast<int>(std::min<std::chrono::milliseconds::rep>(elapsed.count(),
                                                                                             kCallTimeLimit));
            if (left == 0)
            {
                {
                    // The pointer is tested and used under one lock, so code that holds the same
                    // mutex can't take it away between the two.
                    std::lock_guard lock(m_abortableMutex);
                    if (m_abortable)
                        m_abortable->AbortCalls();
                }
                // Waits without the limit: the work still refers to the caller's stack, so
                // returning before it has ended would leave it with dead references.
                m_blockWork.done.Wait(-1);
                // The name was copied out before the abort. By now m_blockEntry may be null again,
                // but the literal it pointed to is still there.
                const std::string line = std::string("Error: the script's ") + entry + "() did not return within " +
                                         std::to_string(kCallTimeLimit / 1000) + " s: aborted";
                m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, line.c_str(), 0);
                return;
            }
        }
        // A timeout is not yet an error. The script may have moved on to another call meanwhile,
        // so the loop reads the name and start time afresh.
        if (m_blockWork.done.Wait(left))
            return;
    }
}

// The smallest of the five arrays' sizes, so that one index can be used on host values,
// descriptions, script values and both orders of increments alike.
int CKorvaneFilter::GetScriptParamsCount() const
{
    return std::min({m_hostParamValues.GetCount(), m_hostData.inputParameterInfos.GetCount(),
                     m_scriptParamValues[0].GetCount(), m_scriptParamValues[1].GetCount(),
                     m_scriptParamValues[2].GetCount()});
}

// Hands the full set of inputs to the script once after a set-up, before any other entry needs
// them. True means that they were handed over, now or earlier, not that the script accepted them:
// callers that care test m_scriptOK afterwards.
bool CKorvaneFilter::PrepareScriptInputs()
{
    // This shortcut looks at neither the script nor a load, which is why callers still test
    // m_scriptImpl after a true answer.
    if (m_inputsPushed)
        return true;
    if (IsLoading() || !m_scriptOK || !m_scriptImpl)
        return false;
    const int count = GetScriptParamsCount();
    // Set 0 holds the current values in the script's own scale; sets 1 and 2 hold the increments
    // that ProcessSamples adds.
    for (int i = 0; i < count; ++i)
        m_scriptParamValues[0][i] =
            ScriptParamValue(m_hostData.inputParameterInfos[i], m_hostData.customParameters, m_hostParamValues[i]);
    // Brought up to date before the call, so that the script's first look at its inputs includes
    // the transport.
    m_hostData.transport.Update(m_currentTransport);
    CallScript([this] {
        // Results are only ever and-ed into m_scriptOK, here and after the other script calls, so
        // a later success doesn't hide an earlier failure.
        const bool ok = m_scriptImpl->UpdateInputs();
        m_scriptOK = m_scriptOK && ok;
    }, "updateInputParameters");
    // Handed over even when the script failed: scriptOK tells.
    m_inputsPushed = true;
    return true;
}

// Takes over the host's parameters, strings and meter switch, then tells the script if anything it
// can see has changed. Host values are stored even during a load, so that PrepareScriptInputs can
// give a new script the latest ones.
void CKorvaneFilter::ApplyValues(const DSP::IConstFilterProperties& properties, bool anyDirty)
{
    const bool paramsDirty = anyDirty && DSP::IsKindDirty(properties, DSP::kParamsKind);
    const bool stringsDirty = anyDirty && DSP::IsKindDirty(properties, DSP::kStringsKind);
    // The first parameters belong to the filter itself; the script's parameter i sits at reserved
    // + i. With 2 reserved and 5 in all, the script's three are at 2, 3 and 4.
    const int reserved = m_hostData.reservedParametersCount;
    const auto& params = properties.GetParamsValues();
    if (anyDirty)
    {
        // Fewer host parameters than reserved ones give a negative count, and the loop doesn't
        // run.
        const int count = std::min(m_hostParamValues.GetCount(), params.GetCount() - reserved);
        for (int i = 0; i < count; ++i)
            m_hostParamValues[i] = params.GetValue(reserved + i);

        if (stringsDirty)
        {
            // String 0 is the script file; the script's strings follow.
            const auto& strings = properties.GetStringsValues();
            const int n = std::min(m_hostData.inputStringObjects.GetCount(), strings.GetCount() - 1);
            for (int i = 0; i < n; ++i)
                m_hostData.SetInputStringObject(i, &strings.GetValue(i + 1));
        }

        // Kept so that the meters are reset only on the change from on to off, not on each update
        // while they are off.
        const bool previous = m_metersEnabled;
        m_metersEnabled = m_metersAllowed;
        // Parameter 1 acts as the meter switch only when at least two parameters are reserved;
        // with fewer it would be one of the script's own, and m_metersAllowed decides alone.
        if (reserved >= 2 && params.GetCount() >= 2)
            m_metersEnabled = m_metersAllowed && params.GetValue(1) > 0.5;
        if (previous && !m_metersEnabled && m_inputMeter && m_outputMeter)
        {
            // The displays fall back rather than freeze.
            m_inputMeter->Reset();
            m_outputMeter->Reset();
        }
    }

    if (!IsLoading())
    {
        // Asked every time: leaving a block also changes what scripts see.
        bool changed = m_hostData.transport.Update(m_currentTransport);
        changed = changed || paramsDirty || stringsDirty;
        if (changed)
        {
            // Starts again from the host's values, replacing whatever sum the per-sample
            // increments had reached in set 0.
            if (paramsDirty)
            {
                const int count = GetScriptParamsCount();
                for (int i = 0; i < count; ++i)
                    m_scriptParamValues[0][i] = ScriptParamValue(m_hostData.inputParameterInfos[i],
                                                                 m_hostData.customParameters, m_hostParamValues[i]);
            }
            // Inputs not yet handed over go in full just below.
            if (m_scriptImpl && m_inputsPushed)
                CallScript([this] {
                    const bool ok = m_scriptImpl->UpdateInputs();
                    m_scriptOK = m_scriptOK && ok;
                }, "updateInputParameters");
        }
    }
    // Returns at once when the inputs are already with the script. Otherwise this is their first,
    // full hand-over.
    PrepareScriptInputs();
}

// Compares the new set-up with the one the host block describes. If nothing relevant differs, the
// script and meters stay; otherwise a load in progress is stopped, the channel arrays and meters
// are fitted to the new format, and the script is made to load again.
void CKorvaneFilter::OnSetup(const DSP::FilterSetupData& setup, bool)
{
    m_setup = setup;
    m_hasSetup = true;

    const int32_t inputs = GetInputChannelsCount();
    const int32_t outputs = GetOutputChannelsCount();
    const double sampleRate = GetSampleRate();
    // Channels present on both sides are the main ones, and the surplus on either side is
    // auxiliary. Four inputs and two outputs give 2 main channels, 2 auxiliary inputs and no
    // auxiliary outputs.
    const int32_t main = std::min(inputs, outputs);
    // The comparison is with m_hostData, because m_setup has already been overwritten with the new
    // values above.
    if (static_cast<int32_t>(m_hostData.audioInputsCount) == main &&
        static_cast<int32_t>(m_hostData.audioOutputsCount) == main &&
        static_cast<int32_t>(m_hostData.auxAudioInputsCount) == inputs - main &&
        static_cast<int32_t>(m_hostData.auxAudioOutputsCount) == outputs - main &&
        m_hostData.maxBlockSize == setup.maximumBlockSize && m_hostData.sampleRate == sampleRate)
    {
        // Nothing a load reads changed: one whose script is still being
        // built goes on, and is not waited for.
        if (!IsLoadBuilding())
            WaitForScriptThread();
        return;
    }
    // A load in progress reads the host block, and loads again once it is
    // written.
    StopLoadInProgress();

    m_hostData.sampleRate = sampleRate;
    m_hostData.audioInputsCount = static_cast<uint32_t>(main);
    m_hostData.audioOutputsCount = static_cast<uint32_t>(main);
    m_hostData.auxAudioInputsCount = static_cast<uint32_t>(inputs - main);
    m_hostData.auxAudioOutputsCount = static_cast<uint32_t>(outputs - main);
    // Sized here so that ProcessSamples can fill the arrays without allocating; it handles no more
    // channels than these counts.
    m_inputSamples.SetSize(inputs, false);
    m_inputStrides.SetSize(inputs, false);
    m_inputPositions.SetSize(inputs, false);
    m_outputSamples.SetSize(outputs, false);
    m_outputStrides.SetSize(outputs, false);
    m_outputPositions.SetSize(outputs, false);
    m_hostData.blockBufferLength = std::max(0, setup.maximumBlockSize);
    // Kept as the host gave it, unlike the clamped buffer length. The comparison at the top tests
    // this number, and a clamped one would never match a negative size again.
    m_hostData.maxBlockSize = setup.maximumBlockSize;

    // Takes the pointer by reference, so that deleting and replacing a meter reaches the member.
    // The filter owns its meters, and one is replaced only when its channel count no longer fits.
    auto adopt = [&](Orrin::Audio::DSP::Filters::CPeakMeter*& meter, int32_t channels) {
        if (meter && meter->GetChannelsCount() != channels)
        {
            delete meter;
            meter = nullptr;
        }
        if (!meter)
        {
            Orrin::Audio::DSP::Filters::PeakMeterSettings settings;
            settings.channels = channels;
            settings.minimumDB = kLevelFloor;
            meter = new Orrin::Audio::DSP::Filters::CPeakMeter(settings);
        }
        DSP::FilterSetupData meterSetup = setup;
        meterSetup.applyDefaults = true;
        meterSetup.ioConfigurationIndex = -1;
        meterSetup.inputChannels = channels;
        // A meter only reads: it measures its inputs and writes no audio.
        meterSetup.outputChannels = 0;
        // A meter that was kept is set up again as well, since the sample rate or block size may
        // have changed without the channel count.
        meter->Setup(meterSetup, sampleRate);
    };
    adopt(m_inputMeter, inputs);
    adopt(m_outputMeter, outputs);

    // The script is loaded again under the new set-up.
    m_requestedScriptPath.Clear();
    m_loadPending = false;
    // Makes PrepareScriptInputs hand over everything again before the script is next reset, run or
    // asked for its tail or latency.
    m_inputsPushed = false;
}

// Inputs go over first, so that the script's reset can already rely on its parameter values.
void CKorvaneFilter::OnReset()
{
    if (PrepareScriptInputs() && m_scriptImpl && m_scriptImpl->HasReset())
        CallScript([this] {
            const bool ok = m_scriptImpl->Reset();
            m_scriptOK = m_scriptOK && ok;
        }, "reset");
}

// Runs one block: input meter, properties at the block's start, increments, the script or a plain
// pass-through, output meter, then the properties at the block's end. The order matters, since
// each step works on what the one before left in the members.
void CKorvaneFilter::ProcessBlock(const DSP::FilterProcessData& data)
{
    // Declared first, so that it is destroyed last, after every other use of the filter in this
    // block.
    CBlockInProgress inProgress(m_blocksInProgress);

    PostPendingLoad();

    // Block work on the script thread had the workgroup set before it came.
    if (!IsLoading() && m_scriptImpl && !InBlockWork())
    {
        // Only a script that runs on its own thread shares the caller's audio workgroup. For the
        // others the invoker gets none, as their calls run on the calling thread.
        if (m_scriptImpl->RunsOnSingleThread())
            m_scriptInvoker.SetWorkgroup(Orrin::System::GetCurrentThreadWorkgroup());
        else
            m_scriptInvoker.SetWorkgroup(static_cast<os_workgroup_t>(nullptr));
    }

    // The meters measure streams only: no property changes, no MIDI.
    DSP::FilterProcessData meterData = data;
    meterData.propertiesVariations = nullptr;
    meterData.midiOutput = nullptr;
    meterData.bufferedMIDITarget = nullptr;
    // Measured before the script runs, because a host may use the same buffers for input and
    // output.
    if (m_metersEnabled && m_inputMeter)
        m_inputMeter->Process(meterData);

    // Set before the properties are applied, since ApplyValues passes it on to the script's
    // transport.
    m_currentTransport = data.transport;
    if (data.propertiesVariations)
        ApplyProperties(data.propertiesVariations->GetCurrent());
    // Decided once for the block: a load that ends after the increments were
    // skipped would run the new script with the old script's increments.
    const bool loading = IsLoading();
    if (data.propertiesVariations)
    {
        const auto& sets = data.propertiesVariations->GetVariations(DSP::kParamsKind);
        // A load sizes the script's parameter descriptions on the script
        // thread; nothing runs the script meanwhile, so no ramp is needed.
        const int setsCount = loading ? 0 : std::min(sets.GetCount(), kMaximumIncrementSets);
        const int reserved = m_hostData.reservedParametersCount;
        const int count = loading ? 0 : GetScriptParamsCount();
        // The host counts its increment sets from 0, while the script arrays keep the values in 0:
        // the host's first set goes to array 1 and its second to array 2.
        for (int n = 1; n <= setsCount; ++n)
        {
            const auto& increments = sets.GetItem(n - 1);
            for (int i = 0; i < count; ++i)
            {
                const int index = reserved + i;
                // A parameter the host sent no increment for gets 0; otherwise one left from an
                // earlier block would go on moving it.
                const double increment = index < increments.GetCount() ? increments.GetValue(index) : 0.0;
                m_scriptParamValues[n][i] =
                    ScriptParamIncrement(m_hostData.inputParameterInfos[i], m_hostData.customParameters, increment);
            }
        }
    }
    // Kept in a member for ProcessScriptBlock, which reads it on the script's side and clears it.
    m_transportChanged = m_hostData.transport.Update(m_currentTransport);

    // The order counts: handing over the inputs can itself fail the script, so m_scriptOK is
    // tested after it.
    if (!loading && PrepareScriptInputs() && m_scriptOK && m_scriptImpl)
    {
        CallScript([this, &data] { ProcessScriptBlock(data); });
    }
    else
    {
        // While the script is loading or has failed, audio passes from each input to the output of
        // the same index, and MIDI is forwarded, so the track doesn't fall silent.
        if (data.inputs && data.outputs)
        {
            const int count = std::min(data.inputs->GetCount(), data.outputs->GetCount());
            for (int c = 0; c < count; ++c)
                DSP::CopyAudioStream(data.inputs->GetItem(c), data.outputs->GetItem(c), std::max(data.frames, 0));
        }
        if (data.midiInput && data.midiOutput && data.midiInput->GetCount() > 0)
            data.midiOutput->ReceiveEvents(*data.midiInput);
    }

    if (m_metersEnabled && m_outputMeter && data.outputs)
    {
        // The filter's outputs become the meter's inputs, so it measures what the script or the
        // pass-through has just written.
        meterData.inputs = data.outputs;
        m_outputMeter->Process(meterData);
    }
    // Applied after the audio, these are the values the increments were leading to, and the next
    // block starts from them.
    if (data.propertiesVariations)
        ApplyProperties(data.propertiesVariations->GetNext());
    // The transport belongs to the host's block and must not be read later. A reset or tail query
    // between blocks therefore updates the script's transport with null.
    m_currentTransport = nullptr;
    m_hostData.transport.EndBlock();
}

// The script's part of a block, run through CallScript. A per-sample entry takes precedence: a
// script that has both entries never gets the whole-block call.
void CKorvaneFilter::ProcessScriptBlock(const DSP::FilterProcessData& data)
{
    const int frames = std::max(data.frames, 0);
    const int sets = data.propertiesVariations
                         ? std::min(data.propertiesVariations->GetVariations(DSP::kParamsKind).GetCount(),
                                    kMaximumIncrementSets)
                         : 0;
    if (!m_scriptOK)
    {
        if (data.outputs)
            DSP::ClearAudioStreams(*data.outputs, frames);
        return;
    }

    // Called ahead of the audio, so that the whole block is computed with the new transport.
    if (m_transportChanged && m_scriptImpl->HasUpdateInputParametersForBlock())
    {
        const bool ok = m_scriptImpl->UpdateInputParametersForBlock();
        m_scriptOK = m_scriptOK && ok;
    }
    // Cleared even if the script has no entry for it, so that an old change isn't reported in a
    // later block.
    m_transportChanged = false;

    if (m_scriptImpl->HasProcessSample())
    {
        ProcessSamples(data, sets);
    }
    else if (m_scriptImpl->HasProcessBlock())
    {
        const bool ok = m_scriptImpl->ProcessBlock(data);
        m_scriptOK = m_scriptOK && ok;
    }
    else
    {
        // A script with neither entry is not an error, for instance one that only computes
        // outputs: sound and MIDI pass through it.
        if (data.inputs && data.outputs)
            DSP::CopyAudioStreamsOrClear(*data.inputs, *data.outputs, frames);
        else if (data.outputs)
            DSP::ClearAudioStreams(*data.outputs, frames);
        if (data.midiInput && data.midiOutput && data.midiInput->GetCount() > 0)
            data.midiOutput->ReceiveEvents(*data.midiInput);
    }

    // Once: the next block finds scriptOK false and passes audio through.
    if (!m_scriptOK)
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, "Error: processing script failed", 0);
}

// Calls the script once per sample and moves the parameters in between. The count is the number of
// increment sets, from 0 to kMaximumIncrementSets; it is used as an index into
// m_scriptParamValues, so a larger one would run past the arrays.
void CKorvaneFilter::ProcessSamples(const DSP::FilterProcessData& data, int count)
{
    bool ok = m_scriptImpl->UpdateInputParametersCount();
    m_scriptOK = m_scriptOK && ok;

    // Channels the set-up adopted and the block has.
    const int inputs = std::min(m_inputSamples.GetCount(), data.inputs ? data.inputs->GetCount() : 0);
    const int outputs = std::min(m_outputSamples.GetCount(), data.outputs ? data.outputs->GetCount() : 0);
    // Where a stream has no buffer the script reads zeros and writes into a
    // sample nobody reads.
    float discarded = 0.0f;
    for (int c = 0; c < inputs; ++c)
    {
        const DSP::IAudioStream& stream = data.inputs->GetItem(c);
        const float* samples = stream.GetBuffer();
        m_inputSamples[c] = samples ? samples : &kZeroSample;
        // With a stride of 0 the position never leaves the single zero sample.
        m_inputStrides[c] = samples ? stream.GetStride() : 0;
        m_inputPositions[c] = 0;
    }
    for (int c = 0; c < outputs; ++c)
    {
        DSP::IAudioStream& stream = data.outputs->GetItem(c);
        float* samples = stream.GetWriteBuffer();
        // All outputs without a buffer share this local. Its address is good only during this
        // call, and the array is filled anew at the next one before it is read.
        m_outputSamples[c] = samples ? samples : &discarded;
        m_outputStrides[c] = samples ? stream.GetStride() : 0;
        m_outputPositions[c] = 0;
    }

    ok = m_scriptImpl->ClearSampleBuffer();
    m_scriptOK = m_scriptOK && ok;
    // An empty block still gets the parameter count and sample buffer updated above, but no sample
    // is run.
    if (!m_scriptOK || data.frames <= 0)
        return;

    // The frame points to the position arrays rather than copying them, so advancing them in the
    // loop is enough for the script to find the next sample.
    SampleFrame frame;
    frame.inputs = m_inputSamples.GetItems();
    frame.inputsCount = inputs;
    frame.inputStrides = m_inputStrides.GetItems();
    frame.inputPositions = m_inputPositions.GetItems();
    frame.outputs = m_outputSamples.GetItems();
    frame.outputsCount = outputs;
    frame.outputStrides = m_outputStrides.GetItems();
    frame.outputPositions = m_outputPositions.GetItems();
    const int params = GetScriptParamsCount();
    for (int s = 0; s < data.frames; ++s)
    {
        m_scriptImpl->ProcessSample(frame);
        // Positions move by the stream's stride: two interleaved channels have a stride of 2 and
        // are read at 0, 2, 4 and so on.
        for (int c = 0; c < inputs; ++c)
            m_inputPositions[c] += m_inputStrides[c];
        for (int c = 0; c < outputs; ++c)
            m_outputPositions[c] += m_outputStrides[c];
        // Done after the sample, so the first one uses the block's starting values. With value 1,
        // first-order increment 0.5 and second-order 0.1, the increment becomes 0.6 and the value
        // 1.6 after the first sample, then 0.7 and 2.3 after the second.
        if (count > 0)
        {
            // Higher orders first, so a second-order set moves the first-order
            // increments before they move the values.
            for (int n = count; n >= 1; --n)
                for (int i = 0; i < params; ++i)
                    m_scriptParamValues[n - 1][i] += m_scriptParamValues[n][i];
            // The script has to be told after each step, or it would go on with the values of the
            // previous sample.
            ok = m_scriptImpl->UpdateInputParameters();
            m_scriptOK = m_scriptOK && ok;
        }
    }
}

int32_t CKorvaneFilter::GetTailSize() const
{
    // The base asks through const queries; the script answers on its thread.
    return const_cast<CKorvaneFilter*>(this)->ComputeTailSize();
}

int32_t CKorvaneFilter::GetLatency() const
{
    return const_cast<CKorvaneFilter*>(this)->ComputeLatency();
}

bool CKorvaneFilter::WantsSilence() const
{
    return const_cast<CKorvaneFilter*>(this)->ComputeWantsSilence();
}

// The script's tail plus that of the output meter, which needs time to fall after the sound ends.
// Without a script, or without the entry, the script's share is 0.
int32_t CKorvaneFilter::ComputeTailSize()
{
    int tail = 0;
    if (PrepareScriptInputs() && m_scriptImpl && m_scriptImpl->HasGetTailSize())
        CallScript([this, &tail] {
            const bool ok = m_scriptImpl->GetTailSize(tail);
            m_scriptOK = m_scriptOK && ok;
        }, "getTailSize");
    // Any negative answer is an endless tail, never a shorter meter tail.
    if (tail < 0)
        return -1;
    if (m_metersEnabled && m_outputMeter)
    {
        // Added in 64 bits: a script tail of 2147483647 plus any meter tail would overflow 32
        // bits, and is cut back to 2147483647 instead.
        const int64_t total = static_cast<int64_t>(tail) + std::max(m_outputMeter->GetTailSize(), 0);
        return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    }
    return tail;
}

int32_t CKorvaneFilter::ComputeLatency()
{
    // Remains the answer while a script is loading and for one that has no latency entry.
    int latency = 0;
    if (PrepareScriptInputs() && m_scriptImpl && m_scriptImpl->HasGetLatency())
        CallScript([this, &latency] {
            const bool ok = m_scriptImpl->GetLatency(latency);
            m_scriptOK = m_scriptOK && ok;
        }, "getLatency");
    return latency;
}

// Decides whether silent blocks are still wanted. An endless tail says yes outright. Otherwise a
// script that works only by samples gives no, and others give yes unless their wantSilence entry
// says differently; that entry is not asked when the answer is already no.
bool CKorvaneFilter::ComputeWantsSilence()
{
    if (GetTailSize() < 0)
        return true;
    bool answer = false;
    if (!IsLoading() && m_scriptImpl)
        answer = m_scriptImpl->HasProcessBlock() || !m_scriptImpl->HasProcessSample();
    // The answer can be true only with a script present, so the pointer needs no further test
    // here.
    if (answer && PrepareScriptInputs() && m_scriptImpl->HasWantSilence())
    {
        bool wants = false;
        CallScript([this, &wants] {
            const bool ok = m_scriptImpl->WantSilence(wants);
            m_scriptOK = m_scriptOK && ok;
        }, "wantSilence");
        answer = wants;
    }
    return answer;
}

// Publishes the script's state, its output values and the meter levels. Status 0 reads 3 while
// loading, 2 after a failure, 1 when the log holds a warning and 0 otherwise.
void CKorvaneFilter::ComputeOutputData()
{
    const int statusCount = m_statusValues.GetCount();
    auto setStatus = [this, statusCount](int index, double value) {
        // An index outside the list, such as a negative one, is skipped, so callers need not check
        // that an output exists.
        if (index >= 0 && index < statusCount)
            m_statusValues.SetValue(index, value);
    };

    if (IsLoading())
    {
        setStatus(0, 3.0);
    }
    else
    {
        // Changed descriptions are reason enough to go in, even for a script without outputs,
        // because CollectOutputData publishes them too.
        if (m_scriptImpl && (m_scriptImpl->HasComputeOutputData() || m_scriptImpl->HasOutputParameters() ||
                             m_outputInfosChanged))
            CallScript([this] { CollectOutputData(); }, "computeOutputData");
        // Read after the collection, which can itself fail the script. A failure outranks a
        // warning.
        setStatus(0, !m_scriptOK                                                     ? 2.0
                     : m_scriptLog.HasMessageOfType(Orrin::Core::IMessageLog::kWarning) ? 1.0
                                                                                     : 0.0);
        setStatus(m_sourceTypeIndex, m_hostData.nativeModule ? 1.0 : 0.0);
        // The disk is written on the script thread, never here.
        if (m_scriptLog.IsUnflushed())
            m_scriptInvoker.InvokeAsync(&m_flushLogCommand, false);
    }

    // Outside the loading test, so levels go on being published while a script loads.
    if (m_inputMeter && m_outputMeter)
    {
        auto levels = [&](Orrin::Audio::DSP::Filters::CPeakMeter& meter, int levelIndex, int holdIndex,
                          int metered) {
            meter.ComputeOutputData();
            const auto& values = meter.GetOutputParamsValues();
            const int channels = meter.GetCurrentIOConfiguration().GetInputs().GetCount();
            for (int c = 0; c < metered; ++c)
            {
                const int first = Orrin::Audio::DSP::Filters::CPeakMeter::kOutputsPerChannel * c;
                // A channel that has status outputs but isn't covered by the meter reads as the
                // floor. Both of its values must exist, hence the test on first + 1.
                const bool measured = c < channels && first + 1 < values.GetCount();
                // Level and hold each advance by 2 per channel: with a level index of 10, channel
                // 1 is at 12.
                setStatus(levelIndex + 2 * c, measured ? values.GetValue(first) : kLevelFloor);
                setStatus(holdIndex + 2 * c, measured ? values.GetValue(first + 1) : kLevelFloor);
            }
        };
        levels(*m_inputMeter, m_inputLevelIndex, m_inputHoldIndex, m_meteredInputChannels);
        levels(*m_outputMeter, m_outputLevelIndex, m_outputHoldIndex, m_meteredOutputChannels);
    }
}

// Lets the script compute first, then publishes its descriptions if they changed, and finally
// converts its outputs to the host's ranges. Runs through CallScript, as it calls the script
// directly.
void CKorvaneFilter::CollectOutputData()
{
    const int statusCount = m_statusValues.GetCount();
    auto setStatus = [this, statusCount](int index, double value) {
        if (index >= 0 && index < statusCount)
            m_statusValues.SetValue(index, value);
    };
    const int valuesCount = std::min(m_outputParamsValues.GetCount(), m_outputParamsInfos.GetCount());

    // A script that hasn't received its inputs yet is not asked to compute from them.
    if (m_scriptImpl && m_scriptImpl->HasComputeOutputData() && m_inputsPushed)
    {
        const bool ok = m_scriptImpl->ComputeOutputData();
        m_scriptOK = m_scriptOK && ok;
    }

    if (m_outputInfosChanged)
    {
        m_outputInfosChanged = false;
        // The old numbers belonged to the previous outputs and would be misleading under the new
        // descriptions.
        for (int j = 0; j < m_outputParamsValues.GetCount(); ++j)
            m_outputParamsValues.SetValue(j, 0.0);
        setStatus(1, m_scriptImpl ? m_scriptImpl->GetInputParametersCount() : 0);
        setStatus(2, m_scriptImpl ? m_scriptImpl->GetOutputParametersCount() : 0);
        setStatus(m_inStringsCountIndex, m_scriptImpl ? m_scriptImpl->GetInputStringsCount() : 0);
        setStatus(m_outStringsCountIndex, m_scriptImpl ? m_scriptImpl->GetOutputStringsCount() : 0);

        // Writes three neighbouring statuses: minimum, maximum and default. Without a custom range
        // they are given as 0 to 100, so a default of 0.25 is published as 25.
        auto range = [&](int index, const ScriptParamInfo& d) {
            setStatus(index, d.customRange ? d.min : 0.0);
            setStatus(index + 1, d.customRange ? d.max : 100.0);
            setStatus(index + 2, d.customRange ? d.defaultValue : d.defaultValue * 100.0);
        };
        const int in = m_hostData.inputParameterInfos.GetCount();
        // Three fixed statuses come first, then four per input and three per output. With two
        // inputs, these take 3 to 6 and 7 to 10, and the first output starts at 11.
        for (int i = 0; i < in; ++i)
        {
            const ScriptParamInfo& d = m_hostData.inputParameterInfos[i];
            range(3 + 4 * i, d);
            setStatus(3 + 4 * i + 3, d.steps != 0 ? d.steps : 101.0);
        }
        for (int j = 0; j < m_hostData.outputParameterInfos.GetCount(); ++j)
            range(3 + 4 * in + 3 * j, m_hostData.outputParameterInfos[j]);
    }

    int n = 0;
    if (m_scriptImpl && m_scriptImpl->HasOutputParameters())
    {
        n = std::min({m_scriptImpl->GetOutputParametersCount(), m_hostData.outputParameterInfos.GetCount(),
                      valuesCount});
        // The script's own count could be negative, and the last loop below starts at n.
        n = std::max(n, 0);
        for (int j = 0; j < n; ++j)
        {
            double out = 0.0;
            // If the script gives no value, the one published before stays.
            if (!m_scriptImpl->GetOutputParameter(j, out))
                continue;
            const auto& info = m_outputParamsInfos.GetVector()[j];
            const double lo = info.GetMin();
            const double hi = info.GetMax();
            // An empty host range has nothing to map to, and would divide by zero below.
            if (lo == hi)
                continue;
            const ScriptParamInfo& d = m_hostData.outputParameterInfos[j];
            // Script units per host unit. With a script range of 0 to 10 and a host range of 0 to
            // 1 the slope is 10, so an output of 2.5 becomes 0.25.
            const double slope = (d.max - d.min) / (hi - lo);
            // A script range of zero width gives slope 0; the output then reads as the bottom of
            // the host's range.
            const double x = slope != 0.0 ? (out - d.min) / slope : 0.0;
            // A NaN from the script (or its range) would reach hosts as a
            // parameter value: it reads as the bottom of the range.
            const double value = std::isnan(x) ? lo : std::max(std::min(hi, x + lo), lo);
            m_outputParamsValues.SetValue(j, value);
        }
    }
    // Values past the script's last output are set to 0, all of them when it has none.
    for (int j = n; j < m_outputParamsValues.GetCount(); ++j)
        m_outputParamsValues.SetValue(j, 0.0);
}

// Refreshes the published texts. Only the status text changes during a load; m_scriptInfoChanged
// is left as it is, so that pending descriptions go out once the load is over.
void CKorvaneFilter::UpdateOutputObjects()
{
    const int count = m_outputStringsValues.GetCount();
    auto update = [this, count](int index, const char* text) {
        if (index < 0 || index >= count)
            return;
        // Equal text is left alone, so the host isn't told of a change that didn't happen.
        if (std::strcmp(m_outputStringsValues.GetValue(index), text) == 0)
            return;
        m_outputStringsValues.GetString(index).Set(text);
        m_outputStringsDirty.GetItem(index).SetDirty();
    };

    if (IsLoading())
    {
        update(kStatusString, "Loading script file");
        return;
    }

    // On the audio thread: while the script thread logs, the status keeps
    // the message before until the next refresh.
    m_scriptLog.TryCopyLastMessage(m_lastLogMessage);
    update(kStatusString, m_lastLogMessage.GetString());

    if (m_scriptInfoChanged)
    {
        m_scriptInfoChanged = false;
        update(kNameString, m_hostData.name.GetString());
        update(kDescriptionString, m_hostData.description.GetString());
        update(kAuthorString, m_hostData.author.GetString());
        update(kScriptFileString, m_loadedScriptPath.GetString());
        update(kDocumentationFileString, m_documentationFile.GetString());
        update(kGUIFileString, m_guiFile.GetString());
        // From here the order is fixed: four texts per input parameter, four per output parameter,
        // then the names of the input and output strings. With two inputs and one output, the
        // string names begin 12 places further on.
        int index = kInfoStringsCount;
        for (const auto* infos : {&m_hostData.inputParameterInfos, &m_hostData.outputParameterInfos})
            for (int i = 0; i < infos->GetCount(); ++i)
            {
                const ScriptParamInfo& d = (*infos)[i];
                update(index++, d.name.GetString());
                update(index++, d.unit.GetString());
                update(index++, d.enums.GetString());
                update(index++, d.format.GetString());
            }
        for (const auto* names : {&m_hostData.inputStringNames, &m_hostData.outputStringNames})
            for (int k = 0; k < names->GetCount(); ++k)
                update(index++, (*names)[k].GetString());
    }

    if (m_scriptImpl && m_scriptImpl->HasOutputStrings())
        CallScript([this] { UpdateScriptOutputStrings(); });
}

// Copies the script's output strings into the published ones, marking only those that differ. A
// string the script doesn't deliver keeps its previous text, while a null one is published as
// empty.
void CKorvaneFilter::UpdateScriptOutputStrings()
{
    const int n = std::min(m_scriptImpl->GetOutputStringsCount(), m_hostData.outputStringNames.GetCount());
    for (int k = 0; k < n; ++k)
    {
        const char* text = nullptr;
        if (!m_scriptImpl->GetOutputString(k, text))
            continue;
        if (!text)
            text = "";
        const int index = m_firstOutputStringIndex + k;
        // The index only grows, so once it is past the end no later string can fit either.
        if (m_firstOutputStringIndex < 0 || index >= m_outputStringsValues.GetCount())
            break;
        Orrin::Core::CCharString& value = m_outputStringsValues.GetString(index);
        // Leaving here on equal text also means that an overlong string is warned about when it
        // changes, not at each refresh.
        if (std::strcmp(value.GetString(), text) == 0)
            continue;
        // One place is taken by the terminating zero: a capacity of 16 has room for 15 characters.
        const int room = std::max(value.GetCapacity() - 1, 0);
        // Measured before the text is set, because setting it may enlarge the capacity and hide
        // that it was too long.
        const bool tooLong = static_cast<int>(std::strlen(text)) > room;
        value.Set(text);
        if (tooLong)
        {
            m_warningText.Format("Warning: output string #%d larger than max length. Increase "
                                 "outputStringsMaxLengths[%d] to avoid allocations in the DSP",
                                 k, k);
            m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kWarning, m_warningText.GetString(), 0);
        }
        m_outputStringsDirty.GetItem(index).SetDirty();
    }
}

} // namespace PluginsFilters
