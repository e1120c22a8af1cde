// Test support for the dialog and transfer actions: the application kit
// stand-in (answers queued by the test), a skin model that knows the GUI
// action types through the library's installed creators, a "Count" action
// type that writes to a journal, and watchers that write the edit gestures
// and value changes of parameters to the same journal.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file_functions.h"
#include "core/system/message_box.h"
#include "skin/built_in_gui_action_creators.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::GUIActions::Testing {

using Journal = std::vector<std::string>;
using Strings = std::vector<std::string>;

// Adapts a callable to the listener interface, so that a lambda can be attached to an event
// provider.
class CJournalNotify : public Core::INotify
{
public:
    explicit CJournalNotify(std::function<void()> function) : m_function(std::move(function)) {}
    void Notify() override { m_function(); }

private:
    std::function<void()> m_function;
};

class CCountAction : public CBaseCustomAction
{
public:
    CCountAction(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void Execute() override { m_journal.push_back(m_name); }
    bool Connect(IAppModelConnect&) override { return true; }
    void Disconnect() override {}

private:
    // Held by reference, so the journal must outlive the action. GUIActionsTest declares its
    // journal ahead of the model, which makes the journal the later of the two to be destroyed.
    Journal& m_journal;
    std::string m_name;
};

class CCountActionFactory : public CBaseCustomActionFactory
{
public:
    explicit CCountActionFactory(Journal& journal) : m_journal(journal) {}
    // The clone writes to the same journal, so entries from actions of either factory end up in
    // one sequence.
    ICustomActionFactory* Clone() const override { return new CCountActionFactory(m_journal); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        const char* name = attributes.GetValue("id");
        // A missing id attribute becomes an empty name, because a std::string must not be built
        // from a null pointer.
        return new CCountAction(m_journal, name ? name : "");
    }

private:
    Journal& m_journal;
};

class GUIActionsTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Message boxes are recorded outside the fixture, so those left by an earlier test are
        // discarded here before they can be counted in this one.
        GUI::TakeRecordedMessageBoxes();
        model = std::make_unique<AppEngine::Testing::CModelElementsFixture>();
        for (const char* type : kBuiltInGUIActionTypes)
            if (BuiltInGUIActionCreator creator = GetBuiltInGUIActionCreator(type))
                model->factory.AddCustomActionFactory(type, creator(), true);
        // Added before a test can call Parse, so a body may use type='Count'; running such an
        // action journals its id.
        model->factory.AddCustomActionFactory("Count", new CCountActionFactory(journal), true);
    }
    void TearDown() override
    {
        // The watchers must go before the model. Each one detaches itself from an event provider
        // that belongs to a model object, and that pointer would dangle once the model is gone.
        watchers.clear();
        model.reset();
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }

    // A failed build shows its messages.
    bool Parse(const std::string& body)
    {
        const bool built = model->Parse(body);
        for (const std::string& error : built ? Strings() : Errors())
            std::fprintf(stderr, "%s\n", error.c_str());
        return built;
    }
    void Run(const char* id)
    {
        auto* action = model->Find<DataModel::Objects::IConstAction>(id);
        // A failed ASSERT here leaves Run but not the calling test, which goes on with its next
        // statement.
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
    }
    DataModel::ICaptureParam& Param(const char* id) { return model->Param(id); }
    double Value(const char* id) { return model->Value(id); }
    DataModel::ICaptureString& String(const char* id)
    {
        auto* string = model->Find<DataModel::ICaptureString>(id);
        EXPECT_NE(string, nullptr) << id;
        return *string;
    }
    std::string Text(const char* id) { return String(id).GetValue(); }
    std::vector<std::string> Errors() const { return model->Errors(); }

    // Writes "<id> begin", "<id>=<value>" and "<id> end" to the journal.
    void Watch(const char* id)
    {
        DataModel::ICaptureParam& param = Param(id);
        const std::string name(id);
        Add(param.GetBeginCaptureEvent(), [this, name] { journal.push_back(name + " begin"); });
        Add(param.GetEndCaptureEvent(), [this, name] { journal.push_back(name + " end"); });
        // The parameter is captured by reference and read when the event fires, so the entry shows
        // the value after the change.
        Add(param.GetValueChangedEvent(), [this, name, &param] {
            char buffer[64];
            // %g drops trailing zeros: 1.0 is journaled as "gain=1" and 0.5 as "gain=0.5".
            // Expected entries must be spelled that way.
            std::snprintf(buffer, sizeof buffer, "%s=%g", name.c_str(), param.GetValue());
            journal.push_back(buffer);
        });
    }
    void WatchString(const char* id)
    {
        DataModel::ICaptureString& string = String(id);
        const std::string name(id);
        Add(string.GetValueChangedEvent(),
            [this, name, &string] { journal.push_back(name + "=" + std::string(string.GetValue())); });
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = model->folder.Path() + "/" + name;
        System::CreateDirectoryRecursive(path.c_str());
        return path;
    }

    Journal journal;
    std::unique_ptr<AppEngine::Testing::CModelElementsFixture> model;

private:
    struct SWatcher
    {
        Core::IEventProvider* provider;
        std::unique_ptr<CJournalNotify> notify;
        ~SWatcher()
        {
            // Without a listener nothing was attached, so there is nothing to detach.
            if (notify)
                provider->RemoveListener(notify.get());
        }
    };
    void Add(Core::IEventProvider& provider, std::function<void()> function)
    {
        auto watcher = std::make_unique<SWatcher>();
        watcher->provider = &provider;
        watcher->notify = std::make_unique<CJournalNotify>(std::move(function));
        // The provider gets the listener's raw address. It stays valid while the vector grows,
        // because the listener lives on the heap and only the owning pointers move.
        provider.AttachListener(watcher->notify.get());
        watchers.push_back(std::move(watcher));
    }

    std::vector<std::unique_ptr<SWatcher>> watchers;
};

} // namespace Orrin::AppEngine::GUIActions::Testing
