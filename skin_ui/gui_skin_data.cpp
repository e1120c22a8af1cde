/*
 * Keeps the widgets, cells, commands, shared objects and font files of one skin and takes them
 * down in a fixed order. The Add methods only record or connect; Clear runs the close actions,
 * then Disconnect, then lets the entries go. Disconnect can also be called by itself, and the
 * Clear that follows copes with what it already emptied. Whether the skin is open depends on its
 * own flag and on its parents', and captures are counted so that nested ones are announced once.
 */
#include "skin_ui/gui_skin_data.h"

#include <algorithm>

#include "graphics/default_fonts.h"
#include "gui/layout/layout_cell.h"
#include "gui/light_widget.h"
#include "gui/widget.h"

namespace Orrin::AppEngine {

namespace {

ISkinModel* ModelOf(ISkinUI* parent)
{
    return parent != nullptr ? &parent->GetSkinModel() : nullptr;
}

} // namespace

// With a parent, the timer, invoker and property factory arguments are ignored and those of the
// parent's model are used; the log is the argument in both cases.
CGUISkinData::CGUISkinData(System::ITimerProvider* timerProvider, System::IThreadInvoker* invoker, ISkinUI* parent,
                           DataModel::Objects::ICustomPropertyInitFactory* propertyValueFactory,
                           Core::IMessageLog* log)
    : m_model(parent != nullptr ? ModelOf(parent)->GetTimerProvider() : timerProvider,
              parent != nullptr ? ModelOf(parent)->GetThreadInvoker() : invoker,
              parent != nullptr ? ModelOf(parent)->GetPropertyValueFactory() : propertyValueFactory, log),
      m_parent(parent)
{
    if (m_parent != nullptr) {
        m_parent->GetOpenEvents().AddListener(&m_parentOpenRelay);
        m_parent->AddCloseListener(&m_parentClosed);
        m_invoker = m_parent->GetThreadInvoker();
    }
}

CGUISkinData::~CGUISkinData()
{
    // The relays come off before Clear, so that the parent no longer calls into an object that is
    // being taken down.
    if (m_parent != nullptr) {
        m_parent->GetOpenEvents().RemoveListener(&m_parentOpenRelay);
        m_parent->RemoveCloseListener(&m_parentClosed);
    }
    Clear();
}

void CGUISkinData::BeginCapture()
{
    // Only the outermost capture is announced: two begins and two ends give one begin event, at
    // count 1, and one end event, back at 0.
    if (++m_captureCount == 1)
        m_beginCaptureEvents.Notify();
}

void CGUISkinData::EndCapture()
{
    // An end without a begin is dropped. Counted, it would leave -1, and the next begin would
    // reach 0 instead of 1 and go unannounced.
    if (m_captureCount <= 0)
        return;
    if (--m_captureCount == 0)
        m_endCaptureEvents.Notify();
}

void CGUISkinData::AddFontFile(const char* path)
{
    if (path != nullptr)
        m_fontFiles.emplace_back(path);
}

void CGUISkinData::AddCloseCommand(Core::ICommand* command)
{
    if (command != nullptr)
        m_closeCommands.emplace_back(command);
}

void CGUISkinData::AddNativeWidget(GUI::IWidget* widget)
{
    if (widget != nullptr)
        m_nativeWidgets.emplace_back(widget);
}

void CGUISkinData::AddLightWidget(GUI::ILightWidget* widget)
{
    if (widget != nullptr)
        m_lightWidgets.emplace_back(widget);
}

void CGUISkinData::AddTopLevelCell(Layout::ILayoutCell* cell)
{
    if (cell != nullptr)
        m_topLevelCells.emplace_back(cell);
}

void CGUISkinData::AddSharedObject(ISharedSkinObject* object)
{
    if (object == nullptr)
        return;
    // One reference per entry: an object added twice is held twice, and Clear releases it as
    // often.
    object->AddRef();
    m_sharedObjects.push_back(object);
}

void CGUISkinData::AddDisconnectCommand(Core::ICommand* command)
{
    if (command != nullptr)
        m_disconnectCommands.emplace_back(command);
}

void CGUISkinData::AddCaptureObject(Core::IConstCapture* object)
{
    ConnectBeginCapture(object);
    ConnectEndCapture(object);
}

namespace {

// Each entry is added once. Children leave in the order they came (a
// collection takes its items out first to last): the search stops at the
// front, where a scan of the whole list for each made taking n of them
// quadratic.
template <typename T>
void EraseFirst(std::vector<T*>& entries, T* entry)
{
    const auto found = std::find(entries.begin(), entries.end(), entry);
    if (found != entries.end())
        entries.erase(found);
}

} // namespace

void CGUISkinData::RemoveCaptureObject(Core::IConstCapture* object)
{
    if (object == nullptr)
        return;
    EraseFirst(m_captureObjects, object);
    object->GetBeginCaptureEvent().RemoveListener(&m_captureBegin);
    object->GetEndCaptureEvent().RemoveListener(&m_captureEnd);
}

void CGUISkinData::ConnectBeginCapture(Core::IConstCapture* object)
{
    if (object == nullptr)
        return;
    // Disconnect walks this list to take both capture listeners off, so the object must be removed
    // from it before it is deleted.
    m_captureObjects.push_back(object);
    object->GetBeginCaptureEvent().AddListener(&m_captureBegin);
}

void CGUISkinData::ConnectEndCapture(Core::IConstCapture* object)
{
    if (object != nullptr)
        object->GetEndCaptureEvent().AddListener(&m_captureEnd);
}

// Moves this skin's open list from one parent list to another. With null there is no parent list
// left to wait for, so an enabled list opens what it holds at once.
void CGUISkinData::SetParentOpenList(ISkinWidgetOpenList* list)
{
    if (m_parentOpenList != nullptr && m_parentOpenList != list)
        m_parentOpenList->RemoveChildList(&m_openList);
    if (list != nullptr) {
        // Done even when the parent list is the same, so a repeated call takes over its current
        // enabled state without adding the child twice.
        m_openList.SetEnabled(list->IsEnabled());
        if (m_parentOpenList != list) {
            m_parentOpenList = list;
            list->AddChildList(&m_openList);
        }
        return;
    }
    m_parentOpenList = nullptr;
    if (m_openList.IsEnabled())
        m_openList.OpenAll();
}

void CGUISkinData::AddCloseListener(Core::ICommand* command)
{
    if (command != nullptr)
        m_closeListeners.push_back(command);
}

void CGUISkinData::RemoveCloseListener(Core::ICommand* command)
{
    EraseFirst(m_closeListeners, command);
}

bool CGUISkinData::IsOpen() const
{
    // Asks up the whole chain: one closed ancestor makes this skin closed, whatever its own flag
    // says.
    return m_open && (m_parent == nullptr || m_parent->IsOpen());
}

template <typename Change>
void CGUISkinData::ChangeOpenState(Change change)
{
    // Compares the state as seen from outside, not the flag: setting m_open under a closed parent
    // gives false before and after, so no event goes out until the parent opens.
    const bool wasOpen = IsOpen();
    change();
    if (IsOpen() != wasOpen)
        m_openEvents.Notify();
}

void CGUISkinData::SetOpen(bool open)
{
    ChangeOpenState([&] { m_open = open; });
}

void CGUISkinData::OnParentOpenChanged()
{
    // With the own flag off, the skin was closed before and after the parent's change, so there is
    // nothing to tell.
    if (m_open)
        m_openEvents.Notify();
}

// The close commands run before the native widgets are destroyed, and the close listeners hear of
// it after that. The lists are kept, so a second call would run it all again.
void CGUISkinData::RunCloseActions()
{
    // By index: a command may register more.
    for (size_t i = 0; i < m_closeCommands.size(); ++i)
        m_closeCommands[i]->Execute();
    for (size_t i = 0; i < m_nativeWidgets.size(); ++i)
        m_nativeWidgets[i]->Destroy();
    for (size_t i = 0; i < m_closeListeners.size(); ++i)
        m_closeListeners[i]->Execute();
}

void CGUISkinData::Disconnect()
{
    for (Core::IConstCapture* object : m_captureObjects) {
        object->GetBeginCaptureEvent().RemoveListener(&m_captureBegin);
        object->GetEndCaptureEvent().RemoveListener(&m_captureEnd);
    }
    m_captureObjects.clear();

    if (m_parentOpenList != nullptr) {
        m_parentOpenList->RemoveChildList(&m_openList);
        m_parentOpenList = nullptr;
    }
    m_openList.Clear();

    m_model.Disconnect();
    // Listeners are told only if the skin still counted as open; a second Disconnect raises no
    // event here.
    ChangeOpenState([&] { m_open = false; });

    if (!m_topLevelCells.empty()) {
        for (auto it = m_topLevelCells.rbegin(); it != m_topLevelCells.rend(); ++it)
            (*it)->EnableLayout(false, false);
        // Read before the cells are removed, while the first one still has its parent. Only this
        // parent is held, so cells standing in another one are removed without a hold.
        auto* parent = dynamic_cast<Layout::IGroupLayoutCell*>(m_topLevelCells.front()->GetParent());
        // A parent already off (a collection taking many items out at once)
        // stays so. Only the parent's own switch: switching every cell it
        // holds walked the row once for each item that left, and a load
        // whose row held 2,000 prototypes walked it 2,000 times.
        const bool parentEnabled = parent != nullptr && parent->IsLayoutEnabled();
        if (parentEnabled)
            parent->HoldLayout(true, false);
        for (auto& cell : m_topLevelCells)
            cell->RemoveFromParent();
        if (parentEnabled)
            parent->HoldLayout(false, true);
    }

    // The widgets only leave their containers here and stay in the list until Clear; one without a
    // container is passed over.
    for (auto& widget : m_lightWidgets)
        if (GUI::ILightWidget* container = widget->GetContainer())
            container->RemoveChild(widget.get());

    // Taken first: a command may register another, which then waits for the
    // next disconnection.
    std::vector<std::unique_ptr<Core::ICommand>> commands;
    // The swap also makes each command run once: the Disconnect inside a later Clear finds only
    // those registered since.
    commands.swap(m_disconnectCommands);
    for (auto& command : commands)
        command->Execute();
}

// The close actions come first, while the model, cells and widgets are still connected. The close
// listeners are not dropped, so they hear the next Clear too.
void CGUISkinData::Clear()
{
    RunCloseActions();
    Disconnect();
    m_model.Clear();
    m_topLevelCells.clear();
    std::vector<ISharedSkinObject*> shared;
    // Emptied before the first Release, so that a call back into this object finds no entry that
    // is being released.
    shared.swap(m_sharedObjects);
    for (ISharedSkinObject* object : shared)
        object->Release();
    // A close command added after the close actions ran, by a disconnect command for example, is
    // dropped here without running.
    m_closeCommands.clear();
    m_nativeWidgets.clear();
    m_lightWidgets.clear();
    // Font files go last, after the widget lists that may have used their fonts; a path added
    // twice is released twice.
    for (const std::string& path : m_fontFiles)
        Graphics::ReleaseFontFile(path.c_str());
    m_fontFiles.clear();
}

} // namespace Orrin::AppEngine
