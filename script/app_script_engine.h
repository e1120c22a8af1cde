// IAppScriptEngine: the script engine of one skin as its skin model drives
// it. The model's named objects become script globals: SetObjectClass names
// the class an object is seen as, DeclareObjects registers the script types
// of a dictionary of objects, ConnectObjects builds their script objects and
// publishes them; Disconnect ends the connection.
//
// Calling order: SetObjectClass and the loader's calls in any order,
// DeclareObjects, ConnectObjects, Build; then scripts run.
#pragma once

#include "core/events/notify.h"
#include "core/files/message_log.h"
#include "script/script_loader.h"

namespace Orrin::Runtime {
class IConstDynamicObjectsDictionary;
} // namespace Orrin::Runtime

namespace Orrin::AppEngine {

class IAppScriptEngine : public virtual Core::IDisconnect, public virtual IScriptLoader
{
public:
    // `path` writes indices as "[]" (voices[].gain). The first record for a
    // path stays: false when the path already had one.
    virtual bool SetObjectClass(const char* path, const char* className) = 0;
    virtual bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary& objects, Core::IMessageLog* log) = 0;
    // The dictionary must outlive the connection (until Disconnect).
    virtual bool ConnectObjects(const Runtime::IConstDynamicObjectsDictionary& objects, Core::IMessageLog* log) = 0;
};

} // namespace Orrin::AppEngine
