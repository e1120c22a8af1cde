// Test support for the built-in plug-in value and the impulse capture: a
// plug-in class registered with the object factory under the plug-in
// interface, whose response, latency and state travel in its saved state (so
// an instance rebuilt from a saved value behaves as the original), and which
// counts, process-wide, what its instances were asked; and a stream that
// records the names written at its top level.
#pragma once

#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "tests/hosting/fake_hosted_plugin.h"

namespace Orrin::Testing {

// What every instance of the registered plug-in was asked, summed.
struct SImpulsePluginLog
{
    int instances = 0;
    int processCalls = 0;
    int lastSampleCount = 0;
    int lastStateRead = 0;
    bool lastReadHadLock = false;

    static SImpulsePluginLog& Get()
    {
        static SImpulsePluginLog log;
        return log;
    }
    static void Reset() { Get() = SImpulsePluginLog(); }
};

// Two inputs, two outputs. After an input sample that is not 0 the left
// output holds 0.5 for `tail` samples (for ever with -1) starting `latency`
// samples later; the right output the same times `rightGain`.
class CImpulseTestPlugin : public CFakePlugin
{
public:
    static constexpr const char* kClassGUID = "{B7E4C2A1-5D3F-4e8a-9B6C-1F2E3D4C5B6A}";

    CImpulseTestPlugin() : CFakePlugin(2, 2, nullptr, "Impulse")
    {
        ++SImpulsePluginLog::Get().instances;
        processor.record = false;
        processor.onProcess = [this](const Audio::Plugin::AudioProcessorData& data) { Run(data); };
    }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        bool all = CFakePlugin::Serialize(stream);
        all = stream.WriteInt32("tail", tail) && all;
        all = stream.WriteInt32("latency", processor.latency) && all;
        all = stream.WriteDouble("rightGain", rightGain) && all;
        return all && !failSerialize;
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        SImpulsePluginLog& log = SImpulsePluginLog::Get();
        const Containers::IConstNamedAttributes* context = stream.GetContext();
        const char* locked = context ? context->GetValue("host_controller_locked") : nullptr;
        log.lastReadHadLock = locked && std::string(locked) == "true";
        stream.ReadInt32("tail", tail);
        stream.ReadInt32("latency", processor.latency);
        stream.ReadDouble("rightGain", rightGain);
        const bool read = CFakePlugin::DeSerialize(stream);
        log.lastStateRead = state;
        return read;
    }

    int32_t tail = 1;
    double rightGain = 1.0;
    bool failSerialize = false;
    // Blocks this instance processed.
    int processCalls = 0;

private:
    void Run(const Audio::Plugin::AudioProcessorData& data)
    {
        SImpulsePluginLog& log = SImpulsePluginLog::Get();
        ++log.processCalls;
        ++processCalls;
        log.lastSampleCount = data.sampleCount;
        const Audio::DSP::IAudioStream& input = data.inputs->GetItem(0);
        const float* in = input.IsSilent() ? nullptr : input.GetBuffer();
        float* left = data.outputs->GetItem(0).GetWriteBuffer();
        float* right = data.outputs->GetItem(1).GetWriteBuffer();
        for (int i = 0; i < data.sampleCount; ++i)
        {
            if (in && in[i] != 0.0f)
                m_since = -processor.latency;
            float out = 0.0f;
            if (m_since >= 0 && (tail < 0 || m_since < tail))
                out = 0.5f;
            if (m_since != kIdle)
                ++m_since;
            left[i] = out;
            right[i] = static_cast<float>(out * rightGain);
        }
    }

    static constexpr int64_t kIdle = -(int64_t(1) << 62);
    int64_t m_since = kIdle;
};

inline const bool s_impulsePluginRegistered =
    Runtime::RegisterObjectCreator<CImpulseTestPlugin, Audio::Plugin::IAudioPlugin>();

// Records the names written at its top level, in order.
class CRecordingStream : public Serialization::CMemDataObject
{
public:
    bool WriteBool(const char* name, const bool& value) override { return Note(name, CMemDataObject::WriteBool(name, value)); }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Note(name, CMemDataObject::WriteInt32(name, value));
    }
    bool WriteDouble(const char* name, const double& value) override
    {
        return Note(name, CMemDataObject::WriteDouble(name, value));
    }
    bool WriteString(const char* name, const char* text) override
    {
        return Note(name, CMemDataObject::WriteString(name, text));
    }
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        return Note(name, CMemDataObject::WriteObject(name, object));
    }

    std::vector<std::string> names;

private:
    bool Note(const char* name, bool result)
    {
        names.emplace_back(name);
        return result;
    }
};

} // namespace Orrin::Testing
