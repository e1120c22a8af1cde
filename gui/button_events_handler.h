// What a check box or button hands its click to.
#pragma once

namespace Orrin::GUI {

class IButtonEventsHandler
{
public:
    virtual void OnClicked() = 0;
    virtual ~IButtonEventsHandler() = default;
};

} // namespace Orrin::GUI
