// Objects whose direction can be turned around: links that map their source
// upside down, viewers that show a range from top to bottom.
#pragma once

#include "core/events/notify.h"

namespace Orrin::DataModel {

class IReverse
{
public:
    virtual void SetReverse(bool reverse) = 0;
    virtual bool IsReverse() const = 0;
    // Raised when the flag changes.
    virtual Core::IEventProvider& GetReverseChangedEvent() const = 0;
    virtual ~IReverse() = default;
};

} // namespace Orrin::DataModel
