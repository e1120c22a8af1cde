// IObjectAdapter: the side of a native widget adapter that the process-wide
// list of live adapters (CLockedList) deals with. The Cocoa layer implements
// it.
#pragma once

namespace Orrin::GUI {

class IObjectAdapter
{
public:
    // Lets go of the native object the adapter wraps.
    virtual void Detach() = 0;
    virtual ~IObjectAdapter() = default;
};

} // namespace Orrin::GUI
