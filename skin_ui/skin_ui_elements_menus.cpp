// POPUP_MENU, MENU_ITEM, MENU_SEPARATOR and FILE_SELECT_MENU. The elements
// only record what goes where: every entry is added to its menu by a link
// command, in document order, once the whole skin is read, so an entry may
// name an action or parameter declared further down.
#include <memory>
#include <string>

#include "actions/menus/directory_menu_builder.h"
#include "actions/menus/directory_menu_connect_commands.h"
#include "core/containers/named_attribute_functions.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/macos/menu.h"
#include "skin_ui/popup_menu_widget.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::Objects::CAction;

const char* AttributeOrEmpty(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return value != nullptr ? value : "";
}

class CFileMenuBuilderOwner;

// The titled sub-menu of a file menu placed inside another menu. It and the
// builder that fills it go at times of their own (the enclosing menu deletes
// the sub-menu when it is cleared, the model deletes the builder), so each
// tells the other when it goes first.
class CFileSubMenu : public GUI::CMenu
{
public:
    explicit CFileSubMenu(const char* title) : CMenu(title) {}
    ~CFileSubMenu() override;

    CFileMenuBuilderOwner* owner = nullptr;
};

// The builder as the model owns it.
class CFileMenuBuilderOwner : public Core::IDisconnect
{
public:
    CFileMenuBuilderOwner(GUI::IMenu* target, CFileSubMenu* subMenu) : builder(target), m_subMenu(subMenu)
    {
        if (m_subMenu != nullptr)
            m_subMenu->owner = this;
    }
    ~CFileMenuBuilderOwner() override
    {
        if (m_subMenu != nullptr)
            m_subMenu->owner = nullptr;
    }
    void Disconnect() override { builder.Disconnect(); }
    void ForgetSubMenu()
    {
        m_subMenu = nullptr;
        builder.ForgetTargetMenu();
    }

    CDirectoryMenuBuilder builder;

private:
    CFileSubMenu* m_subMenu;
};

CFileSubMenu::~CFileSubMenu()
{
    if (owner != nullptr)
        owner->ForgetSubMenu();
}

} // namespace

// Keeps an entry's check mark on the value of a parameter; owned by the
// model, which disconnects it.
class CMenuItemCheckListener : public Core::ICommand, public Core::IDisconnect
{
public:
    CMenuItemCheckListener(GUI::IMenu* menu, int index) : m_menu(menu), m_index(index) {}
    ~CMenuItemCheckListener() override { Disconnect(); }
    // Follows `param` from now on, and shows its value.
    void Connect(DataModel::IConstCaptureParam* param)
    {
        Disconnect();
        m_param = param;
        if (m_param != nullptr)
            m_param->GetValueChangedEvent().AddListener(&m_listener);
        Execute();
    }
    void Execute() override
    {
        if (m_param == nullptr || m_menu == nullptr)
            return;
        // NaN != 0 would check the entry: NaN counts as 0.
        const double value = m_param->GetValue();
        m_menu->SetItemChecked(m_index, value == value && value != 0.0);
    }
    void Disconnect() override
    {
        if (m_param != nullptr)
            m_param->GetValueChangedEvent().RemoveListener(&m_listener);
        m_param = nullptr;
    }

private:
    DataModel::IConstCaptureParam* m_param = nullptr;
    GUI::IMenu* m_menu;
    int m_index;
    Core::TCommandListener<Core::TCommand<CMenuItemCheckListener>> m_listener{&CMenuItemCheckListener::Execute,
                                                                              this};
};

// One entry of a menu, added when the skin is linked. The sub-menu of an
// item holding other items is the item's own until the parent menu takes it.
// Linked again (what it found came back) the entry stays where it is and
// takes the action and the parameter found now; cut, it does nothing.
class CSkinUIElementsHandler::CMenuItemConnect : public ILinkCommand
{
public:
    CMenuItemConnect(const char* name, const char* actionId, const char* checkedParamId, GUI::IMenu* parentMenu,
                     CMenuItemConnect* parentItem, CSkinModelFactory* factory)
        : m_name(name), m_actionId(actionId), m_checkedParamId(checkedParamId), m_parentMenu(parentMenu),
          m_parentItem(parentItem), m_objects(factory != nullptr ? factory->GetLookUpDictionary() : nullptr),
          m_model(factory != nullptr ? factory->GetModel() : nullptr)
    {
    }
    CMenuItemConnect(const CMenuItemConnect&) = delete;
    CMenuItemConnect& operator=(const CMenuItemConnect&) = delete;
    ~CMenuItemConnect() override
    {
        if (m_subMenuOwned)
            delete m_subMenu;
    }

    bool Execute() override;
    const void* GetLinkTarget() const override { return this; }
    void Unlink() override
    {
        if (m_placedIn != nullptr && !m_actionId.IsEmpty())
            m_placedIn->SetItemAction(m_index, nullptr);
        if (m_checkListener != nullptr)
            m_checkListener->Disconnect();
    }

    void SetSeparator() { m_separator = true; }
    void SetHasSubItems() { m_hasSubItems = true; }
    // Owned until a parent menu takes it, when `owned`.
    void SetSubMenu(GUI::IMenu* menu, bool owned)
    {
        m_subMenu = menu;
        m_subMenuOwned = owned;
    }
    GUI::IMenu* GetSubMenu() const { return m_subMenu; }
    // A link command that must run after the entries nested in the element,
    // handed to the link list at the element's end tag; owned until then.
    void SetEndCommand(Core::TIReturnCommand<bool>* command) { m_endCommand.reset(command); }
    Core::TIReturnCommand<bool>* TakeEndCommand() { return m_endCommand.release(); }

private:
    bool Relink();
    GUI::IMenu* GetParentMenu() const
    {
        return m_parentItem != nullptr ? m_parentItem->GetSubMenu() : m_parentMenu;
    }

    Core::CCharString m_name;
    Core::CCharString m_actionId;
    Core::CCharString m_checkedParamId;
    bool m_separator = false;
    GUI::IMenu* m_parentMenu;
    CMenuItemConnect* m_parentItem;
    // Taken from the factory when made: the entry may link again after it went.
    const IConstAppObjectsDictionary* m_objects;
    ISkinModel* m_model;
    // Where the entry went at the first link, and its index there.
    GUI::IMenu* m_placedIn = nullptr;
    int m_index = -1;
    CMenuItemCheckListener* m_checkListener = nullptr;
    GUI::IMenu* m_subMenu = nullptr;
    bool m_subMenuOwned = false;
    bool m_hasSubItems = false;
    std::unique_ptr<Core::TIReturnCommand<bool>> m_endCommand;
};

bool CSkinUIElementsHandler::CMenuItemConnect::Execute()
{
    if (m_placedIn != nullptr)
        return Relink();
    GUI::IMenu* menu = GetParentMenu();
    if (menu == nullptr)
        return true;
    const IConstAppObjectsDictionary* objects = m_objects;
    bool result = true;
    int index = -1;
    if (m_hasSubItems) {
        if (m_subMenu == nullptr) {
            m_subMenu = new GUI::CMenu(m_name.GetString());
            m_subMenuOwned = true;
        }
        // The parent menu owns the sub-menu from here on.
        index = menu->AddSubMenu(m_subMenu, true);
        m_subMenuOwned = false;
    } else if (!m_actionId.IsEmpty()) {
        auto* action = objects != nullptr ? FindTypedObject<DataModel::Objects::IConstAction>(
                                                *objects, m_actionId.GetString(), true)
                                          : nullptr;
        if (action != nullptr) {
            index = menu->AddAction(action, false, nullptr);
        } else {
            index = menu->AddItem("Action Not Found", nullptr);
            result = false;
        }
    } else if (m_separator) {
        index = menu->AddSeparator();
    } else {
        index = menu->AddItem(m_name.GetString(), nullptr);
    }

    m_placedIn = menu;
    m_index = index;
    if (m_checkedParamId.IsEmpty())
        return result;
    auto* param = objects != nullptr ? FindTypedObject<DataModel::IConstCaptureParam>(
                                           *objects, m_checkedParamId.GetString(), true)
                                     : nullptr;
    if (index == -1 || param == nullptr || m_model == nullptr)
        return false;
    m_checkListener = new CMenuItemCheckListener(menu, index);
    m_model->AddDisconnect(m_checkListener, 1);
    m_checkListener->Connect(param);
    return result;
}

bool CSkinUIElementsHandler::CMenuItemConnect::Relink()
{
    if (m_objects == nullptr || m_index < 0)
        return false;
    if (!m_actionId.IsEmpty())
        m_placedIn->SetItemAction(
            m_index, FindTypedObject<DataModel::Objects::IConstAction>(*m_objects, m_actionId.GetString(), false));
    if (m_checkListener != nullptr)
        m_checkListener->Connect(
            FindTypedObject<DataModel::IConstCaptureParam>(*m_objects, m_checkedParamId.GetString(), false));
    return true;
}

void CSkinUIElementsHandler::ResetMenus()
{
    m_currentPopupMenu = nullptr;
    m_menuItems.clear();
    m_refusedPopupMenus = 0;
}

CPopupMenuWidget* CSkinUIElementsHandler::CreatePopupMenuWidget(const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return nullptr;
    auto* widget = new CPopupMenuWidget();
    m_skinUI->GetSkinModel().AddDisconnect(widget, 1);
    QueueOpenWindow(*widget);
    m_skinUI->AddCaptureObject(&widget->GetCapture());
    const Core::CCharString popup = GetSubObjectName(attributes, "Popup");
    if (!popup.IsEmpty()) {
        auto* action = new CAction(new Core::TCommand<CPopupMenuWidget>(&CPopupMenuWidget::Show, widget), true);
        action->GetWritableInfo().SetName(AttributeOrEmpty(attributes, "name"));
        DataModel::Objects::IConstActionWrapper* registered = action;
        m_skinUI->GetSkinModel().AddAction(popup.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1);
    }
    return widget;
}

void CSkinUIElementsHandler::PublishItemSelectedEvent(GUI::IMenu& menu, const CAttributes& attributes)
{
    const Core::CCharString name = GetSubObjectName(attributes, "item_selected");
    if (name.IsEmpty() || m_skinUI == nullptr)
        return;
    m_skinUI->GetSkinModel().AddDynamicObject(name.GetString(), &menu.GetItemSelectedEventProvider(),
                                              m_modelFactory.GetRequiredObjects(), 0);
}

bool CSkinUIElementsHandler::StartPopupMenu(const CAttributes& attributes)
{
    if (m_currentPopupMenu != nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot instantiate a popup menu within another", 0);
        // Its end tag must leave the outer menu current.
        ++m_refusedPopupMenus;
        return false;
    }
    CPopupMenuWidget* widget = CreatePopupMenuWidget(attributes);
    if (widget == nullptr)
        return true;
    m_currentPopupMenu = &widget->GetMenu();
    PublishItemSelectedEvent(widget->GetMenu(), attributes);
    return true;
}

bool CSkinUIElementsHandler::EndPopupMenu()
{
    if (m_refusedPopupMenus > 0)
        --m_refusedPopupMenus;
    else
        m_currentPopupMenu = nullptr;
    return true;
}

CSkinUIElementsHandler::CMenuItemConnect* CSkinUIElementsHandler::AddMenuItem(const CAttributes& attributes,
                                                                              bool separator)
{
    CMenuItemConnect* top = m_menuItems.empty() ? nullptr : m_menuItems.back();
    if (m_currentPopupMenu == nullptr && top == nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot instantiate a menu item outside of a menu", 0);
        return nullptr;
    }
    if (top != nullptr)
        top->SetHasSubItems();
    auto* item = new CMenuItemConnect(AttributeOrEmpty(attributes, "name"), AttributeOrEmpty(attributes, "action_id"),
                                      AttributeOrEmpty(attributes, "checked_param_id"),
                                      top != nullptr ? nullptr : m_currentPopupMenu, top, &m_modelFactory);
    if (separator)
        item->SetSeparator();
    m_modelFactory.AddLinkCommand(item);
    return item;
}

bool CSkinUIElementsHandler::StartMenuItem(const CAttributes& attributes)
{
    CMenuItemConnect* item = AddMenuItem(attributes, false);
    if (item == nullptr)
        return false;
    m_menuItems.push_back(item);
    return true;
}

bool CSkinUIElementsHandler::EndMenuItem()
{
    if (m_menuItems.empty())
        return true;
    if (Core::TIReturnCommand<bool>* command = m_menuItems.back()->TakeEndCommand())
        m_modelFactory.AddLinkCommand(command);
    m_menuItems.pop_back();
    return true;
}

bool CSkinUIElementsHandler::StartMenuSeparator(const CAttributes& attributes)
{
    return AddMenuItem(attributes, true) != nullptr;
}

bool CSkinUIElementsHandler::StartFileSelectMenu(const CAttributes& attributes)
{
    // Rescans the folders when the skin is linked.
    class BuilderRefreshWrap : public Core::TIReturnCommand<bool>
    {
    public:
        explicit BuilderRefreshWrap(CDirectoryMenuBuilder& builder) : m_builder(builder) {}
        bool Execute() override
        {
            m_builder.Rebuild();
            return true;
        }

    private:
        CDirectoryMenuBuilder& m_builder;
    };
    // Without the scan at link time the fixed entries still show.
    class CReplayFixedEntries : public Core::TIReturnCommand<bool>
    {
    public:
        CReplayFixedEntries(CDirectoryMenuBuilder& builder, GUI::IMenu* target) : m_builder(builder), m_target(target)
        {
        }
        bool Execute() override
        {
            m_builder.GetRecorder().ReplayInto(m_target);
            return true;
        }

    private:
        CDirectoryMenuBuilder& m_builder;
        GUI::IMenu* m_target;
    };

    if (m_skinUI == nullptr) {
        // Nothing would own the builder; the end tag still has its entry to
        // pop, and the nested entries a parent that adds them nowhere.
        auto* holder = new CMenuItemConnect("", "", "", nullptr, nullptr, &m_modelFactory);
        m_modelFactory.AddLinkCommand(holder);
        m_menuItems.push_back(holder);
        return true;
    }
    ISkinModel& model = m_skinUI->GetSkinModel();
    CMenuItemConnect* top = m_menuItems.empty() ? nullptr : m_menuItems.back();
    GUI::IMenu* target = nullptr;
    CFileSubMenu* subMenu = nullptr;
    if (top != nullptr || m_currentPopupMenu != nullptr) {
        if (top != nullptr)
            top->SetHasSubItems();
        auto* item = new CMenuItemConnect(AttributeOrEmpty(attributes, "name"), "",
                                          AttributeOrEmpty(attributes, "checked_param_id"), m_currentPopupMenu, top,
                                          &m_modelFactory);
        item->SetHasSubItems();
        subMenu = new CFileSubMenu(AttributeOrEmpty(attributes, "name"));
        // The item owns the sub-menu until its parent menu takes it.
        item->SetSubMenu(subMenu, true);
        m_modelFactory.AddLinkCommand(item);
        target = subMenu;
    } else {
        target = &CreatePopupMenuWidget(attributes)->GetMenu();
    }

    auto* owner = new CFileMenuBuilderOwner(target, subMenu);
    CDirectoryMenuBuilder& builder = owner->builder;
    builder.ReadAttributes(attributes);
    builder.SetShowSubItemsBefore(Containers::AttributeEquals(attributes, "show_subitems_before", "true"));
    model.AddDisconnect(owner, 1);
    for (Core::TIReturnCommand<bool>* command :
         NewDirectoryMenuConnectCommands(m_modelFactory.GetLookUpDictionary(), &builder, attributes))
        m_modelFactory.AddLinkCommand(command);

    const Core::CCharString refresh = GetSubObjectName(attributes, "Refresh");
    if (!refresh.IsEmpty()) {
        auto* action = new CAction(new Core::TCommand<CDirectoryMenuBuilder>(&CDirectoryMenuBuilder::Rebuild, &builder),
                                   true);
        action->GetWritableInfo().SetName("Refresh");
        DataModel::Objects::IConstActionWrapper* registered = action;
        model.AddAction(refresh.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1);
    }
    const Core::CCharString selection = GetSubObjectName(attributes, "selected_file_index");
    if (!selection.IsEmpty()) {
        auto* param = new DataModel::Objects::CCaptureParam();
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName("Selection");
        info.SetType(DataModel::Objects::kParamTypeInteger);
        info.SetMin(-1.0);
        info.SetMax(-1.0);
        info.SetDefault(-1.0);
        param->SetValue(-1.0);
        builder.ConnectSelectionParam(param);
        model.AddParam(selection.GetString(), param, m_modelFactory.GetRequiredObjects(), 1);
    }
    PublishItemSelectedEvent(*target, attributes);

    // Entries nested in the element are recorded, and copied into the
    // target at each rebuild.
    auto* holder = new CMenuItemConnect("", "", "", nullptr, nullptr, &m_modelFactory);
    holder->SetHasSubItems();
    holder->SetSubMenu(&builder.GetRecorder(), false);
    m_modelFactory.AddLinkCommand(holder);
    m_menuItems.push_back(holder);

    // The scan runs after the nested entries were recorded, so the first
    // menu holds them too: the end tag hands it to the link list.
    if (!Containers::IsAttributeFalse(attributes, "scan_on_load"))
        holder->SetEndCommand(new BuilderRefreshWrap(builder));
    else
        holder->SetEndCommand(new CReplayFixedEntries(builder, target));
    return true;
}

} // namespace Orrin::AppEngine
