#include "actions/model/host_lookup.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
    addrinfo* found = nullptr;
};

namespace {

// Every look-up thread, joined once its look-up has ended.
class CLookupThreads
{
public:
    ~CLookupThreads()
    {
        for (SEntry& entry : m_entries)
            entry.thread.join();
    }

    void Add(std::thread thread, std::shared_ptr<CHostLookup::SAnswer> answer)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::erase_if(m_entries, [](SEntry& entry) {
            {
                const std::lock_guard<std::mutex> answered(entry.answer->lock);
                if (!entry.answer->done)
                    return false;
            }
            entry.thread.join();
            return true;
        });
        m_entries.push_back({std::move(thread), std::move(answer)});
    }

private:
    struct SEntry
    {
        std::thread thread;
        std::shared_ptr<CHostLookup::SAnswer> answer;
    };
    std::mutex m_lock;
    std::vector<SEntry> m_entries;
};

CLookupThreads& LookupThreads()
{
    static CLookupThreads threads;
    return threads;
}

void LookUp(CHostLookup::SAnswer& answer)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(answer.host.c_str(), answer.service.c_str(), &hints, &found) != 0)
        found = nullptr;
    {
        const std::lock_guard<std::mutex> lock(answer.lock);
        answer.found = found;
        answer.done = true;
    }
    answer.ended.notify_all();
}

} // namespace

CHostLookup::CHostLookup(const std::string& host, int port) : m_answer(std::make_shared<SAnswer>())
{
    m_answer->host = host;
    m_answer->service = std::to_string(port);
    try
    {
        std::thread thread([answer = m_answer] { LookUp(*answer); });
        LookupThreads().Add(std::move(thread), m_answer);
    }
    catch (const std::system_error&)
    {
        // No thread: a look-up that found nothing.
        const std::lock_guard<std::mutex> lock(m_answer->lock);
        m_answer->done = true;
    }
}

CHostLookup::~CHostLookup() = default;

bool CHostLookup::Wait(std::chrono::milliseconds slice)
{
    std::unique_lock<std::mutex> lock(m_answer->lock);
    return m_answer->ended.wait_for(lock, slice, [this] { return m_answer->done; });
}

const addrinfo* CHostLookup::GetAddresses() const
{
    const std::lock_guard<std::mutex> lock(m_answer->lock);
    return m_answer->done ? m_answer->found : nullptr;
}

} // namespace Orrin::AppEngine::ModelActions
