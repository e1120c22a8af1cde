// Growing a collection against building the same objects in one model file.
//
// collection_growth/items: a model file holds one COLLECTION whose content is
// five PARAM elements named after the item; the count goes from 0 to 100, so
// 100 items are each replayed through a parser and a model factory of their
// own and their 500 parameters published in the holding model. Building the
// holding model and removing the items again are not timed.
// collection_growth/flat: the baseline, one model file with the same 500
// parameters, built by ParseModel without the declaration pass.
//
// items_beside_waiting_links/waiting: collection C grows from 0 to 1,000
// items of one PARAM while 1,000 links of collection B wait for an item of O
// that is not there; items_beside_waiting_links/none is the same growth with
// those links made. The ratio stays near 1: what waits is found by the item
// that comes.
#include <cstdio>
#include <memory>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "datamodel/values/collection.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace {

using Orrin::AppEngine::CSkinModel;
using Orrin::AppEngine::CSkinModelFactory;
using Orrin::AppEngine::CSkinParser;
using Orrin::Bench::MarkBaseline;

constexpr int kItems = 100;
constexpr int kParamsPerItem = 5;

// A file written for the whole run and removed at its end.
class CTempFile
{
public:
    explicit CTempFile(const std::string& text)
    {
        char pattern[] = "/tmp/orrin-collection-bench-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            return;
        FILE* file = ::fdopen(fd, "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        m_path = pattern;
    }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    ~CTempFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

std::string CollectionText()
{
    std::string text = "<MODEL><COLLECTION id=\"C\" max_count=\"1000\">";
    for (int j = 0; j < kParamsPerItem; ++j)
        text += "<PARAM id=\"$item_id$.p" + std::to_string(j) + "\" max=\"10\"/>";
    return text + "</COLLECTION></MODEL>\n";
}

std::string FlatText()
{
    std::string text = "<MODEL>";
    for (int i = 0; i < kItems; ++i)
        for (int j = 0; j < kParamsPerItem; ++j)
            text += "<PARAM id=\"C[" + std::to_string(i) + "].p" + std::to_string(j) + "\" max=\"10\"/>\n";
    return text + "</MODEL>\n";
}

constexpr int kWaitingLinks = 1000;

// O of `oCount` items, B of 1,000 items each linking O[1].p, C empty.
std::string WaitingLinksText(int oCount)
{
    return "<MODEL><COLLECTION id=\"O\" count=\"" + std::to_string(oCount) +
           "\" max_count=\"8\"><PARAM id=\"$item_id$.p\" max=\"10\"/></COLLECTION>"
           "<COLLECTION id=\"B\" count=\"" + std::to_string(kWaitingLinks) +
           "\" max_count=\"100000\"><PARAM id=\"$item_id$.q\" max=\"10\"/>"
           "<PARAM_LINK from=\"O[1].p\" to=\"$item_id$.q\"/></COLLECTION>"
           "<COLLECTION id=\"C\" max_count=\"100000\"><PARAM id=\"$item_id$.p\" max=\"10\"/></COLLECTION>"
           "</MODEL>\n";
}

bool Build(CSkinModel& model, Orrin::CoreUtilities::CMemMessageLog& log, const std::string& path)
{
    CSkinParser parser(&log);
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    return factory.ParseModel(path.c_str(), false);
}

Orrin::DataModel::ICollection* FindCollection(CSkinModel& model, const char* id)
{
    Orrin::Runtime::IDynamicObject* object = model.GetAllObjects()->FindObject(id);
    return object != nullptr ? static_cast<Orrin::DataModel::ICollection*>(
                                   object->GetMember(Orrin::Runtime::GetInterfaceGUID<Orrin::DataModel::ICollection>()))
                             : nullptr;
}

// Grows C of the model `file` builds to `items`, the last holding `last`;
// the build and the removal are not timed.
void GrowC(benchmark::State& state, const CTempFile& file, int items, const char* last)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Orrin::CoreUtilities::CMemMessageLog log;
        auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr, &log);
        Orrin::DataModel::ICollection* collection =
            Build(*model, log, file.GetPath()) ? FindCollection(*model, "C") : nullptr;
        if (collection == nullptr)
        {
            state.SkipWithError("the model did not build");
            break;
        }
        state.ResumeTiming();
        collection->SetCount(items);
        state.PauseTiming();
        if (model->GetAllObjects()->FindObject(last) == nullptr)
        {
            state.SkipWithError("the items were not built");
            break;
        }
        model.reset();
        state.ResumeTiming();
    }
}

void GrowBesideWaitingLinks(benchmark::State& state)
{
    static const CTempFile file(WaitingLinksText(1));
    GrowC(state, file, kWaitingLinks, "C[999].p");
}
BENCHMARK(GrowBesideWaitingLinks)->Name("items_beside_waiting_links/waiting")->Unit(benchmark::kMillisecond);

void GrowBesideMadeLinks(benchmark::State& state)
{
    MarkBaseline(state);
    static const CTempFile file(WaitingLinksText(2));
    GrowC(state, file, kWaitingLinks, "C[999].p");
}
BENCHMARK(GrowBesideMadeLinks)->Name("items_beside_waiting_links/none")->Unit(benchmark::kMillisecond);

void GrowCollection(benchmark::State& state)
{
    static const CTempFile file(CollectionText());
    GrowC(state, file, kItems, "C[99].p4");
}
BENCHMARK(GrowCollection)->Name("collection_growth/items")->Unit(benchmark::kMillisecond);

void BuildFlat(benchmark::State& state)
{
    MarkBaseline(state);
    static const CTempFile file(FlatText());
    for (auto _ : state)
    {
        Orrin::CoreUtilities::CMemMessageLog log;
        auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr, &log);
        if (!Build(*model, log, file.GetPath()))
        {
            state.SkipWithError("the model did not build");
            break;
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildFlat)->Name("collection_growth/flat")->Unit(benchmark::kMillisecond);

} // namespace
