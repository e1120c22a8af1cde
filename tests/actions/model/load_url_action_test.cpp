/*
 * Runs the URL-loading action of a skin model against small local servers and checks what it
 * delivers to the model. A test parses a model, sets the URL string and executes the action: an
 * inline run is finished when Execute returns, while a threaded one delivers through the model's
 * queue, which the fixture has to pump. Listeners and name servers that stay silent hold a run at
 * a chosen stage so that stops and time-outs can be measured. The look-up tests replace system
 * name files and need port 53, so the binary starts itself again inside separate namespaces for
 * them. Byte limits and trusted certificates are process-wide and are put back by the tests that
 * change them.
 */
#include "actions/model/load_url_action.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <openssl/x509v3.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "actions/model/host_lookup.h"
#include "actions/model/stoppable_connection.h"
#include "actions/model/url_parts.h"
#include "actions/model/url_trust_store.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using Strings = std::vector<std::string>;

// --- The URL parts --------------------------------------------------------

TEST(URLParts, GiveTheGroupsOfThePatternOnATableOfURLs)
{
    const std::regex pattern("(?:(https?):)?(?://(?:\\[([\\d:]+)\\]|([^:/?#]+))(?::(\\d+))?)?([^?#]*)(\\?[^#]*)?(?:#.*)?");
    const char* urls[] = {
        "http://127.0.0.1:8080/p?a=1#frag",
        "https://example.org",
        "http://host",
        "http://[::1]:443/x",
        "http://[fe80::1]/x",
        "http://[12:]z",
        "http://[]/x",
        "ftp://host/file",
        "httpx://host/",
        "https:path",
        "http:///three",
        "http://h:abc/p",
        "http://h:/p",
        "//h/p",
        "",
        "?q#f",
        "#only",
        "http://h/p#a\nb",
        "http://h/p#a\rb",
        "http://h/p\n#ab",
        "http://h/p?x\ny#z",
        "http://h/a#b#c?d",
        "http://h?x=1",
        "http://user@h:1/p",
    };
    for (const char* url : urls)
    {
        SCOPED_TRACE(url);
        std::smatch groups;
        // Kept in a named string because the match results hold iterators into it.
        const std::string text(url);
        const bool expected = std::regex_match(text, groups, pattern);
        SURLParts parts;
        ASSERT_EQ(MatchURL(text, parts), expected);
        if (!expected)
            continue;
        EXPECT_EQ(parts.scheme, groups[1].str());
        EXPECT_EQ(parts.ipv6, groups[2].str());
        EXPECT_EQ(parts.host, groups[3].str());
        EXPECT_EQ(parts.port, groups[4].str());
        EXPECT_EQ(parts.path, groups[5].str());
        EXPECT_EQ(parts.query, groups[6].str());
    }
}

TEST(URLParts, ALongURLMatchesWithoutDeepRecursion)
{
    // A matcher that recurses per character would exhaust the stack on four million of them. The
    // target is "/" plus those characters, 4000001 in all, with the fragment left off.
    const std::string url = "http://h/" + std::string(4000000, 'a') + "#x";
    std::string origin;
    std::string target;
    std::string host;
    ASSERT_TRUE(SplitURL(url, origin, target, host));
    EXPECT_EQ(origin, "http://h");
    EXPECT_EQ(target.size(), 4000001u);
    ASSERT_TRUE(SplitURL("https://[::1]:99/", origin, target, host));
    EXPECT_EQ(origin, "https://[::1]:99");
    // The origin keeps the brackets and the port, while the host comes out bare.
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(target, "/");
}

// --- A loopback server ----------------------------------------------------

struct SSeenRequest
{
    std::string method;
    std::string target;
    std::string userAgent;
};

// The bytes of "/large": "a" then "é" over and over, an invalid byte now and
// then.
char LargeBodyByte(std::size_t offset)
{
    // Depends on the offset alone, so a block can start anywhere and still agree with LargeBody.
    // The invalid byte falls on 5000, an even offset, where it replaces a second byte, and on
    // 15007, an odd one, where it replaces a first byte.
    if (offset % 10007 == 5000)
        return '\xff';
    if (offset == 0)
        return 'a';
    // Odd offsets hold the first byte of a character and even ones the second, so an even block
    // size splits a pair: with 65536 byte blocks, 65535 and 65536 belong together.
    return offset % 2 == 1 ? '\xc3' : '\xa9';
}

std::string LargeBody(std::size_t length)
{
    std::string body;
    for (std::size_t i = 0; i < length; ++i)
        body += LargeBodyByte(i);
    return body;
}

// Serves the routes the tests use on 127.0.0.1, on a thread of its own.
class CTestServer
{
public:
    // Accepts a ready server object so that the HTTPS tests can pass one that holds a certificate
    // and still use the same routes.
    explicit CTestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server))
    {
        httplib::Server& s = *m_server;
        // A single route takes every GET and records it before answering, so a request is in the
        // list by the time its response can reach the test.
        s.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({request.method, request.target, request.get_header_value("User-Agent")});
            }
            Answer(request, response);
        });
        // Bound here and not on the thread, so the port is known when the constructor returns.
        m_port = s.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // A stop before the loop runs would be lost, and the loop never end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The deadline keeps a server that fails to start from hanging the test here.
        while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~CTestServer()
    {
        // Wakes a "/slow" response still waiting, which could otherwise hold up the join for as
        // long as its own 20 s bound.
        Release();
        m_server->stop();
        m_thread.join();
    }

    int Port() const { return m_port; }
    // Has no scheme. Tests add one where it matters and otherwise rely on the action taking a bare
    // address as http.
    std::string URL(const std::string& path) const { return "127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<SSeenRequest> Seen()
    {
        // Returns a copy made under the lock, since the server may be adding requests at the same
        // moment.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    // Lets "/slow" send its second half.
    void Release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

private:
    void Answer(const httplib::Request& request, httplib::Response& response)
    {
        // Routes are chosen by path alone, without the query. A path not listed ends in the last
        // branch with status 500, which the redirect tests use to recognise a resolved "/" or
        // "/x/".
        if (request.path == "/p")
            response.set_content("hello", "text/plain");
        else if (request.path == "/missing" || request.path == "/failing")
        {
            response.status = request.path == "/missing" ? 404 : 500;
            response.set_content("nope", "text/plain");
        }
        else if (request.path == "/large")
        {
            // "n" bytes of text in which a two-byte character straddles
            // most block boundaries.
            const std::size_t length = std::stoul(request.get_param_value("n"));
            response.set_content_provider(length, "text/plain",
                                          [](size_t offset, size_t length, httplib::DataSink& sink) {
                                              std::string block;
                                              // Sends at most 65536 bytes per call. The server
                                              // library calls again with a higher offset until the
                                              // announced length is reached, so 300000 bytes take
                                              // five calls.
                                              for (std::size_t i = offset; i < offset + std::min<std::size_t>(length, 65536); ++i)
                                                  block += LargeBodyByte(i);
                                              return sink.write(block.data(), block.size());
                                          });
        }
        else if (request.path == "/redirect")
            response.set_redirect("/p");
        else if (request.path == "/loop")
            response.set_redirect("/loop");
        else if (request.path == "/to")
            response.set_redirect(request.get_param_value("url"));
        else if (request.path == "/zeros.gz")
        {
            // "n" zero bytes, sent gzip-compressed with their encoding named.
            std::size_t left = std::stoul(request.get_param_value("n"));
            const std::string block(std::min<std::size_t>(left, std::size_t(1) << 20), '\0');
            std::string packed;
            httplib::detail::gzip_compressor compressor;
            // The loop body runs at least once, so a request for zero bytes still gets a finished
            // gzip stream. The flag "left == 0" is true in the last round alone, and that round
            // closes the stream.
            do
            {
                const std::size_t length = std::min(left, block.size());
                left -= length;
                compressor.compress(block.data(), length, left == 0, [&](const char* data, std::size_t size) {
                    packed.append(data, size);
                    return true;
                });
            } while (left > 0);
            // Set by hand because the content is already packed. The client sees the encoding and
            // unpacks it, so a small transfer grows on the receiving side.
            response.set_header("Content-Encoding", "gzip");
            response.set_content(packed, "application/octet-stream");
        }
        else if (request.path == "/bad")
            response.set_content(std::string("a\xff" "b\xc3(", 5), "text/plain");
        else if (request.path == "/chunked")
            response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes sent so far: "abc" goes out at 0 and at 3, and at 6
                // the body ends. No length is announced beforehand.
                if (offset >= 6)
                {
                    sink.done();
                    return true;
                }
                return sink.write("abc", 3);
            });
        else if (request.path == "/slow")
            response.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // The first call sends 5 bytes at once, which lets a test see the download under
                // way. Later calls wait for Release, then send 40 blocks of 100000 bytes, the last
                // starting at offset 3900005.
                if (offset == 0)
                    return sink.write("first", 5);
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
                // Let go before writing: a write can block on a slow reader, and Seen and Release
                // need the same mutex.
                lock.unlock();
                if (offset < 4000000)
                    return sink.write(std::string(100000, 'x').data(), 100000);
                sink.done();
                return true;
            });
        else
            response.status = 500;
    }

    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards the release flag and the list of requests, which the server's threads and the test
    // both use.
    std::mutex m_mutex;
    std::condition_variable m_condition;
    // Stays true once set, so a later "/slow" request to the same server does not wait.
    bool m_released = false;
    std::vector<SSeenRequest> m_seen;
};

// Answers one connection on 127.0.0.1 with a response written byte for byte.
class CRawServer
{
public:
    // Lets a test fix the exact headers, including their order, with nothing added by a server
    // library. The port is left at 0 for the kernel to choose and read back afterwards.
    explicit CRawServer(std::string response) : m_response(std::move(response))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 1);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CRawServer()
    {
        // Joined before the socket is closed, because the thread may still be polling it. Each
        // wait in the thread has a time bound, so the join ends even when no client comes.
        m_thread.join();
        ::close(m_socket);
    }
    std::string URL() const { return "127.0.0.1:" + std::to_string(m_port) + "/raw"; }

private:
    void Serve()
    {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) != 1)
            return;
        const int connection = ::accept(m_socket, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        char buffer[1024];
        // Reads up to the blank line that ends the request headers. Closing a socket with unread
        // input can reset the connection and cost the client the response.
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20000) != 1)
                break;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            // Zero means the client closed and a negative value an error. In both cases the
            // response is still attempted.
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        (void)!::send(connection, m_response.data(), m_response.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    std::string m_response;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A listener on 127.0.0.1 that never answers. With a full backlog the
// kernel drops further attempts to connect, which wait for an answer until
// their time-out; otherwise it completes them and the peer says nothing.
class CSilentListener
{
public:
    // Chooses the stage at which a client gets stuck: in the connect when the backlog is full, or
    // after it, waiting for an answer that does not come.
    explicit CSilentListener(bool fullBacklog)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, fullBacklog ? 0 : 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (fullBacklog)
        {
            // A backlog of 0 holds one connection: this one fills it.
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~CSilentListener()
    {
        // A descriptor that was not opened stays at -1 and is skipped, so the same loop serves
        // both kinds of listener.
        for (int descriptor : {m_accepted, m_filler, m_socket})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    std::string URL(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + "/p"; }

    // True while a socket of this process's network waits for the listener
    // to answer its attempt to connect (state SYN_SENT in /proc/net/tcp).
    bool HasWaitingAttempt() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        char remote[16];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", m_port);
        while (std::getline(table, line))
        {
            std::istringstream fields(line);
            std::string slot, local, peer, state;
            fields >> slot >> local >> peer >> state;
            // The socket that fills the backlog has the same peer but is already connected, so its
            // state differs and it is not counted. The table's heading line does not match either.
            if (peer == remote && state == "02")
                return true;
        }
        return false;
    }
    // Accepts a completed connection once its first bytes (a TLS greeting)
    // have arrived; false when none comes within the bound.
    bool AcceptGreeting()
    {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) != 1)
            return false;
        // Kept open until the destructor. Closing it would end the client's handshake with an
        // error instead of leaving it waiting.
        m_accepted = ::accept(m_socket, nullptr, nullptr);
        pollfd readable{m_accepted, POLLIN, 0};
        return m_accepted >= 0 && ::poll(&readable, 1, 20000) == 1;
    }

private:
    int m_socket = -1;
    int m_filler = -1;
    int m_accepted = -1;
    int m_port = 0;
};

// --- Skin models ----------------------------------------------------------

class CCountAction : public CBaseCustomAction
{
public:
    // Writes its name when executed. Registered for the capture actions in the test model, it
    // shows how often and in which order a run opens and closes its edit.
    CCountAction(Strings& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void Execute() override { m_journal.push_back(m_name); }
    bool Connect(IAppModelConnect&) override { return true; }
    void Disconnect() override {}

private:
    Strings& m_journal;
    std::string m_name;
};

class CCountActionFactory : public CBaseCustomActionFactory
{
public:
    explicit CCountActionFactory(Strings& journal) : m_journal(journal) {}
    // The copy refers to the same journal, so it makes no difference to a test which of the
    // factories created an action.
    ICustomActionFactory* Clone() const override { return new CCountActionFactory(m_journal); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        // The action's id is its name in the journal, which gives entries such as
        // "gui.BeginCapture".
        return new CCountAction(m_journal, attributes.GetValue("id"));
    }

private:
    Strings& m_journal;
};

// Journals the requests to stop and the disconnects it receives.
class COrderAction : public CBaseCustomAction
{
public:
    COrderAction(Strings& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void Execute() override {}
    bool Connect(IAppModelConnect&) override { return true; }
    // Only notes the call. With the entry of Disconnect in the same journal, the order across
    // several actions can be read off.
    void RequestStop() override { m_journal.push_back("stop " + m_name); }
    void Disconnect() override { m_journal.push_back("disconnect " + m_name); }

private:
    Strings& m_journal;
    std::string m_name;
};

class COrderActionFactory : public CBaseCustomActionFactory
{
public:
    explicit COrderActionFactory(Strings& journal) : m_journal(journal) {}
    ICustomActionFactory* Clone() const override { return new COrderActionFactory(m_journal); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new COrderAction(m_journal, attributes.GetValue("id"));
    }

private:
    Strings& m_journal;
};

// Objects for every output of the action. The status starts at -1, a value none of the tests
// expects from a run, and the wide maxima let byte counts through. The two capture actions write
// to the journal.
const char kOutputs[] = "<STRING id='url'/><STRING id='body'/><STRING id='headers'/><STRING id='final'/>"
                        "<STRING id='file'/><PARAM id='status' min='-1' max='1000' default='-1'/>"
                        "<PARAM id='progress' max='1e15'/><PARAM id='max' max='1e15'/><PARAM id='cancel' max='1'/>"
                        "<ACTION type='Count' id='gui.BeginCapture'/><ACTION type='Count' id='gui.EndCapture'/>";
// Ends with a blank so that tests can append further attributes. Cancelling is left out, and tests
// that need it add their own event attribute.
const char kAllIds[] = "url_string_id='url' response_body_string_id='body' response_headers_string_id='headers' "
                       "response_url_string_id='final' response_status_param_id='status' progress_param_id='progress' "
                       "max_progress_param_id='max' response_file_path_id='file' ";

class LoadURLTest : public ::testing::Test
{
protected:
    LoadURLTest() : model(true)
    {
        model.factory.AddCustomActionFactory("Count", new CCountActionFactory(journal), true);
    }

    // The outputs stand before the action in the model text and are the same for every test, so a
    // test states only the attributes of the action.
    bool Parse(const std::string& attributes)
    {
        return model.Parse(std::string(kOutputs) + "<ACTION type='LoadURL' id='load' " + attributes + "/>");
    }
    DataModel::Objects::IConstAction& Action()
    {
        auto* action = model.Find<DataModel::Objects::IConstAction>("load");
        EXPECT_NE(action, nullptr);
        return *action;
    }
    // The URL goes through the bound string, since the action reads it from there and Execute
    // takes no argument.
    void Load(const std::string& url)
    {
        String("url").SetValue(url.c_str());
        Action().Execute();
    }
    DataModel::ICaptureString& String(const char* id) { return *model.Find<DataModel::ICaptureString>(id); }
    std::string Text(const char* id) { return String(id).GetValue(); }
    double Value(const char* id) { return model.Value(id); }
    // Runs the model thread's queue until the action's run has ended, bounded.
    bool WaitForEnd()
    {
        // The test's thread plays the model thread. A threaded run posts its steps to the queue,
        // so without RunPending here it would never count as ended. The deadline turns a stuck run
        // into a failed check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Action().IsRunning())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (model.invoker.RunPending() == 0)
                std::this_thread::yield();
        }
        return true;
    }
    // Pumps the queue like WaitForEnd but for a condition of the caller's, including ones outside
    // the model such as a request reaching the server.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (model.invoker.RunPending() == 0)
                std::this_thread::yield();
        }
        return true;
    }

    // Declared before the model, and so destroyed after it, because the model's actions and
    // factories write into it by reference.
    Strings journal;
    AppEngine::Testing::CModelElementsFixture model;
};

// A disconnect waits for the action's run: every action is asked to stop
// first, so runs on threads of their own end together, not one by one.
TEST_F(LoadURLTest, UnloadingAsksEveryActionToStopBeforeDisconnectingAny)
{
    model.factory.AddCustomActionFactory("Order", new COrderActionFactory(journal), true);
    ASSERT_TRUE(model.Parse("<ACTION type='Order' id='a'/><ACTION type='Order' id='b'/><ACTION type='Order' id='c'/>"));
    // Leaves only what Disconnect itself causes in the journal.
    journal.clear();
    model.model.Disconnect();
    EXPECT_EQ(journal, (Strings{"stop a", "stop b", "stop c", "disconnect a", "disconnect b", "disconnect c"}));
}

TEST_F(LoadURLTest, WithoutURLStringTheFactoryRefusesWithItsMessage)
{
    // A missing attribute and an empty one are refused alike.
    for (const char* attribute : {"", "url_string_id=''"})
    {
        SCOPED_TRACE(attribute);
        // A fresh model per row, so an error message left by the first row cannot satisfy the
        // second.
        AppEngine::Testing::CModelElementsFixture fresh;
        EXPECT_FALSE(fresh.Parse(std::string("<ACTION type='LoadURL' id='load' ") + attribute + "/>"));
        EXPECT_TRUE(fresh.HasError("cannot create LoadURL action: url_string_id attribute is empty."));
        EXPECT_EQ(fresh.Find<DataModel::Objects::IConstAction>("load"), nullptr);
    }
}

TEST_F(LoadURLTest, AnInlineRequestDeliversEverythingInsideExecute)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    auto* action = model.Find<DataModel::Objects::IConstAction>("load");
    ASSERT_NE(action, nullptr);
    Load(server.URL("/p?a=1&b=2#fragment"));
    EXPECT_EQ(Value("status"), 200.0);
    EXPECT_EQ(Text("body"), "hello");
    EXPECT_EQ(Text("final"), "http://" + server.URL("/p?a=1&b=2#fragment"));
    EXPECT_EQ(Value("progress"), 5.0);
    // Five bytes in "hello": after a complete body, progress and its maximum agree.
    EXPECT_EQ(Value("max"), 5.0);
    const auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/p?a=1&b=2");
    EXPECT_EQ(seen[0].userAgent, "Orrin-HttpClient");
    // One edit: the capture actions once around the run, no end event.
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture"}));
    EXPECT_FALSE(action->IsRunning());
    // An inline run writes its outputs directly. A posted step would mean that part of the result
    // arrives after Execute has returned.
    EXPECT_EQ(model.invoker.GetPostCount(), 0);

    // The headers: one "name=value\r\n" line each, sorted by name.
    const std::string headers = Text("headers");
    EXPECT_NE(headers.find("Content-Length=5\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Type=text/plain\r\n"), std::string::npos) << headers;
    EXPECT_LT(headers.find("Content-Length="), headers.find("Content-Type="));
    EXPECT_EQ(headers.substr(headers.size() - 2), "\r\n");

    Load(server.URL(""));
    // A URL without a path asks for "/", as an HTTP request needs a target.
    EXPECT_EQ(server.Seen().back().target, "/");
}

TEST_F(LoadURLTest, TheHeaderTextHasOneLinePerHeaderInNameOrder)
{
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    // Two headers and no more, sent in the opposite of name order, so that the whole text can be
    // compared and the sorting shows.
    CRawServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi");
    Load(server.URL());
    EXPECT_EQ(Value("status"), 200.0);
    EXPECT_EQ(Text("body"), "hi");
    EXPECT_EQ(Text("headers"), "Content-Length=2\r\nContent-Type=text/plain\r\n");
}

TEST_F(LoadURLTest, ErrorStatusesRedirectsChunksAndBadText)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    Load(server.URL("/missing"));
    EXPECT_EQ(Value("status"), 404.0);
    EXPECT_EQ(Text("body"), "nope");

    // The scheme is written out here, unlike in the calls around it, so both forms are covered.
    Load("http://" + server.URL("/redirect"));
    EXPECT_EQ(Value("status"), 200.0);
    EXPECT_EQ(Text("body"), "hello");
    // The location as the server gave it.
    EXPECT_EQ(Text("final"), "/p");

    Load(server.URL("/chunked"));
    EXPECT_EQ(Text("body"), "abcabc");
    EXPECT_EQ(Value("progress"), 6.0);
    // A chunked response announces no length, so the maximum is known only at the end, as the six
    // bytes received.
    EXPECT_EQ(Value("max"), 6.0);

    const std::string file = model.folder / "download.bin";
    String("file").SetValue(file.c_str());
    Load(server.URL("/bad"));
    // The text has each invalid byte replaced by U+FFFD, three bytes long. In "\xc3(" only the
    // first byte is invalid, because "(" cannot continue a character and stands for itself.
    EXPECT_EQ(Text("body"), "a\xef\xbf\xbd" "b\xef\xbf\xbd(");
    std::ifstream stream(file, std::ios::binary);
    std::stringstream raw;
    raw << stream.rdbuf();
    // The file receives the bytes as sent. The replacement applies to the text output alone.
    EXPECT_EQ(raw.str(), std::string("a\xff" "b\xc3(", 5));
}

TEST_F(LoadURLTest, RedirectsAreDeliveredThemselvesWhenNotFollowed)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false' follow_redirects='0'"));
    Load(server.URL("/redirect"));
    // The redirect itself is the result, and the final URL is the one asked for, not the location
    // it names.
    EXPECT_EQ(Value("status"), 302.0);
    EXPECT_EQ(Text("final"), "http://" + server.URL("/redirect"));
}

TEST_F(LoadURLTest, RedirectsToOtherOriginsAndRelativePathsAreFollowed)
{
    CTestServer server;
    CTestServer other;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    struct SCase
    {
        std::string url;
        double status;
        const char* body;
        // The location of the last redirect, as the server gave it.
        std::string final;
    };
    // Covers a full URL, one that takes over the scheme, and a bare name, which "/to" resolves to
    // "/p". The last row redirects to itself until the limit.
    const SCase cases[] = {
        {"http://" + server.URL("/to?url=http://" + other.URL("/p")), 200, "hello", "http://" + other.URL("/p")},
        {server.URL("/to?url=//" + other.URL("/missing")), 404, "nope", "//" + other.URL("/missing")},
        {server.URL("/to?url=p"), 200, "hello", "p"},
        // Followed as often as the HTTP client would, then no response.
        {server.URL("/loop"), 1, "", "http://" + server.URL("/loop")},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.url);
        // Cleared so that a row expecting an empty body cannot pass or fail on the text of the row
        // before.
        String("body").SetValue("");
        Load(test.url);
        EXPECT_EQ(Value("status"), test.status);
        EXPECT_EQ(Text("body"), test.body);
        EXPECT_EQ(Text("final"), test.final);
    }
    // Three "/to" requests and one "/p" from the third row make 4. "/loop" is asked for once and
    // then once per allowed redirect. The targets of the first two rows are on the other server.
    EXPECT_EQ(server.Seen().size(), 4u + 1 + CPPHTTPLIB_REDIRECT_MAX_COUNT);
}

// A relative location is read against the URL that answered, its dot
// segments taken out; one that readers take in more than one way (a scheme
// without "//", an empty host, a backslash) ends the run with the refused
// redirect's status, the location as the final URL.
TEST_F(LoadURLTest, RedirectLocationsResolveAsRelativeReferencesOrAreRefused)
{
    CTestServer server;
    CTestServer other;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    constexpr double kRefused = CLoadURLAction::kStatusRedirectRefused;
    const std::string otherHost = other.URL("");
    struct SCase
    {
        std::string location;
        double status;
        // What the answering servers were asked for after the redirect; a
        // path the server does not know is answered 500.
        Strings fetched;
    };
    // Surplus ".." segments stop at the root, so "../../../p" from "/to" is "/p". A final ".." or
    // "." leaves a folder: "/x/.." becomes "/" and "/x/." becomes "/x/". Both are unknown paths,
    // hence the 500.
    const SCase cases[] = {
        {"../../../p", 200, {"server /p"}},
        {"/a/../b/./../p", 200, {"server /p"}},
        {"/./a/./../p", 200, {"server /p"}},
        {"a/b/../../p", 200, {"server /p"}},
        {"./p?x=1#frag", 200, {"server /p?x=1"}},
        {"..", 500, {"server /"}},
        {"/x/..", 500, {"server /"}},
        {"/x/.", 500, {"server /x/"}},
        {"http://" + otherHost + "/x/../p", 200, {"other /p"}},
        {"//" + otherHost + "/x/./../../p", 200, {"other /p"}},
        {"http:p", kRefused, {}},
        {"HTTP:p", kRefused, {}},
        {"https:p", kRefused, {}},
        {"http:/p", kRefused, {}},
        {"http:", kRefused, {}},
        {"http:///p", kRefused, {}},
        {"//", kRefused, {}},
        {"///etc/passwd", kRefused, {}},
        {"\\\\" + otherHost + "/p", kRefused, {}},
        {"/\\" + otherHost + "/p", kRefused, {}},
        {"/a\\..\\p", kRefused, {}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.location);
        // One more than the requests so far, which skips the "/to" request that this row itself
        // makes. The other server gets no such request, so its count is taken as it is.
        const std::size_t before = server.Seen().size() + 1;
        const std::size_t otherBefore = other.Seen().size();
        // Encoded so that characters such as '?', '#' and '&' in the location reach the server
        // inside one parameter instead of splitting the URL.
        Load(server.URL("/to?url=" + httplib::detail::encode_query_param(test.location)));
        EXPECT_EQ(Value("status"), test.status);
        // The location is reported exactly as received, unresolved, for followed and refused
        // redirects alike.
        EXPECT_EQ(Text("final"), test.location);
        Strings fetched;
        for (CTestServer* seen : {&server, &other})
        {
            const auto requests = seen->Seen();
            // Requests are gathered server by server and not by time. That is enough here, as each
            // row expects at most one.
            for (std::size_t i = seen == &server ? before : otherBefore; i < requests.size(); ++i)
                fetched.push_back((seen == &server ? "server " : "other ") + requests[i].target);
        }
        EXPECT_EQ(fetched, test.fetched);
    }
}

// Only an http or https location is followed, its scheme in any case; any
// other ends the run with its own status, the location as the final URL.
TEST_F(LoadURLTest, OnlyHTTPAndHTTPSLocationsAreFollowed)
{
    CTestServer server;
    CTestServer other;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    constexpr double kRefused = CLoadURLAction::kStatusRedirectRefused;
    struct SCase
    {
        std::string location;
        double status;
        const char* body;
        // What the answering servers were asked for after the redirect.
        Strings fetched;
    };
    // The scheme is compared without regard to case in both directions: "HTTP" is followed and
    // "FILE" is refused. The ftp row points at a live server, so an empty list of requests shows
    // that no connection was used to fetch it.
    const SCase cases[] = {
        {"HTTP://" + server.URL("/p"), 200, "hello", {"/p"}},
        {"Http://" + other.URL("/p"), 200, "hello", {"/p"}},
        {"file:///etc/passwd", kRefused, "", {}},
        {"FILE:///etc/passwd", kRefused, "", {}},
        {"ftp://" + server.URL("/p"), kRefused, "", {}},
        {"data:text/plain,hello", kRefused, "", {}},
        {"javascript:alert(1)", kRefused, "", {}},
        {"p", 200, "hello", {"/p"}},
        {"http://" + other.URL("/p"), 200, "hello", {"/p"}},
        {"//" + other.URL("/p"), 200, "hello", {"/p"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.location);
        const std::size_t before = server.Seen().size() + 1;
        const std::size_t otherBefore = other.Seen().size();
        // A refused redirect must deliver no body, which would not show if the text of an earlier
        // row were still there.
        String("body").SetValue("");
        Load(server.URL("/to?url=" + httplib::detail::encode_query_param(test.location)));
        EXPECT_EQ(Value("status"), test.status);
        EXPECT_EQ(Text("body"), test.body);
        EXPECT_EQ(Text("final"), test.location);
        Strings fetched;
        for (CTestServer* seen : {&server, &other})
        {
            const auto requests = seen->Seen();
            for (std::size_t i = seen == &server ? before : otherBefore; i < requests.size(); ++i)
                fetched.push_back(requests[i].target);
        }
        EXPECT_EQ(fetched, test.fetched);
    }
}

TEST_F(LoadURLTest, RunsWithoutResponseEndWithStatusOneAndKeepTheOldFile)
{
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    const std::string file = model.folder.WriteFile("kept.txt", "old");
    String("file").SetValue(file.c_str());
    int port = 0;
    {
        // Started and stopped to obtain a port on which nothing listens any more, so that a
        // connection to it is refused.
        CTestServer gone;
        port = gone.Port();
    }
    // Four ways to get no response: a scheme that is not supported, a refused connection, a port
    // number too large for a port, and a URL that does not match because of the line break after
    // '#'.
    for (const std::string& url : Strings{"ftp://127.0.0.1/x", "127.0.0.1:" + std::to_string(port) + "/p",
                                  "http://h:99999999999999999999/", "http://h/p#a\nb"})
    {
        SCOPED_TRACE(url);
        journal.clear();
        // Reset so that the 1 checked below comes from this row. The journal is cleared for the
        // same reason.
        model.Param("status").SetValue(0);
        Load(url);
        EXPECT_EQ(Value("status"), 1.0);
        EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture"}));
    }
    std::ifstream stream(file);
    std::string text;
    std::getline(stream, text);
    EXPECT_EQ(text, "old");
}

TEST_F(LoadURLTest, OutputsAlreadyCapturingAreLeftToTheirGesture)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    // Stands for a user gesture on the output. The run must neither begin it again nor end it,
    // while outputs it opened itself are closed.
    model.Param("status").BeginCapture();
    Load(server.URL("/p"));
    EXPECT_TRUE(model.Param("status").IsCapturing());
    EXPECT_FALSE(String("body").IsCapturing());
    model.Param("status").EndCapture();
}

TEST_F(LoadURLTest, AThreadedRunReturnsAtOnceAndEndsOnTheModelThread)
{
    CTestServer server;
    ASSERT_TRUE(Parse(kAllIds));
    auto& action = Action();
    Load(server.URL("/p"));
    EXPECT_TRUE(action.IsRunning());
    // Nothing has pumped the queue yet, so no result can have been delivered even if the server
    // has already answered.
    EXPECT_EQ(Text("body"), "");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Value("status"), 200.0);
    EXPECT_EQ(Text("body"), "hello");
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture"}));

    // However the updates fall between the blocks, the last one shows the
    // whole body.
    const std::string whole = LargeBody(300000);
    std::string expected;
    utf8::replace_invalid(whole.begin(), whole.end(), std::back_inserter(expected));
    Load(server.URL("/large?n=300000"));
    ASSERT_TRUE(WaitForEnd());
    // Compared inside EXPECT_TRUE so that a failure does not print several hundred thousand
    // characters.
    EXPECT_TRUE(Text("body") == expected);
}

TEST_F(LoadURLTest, TheCancelEventStopsADownloadWithWhatArrived)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "cancel_event_id='cancel.value_changed'"));
    const std::string file = model.folder.WriteFile("kept.txt", "old");
    String("file").SetValue(file.c_str());
    Load(server.URL("/slow"));
    // Waits until part of the body is in the model, so the cancel hits a download in progress and
    // not one still connecting.
    ASSERT_TRUE(WaitFor([&] { return Text("body") == "first"; }));
    // Set while the server still holds back the rest, so the run cannot have completed before the
    // event arrives.
    model.Param("cancel").SetValue(1);
    server.Release();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Value("status"), 1.0);
    // More blocks may have arrived before the run noticed the request, so only the start of the
    // text is certain.
    EXPECT_EQ(Text("body").substr(0, 5), "first");
    std::ifstream stream(file);
    std::string text;
    std::getline(stream, text);
    // The partial download must not replace the file, although a partial body is kept in the text
    // output.
    EXPECT_EQ(text, "old");
}

TEST_F(LoadURLTest, ASecondRunEndsTheFirstAtOnceWithOneEndEventEach)
{
    CTestServer server;
    ASSERT_TRUE(Parse(kAllIds));
    auto& action = Action();
    Load(server.URL("/slow"));
    ASSERT_TRUE(WaitFor([&] { return Text("body") == "first"; }));
    // Lets the server's worker leave its wait. The first run is ended by the next Execute, whose
    // effect on the journal is checked before the queue is pumped.
    server.Release();
    Load(server.URL("/p"));
    // The first run ended inside Execute: its captures closed, once.
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture", "gui.BeginCapture"}));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(action.IsRunning());
    EXPECT_EQ(Value("status"), 200.0);
    EXPECT_EQ(Text("body"), "hello");
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture", "gui.BeginCapture", "gui.EndCapture"}));
}

TEST_F(LoadURLTest, DisconnectingMidRunDeliversTheQueuedSteps)
{
    CTestServer server;
    ASSERT_TRUE(Parse(kAllIds));
    Load(server.URL("/slow"));
    ASSERT_TRUE(WaitFor([&] { return Text("body") == "first"; }));
    server.Release();
    model.model.Disconnect();
    // Checked without pumping: Disconnect itself has to run the steps still queued, or the
    // captures would stay open.
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture"}));
    EXPECT_NE(Value("status"), 0.0);
    EXPECT_FALSE(String("body").IsCapturing());
    model.invoker.RunPending();
    // Pumping afterwards must change nothing. A step delivered a second time would add another end
    // of capture.
    EXPECT_EQ(journal, (Strings{"gui.BeginCapture", "gui.EndCapture"}));
}

// --- Bounds of a run -------------------------------------------------------

// Half the time-out the skins below set: a stop that waits for the attempt to
// time out cannot come in under it, however slow the machine.
constexpr auto kWellBeforeTheTimeout = std::chrono::seconds(6);

// The three ways to end a run early that the stop tests go through: the bound event, a new
// Execute, and the disconnect of the model.
enum class EStop
{
    kCancelEvent,
    kSecondRun,
    kDisconnect
};

struct SStopCase
{
    const char* name;
    const char* scheme;
    // Still connecting when stopped; otherwise connected and waiting for
    // the peer's side of the TLS handshake.
    bool connecting;
    EStop stop;
};

// The rows of the tables below print as their names.
template <typename Case>
    requires requires(const Case& test) { test.name; }
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the case types. The constraint keeps it away from types without a name.
void PrintTo(const Case& test, std::ostream* out)
{
    *out << test.name;
}

class LoadURLStoppingTest : public LoadURLTest
{
protected:
    // Stops the run in progress and checks that it ended within `limit`.
    void StopTheRun(EStop stop, std::chrono::milliseconds limit = kWellBeforeTheTimeout)
    {
        // Taken before the stop, so the time includes whatever the stopping call itself waits for,
        // such as the end of a request thread.
        const auto start = std::chrono::steady_clock::now();
        switch (stop)
        {
        case EStop::kCancelEvent:
            model.Param("cancel").SetValue(1);
            ASSERT_TRUE(WaitForEnd());
            EXPECT_EQ(Value("status"), 1.0);
            break;
        case EStop::kSecondRun:
            // The first run ends inside the second's Execute.
            Load("");
            EXPECT_EQ(Value("status"), 1.0);
            break;
        // No status is checked here. The measured time and the return of the call are what count.
        case EStop::kDisconnect:
            model.model.Disconnect();
            break;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    }
};

class LoadURLStopTest : public LoadURLStoppingTest, public ::testing::WithParamInterface<SStopCase>
{
};

TEST_P(LoadURLStopTest, EndsTheRunWellBeforeTheTimeOut)
{
    const SStopCase& test = GetParam();
    // A row that stops while connecting needs the full backlog. The others get a connection that
    // is completed by the kernel and then left without an answer.
    CSilentListener listener(test.connecting);
    ASSERT_TRUE(Parse(std::string(kAllIds) + "cancel_event_id='cancel.value_changed' timeout_seconds='12'"));
    Load(listener.URL(test.scheme));
    // Waits until the run has reached the stage under test. A stop that came earlier would end the
    // run without touching the connect or the handshake.
    if (test.connecting)
        ASSERT_TRUE(WaitFor([&] { return listener.HasWaitingAttempt(); }));
    else
        ASSERT_TRUE(listener.AcceptGreeting());

    StopTheRun(test.stop);
}

INSTANTIATE_TEST_SUITE_P(Stops, LoadURLStopTest,
                         ::testing::Values(SStopCase{"CancelWhileConnecting", "http", true, EStop::kCancelEvent},
                                           SStopCase{"SecondRunWhileConnecting", "http", true, EStop::kSecondRun},
                                           SStopCase{"DisconnectWhileConnecting", "http", true, EStop::kDisconnect},
                                           SStopCase{"CancelDuringTheHandshake", "https", false, EStop::kCancelEvent},
                                           SStopCase{"DisconnectDuringTheHandshake", "https", false,
                                                     EStop::kDisconnect}),
                         [](const ::testing::TestParamInfo<SStopCase>& info) { return info.param.name; });

// A name server that takes every query and never answers: the only one in
// a process of its own user, mount and network namespaces, where it listens
// on the loopback address and /etc/resolv.conf names it. The look-ups give up
// after 4 s, which the process waits for when it ends; a stop that waited for
// them could not come in under half that.
constexpr const char* kSilentNameServer = "ORRIN_TEST_SILENT_NAME_SERVER";
// A name that the namespaces' hosts file gives the loopback address.
constexpr const char* kHostsFileName = "orrin-hosts-entry.test";

class CSilentNameServer
{
public:
    // Set up once for the process.
    static const CSilentNameServer& Get()
    {
        // A function-local static runs the set-up on first use, once per process. If a step fails,
        // the listening flag stays false and SetUp of the tests reports it.
        static const CSilentNameServer server;
        return server;
    }
    bool IsListening() const { return m_listening; }
    // True once a query has arrived within `bound`; takes every query
    // waiting, so the next call waits for a new one.
    bool TakeQueries(std::chrono::milliseconds bound) const
    {
        pollfd readable{m_socket, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(bound.count())) != 1)
            return false;
        char query[512];
        // Empties the socket without waiting. The content is ignored and may be cut off at the
        // buffer's size, since only the arrival of a query matters.
        while (::recv(m_socket, query, sizeof query, MSG_DONTWAIT) >= 0)
        {
        }
        return true;
    }

private:
    CSilentNameServer()
    {
        const std::string configuration = m_folder / "resolv.conf";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is mounted. One attempt of 4 s is what lets a stop be told from a look-up that
        // ran out.
        std::ofstream(configuration) << "nameserver 127.0.0.1\noptions timeout:4 attempts:1\n";
        // A bind mount covers the system's file inside this mount namespace without changing it
        // for the rest of the machine. It needs the rights that the user namespace gives.
        if (::mount(configuration.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            return;
        const std::string hosts = m_folder / "hosts";
        // Gives the look-up tests names that are answered from the file, next to names that must
        // go to the silent server.
        std::ofstream(hosts) << "127.0.0.1 localhost\n::1 localhost\n127.0.0.1 " << kHostsFileName << "\n";
        if (::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
            return;
        // A new network namespace starts with its loopback interface down.
        const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        // Reads the interface's flags, adds the one that brings it up and writes them back. The
        // comma expression sets the flag before the second call uses it, and a failed step skips
        // those after it.
        const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0 &&
                        (request.ifr_flags |= IFF_UP, ::ioctl(control, SIOCSIFFLAGS, &request) == 0);
        if (control >= 0)
            ::close(control);
        // Open until the process ends: the queries wait in its queue.
        const int socket = up ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port on which resolvers expect a name server. Binding it needs privileges, which the
        // process has within its own namespaces.
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        m_socket = socket;
    }

    Orrin::Testing::CScopedTempDirectory m_folder;
    bool m_listening = false;
    int m_socket = -1;
};

// The threads of this process; with a name, those of that name.
std::size_t CountThreads(const char* name = nullptr)
{
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        // A thread can end between the listing and the read. Its name then stays empty and it is
        // not counted under a name.
        std::string comm;
        if (name)
            std::getline(std::ifstream(task.path() / "comm"), comm);
        // Adds one for each thread when no name is given, and otherwise for those whose name is
        // equal.
        count += !name || comm == name;
    }
    return count;
}

struct SLookUpCase
{
    const char* name;
    EStop stop;
    // Reaches the unanswered name through a redirect from a loopback server.
    bool redirected;
};

// Runs only inside the namespaces, where the test at the end starts it.
class LoadURLLookUpThreadsTest : public LoadURLStoppingTest
{
protected:
    void SetUp() override
    {
        // The variable is set by the test that opens the namespaces. Without it the system's own
        // name files would be in use, so the test is skipped before its body runs.
        if (!std::getenv(kSilentNameServer))
            GTEST_SKIP() << "runs inside LoadURLSilentNameServerTest's namespaces";
        ASSERT_TRUE(CSilentNameServer::Get().IsListening());
    }
};

class LoadURLLookUpTest : public LoadURLLookUpThreadsTest, public ::testing::WithParamInterface<SLookUpCase>
{
};

TEST_P(LoadURLLookUpTest, EndsARunWhoseHostNameIsNeverAnswered)
{
    const SLookUpCase& test = GetParam();
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "cancel_event_id='cancel.value_changed' timeout_seconds='12'"));
    if (test.redirected)
    {
        // The first server is addressed by number and needs no look-up, so the name server is
        // first asked for the redirect's target. A request seen means that the run is past the
        // first connection.
        Load("http://" + server.URL("/to?url=http://never.answers.test/"));
        ASSERT_TRUE(WaitFor([&] { return !server.Seen().empty(); }));
    }
    else
    {
        Load("http://never.answers.test/");
        // Time for the run to reach the look-up; a stop before it is the
        // case of the tests above.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A stop that waited for the resolver would take up to 4 s, far beyond this limit.
    StopTheRun(test.stop, std::chrono::milliseconds(100));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, LoadURLLookUpTest,
    ::testing::Values(SLookUpCase{"Cancel", EStop::kCancelEvent, false},
                      SLookUpCase{"SecondRun", EStop::kSecondRun, false},
                      SLookUpCase{"Disconnect", EStop::kDisconnect, false},
                      SLookUpCase{"RedirectedCancel", EStop::kCancelEvent, true},
                      SLookUpCase{"RedirectedSecondRun", EStop::kSecondRun, true},
                      SLookUpCase{"RedirectedDisconnect", EStop::kDisconnect, true}),
    [](const ::testing::TestParamInfo<SLookUpCase>& info) { return info.param.name; });

TEST_F(LoadURLLookUpThreadsTest, TwoHundredActionsPressedFourTimesLeaveNoThreadBehind)
{
    constexpr std::size_t kActions = 200;
    std::string skin = kOutputs;
    // Every action shares the one URL string, and no outputs are bound, so the test measures
    // threads and not delivery.
    for (std::size_t i = 0; i < kActions; ++i)
        skin += "<ACTION type='LoadURL' id='load" + std::to_string(i) + "' url_string_id='url' track_undo='false'/>";
    ASSERT_TRUE(model.Parse(skin));
    String("url").SetValue("http://never.answers.test/");
    // A sanitizer's runtime may start a thread of its own with the first.
    std::thread([] {}).join();
    // Each action's run waits on a request thread of its own, and nothing
    // else waits for the name server.
    const std::size_t allowed = CountThreads() + kActions;
    // From the second round on, each Execute finds its action's earlier look-up still pending and
    // has to end it first. The number of request threads therefore stays at one per action and
    // does not grow to 800.
    for (int press = 0; press < 4; ++press)
    {
        for (std::size_t i = 0; i < kActions; ++i)
            model.Find<DataModel::Objects::IConstAction>(("load" + std::to_string(i)).c_str())->Execute();
        // A thread just joined may linger a moment in the task list; a
        // look-up left waiting stays for the name server's whole time-out.
        EXPECT_TRUE(WaitFor([&] { return CountThreads() <= allowed; }, std::chrono::seconds(2)))
            << "press " << press << ": " << CountThreads() << " threads";
    }
    // Unloading with every look-up pending.
    ASSERT_TRUE(CSilentNameServer::Get().TakeQueries(std::chrono::seconds(10)));
    // The clock starts after a query was seen, so look-ups are known to be in progress when the
    // model is disconnected.
    const auto start = std::chrono::steady_clock::now();
    model.model.Disconnect();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("unload with %zu look-ups pending took %lld us\n", kActions,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    // Every request is asked to stop before any is joined, so their threads
    // leave their look-ups together. What is left is the release of 200
    // thread stacks, which a loaded machine and a sanitizer's thread records
    // slow (tens of milliseconds in an optimised build); a stop that waited
    // for the name server would take its 4 s.
    EXPECT_LT(took, std::chrono::seconds(3));
}

// A stopped look-up of a name the server never answers leaves nothing
// behind: a name the system answers at once (the hosts file's) is answered
// at once however many were stopped before it.
TEST_F(LoadURLLookUpThreadsTest, NamesAnsweredAtOnceStayFastAfterStoppedLookUps)
{
    const CSilentNameServer& nameServer = CSilentNameServer::Get();
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    // The threads counted once warm: a sanitizer's runtime, the library's
    // first look-up and the server's first answer may each start one of
    // their own (the server's pool grows after it reports running).
    std::thread([] {}).join();
    // Uses the name and not the number, so that this warm-up run goes through a look-up as well.
    const std::string local = "http://localhost:" + std::to_string(server.Port()) + "/p";
    Load(local);
    ASSERT_EQ(Value("status"), 200.0);
    const std::size_t threads = CountThreads();
    const timeval timeout{30, 0};
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::duration took) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    };
    int stopped = 0;
    // The totals are cumulative, as the counter below is not reset: the rounds add 4, then 36,
    // then 360 stopped look-ups.
    for (const int total : {4, 40, 400})
    {
        std::vector<Clock::duration> stops;
        for (; stopped < total; ++stopped)
        {
            CStoppableConnection connection;
            // Armed before the request thread exists, so the stop below cannot come ahead of it.
            connection.Arm();
            std::thread request([&] {
                httplib::Error error;
                const int socket = connection.Connect("never.answers.test", 80, timeout, timeout, timeout, error);
                if (socket >= 0)
                    ::close(socket);
            });
            // Waits for this look-up's own query. Earlier ones were taken from the socket by the
            // calls before, so a true result means that the look-up is in progress now.
            const bool asked = nameServer.TakeQueries(std::chrono::seconds(10));
            const auto start = Clock::now();
            connection.Stop();
            request.join();
            stops.push_back(Clock::now() - start);
            // Checked after the join. A failed assertion returns at once, and leaving while the
            // thread is still joinable would terminate the process.
            ASSERT_TRUE(asked) << "look-up " << stopped << " sent no query";
        }
        // Sorted to read off the median at half the size and the slowest at the end. In the first
        // round of 4 the median is the element at index 2.
        std::sort(stops.begin(), stops.end());
        std::printf("after %d stopped look-ups: median stop %lld us, slowest %lld us\n", total,
                    micros(stops[stops.size() / 2]), micros(stops.back()));
        // A stop that waited for the name server would take its 4 s; on a
        // loaded machine a thread may wait its turn for a while.
        EXPECT_LT(stops[stops.size() / 2], std::chrono::milliseconds(100)) << total;
        EXPECT_LT(stops.back(), std::chrono::seconds(1)) << total;
        EXPECT_TRUE(WaitFor([&] { return CountThreads() <= threads; }, std::chrono::seconds(2)))
            << total << ": " << CountThreads() << " threads";
        // Both names come from the mounted hosts file, one of them a usual entry and one made up
        // for this test.
        for (const char* name : {"localhost", kHostsFileName})
        {
            CStoppableConnection connection;
            connection.Arm();
            httplib::Error error;
            const auto start = Clock::now();
            const int socket = connection.Connect(name, server.Port(), timeout, timeout, timeout, error);
            const auto took = Clock::now() - start;
            std::printf("after %d stopped look-ups: %s connected in %lld us\n", total, name, micros(took));
            EXPECT_GE(socket, 0) << name;
            EXPECT_LT(took, std::chrono::milliseconds(100)) << total << " " << name;
            // The connected socket belongs to the caller, who closes it before releasing the
            // connection object.
            if (socket >= 0)
                ::close(socket);
            connection.Release();
        }
        // Repeats the measurement through the whole action, so a delay outside the connection
        // class would show too.
        const auto start = Clock::now();
        Load(local);
        const auto took = Clock::now() - start;
        std::printf("after %d stopped look-ups: LoadURL of localhost took %lld us\n", total, micros(took));
        EXPECT_EQ(Value("status"), 200.0);
        EXPECT_LT(took, std::chrono::milliseconds(100)) << total;
    }
}

// The action's time-out bounds the look-up and the connect together.
TEST_F(LoadURLLookUpThreadsTest, TheTimeOutEndsARunWhoseNameIsNeverAnswered)
{
    // Shorter than the resolver's 4 s, so a run that ends in time was ended by the action's own
    // bound.
    ASSERT_TRUE(Parse(std::string(kAllIds) + "timeout_seconds='2'"));
    const auto start = std::chrono::steady_clock::now();
    Load("http://never.answers.test/");
    ASSERT_TRUE(WaitForEnd());
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("a run with a 2 s time-out ended after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(Value("status"), static_cast<double>(CLoadURLAction::kStatusNoResponse));
    // Leaves half a second over the 2 s for a slow machine and still lies below the resolver's 4
    // s.
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// A hosts file or resolver configuration that is a pipe would hold whoever
// opens it until something writes to it: a run ends unanswered instead, and
// neither it nor the unload waits.
class LoadURLLookUpNameFilePipeTest : public LoadURLLookUpThreadsTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LoadURLLookUpNameFilePipeTest, HoldsNeitherTheRunNorTheUnload)
{
    const char* file = GetParam();
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Puts the pipe in place of the file named by the parameter, inside this mount namespace. It
    // is removed again below, since the later tests need the regular file.
    ASSERT_EQ(::mount(pipe.c_str(), file, nullptr, MS_BIND, nullptr), 0);
    // Frees, after a while, a reader the pipe holds, so that a run that
    // opened it still ends and the test with it.
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        const auto release = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done)
        {
            if (std::chrono::steady_clock::now() > release)
            {
                // Opening a pipe for writing without blocking fails when no reader has it open, so
                // this thread cannot get stuck itself. If a reader is waiting, opening and closing
                // lets it continue with an end of file.
                const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    ASSERT_TRUE(Parse(std::string(kAllIds) + "timeout_seconds='10'"));
    Load("http://never.answers.test/");
    const auto start = std::chrono::steady_clock::now();
    const bool ended = WaitForEnd();
    const auto took = std::chrono::steady_clock::now() - start;
    // The helper thread is stopped and joined before the unmount and the checks, so the pipe is
    // out of the way whatever the result.
    done = true;
    releaser.join();
    ::umount2(file, MNT_DETACH);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Value("status"), static_cast<double>(CLoadURLAction::kStatusNoResponse));
    // Far below the 3 s after which the helper frees a reader, so a run that had opened the pipe
    // and waited would not pass.
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadURLLookUpNameFilePipeTest, ::testing::Values("/etc/hosts", "/etc/resolv.conf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain slashes, so the paths are turned into
                             // words.
                             return std::string(info.param).find("hosts") != std::string::npos ? "Hosts"
                                                                                               : "ResolverConfiguration";
                         });

// Name servers on loopback addresses of the namespaces, named in the
// resolver configuration in place of the silent one while this lives:
// `refusing` that refuse every query, then one that gives every address
// query the loopback address. They answer from a process of their own.
class CNameServers
{
public:
    CNameServers(int refusing, const std::string& options)
    {
        std::ostringstream configuration;
        // Runs one time more than the number that refuse: the last server is the one that answers.
        for (int i = 0; i <= refusing; ++i)
        {
            const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<uint32_t>(i));
            // On failure the constructor leaves before it has touched the configuration or forked.
            // IsListening is then false, and the destructor closes the sockets opened so far and
            // restores nothing.
            if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            {
                if (socket >= 0)
                    ::close(socket);
                return;
            }
            m_sockets.push_back(socket);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            configuration << "nameserver " << text << "\n";
        }
        configuration << options << "\n";
        // With a zero byte as delimiter the whole file is read in one call. The text is kept to be
        // written back by the destructor.
        std::getline(std::ifstream("/etc/resolv.conf"), m_kept, '\0');
        // Written in place and not replaced, so it goes through the bind mount into the temporary
        // file that stands for the system's one.
        std::ofstream("/etc/resolv.conf") << configuration.str();
        // The child shares the bound sockets and answers from its own process, so the parent's
        // thread counts and timings are not affected. It stays in Serve and does not return into
        // the test.
        m_server = ::fork();
        if (m_server == 0)
            Serve();
    }
    ~CNameServers()
    {
        // The child loops without end, so it is killed and then waited for, which keeps it from
        // remaining as a zombie.
        if (m_server > 0)
        {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
        for (const int socket : m_sockets)
            ::close(socket);
        if (!m_kept.empty())
            std::ofstream("/etc/resolv.conf") << m_kept;
    }
    bool IsListening() const { return m_server > 0; }

private:
    // The forked process: only calls safe after a fork, on its stack.
    [[noreturn]] void Serve() const
    {
        // A fixed array in place of a vector, since allocating after a fork may meet a lock held
        // by a thread that does not exist in the child. Sockets beyond the 64th would not be
        // served.
        pollfd waiting[64];
        const nfds_t count = std::min<nfds_t>(m_sockets.size(), 64);
        for (nfds_t i = 0; i < count; ++i)
            waiting[i] = {m_sockets[i], POLLIN, 0};
        for (;;)
        {
            // An interrupted wait goes on to the loop. A socket without a packet then gives an
            // error from the non-blocking read and is skipped.
            if (::poll(waiting, count, -1) < 0 && errno != EINTR)
                ::_exit(1);
            for (nfds_t i = 0; i < count; ++i)
            {
                if (waiting[i].revents == 0)
                    continue;
                unsigned char packet[512];
                sockaddr_storage from{};
                socklen_t fromLength = sizeof from;
                // Reads 16 bytes less than the buffer holds, which is the size of the record
                // appended to an answer.
                const ssize_t got = ::recvfrom(waiting[i].fd, packet, sizeof packet - 16, MSG_DONTWAIT,
                                               reinterpret_cast<sockaddr*>(&from), &fromLength);
                // Drops errors and packets shorter than a DNS header of 12 bytes.
                if (got < 12)
                    continue;
                // The question's end: its name's labels, its type and class.
                std::size_t end = 12;
                // Each label is a length byte followed by that many characters. "answered.test"
                // starts at 12, goes on to 21 and reaches the closing zero at 26.
                while (end < static_cast<std::size_t>(got) && packet[end] != 0)
                    end += packet[end] + 1u;
                // Passes the closing zero and two bytes each for type and class. For
                // "answered.test" the question then ends at 31, with the type in bytes 27 and 28.
                end += 5;
                if (end > static_cast<std::size_t>(got))
                    continue;
                const bool addressQuery = packet[end - 4] == 0 && packet[end - 3] == 1;
                // Only the last socket gives an answer. The ones before it refuse, which sends the
                // resolver on to the next server.
                const bool answers = i + 1 == count;
                packet[2] = static_cast<unsigned char>(packet[2] | 0x80);
                // Refused (5), or no error.
                packet[3] = static_cast<unsigned char>(0x80 | (answers ? 0 : 5));
                // Clears the counts of the records after the question, because the response is cut
                // off at the question's end and must not announce records it no longer carries.
                std::memset(packet + 6, 0, 6);
                // The last server answers other kinds of query without an error and without a
                // record, so the resolver takes the name as existing.
                if (answers && addressQuery)
                {
                    packet[7] = 1;
                    const unsigned char record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
                    std::memcpy(packet + end, record, sizeof record);
                    end += sizeof record;
                }
                ::sendto(waiting[i].fd, packet, end, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            }
        }
    }

    std::vector<int> m_sockets;
    std::string m_kept;
    pid_t m_server = -1;
};

// The resolver's channel holds a socket for every name server it tried: one
// past the sixteenth is listened to like the first.
TEST_F(LoadURLLookUpThreadsTest, ANameServerPastTheSixteenthIsListenedTo)
{
    CTestServer server;
    // Sixteen servers refuse at once, so the look-up gets to the seventeenth quickly. If that one
    // were not heard, the single attempt of 1 s would run out.
    const CNameServers nameServers(16, "options timeout:1 attempts:1");
    ASSERT_TRUE(nameServers.IsListening());
    using Clock = std::chrono::steady_clock;
    Clock::duration slowest{};
    int answered = 0;
    // Stops at the first look-up that fails, since the number answered then falls behind the
    // index. This avoids waiting for up to a hundred time-outs.
    for (int i = 0; i < 100 && answered == i; ++i)
    {
        const auto start = Clock::now();
        CHostLookup lookup("answered.test", 80);
        // Wait also returns true for a look-up that ended without a result, so the addresses are
        // checked as well.
        answered += lookup.Wait(std::chrono::seconds(3)) && !lookup.GetAddresses().empty();
        slowest = std::max(slowest, Clock::now() - start);
    }
    std::printf("100 look-ups answered by the 17th name server: %d answered, slowest %lld ms\n", answered,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
    EXPECT_EQ(answered, 100);
    EXPECT_LT(slowest, std::chrono::seconds(1));
    // The same name through the action: the answer is the loopback address, where the test server
    // listens on its own port.
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false' timeout_seconds='3'"));
    Load("http://answered.test:" + std::to_string(server.Port()) + "/p");
    EXPECT_EQ(Value("status"), 200.0);
}

// The resolver configuration's time-out and attempts, and those of the
// environment over them, bound a look-up no name server answers.
TEST_F(LoadURLLookUpThreadsTest, TheConfiguredTimeOutAndAttemptsBoundALookUp)
{
    struct SCase
    {
        const char* options;
        const char* environment;
    };
    // The second row's file allows 4 s per attempt, beyond the limit checked below, so it can pass
    // only if the environment's values take precedence.
    for (const SCase& test : {SCase{"options timeout:1 attempts:1", nullptr},
                              SCase{"options timeout:4 attempts:4", "timeout:1 attempts:1"}})
    {
        SCOPED_TRACE(test.options);
        std::string kept;
        std::getline(std::ifstream("/etc/resolv.conf"), kept, '\0');
        std::ofstream("/etc/resolv.conf") << "nameserver 127.0.0.1\n" << test.options << "\n";
        if (test.environment)
            ::setenv("RES_OPTIONS", test.environment, 1);
        const auto start = std::chrono::steady_clock::now();
        CHostLookup lookup("never.answers.test", 80);
        // True means that the look-up ended before the 10 s were over, with or without addresses.
        const bool answered = lookup.Wait(std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - start;
        ::unsetenv("RES_OPTIONS");
        // The configuration is put back before the checks, together with the environment variable,
        // so a failing row does not disturb the next one or later tests.
        std::ofstream("/etc/resolv.conf") << kept;
        std::printf("%s%s%s: the look-up ended %s after %lld ms\n", test.options, test.environment ? ", RES_OPTIONS " : "",
                    test.environment ? test.environment : "", answered ? "unanswered" : "still waiting",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_TRUE(answered);
        EXPECT_TRUE(lookup.GetAddresses().empty());
        EXPECT_LT(took, std::chrono::milliseconds(2500));
    }
}

// A time-out under a second is a bound of its own, not none; 0 still ends a
// run that needs a name server at once.
TEST_F(LoadURLLookUpThreadsTest, ATimeOutUnderASecondBoundsTheLookUp)
{
    // The lower bound shows that a fraction is not cut down to 0, and the upper one that it is not
    // taken for having no time-out.
    struct SCase
    {
        const char* seconds;
        std::chrono::milliseconds least;
        std::chrono::milliseconds most;
    };
    using std::chrono::milliseconds;
    for (const SCase& test : {SCase{"0.5", milliseconds(450), milliseconds(1500)},
                              SCase{"0.99", milliseconds(900), milliseconds(2000)},
                              SCase{"0", milliseconds(0), milliseconds(400)}})
    {
        SCOPED_TRACE(test.seconds);
        // A new model for each row, as the time-out is an attribute of the parsed text. The
        // capture actions' factory has to be registered again for it.
        AppEngine::Testing::CModelElementsFixture fresh(true);
        fresh.factory.AddCustomActionFactory("Count", new CCountActionFactory(journal), true);
        // Inline, so the time measured around Execute is the whole run without the pumping of a
        // queue.
        ASSERT_TRUE(fresh.Parse(std::string(kOutputs) + "<ACTION type='LoadURL' id='load' " + kAllIds +
                                "threaded='false' timeout_seconds='" + test.seconds + "'/>"));
        fresh.Find<DataModel::ICaptureString>("url")->SetValue("http://never.answers.test/");
        const auto start = std::chrono::steady_clock::now();
        fresh.Find<DataModel::Objects::IConstAction>("load")->Execute();
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("timeout_seconds='%s' on an unanswered name: status %g after %lld ms\n", test.seconds,
                    fresh.Value("status"),
                    static_cast<long long>(std::chrono::duration_cast<milliseconds>(took).count()));
        EXPECT_EQ(fresh.Value("status"), static_cast<double>(CLoadURLAction::kStatusNoResponse));
        EXPECT_GE(took, test.least);
        EXPECT_LT(took, test.most);
    }
}

// Set in the process that ends with a look-up pending.
constexpr const char* kExitWithLookUp = "ORRIN_TEST_EXIT_WITH_LOOKUP";
// A global because an exit handler takes no arguments.
std::chrono::steady_clock::time_point g_exitCalled;

void ReportExit()
{
    const auto took = std::chrono::steady_clock::now() - g_exitCalled;
    std::printf("exit took %lld us\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    std::fflush(stdout);
}

TEST(LoadURLLookUpExitTest, AProcessEndsAtOnceWithALookUpPending)
{
    // The test has two roles. Started by itself with the variable set, it is the process that
    // exits with a look-up pending. Otherwise it is the parent that starts this process and reads
    // its report.
    if (std::getenv(kExitWithLookUp))
    {
        // Registered before any look-up: it runs after whatever the
        // look-ups left to do at exit.
        std::atexit(&ReportExit);
        CHostLookup lookup("never.answers.test", 80);
        // A result within 100 ms would mean that nothing is pending and the exit below proves
        // nothing.
        ASSERT_FALSE(lookup.Wait(std::chrono::milliseconds(100)));
        g_exitCalled = std::chrono::steady_clock::now();
        // std::exit does not destroy locals, so the look-up object is still alive and waiting
        // while the exit handlers run.
        std::exit(0);
    }
    if (!std::getenv(kSilentNameServer))
        GTEST_SKIP() << "runs inside LoadURLSilentNameServerTest's namespaces";
    ASSERT_TRUE(CSilentNameServer::Get().IsListening());
    // The link leads to the running binary itself, so the child contains the same test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    ::setenv(kExitWithLookUp, "1", 1);
    // The child inherits the environment and the namespaces, so the silent name server is
    // reachable for it. The variable is removed right afterwards to keep this process in the
    // parent's role.
    std::FILE* child = ::popen(("'" + self + "' --gtest_filter='*.AProcessEndsAtOnceWithALookUpPending'").c_str(), "r");
    ::unsetenv(kExitWithLookUp);
    ASSERT_NE(child, nullptr);
    long long took = -1;
    char line[512];
    // The child's test output comes through the same pipe. A line that does not match leaves the
    // value alone, and -1 at the end means that no report arrived.
    while (std::fgets(line, sizeof line, child))
        std::sscanf(line, "exit took %lld us", &took);
    EXPECT_EQ(::pclose(child), 0);
    ASSERT_GE(took, 0) << "the child reported no exit";
    // In microseconds, so a tenth of a second, against the 4 s of a look-up left to run out.
    EXPECT_LT(took, 100000);
}

// Runs the tests above in a process of their own namespaces; skipped where
// the machine gives no user namespaces.
TEST(LoadURLSilentNameServerTest, RunsTheLookUpTestsAgainstANameServerThatNeverAnswers)
{
    // Inside the namespaces this test has nothing to do, and going on would start the process once
    // more.
    if (std::getenv(kSilentNameServer))
        return;
    // A trial run with the same options as the real one, so a machine that does not allow them
    // leads to a skip and not to a failure.
    if (std::system("unshare -Urnm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user namespaces here";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    ::setenv(kSilentNameServer, "1", 1);
    // Runs the binary again as root of new user, network and mount namespaces, limited to the
    // look-up tests. Changes to mounts and the loopback interface end with them.
    const int status = std::system(("unshare -Urnm -- '" + self + "' --gtest_filter='*LoadURLLookUp*'").c_str());
    ::unsetenv(kSilentNameServer);
    // The status is that of a shell command: it must have ended by itself and with 0, which covers
    // a crash as well as a failed test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rows failed (their output is above)";
}

// Lowers the limits of a body held in memory and of a download file for one
// test; 0 keeps a limit as shipped.
class CByteLimits
{
public:
    // The limits are static to the action class, so they apply to every action in the process
    // while this object lives. Both are reset at the end, and nesting two of these objects would
    // lose the outer values.
    CByteLimits(std::size_t body, std::size_t file) { CLoadURLAction::SetMaxBytesForTesting(body, file); }
    ~CByteLimits() { CLoadURLAction::SetMaxBytesForTesting(0, 0); }
};

TEST_F(LoadURLTest, AnInlineBodyIsHeldUpToTheLimitAndStopsBeyondIt)
{
    constexpr std::size_t kLimit = 64 * 1024;
    const CByteLimits limits(kLimit, 0);
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    const std::string file = model.folder.WriteFile("kept.txt", "old");
    String("file").SetValue(file.c_str());

    // Many blocks, characters split between them: the text is the whole
    // body's with each invalid sequence replaced.
    Load(server.URL("/large?n=" + std::to_string(kLimit)));
    EXPECT_EQ(Value("status"), 200.0);
    const std::string whole = LargeBody(kLimit);
    std::string expected;
    utf8::replace_invalid(whole.begin(), whole.end(), std::back_inserter(expected));
    EXPECT_TRUE(Text("body") == expected);
    // Progress counts the bytes received. The text is a little longer, because an invalid byte
    // becomes three bytes.
    EXPECT_EQ(Value("progress"), static_cast<double>(kLimit));

    String("body").SetValue("");
    // Written again because the successful run above replaced it, and the next run must leave it
    // alone.
    model.folder.WriteFile("kept.txt", "old");
    // One byte over the limit is enough to end the run. The text then holds what fitted, which is
    // why it is neither empty nor longer than the full text.
    Load(server.URL("/large?n=" + std::to_string(kLimit + 1)));
    EXPECT_EQ(Value("status"), static_cast<double>(CLoadURLAction::kStatusBodyTooLarge));
    EXPECT_FALSE(Text("body").empty());
    EXPECT_LE(Text("body").size(), expected.size());
    std::ifstream stream(file);
    std::string text;
    std::getline(stream, text);
    EXPECT_TRUE(text == "old");
}

TEST_F(LoadURLTest, ADecompressedBodyIsBoundedHeldOrWrittenAndTheOldFileKept)
{
    CTestServer server;
    // One action holds the body (and writes the file), the other only writes.
    ASSERT_TRUE(model.Parse(std::string(kOutputs) + "<ACTION type='LoadURL' id='held' " + kAllIds +
                            "threaded='false'/><ACTION type='LoadURL' id='written' url_string_id='url' "
                            "response_status_param_id='status' response_file_path_id='file' threaded='false'/>"));
    const std::string file = model.folder / "download.bin";
    String("file").SetValue(file.c_str());
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    constexpr std::size_t kLowered = 64 * 1024;
    struct SCase
    {
        // One of the two actions in the model: "held" keeps the body in memory and writes the
        // file, "written" has no body string, so the limit of the file applies to it.
        const char* action;
        std::size_t fileLimit; // 0 for the limit as shipped
        std::size_t bytes;
        int32_t status;
    };
    // The lowered rows lie on both sides of the boundary: exactly 65536 bytes are written, and
    // 65537 are refused. The first two rows test the shipped limits against a small transfer that
    // unpacks to a large one.
    const SCase cases[] = {
        // About 200 KB of gzip that becomes 200 MiB.
        {"held", 0, 200 * kMiB, CLoadURLAction::kStatusBodyTooLarge},
        {"written", 0, 200 * kMiB, CLoadURLAction::kStatusBodyTooLarge},
        {"written", kLowered, kLowered, 200},
        {"written", kLowered, kLowered + 1, CLoadURLAction::kStatusBodyTooLarge},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.action) + " " + std::to_string(test.bytes));
        const CByteLimits limits(0, test.fileLimit);
        model.folder.WriteFile("download.bin", "old");
        String("url").SetValue(server.URL("/zeros.gz?n=" + std::to_string(test.bytes)).c_str());
        model.Find<DataModel::Objects::IConstAction>(test.action)->Execute();
        EXPECT_EQ(Value("status"), test.status);
        // A refused download must leave the 3 bytes of "old", and a successful one exactly the
        // unpacked size.
        EXPECT_EQ(std::filesystem::file_size(file), test.status == 200 ? test.bytes : 3u);
    }
}

TEST_F(LoadURLTest, ADownloadKeepsTheFileModeAndOnlyASuccessReplacesTheFile)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct SCase
    {
        const char* path;
        int mode; // of the file before the run; -1 for none
        const char* content;
        mode_t expected;
    };
    // An existing file keeps its mode, and a new one gets the usual mode less the mask: with a
    // mask of 022 that is 0644. Statuses 404 and 500 leave content and mode as they were.
    const SCase cases[] = {
        {"/p", 0644, "hello", 0644},      {"/p", 0640, "hello", 0640},      {"/p", -1, "hello", 0666 & ~mask},
        {"/missing", 0644, "old", 0644}, {"/failing", 0604, "old", 0604},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.path) + " " + std::to_string(test.mode));
        const std::string file = model.folder / "download.txt";
        ::unlink(file.c_str());
        // The mode is set separately after writing, because creating a file would subject it to
        // the mask.
        if (test.mode >= 0)
        {
            model.folder.WriteFile("download.txt", "old");
            ::chmod(file.c_str(), static_cast<mode_t>(test.mode));
        }
        String("file").SetValue(file.c_str());
        Load(server.URL(test.path));
        std::ifstream stream(file);
        std::string text;
        std::getline(stream, text);
        EXPECT_EQ(text, test.content);
        struct stat status{};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // Leaves out the bits for the kind of file and compares the permissions with the special
        // bits.
        EXPECT_EQ(status.st_mode & 07777, test.expected);
    }
}

// A response that arrives whole but cannot be written says so in the status.
TEST_F(LoadURLTest, ADownloadThatCannotBeWrittenEndsWithItsOwnStatus)
{
    CTestServer server;
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    const std::string folder = model.folder.MakeDirectory("folder");
    // Two targets that cannot be written as a file: a path that is a folder, and one whose parent
    // folders do not exist.
    for (const std::string& file : {folder, model.folder / "no/such/download.txt"})
    {
        SCOPED_TRACE(file);
        String("file").SetValue(file.c_str());
        Load(server.URL("/p"));
        EXPECT_EQ(Value("status"), static_cast<double>(CLoadURLAction::kStatusFileNotWritten));
    }
    // The failed download must not have replaced or removed the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// --- HTTPS ----------------------------------------------------------------

struct SCertificate
{
    // Owned together with the certificate. Both free functions accept null, so an object that is
    // only partly built can be destroyed too.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~SCertificate()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// A self-signed certificate naming one host.
std::unique_ptr<SCertificate> MakeCertificate(const char* commonName, const char* subjectAltName)
{
    auto made = std::make_unique<SCertificate>();
    made->key = EVP_EC_gen("P-256");
    made->certificate = X509_new();
    X509* certificate = made->certificate;
    // The field counts from zero, so 2 means version 3, the version that allows extensions such as
    // the host names added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to an hour ahead, so a test run lies well inside the period.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, made->key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // The issuer is the certificate's own subject, which makes it self-signed, so it has to be
    // trusted directly.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltName);
    X509_add_ext(certificate, extension, -1);
    // Adding an extension copies it, so the original is still owned here.
    X509_EXTENSION_free(extension);
    // Signed last, as the signature covers the fields and the extension set above.
    X509_sign(certificate, made->key, EVP_sha256());
    return made;
}

TEST_F(LoadURLTest, HTTPSTrustsOnlyKnownCertificatesForTheirHost)
{
    // The address is entered as an IP name, because the client connects to a number and a DNS name
    // would not match it.
    const auto local = MakeCertificate("127.0.0.1", "IP:127.0.0.1");
    const auto other = MakeCertificate("other.example", "DNS:other.example");
    ASSERT_TRUE(Parse(std::string(kAllIds) + "threaded='false'"));
    {
        CTestServer server(std::make_unique<httplib::SSLServer>(local->certificate, local->key));
        const std::string url = "https://" + server.URL("/p");
        Load(url);
        EXPECT_EQ(Value("status"), 1.0);
        // No request was seen, so the run ended in the handshake and nothing was sent to a server
        // that is not trusted.
        EXPECT_TRUE(server.Seen().empty());

        AddTrustedCertificateForTesting(local->certificate);
        Load(url);
        EXPECT_EQ(Value("status"), 200.0);
        EXPECT_EQ(Text("body"), "hello");
    }
    {
        // This certificate is trusted but names another host, so it shows that the host is checked
        // in addition to the trust.
        AddTrustedCertificateForTesting(other->certificate);
        CTestServer server(std::make_unique<httplib::SSLServer>(other->certificate, other->key));
        Load("https://" + server.URL("/p"));
        EXPECT_EQ(Value("status"), 1.0);
        EXPECT_TRUE(server.Seen().empty());
    }
    // The list of trusted certificates outlives the test's objects, so it is emptied before the
    // two certificates are freed and before another test connects.
    ClearTrustedCertificatesForTesting();
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
