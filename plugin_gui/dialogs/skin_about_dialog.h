// An About box that is itself a skin: a panel whose only content is a skin
// widget loaded from a given file. The skin receives the product's name,
// version, copyright and comment as the variables "SOFTWARE_NAME",
// "SOFTWARE_VERSION", "SOFTWARE_COPYRIGHT" and "SOFTWARE_COMMENT" (empty when
// missing) and an action "CloseWindow" that closes the panel once the event
// that ran it has been handled. The panel's content follows the skin's size.
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/values/product_info.h"
#include "gui/macos/window.h"
#include "gui/widget_events_target.h"
#include "skin_ui/gui_skin_widget.h"

namespace Orrin::AppEngine {

class CGUISkinAboutDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    CGUISkinAboutDialog(const char* skinPath, double zoom);
    ~CGUISkinAboutDialog() override;
    CGUISkinAboutDialog(const CGUISkinAboutDialog&) = delete;
    CGUISkinAboutDialog& operator=(const CGUISkinAboutDialog&) = delete;

    void SetProductInfo(const DataModel::Objects::IConstProductInfo& info) { m_product.Assign(info); }
    // A variable of the skin the panel will load (set before the product's).
    void SetVariable(const char* name, const char* value);

    // A titled, closable utility panel without miniaturize and zoom buttons.
    bool DoCreateForNativeParent(id parent) override { return CreateDialogPanel(parent); }
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // Loads the skin into the panel: true when it loaded and its view exists.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    // Until the panel is closed.
    void RunModal() { ShowModal(); }
    // The panel's content takes the skin widget's size.
    void FitContentToSkin();

    CGUISkinWidget& GetSkinWidget() { return m_skinWidget; }

private:
    class CCloseCommand;
    void DestroyWindow();

    Core::CCharString m_skinPath;
    double m_zoom;
    DataModel::Objects::CProductInfo m_product;
    std::vector<std::pair<std::string, std::string>> m_variables;
    CGUISkinWidget m_skinWidget;
    bool m_destroying = false;
    Core::TCommandListener<Core::TCommand<CGUISkinAboutDialog>> m_fitCommand{&CGUISkinAboutDialog::FitContentToSkin,
                                                                            this};
};

} // namespace Orrin::AppEngine
