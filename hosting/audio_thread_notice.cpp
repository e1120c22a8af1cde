#include "hosting/audio_thread_notice.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/message_box.h"
#include "hosting/plugin_channel_limit.h"

namespace Orrin::Audio::PluginHost {

namespace {

// The notices alive and the thread that shows their boxes.
class CNoticePoster
{
public:
    // Never destroyed: a notice of static lifetime may end after it, and an
    // audio thread may still post while the process exits.
    static CNoticePoster& Get()
    {
        static CNoticePoster* const poster = new CNoticePoster;
        return *poster;
    }

    void Add(CAudioThreadNotice* notice)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_notices.push_back(notice);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    void Remove(CAudioThreadNotice* notice)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_notices.erase(std::remove(m_notices.begin(), m_notices.end(), notice), m_notices.end());
    }
    // Safe on the audio thread: sem_post takes no lock and allocates nothing.
    void Wake() { ::sem_post(&m_wake); }

private:
    CNoticePoster() { ::sem_init(&m_wake, 0, 0); }
    void Run()
    {
        for (;;)
        {
            while (::sem_wait(&m_wake) != 0 && errno == EINTR)
            {
            }
            if (m_stopping.load(std::memory_order_acquire))
                return;
            // Texts are made under the lock, so no notice goes meanwhile;
            // boxes are shown after it, so a notice going never waits on one.
            std::vector<std::string> texts;
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                for (CAudioThreadNotice* notice : m_notices)
                {
                    int64_t inputs = 0;
                    int64_t outputs = 0;
                    if (notice->TakeChannelLimit(inputs, outputs))
                        texts.push_back("The plug-in was stopped.\n\n" + PluginChannelLimitReason(inputs, outputs));
                }
            }
            for (const std::string& text : texts)
                GUI::ShowErrorMessageBox(nullptr, text.c_str(), "Plug-In Processing Stopped");
        }
    }

    std::mutex m_lock;
    std::vector<CAudioThreadNotice*> m_notices;
    sem_t m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace

CAudioThreadNotice::CAudioThreadNotice()
{
    CNoticePoster::Get().Add(this);
}

CAudioThreadNotice::~CAudioThreadNotice()
{
    CNoticePoster::Get().Remove(this);
}

void CAudioThreadNotice::PostChannelLimit(int64_t inputs, int64_t outputs)
{
    m_inputs.store(inputs, std::memory_order_relaxed);
    m_outputs.store(outputs, std::memory_order_relaxed);
    m_pending.store(true, std::memory_order_release);
    CNoticePoster::Get().Wake();
}

bool CAudioThreadNotice::TakeChannelLimit(int64_t& inputs, int64_t& outputs)
{
    if (!m_pending.exchange(false, std::memory_order_acq_rel))
        return false;
    inputs = m_inputs.load(std::memory_order_relaxed);
    outputs = m_outputs.load(std::memory_order_relaxed);
    return true;
}

} // namespace Orrin::Audio::PluginHost
