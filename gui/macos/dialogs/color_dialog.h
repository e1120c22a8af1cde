// The standard colour dialog over the platform's colour panel. The panel
// reports continuously: the callback hears every colour the user picks while
// the panel is open, and the final colour once more after it closed, even
// when nothing changed. The panel is application-modal, so the parent is not
// used here, and there is no cancel: ShowModal always answers true.
#pragma once

#include "core/color.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {
class IWidgetBase;
}

namespace Orrin::GUI::Dialogs {

class IColorDialogCallback
{
public:
    virtual void OnColorChange(const Core::CColor& color) = 0;
    virtual ~IColorDialogCallback() = default;
};

class CColorDialog
{
public:
    // The names of the run-time observer class (before the module suffix)
    // and of its two instance variables.
    static constexpr const char* kObserverClassName = "CColorDialog_CColorDialogCallback";
    static constexpr const char* kCallbackIvar = "m_CColorDialogCallback_callback";
    static constexpr const char* kColorPanelIvar = "m_CColorDialogCallback_colorPanel";

    CColorDialog() = default;
    virtual ~CColorDialog() = default;

    // Copied; null means none, and the panel starts with its own colour.
    void SetInitialColor(const Core::CColor* color);
    bool ShowModal(IWidgetBase* parent, IColorDialogCallback& callback);

    // Made and registered on first use, once per loaded module.
    static Class GetObserverClass();

private:
    Core::CColor m_initialColor;
    bool m_hasInitialColor = false;
};

} // namespace Orrin::GUI::Dialogs
