// The plug-in's processing-side model: a skin model read from the plug-in's
// model file, which gets PLUGIN_* defines that describe the plug-in, the
// standard "dsp." and "midi." objects it declares, and the objects of the
// shared and global models. Also the sharing of objects between two models
// of one thread under prefixed names.
#pragma once

#include "audio/plugin/plugin_gui_connections.h"
#include "core/containers/named_attributes.h"
#include "core/events/notify.h"
#include "core/files/message_log.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/skin_model_file_loader.h"

namespace Orrin::Audio::Plugin {

// The declaration pass, the standard objects the file names (their timer
// proxies do not poll), the exposed objects of the shared and global models
// (either may be null), then the full pass. False when either pass failed;
// a failed declaration pass publishes nothing. The hook may be null.
bool BuildPluginDspModel(const char* path, AppEngine::ISkinModel& model, const IPluginGUIConnections& connections,
                         Core::IMessageLog* log, Core::INotify* dataChanged, Core::INotify* trackedChange,
                         AppEngine::ISkinModel* sharedModel, AppEngine::ISkinModel* globalModel,
                         AppEngine::SkinModelFactoryHook hook);

// Writes the PLUGIN_* defines. A define whose source is missing is not
// written, except the counts ("0") and the "PLUGIN_HAS_" flags ("1"/"0").
void SetPluginModelDefines(const IPluginGUIConnections& connections, Containers::INamedAttributes& defines);

// Adds the source's exposed objects to the target under "<source name>.<name>"
// (the plain name for an unnamed source), shared, not owned. True when every
// add succeeded. Both models must belong to one thread.
bool AddExposedObjects(AppEngine::ISkinModel& target, AppEngine::ISkinModel& source,
                       const AppEngine::ISkinModelExposure* filter);

// The same over all the source's objects; a name is skipped when `include`
// rejects it or `exclude` accepts it (either may be null).
bool ImportModelObjects(AppEngine::ISkinModel& target, AppEngine::ISkinModel& source,
                        const AppEngine::ISkinModelExposure* include, const AppEngine::ISkinModelExposure* exclude);

} // namespace Orrin::Audio::Plugin
