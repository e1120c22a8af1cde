/*
 * Carries a model object's value to the system clipboard and back. The copy action hands its
 * object to a provider when connected and lets it write on Execute; the paste action does the same
 * with a receiver. While connected, the paste action also polls the clipboard through a timer
 * command, which has to be removed before the action goes away.
 */
#include "actions/gui/object_clipboard_actions.h"

#include <string>

#include "core/system/message_box.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/macos/clipboard.h"

namespace Orrin::AppEngine::GUIActions {

CCopyObjectAction::CCopyObjectAction(const char* objectId, const char* applicativeType, const char* context)
    : m_provider(applicativeType, context), m_objectId(objectId)
{
}

bool CCopyObjectAction::Connect(IAppModelConnect& model)
{
    Runtime::IDynamicObject* object = FindTypedObject<Runtime::IDynamicObject>(model, m_objectId, m_log);
    if (object)
        m_provider.SetObject(object);
    return object != nullptr;
}

void CCopyObjectAction::Execute()
{
    System::IClipboard& clipboard = System::CClipboard::GetInstance();
    clipboard.Clear();
    m_provider.SaveDataForType(clipboard, nullptr);
}

CPasteObjectAction::CPasteObjectAction(const char* objectId, const char* ownId, const char* applicativeType,
                                       const char* context)
    : m_receiver(applicativeType, context), m_objectId(objectId), m_ownId(ownId)
{
}

CPasteObjectAction::~CPasteObjectAction()
{
    // A model that was never disconnected must not keep polling a dead action.
    if (m_enabledParam && m_timers)
        m_timers->RemoveTimer(&m_pollCommand, false);
}

bool CPasteObjectAction::Connect(IAppModelConnect& model)
{
    // Drops the timer and pointers of an earlier connect; otherwise a second Connect would
    // register the poll command twice.
    Disconnect();
    Runtime::IDynamicObject* object = FindTypedObject<Runtime::IDynamicObject>(model, m_objectId, m_log);
    if (object)
        m_receiver.SetObject(object);
    DataModel::ICaptureParam* alive = FindTypedObject<DataModel::ICaptureParam>(model, "alive", m_log, "object");
    m_receiver.SetAliveParam(alive);
    m_timers = model.GetTimerProvider();
    const std::string enabledId = std::string(m_ownId.GetString()) + ".enabled";
    // Looked up without a log because a skin need not have this parameter; without it no timer is
    // started.
    m_enabledParam = FindTypedObject<DataModel::ICaptureParam>(model, enabledId.c_str(), nullptr);
    if (m_enabledParam && m_timers)
    {
        m_timers->AddTimer(kPollMilliseconds, &m_pollCommand);
        // Sets the parameter at once rather than leaving it stale for the first 500 ms.
        Poll();
    }
    return object && alive;
}

void CPasteObjectAction::Disconnect()
{
    // The timer goes while both pointers are still set, since they tell whether one was added.
    if (m_enabledParam && m_timers)
        m_timers->RemoveTimer(&m_pollCommand, false);
    m_receiver.ClearObject();
    m_enabledParam = nullptr;
    m_timers = nullptr;
    // Makes the first Poll of the next Connect look at the clipboard even if its content has not
    // changed since.
    m_lastChangeCount = -1;
}

void CPasteObjectAction::Poll()
{
    if (!m_enabledParam)
        return;
    System::IClipboard& clipboard = System::CClipboard::GetInstance();
    const int32_t changeCount = clipboard.GetChangeCount();
    // The receiver is asked only after a change: with counts 7, 7 and 8 on three ticks, the second
    // returns here.
    if (changeCount == m_lastChangeCount)
        return;
    m_lastChangeCount = changeCount;
    // A capture already running was begun elsewhere and must not be ended here.
    const bool wasCapturing = m_enabledParam->IsCapturing();
    m_enabledParam->BeginCapture();
    m_enabledParam->SetValue(m_receiver.CanLoadData(clipboard) ? 1.0 : 0.0);
    if (!wasCapturing)
        m_enabledParam->EndCapture();
}

void CPasteObjectAction::Execute()
{
    if (!m_receiver.LoadData(System::CClipboard::GetInstance()))
        GUI::ShowErrorMessageBox(nullptr, "Could not paste data from clipboard.", "Paste Error");
}

ICustomAction* CCopyObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    return new CCopyObjectAction(attributes.GetValue("object_id"), attributes.GetValue("applicative_type"),
                                 attributes.GetValue("copy_context"));
}

ICustomAction* CPasteObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    return new CPasteObjectAction(attributes.GetValue("object_id"), attributes.GetValue("id"),
                                  attributes.GetValue("applicative_type"), attributes.GetValue("paste_context"));
}

} // namespace Orrin::AppEngine::GUIActions
