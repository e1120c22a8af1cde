// "LoadURL": one HTTP or HTTPS GET for the URL held in a model string; the
// status, the headers as text, the body as text (invalid UTF-8 shown as
// U+FFFD), the final URL and the transfer progress go to model values, the
// raw body optionally to a file. The request runs on a thread of its own
// unless "threaded" is "false"; results reach the model on its thread. A
// model event can stop a run, and each run is one edit of its outputs
// (bracketed by "gui.BeginCapture" and "gui.EndCapture" when the skin has
// them).
//
// Server certificates are checked against the system's store and the host
// name. A download is written to a temporary file beside the target, which
// replaces the target, keeping its permissions, only when a successful (2xx)
// response arrived whole and the run was not stopped. Runs are numbered: what
// an interrupted run left queued on the model thread does nothing to the next
// one. A stop (the cancel event, a new run, Disconnect) ends a run at once,
// even one still looking its host up or connecting, at any redirect.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "actions/model/stoppable_connection.h"
#include "actions/model/utf8_block_text.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/system/critical_section.h"
#include "core/system/thread.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::System {
class CCancellableThreadInvoker;
}

namespace Orrin::AppEngine::ModelActions {

class CLoadURLAction : public CBaseCustomAction
{
public:
    // What a run shares between the request thread and the model thread;
    // the texts, counts and the update flag under the lock.
    class CRequestState
    {
    public:
        System::CCriticalSection lock;
        std::string url;
        // Cleared to stop a run: read by the request thread in every
        // callback, cleared from the model thread and the cancel event's.
        std::atomic<bool> running{false};
        std::string origin;
        std::string host;
        std::string target;
        std::string filePath;
        std::atomic<int32_t> status{-1};
        std::string headerText;
        std::string body;
        std::string finalURL;
        uint64_t received = 0;
        uint64_t total = 0;
        bool updateAllowed = true;
        // The run's connection, which a stop ends at once.
        CStoppableConnection connection;
    };

    // The status of a run that ended without a response.
    static constexpr int32_t kStatusNoResponse = 1;
    // The status of a run stopped because the body, decompressed, grew
    // beyond the limit below; the body string shows what arrived up to it,
    // and the download file is left as it was.
    static constexpr int32_t kStatusBodyTooLarge = 2;
    // The status of a run whose response came whole but could not be written
    // to the file, which stays as it was.
    static constexpr int32_t kStatusFileNotWritten = 3;
    // The status of a run redirected to a location whose scheme is neither
    // http nor https, which is not followed; the response URL names it.
    static constexpr int32_t kStatusRedirectRefused = 4;
    // The most bytes of body a run holds in memory for the body string.
    static constexpr std::size_t kMaxBodyBytes = std::size_t(32) << 20;
    // The most bytes a download writes to its file when no body string is
    // bound (with one, the limit above holds for both).
    static constexpr std::size_t kMaxFileBytes = std::size_t(128) << 20;
    // Lowers the two limits for tests; 0 restores a limit as shipped.
    static void SetMaxBytesForTesting(std::size_t body, std::size_t file);

    CLoadURLAction(const char* urlStringId, const char* bodyStringId);
    ~CLoadURLAction() override;

    void Execute() override;
    // True when the URL string was found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;
    // Any thread: ends the run's waits at once; Disconnect joins its thread.
    void RequestStop() override { StopRequest(); }
    // The end event of a threaded action; null otherwise.
    Core::IEventProvider* GetEndEventProvider() override { return m_threaded ? &m_endEvent : nullptr; }

    void SetFlags(bool followRedirects, bool threaded, bool trackUndo);
    void SetTimeout(double seconds) { m_timeoutSeconds = seconds; }
    void SetIdentifiers(const char* cancelEventId, const char* headersStringId, const char* statusParamId,
                        const char* responseURLStringId, const char* filePathStringId, const char* progressParamId,
                        const char* maxProgressParamId);

    const CRequestState& GetState() const { return *m_state; }

private:
    class CRunCommand;
    class CCancelListener;
    using RunStep = void (CLoadURLAction::*)(uint64_t run);

    // Request thread (or inside Execute).
    void ThreadExecute();
    void Deliver(RunStep step, uint64_t run);
    void DeliverBodyAndProgress(uint64_t run);
    // Model thread; a step of another run than the open one does nothing.
    bool IsOpenRun(uint64_t run) const { return m_runOpen && run == m_run; }
    void UpdateStatusAndHeaders(uint64_t run);
    void UpdateBodyAndProgress(uint64_t run);
    void EndRequest(uint64_t run);
    // Adds the body bytes not yet taken to the body text and sets the body
    // string when due; `last` once the run is over.
    void ShowBody(std::string added, bool last);
    void CancelRequest();
    // Clears running and ends the run's connection.
    void StopRequest();
    // Stops the open run's thread and ends the run at once.
    void InterruptRun();
    void StopThread();

    Core::CCharString m_urlStringId;
    Core::CCharString m_cancelEventId;
    Core::CCharString m_bodyStringId;
    Core::CCharString m_headersStringId;
    Core::CCharString m_statusParamId;
    Core::CCharString m_responseURLStringId;
    Core::CCharString m_filePathStringId;
    Core::CCharString m_progressParamId;
    Core::CCharString m_maxProgressParamId;
    double m_timeoutSeconds = 300.0;
    bool m_followRedirects = true;
    bool m_threaded = true;
    bool m_trackUndo = true;

    const DataModel::IConstCaptureString* m_urlString = nullptr;
    Core::IEventProvider* m_cancelEvent = nullptr;
    const DataModel::IConstCaptureString* m_filePathString = nullptr;
    DataModel::ICaptureString* m_bodyString = nullptr;
    DataModel::ICaptureString* m_headersString = nullptr;
    DataModel::ICaptureString* m_responseURLString = nullptr;
    DataModel::ICaptureParam* m_statusParam = nullptr;
    DataModel::ICaptureParam* m_progressParam = nullptr;
    DataModel::ICaptureParam* m_maxProgressParam = nullptr;

    std::unique_ptr<CRequestState> m_state;
    Core::TCommand<CLoadURLAction> m_threadCommand{&CLoadURLAction::ThreadExecute, this};
    System::CCommandThread m_thread{&m_threadCommand, false, false};
    bool m_threadStarted = false;
    std::unique_ptr<System::CCancellableThreadInvoker> m_invoker;
    std::unique_ptr<CCancelListener> m_cancelListener;

    DataModel::Objects::IConstAction* m_beginCapture = nullptr;
    DataModel::Objects::IConstAction* m_endCapture = nullptr;
    // Whether this run began the capture of body, response URL, headers,
    // status, progress and maximum progress.
    bool m_began[6] = {};
    Core::CEventProvider m_endEvent;

    // Model thread: the number of the latest run and whether its end step
    // is still to come.
    uint64_t m_run = 0;
    bool m_runOpen = false;
    // Request thread: the run it serves and whether its steps go through the
    // model thread's queue (both set before the thread starts).
    uint64_t m_threadRun = 0;
    bool m_asyncRun = false;
    // Model thread: the run's body text, built as the body arrives; the bytes
    // of the state's body it holds; the length of text the body string was
    // last set to.
    CUTF8BlockText m_bodyText;
    std::size_t m_bodyTaken = 0;
    std::size_t m_bodyShown = 0;
};

class CLoadURLActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLoadURLActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Null, after a message, without "url_string_id".
    virtual CLoadURLAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

} // namespace Orrin::AppEngine::ModelActions
