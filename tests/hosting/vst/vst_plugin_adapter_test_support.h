// Test support of the VST 2 plug-in adapter: adapters made from the test
// bundles through CreateVSTPluginAdapter, and a memory stream that records
// the order in which keys are written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/serialization/mem_data_object.h"
#include "hosting/vst/vst_plugin_adapter.h"
#include "tests/hosting/vst/vst2_test_host.h"

namespace VST2TestPlugin::Testing {

// Notes each key in call order and then hands the write to the base class, so the data can still
// be read back. Object writes are not recorded here.
class CRecordingStream : public Orrin::Serialization::CMemDataObject
{
public:
    bool WriteBool(const char* name, const bool& value) override { return Record(name) && CMemDataObject::WriteBool(name, value); }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Record(name) && CMemDataObject::WriteInt32(name, value);
    }
    bool WriteDouble(const char* name, const double& value) override
    {
        return Record(name) && CMemDataObject::WriteDouble(name, value);
    }
    bool WriteString(const char* name, const char* text) override
    {
        return Record(name) && CMemDataObject::WriteString(name, text);
    }
    bool WriteData(const char* name, const void* data, size_t size) override
    {
        return Record(name) && CMemDataObject::WriteData(name, data, size);
    }

    std::vector<std::string> keys;

private:
    // Returns true so that the && in the callers goes on to the real write. A null name is stored
    // as "(null)", because a std::string cannot be built from a null pointer.
    bool Record(const char* name)
    {
        keys.push_back(name ? name : "(null)");
        return true;
    }
};

class VSTAdapterTest : public ::testing::Test
{
protected:
    using Adapter = Orrin::Audio::VSTHost::CVSTPluginAdapter;

    void SetUp() override { ASSERT_TRUE(m_bundle.IsValid()); }
    // Lets the adapter go while the bundle and its control are still there to receive the closing
    // calls.
    void TearDown() override { m_adapter.reset(); }

    CControl& Control() { return m_bundle.Control(); }

    // A new adapter for the test bundle; the log starts empty afterwards.
    Adapter& Make(int32_t shellPluginID = 0)
    {
        // The old adapter goes first. With the second reset alone, the new instance would be
        // created while the old one was still alive.
        m_adapter.reset();
        m_adapter.reset(Orrin::Audio::VSTHost::CreateVSTPluginAdapter(BundlePath(m_name).c_str(), shellPluginID));
        EXPECT_NE(m_adapter, nullptr);
        Control().clearLog();
        return *m_adapter;
    }

    AEffect* Effect() { return m_adapter->GetPlugin(); }
    // Asks as the plug-in would, through its stored host callback. The float argument is fixed at
    // 0, so opcodes that need a value have to be called another way.
    intptr_t AskHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return Control().callHost(Effect(), opcode, index, value, ptr, 0.0f);
    }
    // Copies the matching calls logged since the last clearLog, in order.
    std::vector<CCall> Dispatched(int32_t opcode)
    {
        std::vector<CCall> calls;
        for (const CCall& call : CallsOf(Control(), CallKind::Dispatcher))
            if (call.opcode == opcode)
                calls.push_back(call);
        return calls;
    }

    // The order of these members matters: the bundle is built from the name, and the adapter,
    // declared last, is destroyed before the bundle.
    const char* m_name = "Gain";
    CTestBundle m_bundle{m_name};
    std::unique_ptr<Adapter> m_adapter;
};

} // namespace VST2TestPlugin::Testing
