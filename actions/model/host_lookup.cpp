#include "actions/model/host_lookup.h"

#include <dlfcn.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace Orrin::AppEngine::ModelActions {

struct CHostLookup::SAnswer
{
    ~SAnswer()
    {
        if (found)
            ::freeaddrinfo(found);
    }

    std::string host;
    std::string service;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool interrupted = false;
    addrinfo* found = nullptr;
};

namespace {

// The look-ups waiting for a thread, and the threads serving them.
struct SQueue
{
    std::mutex lock;
    // Expired once the waiter left.
    std::deque<std::weak_ptr<CHostLookup::SAnswer>> waiting;
    std::size_t threads = 0;
};

SQueue& Queue()
{
    // Never destroyed: a look-up thread may use it after the library's
    // static objects are gone.
    static SQueue* const queue = new SQueue;
    return *queue;
}

// Keeps the module that holds this code loaded until the process ends: a
// look-up thread that outlives the host's unloading of the module returns
// into it once its resolver answers.
void KeepModuleLoaded()
{
    static const bool kept = [] {
        Dl_info module{};
        if (::dladdr(reinterpret_cast<const void*>(&KeepModuleLoaded), &module) != 0 && module.dli_fname)
            ::dlopen(module.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)kept;
}

addrinfo Hints(int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    return hints;
}

void Answer(CHostLookup::SAnswer& answer, addrinfo* found)
{
    {
        const std::lock_guard<std::mutex> lock(answer.lock);
        answer.found = found;
        answer.done = true;
    }
    answer.ended.notify_all();
}

void LookUp(CHostLookup::SAnswer& answer)
{
    const addrinfo hints = Hints(0);
    addrinfo* found = nullptr;
    if (::getaddrinfo(answer.host.c_str(), answer.service.c_str(), &hints, &found) != 0)
        found = nullptr;
    Answer(answer, found);
}

// A look-up thread: serves the waiting look-ups in order until none is left.
void Serve(SQueue& queue)
{
    ::pthread_setname_np(::pthread_self(), CHostLookup::kThreadName);
    for (;;)
    {
        std::shared_ptr<CHostLookup::SAnswer> answer;
        {
            const std::lock_guard<std::mutex> lock(queue.lock);
            while (!answer && !queue.waiting.empty())
            {
                answer = queue.waiting.front().lock();
                queue.waiting.pop_front();
            }
            if (!answer)
            {
                --queue.threads;
                return;
            }
        }
        LookUp(*answer);
    }
}

} // namespace

CHostLookup::CHostLookup(const std::string& host, int port) : m_answer(std::make_shared<SAnswer>())
{
    m_answer->host = host;
    m_answer->service = std::to_string(port);
    const addrinfo numeric = Hints(AI_NUMERICHOST);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), m_answer->service.c_str(), &numeric, &found) == 0)
    {
        Answer(*m_answer, found);
        return;
    }
    KeepModuleLoaded();
    SQueue& queue = Queue();
    const std::lock_guard<std::mutex> lock(queue.lock);
    std::erase_if(queue.waiting, [](const std::weak_ptr<SAnswer>& waiting) { return waiting.expired(); });
    queue.waiting.push_back(m_answer);
    if (queue.threads >= kMaxThreads)
        return;
    try
    {
        std::thread([&queue] { Serve(queue); }).detach();
        ++queue.threads;
    }
    catch (const std::system_error&)
    {
        if (queue.threads > 0)
            return;
        // No thread to take it: a look-up that found nothing.
        queue.waiting.pop_back();
        Answer(*m_answer, nullptr);
    }
}

CHostLookup::~CHostLookup() = default;

bool CHostLookup::Wait(std::chrono::milliseconds slice)
{
    std::unique_lock<std::mutex> lock(m_answer->lock);
    m_answer->ended.wait_for(lock, slice, [this] { return m_answer->done || m_answer->interrupted; });
    return m_answer->done;
}

void CHostLookup::Interrupt()
{
    {
        const std::lock_guard<std::mutex> lock(m_answer->lock);
        m_answer->interrupted = true;
    }
    m_answer->ended.notify_all();
}

const addrinfo* CHostLookup::GetAddresses() const
{
    const std::lock_guard<std::mutex> lock(m_answer->lock);
    return m_answer->done ? m_answer->found : nullptr;
}

} // namespace Orrin::AppEngine::ModelActions
