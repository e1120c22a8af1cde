// The processing side of the plug-in internals: set-up, the block bracket,
// input changes, output publication, the CPU meter and the idle upkeep.
#include <algorithm>
#include <cmath>

#include "audio/dsp/process_info_utils.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/midi_cc_mapping.h"
#include "core/system/osx_thread_invoker.h"

namespace Orrin::Audio::Plugin {

namespace {

// ln 10 / 1.5: the smoothed load covers 90 % of a change in 1.5 s.
constexpr double kLoadSmoothing = 1.5350567286626973;
// Natural logarithm of 10: UpdateCPUMeter writes 10^-n as exp(-kLn10 * n).
constexpr double kLn10 = 2.302585092994046;
// Below this a peak counts as none (denormal numbers included).
const double kSmallestPeak = std::ldexp(1.0, -1021);

// Built from two negated comparisons, so it is also true when either side is NaN.
// CollectInputChanges relies on that: a NaN from the host counts as unchanged and is passed over.
bool ParamEquals(double a, double b)
{
    return !(a < b) && !(a > b);
}

// A slope of the parameter's metadata in units per second, 0 when absent.
double ReadSlope(const Runtime::IClonableNamedObjectsFactory& metadata, const char* name,
                 System::IThreadInvoker* invoker)
{
    // The created object belongs to this function until ReleaseNamedObject gives it back, so the
    // value is read before the release.
    auto* member = static_cast<DataModel::IConstCaptureParam*>(
        metadata.CreateObject(name, Runtime::GetInterfaceGUID<DataModel::IConstCaptureParam>(), invoker));
    if (!member)
        return 0.0;
    const double slope = member->GetValue();
    Runtime::ReleaseNamedObject(metadata, member);
    return slope;
}

// A limit per sample from a slope per second. Only the size counts: a slope
// of the wrong sign would otherwise drive the ramp away from its target.
double SlopeLimit(double slope, double sampleRate)
{
    // Zero, infinite and NaN slopes all become 0, the same value ReadSlope gives for an absent
    // one. A slope of -48 per second at 48000 Hz becomes 0.001 per sample.
    if (!std::isfinite(slope) || slope == 0.0)
        return 0.0;
    return std::fabs(slope) / sampleRate;
}

} // namespace

// The full list holds the internal parameters besides the filter's own. The difference bounds the
// loop in CollectInputChanges, which must not index the filter's values with an internal
// parameter.
int CAudioPluginInternalsBase::GetFilterInputParamsCount() const
{
    return m_inputParamList.GetCount() - m_internalParams.GetCount();
}

// The filter's own sync wins when it has one. m_outputDataSync is the fallback, and AfterBlock and
// IdleUpdate advance it only in that case.
DSP::IOutputDataSync& CAudioPluginInternalsBase::GetActiveOutputDataSync()
{
    if (m_filter)
    {
        if (DSP::IOutputDataSync* own = m_filter->GetOutputDataSync())
            return *own;
    }
    return m_outputDataSync;
}

// With no GUI connected the watch is not started, which is why EndProcessing asks IsRunning before
// it takes a measurement.
void CAudioPluginInternalsBase::StartCPUWatch()
{
    if (m_options.cpuMeterEnabled && m_guiConnected.load(std::memory_order_relaxed))
        m_cpuWatch.Start();
}

void CAudioPluginInternalsBase::UpdateLatency()
{
    if (m_filter)
        m_latency.SetValue(m_filter->GetLatency());
}

// Holds m_processLock from start to end, so a block that arrives meanwhile fails its TryLock in
// BeginProcessing and returns false. OnIOConfigurationChanged calls this with the lock already
// held, so the lock has to allow a second Lock from the same thread. m_processed is set on entry
// and again on exit to keep the idle timer waiting.
void CAudioPluginInternalsBase::SetupProcessing(const DSP::FilterSetupData& setup, double sampleRate)
{
    m_processed.store(true);
    m_processLock.Lock();
    StartCPUWatch();

    m_sampleRate.SetValue(sampleRate);
    const int maximumBlockSize = std::max(setup.maximumBlockSize, 0);
    m_maxBlockSize.SetValue(maximumBlockSize);
    // Half a second plus one block.
    m_gestureLength = static_cast<int>(0.5 * sampleRate + maximumBlockSize);

    if (m_filter)
        m_propertiesVariations.ResizeFor(*m_filter, setup.maximumVariations);
    m_outputDataSync.SetSampleRate(sampleRate);

    if (setup.applyDefaults)
        Init();

    if (m_filter)
    {
        // Kept as the host gave it, for OnIOConfigurationChanged to run again. applyDefaults is
        // cleared in the stored copy, or a mere change of configuration would call Init and
        // discard the current values.
        m_storedSetup = setup;
        m_storedSetup.applyDefaults = false;

        DSP::FilterSetupData copy = setup;
        const DSP::IProcessInfo& processInfo = m_filter->GetProcessInfo();
        // A valid selection replaces the host's configuration and channel counts in the local copy
        // only. With -1 or an index past the end the host's request stands, and since
        // m_storedSetup still holds that request, a later return to -1 brings it back.
        const int selected = m_ioConfiguration.GetValue();
        if (m_options.selectableIOConfiguration && selected >= 0 &&
            selected < processInfo.GetIOConfigurations().GetCount())
        {
            const DSP::IIOConfiguration& chosen = processInfo.GetIOConfigurations().GetItem(selected);
            copy.ioConfigurationIndex = selected;
            copy.inputChannels = chosen.GetInputs().GetCount();
            copy.outputChannels = chosen.GetOutputs().GetCount();
        }

        const DSP::IIOConfiguration& configuration = DSP::ProcessInfoUtils::GetIOConfiguration(processInfo, copy.ioConfigurationIndex);
        // A negative channel count means "as many as the configuration has": -1 with a two-input
        // configuration gives 2, while 0 stays 0.
        const int inputs = copy.inputChannels < 0 ? configuration.GetInputs().GetCount() : copy.inputChannels;
        const int outputs = copy.outputChannels < 0 ? configuration.GetOutputs().GetCount() : copy.outputChannels;
        m_connectedInputs.SetValue(inputs);
        m_connectedOutputs.SetValue(outputs);
        m_inputBusses.SetValue(DSP::ProcessInfoUtils::GetInputBussesCountForChannels(configuration, inputs));
        m_outputBusses.SetValue(DSP::ProcessInfoUtils::GetOutputBussesCountForChannels(configuration, outputs));

        SetupCustomPropertiesContext();

        // Setup runs under both locks, so neither output objects nor DSP state are read or
        // rewritten while the filter rebuilds them. They are released in the reverse order.
        m_outputObjectsLock.Lock();
        if (m_filterHasDSPState)
            m_dspStateLock.Lock();
        m_filter->Setup(copy, sampleRate);
        if (m_filterHasDSPState)
            m_dspStateLock.Unlock();
        m_outputObjectsLock.Unlock();

        ComputeSlopeLimits(sampleRate);
    }

    m_bypassManager.Setup(m_filter, setup.maximumBlockSize, sampleRate);
    m_bypassManager.SetFadeTime(10.0);

    // Clearing these makes CollectInputChanges flag every value as dirty, and makes the first
    // block in UpdateInputs take its values without a ramp.
    m_propertiesApplied = false;
    m_blockProcessed = false;
    if (m_filter)
    {
        {
            // The input lock covers collecting and applying together. A DSP state still waiting
            // from a load goes into the filter first and the input values follow it. The exchange
            // clears the flag, so one load is applied once.
            System::CScopedLock inputs(m_inputObjectsLock);
            DSP::CFilterProperties* properties = CollectInputChanges(nullptr);
            if (m_dspStateLoadPending.exchange(false))
                m_filter->ApplyInternalDSPState();
            if (properties)
            {
                m_propertiesApplied = true;
                m_filter->ApplyProperties(*properties);
            }
        }
        m_propertiesVariations.ApplyChanges(true);
        // Computing and publishing here gives the meters and output objects values from this
        // set-up before the first block runs. PublishOutputs is told to wait for the lock, so the
        // objects are not skipped.
        m_filter->Reset();
        m_filter->ComputeOutputData();
        PublishOutputs(true);
    }

    // -1 is no MIDI data value (those run from 0 to 127), so nothing remembered from before the
    // set-up can match a new value.
    std::fill(m_lastMIDIOutputValues.begin(), m_lastMIDIOutputValues.end(), -1);
    for (auto& channels : m_midiInputParamEchoTable)
        channels.fill(-1);
    // From here on OnIdleTimer and OnIOConfigurationChanged may act; until then both return at
    // once.
    m_setUp.store(true);

    m_cpuWatch.Stop();
    UpdateLatency();
    m_processLock.Unlock();
    m_processed.store(true);
}

// max_slope serves both directions unless min_slope is present, which then replaces the fall
// limit. At 48000 Hz a max_slope of 96 alone gives 0.002 for rise and fall; adding a min_slope of
// -48 leaves the rise at 0.002 and makes the fall 0.001.
void CAudioPluginInternalsBase::ComputeSlopeLimits(double sampleRate)
{
    const auto& infos = m_filter->GetInputParamsInfos();
    const int count = std::min(infos.GetCount(), m_riseLimits.GetCount());
    System::IThreadInvoker* loop = m_messageLoop.GetInstance();
    for (int i = 0; i < count; ++i)
    {
        double rise = 0.0;
        double fall = 0.0;
        const Runtime::IClonableNamedObjectsFactory* metadata = infos.GetItem(i).GetObjectsFactory();
        if (sampleRate > 0.0 && metadata)
        {
            rise = fall = SlopeLimit(ReadSlope(*metadata, "max_slope", loop), sampleRate);
            const double minSlope = SlopeLimit(ReadSlope(*metadata, "min_slope", nullptr), sampleRate);
            if (minSlope != 0.0)
                fall = minSlope;
        }
        // Written even when both are 0, so limits from an earlier set-up do not linger. That
        // covers parameters without metadata and a sample rate of 0, by which SlopeLimit could not
        // divide.
        m_riseLimits.SetValue(i, rise);
        m_fallLimits.SetValue(i, fall);
    }
}

// Compares the inputs with the values pending in the next property set, stores the differences
// there and flags them dirty. Returns that set, or null when there is nothing to apply. The
// callers hold m_inputObjectsLock. A change missed in one call is found by the next, because the
// comparison is with the pending value and not with the last host value.
DSP::CFilterProperties* CAudioPluginInternalsBase::CollectInputChanges(const double* const* hostValues)
{
    DSP::CFilterProperties& next = m_propertiesVariations.GetNext();
    bool changed = false;

    if (m_inputParams)
    {
        auto& values = next.GetParamsValues();
        auto& dirty = next.GetDirtyFlags(DSP::kParamsKind);
        const int count = std::min(GetFilterInputParamsCount(), values.GetCount());
        const int adapters = m_inputParams->GetCount();
        for (int i = 0; i < count; ++i)
        {
            const double pending = values.GetValue(i);
            double value = pending;
            // hostValues is indexed by the filter's parameter, and a null entry means no new
            // value. The adapters sit one place further on: filter parameter 0 is read from
            // adapter 1.
            if (hostValues)
            {
                if (hostValues[i])
                    value = *hostValues[i];
            }
            else if (i + 1 < adapters)
                value = m_inputParams->GetItem(i + 1).GetValue();
            // A pending value is within its range already.
            if (ParamEquals(value, pending))
                continue;
            // The filter sees only values of its ranges, whatever the host's
            // parameters let through.
            value = DataModel::Objects::HoldInRange(m_filter->GetInputParamsInfos().GetItem(i), value);
            // A NaN input was already passed over by the first comparison; this catches one that
            // comes out of HoldInRange.
            if (std::isnan(value))
                continue;
            // Compared again because holding can undo the difference: in a range of 0 to 1 with 1
            // pending, a host value of 1.2 is held at 1 and nothing is flagged.
            if (!ParamEquals(value, pending))
            {
                values.SetValue(i, value);
                dirty.GetItem(i).SetDirty();
                changed = true;
            }
        }
    }

    // The call stands on the left of the ||, so the objects are collected even when a parameter
    // has already changed.
    changed = CollectInputObjectChanges(next) || changed;

    if (!m_propertiesApplied)
    {
        // The first properties after a set-up carry every value.
        for (int kind = 0; kind < DSP::kFilterPropertyKindsCount; ++kind)
        {
            auto& flags = next.GetDirtyFlags(kind);
            for (int i = 0; i < flags.GetCount(); ++i)
                flags.GetItem(i).SetDirty();
        }
        return &next;
    }
    return changed ? &next : nullptr;
}

// The block's way to the inputs. It only tries the lock, so the audio thread does not wait for a
// state load; if the lock is held it returns null and the changes, along with any pending DSP
// state, are taken up by a later block.
const DSP::IConstFilterPropertiesVariations* CAudioPluginInternalsBase::UpdateInputs(int frames,
                                                                                     const double* const* hostValues)
{
    const DSP::IConstFilterPropertiesVariations* result = nullptr;
    if (m_filter && m_inputObjectsLock.TryLock())
    {
        if (CollectInputChanges(hostValues))
        {
            // Once a block has run there is a sounding value to start from, so changes are spread
            // over the frames within the slope limits. Before that the new values are taken at
            // once.
            if (m_blockProcessed)
                m_propertiesVariations.ComputeVariations(frames, &m_riseLimits, &m_fallLimits);
            else
                m_propertiesVariations.ApplyChanges(false);
            result = &m_propertiesVariations;
        }
        if (m_dspStateLoadPending.exchange(false))
            m_filter->ApplyInternalDSPState();
        m_inputObjectsLock.Unlock();
    }
    // A call with 0 frames does not count as a block, so the first one with audio still starts
    // without a ramp. This is updated even when the lock was not obtained.
    m_blockProcessed = m_blockProcessed || frames > 0;
    return result;
}

void CAudioPluginInternalsBase::AfterBlock(int frames)
{
    if (m_filter && !m_filter->GetOutputDataSync())
        m_outputDataSync.AddSamples(frames);
    AdvanceGestures(frames);
}

// Countdowns are in samples, and EndCapture comes in the block that uses one up. At 48000 Hz with
// blocks of 512, m_gestureLength is 24000 + 512 = 24512: after 47 blocks 448 samples are left, and
// the 48th ends the gesture.
void CAudioPluginInternalsBase::AdvanceGestures(int frames)
{
    for (size_t i = 0; i < m_gestureCountdowns.size(); ++i)
    {
        int& countdown = m_gestureCountdowns[i];
        if (countdown <= 0)
            continue;
        countdown -= frames;
        if (countdown > 0)
            continue;
        // Resting at 0 rather than below makes the check at the top of the loop skip this entry,
        // so EndCapture is called once per countdown.
        countdown = 0;
        if (m_inputParams && static_cast<int>(i) < m_inputParams->GetCount())
            m_inputParams->GetItem(static_cast<int>(i)).EndCapture();
    }
}

void CAudioPluginInternalsBase::SyncInternalDSPState()
{
    if (!m_filter || !m_filterHasDSPState || !m_dspStateLock.TryLock())
        return;
    // A loaded state that has not reached the filter yet must not be replaced by the filter's
    // present one, so the update is left out until the load has been applied.
    if (!m_dspStateLoadPending.load())
        m_filter->UpdateInternalDSPState();
    m_dspStateLock.Unlock();
}

// Returns false only when `wait` is false and the objects' lock is busy; the caller then has to
// try again. The meters need no lock and have been written by then in any case.
bool CAudioPluginInternalsBase::PublishOutputs(bool wait)
{
    if (!m_filter)
        return true;

    const auto& meters = m_filter->GetMeterParamsValues();
    const int meterCount = std::min(meters.GetCount(), static_cast<int>(m_meters.size()));
    for (int i = 0; i < meterCount; ++i)
        m_meters[static_cast<size_t>(i)]->SetValue(meters.GetValue(i));

    if (!HasOutputObjects())
        return true;

    if (wait)
        m_outputObjectsLock.Lock();
    else if (!m_outputObjectsLock.TryLock())
        return false;
    m_filter->UpdateOutputObjects();
    PublishOutputObjects();
    m_outputObjectsLock.Unlock();
    // Notified after the unlock, so a listener that reads the objects does not meet a lock still
    // held here.
    NotifyOutputObjects();
    return true;
}

void CAudioPluginInternalsBase::ResetFilter()
{
    System::CScopedLock lock(m_processLock);
    if (m_filter)
        m_filter->Reset();
}

// On true the caller holds m_processLock and must finish with EndProcessing, which releases it. On
// false nothing is held and EndProcessing must not be called.
bool CAudioPluginInternalsBase::BeginProcessing()
{
    // A block that found the lock held still counts as the host calling, so
    // the idle timer does not take over between two such blocks.
    m_processed.store(true);
    if (!m_processLock.TryLock())
        return false;
    StartCPUWatch();
    return true;
}

void CAudioPluginInternalsBase::EndProcessing(int frames)
{
    if (m_options.cpuMeterEnabled && m_cpuWatch.IsRunning())
    {
        m_cpuWatch.Stop();
        UpdateCPUMeter(frames);
    }
    UpdateLatency();
    m_processLock.Unlock();
    // Set again on the way out: a timer tick during a long block may have cleared the flag set in
    // BeginProcessing.
    m_processed.store(true);
}

void CAudioPluginInternalsBase::UpdateCPUMeter(int frames)
{
    const double sampleRate = m_sampleRate.GetValue();
    // Keeps both divisions below away from zero, since neither the frames nor the sample rate can
    // be 0 after it.
    if (frames <= 0 || !m_guiConnected.load(std::memory_order_relaxed) || sampleRate == 0.0)
        return;
    // Seconds of audio in the block, and the share of it the block took.
    const double b = frames / sampleRate;
    // The elapsed time is in milliseconds. 480 frames at 48000 Hz last 0.01 s, so a block that
    // took 2 ms has a load of 0.2.
    const double load = m_cpuWatch.GetElapsed() * 0.001 / b;

    const double smoothed = m_cpuLoad.load(std::memory_order_relaxed);
    // The weight of the old value depends on the block's duration, so the meter moves at the same
    // speed for any block size. At 0.01 s the weight is about 0.985, and a load of 0.2 lifts a
    // meter at 0 to about 0.003.
    m_cpuLoad.store((smoothed - load) * std::exp(-kLoadSmoothing * b) + load, std::memory_order_relaxed);

    const double magnitude = std::fabs(load);
    // Blocks in 2 s and in 6 s; the release after the hold is 10^-N, which
    // drops the peak to the current load at once.
    const int hold = static_cast<int>(2.0 * (1.0 / b));
    const int n = static_cast<int>(6.0 * (1.0 / b));
    const double release = n != 0 ? std::exp(-kLn10 * n) : 1.0;
    double peak = m_cpuPeak.load(std::memory_order_relaxed);
    // A higher load becomes the peak at once and restarts the hold. Otherwise blocks are counted
    // up to `hold`, 200 for blocks of 0.01 s, before the peak is released. Blocks longer than 6 s
    // make n 0 and release 1, which leaves the peak where it is.
    if (magnitude > peak)
    {
        peak = magnitude;
        m_peakHoldCount = 0;
    }
    else if (m_peakHoldCount < hold)
        ++m_peakHoldCount;
    else
        peak = (peak - magnitude) * release + magnitude;
    if (std::fabs(peak) < kSmallestPeak)
        peak = 0.0;
    m_cpuPeak.store(peak, std::memory_order_relaxed);
}

// Runs the stored set-up again so that the new selection takes effect. The lock is taken here as
// well as inside SetupProcessing, so no block can start between the new layout and the
// notification.
void CAudioPluginInternalsBase::OnIOConfigurationChanged()
{
    if (!m_setUp.load() || m_shutDown)
        return;
    m_processed.store(true);
    m_processLock.Lock();
    StartCPUWatch();
    SetupProcessing(m_storedSetup, m_sampleRate.GetValue());
    m_ioConfigurationChangedEvent.Notify();
    m_cpuWatch.Stop();
    UpdateLatency();
    m_processLock.Unlock();
    m_processed.store(true);
}

// Tells from m_processed whether the host has called since the last tick. When it has not for
// kIdleTimeout, each further tick runs IdleUpdate until a block resets the count. The message loop
// only tries the lock and so does not wait for a block.
void CAudioPluginInternalsBase::OnIdleTimer()
{
    if (!m_latencyCommand.load() || !m_setUp.load() || m_stateLoading.load())
        return;

    // The lock is touched only once the host has stopped calling for the
    // timeout: a block that found it held by a mere tick would be skipped.
    if (m_processed.exchange(false))
    {
        m_idleTicks = 0;
        return;
    }
    if (m_idleTicks * kIdleTimerPeriod < kIdleTimeout)
    {
        ++m_idleTicks;
        return;
    }
    if (!m_processLock.TryLock())
        return;
    // A block may have begun since the exchange.
    if (!m_processed.load())
        IdleUpdate();
    m_processLock.Unlock();
}

// Does a block's upkeep without audio: gestures, input changes, DSP state and outputs. OnIdleTimer
// calls it with m_processLock held.
void CAudioPluginInternalsBase::IdleUpdate()
{
    if (!m_filter)
        return;
    // The message loop stands in for the audio thread, 50 ms at a time.
    const int frames = static_cast<int>(m_sampleRate.GetValue() * 0.05);
    if (!m_filter->GetOutputDataSync())
        m_outputDataSync.AddSamples(frames);
    AdvanceGestures(frames);

    {
        System::CScopedLock inputs(m_inputObjectsLock);
        DSP::CFilterProperties* properties = CollectInputChanges(nullptr);
        if (m_dspStateLoadPending.exchange(false))
            m_filter->ApplyInternalDSPState();
        if (properties)
        {
            m_propertiesApplied = true;
            m_filter->ApplyProperties(*properties);
        }
    }
    m_propertiesVariations.ApplyChanges(true);
    if (m_filterHasDSPState)
    {
        // No check for a pending load is needed here, unlike in SyncInternalDSPState, because it
        // was applied just above.
        System::CScopedLock state(m_dspStateLock);
        m_filter->UpdateInternalDSPState();
    }

    DSP::IOutputDataSync& sync = GetActiveOutputDataSync();
    if (sync.IsDue())
    {
        sync.Reset();
        m_filter->ComputeOutputData();
        if (Core::ICommand* latency = m_latencyCommand.load())
            latency->Execute();
        // A failed publication is tried once more straight away. If that fails too, the flag
        // carries it to the next idle tick, which retries even when the sync is not due.
        m_publicationRetry = !PublishOutputs(false);
        if (m_publicationRetry)
            m_publicationRetry = !PublishOutputs(false);
    }
    else if (m_publicationRetry)
        m_publicationRetry = !PublishOutputs(false);

    UpdateLatency();
}

} // namespace Orrin::Audio::Plugin
