// Growing a collection against building the same objects in one model file.
//
// collection_growth/items: a model file holds one COLLECTION whose content is
// five PARAM elements named after the item; the count goes from 0 to 100, so
// 100 items are each replayed through a parser and a model factory of their
// own and their 500 parameters published in the holding model. Building the
// holding model and removing the items again are not timed.
// collection_growth/flat: the baseline, one model file with the same 500
// parameters, built by ParseModel without the declaration pass.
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

bool Build(CSkinModel& model, Orrin::CoreUtilities::CMemMessageLog& log, const std::string& path)
{
    CSkinParser parser(&log);
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    return factory.ParseModel(path.c_str(), false);
}

void GrowCollection(benchmark::State& state)
{
    static const CTempFile file(CollectionText());
    for (auto _ : state)
    {
        state.PauseTiming();
        Orrin::CoreUtilities::CMemMessageLog log;
        auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr, &log);
        Orrin::Runtime::IDynamicObject* object = nullptr;
        if (Build(*model, log, file.GetPath()))
            object = model->GetAllObjects()->FindObject("C");
        auto* collection = object != nullptr ? static_cast<Orrin::DataModel::ICollection*>(object->GetMember(
                                                   Orrin::Runtime::GetInterfaceGUID<Orrin::DataModel::ICollection>()))
                                             : nullptr;
        if (collection == nullptr)
        {
            state.SkipWithError("the model did not build");
            break;
        }
        state.ResumeTiming();
        collection->SetCount(kItems);
        state.PauseTiming();
        if (model->GetAllObjects()->FindObject("C[99].p4") == nullptr)
        {
            state.SkipWithError("the items were not built");
            break;
        }
        model.reset();
        state.ResumeTiming();
    }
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
