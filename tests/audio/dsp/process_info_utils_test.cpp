/*
 * Checks the helpers that store a process information, read it back, count its busses and pick a
 * configuration from it. Writing is observed in two ways: CKeyRecorder notes the order of keys and
 * can make one fail, and CXmlDataObject gives real text that ReadProcessInfo can load again. A
 * stored information has either a single form, holding the main configuration, or a list form,
 * holding the configurations and a default index. The remaining tests cover lookups, where the
 * main configuration stands in for a missing list or a bad index, and FindBestIOConfiguration,
 * which ranks by channels first and busses second.
 */
#include "audio/dsp/process_info_utils.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serialization/xml_data_object.h"

namespace Orrin::Audio::DSP::ProcessInfoUtils {
namespace {

using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;

// Records every key written as a path ("pi/configs/config0/name"); a write to
// the key named `failing` fails.
class CKeyRecorder : public Serialization::IWriteDataStream
{
public:
    // The key list is shared by reference with the nested recorders, so one flat list keeps the
    // order across the levels, and it must outlive them.
    CKeyRecorder(std::vector<std::string>& keys, std::string prefix = "", std::string failing = "")
        : m_keys(keys), m_prefix(std::move(prefix)), m_failing(std::move(failing))
    {
    }

    bool WriteBool(const char* name, const bool&) override { return Record(name); }
    bool WriteInt32(const char* name, const int32_t&) override { return Record(name); }
    bool WriteInt64(const char* name, const int64_t&) override { return Record(name); }
    bool WriteFloat(const char* name, const float&) override { return Record(name); }
    bool WriteDouble(const char* name, const double&) override { return Record(name); }
    bool WriteString(const char* name, const char*) override { return Record(name); }
    bool WriteData(const char* name, const void*, size_t) override { return Record(name); }
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        const bool recorded = Record(name);
        CKeyRecorder nested(m_keys, m_prefix + name + "/", m_failing);
        // Serialize runs first, so the members are written even when the key of the object itself
        // failed.
        return object.Serialize(nested) && recorded;
    }
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

private:
    bool Record(const char* name)
    {
        // The key is noted before the verdict, so a failing write still shows up in the list. The
        // comparison is with the bare name, without the prefix, and therefore hits that key at
        // every depth.
        m_keys.push_back(m_prefix + name);
        return m_failing != name;
    }

    std::vector<std::string>& m_keys;
    std::string m_prefix;
    std::string m_failing;
};

std::string Busses(const Containers::IVector<IBusInfo>& busses)
{
    std::string text = "[";
    for (int i = 0; i < busses.GetCount(); ++i)
    {
        const IBusInfo& bus = busses.GetItem(i);
        text += (i ? ", " : "") + std::string(bus.GetName()) + " " + std::to_string(bus.GetFirstChannel()) + "+" +
                std::to_string(bus.GetChannelsCount());
    }
    return text + "]";
}

std::string Describe(const IIOConfiguration& configuration)
{
    return std::string(configuration.GetName()) + ": " + std::to_string(configuration.GetInputs().GetCount()) + "/" +
           std::to_string(configuration.GetOutputs().GetCount()) + " " + Busses(configuration.GetInputBusses()) +
           " / " + Busses(configuration.GetOutputBusses());
}

void SetBusses(CBusInfos& busses, std::initializer_list<int32_t> counts)
{
    busses.Resize(static_cast<int>(counts.size()));
    int i = 0;
    for (const int32_t count : counts)
    {
        busses.GetVector()[i] = CBusInfo(("b" + std::to_string(i)).c_str(), 0, count);
        ++i;
    }
    CIOConfiguration::LayOutBusses(busses);
}

std::string SaveToString(const CXmlDataObject& document)
{
    char* text = nullptr;
    EXPECT_TRUE(document.SaveToString(text));
    // SaveToString hands the array over to the caller, and the unique_ptr frees it with delete[].
    const std::unique_ptr<char[]> owned(text);
    const std::string saved = text ? text : "";
    // Without the XML declaration.
    return saved.substr(saved.find("<root"));
}

TEST(WriteProcessInfo, WritesTheSingleFormWithoutConfigurations)
{
    CProcessInfo info(2, 1);
    std::vector<std::string> keys;
    CKeyRecorder recorder(keys);
    EXPECT_TRUE(WriteProcessInfo(recorder, "pi", info));
    // Each bus list stores its count ahead of its busses, and a bus stores a name and a channel
    // count but no first channel.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "pi", "pi/name", "pi/inputs", "pi/outputs", "pi/input_busses", "pi/input_busses/count",
                        "pi/input_busses/bus0", "pi/input_busses/bus0/name", "pi/input_busses/bus0/channels",
                        "pi/output_busses", "pi/output_busses/count", "pi/output_busses/bus0",
                        "pi/output_busses/bus0/name", "pi/output_busses/bus0/channels"}));
}

TEST(WriteProcessInfo, WritesTheListFormWithConfigurations)
{
    // With 0 inputs the input bus list is written as a count alone, with no bus0 below it.
    const CIOConfiguration configurations[] = {CIOConfiguration(0, 1, "Mono")};
    const CProcessInfo info(1, configurations, 0);
    std::vector<std::string> keys;
    CKeyRecorder recorder(keys);
    EXPECT_TRUE(WriteProcessInfo(recorder, "pi", info));
    // The name and counts of the main configuration are absent here, as the list form stores only
    // the configurations and, after them, the default index.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "pi", "pi/configs", "pi/configs/count", "pi/configs/config0", "pi/configs/config0/name",
                        "pi/configs/config0/inputs", "pi/configs/config0/outputs", "pi/configs/config0/input_busses",
                        "pi/configs/config0/input_busses/count", "pi/configs/config0/output_busses",
                        "pi/configs/config0/output_busses/count", "pi/configs/config0/output_busses/bus0",
                        "pi/configs/config0/output_busses/bus0/name",
                        "pi/configs/config0/output_busses/bus0/channels", "pi/default_config"}));

    // A failed write fails the whole but stops nothing.
    std::vector<std::string> partialKeys;
    // The keys called name lie several levels below pi, so the failure has to travel up through
    // the nested writes to reach the result.
    CKeyRecorder failing(partialKeys, "", "name");
    EXPECT_FALSE(WriteProcessInfo(failing, "pi", info));
    EXPECT_EQ(partialKeys, keys);
}

TEST(ProcessInfoFormat, BussesReadBackWithTheirFirstChannels)
{
    CIOConfiguration split(6, 2, "Split");
    // Two unequal busses make a wrong first channel visible: b1 must come back at 2 though the
    // text holds only the counts 2 and 4.
    SetBusses(split.GetInputBusses(), {2, 4});
    const CIOConfiguration configurations[] = {CIOConfiguration(2, 2, "Stereo"), split};
    const CProcessInfo written(2, configurations, 1);

    CXmlDataObject document("root");
    ASSERT_TRUE(WriteProcessInfo(document, "pi", written));
    EXPECT_EQ(SaveToString(document).find("first"), std::string::npos) << "first channels are not stored";

    CProcessInfo read;
    ASSERT_TRUE(ReadProcessInfo(document, "pi", read));
    EXPECT_EQ(read.GetDefaultIOConfigurationIndex(), 1);
    ASSERT_EQ(read.GetIOConfigurations().GetCount(), 2);
    EXPECT_EQ(Describe(read.GetIOConfigurations().GetItem(1)), "Split: 6/2 [b0 0+2, b1 2+4] / [Output 0+2]");
    // The list form stores no name for the main configuration, so Main is lost. Split supplies the
    // input busses with two against one, and on the output side the two configurations tie.
    EXPECT_EQ(Describe(read), ": 6/2 [b0 0+2, b1 2+4] / [Output 0+2]")
        << "the main configuration follows the list";

    // The single form reads back into the main configuration.
    CProcessInfo single(3, 2);
    SetBusses(single.GetInputBusses(), {1, 2});
    CXmlDataObject singleDocument("root");
    ASSERT_TRUE(WriteProcessInfo(singleDocument, "pi", single));
    CProcessInfo singleRead;
    ASSERT_TRUE(ReadProcessInfo(singleDocument, "pi", singleRead));
    EXPECT_EQ(Describe(singleRead), "Main: 3/2 [b0 0+1, b1 1+2] / [Output 0+2]");
}

// The read rules, each from a stored text into a process information that
// starts with two configurations (1/1, 2/2), default index 1 and main 2/2.
TEST(ReadProcessInfo, FollowsTheReadRules)
{
    // A case gives the stored text and whether the stream is partial, then the expected return
    // value and the state afterwards. That state matters on failure too, since a failed read keeps
    // what it had already read.
    struct Case
    {
        const char* what;
        const char* stored;
        bool partial;
        bool result;
        const char* main;
        int configurations;
        int defaultIndex;
    };
    // The single form is tried first and the list form when it fails, so a failed single read can
    // still change the main configuration and reset the default index. For the bus without a name,
    // S: 2/0 is in place, the list keeps its 2 entries and the index drops from 1 to -1, as no
    // default_config is stored. An absent name reads as empty, while an absent count keeps its old
    // value: a partial pi with just inputs="3" turns "Main: 2/2" into ": 3/2".
    const Case cases[] = {
        {"single form: the list is emptied, the default index kept",
         R"(<pi name="Solo" inputs="1" outputs="2"><input_busses count="1"><bus0 name="In" channels="1"/></input_busses>)"
         R"(<output_busses count="0"/></pi>)",
         false, true, "Solo: 1/2 [In 0+1] / []", 0, 1},
        {"list form without default_config: index -1, main aligned",
         R"(<pi><configs count="1"><config0 name="Quad" inputs="4" outputs="4"><input_busses count="2">)"
         R"(<bus0 name="A" channels="2"/><bus1 name="B" channels="2"/></input_busses><output_busses count="0"/>)"
         R"(</config0></configs></pi>)",
         false, true, ": 4/4 [A 0+2, B 2+2] / []", 1, -1},
        {"list form with default_config; a side without busses but with channels is chosen",
         R"(<pi default_config="0"><configs count="1"><config0 name="M" inputs="1" outputs="1">)"
         R"(<input_busses count="0"/><output_busses count="0"/></config0></configs></pi>)",
         false, true, ": 1/1 [] / []", 1, 0},
        {"a bus without name: empty name, the single form fails, no list form either",
         R"(<pi name="S" inputs="2" outputs="0"><input_busses count="1"><bus0 channels="2"/></input_busses>)"
         R"(<output_busses count="0"/></pi>)",
         false, false, "S: 2/0 [ 0+2] / []", 2, -1},
        {"a list item that fails fails the read; what was read stays",
         R"(<pi default_config="0"><configs count="1"><config0 name="M" inputs="1" outputs="1">)"
         R"(<input_busses count="1"><bus0 channels="1"/></input_busses><output_busses count="0"/>)"
         R"(</config0></configs></pi>)",
         false, false, ": 2/2 [Input 0+2] / [Output 0+2]", 1, 0},
        {"partial stream: always the single form, absent values kept",
         R"(<pi inputs="3"/>)", true, true, ": 3/2 [Input 0+2] / [Output 0+2]", 0, 1},
        {"partial list item: a missing bus count keeps the list",
         R"(<pi name="P"><input_busses><bus0 channels="5"/></input_busses></pi>)", true, true,
         "P: 2/2 [ 0+5] / [Output 0+2]", 0, 1},
        {"negative and huge counts count as missing",
         R"(<pi name="N" inputs="-1" outputs="2000000000"><input_busses count="-3"/>)"
         R"(<output_busses count="2000000000"/></pi>)",
         false, false, "N: 2/2 [Input 0+2] / [Output 0+2]", 2, -1},
        {"a huge configuration count counts as missing",
         R"(<pi default_config="1"><configs count="100000000"/></pi>)", false, false,
         ": 2/2 [Input 0+2] / [Output 0+2]", 2, 1},
        {"a negative channel count counts as missing: the kept bus keeps its count",
         R"(<pi name="C" inputs="1" outputs="0"><input_busses count="1"><bus0 name="X" channels="-4"/></input_busses>)"
         R"(<output_busses count="0"/></pi>)",
         false, false, "C: 1/0 [X 0+2] / []", 2, -1},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject document("root");
        // The root element is needed because ReadProcessInfo looks for pi by name under the
        // element it is given.
        ASSERT_TRUE(document.LoadFromString((std::string("<root>") + c.stored + "</root>").c_str())) << c.what;
        const CXmlBaseDataObject stream(document.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, c.partial);
        CProcessInfo info(2);
        // The constructor leaves -1, so 1 is set to tell a kept index from a reset one.
        info.SetDefaultIOConfigurationIndex(1);
        EXPECT_EQ(ReadProcessInfo(stream, "pi", info), c.result) << c.what;
        EXPECT_EQ(Describe(info), c.main) << c.what;
        EXPECT_EQ(info.GetIOConfigurations().GetCount(), c.configurations) << c.what;
        EXPECT_EQ(info.GetDefaultIOConfigurationIndex(), c.defaultIndex) << c.what;
    }

    // Nothing under the name: nothing read, nothing changed.
    CXmlDataObject empty("root");
    CProcessInfo info(2);
    EXPECT_FALSE(ReadProcessInfo(empty, "pi", info));
    EXPECT_EQ(Describe(info), "Main: 2/2 [Input 0+2] / [Output 0+2]");
    EXPECT_EQ(info.GetIOConfigurations().GetCount(), 2);
}

TEST(ProcessInfoUtils, CountBussesAndTheirChannels)
{
    const CIOConfiguration twoInputs(2, 0);
    CIOConfiguration noBusses(2, 0);
    // Channels without a bus count as one implied bus that holds them all: bus 0 has 2 channels
    // and bus 1 has 0.
    noBusses.GetInputBusses().Resize(0);
    EXPECT_EQ(GetInputsCount(noBusses), 1);
    EXPECT_EQ(GetOutputsCount(noBusses), 0);
    EXPECT_EQ(GetInputBusChannelsCount(noBusses, 0), 2);
    EXPECT_EQ(GetInputBusChannelsCount(noBusses, 1), 0);
    EXPECT_EQ(GetOutputBusChannelsCount(noBusses, 0), 0);

    CIOConfiguration split(4, 4);
    SetBusses(split.GetInputBusses(), {2, 2});
    EXPECT_EQ(GetInputsCount(split), 2);
    EXPECT_EQ(GetInputBusChannelsCount(split, 1), 2);
    EXPECT_EQ(GetInputBusChannelsCount(split, 2), 0);
    EXPECT_EQ(GetInputBusChannelsCount(split, -1), 0);
    EXPECT_EQ(GetOutputBusChannelsCount(split, 0), 4);

    // The result is the number of leading busses needed to reach the channels: 3 needs 2 + 2, so 2
    // busses. A request of 5 is more than the 4 available and gives 1, and so does 0.
    const struct
    {
        int32_t channels;
        int32_t busses;
    } forChannels[] = {{2, 1}, {3, 2}, {4, 2}, {5, 1}, {0, 1}};
    for (const auto& row : forChannels)
        EXPECT_EQ(GetInputBussesCountForChannels(split, row.channels), row.busses) << row.channels << " channels";
    // Without busses, a request for 0 channels gives 0, and one for 3 gives the implied bus even
    // though it holds only 2.
    EXPECT_EQ(GetInputBussesCountForChannels(noBusses, 0), 0);
    EXPECT_EQ(GetInputBussesCountForChannels(noBusses, 3), 1);
    EXPECT_EQ(GetOutputBussesCountForChannels(noBusses, 3), 0);
    EXPECT_EQ(GetInputBussesCountForChannels(twoInputs, 2), 1);

    const CIOConfiguration configurations[] = {CIOConfiguration(1, 1), split};
    CProcessInfo info(2, configurations, -1);
    // These three busses sit on the main configuration, not in the list, where the most is one
    // output bus, so the expected 3 shows that the maximum includes it.
    SetBusses(info.GetOutputBusses(), {1, 1, 1});
    EXPECT_EQ(GetMaxInputBussesCount(info), 2);
    EXPECT_EQ(GetMaxOutputBussesCount(info), 3);
    EXPECT_EQ(GetMaxInputBussesCount(CProcessInfo()), 0) << "plain list lengths";
}

TEST(ProcessInfoUtils, ConfigurationsFallBackToTheMainOne)
{
    const CProcessInfo single(2, 2);
    EXPECT_EQ(GetIOConfigurationsCount(single), 1);
    // Addresses are compared because the helpers return a reference to the object itself and not a
    // copy. Together with the count of 1, this lets a caller loop over configurations without a
    // special case for an empty list.
    EXPECT_EQ(&GetIOConfiguration(single, 0), static_cast<const IIOConfiguration*>(&single));
    EXPECT_EQ(&GetDefaultIOConfiguration(single), static_cast<const IIOConfiguration*>(&single));

    CProcessInfo list(3);
    EXPECT_EQ(GetIOConfigurationsCount(list), 3);
    EXPECT_EQ(&GetIOConfiguration(list, 2), &list.GetIOConfigurations().GetItem(2));
    EXPECT_EQ(&GetIOConfiguration(list, 3), static_cast<const IIOConfiguration*>(&list));
    EXPECT_EQ(&GetIOConfiguration(list, -1), static_cast<const IIOConfiguration*>(&list));
    EXPECT_EQ(&GetDefaultIOConfiguration(list), static_cast<const IIOConfiguration*>(&list));
    list.SetDefaultIOConfigurationIndex(1);
    EXPECT_EQ(&GetDefaultIOConfiguration(list), &list.GetIOConfigurations().GetItem(1));
    list.SetDefaultIOConfigurationIndex(7);
    EXPECT_EQ(&GetDefaultIOConfiguration(list), static_cast<const IIOConfiguration*>(&list));
}

TEST(FindBestIOConfiguration, PicksTheClosestConfigurationWithEnoughChannels)
{
    const CIOConfiguration configurations[] = {CIOConfiguration(1, 1), CIOConfiguration(2, 2), CIOConfiguration(4, 4)};
    const CProcessInfo info(3, configurations, -1);
    // For 3/3 both 2/2 and 4/4 are one channel off per side, and 4/4 wins because it has enough.
    // With 9/9 nothing is large enough and the largest is taken, as it is for -1/-1.
    const struct
    {
        int32_t inputs;
        int32_t outputs;
        int32_t best;
    } rows[] = {{2, 2, 1}, {3, 3, 2}, {-1, -1, 2}, {9, 9, 2}, {1, 3, 2}, {0, 0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(FindBestIOConfiguration(info, row.inputs, row.outputs, 0, 0), row.best)
            << row.inputs << "/" << row.outputs;
    // The main 2/2 would match, but only the list is searched. The -1 can go straight into
    // GetIOConfiguration, which answers it with the main configuration.
    EXPECT_EQ(FindBestIOConfiguration(CProcessInfo(2, 2), 2, 2, 0, 0), -1);
}

// Equal channel differences: the closer bus counts win, and a configuration
// with fewer busses than wanted never replaces one with enough.
TEST(FindBestIOConfiguration, BreaksChannelTiesByBusCounts)
{
    // Each configuration is 4/4, so against the wanted 2/2 the channels tie and only the busses
    // can decide.
    const auto withInputBusses = [](std::initializer_list<int32_t> counts) {
        CIOConfiguration configuration(4, 4);
        SetBusses(configuration.GetInputBusses(), counts);
        return configuration;
    };
    const CIOConfiguration one = withInputBusses({4});
    const CIOConfiguration two = withInputBusses({2, 2});
    const CIOConfiguration four = withInputBusses({1, 1, 1, 1});
    // Wanting 1 bus, four is 3 off and one is exact, so index 1 wins. Wanting 2, one is only 1 off
    // and four is 2 off, yet one has too few busses and four stays.
    const struct
    {
        const char* what;
        std::vector<CIOConfiguration> list;
        int32_t wantedBusses;
        int32_t best;
    } rows[] = {
        {"the exact bus count, after one with too few", {one, two}, 2, 1},
        {"the exact bus count, before one with too few", {two, one}, 2, 0},
        {"closer wins", {four, one}, 1, 1},
        {"too few never replaces enough, even when closer", {four, one}, 2, 0},
        {"bus counts of 0 mean any: the first", {four, one}, 0, 0},
    };
    for (const auto& row : rows)
    {
        const CProcessInfo info(static_cast<int32_t>(row.list.size()), row.list.data(), -1);
        EXPECT_EQ(FindBestIOConfiguration(info, 2, 2, row.wantedBusses, 0), row.best) << row.what;
    }
}

} // namespace
} // namespace Orrin::Audio::DSP::ProcessInfoUtils
