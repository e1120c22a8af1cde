// Building a model from a model file against reading the same file with an
// empty SAX handler.
//
// The file is generated: a root "MODEL" holding 1,000 elements, 200 each of
// PARAM, STRING, FORMULA_PARAM, PARAM_LINK and PARAM_MULTI_LINK, half of the
// parameters through a DEFINE'd element type and their ranges through a
// VARIABLE. Formulas and links come first in the file, so every identifier they
// name is a forward reference resolved when the model is linked. The file is
// read by ParseModel without the declaration pass, so every object is built,
// linked and the model enabled at the end of "MODEL".
//
// model_build/factory: one whole build (model, parser, factory, ParseModel);
// the model's teardown is not timed. The goal is under 50 ms per build.
// model_build/sax: the baseline, a plain SAX read of the file.
#include <cstdio>
#include <memory>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace {

using Orrin::AppEngine::CSkinModel;
using Orrin::AppEngine::CSkinModelFactory;
using Orrin::AppEngine::CSkinParser;
using Orrin::Bench::MarkBaseline;

constexpr int kElementsOfEachKind = 200;
constexpr int kSources = kElementsOfEachKind / 2;

std::string ModelText()
{
    std::string text = "<MODEL>\n<VARIABLE id=\"TOP\" value=\"100\"/>\n"
                       "<DEFINE><KNOB base_type=\"PARAM\" min=\"0\" max=\"$TOP$\" unit=\"dB\"/></DEFINE>\n";
    char line[512];
    for (int i = 0; i < kElementsOfEachKind; ++i)
    {
        const int source = i % kSources;
        const int target = kSources + i % kSources;
        std::snprintf(line, sizeof line,
                      "<FORMULA_PARAM id=\"f%d\" formula=\"p%d*0.5+p%d\" max=\"$TOP$\"/>\n"
                      "<PARAM_LINK from=\"f%d\" to=\"p%d\"/>\n"
                      "<PARAM_MULTI_LINK from=\"p%d;p%d;f%d\" to=\"p%d\" mux_function=\"max\"/>\n",
                      i, source, (source + 1) % kSources, i, target, source, (source + 7) % kSources, i,
                      kSources + (i + 3) % kSources);
        text += line;
    }
    for (int i = 0; i < kElementsOfEachKind; ++i)
    {
        std::snprintf(line, sizeof line,
                      i % 2 == 0 ? "<KNOB id=\"p%d\" default=\"%d\"/>\n"
                                 : "<PARAM id=\"p%d\" max=\"$TOP$\" default=\"%d\" value_format=\".2\"/>\n",
                      i, i % 50);
        text += line;
        std::snprintf(line, sizeof line, "<STRING id=\"s%d\" default=\"label %d of $TOP$\"/>\n", i, i);
        text += line;
    }
    text += "</MODEL>\n";
    return text;
}

// The generated file, written once for the whole run and removed at its end.
class CModelFile
{
public:
    CModelFile()
    {
        char pattern[] = "/tmp/orrin-model-bench-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            return;
        const std::string text = ModelText();
        FILE* file = ::fdopen(fd, "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        m_path = pattern;
    }
    CModelFile(const CModelFile&) = delete;
    CModelFile& operator=(const CModelFile&) = delete;
    ~CModelFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

const std::string& ModelPath()
{
    static const CModelFile file;
    return file.GetPath();
}

void BuildModel(benchmark::State& state)
{
    const std::string& path = ModelPath();
    for (auto _ : state)
    {
        Orrin::CoreUtilities::CMemMessageLog log;
        auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr, &log);
        {
            CSkinParser parser(&log);
            CSkinModelFactory factory(&log, &parser, model.get(), nullptr);
            if (!factory.ParseModel(path.c_str(), false) || !model->IsEnabled())
            {
                state.SkipWithError("the model did not build");
                break;
            }
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildModel)->Name("model_build/factory")->Unit(benchmark::kMillisecond);

void ReadWithEmptyHandler(benchmark::State& state)
{
    MarkBaseline(state);
    const std::string& path = ModelPath();
    xercesc::XMLPlatformUtils::Initialize();
    xercesc::DefaultHandler handler;
    for (auto _ : state)
    {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->parse(path.c_str());
    }
}
BENCHMARK(ReadWithEmptyHandler)->Name("model_build/sax")->Unit(benchmark::kMillisecond);

} // namespace
