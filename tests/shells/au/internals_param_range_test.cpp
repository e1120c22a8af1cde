// Values outside a parameter's range, arriving from a state, a preset file,
// MIDI or the host, as the instance's own parameter adapters take them: the
// adapters and the filter see them held to the range, a NaN changes nothing.
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "audio/midi/midi_messages.h"
#include "core/containers/named_attributes.h"
#include "core/serialization/xml_data_object.h"
#include "shells/au/au_params_adapter.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/scoped_temp_directory.h"

namespace {

using namespace Orrin::Audio::Plugin;
using OrrinExt::AUPlugin::BuildParamAdapters;
using OrrinExt::AUPlugin::CAUParamAdapter;
using OrrinExt::AUPlugin::CAUParamsAdapter;
using OrrinExt::AUPlugin::CConstAUParamsAdapter;
using OrrinExt::AUPlugin::PassHostValueToAdapter;

// Lies inside the range and differs from both ends, so a value left alone can't be mistaken for
// one held to 0 or 10.
constexpr double kUnchanged = 4.0;
const double kInf = std::numeric_limits<double>::infinity();

// Filter parameter 0 has the range 0 to 10; it is host parameter 1.
class InternalsParamRangeTest : public Testing::CInternalsTest
{
protected:
    void SetUp() override
    {
        // The folders are set before the instance is made. The user folder is the one the preset
        // file test writes to.
        settings.GetPaths().SetPresetFolders(temp.MakeDirectory("factory").c_str(),
                                             temp.MakeDirectory("user").c_str());
        Testing::SFilterShape shape;
        shape.inputParams = 1;
        internals = Make(shape);
        const int n = internals->GetInputParamsInfos().GetCount();
        BuildParamAdapters(inputs, nullptr, kAudioUnitScope_Global, 0, internals->GetInputParamsInfos(),
                           internals->GetMIDIController().GetInputCCSettings(), 0);
        // The output adapters take host parameter IDs from n upwards, directly after the inputs,
        // so the two sets never share an ID.
        BuildParamAdapters(outputs, nullptr, kAudioUnitScope_Global, 0, internals->GetOutputParamsInfos(),
                           internals->GetMIDIController().GetOutputCCSettings(),
                           static_cast<AudioUnitParameterID>(n));
        internals->Connect(&inputs, &outputs, nullptr, nullptr);
        internals->SetupProcessing(Setup(64), 44100.0);
        Block();
    }
    // Drops the instance while the fixture's members still exist, as Connect gave it pointers to
    // the adapters.
    void TearDown() override { internals.reset(); }

    CAUParamAdapter& Adapter() { return inputs.GetAdapter(1); }

    // The value filter parameter 0 has after the next block.
    double Block(const double* const* hostValues = nullptr)
    {
        // Runs the calls of one block in their order, with the property changes applied after the
        // block and before EndProcessing.
        internals->BeginProcessing();
        // A null result means no input changed. Then `seen` keeps the value of an earlier block,
        // which is still the one the filter has.
        if (const auto* changes = internals->UpdateInputs(64, hostValues))
            seen = changes->GetNext().GetParamsValues().GetValue(0);
        internals->AfterBlock(64);
        internals->ApplyPropertyChanges();
        internals->EndProcessing(64);
        return seen;
    }

    void Start()
    {
        // Puts adapter and filter back to 4 before each case, so that "unchanged" has a known
        // meaning and no case inherits the value of the last.
        Adapter().SetValue(kUnchanged);
        ASSERT_EQ(Block(), kUnchanged);
    }

    // The instance's state in `context` with host parameter 1 stored as `value`.
    std::string StateWith(const char* value, const char* context)
    {
        Orrin::Containers::CNamedAttributes attributes;
        // With a null context the attribute is left out altogether, as the plain state test wants
        // it.
        if (context)
            attributes.SetValue("ApplicativeContext", context);
        Orrin::Serialization::CXmlDataObject document("Preset");
        document.SetContext(&attributes);
        EXPECT_TRUE(internals->Serialize(document));
        char* text = nullptr;
        EXPECT_TRUE(document.SaveToString(text));
        // Copied first, because the buffer from SaveToString belongs to the caller and is freed
        // with delete[] on the next line.
        const std::string saved = text ? text : "";
        delete[] text;
        // Swaps the text between the quotes, so a case such as 1e300 or nan reaches the loader
        // exactly as written.
        const std::string changed =
            std::regex_replace(saved, std::regex("p1=\"[^\"]*\""), std::string("p1=\"") + value + "\"");
        // Fails if the saved text has no p1 attribute; otherwise the test would load an unmodified
        // state and prove nothing about the range.
        EXPECT_NE(changed, saved) << saved;
        return changed;
    }

    void LoadState(const std::string& text)
    {
        Orrin::Serialization::CXmlDataObject document("Preset");
        ASSERT_TRUE(document.LoadFromString(text.c_str()));
        EXPECT_TRUE(internals->DeSerialize(document));
    }

    Orrin::Testing::CScopedTempDirectory temp;
    CAUParamsAdapter inputs;
    CConstAUParamsAdapter outputs;
    std::unique_ptr<CAudioPluginInternalsBase> internals;
    // Lies below the range, so reading before any change has arrived shows up as a wrong value.
    double seen = -1.0;
};

// One stored text and the value both the adapter and the filter must show after loading it.
struct StoredCase
{
    const char* text;
    double held;
};
// Shared by the state and the preset file tests. Finite and infinite values beyond the range stop
// at its nearer end, nan keeps the 4 set by Start, and 2.5 passes through as it is.
const StoredCase kStoredCases[] = {
    {"1e300", 10.0}, {"-7", 0.0}, {"inf", 10.0}, {"-inf", 0.0}, {"nan", kUnchanged}, {"2.5", 2.5},
};

TEST_F(InternalsParamRangeTest, AStateHoldsItsValuesToTheRange)
{
    for (const StoredCase& c : kStoredCases)
    {
        SCOPED_TRACE(c.text);
        Start();
        // The state is saved from the instance right after Start, so the replaced parameter is its
        // only difference from the current one.
        LoadState(StateWith(c.text, nullptr));
        EXPECT_EQ(Adapter().GetValue(), c.held);
        // The adapter alone is not enough: the block shows that the filter received the held value
        // too.
        EXPECT_EQ(Block(), c.held);
    }
}

TEST_F(InternalsParamRangeTest, APresetFileHoldsItsValuesToTheRange)
{
    const std::string path = temp / "user/Stored.preset";
    for (const StoredCase& c : kStoredCases)
    {
        SCOPED_TRACE(c.text);
        Start();
        // Each case overwrites the same file, this time with a context stored in the attributes.
        temp.WriteFile("user/Stored.preset", StateWith(c.text, "Preset"));
        ASSERT_TRUE(internals->LoadPresetFile(path.c_str(), nullptr));
        EXPECT_EQ(Adapter().GetValue(), c.held);
        EXPECT_EQ(Block(), c.held);
    }
}

// A CC setting whose min and max reach beyond the range maps the ends of the
// controller, and the host's ends, outside it.
TEST_F(InternalsParamRangeTest, MIDIAndTheHostThroughAWiderMappingStayInTheRange)
{
    IMIDICCSetting& setting = internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    setting.SetMidiEnabled(true);
    setting.SetNumber(7);
    // The mapping spans -50 to 50 while the parameter allows 0 to 10, so most controller positions
    // land outside the range.
    setting.SetMin(-50.0);
    setting.SetMax(50.0);

    // 127 maps to 50 and is held to 10, and 0 maps to -50 and is held to 0. 70 maps to about 5.12,
    // which is inside the range and must come through unclamped.
    const struct
    {
        int controller;
        double held;
    } midi[] = {{127, 10.0}, {0, 0.0}, {70, -50.0 + 100.0 * 70 / 127}};
    for (const auto& c : midi)
    {
        SCOPED_TRACE(c.controller);
        Start();
        Orrin::Audio::MIDI::CMIDIEvent event;
        Orrin::Audio::MIDI::SetMessageType(event, Orrin::Audio::MIDI::kControlChange);
        Orrin::Audio::MIDI::SetChannel(event, 1);
        // Must match the number given to the setting above, or the message would not address this
        // parameter.
        Orrin::Audio::MIDI::SetControlNumber(event, 7);
        Orrin::Audio::MIDI::SetControlValue(event, c.controller);
        MIDICCMessageValues values{};
        ASSERT_TRUE(internals->HandleMIDIInput(event, values));
        EXPECT_NEAR(Adapter().GetValue(), c.held, 1e-9);
        EXPECT_NEAR(Block(), c.held, 1e-9);
    }

    // Normalized values go through the same mapping: 0.52 gives -50 + 52 = 2. NaN must not reach
    // the parameter, which stays at 4.
    const struct
    {
        float normalized;
        double held;
    } host[] = {{1.0f, 10.0}, {0.0f, 0.0}, {std::nanf(""), kUnchanged}, {0.52f, 2.0}};
    for (const auto& c : host)
    {
        SCOPED_TRACE(c.normalized);
        Start();
        PassHostValueToAdapter(inputs, outputs, kAudioUnitScope_Global, 1, c.normalized);
        // Wider than the MIDI tolerance, because 0.52f is not exact and the span of 100 magnifies
        // its error.
        EXPECT_NEAR(Adapter().GetValue(), c.held, 1e-5);
        EXPECT_NEAR(Block(), c.held, 1e-5);
    }
}

// What the plug-in's own side sets, and values a shell hands the block
// directly, are held the same way.
TEST_F(InternalsParamRangeTest, DirectValuesStayInTheRange)
{
    const struct
    {
        double value;
        double held;
    } cases[] = {{1e300, 10.0}, {-7.0, 0.0}, {kInf, 10.0}, {-kInf, 0.0}, {std::nan(""), kUnchanged}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        Start();
        Adapter().SetValue(c.value);
        EXPECT_EQ(Adapter().GetValue(), c.held);
        EXPECT_EQ(Block(), c.held);

        // Starts over, since the first half has already moved the parameter; without this the
        // second path could pass on a leftover value.
        Start();
        // One pointer per filter parameter, and this filter has one. The values go to the block
        // without passing through the adapter, so only the block's result is checked.
        const double* hostValues[] = {&c.value};
        EXPECT_EQ(Block(hostValues), c.held);
    }
}

} // namespace
