// Test support of the VST 2 host: a test plug-in bundle loaded as a host
// loads it, instances made by its entry with a host callback of the tests,
// and readers of the plug-in's call log.
//
// The host callback finds the adapters under test through the instance's
// resvd1 and routes the opcodes the adapters rely on: audioMasterAutomate,
// audioMasterSizeWindow, audioMasterCanDo, audioMasterBeginEdit and
// audioMasterEndEdit, and to a processor under test audioMasterGetTime,
// audioMasterProcessEvents, audioMasterGetSampleRate, audioMasterGetBlockSize
// and audioMasterGetCurrentProcessLevel; every other opcode answers 0
// (audioMasterVersion 2400).
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/notify.h"
#include "core/system/dynamic_library.h"
#include "hosting/vst/vst_audio_processor.h"
#include "hosting/vst/vst_editor_adapter.h"
#include "hosting/vst/vst_host_params_adapter.h"
#include "tests/hosting/plugins/vst2_test_plugin_control.h"

namespace VST2TestPlugin::Testing {

inline std::string BundlePath(const char* name)
{
    return std::string(ORRIN_VST2_TEST_PLUGINS) + "/" + name + ".vst";
}

// A bundle reference of the test's own, which keeps the module and its
// control block resident however many instances come and go.
class CTestBundle
{
public:
    explicit CTestBundle(const char* name = "Gain")
        : m_bundle(Orrin::System::LoadBundle(BundlePath(name).c_str()))
    {
        if (!m_bundle)
            return;
        m_entry = reinterpret_cast<VSTPluginMainProc>(Orrin::System::GetBundleFunction(m_bundle, "VSTPluginMain"));
        auto control =
            reinterpret_cast<ControlProc>(Orrin::System::GetBundleFunction(m_bundle, "VST2TestPluginControl"));
        m_control = control ? control() : nullptr;
        if (m_control)
            m_control->reset();
    }
    ~CTestBundle()
    {
        // LoadBundle hands out two references.
        Orrin::System::ReleaseBundle(m_bundle);
        Orrin::System::ReleaseBundle(m_bundle);
    }
    CTestBundle(const CTestBundle&) = delete;
    CTestBundle& operator=(const CTestBundle&) = delete;

    bool IsValid() const { return m_bundle && m_entry && m_control; }
    CFBundleRef Get() const { return m_bundle; }
    VSTPluginMainProc Entry() const { return m_entry; }
    CControl& Control() const { return *m_control; }

private:
    CFBundleRef m_bundle;
    VSTPluginMainProc m_entry = nullptr;
    CControl* m_control = nullptr;
};

// What the test host callback reaches through an instance's resvd1.
struct CTestHost
{
    Orrin::Audio::VSTHost::CVSTHostParamsAdapter* params = nullptr;
    Orrin::Audio::VSTHost::CVSTEditorAdapter* editor = nullptr;
    Orrin::Audio::VSTHost::CVSTAudioProcessor* processor = nullptr;
    // Every opcode the callback received, in order; the plug-in may call
    // from several threads.
    std::vector<int32_t> calls;
    std::mutex callsLock;
};

inline intptr_t TestHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    auto* host = effect ? reinterpret_cast<CTestHost*>(effect->resvd1) : nullptr;
    if (host)
    {
        const std::lock_guard<std::mutex> guard(host->callsLock);
        host->calls.push_back(opcode);
    }
    auto* params = host ? host->params : nullptr;
    auto* editor = host ? host->editor : nullptr;
    auto* processor = host ? host->processor : nullptr;
    const bool isParam = params && index >= 0 && index < params->GetCount();
    switch (opcode)
    {
    case audioMasterAutomate:
        if (isParam)
            params->GetAdapter(index).OnPluginAutomate();
        return 0;
    case audioMasterVersion:
        return 2400;
    case audioMasterSizeWindow:
        if (editor)
        {
            editor->SetPluginResizes(true);
            const auto height = static_cast<int>(std::clamp<intptr_t>(value, INT_MIN, INT_MAX));
            editor->SetSize(Orrin::Core::C2DSize(index, height));
        }
        return 1;
    case audioMasterCanDo:
    {
        if (!ptr)
            return 0;
        const std::string text = static_cast<const char*>(ptr);
        if (text == "sizeWindow")
        {
            if (editor)
                editor->SetPluginResizes(true);
            return 1;
        }
        for (const char* known : {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "receiveVstEvents",
                                  "shellCategory", "sendVstTimeInfo"})
            if (text == known)
                return 1;
        return 0;
    }
    case audioMasterGetTime:
        if (!processor)
            return 0;
        processor->SetSendsTimeInfo();
        return reinterpret_cast<intptr_t>(processor->GetTimeInfo());
    case audioMasterProcessEvents:
        return processor && processor->ReceivePluginEvents(static_cast<const VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterGetSampleRate:
        return processor ? static_cast<intptr_t>(static_cast<float>(processor->GetSampleRate())) : 44100;
    case audioMasterGetBlockSize:
        return processor ? processor->GetBlockSize() : 512;
    case audioMasterGetCurrentProcessLevel:
        return processor ? processor->GetProcessLevel() : 0;
    case audioMasterBeginEdit:
        if (isParam)
            params->GetAdapter(index).OnPluginBeginEdit();
        return 0;
    case audioMasterEndEdit:
        if (isParam)
            params->GetAdapter(index).OnPluginEndEdit();
        return 0;
    default:
        return 0;
    }
}

// One instance made by the bundle's entry with the test host callback, with
// the test host in its resvd1; closed (effClose) at the end.
class CTestInstance
{
public:
    explicit CTestInstance(const CTestBundle& bundle) : m_effect(bundle.Entry()(&TestHostCallback))
    {
        if (m_effect)
            m_effect->resvd1 = reinterpret_cast<intptr_t>(&m_host);
    }
    ~CTestInstance() { Close(); }
    CTestInstance(const CTestInstance&) = delete;
    CTestInstance& operator=(const CTestInstance&) = delete;

    void Close()
    {
        if (m_effect)
            m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f);
        m_effect = nullptr;
    }

    AEffect* Get() const { return m_effect; }
    CTestHost& Host() { return m_host; }

private:
    CTestHost m_host;
    AEffect* m_effect;
};

// The logged calls of one kind, in order.
inline std::vector<CCall> CallsOf(const CControl& control, CallKind kind)
{
    std::vector<CCall> calls;
    for (int i = 0; i < std::min(control.logCount, kMaxLogEntries); ++i)
        if (control.log[i].kind == kind)
            calls.push_back(control.log[i]);
    return calls;
}

// The opcodes of the logged dispatcher calls, in order.
inline std::vector<int32_t> DispatcherOpcodes(const CControl& control)
{
    std::vector<int32_t> opcodes;
    for (const CCall& call : CallsOf(control, CallKind::Dispatcher))
        opcodes.push_back(call.opcode);
    return opcodes;
}

// Counts the notifications of the providers it listens to, and removes
// itself from them when it goes.
class CNotifyCounter : public Orrin::Core::INotify
{
public:
    CNotifyCounter() = default;
    explicit CNotifyCounter(Orrin::Core::IEventProvider& provider) { Listen(provider); }
    ~CNotifyCounter() override
    {
        for (Orrin::Core::IEventProvider* provider : m_providers)
            provider->RemoveListener(this);
    }
    CNotifyCounter(const CNotifyCounter&) = delete;
    CNotifyCounter& operator=(const CNotifyCounter&) = delete;

    void Listen(Orrin::Core::IEventProvider& provider)
    {
        provider.AddListener(this);
        m_providers.push_back(&provider);
    }
    void Notify() override { ++count; }

    int count = 0;

private:
    std::vector<Orrin::Core::IEventProvider*> m_providers;
};

} // namespace VST2TestPlugin::Testing
