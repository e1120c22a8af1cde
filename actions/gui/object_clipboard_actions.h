// "CopyObject" and "PasteObject": a model object's value through the system
// clipboard, in the format of the skin's applicative type. The paste action
// keeps its own "<id>.enabled" parameter (when the skin has it) following
// whether the clipboard holds data that fits, checked on the model's timer.
#pragma once

#include "actions/gui/object_data_provider.h"
#include "actions/gui/object_data_receiver.h"
#include "core/command.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine::GUIActions {

class CCopyObjectAction : public CBaseCustomAction
{
public:
    CCopyObjectAction(const char* objectId, const char* applicativeType, const char* context);

    // Replaces the clipboard's content by the object's data.
    void Execute() override;
    // True when the object was found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override { m_provider.ClearObject(); }

    CObjectDataProvider& GetProvider() { return m_provider; }

private:
    CObjectDataProvider m_provider;
    Core::CCharString m_objectId;
};

class CPasteObjectAction : public CBaseCustomAction
{
public:
    // How often the clipboard is looked at.
    static constexpr int kPollMilliseconds = 500;

    CPasteObjectAction(const char* objectId, const char* ownId, const char* applicativeType, const char* context);
    ~CPasteObjectAction() override;

    // Shows an error box when the clipboard's data could not be taken.
    void Execute() override;
    // True when the object and "alive" were found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    CObjectDataReceiver& GetReceiver() { return m_receiver; }

private:
    void Poll();

    CObjectDataReceiver m_receiver;
    Core::CCharString m_objectId;
    Core::CCharString m_ownId;
    DataModel::ICaptureParam* m_enabledParam = nullptr;
    System::ITimerProvider* m_timers = nullptr;
    int32_t m_lastChangeCount = -1;
    Core::TCommand<CPasteObjectAction> m_pollCommand{&CPasteObjectAction::Poll, this};
};

class CCopyObjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CCopyObjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CPasteObjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CPasteObjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::GUIActions
