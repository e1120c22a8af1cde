// The standard objects a plug-in's processing side publishes into a skin
// model, so that model files and skins bind to it by identifier: "dsp.*"
// (sample rate, block size, I/O configuration, channel and bus counts,
// latency, DSP state, engine and transport, CPU load, every input and output
// object of the filter with its pause switch) and "midi.*" (the last CC
// message and the CC mapping of every parameter). Values written on other
// threads reach the model through timer proxies refreshed every 50 ms on the
// model's timer provider; writes from the skin go back to the source.
//
// Everything built is owned by the model; the connection record and what it
// hands out must outlive it.
#pragma once

#include "audio/plugin/plugin_gui_connections.h"
#include "core/events/notify.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::Audio::Plugin {

// With a filter, only the identifiers it matches are created. The listeners
// may be null: data-changed and tracked-change hear the persistent writable
// objects, the CC listeners the MIDI input, respectively output, mappings.
// `poll` makes the parameter timer proxies re-read their source at every
// tick instead of only after its change event.
void ExposePluginDspObjects(const IPluginGUIConnections& connections, AppEngine::ISkinModel& model,
                            const AppEngine::ISkinModelExposure* filter, Core::INotify* dataChanged,
                            Core::INotify* trackedChange, Core::INotify* inputCCChanged,
                            Core::INotify* outputCCChanged, bool poll);

// Attaches the listeners to the change event of every serializable metadata
// value of the info, nested infos included; the event providers and the
// attachments are owned by the model.
void AttachMetadataListeners(AppEngine::ISkinModel& model, const DataModel::IConstObjectInfo& info,
                             Core::INotify* dataChanged, Core::INotify* trackedChange);

} // namespace Orrin::Audio::Plugin
