// What a drop-down list hands a user's choice to: begin, the chosen index,
// end, in that order.
#pragma once

class IDropDownListEventsHandler
{
public:
    virtual void OnBeginSelectionChange() = 0;
    virtual void OnSelectionChanged(int index) = 0;
    virtual void OnEndSelectionChange() = 0;
    virtual ~IDropDownListEventsHandler() = default;
};
