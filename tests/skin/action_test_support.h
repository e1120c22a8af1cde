// Test support for actions and triggers: a factory-made action that records
// what it was given, its factory, a counting GUI gesture state, and a
// recorder of the "open" commands run.
#pragma once

#include <string>
#include <vector>

#include "core/events/event_provider.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/custom_action_factory.h"
#include "platform/coreservices/open_command.h"

namespace Orrin::AppEngine::Testing {

struct SFakeActionRecord
{
    int creates = 0;
    int runs = 0;
    int connects = 0;
    int disconnects = 0;
    bool hadLogWhileConnecting = false;
    bool foundTarget = false;
};

// Looks up "target_id" when it connects; with "async" its runs end when the
// test fires its end event.
class CFakeAction : public CBaseCustomAction
{
public:
    CFakeAction(SFakeActionRecord& record, std::string target, bool async)
        : m_record(record), m_target(std::move(target)), m_async(async)
    {
    }
    void Execute() override { ++m_record.runs; }
    bool Connect(IAppModelConnect& model) override
    {
        ++m_record.connects;
        m_record.hadLogWhileConnecting = m_log != nullptr;
        m_record.foundTarget = !m_target.empty() && model.FindObject(m_target.c_str()) != nullptr;
        if (!m_record.foundTarget && m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "fake: target not found", 0);
        return m_record.foundTarget;
    }
    void Disconnect() override { ++m_record.disconnects; }
    Core::IEventProvider* GetEndEventProvider() override { return m_async ? &endEvent : nullptr; }

    Core::CEventProvider endEvent;

private:
    SFakeActionRecord& m_record;
    std::string m_target;
    bool m_async;
};

// Makes no action when the element has "refuse".
class CFakeActionFactory : public CBaseCustomActionFactory
{
public:
    explicit CFakeActionFactory(SFakeActionRecord& record) : m_record(record) {}
    ICustomActionFactory* Clone() const override { return new CFakeActionFactory(m_record); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        if (attributes.GetValue("refuse") != nullptr)
            return nullptr;
        ++m_record.creates;
        const char* target = attributes.GetValue("target_id");
        last = new CFakeAction(m_record, target != nullptr ? target : "", attributes.GetValue("async") != nullptr);
        return last;
    }

    CFakeAction* last = nullptr;

private:
    SFakeActionRecord& m_record;
};

// The GUI's gesture state: nested gestures counted.
class CCountingCapture : public Core::ICapture
{
public:
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_begin; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_end; }
    bool IsCapturing() const override { return depth > 0; }
    void BeginCapture() override { ++depth; }
    void EndCapture() override { --depth; }

    int depth = 0;

private:
    mutable Core::CEventProvider m_begin;
    mutable Core::CEventProvider m_end;
};

// Made before a model fixture, so that the model's objects never outlive
// what they report to.
struct SActionTestState
{
    SFakeActionRecord record;
    CCountingCapture capture;
};

// Collects the argument vectors of the "open" commands while it lives; they
// answer `status`.
class COpenCommandRecorder
{
public:
    explicit COpenCommandRecorder(int status = 0) : m_status(status)
    {
        StandIn::CoreServices::SetOpenCommandRecorder(&Record, this);
    }
    ~COpenCommandRecorder() { StandIn::CoreServices::SetOpenCommandRecorder(nullptr, nullptr); }
    COpenCommandRecorder(const COpenCommandRecorder&) = delete;
    COpenCommandRecorder& operator=(const COpenCommandRecorder&) = delete;

    std::vector<std::vector<std::string>> commands;

private:
    static int Record(const std::vector<std::string>& arguments, void* context)
    {
        auto* self = static_cast<COpenCommandRecorder*>(context);
        self->commands.push_back(arguments);
        return self->m_status;
    }

    int m_status;
};

} // namespace Orrin::AppEngine::Testing
