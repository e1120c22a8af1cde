// Presets as the plug-in core sees them: one entry of its preset lists, and the
// loader that reads a preset file into the plug-in's state (the plug-in
// internals implement it).
#pragma once

#include <cstdint>

namespace Orrin::Audio::Plugin {

class IPreset
{
public:
    // The display name.
    virtual const char* GetName() const = 0;
    // Loads the preset into the plug-in.
    virtual bool Load() = 0;
    virtual ~IPreset() = default;
    // As Load, with the context name handed to the loader (null: "Preset").
    virtual bool Load(const char* contextName) = 0;
};

class IPresetFileLoader
{
public:
    // Reads the preset file (an XML data object with the root "Preset") with
    // the context "ApplicativeContext" = the context name, or "Preset" for
    // null, makes `presetIndex` the current preset (negative: a file that is
    // not one of the listed presets) and reads the plug-in's state from it.
    // False when the file cannot be loaded, else the result of reading the state.
    virtual bool LoadPresetFile(const char* path, const char* contextName, int32_t presetIndex) = 0;
    virtual ~IPresetFileLoader() = default;
};

} // namespace Orrin::Audio::Plugin
