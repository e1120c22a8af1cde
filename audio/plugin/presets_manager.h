// The preset side of a plug-in instance as its GUI, its MIDI handling and a
// host of the plug-in itself see it: the factory and user preset lists with
// their folder trees, the current preset, stepping, loading and saving.
//
// Presets are numbered in one list: the factory presets first, then the user
// presets, each in folder-scan order. Bank 0 is the whole factory list; each
// top-level sub-folder of the user presets folder is one user bank, and the
// loose files of that folder form the last one.
#pragma once

#include "core/containers/vector_views.h"
#include "core/events/event_provider.h"
#include "core/serialization/preset.h"

namespace Orrin::Audio::Plugin {

class IPresetsManager
{
public:
    using IPresetsFolder = Containers::IFolder<int, int>;

    virtual Containers::IVector<IPreset>& GetFactoryPresets() = 0;
    // Items are positions in the factory list.
    virtual IPresetsFolder& GetFactoryPresetsFolder() = 0;
    virtual Containers::IVector<IPreset>& GetUserPresets() = 0;
    // Items are positions in the user list.
    virtual IPresetsFolder& GetUserPresetsFolder() = 0;
    // Scans the user presets folder again.
    virtual void RefreshPresets() = 0;
    // new[] copies the caller frees.
    virtual char* GetCurrentPresetName() const = 0;
    virtual char* GetCurrentPresetPath() const = 0;
    // -1 when the current state is not a listed preset.
    virtual int GetCurrentPresetIndex() const = 0;
    virtual void PreviousPreset() = 0;
    virtual void NextPreset() = 0;
    // Raised after every change of the current preset, on the changing thread.
    virtual Core::IEventProvider& GetPresetChangedEvent() = 0;
    virtual void SetCurrentPresetPath(const char* path) = 0;
    // A null context: "Preset" ("Init" for the default preset).
    virtual bool SavePresetFile(const char* path, const char* contextName) = 0;
    virtual bool LoadPresetFile(const char* path, const char* contextName) = 0;
    // Saves the state as "Default.preset" of the user presets folder.
    virtual bool SaveDefaultPreset() = 0;
    // Loads the start-up state of a new instance; true.
    virtual bool Init() = 0;
    virtual void DeleteDefaultPreset() = 0;
    virtual ~IPresetsManager() = default;
};

} // namespace Orrin::Audio::Plugin
