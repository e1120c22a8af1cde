// An inline (not threaded) "LoadURL" of a 16 MiB body against one of 1 MiB,
// both served on 127.0.0.1 by a server in this program. The action delivers
// the body to its body string at every block the HTTP client hands over, so a
// cost that grows with the body received so far at each block shows as a
// ratio far above 16, the ratio of the lengths. The goal is at most 32.
//
// The body is text of two-byte characters, some split between blocks, with an
// invalid byte now and then, so the text repair runs on every block.
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "actions/model/load_url_action.h"
#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace {

using Orrin::AppEngine::CSkinModel;
using Orrin::AppEngine::CSkinModelFactory;
using Orrin::AppEngine::CSkinParser;
using Orrin::Bench::MarkBaseline;

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::string MakeBody(std::size_t length)
{
    std::string body;
    body.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        body += i % 10007 == 5000 ? '\xff' : (i % 2 == 0 ? '\xc3' : '\xa9');
    return body;
}

// Serves "/<n>" as the first n bytes of the body, for the whole run.
class CBodyServer
{
public:
    CBodyServer() : m_body(MakeBody(16 * kMiB))
    {
        m_server.Get("/(\\d+)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::size_t length = std::min<std::size_t>(std::stoul(request.matches[1]), m_body.size());
            response.set_content_provider(length, "text/plain",
                                          [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                              return sink.write(m_body.data() + offset, length);
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CBodyServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string URL(std::size_t length) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + std::to_string(length);
    }

private:
    std::string m_body;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

CBodyServer& Server()
{
    static CBodyServer server;
    return server;
}

// A model with a URL string, a body string and an inline LoadURL action.
class CInlineModel
{
public:
    CInlineModel() : m_model(nullptr, nullptr, nullptr, &m_log)
    {
        char path[] = "/tmp/orrin-load-url-bench-XXXXXX";
        const int descriptor = ::mkstemp(path);
        if (descriptor < 0)
            return;
        const std::string text = "<MODEL><STRING id='url'/><STRING id='body'/>"
                                 "<ACTION type='BenchLoadURL' id='load' url_string_id='url' "
                                 "response_body_string_id='body' threaded='false' track_undo='false'/></MODEL>";
        const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(descriptor);
        CSkinParser parser(&m_log);
        CSkinModelFactory factory(&m_log, &parser, &m_model, nullptr);
        factory.AddCustomActionFactory("BenchLoadURL", new Orrin::AppEngine::ModelActions::CLoadURLActionFactory,
                                       true);
        if (written && factory.ParseModel(path, false))
        {
            m_url = Find<Orrin::DataModel::ICaptureString>("url");
            m_body = Find<Orrin::DataModel::ICaptureString>("body");
            m_action = Find<Orrin::DataModel::Objects::IConstAction>("load");
        }
        ::unlink(path);
    }

    bool IsValid() const { return m_url && m_body && m_action; }
    // Loads the URL; the length of the body text that arrived.
    std::size_t Load(const std::string& url)
    {
        m_url->SetValue(url.c_str());
        m_action->Execute();
        return std::char_traits<char>::length(m_body->GetValue());
    }

private:
    template <typename Interface>
    Interface* Find(const char* id)
    {
        return Orrin::AppEngine::FindTypedObject<Interface>(*m_model.GetAllObjects(), id, false);
    }

    Orrin::CoreUtilities::CMemMessageLog m_log;
    CSkinModel m_model;
    Orrin::DataModel::ICaptureString* m_url = nullptr;
    Orrin::DataModel::ICaptureString* m_body = nullptr;
    Orrin::DataModel::Objects::IConstAction* m_action = nullptr;
};

void LoadInline(benchmark::State& state, std::size_t length)
{
    const std::string url = Server().URL(length);
    CInlineModel model;
    // Every two bytes make one character of two bytes (the invalid ones one
    // of three): anything shorter means the body did not arrive whole.
    if (!model.IsValid() || model.Load(url) < length)
    {
        state.SkipWithError("the body did not arrive");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(model.Load(url));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void Load1MiB(benchmark::State& state)
{
    MarkBaseline(state);
    LoadInline(state, kMiB);
}
BENCHMARK(Load1MiB)->Name("load_url_inline_body/1MiB")->Unit(benchmark::kMillisecond);

void Load16MiB(benchmark::State& state)
{
    LoadInline(state, 16 * kMiB);
}
BENCHMARK(Load16MiB)->Name("load_url_inline_body/16MiB")->Unit(benchmark::kMillisecond);

} // namespace
