// How a host reaches the plug-in's editor: property 31 names a bundle and an
// Objective-C class; the host loads the class and asks an instance for a view
// of the unit. The class is made at run time, named after the module's load
// address, so two loaded copies of the plug-in never share it.
#pragma once

#include "platform/audiounit/audio_unit_properties.h"
#include "platform/objc/runtime.h"

namespace Orrin::Audio::Plugin {
class IPluginGUI;
}

namespace OrrinExt::AUPlugin {

// The factory class's name, as a new[] text the caller frees; the class is
// made and registered on first use.
char* GetViewFactoryClassName();

// Fills the property's bundle URL (a file URL of the bundle path) and class
// name, both for the caller to release; false, with nothing filled, when the
// bundle URL cannot be made.
bool GetCocoaViewInfo(AudioUnitCocoaViewInfo& info);

// The bundle folder holding the class's code, as a new[] text, or null.
using BundlePathLookup = char* (*)(Class cls);
// Replaces how the bundle is found (null restores NSBundle's); the previous
// lookup. For tests.
BundlePathLookup SetBundlePathLookup(BundlePathLookup lookup);

// Opens the GUI in a view of its own and hands that view over, retained once
// and without a superview; nil when the GUI does not open or has no view.
id CreateEditorView(Orrin::Audio::Plugin::IPluginGUI& gui);

} // namespace OrrinExt::AUPlugin
