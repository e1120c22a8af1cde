// One parameter of a hosted VST 2 plug-in as a model value. The value is the
// plug-in's own normalized float, read and written straight through
// getParameter and setParameter; the adapter keeps no copy.
//
// Changes and edit gestures from either side take one path to listeners:
// the model side loops its change, begin and end through the host callback
// as audioMasterAutomate, audioMasterBeginEdit and audioMasterEndEdit, and
// the host callback turns those, and the plug-in's own, into
// OnPluginAutomate, OnPluginBeginEdit and OnPluginEndEdit, which raise the
// events. Without a host callback no event is raised for model-side changes.
//
// Threads: the plug-in reports automation on whatever thread it runs, often
// its audio thread, and the model sets values from the main thread: the
// three events are locked providers and the gesture flag is atomic. The text
// operations call the plug-in on the caller's thread.
#pragma once

#include <atomic>

#include "core/events/mt_event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "hosting/vst/vst_param_info_adapter.h"
#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

class CVSTHostParamAdapter : public virtual DataModel::ICaptureParam
{
public:
    // No plug-in yet: the collection sets each item up after making it.
    CVSTHostParamAdapter();
    CVSTHostParamAdapter(const CVSTHostParamAdapter&) = delete;
    CVSTHostParamAdapter& operator=(const CVSTHostParamAdapter&) = delete;
    ~CVSTHostParamAdapter() override = default;

    // Adapts parameter `index` of `plugin` (not owned): reads name and unit
    // (Update) and the plug-in's label.
    void Setup(int index, AEffect* plugin, audioMasterCallback hostCallback);

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // getParameter, widened.
    double GetValue() const override;
    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const CVSTParamInfoAdapter& GetInfoAdapter() const { return m_info; }
    // The plug-in's display text and label, or the value as a percentage.
    char* GetValueAsText() const override;
    // The plug-in reads the text when it can; otherwise a number is taken as
    // a percentage, clamped to 0-100.
    void SetValueFromText(const char* text) override;
    // Held to 0-1; nothing happens when the plug-in already has the value as
    // a float (a NaN counts as equal). Otherwise setParameter, then the
    // change goes round through the host callback.
    void SetValue(double value) override;

    // Nothing when a gesture is open (Begin) or none is (End); otherwise the
    // flag changes and the gesture goes round through the host callback.
    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_capturing.load(std::memory_order_acquire); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }

    // Switches the vendor text extensions; a change re-reads the info.
    void SetUseCockosExtensions(bool use);

    // From the host callback; none of them calls into the plug-in.
    void OnPluginAutomate();
    void OnPluginBeginEdit();
    void OnPluginEndEdit();

    int GetIndex() const { return m_index; }
    AEffect* GetPlugin() const { return m_plugin; }
    // The plug-in's label of the parameter, read once by Setup.
    const char* GetLabel() const { return m_label.GetString(); }

private:
    int32_t m_index = 0;
    AEffect* m_plugin = nullptr;
    mutable System::CMTEventProvider m_valueChangedEvent;
    mutable System::CMTEventProvider m_beginCaptureEvent;
    mutable System::CMTEventProvider m_endCaptureEvent;
    std::atomic<bool> m_capturing{false};
    audioMasterCallback m_hostCallback = nullptr;
    CVSTParamInfoAdapter m_info;
    Core::CCharString m_label;
};

} // namespace Orrin::Audio::VSTHost
