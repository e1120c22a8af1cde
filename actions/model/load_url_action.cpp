#include "actions/model/load_url_action.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "actions/model/url_parts.h"
#include "actions/model/url_trust_store.h"
#include "audio/plugin/cancellable_thread_invoker.h"
#include "core/containers/named_attribute_functions.h"
#include "core/files/replacing_file.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

ICustomActionFactory* CreateLoadURLActionFactory()
{
    return new CLoadURLActionFactory;
}

[[maybe_unused]] const bool g_installed = SetBuiltInActionCreator("LoadURL", &CreateLoadURLActionFactory);

class CStateLock
{
public:
    explicit CStateLock(System::CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CStateLock() { m_lock.Unlock(); }
    CStateLock(const CStateLock&) = delete;
    CStateLock& operator=(const CStateLock&) = delete;

private:
    System::CCriticalSection& m_lock;
};

// Longest host name the name system allows: anything longer is refused
// before the HTTP client parses it.
constexpr std::size_t kMaxHostLength = 253;

// The port of the origin, the scheme's when none is given; -1 when out of
// range.
int OriginPort(const std::string& origin, bool https)
{
    const std::size_t colon = origin.rfind(':');
    const std::size_t bracket = origin.rfind(']');
    if (colon == std::string::npos || colon < origin.find("://") + 3 ||
        (bracket != std::string::npos && colon < bracket))
        return https ? 443 : 80;
    const std::string digits = origin.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || std::stoi(digits) > 65535)
        return -1;
    return std::stoi(digits);
}

std::atomic<std::size_t> g_maxBodyBytes{CLoadURLAction::kMaxBodyBytes};
std::atomic<std::size_t> g_maxFileBytes{CLoadURLAction::kMaxFileBytes};

// The most redirects a run follows, as many as the HTTP client would.
constexpr int kMaxRedirects = CPPHTTPLIB_REDIRECT_MAX_COUNT;

bool IsRedirect(int32_t status)
{
    return status > 300 && status < 400;
}

// The scheme a redirect's location starts with, in lower case; empty when it
// has none (a path, or "//" and a host).
std::string LocationScheme(const std::string& location)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (location.empty() || !isLetter(location.front()))
        return {};
    for (std::size_t i = 1; i < location.size(); ++i)
    {
        const char c = location[i];
        if (c == ':')
        {
            std::string scheme = location.substr(0, i);
            for (char& letter : scheme)
                if (letter >= 'A' && letter <= 'Z')
                    letter = static_cast<char>(letter - 'A' + 'a');
            return scheme;
        }
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

// A path with its "." and ".." segments taken out, a ".." taking the segment
// before it with it and none rising above the root.
std::string RemoveDotSegments(const std::string& path)
{
    std::string out;
    std::size_t at = 0;
    const auto next = [&](const char* text) { return path.compare(at, std::strlen(text), text) == 0; };
    const auto rest = [&](const char* text) { return path.compare(at, std::string::npos, text) == 0; };
    const auto dropLast = [&] { out.erase(out.rfind('/') == std::string::npos ? 0 : out.rfind('/')); };
    while (at < path.size())
    {
        if (next("../"))
            at += 3;
        else if (next("./"))
            at += 2;
        else if (next("/./"))
            at += 2;
        else if (rest("/."))
        {
            out += '/';
            at = path.size();
        }
        else if (next("/../"))
        {
            at += 3;
            dropLast();
        }
        else if (rest("/.."))
        {
            dropLast();
            out += '/';
            at = path.size();
        }
        else if (rest(".") || rest(".."))
            at = path.size();
        else
        {
            const std::size_t end = std::min(path.find('/', at + 1), path.size());
            out.append(path, at, end - at);
            at = end;
        }
    }
    return out;
}

// The URL a redirect's location names, read against the URL that answered
// with it as relative references are: what the location leaves out (scheme,
// host and port, the folder of a relative path, the query of none) comes
// from there, and dot segments are taken out of the path. Empty when either
// does not match, and for a location that readers take in more than one way:
// a scheme without "//", an empty host, a backslash, a space or a control
// character.
std::string ResolveLocation(const std::string& location, const std::string& from)
{
    for (const char c : location)
        if (c == '\\' || static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return {};
    const std::size_t colon = LocationScheme(location).empty() ? 0 : location.find(':') + 1;
    const bool authority = location.compare(colon, 2, "//") == 0;
    if (colon != 0 && !authority)
        return {};
    SURLParts to;
    SURLParts at;
    if (!MatchURL(location, to) || !MatchURL(from, at))
        return {};
    if (authority && to.ipv6.empty() && to.host.empty())
        return {};
    if (!authority)
    {
        to.ipv6 = at.ipv6;
        to.host = at.host;
        to.port = at.port;
        if (to.path.empty())
        {
            to.path = at.path;
            if (to.query.empty())
                to.query = at.query;
        }
        else if (to.path.front() != '/')
            to.path = (at.path.empty() ? "/" : at.path.substr(0, at.path.rfind('/') + 1)) + to.path;
    }
    to.path = RemoveDotSegments(to.path);
    if (to.path.empty() || to.path.front() != '/')
        to.path.insert(0, 1, '/');
    if (to.scheme.empty())
        to.scheme = at.scheme.empty() ? "http" : at.scheme;
    std::string url = to.scheme + "://" + (to.ipv6.empty() ? to.host : "[" + to.ipv6 + "]");
    if (!to.port.empty())
        url += ":" + to.port;
    return url + to.path + to.query;
}

// While the body text is small it reaches the body string at every update;
// beyond this, setting the string (a copy of the whole text) waits until the
// text has doubled, so a large body costs copies linear in its length.
constexpr std::size_t kBodyShownEveryUpdate = 64 * 1024;

bool IsSuccess(int32_t status)
{
    return status >= 200 && status < 300;
}

// The time-out in whole seconds and the microseconds beyond, for any value a
// skin may write: a fraction of a second is a bound of its own, not none.
timeval TimeoutOf(double seconds)
{
    if (std::isnan(seconds))
        return {300, 0};
    const double bounded = std::clamp(seconds, 0.0, 1e6);
    const double whole = std::floor(bounded);
    return {static_cast<time_t>(whole),
            std::min(static_cast<suseconds_t>((bounded - whole) * 1e6), static_cast<suseconds_t>(999999))};
}

} // namespace

// One step of one run, queued for the model thread.
class CLoadURLAction::CRunCommand : public Core::ICommand
{
public:
    CRunCommand(CLoadURLAction& action, RunStep step, uint64_t run) : m_action(action), m_step(step), m_run(run) {}
    void Execute() override { (m_action.*m_step)(m_run); }

private:
    CLoadURLAction& m_action;
    RunStep m_step;
    uint64_t m_run;
};

class CLoadURLAction::CCancelListener : public Core::INotify
{
public:
    explicit CCancelListener(CLoadURLAction& action) : m_action(action) {}
    void Notify() override { m_action.CancelRequest(); }

private:
    CLoadURLAction& m_action;
};

void CLoadURLAction::SetMaxBytesForTesting(std::size_t body, std::size_t file)
{
    g_maxBodyBytes = body != 0 ? body : kMaxBodyBytes;
    g_maxFileBytes = file != 0 ? file : kMaxFileBytes;
}

CLoadURLAction::CLoadURLAction(const char* urlStringId, const char* bodyStringId)
    : m_urlStringId(urlStringId), m_bodyStringId(bodyStringId), m_state(std::make_unique<CRequestState>())
{
}

CLoadURLAction::~CLoadURLAction()
{
    Disconnect();
}

void CLoadURLAction::SetFlags(bool followRedirects, bool threaded, bool trackUndo)
{
    m_followRedirects = followRedirects;
    m_threaded = threaded;
    m_trackUndo = trackUndo;
}

void CLoadURLAction::SetIdentifiers(const char* cancelEventId, const char* headersStringId, const char* statusParamId,
                                    const char* responseURLStringId, const char* filePathStringId,
                                    const char* progressParamId, const char* maxProgressParamId)
{
    m_cancelEventId = cancelEventId;
    m_headersStringId = headersStringId;
    m_statusParamId = statusParamId;
    m_responseURLStringId = responseURLStringId;
    m_filePathStringId = filePathStringId;
    m_progressParamId = progressParamId;
    m_maxProgressParamId = maxProgressParamId;
}

bool CLoadURLAction::Connect(IAppModelConnect& model)
{
    if (m_trackUndo)
    {
        m_beginCapture = FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.BeginCapture", nullptr);
        m_endCapture = FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.EndCapture", nullptr);
    }
    if (m_threaded && !m_invoker)
        m_invoker = std::make_unique<System::CCancellableThreadInvoker>(model.GetThreadInvoker());
    const auto find = [&](auto*& target, const Core::CCharString& id, const char* kind) {
        using Interface = std::remove_const_t<std::remove_pointer_t<std::remove_reference_t<decltype(target)>>>;
        if (!id.IsEmpty())
            target = FindTypedObject<Interface>(model, id, m_log, kind);
    };
    find(m_urlString, m_urlStringId, "string");
    find(m_bodyString, m_bodyStringId, "string");
    find(m_headersString, m_headersStringId, "string");
    find(m_responseURLString, m_responseURLStringId, "string");
    find(m_statusParam, m_statusParamId, "param");
    find(m_cancelEvent, m_cancelEventId, "event");
    find(m_filePathString, m_filePathStringId, "string");
    find(m_progressParam, m_progressParamId, "param");
    find(m_maxProgressParam, m_maxProgressParamId, "param");
    if (m_cancelEvent && !m_cancelListener)
    {
        m_cancelListener = std::make_unique<CCancelListener>(*this);
        m_cancelEvent->AttachListener(m_cancelListener.get());
    }
    return m_urlString != nullptr;
}

void CLoadURLAction::StopThread()
{
    if (!m_threadStarted)
        return;
    m_thread.Wait(-1);
    m_threadStarted = false;
}

void CLoadURLAction::StopRequest()
{
    m_state->running = false;
    m_state->connection.Stop();
}

void CLoadURLAction::Disconnect()
{
    StopRequest();
    StopThread();
    if (m_invoker)
    {
        // What the run queued is delivered now, while the outputs are bound.
        m_invoker->SetEnabled(false);
        m_invoker->FlushPendingCommands();
        m_invoker.reset();
    }
    m_urlString = nullptr;
    m_filePathString = nullptr;
    m_bodyString = nullptr;
    m_headersString = nullptr;
    m_responseURLString = nullptr;
    m_statusParam = nullptr;
    m_progressParam = nullptr;
    m_maxProgressParam = nullptr;
    m_beginCapture = nullptr;
    m_endCapture = nullptr;
    if (m_cancelEvent && m_cancelListener)
        m_cancelEvent->RemoveListener(m_cancelListener.get());
    m_cancelListener.reset();
    m_cancelEvent = nullptr;
    m_runOpen = false;
}

void CLoadURLAction::InterruptRun()
{
    StopRequest();
    StopThread();
    // The thread has settled the status; its queued steps now find the run
    // closed and do nothing.
    EndRequest(m_run);
}

void CLoadURLAction::Execute()
{
    if (!m_urlString)
        return;
    if (m_runOpen)
        InterruptRun();
    StopThread();
    const Core::CCharString value(m_urlString->GetValue());
    if (value.IsEmpty())
        return;

    if (m_beginCapture)
        m_beginCapture->Execute();
    Core::ICapture* outputs[6] = {m_bodyString,   m_responseURLString, m_headersString,
                                  m_statusParam, m_progressParam,     m_maxProgressParam};
    for (int i = 0; i < 6; ++i)
    {
        m_began[i] = outputs[i] && !outputs[i]->IsCapturing();
        if (m_began[i])
            outputs[i]->BeginCapture();
    }

    std::string url(value.GetString());
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    CRequestState& state = *m_state;
    std::string origin;
    std::string target;
    std::string host;
    const bool matched = SplitURL(url, origin, target, host);
    {
        const CStateLock lock(state.lock);
        state.url = url;
        state.origin = origin;
        state.target = target;
        state.host = host;
        state.filePath = m_filePathString ? Core::NonNullString(m_filePathString->GetValue()) : "";
        state.headerText.clear();
        state.body.clear();
        state.finalURL = url;
        state.received = 0;
        state.total = 0;
        state.updateAllowed = true;
    }
    m_bodyText.Clear();
    m_bodyTaken = 0;
    m_bodyShown = 0;
    ++m_run;
    m_runOpen = true;
    state.connection.Arm();
    state.running = true;
    if (!matched)
    {
        // No request; the run still ends as every run does.
        state.status = kStatusNoResponse;
        EndRequest(m_run);
        return;
    }
    state.status = 0;
    m_threadRun = m_run;
    // Set before the thread starts, which reads it: a thread that cannot be
    // started leaves the run to Execute, delivering directly.
    m_asyncRun = m_threaded;
    if (m_threaded)
    {
        // A request needs far less than the system's 8 MiB stack, and
        // unloading many actions at once frees every stack one after another.
        m_thread.SetStackSize(size_t{1} << 20);
        m_threadStarted = m_thread.Start(-1) == 0;
        if (m_threadStarted)
            return;
        m_asyncRun = false;
    }
    ThreadExecute();
}

void CLoadURLAction::Deliver(RunStep step, uint64_t run)
{
    if (m_asyncRun)
    {
        if (m_invoker)
            m_invoker->InvokeAsync(new CRunCommand(*this, step, run), true);
        return;
    }
    (this->*step)(run);
}

void CLoadURLAction::DeliverBodyAndProgress(uint64_t run)
{
    if (m_asyncRun)
    {
        CRequestState& state = *m_state;
        bool allowed;
        {
            const CStateLock lock(state.lock);
            allowed = state.updateAllowed;
            state.updateAllowed = false;
        }
        if (!allowed)
            return;
    }
    Deliver(&CLoadURLAction::UpdateBodyAndProgress, run);
}

void CLoadURLAction::ThreadExecute()
{
    CRequestState& state = *m_state;
    const uint64_t run = m_threadRun;
    std::string url;
    std::string origin;
    std::string target;
    std::string host;
    std::string filePath;
    {
        const CStateLock lock(state.lock);
        url = state.url;
        origin = state.origin;
        target = state.target;
        host = state.host;
        filePath = state.filePath;
    }

    bool response = false;
    bool tooLarge = false;
    bool refused = false;
    {
        // Written beside the target, which only a complete success replaces.
        Orrin::System::CReplacingFile file(filePath.c_str());
        // What the client hands over is decompressed already: a few bytes
        // sent may grow without end, so what a run keeps is bounded here.
        const std::size_t limit = m_bodyString     ? g_maxBodyBytes.load()
                                  : file.GetFile() ? g_maxFileBytes.load()
                                                   : SIZE_MAX;
        // The location of the last redirect followed, and that of the
        // redirect the response being read asks for.
        std::string followed;
        std::string location;
        const auto onResponse = [&](const httplib::Response& answer) {
            if (!state.running)
                return false;
            // A redirect to follow ends its request before the body.
            if (m_followRedirects && IsRedirect(answer.status))
            {
                location = answer.get_header_value("Location");
                if (!location.empty())
                    return false;
            }
            state.status = answer.status;
            if (m_headersString)
            {
                std::string text;
                for (const auto& [name, value] : answer.headers)
                    text += name + "=" + value + "\r\n";
                const CStateLock lock(state.lock);
                state.headerText = std::move(text);
            }
            Deliver(&CLoadURLAction::UpdateStatusAndHeaders, run);
            return state.running.load();
        };
        // The client reports no progress for a chunked body: the blocks
        // received are counted here too.
        uint64_t counted = 0;
        const auto onContent = [&](const char* data, std::size_t length) {
            if (!state.running)
                return false;
            {
                const CStateLock lock(state.lock);
                tooLarge = counted + length > limit;
                if (tooLarge)
                    return false;
                if (m_bodyString)
                    state.body.append(data, length);
                counted += length;
                state.received = std::max(state.received, counted);
            }
            // A short write leaves the file's error set, and the target as
            // it was.
            if (std::FILE* out = file.GetFile())
                std::fwrite(data, 1, length, out);
            if (m_bodyString || m_progressParam || m_maxProgressParam)
                DeliverBodyAndProgress(run);
            return state.running.load();
        };
        const auto onProgress = [&](uint64_t received, uint64_t total) {
            if (!state.running)
                return false;
            {
                const CStateLock lock(state.lock);
                state.received = received;
                state.total = total;
            }
            if (m_progressParam || m_maxProgressParam)
                DeliverBodyAndProgress(run);
            return state.running.load();
        };
        const httplib::Headers headers = {{"User-Agent", "Orrin-HttpClient"}};
        for (int redirects = 0;; ++redirects)
        {
            const bool https = origin.rfind("https://", 0) == 0;
            const int port = OriginPort(origin, https);
            // An origin without a host (an ftp URL read as a path) or with a
            // port out of range is refused before any client or name lookup.
            if (host.empty() || host.size() > kMaxHostLength || port < 0)
                break;
            location.clear();
            try
            {
                const std::unique_ptr<httplib::ClientImpl> connection =
                    state.connection.MakeClient(https, host, port);
                httplib::ClientImpl& client = *connection;
                // The library would follow a redirect to another origin with
                // a client of its own, which no stop reaches: each hop here
                // gets one of ours.
                client.set_follow_location(false);
                client.enable_server_certificate_verification(true);
                if (https)
                    static_cast<httplib::SSLClient&>(client).set_ca_cert_store(NewTrustedCertificateStore());
                const timeval timeout = TimeoutOf(m_timeoutSeconds);
                client.set_connection_timeout(timeout.tv_sec, timeout.tv_usec);
                client.set_read_timeout(5, 0);
                if (client.Get(target, headers, onResponse, onContent, onProgress))
                {
                    response = true;
                    if (m_responseURLString)
                    {
                        const CStateLock lock(state.lock);
                        state.finalURL = followed;
                    }
                }
            }
            catch (const std::exception&)
            {
                location.clear();
            }
            state.connection.Release();
            if (response || location.empty() || !state.running || redirects == kMaxRedirects)
                break;
            // Only the web's own schemes are followed: any other would be
            // read as a path on the server that answered.
            const std::string scheme = LocationScheme(location);
            if (!scheme.empty() && scheme != "http" && scheme != "https")
            {
                refused = true;
                const CStateLock lock(state.lock);
                state.finalURL = location;
                break;
            }
            url = ResolveLocation(scheme + location.substr(scheme.size()), url);
            followed = location;
            // A location read in more than one way is not followed either.
            if (url.empty())
            {
                refused = true;
                const CStateLock lock(state.lock);
                state.finalURL = location;
                break;
            }
            if (!SplitURL(url, origin, target, host))
                break;
        }
        if (response && state.running && IsSuccess(state.status) && !filePath.empty() && !file.Commit())
            state.status = kStatusFileNotWritten;
    }
    if (!response)
        state.status = tooLarge ? kStatusBodyTooLarge : refused ? kStatusRedirectRefused : kStatusNoResponse;

    if (m_asyncRun)
    {
        Deliver(&CLoadURLAction::EndRequest, run);
        OPENSSL_thread_stop();
    }
    else
        EndRequest(run);
}

void CLoadURLAction::UpdateStatusAndHeaders(uint64_t run)
{
    if (!IsOpenRun(run))
        return;
    if (m_statusParam)
        m_statusParam->SetValue(m_state->status.load());
    if (m_headersString)
    {
        std::string text;
        {
            const CStateLock lock(m_state->lock);
            text = m_state->headerText;
        }
        m_headersString->SetValue(text.c_str());
    }
}

void CLoadURLAction::UpdateBodyAndProgress(uint64_t run)
{
    if (!IsOpenRun(run))
        return;
    CRequestState& state = *m_state;
    std::string added;
    uint64_t received;
    uint64_t total;
    {
        const CStateLock lock(state.lock);
        // Allowed again before anything is read: data arriving from now on
        // asks for one more update, so the last block always arrives.
        state.updateAllowed = true;
        // Only what arrived since the last update is copied.
        if (m_bodyString)
            added.assign(state.body, std::min(m_bodyTaken, state.body.size()));
        received = state.received;
        total = state.total;
    }
    if (m_bodyString)
        ShowBody(std::move(added), false);
    if (m_maxProgressParam)
        m_maxProgressParam->SetValue(static_cast<double>(std::max(total, received)));
    if (m_progressParam)
        m_progressParam->SetValue(static_cast<double>(received));
}

void CLoadURLAction::ShowBody(std::string added, bool last)
{
    m_bodyTaken += added.size();
    if (m_bodyTaken == 0)
    {
        // A run without body data: the string is left alone at the end, and
        // emptied when an update asks for it.
        if (!last)
            m_bodyString->SetValue("");
        return;
    }
    m_bodyText.Append(added.data(), added.size());
    if (last)
        m_bodyText.Finish();
    const std::string& text = m_bodyText.GetText();
    const bool due = last ? text.size() != m_bodyShown
                          : text.size() <= kBodyShownEveryUpdate || text.size() >= 2 * m_bodyShown;
    if (!due)
        return;
    // The string receives the text up to its first NUL byte.
    m_bodyString->SetValue(text.c_str());
    m_bodyShown = text.size();
}

void CLoadURLAction::EndRequest(uint64_t run)
{
    if (!IsOpenRun(run))
        return;
    CRequestState& state = *m_state;
    const int32_t status = state.status;
    if (status == kStatusNoResponse || status == kStatusBodyTooLarge || status == kStatusFileNotWritten ||
        status == kStatusRedirectRefused)
    {
        if (m_statusParam)
            m_statusParam->SetValue(static_cast<double>(status));
        if (m_headersString)
        {
            std::string text;
            {
                const CStateLock lock(state.lock);
                text = state.headerText;
            }
            m_headersString->SetValue(text.c_str());
        }
        UpdateBodyAndProgress(run);
    }
    if (m_bodyString)
    {
        // The rest of the body, and the text in full when the last update
        // left the string behind it.
        std::string added;
        {
            const CStateLock lock(state.lock);
            added.assign(state.body, std::min(m_bodyTaken, state.body.size()));
        }
        ShowBody(std::move(added), true);
    }
    state.running = false;
    m_runOpen = false;
    if (m_responseURLString)
    {
        std::string url;
        {
            const CStateLock lock(state.lock);
            url = state.finalURL.empty() ? state.url : state.finalURL;
        }
        m_responseURLString->SetValue(url.c_str());
    }
    Core::ICapture* outputs[6] = {m_bodyString,   m_responseURLString, m_headersString,
                                  m_statusParam, m_progressParam,     m_maxProgressParam};
    for (int i = 0; i < 6; ++i)
    {
        if (m_began[i] && outputs[i])
            outputs[i]->EndCapture();
        m_began[i] = false;
    }
    if (m_threaded)
        m_endEvent.Notify();
    if (m_endCapture)
        m_endCapture->Execute();
}

void CLoadURLAction::CancelRequest()
{
    // The event's listener exists only while the event is bound.
    StopRequest();
}

CLoadURLAction* CLoadURLActionFactory::CreateTypedAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* urlStringId = attributes.GetValue("url_string_id");
    if (Core::IsEmptyString(urlStringId))
    {
        if (m_log)
            m_log->LogMessage(Core::IMessageLog::kError,
                              "cannot create LoadURL action: url_string_id attribute is empty.", 0);
        return nullptr;
    }
    auto* action = new CLoadURLAction(urlStringId, attributes.GetValue("response_body_string_id"));
    action->SetFlags(!Containers::IsAttributeFalse(attributes, "follow_redirects"),
                     !Containers::IsAttributeFalse(attributes, "threaded"),
                     !Containers::IsAttributeFalse(attributes, "track_undo"));
    action->SetTimeout(Containers::GetFloatAttribute(attributes, "timeout_seconds", 300.0f));
    action->SetIdentifiers(attributes.GetValue("cancel_event_id"), attributes.GetValue("response_headers_string_id"),
                           attributes.GetValue("response_status_param_id"),
                           attributes.GetValue("response_url_string_id"),
                           attributes.GetValue("response_file_path_id"), attributes.GetValue("progress_param_id"),
                           attributes.GetValue("max_progress_param_id"));
    return action;
}

} // namespace Orrin::AppEngine::ModelActions
