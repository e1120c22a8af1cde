// Records the impulse response of the plug-in a hosting action runs into a
// WAV file "IRCapture<n>.wav" in the user's documents folder. The running
// instance is never touched: a second instance is rebuilt from the property
// value's saved form (same state, channel map and oversampling), fed a unit
// impulse offline on the calling thread, and its response is trimmed after
// the last sample above 1e-10 and written as 32-bit floats.
//
// The hosting action embeds one, hands it its identifiers before connecting
// it, and connects and disconnects it with itself.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action.h"

namespace Orrin::Runtime {
class INamedObjectsFactory;
}

namespace Orrin::Audio::Plugin {
class IAudioProcessor;
}

namespace Orrin::Audio::PluginHost {

class CCapturePluginAsImpulseAction : public AppEngine::CBaseCustomAction
{
public:
    // Magnitudes at or below this count as silence.
    static constexpr float kSilenceThreshold = 1e-10f;
    // The block size without a block-size parameter.
    static constexpr int kDefaultBlockSize = 4096;

    CCapturePluginAsImpulseAction() = default;
    CCapturePluginAsImpulseAction(const CCapturePluginAsImpulseAction&) = delete;
    CCapturePluginAsImpulseAction& operator=(const CCapturePluginAsImpulseAction&) = delete;

    void SetPluginPropertyID(const char* id) { m_pluginPropertyID = id; }
    void SetSampleRateParamID(const char* id) { m_sampleRateParamID = id; }
    void SetBlockSizeParamID(const char* id) { m_blockSizeParamID = id; }

    // One capture; nothing happens unless the property and the sample-rate
    // parameter are connected. No result and no message.
    void Execute() override;
    // Looks every object up again, reporting each one missing or of the
    // wrong kind to the log; true with the property and the sample rate.
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

    // The offline run: about a second of silence to settle, the impulse, then
    // blocks until about a second of silence (or thirty seconds plus the
    // latency), trimmed and written to `path`. True when the file holds every
    // sample; a response without a sample above the threshold gives a file
    // without samples and false; no room for one block gives no file.
    static bool CaptureImpulseResponse(Plugin::IAudioProcessor& processor, int blockSize, const char* path,
                                       double sampleRate);

    // The number the next capture tries first.
    static int GetCaptureCounter();
    // Tests only: back to the state of a new process.
    static void ResetCaptureCounterForTesting();

private:
    Core::CCharString m_pluginPropertyID;
    Core::CCharString m_sampleRateParamID{"dsp.sample_rate"};
    Core::CCharString m_blockSizeParamID{"dsp.max_block_size"};

    System::IThreadInvoker* m_invoker = nullptr;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureParam* m_sampleRate = nullptr;
    DataModel::IConstCaptureParam* m_blockSize = nullptr;
    DataModel::IConstCaptureParam* m_connectedInputs = nullptr;
    DataModel::IConstCaptureParam* m_connectedOutputs = nullptr;
    DataModel::IConstCaptureParam* m_inputBusses = nullptr;
    DataModel::IConstCaptureParam* m_outputBusses = nullptr;
    Runtime::INamedObjectsFactory* m_global = nullptr;
};

} // namespace Orrin::Audio::PluginHost
