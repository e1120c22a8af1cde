// The keeper of keyboard focus and mouse capture for one tree of light
// widgets, and of the drag and drop registrations that its native host
// presents to the platform. The root of a tree holds it; every widget of the
// tree finds it through its containers.
#pragma once

namespace Orrin::GUI {

class ILightWidget;

class IInputManager
{
public:
    // Answers the previous focus; null clears it.
    virtual ILightWidget* SetFocus(ILightWidget* widget) = 0;
    virtual ILightWidget* GetFocus() const = 0;
    // Gives the focus to the auto-focus widget under the mouse, if any.
    virtual void UpdateAutoFocus() = 0;
    // Answers the previous capture; null clears it.
    virtual ILightWidget* SetCapture(ILightWidget* widget) = 0;
    virtual ILightWidget* GetCapture() const = 0;
    virtual bool IsCaptured(const ILightWidget* widget) const = 0;
    // Counted: one call with true per light drag source registry that is no
    // longer empty, one with false when it empties again.
    virtual void SetDragSourceRegistered(bool registered) = 0;
    // Counted per type.
    virtual void SetDropTypeRegistered(const char* type, bool registered) = 0;
    // The widget is leaving the tree: nothing may keep pointing at it.
    virtual void ForgetWidget(ILightWidget* widget) = 0;
    virtual ~IInputManager() = default;
};

} // namespace Orrin::GUI
