// What the VST 2 and VST 3 file loaders share: the user's choice among the
// plug-ins of one file, the error shown for a file that yields none, and the
// loading of a file through its iterator of factories. Main thread only:
// both may show a modal window.
#pragma once

#include <string>

#include "core/containers/vector_views.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "hosting/audio_plugin_property_value_factory.h"
#include "platform/corefoundation/cf_bundle.h"

namespace Orrin::GUI {
class IWidget;
}

namespace Orrin::Audio::PluginHost {

using IPluginFactoryIterator = Containers::IConstIterator<IAudioPluginPropertyValueFactory>;

// The most plug-ins offered from one file: a shell that lists more is cut
// there, so a listing that never ends cannot hold the load.
inline constexpr int kMaxShellPlugins = 4096;

// Why the current load on this thread failed, added to the load error's text
// (cleared when the error is shown and when a file load starts).
void SetPluginLoadFailure(const char* reason);
// The reason set, emptied.
std::string TakePluginLoadFailure();

// System::LoadBundle for a plug-in file: on failure the loader's message
// becomes the load failure's reason.
CFBundleRef LoadPluginBundle(const char* path, bool* wasNotLoaded = nullptr);

// The factory of the plug-in to load, owned by the caller: the only one, or
// the one the user picked in a list when there are several; null when there
// is none or the user cancelled (`listed`, when given, tells which). Unchosen
// factories are deleted. At most kMaxShellPlugins are offered, with a
// warning when the file lists more.
IAudioPluginPropertyValueFactory* ChooseShellPlugin(GUI::IWidget* parent, IPluginFactoryIterator& iterator,
                                                    const char* formatName, bool* listed = nullptr);
// "Error Loading the Plug-In" over the parent's window (the key window
// without one), with the failure's reason when one was set.
void ShowPluginLoadError(GUI::IWidget* parent, const char* name, const char* formatName);
// The value of the chosen plug-in of the file; null after a cancelled choice
// (no message) or with the error shown when nothing could be made.
DataModel::Objects::IDynamicPropertyValue* LoadPluginFile(IPluginFactoryIterator& iterator, const char* path,
                                                          const char* formatName);

} // namespace Orrin::Audio::PluginHost
