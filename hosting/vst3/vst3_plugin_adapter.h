// One class of a VST 3 bundle as a hosted plug-in: its component and edit
// controller made by the bundle's factory, given the host context and
// connected, with the processor, component handler, editor, program list as
// presets, saved state and ".vstpreset" files around them; and the iterator
// that lists a bundle's audio classes.
//
// Bundles: the first load of a bundle's executable calls its "bundleEntry"
// (a refusal fails the operation); the last holder to let go calls
// "bundleExit" before the bundle is released, so the plug-in's module is
// told once, after every object it made was terminated. Construction,
// teardown, state and presets run on the caller's thread; every call into
// the component or the controller from a thread other than the audio thread
// passes the adapter's one call gate (see vst3_call_gate.h), which state
// saves, restores and preset files hold across their whole sequence of
// calls.
#pragma once

#include <memory>
#include <mutex>

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_plugin.h"
#include "core/text/char_string.h"
#include "hosting/vst3/fuid.h"
#include "hosting/vst3/vst3_audio_processor.h"
#include "hosting/vst3/vst3_call_gate.h"
#include "hosting/vst3/vst3_preset.h"
#include "hosting/vst3/vst3_preset_file.h"
#include "platform/corefoundation/cf_bundle.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class CVST3ComponentHandler;
class CVST3EditorAdapter;
class CVST3HostApplication;

class CVST3PluginAdapter : public Plugin::IAudioPlugin
{
public:
    // The classes of category "Audio Module Class" of one bundle. Starts at
    // the end; First loads the bundle and holds it with its factory until
    // SetEnd or destruction.
    class CVST3ShellIterator
    {
    public:
        explicit CVST3ShellIterator(const char* bundlePath);
        CVST3ShellIterator(const CVST3ShellIterator&) = delete;
        CVST3ShellIterator& operator=(const CVST3ShellIterator&) = delete;
        virtual ~CVST3ShellIterator();

        virtual bool IsEnd() const { return m_index == -1; }
        virtual void SetEnd();
        virtual void First();
        virtual void Next();

        // Of the current class; meaningful while not at the end.
        FUID GetClassID() const { return FUID(m_info.cid); }
        Core::CCharString GetClassName() const;

    private:
        OrrinVST3::PClassInfo m_info{};
        OrrinVST3::int32 m_index = -1;
        CFBundleRef m_bundle = nullptr;
        OrrinVST3::IPluginFactory* m_factory = nullptr;
        Core::CCharString m_path;
    };

    // A new adapter for that class of that bundle, or null (nothing of the
    // bundle then stays loaded). The caller owns the result.
    static CVST3PluginAdapter* Create(const char* bundlePath, const FUID& classID);
    // Whether the bundle's factory lists a class with that ID, of any
    // category.
    static bool HasClass(const char* bundlePath, const FUID& classID);

    CVST3PluginAdapter(const CVST3PluginAdapter&) = delete;
    CVST3PluginAdapter& operator=(const CVST3PluginAdapter&) = delete;
    ~CVST3PluginAdapter() override;

    // "version" 1, "bypassed", "chunk" (the component's state) and, with a
    // controller, "controllerChunk". False when the component's state cannot
    // be read or a write fails; the keys written so far stay written.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Applies "bypassed" when present, then "chunk" to the component and to
    // the controller (setState, setComponentState), then "controllerChunk".
    // An empty or missing chunk reaches nothing.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_productInfo; }
    Plugin::IAudioProcessor& GetAudioProcessor() override { return *m_processor; }
    Plugin::IPluginEditor* GetEditor() override;
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_presets; }
    DataModel::IFileLoader* GetPresetLoader() override { return m_presetFile.get(); }
    DataModel::IFileSaver* GetPresetSaver() override { return m_presetFile.get(); }
    Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }

    CVST3AudioProcessor& GetProcessor() { return *m_processor; }
    OrrinVST3::Vst::IEditController* GetController() const { return m_controller; }

private:
    // Takes over the bundle (both of LoadBundle's references), adds its own
    // references to component and controller.
    CVST3PluginAdapter(const FUID& classID, CFBundleRef bundle, OrrinVST3::Vst::IComponent* component,
                       OrrinVST3::Vst::IAudioProcessor* processor, OrrinVST3::Vst::IEditController* controller,
                       CVST3HostApplication* host, const DSP::CFilterProductInfo& productInfo);

    DSP::CFilterProductInfo m_productInfo;
    CFBundleRef m_bundle;
    OrrinVST3::Vst::IComponent* m_component;
    OrrinVST3::Vst::IEditController* m_controller;
    std::unique_ptr<CVST3AudioProcessor> m_processor;
    CVST3EditorAdapter* m_editor = nullptr;
    CVST3HostApplication* m_host;
    CVST3ComponentHandler* m_handler = nullptr;
    CVST3Presets m_presets;
    std::unique_ptr<CVST3PresetFile> m_presetFile;
    // The one gate into the plug-in (see vst3_call_gate.h): state saves and
    // restores come from the host's thread and the main thread (a reload
    // saves the running instance), program changes and preset files from
    // the menus, set-ups from the configuring thread.
    mutable CVST3CallGate m_callGate;
};

} // namespace Orrin::Audio::VST3Host
