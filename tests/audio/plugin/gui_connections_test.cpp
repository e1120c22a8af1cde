/*
 * Checks the record through which a plug-in's GUI reaches the objects and options of the
 * internals. The first tests treat it as plain data: copying, resetting and cutting the format
 * name, with made-up addresses in place of objects. The fixture tests build real internals over a
 * scriptable filter and connect them to host parameters. They then compare each entry with the
 * object it should point to, and run the initializer factory found in the record.
 */
#include "audio/plugin/gui_connections.h"

#include <string>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_internals.h"
#include "datamodel/objects/capture_custom_property.h"
#include "tests/audio/plugin/internals_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::SFilterShape;

// Any address stands for an object: the record never touches what it holds.
template <typename T>
T* Fake(int n)
{
    // Different numbers give different addresses, such as 0x1010 for 1 and 0x1020 for 2, so an
    // entry copied into the wrong place would show. The pointers must never be dereferenced.
    return reinterpret_cast<T*>(static_cast<uintptr_t>(0x1000 + 0x10 * n));
}

// Each option set here differs from its default, for example an undo history of 7 against 128, so
// a value that was not copied cannot pass unnoticed.
CGUIConnections FullRecord()
{
    CGUIConnections record;
    record.productInfo = Fake<const DSP::IConstFilterProductInfo>(1);
    record.latency = Fake<const Core::TIConstValue<int>>(2);
    record.inputParams = Fake<IInputParams>(3);
    record.cpuMeter = Fake<ICpuMeter>(4);
    record.options.cpuMeterEnabled = true;
    record.options.undoHistorySize = 7;
    record.options.presetsSavingEnabled = false;
    record.options.skinOptionsEnabled = false;
    record.options.factoryPresetsSubfolderMode = 0;
    record.SetFormatName("AU");
    return record;
}

TEST(CGUIConnectionsTest, CopyTakesEveryValueAndCopyFromNullResets)
{
    const CGUIConnections full = FullRecord();
    CGUIConnections copy;
    copy.CopyFrom(&full);
    EXPECT_EQ(full.GetProductInfo(), copy.GetProductInfo());
    EXPECT_EQ(full.GetLatency(), copy.GetLatency());
    EXPECT_EQ(full.GetInputParams(), copy.GetInputParams());
    EXPECT_EQ(full.GetCpuMeter(), copy.GetCpuMeter());
    EXPECT_STREQ("AU", copy.GetFormatName());
    EXPECT_EQ(7, copy.GetOptions().undoHistorySize);
    EXPECT_TRUE(copy.GetOptions().cpuMeterEnabled);
    EXPECT_FALSE(copy.GetOptions().presetsSavingEnabled);
    EXPECT_FALSE(copy.GetOptions().skinOptionsEnabled);
    EXPECT_EQ(0, copy.GetOptions().factoryPresetsSubfolderMode);

    // Null is a valid source and puts the record back to its defaults, which are not all zero:
    // undo history 128, subfolder mode 2, preset saving and skin options on.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(nullptr, copy.GetProductInfo());
    EXPECT_EQ(nullptr, copy.GetLatency());
    EXPECT_EQ(nullptr, copy.GetInputParams());
    EXPECT_EQ(nullptr, copy.GetCpuMeter());
    EXPECT_STREQ("", copy.GetFormatName());
    EXPECT_EQ(128, copy.GetOptions().undoHistorySize);
    EXPECT_FALSE(copy.GetOptions().cpuMeterEnabled);
    EXPECT_TRUE(copy.GetOptions().presetsSavingEnabled);
    EXPECT_TRUE(copy.GetOptions().skinOptionsEnabled);
    EXPECT_EQ(2, copy.GetOptions().factoryPresetsSubfolderMode);
}

TEST(CGUIConnectionsTest, NamesAreCutTo255Characters)
{
    // The rows surround the limit: 255 characters are kept whole, and 256 lose their last one.
    const struct
    {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {255, 255}, {256, 255}, {1000, 255}};
    for (const auto& c : cases)
    {
        CGUIConnections source;
        const std::string name(c.length, 'n');
        source.SetFormatName(name.c_str());
        CGUIConnections copy;
        copy.CopyFrom(&source);
        // The length is measured on the copy, so both setting and copying must keep the name
        // terminated.
        EXPECT_EQ(c.kept, std::string(copy.GetFormatName()).size()) << c.length;
    }
    CGUIConnections record;
    // A null name is taken as an empty one.
    record.SetFormatName(nullptr);
    EXPECT_STREQ("", record.GetFormatName());
}

using CInternalsRecordTest = Testing::CInternalsTest;

TEST_F(CInternalsRecordTest, ConnectFillsTheRecordAndOptionalEntriesFollowTheirOptions)
{
    // The optional entries are tried all off and all on, so each one is seen both as null and as
    // filled.
    const struct
    {
        bool cpuMeter;
        bool selectable;
        bool dspState;
    } cases[] = {{false, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        CAudioPluginOptions options;
        options.cpuMeterEnabled = c.cpuMeter;
        options.selectableIOConfiguration = c.selectable;
        SFilterShape shape;
        shape.dspState = c.dspState;
        shape.meterParams = 2;
        // Declared before the internals, so it outlives them within the pass. definitionBase
        // belongs to the fixture and is pointed at a new package each time.
        CPackageInfo package("Maker", "Package", "Component");
        definitionBase.packageInfo = &package;
        auto internals = Make(shape, options);
        // Before Connect only the name, the package and the options are there.
        const CGUIConnections& record = internals->GetGUIConnections();
        EXPECT_EQ(nullptr, record.GetInputParams());
        EXPECT_EQ(nullptr, record.GetPluginModel());
        ASSERT_NE(nullptr, record.GetPackageInfo());
        EXPECT_STREQ("Component", record.GetPackageInfo()->GetComponentName());
        EXPECT_EQ(c.cpuMeter, record.GetOptions().cpuMeterEnabled);

        CInputHostParams inputs(internals->GetInputParamsInfos());
        COutputHostParams outputs(internals->GetOutputParamsInfos());
        internals->Connect(&inputs, &outputs, nullptr, nullptr);
        // The cast gives the address of the meter interface inside the internals, which is what
        // the record holds, and gives both branches a common type.
        EXPECT_EQ(c.cpuMeter ? static_cast<ICpuMeter*>(internals.get()) : nullptr, record.GetCpuMeter());
        EXPECT_EQ(c.selectable ? &internals->GetIOConfiguration() : nullptr, record.GetIOConfigurationValue());
        EXPECT_EQ(c.dspState, record.GetCustomPropertyFactory() != nullptr);
        EXPECT_EQ(&inputs, record.GetInputParams());
        EXPECT_EQ(&outputs, record.GetOutputParams());
        // The two meters of the shape come out as private output parameters, apart from the host's
        // own outputs.
        EXPECT_EQ(2, record.GetPrivateOutputParams()->GetCount());
        EXPECT_EQ(&internals->GetProductInfo(), record.GetProductInfo());
        EXPECT_EQ(&filter->GetProcessInfo(), record.GetProcessInfo());
        EXPECT_EQ(&internals->GetLatency(), record.GetLatency());
        EXPECT_EQ(&internals->GetSampleRate(), record.GetSampleRate());
        EXPECT_EQ(&internals->GetMIDIController(), record.GetMIDIController());
        EXPECT_EQ(static_cast<IConnectNotify*>(internals.get()), record.GetConnectNotify());
        EXPECT_EQ(static_cast<IAudioPluginModel*>(&internals->GetPluginModel()), record.GetPluginModel());
        EXPECT_EQ(&internals->GetHistoryManager(), record.GetHistoryManager());
        EXPECT_NE(nullptr, record.GetTickCommand());
        EXPECT_NE(nullptr, record.GetCustomPropertyInitFactory());
        EXPECT_EQ(nullptr, record.GetEngineControl());
        EXPECT_STREQ("AU", record.GetFormatName());
        // The model keeps a snapshot of the same record.
        EXPECT_EQ(record.GetInputParams(), internals->GetPluginModel().GetConnections().GetInputParams());

        if (c.dspState)
        {
            // The caller owns what the factory creates, hence the unique_ptr.
            std::unique_ptr<DataModel::Objects::CCaptureCustomProperty> state(
                record.GetCustomPropertyFactory()->CreateCustomProperty());
            EXPECT_NE(nullptr, state);
        }
    }
}

TEST_F(CInternalsRecordTest, TheInitFactoryMakesInitializersOverTheProcessingContext)
{
    auto internals = Make();
    // The processing setup is given before Connect, and the initializer still sees it. The -1
    // entries leave the configuration index and both channel counts open.
    internals->SetupProcessing(DSP::FilterSetupData{false, 256, 1, -1, -1, -1, false}, 48000.0);
    DataModel::Objects::ICustomPropertyInitFactory* factory = nullptr;
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    factory = internals->GetGUIConnections().GetCustomPropertyInitFactory();
    ASSERT_NE(nullptr, factory);
    std::unique_ptr<DataModel::Objects::ICustomPropertyInit> init(factory->CreateInit());
    ASSERT_NE(nullptr, init);
    // The initializer is run without a property to work on; null is accepted.
    init->Execute(nullptr);
    const PluginProcessingSetup setup = internals->GetProcessingSetup();
    EXPECT_EQ(48000.0, setup.sampleRate);
    EXPECT_EQ(256, setup.maxBlockSize);
    // No channel counts were passed, so the 2 in and 2 out match the filter's first configuration,
    // Stereo.
    EXPECT_EQ(2, setup.connectedInputs);
    EXPECT_EQ(2, setup.connectedOutputs);
}

} // namespace
} // namespace Orrin::Audio::Plugin
