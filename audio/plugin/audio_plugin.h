// A plug-in instance as a host of plug-ins sees it, whatever its format: its
// state, product information, processor, editor and presets. Holders share an
// instance through a reference-counted item; the last release deletes it.
#pragma once

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_processor.h"
#include "audio/plugin/plugin_editor.h"
#include "audio/plugin/presets_manager.h"
#include "core/runtime/type_info.h"
#include "core/serialization/data_stream.h"
#include "core/serialization/preset.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"

namespace Orrin::Audio::Plugin {

class IAudioPlugin : public virtual Serialization::ISerializable
{
public:
    // True when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override = 0;
    ~IAudioPlugin() override = default;
    // Its name is the plug-in's display name.
    virtual const DSP::IConstFilterProductInfo& GetProductInfo() const = 0;
    // Alive as long as the plug-in.
    virtual IAudioProcessor& GetAudioProcessor() = 0;
    // Null when the plug-in has no editor.
    virtual IPluginEditor* GetEditor() = 0;
    // The plug-in's own programs.
    virtual Containers::IVector<IPreset>& GetPresets() = 0;
    // Readers and writers of the plug-in's own preset files, or null.
    virtual DataModel::IFileLoader* GetPresetLoader() = 0;
    virtual DataModel::IFileSaver* GetPresetSaver() = 0;
    // Null unless the plug-in is one of this system's own.
    virtual IPresetsManager* GetPresetsManager() = 0;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override = 0;
};

} // namespace Orrin::Audio::Plugin

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::Plugin::IAudioPlugin>
{
    static constexpr const char* kName = "IAudioPlugin";
    static constexpr const char* kGUID = "{E900AD5C-B0A3-480f-A963-328411029EE6}";
};

} // namespace Orrin::Runtime
