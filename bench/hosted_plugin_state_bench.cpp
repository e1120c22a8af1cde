// Saving and restoring the state of a hosted plug-in with many parameters, as
// a host's project holds it: the parameters are the values of one element of
// the state document ("p0", "p1", ..., as the VST 2 adapter writes them), the
// document is printed to text, and the text is read back into the plug-in.
//
// The goal compares 65,536 parameters with 1,024 (the baseline): a cost linear
// in the parameter count gives a ratio of 64, one quadratic in it 4,096.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/serialization/xml_data_object.h"

namespace {

using Orrin::Bench::MarkBaseline;
using Orrin::Serialization::CXmlDataObject;

constexpr const char* kStateKey = "plugin1819243361";

// The allocator keeps the memory the iterations free. By default it hands the
// freed top of a large heap back to the system after every iteration and
// faults it in again page by page in the next, which only the larger state
// pays (the baseline's few hundred kilobytes stay below the threshold): a cost
// of repeating the save in a loop, which a host saving once pays at either
// size in proportion to the memory used.
const bool kFreedMemoryKept = [] {
    return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
}();

// The hosted plug-in's state: a version and one value per parameter.
class CHostedPluginState : public Orrin::Serialization::ISerializable
{
public:
    explicit CHostedPluginState(int count) : m_values(static_cast<size_t>(count))
    {
        for (size_t i = 0; i < m_values.size(); ++i)
        {
            m_names.push_back("p" + std::to_string(i));
            m_values[i] = static_cast<double>(i % 1000) / 1000.0;
        }
    }

    bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override
    {
        bool all = stream.WriteInt32("version", 2);
        for (size_t i = 0; i < m_values.size(); ++i)
            all = stream.WriteDouble(m_names[i].c_str(), m_values[i]) && all;
        return all;
    }
    bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override
    {
        int32_t version = 0;
        bool all = stream.ReadInt32("version", version);
        for (size_t i = 0; i < m_values.size(); ++i)
            all = stream.ReadDouble(m_names[i].c_str(), m_values[i]) && all;
        return all;
    }

private:
    std::vector<std::string> m_names;
    std::vector<double> m_values;
};

template <int kParameters>
void SaveAndRestore(benchmark::State& state)
{
    if (kParameters == 1024)
        MarkBaseline(state);
    CHostedPluginState plugin(kParameters);
    CHostedPluginState restored(kParameters);
    for (auto _ : state)
    {
        CXmlDataObject saved("Preset");
        if (!saved.WriteObject(kStateKey, plugin))
            state.SkipWithError("the state was not written");
        char* text = nullptr;
        saved.SaveToString(text);
        CXmlDataObject loaded("Preset");
        const bool parsed = loaded.LoadFromString(text);
        delete[] text;
        if (!parsed || !loaded.ReadObject(kStateKey, restored))
            state.SkipWithError("the state was not read back");
    }
}

// The two halves apart: saving prints the document, restoring parses it.
template <int kParameters>
void Save(benchmark::State& state)
{
    if (kParameters == 1024)
        MarkBaseline(state);
    CHostedPluginState plugin(kParameters);
    for (auto _ : state)
    {
        CXmlDataObject saved("Preset");
        saved.WriteObject(kStateKey, plugin);
        char* text = nullptr;
        saved.SaveToString(text);
        delete[] text;
    }
}

template <int kParameters>
void Restore(benchmark::State& state)
{
    if (kParameters == 1024)
        MarkBaseline(state);
    CHostedPluginState plugin(kParameters);
    CXmlDataObject saved("Preset");
    saved.WriteObject(kStateKey, plugin);
    char* text = nullptr;
    saved.SaveToString(text);
    for (auto _ : state)
    {
        CXmlDataObject loaded("Preset");
        loaded.LoadFromString(text);
        loaded.ReadObject(kStateKey, plugin);
    }
    delete[] text;
}

BENCHMARK(Save<1024>)->Name("hosted_plugin_state_save/1024 parameters")->Unit(benchmark::kMillisecond);
BENCHMARK(Save<65536>)->Name("hosted_plugin_state_save/65536 parameters")->Unit(benchmark::kMillisecond);
BENCHMARK(Restore<1024>)->Name("hosted_plugin_state_restore/1024 parameters")->Unit(benchmark::kMillisecond);
BENCHMARK(Restore<65536>)->Name("hosted_plugin_state_restore/65536 parameters")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAndRestore<1024>)->Name("hosted_plugin_state/1024 parameters")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAndRestore<65536>)->Name("hosted_plugin_state/65536 parameters")->Unit(benchmark::kMillisecond);

} // namespace
