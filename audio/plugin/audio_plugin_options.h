// The options of one plug-in instance, chosen by the format shell and copied
// into the internals and into the record the GUI receives. Fields that only
// the GUI reads are carried through unnamed in meaning.
#pragma once

namespace Orrin::Audio::Plugin {

struct CAudioPluginOptions
{
    // The skin GUI offers saving presets ("Save", "Save As...", "Save As User
    // Default"). Only the GUI reads it: the internals save state regardless.
    bool presetsSavingEnabled = true;
    // Most undo steps kept.
    int undoHistorySize = 128;
    // The skin GUI offers its skin choices and settings.
    bool skinOptionsEnabled = true;
    // The factory presets layout: 0 off (the factory tree is one submenu), 1
    // on, 2 detected when the internals are built.
    int factoryPresetsSubfolderMode = 2;
    // Measures the CPU load and shows the meter to the GUI.
    bool cpuMeterEnabled = false;
    // For the GUI.
    bool guiFlag1 = true;
    bool guiFlag2 = false;
    bool guiFlag3 = true;
    bool guiFlag4 = false;
    bool guiFlag5 = false;
    // Input custom property values are released on the main thread.
    bool customPropertiesOnMainThread = false;
    // MIDI program changes and preset steps run on the main thread.
    bool midiPresetRequestsOnMainThread = false;
    // The host-visible I/O configuration value exists, drives the set-up and
    // is saved.
    bool selectableIOConfiguration = false;
    // For the GUI and the built-in plug-in property values; not owned.
    const char* extra = nullptr;
};

} // namespace Orrin::Audio::Plugin
