/*
 * Records a plug-in's impulse response through a separate copy of it. Connect looks up the model
 * objects, and Execute then saves the property value, rebuilds it as a new object, picks a file
 * name and hands the copy's processor to CaptureImpulseResponse. That method runs silence, a
 * one-sample impulse and silence again through the processor, collects the output in memory, and
 * trims and writes it. Its result decides whether the file number moves on. The numbering is
 * shared by the whole process and is read and changed under a mutex.
 */
#include "hosting/capture_plugin_as_impulse_action.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "audio/dsp/audio_data.h"
#include "audio/dsp/audio_stream_functions.h"
#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/property_value_connection.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/standard_folders.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/wrappers/find_typed_object.h"

namespace Orrin::Audio::PluginHost {

namespace {

constexpr const char* kKindWord = "object";

// The numbering of the files, shared by every action of the process. A
// capture that fails leaves an empty file whose name the next one may reuse;
// any other existing file is the user's and is never overwritten.
struct SCounter
{
    std::mutex lock;
    int next = 1;
    // Path and size together identify the leftover of a failed capture. A file at that path whose
    // size has changed since then no longer matches and is kept.
    std::string failedPath;
    long long failedSize = -1;
};

SCounter& Counter()
{
    static SCounter counter;
    return counter;
}

long long FileSize(const std::string& path)
{
    struct stat info;
    // A path that stat cannot examine gives -1, which the name search in Execute takes as free.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

std::string CapturePath(const std::string& folder, int number)
{
    std::string path = folder;
    // Folder "/docs" and number 3 give "/docs/IRCapture3.wav", with or without a slash at the
    // folder's end.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + "IRCapture" + std::to_string(number) + ".wav";
}

// The value truncated to an int; `fallback` for a value that is not a finite
// number in the int range.
int Truncated(double value, int fallback)
{
    // The negated test also sends NaN to the fallback, as NaN fails both comparisons. The limits
    // themselves are excluded; 512.9 gives 512.
    if (!(value > static_cast<double>(std::numeric_limits<int>::min()) &&
          value < static_cast<double>(std::numeric_limits<int>::max())))
        return fallback;
    return static_cast<int>(value);
}

int ParamOr(const DataModel::IConstCaptureParam* param, int fallback)
{
    return param ? Truncated(param->GetValue(), fallback) : fallback;
}

// Owned zeroed memory behind a list of stream views.
class CStreamSet
{
public:
    CStreamSet(int count, int64_t length) : m_streams(count, new DSP::CAudioStream[std::max(count, 1)], true)
    {
        for (int i = 0; i < count; ++i)
        {
            // The parentheses zero the samples, which CopyBlock relies on when it skips silent
            // outputs. A failed allocation gives null instead of throwing and leaves m_valid
            // false, so callers must check IsValid before using the set. A set of no channels is
            // valid.
            m_buffers.emplace_back(new (std::nothrow) float[static_cast<size_t>(length)]());
            if (!m_buffers.back())
                return;
            static_cast<DSP::CAudioStream&>(m_streams.GetItem(i))
                .Bind(m_buffers.back().get(), static_cast<int32_t>(length), 0, 1, false);
        }
        m_valid = true;
    }

    bool IsValid() const { return m_valid; }
    DSP::CAudioStreams& Streams() { return m_streams; }
    float* Samples(int channel) { return m_buffers[static_cast<size_t>(channel)].get(); }

private:
    DSP::CAudioStreams m_streams;
    std::vector<std::unique_ptr<float[]>> m_buffers;
    bool m_valid = false;
};

// Appends B output samples of every channel to the response at `position`.
void CopyBlock(const DSP::IAudioStreams& outputs, CStreamSet& response, int channels, int blockSize,
               int64_t position)
{
    for (int c = 0; c < channels && c < outputs.GetCount(); ++c)
    {
        const DSP::IAudioStream& output = outputs.GetItem(c);
        if (output.IsSilent())
            continue; // the response is zeroed already
        const float* samples = output.GetBuffer();
        if (!samples)
            continue;
        const int32_t stride = output.GetStride();
        // An output shorter than the block leaves zeros in the rest of its slot.
        const int frames = std::min(blockSize, output.GetLength());
        float* target = response.Samples(c) + position;
        for (int i = 0; i < frames; ++i)
            target[i] = samples[static_cast<std::ptrdiff_t>(i) * stride];
    }
}

} // namespace

int CCapturePluginAsImpulseAction::GetCaptureCounter()
{
    std::lock_guard<std::mutex> guard(Counter().lock);
    return Counter().next;
}

void CCapturePluginAsImpulseAction::ResetCaptureCounterForTesting()
{
    std::lock_guard<std::mutex> guard(Counter().lock);
    Counter().next = 1;
    Counter().failedPath.clear();
    Counter().failedSize = -1;
}

bool CCapturePluginAsImpulseAction::Connect(AppEngine::IAppModelConnect& model)
{
    Disconnect();
    m_invoker = model.GetThreadInvoker();
    using AppEngine::FindTypedObject;
    m_property = FindTypedObject<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID, m_log, kKindWord);
    m_sampleRate = FindTypedObject<DataModel::IConstCaptureParam>(model, m_sampleRateParamID, m_log, kKindWord);
    m_blockSize = FindTypedObject<DataModel::IConstCaptureParam>(model, m_blockSizeParamID, m_log, kKindWord);
    m_connectedInputs =
        FindTypedObject<DataModel::IConstCaptureParam>(model, "dsp.connected_inputs_count", m_log, kKindWord);
    m_connectedOutputs =
        FindTypedObject<DataModel::IConstCaptureParam>(model, "dsp.connected_outputs_count", m_log, kKindWord);
    m_inputBusses = FindTypedObject<DataModel::IConstCaptureParam>(model, "dsp.input_busses_count", m_log, kKindWord);
    m_outputBusses =
        FindTypedObject<DataModel::IConstCaptureParam>(model, "dsp.output_busses_count", m_log, kKindWord);
    m_global = FindTypedObject<Runtime::INamedObjectsFactory>(model, "global", m_log, kKindWord);
    // The other objects are optional: ParamOr replaces a missing parameter with a fallback in
    // Execute.
    return m_property && m_sampleRate;
}

// The pointers are not owned, so they are just forgotten. The identifiers stay, which lets Connect
// run again.
void CCapturePluginAsImpulseAction::Disconnect()
{
    m_invoker = nullptr;
    m_property = nullptr;
    m_sampleRate = nullptr;
    m_blockSize = nullptr;
    m_connectedInputs = nullptr;
    m_connectedOutputs = nullptr;
    m_inputBusses = nullptr;
    m_outputBusses = nullptr;
    m_global = nullptr;
}

void CCapturePluginAsImpulseAction::Execute()
{
    if (!m_property || !m_sampleRate)
        return;
    const DataModel::Objects::IDynamicPropertyValue& value = m_property->GetValue();
    if (!value.GetConstMember(Runtime::GetInterfaceGUID<Plugin::IAudioPlugin>()))
        return;
    Serialization::CMemDataObject saved;
    if (!value.Serialize(saved))
        return;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(
        Runtime::CreateObject<DataModel::Objects::IDynamicPropertyValue>(value.GetTypeGUID()));
    if (!copy)
        return;

    const double sampleRate = m_sampleRate->GetValue();
    Plugin::PluginProcessingSetup setup;
    setup.sampleRate = sampleRate;
    // Without the parameter this is 0, which CaptureImpulseResponse turns into kDefaultBlockSize.
    setup.maxBlockSize = ParamOr(m_blockSize, 0);
    setup.connectedInputs = ParamOr(m_connectedInputs, -1);
    setup.connectedOutputs = ParamOr(m_connectedOutputs, -1);
    setup.inputBusses = ParamOr(m_inputBusses, 0);
    setup.outputBusses = ParamOr(m_outputBusses, 0);
    // Connected before the state is read, so the copy has been handed the setup by the time
    // DeSerialize loads the plug-in.
    Plugin::ConnectPropertyValue(*copy, &m_property->GetInfo(), m_global, &setup);
    // A failed read still captures what the copy loaded.
    copy->DeSerialize(saved);

    auto* plugin = static_cast<Plugin::IAudioPlugin*>(copy->GetMember(Runtime::GetInterfaceGUID<Plugin::IAudioPlugin>()));
    // The directory comes back as an array that is freed below. If it is null the capture is
    // skipped, but the copy is still disconnected.
    char* documents = nullptr;
    System::GetUserDocumentsDirectory(&documents);
    if (plugin && documents)
    {
        const std::string folder(documents);
        SCounter& counter = Counter();
        std::unique_lock<std::mutex> guard(counter.lock);
        int number = counter.next;
        std::string path = CapturePath(folder, number);
        // Steps over existing files, except the unchanged leftover of a failed capture. If file 1
        // is the user's and file 2 is that leftover, number 2 is taken. The last condition keeps
        // the number from overflowing.
        while (FileSize(path) >= 0 && !(path == counter.failedPath && FileSize(path) == counter.failedSize) &&
               number < std::numeric_limits<int>::max())
            path = CapturePath(folder, ++number);
        guard.unlock();

        const bool written = CaptureImpulseResponse(plugin->GetAudioProcessor(), setup.maxBlockSize, path.c_str(),
                                                    sampleRate);
        guard.lock();
        if (written)
        {
            counter.next = number + 1;
            if (counter.failedPath == path)
                counter.failedPath.clear();
        }
        else
        {
            // The counter stays where it is, so the next capture tries this number again and
            // recognizes the leftover by this path and size. The size is read after the attempt
            // and is -1 when no file was made.
            counter.failedPath = path;
            counter.failedSize = FileSize(path);
        }
    }
    delete[] documents;
    // The copy's metadata objects go before the property's metadata can.
    if (auto* owner = static_cast<Plugin::IPropertyValueOwnerConnection*>(
            copy->GetMember(Runtime::GetInterfaceGUID<Plugin::IPropertyValueOwnerConnection>())))
        owner->Disconnect();
}

bool CCapturePluginAsImpulseAction::CaptureImpulseResponse(Plugin::IAudioProcessor& processor, int blockSize,
                                                           const char* path, double sampleRate)
{
    // Thirty seconds at a rate beyond this would not fit a stream's length,
    // and a second of settling would take a billion calls.
    if (!path || !(sampleRate > 0.0) || !(sampleRate * 30.0 < std::numeric_limits<int32_t>::max()))
        return false;
    const int block = blockSize > 0 ? blockSize : kDefaultBlockSize;
    const DSP::IIOConfiguration& configuration = processor.GetCurrentIOConfiguration();
    const int inputCount = std::max(configuration.GetInputs().GetCount(), 0);
    const int outputCount = std::max(configuration.GetOutputs().GetCount(), 0);

    CStreamSet inputs(inputCount, block);
    CStreamSet outputs(outputCount, block);
    if (!inputs.IsValid() || !outputs.IsValid())
        return false;
    DSP::SilenceAudioStreams(inputs.Streams());

    // From here on, every return has to call StopProcessing first.
    processor.StartProcessing();
    Plugin::AudioProcessorData data;
    data.inputs = &inputs.Streams();
    data.outputs = &outputs.Streams();
    data.sampleCount = block;
    data.offline = false;

    // About one second of blocks.
    const int64_t settling = static_cast<int64_t>(sampleRate / block + 0.5);
    // At 48000 Hz with blocks of 4096 this is 12 blocks, or 49152 samples. Their output is
    // discarded, so what the plug-in emits right after starting stays out of the response. A block
    // longer than two seconds gives no settling at all.
    for (int64_t i = 0; i < settling; ++i)
        processor.Process(data);

    // Thirty seconds plus the latency at most. A response that would not fit
    // a stream's 32-bit length is not attempted.
    const double latency = std::max(processor.GetLatency(), 0);
    // At 48000 Hz without latency and with blocks of 4096, 351.56 rounds to 352 blocks. The size
    // is worked out in doubles so that it can be checked against the 32-bit limit before any
    // integer could overflow.
    const double maxBlocks = std::floor((latency + 30.0 * sampleRate) / block + 0.5);
    if (!(maxBlocks >= 1.0) || maxBlocks * block > std::numeric_limits<int32_t>::max())
    {
        processor.StopProcessing();
        return false;
    }
    const int64_t blocks = static_cast<int64_t>(maxBlocks);
    // Room for the longest run is reserved at once. The loop below stops at this number of blocks,
    // so a copy never lands past the end.
    CStreamSet response(outputCount, blocks * block);
    if (!response.IsValid())
    {
        processor.StopProcessing();
        return false;
    }

    int64_t position = 0;
    // Every input gets the impulse at the same moment, so for a linear plug-in each output holds
    // the sum of its responses to all inputs.
    for (int i = 0; i < inputCount; ++i)
        inputs.Streams().GetItem(i).GetWriteBuffer()[0] = 1.0f;
    processor.Process(data);
    CopyBlock(outputs.Streams(), response, outputCount, block, position);
    position += block;
    // Without this the impulse would be fed again with each following block.
    DSP::SilenceAudioStreams(inputs.Streams());

    // When a block lasts over two seconds, or there is room for just one, the impulse block is the
    // whole response.
    if (settling > 0 && blocks >= 2)
    {
        // The impulse block is already taken.
        int64_t taken = 1;
        int64_t silentRun = 0;
        while (silentRun < settling && taken < blocks)
        {
            processor.Process(data);
            CopyBlock(outputs.Streams(), response, outputCount, block, position);
            position += block;
            ++taken;
            // Only consecutive silent blocks count. With a settling count of 12, an echo after 5
            // silent blocks starts the run again from 0, so a short gap does not cut off the tail.
            silentRun = DSP::AreStreamsSilent(outputs.Streams(), kSilenceThreshold) ? silentRun + 1 : 0;
        }
    }
    processor.StopProcessing();

    // Blocks that were never reached are still zero, so trimming removes them along with the quiet
    // end.
    const int length = DSP::GetSignificantLength(response.Streams(), kSilenceThreshold);
    // One channel when every channel repeats the one before it.
    int channels = outputCount;
    bool identical = outputCount > 1;
    // Comparing neighbours is enough: if each channel equals the one before it, all equal the
    // first. The first difference ends the loop.
    for (int c = 1; c < outputCount && identical; ++c)
        identical = DSP::AreAudioStreamsEqual(response.Streams().GetItem(c - 1), response.Streams().GetItem(c), length);
    if (identical)
        channels = 1;

    CAudioData audio;
    audio.m_sampleRate = sampleRate;
    audio.m_length = length;
    audio.m_streams.SetCapacity(channels);
    // The streams are given pointers into the response, which stays alive until the file is
    // written.
    for (int c = 0; c < channels; ++c)
        audio.m_streams.Add(DSP::CAudioStream(response.Samples(c), length, 0, 1, false));
    return WriteAudioDataToWav(path, audio);
}

} // namespace Orrin::Audio::PluginHost
