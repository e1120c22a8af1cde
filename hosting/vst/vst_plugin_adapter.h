// One hosted VST 2 plug-in instance as an IAudioPlugin: opened from its
// bundle, answered through the host callback, with its product information,
// programs, preset files, editor, processor and saved state; and the shell
// iterator that lists the plug-ins a bundle offers.
//
// While an adapter lives, its plug-in's resvd1 holds the adapter's address
// (resvd2 is 0): that is how the host callback finds it. The bundle stays
// loaded for the adapter's whole life. Construction, destruction, state and
// presets run on the caller's thread; every dispatcher call but the audio
// thread's passes the adapter's call lock, since a plug-in must not be
// entered by two threads at once (a save on the host's thread meets a
// program change or a reload on the main thread). State saves, restores and
// preset files hold it across their whole sequence of calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_plugin.h"
#include "core/containers/vector_adapters.h"
#include "core/text/char_string.h"
#include "hosting/vst/vst_audio_processor.h"
#include "hosting/vst/vst_editor_adapter.h"
#include "hosting/vst/vst_preset_file.h"
#include "platform/corefoundation/cf_bundle.h"
#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

// One program of the plug-in.
class CVSTPreset : public Plugin::IPreset
{
public:
    CVSTPreset() = default;
    CVSTPreset(const CVSTPreset&) = delete;
    CVSTPreset& operator=(const CVSTPreset&) = delete;

    void Setup(int index, AEffect* plugin);

    // Asks the plug-in each time (effGetProgramNameIndexed).
    const char* GetName() const override;
    // Makes this program the current one; true when it was sent.
    bool Load() override;
    bool Load(const char*) override { return Load(); }

private:
    int32_t m_index = 0;
    AEffect* m_plugin = nullptr;
    mutable Core::CCharString m_name;
};

using CVSTPresets =
    CoreUtilities::TDynamicCollection<CVSTPreset, Plugin::IPreset, Containers::IVector<Plugin::IPreset>,
                                      Core::TNCDynamicVector<CVSTPreset, Core::CStepGrowthStrategy>>;

class CVSTPluginAdapter : public Plugin::IAudioPlugin
{
public:
    // The plug-ins of one bundle: one entry (ID 0) for an ordinary plug-in,
    // one per sub-plug-in (its unique ID and name) for a shell. Users read
    // the current ID and name directly. A shell's listing ends, with a
    // warning, at the first ID it repeats or after kMaxShellPlugins entries.
    class CVSTShellIterator
    {
    public:
        explicit CVSTShellIterator(const char* path);
        CVSTShellIterator(const CVSTShellIterator&) = delete;
        CVSTShellIterator& operator=(const CVSTShellIterator&) = delete;
        virtual ~CVSTShellIterator();

        virtual bool IsEnd() const { return currentID == -1; }
        // Closes a held shell instance and lets the bundle go.
        virtual void SetEnd();
        virtual void First();
        virtual void Next();

        // -1 at the end.
        int32_t currentID = -1;
        Core::CCharString currentName;
        // An ordinary plug-in's instance, opened to be listed: the load takes
        // it instead of calling the entry again. Null for a shell's entries.
        std::shared_ptr<std::unique_ptr<CVSTPluginAdapter>> currentAdapter;

    private:
        CFBundleRef m_bundle = nullptr;
        AEffect* m_shellPlugin = nullptr;
        Core::CCharString m_path;
        bool m_isShell = false;
        std::unordered_set<int32_t> m_listed;
    };

    // Adopts the plug-in (made by the bundle's entry, not yet opened) and the
    // bundle (both of LoadBundle's references): opens the plug-in and asks
    // it for its names, category, pins, canDo answers and programs. A
    // plug-in with more than kMaxPluginChannels inputs or outputs once open
    // is left at that (IsRefused) and only good for destruction; so is one
    // given an instance another adapter runs, which it leaves alone (and
    // holds no plug-in).
    CVSTPluginAdapter(AEffect* plugin, CFBundleRef bundle, const char* defaultName);
    CVSTPluginAdapter(const CVSTPluginAdapter&) = delete;
    CVSTPluginAdapter& operator=(const CVSTPluginAdapter&) = delete;
    // Detaches from the plug-in, closes the editor, closes the plug-in and
    // lets the bundle go. Sends no effMainsChanged: stopping the processor
    // first is the owner's.
    ~CVSTPluginAdapter() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_productInfo; }
    Plugin::IAudioProcessor& GetAudioProcessor() override { return *m_processor; }
    Plugin::IPluginEditor* GetEditor() override { return m_editor.get(); }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_presets; }
    DataModel::IFileLoader* GetPresetLoader() override { return m_presetFile.get(); }
    DataModel::IFileSaver* GetPresetSaver() override { return m_presetFile.get(); }
    Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }

    int32_t GetUniqueID() const { return m_plugin ? m_plugin->uniqueID : 0; }
    bool IsRefused() const { return !m_processor; }

    // For the host callback.
    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    CVSTAudioProcessor& GetProcessor() { return *m_processor; }
    CVSTEditorAdapter* GetEditorAdapter() { return m_editor.get(); }
    AEffect* GetPlugin() const { return m_plugin; }
    int32_t GetStateVersion() const { return m_stateVersion; }
    // Every dispatcher call into the plug-in from a non-audio thread passes
    // it (see Dispatch).
    std::recursive_mutex& CallGate() const { return m_callLock; }

private:
    // The save under the call lock; a refusal's text for the box is left in
    // `refusal`.
    bool SerializeLocked(Serialization::IWriteDataStream& stream, std::string& refusal) const;

    // Read by the host callback on the plug-in's threads.
    std::atomic<bool> m_loaded{false};
    DSP::CFilterProductInfo m_productInfo;
    CFBundleRef m_bundle = nullptr;
    AEffect* m_plugin = nullptr;
    std::unique_ptr<CVSTAudioProcessor> m_processor;
    std::unique_ptr<CVSTEditorAdapter> m_editor;
    int32_t m_stateVersion = 2;
    CVSTPresets m_presets;
    std::unique_ptr<CVSTPresetFile> m_presetFile;
    // Recursive: the plug-in may call its host, which calls back in, on the
    // same thread.
    mutable std::recursive_mutex m_callLock;
};

// The largest chunk a state keeps: samplers' chunks reach tens of MiB, and
// a save holds the chunk, its Base64 text and the document's copy of that at
// once.
inline constexpr intptr_t kMaxStateChunkBytes = intptr_t{256} << 20;

// Loads the bundle and makes an adapter for its plug-in (shellPluginID
// selects one inside a shell; 0 for an ordinary plug-in). Null, with the
// bundle let go, when the bundle cannot be loaded, has no entry, or its
// entry makes no usable plug-in.
CVSTPluginAdapter* CreateVSTPluginAdapter(const char* path, int32_t shellPluginID);
// Whether the plug-in made for (path, id) has that unique ID; makes and
// destroys a whole adapter.
bool CheckVSTPluginID(const char* path, int32_t id);

} // namespace Orrin::Audio::VSTHost
