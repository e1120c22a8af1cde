// Test support for the hosting actions: a model of named objects with an
// invoker the test pumps, the skin widget as a model object, and a hosted
// plug-in with named parameters hosted by a built-in value.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/events/event_provider.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/app_model_connect.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/mt_capture_objects.h"
#include "gui/widget.h"
#include "hosting/builtin_plugin_property_value.h"
#include "tests/hosting/fake_hosted_plugin.h"

namespace Orrin::Audio::PluginHost::ActionTesting {

// Runs posted commands only when the test pumps it; its thread is the one
// that made it.
class CPumpedInvoker : public System::IThreadInvoker
{
public:
    ~CPumpedInvoker() override
    {
        for (auto& [command, owned] : m_queue)
            if (owned)
                delete command;
    }
    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        command->Execute();
        if (deleteIt)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.emplace_back(command, deleteIt);
        return true;
    }
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_owner; }
    int Pump()
    {
        int count = 0;
        for (;;)
        {
            std::vector<std::pair<Core::ICommand*, bool>> queue;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                queue.swap(m_queue);
            }
            if (queue.empty())
                return count;
            for (auto& [command, owned] : queue)
            {
                command->Execute();
                if (owned)
                    delete command;
                ++count;
            }
        }
    }
    size_t Pending()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queue.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<Core::ICommand*, bool>> m_queue;
    std::thread::id m_owner = std::this_thread::get_id();
};

class CFakeModel : public AppEngine::IAppModelConnect
{
public:
    Runtime::IDynamicObject* FindObject(const char* identifier) override
    {
        auto found = objects.find(identifier ? identifier : "");
        return found == objects.end() ? nullptr : found->second.get();
    }
    System::IThreadInvoker* GetThreadInvoker() override { return withInvoker ? &invoker : nullptr; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

    std::map<std::string, std::unique_ptr<Runtime::IDynamicObject>> objects;
    CPumpedInvoker invoker;
    bool withInvoker = true;
};

// The skin widget as the model publishes it.
class CWidgetObject : public Runtime::IDynamicObject
{
public:
    explicit CWidgetObject(GUI::IWidget* widget) : m_widget(widget) {}
    const void* GetConstMember(const char* name) const override
    {
        return std::strcmp(name, Runtime::GetInterfaceGUID<GUI::IWidget>()) == 0 ? m_widget : nullptr;
    }
    void* GetMember(const char* name) override { return const_cast<void*>(GetConstMember(name)); }

private:
    GUI::IWidget* m_widget;
};

template <typename I, typename T>
class COwningVector : public Containers::IVector<I>
{
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    const I& GetItem(int index) const override { return *items[static_cast<size_t>(index)]; }
    I& GetItem(int index) override { return *items[static_cast<size_t>(index)]; }
    std::vector<std::unique_ptr<T>> items;
};

// A hosted plug-in with parameters "P0", "P1"... over [0, 1], safe to move
// on any thread as a hosted plug-in's are.
class CParamsPlugin : public Testing::CFakePlugin
{
public:
    CParamsPlugin(const char* name, int paramCount, bool* deleted = nullptr) : CFakePlugin(2, 2, deleted, name)
    {
        for (int i = 0; i < paramCount; ++i)
        {
            params.items.push_back(std::make_unique<DataModel::Objects::CMTCaptureParam>(nullptr));
            auto& info = params.items.back()->GetWritableInfo();
            info.SetName(("P" + std::to_string(i)).c_str());
            info.SetMin(0.0);
            info.SetMax(1.0);
        }
        processor.params = &params;
    }
    DataModel::Objects::CMTCaptureParam& Param(int i) { return *params.items[static_cast<size_t>(i)]; }

    COwningVector<DataModel::ICaptureParam, DataModel::Objects::CMTCaptureParam> params;
};

// An editor that opens in any view.
class CTestEditor : public Plugin::IPluginEditor
{
public:
    Core::C2DSize GetSize() const override { return {200, 100}; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
    bool Open(void*) override { return true; }
    void Close() override {}
    bool SetZoomFactor(double) override { return false; }
    void Idle() override {}

private:
    Core::CEventProvider m_sizeChanged;
};

// The same with an editor.
class CEditorPlugin : public CParamsPlugin
{
public:
    using CParamsPlugin::CParamsPlugin;
    Plugin::IPluginEditor* GetEditor() override { return &editor; }
    CTestEditor editor;
};

// A built-in value holding `plugin` (owned by the value's holder from here).
inline CBuiltInPluginPropertyValue HostingValue(Audio::Plugin::IAudioPlugin* plugin, const char* id = "test")
{
    CBuiltInPluginPropertyValue value;
    value.SetPluginInstance(plugin, id);
    return value;
}

} // namespace Orrin::Audio::PluginHost::ActionTesting
