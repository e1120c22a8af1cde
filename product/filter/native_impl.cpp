/*
 * Runs a DSP script held in a dynamic library by reading and writing the library's exported
 * variables and calling its exported functions. Init comes first, since it looks up the symbols
 * that the other methods use; a function the module doesn't export stays null and its call is
 * skipped. Parameters and strings are written straight into the module's own arrays, while audio
 * and MIDI pass through buffers kept here, with samples widened from float to double on the way in
 * and narrowed on the way out. The module owns its arrays and may change their lengths, so updates
 * and queries measure them again.
 */
#include "product/filter/native_impl.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "core/files/file_functions.h"
#include "core/system/dynamic_library.h"
#include "core/system/temporary_file_name.h"
#include "product/filter/script_block_io.h"
#include "product/filter/script_descriptions.h"

using Orrin::Audio::DSP::FilterProcessData;
using Orrin::Audio::DSP::ITransportInfo;
using Orrin::Core::IMessageLog;

namespace PluginsFilters {

namespace {

using CNativeImpl = CKorvaneFilterScriptTypes::CNativeImpl;
using ScriptHostData = CKorvaneFilterScriptTypes::ScriptHostData;

// Starting capacities, not limits: a queue with 2049 events or a text of 600 characters still
// works, at the cost of an allocation.
constexpr size_t kReservedMIDIEvents = 2048;
constexpr size_t kReservedStringLength = 512;

// Every exported array has this layout, whatever its element type.
using RawArray = DSPNative::NativeArray<const void>;

// The length of an exported array; an array without elements counts as empty.
template <typename T>
int Length(const DSPNative::NativeArray<T>* array)
{
    if (!array || !array->items)
        return 0;
    // The exported length is unsigned while indices here are int, so a larger length is capped
    // instead of turning negative: 3000000000 becomes 2147483647.
    return static_cast<int>(std::min<uint32_t>(array->length, INT_MAX));
}

// Measures the array at the moment of the call, so a null array, or one the module has emptied,
// rejects index 0 as well.
template <typename T>
bool InRange(const DSPNative::NativeArray<T>* array, int index)
{
    return index >= 0 && index < Length(array);
}

// The module works in place, one buffer per channel carrying input in and output out, so the wider
// side decides the count. With 2 inputs, 2 auxiliary inputs and 2 outputs, max(4, 2) gives 4
// channels.
int BlockChannels(const ScriptHostData& host)
{
    return static_cast<int>(std::max(host.audioInputsCount + host.auxAudioInputsCount,
                                     host.audioOutputsCount + host.auxAudioOutputsCount));
}

// The module gets a plain snapshot instead of the interface. Both callers keep the target on their
// stack, so it is valid only during the callback it is passed to.
void FillTransport(ITransportInfo& source, DSPNative::TransportInfo& target)
{
    target.bpm = source.GetBpm();
    target.timeSigTop = source.GetTimeSigTop();
    target.timeSigBottom = source.GetTimeSigBottom();
    target.isPlaying = source.IsPlaying();
    target.isLooping = source.IsLooping();
    target.isRecording = source.IsRecording();
    target.positionInSamples = source.GetPositionInSamples();
    target.positionInQuarterNotes = source.GetPositionInQuarterNotes();
    target.positionInSeconds = source.GetPositionInSeconds();
    target.currentMeasureDownBeat = source.GetCurrentMeasureDownBeat();
    target.loopStart = source.GetLoopStart();
    target.loopEnd = source.GetLoopEnd();
}

} // namespace

// The module's description arrays, found by their exported names.
class CNativeImpl::CDescriptions : public IScriptDescriptions
{
public:
    // Looks up each name once; a missing symbol leaves a null entry, which GetLength reports as 0.
    explicit CDescriptions(const CNativeImpl& impl)
    {
        enum EKind { kOther, kDoubles, kIntegers, kTexts };
        struct Entry
        {
            EArray array;
            const char* name;
            EKind kind;
        };
        static const Entry kEntries[] = {
            {kInputParameters, "inputParameters", kOther},
            {kInputStrings, "inputStrings", kOther},
            {kOutputParameters, "outputParameters", kOther},
            {kOutputStrings, "outputStrings", kOther},
            {kInputParametersNames, "inputParametersNames", kTexts},
            {kInputParametersUnits, "inputParametersUnits", kTexts},
            {kInputParametersEnums, "inputParametersEnums", kTexts},
            {kInputParametersFormats, "inputParametersFormats", kTexts},
            {kInputParametersMin, "inputParametersMin", kDoubles},
            {kInputParametersMax, "inputParametersMax", kDoubles},
            {kInputParametersDefault, "inputParametersDefault", kDoubles},
            {kInputParametersSteps, "inputParametersSteps", kIntegers},
            {kOutputParametersNames, "outputParametersNames", kTexts},
            {kOutputParametersUnits, "outputParametersUnits", kTexts},
            {kOutputParametersEnums, "outputParametersEnums", kTexts},
            {kOutputParametersFormats, "outputParametersFormats", kTexts},
            {kOutputParametersMin, "outputParametersMin", kDoubles},
            {kOutputParametersMax, "outputParametersMax", kDoubles},
            {kOutputParametersDefault, "outputParametersDefault", kDoubles},
            {kInputStringsNames, "inputStringsNames", kTexts},
            {kInputStringsPersistency, "inputStringsPersistency", kIntegers},
            {kOutputStringsNames, "outputStringsNames", kTexts},
        };
        for (const Entry& entry : kEntries)
        {
            m_arrays[entry.array] = static_cast<const RawArray*>(impl.FindSymbol(entry.name));
            // RawArray has lost the element type, so GetNumber needs this flag: reading 4-byte
            // integers as 8-byte doubles would merge neighbouring elements.
            m_integers[entry.array] = entry.kind == kIntegers;
        }
    }

    int GetLength(EArray array) override { return Length(m_arrays[array]); }
    // The index must lie below GetLength for the same array; that also ensures the array and its
    // items are not null. A null text inside the array reads as empty.
    const char* GetText(EArray array, int index) override
    {
        const char* text = static_cast<const char* const*>(m_arrays[array]->items)[index];
        return text ? text : "";
    }
    // Has the same precondition as GetText. An int32 element such as 10 is widened to 10.0 without
    // loss, so the reader deals with a single numeric type.
    double GetNumber(EArray array, int index) override
    {
        const void* items = m_arrays[array]->items;
        return m_integers[array] ? static_cast<const int32_t*>(items)[index]
                                 : static_cast<const double*>(items)[index];
    }

private:
    // Relies on kOutputStringsNames being the highest value used in kEntries; an entry with a
    // greater one would be written past the end of both arrays.
    static constexpr int kCount = kOutputStringsNames + 1;
    const RawArray* m_arrays[kCount] = {};
    bool m_integers[kCount] = {};
};

CNativeImpl::CQueue::CQueue() : DSPNative::MidiQueue{nullptr, 0, &CNativeImpl::PushEvent}
{
}

// The module receives a pointer to this very object and can overwrite its fields, so pushEvent is
// restored along with the others.
void CNativeImpl::CQueue::Clear()
{
    storage.clear();
    events = storage.data();
    length = 0;
    pushEvent = &CNativeImpl::PushEvent;
}

void CNativeImpl::PushEvent(DSPNative::MidiQueue* queue, const DSPNative::MidiEvent* event)
{
    if (!queue || !event)
        return;
    // Modules receive only the host's queues, so every queue is a CQueue.
    auto& hostQueue = static_cast<CQueue&>(*queue);
    // The event is copied, so the module may reuse its own. Growth can move the storage, hence
    // events and length are refreshed after each push, and a pointer taken from events before the
    // push may no longer be valid.
    hostQueue.storage.push_back(*event);
    hostQueue.events = hostQueue.storage.data();
    hostQueue.length = static_cast<uint32_t>(hostQueue.storage.size());
}

// The module reaches this through its hostPrint variable and passes back the pointer it was given
// in its host variable. Without a log the text is dropped.
void CNativeImpl::HostPrint(void* host, const char* text)
{
    if (!host || !text)
        return;
    if (IMessageLog* log = static_cast<CNativeImpl*>(host)->m_log)
        log->LogMessage(IMessageLog::kInfo, text, 0);
}

CNativeImpl::CNativeImpl(ScriptHostData* hostData) : m_hostData(hostData)
{
}

CNativeImpl::~CNativeImpl()
{
    // Shutdown is module code, so it must run while the library is loaded and the texts its input
    // slots point to still exist. It is bound only after initialization succeeds, so a module
    // whose initialize returned false gets no shutdown call.
    if (m_shutdown)
        m_shutdown();

    // The pointers cleared here lead into the module's memory, so none of them may be used after
    // the unload below.
    m_inputParameters = nullptr;
    m_inputStrings = nullptr;
    m_outputParameters = nullptr;
    m_outputStrings = nullptr;
    m_outputStringsMaxLengths = nullptr;
    m_blockBufferLength = 0;
    m_processSample = nullptr;
    m_processBlock = nullptr;
    m_computeOutputData = nullptr;
    m_updateInputParameters = nullptr;
    m_updateInputParametersForBlock = nullptr;
    m_reset = nullptr;
    m_getTailSize = nullptr;
    m_getLatency = nullptr;
    m_wantSilence = nullptr;
    m_shutdown = nullptr;

    if (m_library)
        Orrin::System::FreeDynamicLibrary(m_library);
    m_library = nullptr;
    // The unload has to come first, because Windows refuses to delete a file that is loaded as a
    // library. The path is also set when copying or loading failed, so the file is removed in
    // those cases too.
    if (!m_temporaryPath.empty())
        Orrin::System::DeleteFile(m_temporaryPath.c_str());
}

// Succeeds only if the library loads and its initialize, where exported, does not return false.
// The steps build on one another: host globals, initialize, callbacks, arrays, descriptions.
bool CNativeImpl::Init(const char* path, IMessageLog* log)
{
    m_log = log;
    // The path stays set after a failed copy or load, so a later call is refused then as well. A
    // failure to create the temporary file leaves both members empty, and Init may be tried again.
    if (!path || !m_hostData || m_library || !m_temporaryPath.empty())
        return false;

    // The module is loaded from a copy of its own, so that the file itself
    // can be replaced while it is loaded. The copy goes into a file created
    // exclusively for it: loading whatever a name in the shared temporary
    // folder holds would load a library someone else put there.
    char* temporaryPath = nullptr;
    if (!Orrin::System::CreateTemporaryFileName("Kvx", &temporaryPath))
        return false;
    // Stored before the copy is attempted, so that the destructor removes the file even when
    // copying fails. The raw array belongs to this method and is released once the string holds
    // its text.
    m_temporaryPath = temporaryPath;
    delete[] temporaryPath;
    if (!Orrin::System::CopyFileIntoExisting(path, m_temporaryPath.c_str()))
        return false;

    bool result = false;
    m_library = Orrin::System::LoadDynamicLibrary(m_temporaryPath.c_str());
    if (!m_library)
    {
        if (m_log)
        {
            m_log->LogMessage(IMessageLog::kError, "Error: Failed to load module:", 0);
            std::unique_ptr<char[]> error(Orrin::System::GetDynamicLibraryError());
            if (error)
                m_log->LogMessage(IMessageLog::kError, error.get(), 0);
        }
    }
    else
    {
        // Done before initialize, so that the module can already use the channel counts, block
        // size, sample rate and hostPrint there.
        WriteHostGlobals();
        // The export is optional: a module without it counts as initialized.
        const auto initialize = reinterpret_cast<BoolFunction>(FindSymbol("initialize"));
        if (initialize && !initialize())
        {
            if (m_log)
                m_log->LogMessage(IMessageLog::kError, "'initialize' function returned false", 0);
        }
        else
        {
            BindCallbacks();
            ReadScriptDescriptionTexts(*m_hostData, FindText("description"), FindText("name"), FindText("author"));
            result = true;
        }
    }

    // The arrays are read after initialize, which may fill them, and also
    // when it failed: the host's descriptions then take the module's names
    // or their defaults.
    BindArrays();
    // Has to follow BindArrays, since it fills the slots of m_inputStrings.
    ReadDescriptions();
    return result;
}

void* CNativeImpl::FindSymbol(const char* name) const
{
    // A null handle would search the whole process.
    return m_library ? Orrin::System::GetDynamicLibrarySymbol(m_library, name) : nullptr;
}

// A variable's symbol is the variable's address, so a text export is reached through a pointer to
// a pointer. A variable that holds null gives the same result as a missing one.
const char* CNativeImpl::FindText(const char* name) const
{
    const auto* variable = static_cast<const char* const*>(FindSymbol(name));
    return variable ? *variable : nullptr;
}

void CNativeImpl::WriteHostGlobals()
{
    const ScriptHostData& host = *m_hostData;
    // The variable's type is taken from the value passed and can't be checked against the module,
    // so the types of these host fields are part of the module interface. Widening one from 4 to 8
    // bytes would overwrite whatever follows the variable in a module built for the old size.
    auto write = [this](const char* name, auto value) {
        if (auto* variable = static_cast<decltype(value)*>(FindSymbol(name)))
            *variable = value;
    };
    write("audioInputsCount", host.audioInputsCount);
    write("auxAudioInputsCount", host.auxAudioInputsCount);
    write("audioOutputsCount", host.audioOutputsCount);
    write("auxAudioOutputsCount", host.auxAudioOutputsCount);
    write("maxBlockSize", host.maxBlockSize);
    write("sampleRate", host.sampleRate);
    // The module receives the strings' own buffers, not copies, so these three host strings must
    // stay unchanged while it may read them.
    write("scriptFilePath", host.scriptFilePath.c_str());
    write("scriptDataPath", host.scriptDataPath.c_str());
    write("userDocumentsPath", host.userDocumentsPath.c_str());
    // The cast makes write treat the module's variable as a void*, and HostPrint turns the same
    // address back into this object.
    write("host", static_cast<void*>(this));
    write("hostPrint", &CNativeImpl::HostPrint);
}

void CNativeImpl::BindCallbacks()
{
    const ScriptHostData& host = *m_hostData;
    const auto channels = static_cast<size_t>(BlockChannels(host));
    // processSample takes precedence: when it is exported, processBlock is not looked up and
    // HasProcessBlock answers false. Only the buffers of the chosen mode are prepared.
    if ((m_processSample = reinterpret_cast<ProcessSampleFunction>(FindSymbol("processSample"))))
        m_sampleBuffer.assign(channels, 0.0);
    else if ((m_processBlock = reinterpret_cast<ProcessBlockFunction>(FindSymbol("processBlock"))))
    {
        m_channelPointers.assign(channels, nullptr);
        m_blockBufferLength = host.blockBufferLength;
        m_channelBuffers.resize(channels);
        for (size_t c = 0; c < channels; ++c)
        {
            // The size is unsigned, so a negative length has to become 0 first. Blocks up to this
            // length later resize within the reserved room.
            m_channelBuffers[c].reserve(static_cast<size_t>(std::max(m_blockBufferLength, 0)));
            m_channelPointers[c] = m_channelBuffers[c].data();
        }
        for (CQueue* queue : {&m_inputQueue, &m_outputQueue})
        {
            if (queue->storage.capacity() < kReservedMIDIEvents)
                queue->storage.reserve(kReservedMIDIEvents);
            queue->Clear();
        }
    }

    m_reset = reinterpret_cast<VoidFunction>(FindSymbol("reset"));
    m_updateInputParameters = reinterpret_cast<VoidFunction>(FindSymbol("updateInputParameters"));
    m_updateInputParametersForBlock = reinterpret_cast<TransportFunction>(FindSymbol("updateInputParametersForBlock"));
    m_computeOutputData = reinterpret_cast<VoidFunction>(FindSymbol("computeOutputData"));
    m_getTailSize = reinterpret_cast<IntFunction>(FindSymbol("getTailSize"));
    m_getLatency = reinterpret_cast<IntFunction>(FindSymbol("getLatency"));
    m_wantSilence = reinterpret_cast<BoolFunction>(FindSymbol("wantSilence"));
    m_shutdown = reinterpret_cast<VoidFunction>(FindSymbol("shutdown"));
}

void CNativeImpl::BindArrays()
{
    m_inputParameters = static_cast<DSPNative::NativeArray<double>*>(FindSymbol("inputParameters"));
    m_inputStrings = static_cast<DSPNative::NativeArray<const char*>*>(FindSymbol("inputStrings"));
    m_outputParameters = static_cast<DSPNative::NativeArray<double>*>(FindSymbol("outputParameters"));
    m_outputStrings = static_cast<DSPNative::NativeArray<const char*>*>(FindSymbol("outputStrings"));
    m_outputStringsMaxLengths = static_cast<DSPNative::NativeArray<int32_t>*>(FindSymbol("outputStringsMaxLengths"));
    // Needs BindCallbacks to have run. The size is fixed here: if the module later enlarges
    // inputParameters from 3 to 5, its blocks still get begin and end values for 3.
    if (m_processBlock)
    {
        const auto count = static_cast<size_t>(Length(m_inputParameters));
        m_beginParamValues.assign(count, 0.0);
        m_endParamValues.assign(count, 0.0);
    }
}

void CNativeImpl::ReadDescriptions()
{
    CDescriptions descriptions(*this);
    // Native formats are taken as they are; the filter's formatting checks
    // them before they are ever used.
    ReadScriptDescriptionArrays(*m_hostData, descriptions, false, m_log);

    const int strings = Length(m_inputStrings);
    m_inputStringStorage.clear();
    // The vector gets its final size before any c_str() is taken, since growing it later could
    // move the strings and leave the module's slots dangling. Each slot then points to an empty
    // text until UpdateInputs fills it, even if the module had put a text of its own there.
    m_inputStringStorage.resize(static_cast<size_t>(strings));
    for (int i = 0; i < strings; ++i)
    {
        std::string& text = m_inputStringStorage[static_cast<size_t>(i)];
        text.reserve(kReservedStringLength);
        m_inputStrings->items[i] = text.c_str();
    }
}

int CNativeImpl::GetInputParametersCount()
{
    return Length(m_inputParameters);
}

int CNativeImpl::GetInputStringsCount()
{
    return Length(m_inputStrings);
}

int CNativeImpl::GetOutputParametersCount()
{
    return Length(m_outputParameters);
}

int CNativeImpl::GetOutputStringsCount()
{
    return Length(m_outputStrings);
}

bool CNativeImpl::GetOutputParameter(int index, double& value)
{
    if (!InRange(m_outputParameters, index))
        return false;
    value = m_outputParameters->items[index];
    return true;
}

bool CNativeImpl::GetOutputString(int index, const char*& text)
{
    if (!InRange(m_outputStrings, index))
        return false;
    const char* item = m_outputStrings->items[index];
    text = item ? item : "";
    return true;
}

// The maximum lengths are an array of their own, which may be absent or shorter than
// outputStrings, so an index valid for GetOutputString can still answer false here.
bool CNativeImpl::GetOutputStringMaxLength(int index, int& length)
{
    if (!InRange(m_outputStringsMaxLengths, index))
        return false;
    length = m_outputStringsMaxLengths->items[index];
    return true;
}

bool CNativeImpl::Reset()
{
    if (m_reset)
        m_reset();
    return true;
}

// The order matters: strings and count are in place before module code runs, and
// UpdateInputParameters copies no more values than the count allows.
bool CNativeImpl::UpdateInputs()
{
    if (m_hostData)
    {
        // The shortest of the three bounds the loop: with 4 host strings, 4 stored texts and a
        // module array cut to 3, only 3 slots are written.
        const int count = std::min({m_hostData->inputStringObjects.GetCount(), Length(m_inputStrings),
                                    static_cast<int>(m_inputStringStorage.size())});
        for (int i = 0; i < count; ++i)
        {
            const Orrin::Audio::DSP::IStringItem* item = m_hostData->inputStringObjects[i];
            const char* text = item ? item->GetValue() : nullptr;
            std::string& stored = m_inputStringStorage[static_cast<size_t>(i)];
            stored.assign(text ? text : "");
            // A text longer than the room reserved moves the string.
            m_inputStrings->items[i] = stored.c_str();
        }
    }
    UpdateInputParametersCount();
    UpdateInputParameters();
    return UpdateInputParametersForBlock();
}

bool CNativeImpl::UpdateInputParameters()
{
    if (m_hostData && m_hostData->inputParameterValues)
    {
        // The module may have shortened its array since the count was taken.
        const int count = std::min(m_hostData->scriptInputParametersCount, Length(m_inputParameters));
        if (count > 0)
            std::copy_n(m_hostData->inputParameterValues, count, m_inputParameters->items);
    }
    // Called even when no values were copied, so the module can't take the call as a sign of new
    // values.
    if (m_updateInputParameters)
        m_updateInputParameters();
    return true;
}

// With 5 described parameters and an exported array of 3 the count is 3; without an array it is 0.
bool CNativeImpl::UpdateInputParametersCount()
{
    if (m_hostData)
        m_hostData->scriptInputParametersCount =
            m_inputParameters ? std::min(m_hostData->inputParameterInfos.GetCount(), Length(m_inputParameters)) : 0;
    return true;
}

// Without the export the result is still true and size is left untouched, so the caller's initial
// value stands. GetLatency and WantSilence work the same way.
bool CNativeImpl::GetTailSize(int& size)
{
    if (m_getTailSize)
        size = m_getTailSize();
    return true;
}

bool CNativeImpl::GetLatency(int& latency)
{
    if (m_getLatency)
        latency = m_getLatency();
    return true;
}

bool CNativeImpl::WantSilence(bool& wantSilence)
{
    if (m_wantSilence)
        wantSilence = m_wantSilence();
    return true;
}

bool CNativeImpl::ComputeOutputData()
{
    if (m_computeOutputData)
        m_computeOutputData();
    return true;
}

bool CNativeImpl::UpdateInputParametersForBlock()
{
    if (!m_updateInputParametersForBlock)
        return true;
    ITransportInfo* transport = m_hostData ? m_hostData->transport.scriptTransport : nullptr;
    if (!transport)
    {
        // The callback still runs when there is no transport, so the module has to accept null.
        m_updateInputParametersForBlock(nullptr);
        return true;
    }
    DSPNative::TransportInfo info{};
    FillTransport(*transport, info);
    m_updateInputParametersForBlock(&info);
    return true;
}

bool CNativeImpl::ProcessBlock(const FilterProcessData& data)
{
    if (!m_processBlock || !m_hostData)
        return true;
    const int frames = std::max(data.frames, 0);

    // Parameter values: without values in the block, the module's own.
    const int paramCount = static_cast<int>(m_beginParamValues.size());
    double* begin = m_beginParamValues.data();
    double* end = m_endParamValues.data();
    if (!ComputeBlockParamValues(*m_hostData, data, begin, end, paramCount))
    {
        // Begin and end get the same value here, so a parameter at 0.5 stays at 0.5 across the
        // block. The length is taken again because the array may have shrunk since the two vectors
        // were sized.
        const int count = std::min(paramCount, Length(m_inputParameters));
        for (int i = 0; i < count; ++i)
            begin[i] = end[i] = m_inputParameters->items[i];
    }

    // Samples: channels beyond the inputs keep what the module left in them.
    const int channels = static_cast<int>(m_channelBuffers.size());
    const int inputs = data.inputs ? data.inputs->GetCount() : 0;
    for (int c = 0; c < channels; ++c)
    {
        std::vector<double>& buffer = m_channelBuffers[static_cast<size_t>(c)];
        // Existing samples survive the resize, and frames gained over the previous block start at
        // 0. A block longer than the reserved room moves the buffer, so its pointer is taken again
        // afterwards.
        buffer.resize(static_cast<size_t>(frames), 0.0);
        m_channelPointers[static_cast<size_t>(c)] = buffer.data();
        if (c >= inputs)
            continue;
        const Orrin::Audio::DSP::IAudioStream& stream = data.inputs->GetItem(c);
        const float* samples = stream.GetBuffer();
        const int stride = stream.GetStride();
        // With a stride of 0 each frame reads samples[0], so one value covers the whole block.
        // Otherwise frames past the stream's end become silence: 512 frames from a stream of 480
        // end in 32 zeros.
        const int available = stride == 0 ? frames : std::min(frames, stream.GetLength());
        for (int i = 0; i < frames; ++i)
            buffer[static_cast<size_t>(i)] = samples && i < available ? static_cast<double>(samples[i * stride]) : 0.0;
    }

    m_inputQueue.Clear();
    if (data.midiInput)
    {
        const int count = data.midiInput->GetCount();
        // Filled directly, not through PushEvent, so events and length have to be set by hand
        // after the loop.
        m_inputQueue.storage.resize(static_cast<size_t>(std::max(count, 0)));
        uint8_t bytes[4];
        for (int i = 0; i < count; ++i)
        {
            const Orrin::Audio::MIDI::IConstMIDIEvent& event = data.midiInput->GetItem(i);
            ReadMIDIEventBytes(event, bytes);
            m_inputQueue.storage[static_cast<size_t>(i)] = {bytes[0], bytes[1], bytes[2], bytes[3],
                                                            event.GetTimeStamp()};
        }
        m_inputQueue.events = m_inputQueue.storage.data();
        m_inputQueue.length = static_cast<uint32_t>(m_inputQueue.storage.size());
    }
    m_outputQueue.Clear();

    DSPNative::TransportInfo transport{};
    if (data.transport)
        FillTransport(*data.transport, transport);

    // The record and the transport live on this stack frame, so the module must not keep pointers
    // to them after the call.
    DSPNative::BlockData record{};
    record.samples = m_channelPointers.data();
    record.samplesToProcess = static_cast<uint32_t>(frames);
    record.inputMidiEvents = &m_inputQueue;
    record.outputMidiEvents = &m_outputQueue;
    record.beginParamValues = begin;
    record.endParamValues = end;
    record.transport = data.transport ? &transport : nullptr;
    record.offlineRenderingMode = data.offline;

    m_processBlock(&record);

    // Read from the host's buffers: the module may have changed its pointers.
    const int outputs = std::min(channels, data.outputs ? data.outputs->GetCount() : 0);
    for (int c = 0; c < outputs; ++c)
    {
        const std::vector<double>& buffer = m_channelBuffers[static_cast<size_t>(c)];
        Orrin::Audio::DSP::IAudioStream& stream = data.outputs->GetItem(c);
        float* target = stream.GetWriteBuffer();
        if (!target)
            continue;
        const int stride = stream.GetStride();
        // With a stride of 0 each write would land on target[0], so only the first frame is
        // stored.
        const int writable = stride == 0 ? std::min(frames, 1) : std::min(frames, stream.GetLength());
        for (int i = 0; i < writable; ++i)
            target[i * stride] = ScriptSampleToFloat(buffer[static_cast<size_t>(i)], true);
    }

    // Only what went through pushEvent is sent: the module's own writes to
    // the queue's fields are ignored.
    if (data.midiOutput)
        for (const DSPNative::MidiEvent& event : m_outputQueue.storage)
        {
            const uint8_t bytes[4] = {event.byte0, event.byte1, event.byte2, event.byte3};
            SendScriptMIDIEvent(*data.midiOutput, bytes, event.timeStamp);
        }
    // Between blocks the queues report a length of 0, so no event is seen twice.
    m_outputQueue.Clear();
    m_inputQueue.Clear();
    return true;
}

// ProcessSample refreshes only the channels that have an input; the others carry the module's last
// values into the next sample until this call zeroes them.
bool CNativeImpl::ClearSampleBuffer()
{
    std::fill(m_sampleBuffer.begin(), m_sampleBuffer.end(), 0.0);
    return true;
}

bool CNativeImpl::ProcessSample(const SampleFrame& frame)
{
    if (!m_processSample)
        return true;
    const int size = static_cast<int>(m_sampleBuffer.size());
    // Each channel is read at its own position, and the module then changes the values in place.
    // With 2 inputs and 4 channels, only entries 0 and 1 are overwritten here.
    for (int c = 0; c < std::min(frame.inputsCount, size); ++c)
        m_sampleBuffer[static_cast<size_t>(c)] = static_cast<double>(frame.inputs[c][frame.inputPositions[c]]);

    m_processSample(m_sampleBuffer.data());

    // The frame may have more outputs than the buffer has channels; the surplus ones are not
    // written.
    for (int c = 0; c < std::min(frame.outputsCount, size); ++c)
        frame.outputs[c][frame.outputPositions[c]] = ScriptSampleToFloat(m_sampleBuffer[static_cast<size_t>(c)], true);
    return true;
}

} // namespace PluginsFilters
