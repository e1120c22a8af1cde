// Test support for the plug-in internals: a filter whose inputs, outputs,
// latency and DSP state a test chooses and whose calls it counts (from any
// thread), static settings over empty paths, and host parameter adapters
// that record the values and gestures they receive.
#pragma once

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/base_core_dsp_filter.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/property_value_connection.h"
#include "core/containers/vector_adapters.h"
#include "core/events/enable.h"
#include "core/system/event.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/mt_shared_metadata.h"

namespace Orrin::Audio::Plugin::Testing {

using DataModel::Objects::CParamInfo;

// A custom property value that takes the processing context and counts its
// copies, noting which died on the thread a test calls main.
class CContextValue : public DataModel::Objects::CEmptyDynamicPropertyValue,
                      public IPropertyValueSampleRate,
                      public IPropertyValueProcessingSetup
{
public:
    // Shared by a value and all its copies, so the counts can still be read after the last of them
    // has died. They are atomic because copies may be destroyed on other threads. The main thread
    // is the one that creates the stats, unless a test assigns another.
    struct SStats
    {
        std::atomic<int> alive{0};
        std::atomic<int> destroyed{0};
        std::atomic<int> destroyedOnMain{0};
        std::thread::id mainThread = std::this_thread::get_id();
    };

    explicit CContextValue(std::shared_ptr<SStats> stats) : m_stats(std::move(stats)) { ++m_stats->alive; }
    // Written out because each copy has to count itself: the destructor lowers alive for every
    // object, so an uncounted copy would drive the number below zero.
    CContextValue(const CContextValue& other)
        : CEmptyDynamicPropertyValue(), IPropertyValueSampleRate(), IPropertyValueProcessingSetup(),
          m_stats(other.m_stats), m_rate(other.m_rate), m_setup(other.m_setup)
    {
        ++m_stats->alive;
    }
    ~CContextValue() override
    {
        --m_stats->alive;
        ++m_stats->destroyed;
        if (std::this_thread::get_id() == m_stats->mainThread)
            ++m_stats->destroyedOnMain;
    }

    static constexpr const char* kClassGUID = "{6A1C2E3D-4B5F-4a7e-9C8D-0E1F2A3B4C5D}";

    // Not an empty value: empty values would take it for one of theirs.
    const void* GetConstMember(const char*) const override { return nullptr; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    // The caller gets a bare void pointer and casts it straight to the interface it asked for.
    // Each cast here therefore has to select the matching base first, since the two interfaces lie
    // at different addresses within the object. Unknown names give null.
    void* GetMember(const char* name) override
    {
        if (std::strcmp(name, Runtime::GetInterfaceGUID<IPropertyValueSampleRate>()) == 0)
            return static_cast<IPropertyValueSampleRate*>(this);
        if (std::strcmp(name, Runtime::GetInterfaceGUID<IPropertyValueProcessingSetup>()) == 0)
            return static_cast<IPropertyValueProcessingSetup*>(this);
        return nullptr;
    }
    // The copy carries the sample rate and the setup along and shares the same stats.
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CContextValue(*this); }
    // Every value is news.
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const override { return false; }

    void SetSampleRate(double sampleRate) override { m_rate = sampleRate; }
    double GetSampleRate() const override { return m_rate; }
    void SetProcessingSetup(const PluginProcessingSetup& setup) override { m_setup = setup; }
    const PluginProcessingSetup& GetSetup() const { return m_setup; }

private:
    std::shared_ptr<SStats> m_stats;
    double m_rate = 0.0;
    PluginProcessingSetup m_setup;
};

// What the scriptable filter declares.
struct SFilterShape
{
    // The counts fix the sizes of the filter's lists at construction. The defaults describe a
    // filter with two input parameters and nothing else.
    int inputParams = 2;
    int inputStrings = 0;
    int inputCurves = 0;
    int inputCustomProperties = 0;
    // The default of every input custom property; null for an empty value.
    const DataModel::Objects::IDynamicPropertyValue* customPropertyDefault = nullptr;
    int outputParams = 0;
    int meterParams = 0;
    int outputStrings = 0;
    // Decides whether GetInternalDSPState returns an object or null.
    bool dspState = false;
};

// A filter state that holds nothing: its presence and its reads count.
class CNoState : public Serialization::ISerializable
{
public:
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override
    {
        // Counts restores; writing is not counted and stores nothing.
        ++reads;
        return true;
    }
    int reads = 0;
};

// A filter that processes nothing of interest but declares what its shape asks for and reports
// which calls reached it. The counters live in a shared object, so a test can read them, including
// the destruction count, after the filter is gone.
class CScriptableFilter : public DSP::CBaseCoreDSPFilter
{
public:
    // Calls counted from any thread; `destroyed` (optional) counts
    // destructions and outlives the filter.
    struct SCalls
    {
        std::atomic<int> setups{0};
        std::atomic<int> applyProperties{0};
        std::atomic<int> computeOutputData{0};
        std::atomic<int> updateOutputObjects{0};
        std::atomic<int> destroyed{0};
        // Starts at -2 because -1 is a value that Setup can really receive, for an open index or
        // channel count; -2 thus means no setup has happened yet.
        std::atomic<int> lastSetupIndex{-2};
        std::atomic<int> lastSetupInputs{-2};
        std::atomic<int> lastSetupOutputs{-2};
        // The last value of filter parameter 0 handed over.
        std::atomic<double> lastParam0{-1.0};
    };

    explicit CScriptableFilter(const SFilterShape& shape = SFilterShape(),
                               std::shared_ptr<SCalls> calls = std::make_shared<SCalls>())
        : m_calls(std::move(calls)), m_shape(shape)
    {
        // Index 0 is two channels in and out, index 1 is one in and one out.
        const DSP::CIOConfiguration configurations[] = {DSP::CIOConfiguration(2, 2, "Stereo"),
                                                        DSP::CIOConfiguration(1, 1, "Mono")};
        m_processInfo = DSP::CProcessInfo(2, configurations, 0);
        m_inputParamsInfos.Resize(shape.inputParams);
        // The names carry the index, p0, p1 and so on, so a test can tell which parameter it has
        // found.
        for (int i = 0; i < shape.inputParams; ++i)
            m_inputParamsInfos.GetVector()[i] =
                CParamInfo(DataModel::Objects::kParamTypeContinuous, ("p" + std::to_string(i)).c_str(), nullptr,
                           nullptr, nullptr, 0.0, 10.0, 1.0);
        m_inputStringsInfos.Resize(shape.inputStrings);
        for (int i = 0; i < shape.inputStrings; ++i)
            m_inputStringsInfos.GetVector()[i] = DataModel::Objects::CStringInfo("text", nullptr, "default");
        m_inputCurvesInfos.Resize(shape.inputCurves);
        m_inputCustomPropertiesInfos.Resize(shape.inputCustomProperties);
        // With a null default the infos keep the one they were created with.
        if (shape.customPropertyDefault)
            for (int i = 0; i < shape.inputCustomProperties; ++i)
                m_inputCustomPropertiesInfos.GetVector()[i].SetDefaultValue(*shape.customPropertyDefault);
        m_outputParamsInfos.Resize(shape.outputParams);
        for (int i = 0; i < shape.outputParams; ++i)
            m_outputParamsInfos.GetVector()[i] =
                CParamInfo(DataModel::Objects::kParamTypeContinuous, "out", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
        // Sized to match the infos, since the value views take their count from this vector.
        m_outputValues.assign(static_cast<size_t>(shape.outputParams), 0.0);
        m_meterParamsInfos.Resize(shape.meterParams);
        for (int i = 0; i < shape.meterParams; ++i)
            m_meterParamsInfos.GetVector()[i] =
                CParamInfo(DataModel::Objects::kParamTypeContinuous, "meter", nullptr, nullptr, nullptr, 0.0, 100.0,
                           0.0);
        m_meterValues.assign(static_cast<size_t>(shape.meterParams), 0.0);
        m_outputStringsInfos.Resize(shape.outputStrings);
        // One empty text is stored first, so that every output string points to valid text before
        // a test sets any.
        m_textHistory.emplace_back();
        m_outputTexts.assign(static_cast<size_t>(shape.outputStrings), m_textHistory.back().c_str());
        m_outputStringsDirty.Resize(shape.outputStrings);
    }
    // Safe to count here because the filter holds its own share of the counters.
    ~CScriptableFilter() override { ++m_calls->destroyed; }

    // Only the shape is passed on. The clone gets fresh counters, so its calls do not appear in
    // the original's, and metadata set on the original is not carried over.
    DSP::IFilter* Clone() const override { return new CScriptableFilter(m_shape); }
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_productInfo; }
    const DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }

    void Setup(const DSP::FilterSetupData& setup, double sampleRate) override
    {
        ++m_calls->setups;
        // The values are kept as they arrive, before the base class handles the setup.
        m_calls->lastSetupIndex = setup.ioConfigurationIndex;
        m_calls->lastSetupInputs = setup.inputChannels;
        m_calls->lastSetupOutputs = setup.outputChannels;
        CBaseCoreDSPFilter::Setup(setup, sampleRate);
    }
    void ApplyProperties(const DSP::IConstFilterProperties& properties) override
    {
        ++m_calls->applyProperties;
        // A shape may have no input parameters, in which case there is no value 0 to read.
        if (properties.GetParamsValues().GetCount() > 0)
            m_calls->lastParam0 = properties.GetParamsValues().GetValue(0);
        CBaseCoreDSPFilter::ApplyProperties(properties);
    }
    void ComputeOutputData() override
    {
        ++m_calls->computeOutputData;
        // Every meter takes the same level, and only when this is called, so a changed level stays
        // invisible until the next computation.
        for (size_t i = 0; i < m_meterValues.size(); ++i)
            m_meterValues[i] = m_meterLevel.load();
    }
    void UpdateOutputObjects() override { ++m_calls->updateOutputObjects; }
    // Read from an atomic, so a test may change the latency while another thread asks for it.
    int32_t GetLatency() const override { return m_latencyNow.load(); }

    Serialization::ISerializable* GetInternalDSPState() override { return m_shape.dspState ? &m_state : nullptr; }

    const Containers::IConstValueVector<double>& GetOutputParamsValues() const override { return m_outputView; }
    const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override { return m_textsView; }
    DSP::IDirtyVector& GetOutputStringsDirty() override { return m_outputStringsDirty; }

    // Output string `index` becomes `text` and is marked changed. Every text
    // set stays alive with the filter, as a published value must.
    void SetOutputString(int index, const char* text)
    {
        // The deque matters: adding at its end leaves the existing strings in place, so pointers
        // handed out earlier stay valid. A growing vector could move short strings and leave those
        // pointers dangling.
        m_textHistory.emplace_back(text);
        m_outputTexts[static_cast<size_t>(index)] = m_textHistory.back().c_str();
        // Marked last, when the pointer already leads to the new text.
        m_outputStringsDirty.GetItem(index).SetDirty();
    }
    const Containers::IConstValueVector<double>& GetMeterParamsValues() const override { return m_meterView; }

    // Metadata of input parameter `index` (the filter's own numbering).
    void SetInputParamMetadata(int index, const Runtime::IClonableNamedObjectsFactory& metadata)
    {
        // The index is not checked and must be below the shape's inputParams. The fixture's
        // prepare hook can call this before the internals are built over the filter.
        m_inputParamsInfos.GetVector()[index].SetObjectsFactory(&metadata);
    }

    void SetInputCustomPropertyMetadata(int index, const Runtime::IClonableNamedObjectsFactory& metadata)
    {
        m_inputCustomPropertiesInfos.GetVector()[index].SetObjectsFactory(&metadata);
    }
    void SetInputStringMetadata(int index, const Runtime::IClonableNamedObjectsFactory& metadata)
    {
        m_inputStringsInfos.GetVector()[index].SetObjectsFactory(&metadata);
    }

    SCalls& Calls() { return *m_calls; }
    // Public so that tests can drive the filter directly: the latency, the level for all meters
    // and the output values.
    std::atomic<int> m_latencyNow{0};
    std::atomic<double> m_meterLevel{0.0};
    std::vector<double> m_outputValues;

private:
    // A live view: it refers to the vector instead of copying it, so later changes of size or
    // content show through. The vector must outlive the view.
    class CValues : public Containers::IConstValueVector<double>
    {
    public:
        explicit CValues(const std::vector<double>& values) : m_values(values) {}
        int GetCount() const override { return static_cast<int>(m_values.size()); }
        double GetValue(int index) const override { return m_values[static_cast<size_t>(index)]; }

    private:
        const std::vector<double>& m_values;
    };

    // The same kind of view for texts. It yields the pointers as they are at the time of the call.
    class CTexts : public Containers::IConstValueVector<const char*>
    {
    public:
        explicit CTexts(const std::vector<const char*>& texts) : m_texts(texts) {}
        int GetCount() const override { return static_cast<int>(m_texts.size()); }
        const char* GetValue(int index) const override { return m_texts[static_cast<size_t>(index)]; }

    private:
        const std::vector<const char*>& m_texts;
    };

    std::shared_ptr<SCalls> m_calls;
    SFilterShape m_shape;
    // Grows with each text set and is never trimmed, which keeps every published pointer valid for
    // the filter's lifetime.
    std::deque<std::string> m_textHistory;
    std::vector<const char*> m_outputTexts;
    // Bound while the vector is still empty; the constructor body fills it later, and the view
    // follows because it holds a reference.
    CTexts m_textsView{m_outputTexts};
    CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_outputStringsDirty;
    DSP::CFilterProductInfo m_productInfo{"Maker", "Scripted"};
    DSP::CProcessInfo m_processInfo;
    // Declared ahead of the view that refers to it, so it is also destroyed after that view.
    std::vector<double> m_meterValues;
    CValues m_outputView{m_outputValues};
    CValues m_meterView{m_meterValues};
    CNoState m_state;
};

// Paths all empty, so the settings read and write no file, until a test
// gives the preset folders.
class CEmptyPaths : public CAudioPluginFilePathsBase
{
public:
    // Affects only the two preset folders; the other paths stay empty.
    void SetPresetFolders(const char* factory, const char* user)
    {
        m_factoryPresetsFolder.Set(factory);
        m_userPresetsFolder.Set(user);
    }
};

// Stands in for the static settings and counts initializations, so a test can tell whether and how
// often the internals asked for them.
class CFakeStaticSettings : public CAudioPluginInternalsBase::IStaticSettings
{
public:
    void Init(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& inputs,
              const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& outputs) override
    {
        ++initCount;
        // The parameter infos go straight to the default settings.
        m_settings.SetParameterInfos(inputs, outputs);
    }
    CAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
    const IAudioPluginDataPath& GetDataPath() const override { return m_paths; }
    CEmptyPaths& GetPaths() { return m_paths; }

    int initCount = 0;

private:
    // Must stay before m_settings, which is built with a pointer to it and so has to be destroyed
    // first.
    CEmptyPaths m_paths;
    CAudioPluginDefaultSettings m_settings{&m_paths};
};

// A host parameter adapter: a plain parameter over a copy of the info that
// logs every value set and every gesture.
class CFakeHostParam : public DataModel::Objects::CCaptureParam
{
public:
    explicit CFakeHostParam(const DataModel::Objects::IConstParamInfo& info)
    {
        // The info is copied into the adapter, so the adapter has metadata of its own; the value
        // then starts at the default given by the source info.
        GetWritableInfo().CopyFrom(info);
        SetValueDirect(info.GetDefault());
    }
    void SetValue(double value) override
    {
        // Logged before the base class acts, so the entry is the value exactly as it was handed
        // over, and any set that it triggers in turn is logged after it.
        values.push_back(value);
        CCaptureParam::SetValue(value);
    }
    void BeginCapture() override
    {
        // Kept as words in one list, so a test can check the order of gestures as well as their
        // number.
        gestures.push_back("begin");
        CCaptureParam::BeginCapture();
    }
    void EndCapture() override
    {
        gestures.push_back("end");
        CCaptureParam::EndCapture();
    }

    std::vector<double> values;
    std::vector<std::string> gestures;
};

// One adapter per entry of a parameter list, seen as the host's input or
// output parameter vector.
template <typename I, typename Interface>
class THostParams : public CoreUtilities::TCollection<CFakeHostParam, I, Interface>
{
public:
    explicit THostParams(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos)
    {
        for (int i = 0; i < infos.GetCount(); ++i)
        {
            auto* param = new CFakeHostParam(infos.GetItem(i));
            this->Add(param);
            // The same adapter is remembered under its concrete type, because the collection shows
            // only the interface, which lacks the logs.
            m_params.push_back(param);
        }
    }
    // An index out of range throws instead of reading past the end.
    CFakeHostParam& At(int index) { return *m_params.at(static_cast<size_t>(index)); }

private:
    // Borrowed pointers in the order of the infos; nothing is deleted through them.
    std::vector<CFakeHostParam*> m_params;
};

using CInputHostParams = THostParams<DataModel::ICaptureParam, IInputParams>;
using COutputHostParams = THostParams<DataModel::IConstCaptureParam, IOutputParams>;

// Holds a lock on a thread of its own until released.
class CLockHolder
{
public:
    // Returns when the other thread reports that it holds the lock, so the test can rely on
    // contention from its next statement on. The lock must outlive the holder.
    explicit CLockHolder(Core::ILock& lock)
        : m_thread([this, &lock] {
              lock.Lock();
              m_held.Set();
              // Bounded, like the wait in the constructor, so that a holder nobody releases gives
              // up the lock eventually instead of hanging the run.
              m_release.Wait(20000);
              // Unlocked by the thread that locked it, as a lock with an owner requires.
              lock.Unlock();
          })
    {
        m_held.Wait(20000);
    }
    ~CLockHolder() { Release(); }
    void Release()
    {
        // A repeated release does nothing, so a test may release early and leave the destructor to
        // call it again.
        if (!m_thread.joinable())
            return;
        m_release.Set();
        // After the join the lock is certainly free, not merely about to be.
        m_thread.join();
    }

private:
    // Both events come before the thread: members are built in this order, and the thread uses the
    // events as soon as it starts.
    System::CEvent m_held{false};
    System::CEvent m_release{false};
    std::thread m_thread;
};

// Builds internals over a scriptable filter and fake static settings.
class CInternalsTest : public ::testing::Test
{
protected:
    // Creates a new filter from the shape and builds internals over it. A second call points
    // `filter` at the newer one, while the counters are shared and go on adding up across both.
    std::unique_ptr<CAudioPluginInternalsBase> Make(const SFilterShape& shape = SFilterShape(),
                                                    const CAudioPluginOptions& options = CAudioPluginOptions(),
                                                    const char* format = "AU", ICustomPluginGUI* gui = nullptr)
    {
        filter = new CScriptableFilter(shape, calls);
        // The hook runs before the internals exist, so what it changes in the filter is in place
        // when they first look at it.
        if (prepare)
            prepare(*filter);
        // A copy, so that one call's filter, GUI and options do not leak into definitionBase and
        // the next call.
        CAudioPluginDefinition definition = definitionBase;
        definition.filter = filter;
        definition.gui = gui;
        definition.options = options;
        return std::make_unique<CAudioPluginInternalsBase>(definition, format, settings);
    }

    // Setup(256) gives a block size of 256 with the configuration index and both channel counts
    // left at -1, that is, open.
    static DSP::FilterSetupData Setup(int blockSize, int index = -1, int inputs = -1, int outputs = -1)
    {
        return DSP::FilterSetupData{false, blockSize, 1, index, inputs, outputs, false};
    }

    // Passed to the internals by Make and owned by the fixture, so it remains after a test's local
    // internals are gone.
    CFakeStaticSettings settings;
    // What the definition holds besides the filter, the GUI and the options.
    CAudioPluginDefinition definitionBase;
    std::shared_ptr<CScriptableFilter::SCalls> calls = std::make_shared<CScriptableFilter::SCalls>();
    // Null until Make runs. It is only a borrowed pointer for driving the filter and must not be
    // used once the filter has been destroyed.
    CScriptableFilter* filter = nullptr;
    // Optional: an empty function is skipped by Make. It has to be assigned before Make is called.
    std::function<void(CScriptableFilter&)> prepare;
};

} // namespace Orrin::Audio::Plugin::Testing
