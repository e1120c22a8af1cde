// What a hosted plug-in's parameters ask of the processor that owns them:
// whether the caller may talk to the plug-in's controller now, and otherwise
// a request to hand pending values over later, on the thread that may.
#pragma once

namespace Orrin::Audio::Plugin {

class IThreadUpdateNotifier
{
public:
    // True on the thread that talks to the controller.
    virtual bool IsUpdateThread() = 0;
    // Asks for a later update on that thread; any thread, never blocks.
    virtual void NotifyUpdate() = 0;
    virtual ~IThreadUpdateNotifier() = default;
};

} // namespace Orrin::Audio::Plugin
