#include "plugin_gui/dialogs/skin_about_dialog.h"

#include "datamodel/objects/action.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"

namespace Orrin::AppEngine {

using GUI::Private::Selector;

// The skin's "CloseWindow": never closes from inside the skin's own handler
// (the button that ran it would be destroyed under it); the window's invoker
// runs the closing later and drops it when the dialog goes first.
class CGUISkinAboutDialog::CCloseCommand : public Core::ICommand
{
public:
    explicit CCloseCommand(CGUISkinAboutDialog& dialog) : m_dialog(dialog) {}
    void Execute() override
    {
        m_dialog.GetThreadInvoker().InvokeAsync(
            new Core::TCommand<CGUISkinAboutDialog>(&CGUISkinAboutDialog::DestroyWindow, &m_dialog), true);
    }

private:
    CGUISkinAboutDialog& m_dialog;
};

CGUISkinAboutDialog::CGUISkinAboutDialog(const char* skinPath, double zoom)
    : CWidgetEventsTarget(CWindow::GetEventsHandler()), m_skinPath(skinPath), m_zoom(zoom)
{
    m_skinWidget.GetSizeChangedEventProvider().AddListener(&m_fitCommand);
}

CGUISkinAboutDialog::~CGUISkinAboutDialog()
{
    m_skinWidget.GetSizeChangedEventProvider().RemoveListener(&m_fitCommand);
    // The native window and the skin's view go before the skin widget.
    DestroyWindow();
}

void CGUISkinAboutDialog::SetVariable(const char* name, const char* value)
{
    m_variables.emplace_back(name ? name : "", value ? value : "");
}

bool CGUISkinAboutDialog::OnCreate(const GUI::IWindowCreateEvent& event)
{
    SetCloseOnEscape(true);
    if (!CWidgetEventsTarget::OnCreate(event))
        return false;
    Core::CCharString title("About ");
    title.Append(m_product.GetName());
    SetTitle(title.GetString());
    id window = GetNativeHandle();
    id contentView = window ? objc_msgSend<id>(window, Selector("contentView")) : nil;
    if (!contentView)
        return false;

    m_skinWidget.UnloadSkin();
    CSkinModelFactory& factory = m_skinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    for (const auto& [name, value] : m_variables)
        factory.SetVariable(name.c_str(), value.c_str());
    auto text = [](const char* value) { return value ? value : ""; };
    factory.SetVariable("SOFTWARE_NAME", text(m_product.GetName()));
    factory.SetVariable("SOFTWARE_VERSION", text(m_product.GetVersion()));
    factory.SetVariable("SOFTWARE_COPYRIGHT", text(m_product.GetCopyright()));
    factory.SetVariable("SOFTWARE_COMMENT", text(m_product.GetDescription()));

    m_skinWidget.GetSkinData().GetSkinModel().AddAction(
        "CloseWindow", static_cast<DataModel::Objects::IConstActionWrapper*>(
                           new DataModel::Objects::CAction(new CCloseCommand(*this), true)),
        nullptr, 1);
    if (!m_skinWidget.LoadSkinFile(m_skinPath.GetString(), m_zoom))
        return false;
    // The skin's view is placed from the top of a content area that has the
    // skin's size already.
    FitContentToSkin();
    if (!m_skinWidget.CreateInNativeView(contentView))
        return false;
    FitContentToSkin();
    return true;
}

void CGUISkinAboutDialog::FitContentToSkin()
{
    id window = GetNativeHandle();
    if (!window || !objc_msgSend<id>(window, Selector("contentView")))
        return;
    GUI::SetNativeWindowContentSize(window, m_skinWidget.GetSize());
    // Positions count from the top: a taller content area moves the skin's
    // view back to its top-left corner.
    m_skinWidget.SetPosition(Core::C2DPoint(0, 0));
}

void CGUISkinAboutDialog::DestroyWindow()
{
    // The window's invoker runs what it still holds while the window goes,
    // so a second posted close arrives inside the first.
    if (!GetNativeHandle() || m_destroying)
        return;
    m_destroying = true;
    Close();
    m_destroying = false;
}

} // namespace Orrin::AppEngine
