// Told by a GUI whether it is shown, so the instance measures what only a
// shown GUI reads (the CPU meter).
#pragma once

namespace Orrin::Audio::Plugin {

class IConnectNotify
{
public:
    virtual void SetConnected(bool connected) = 0;
    virtual ~IConnectNotify() = default;
};

} // namespace Orrin::Audio::Plugin
