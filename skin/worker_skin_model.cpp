/*
 * Keeps a skin model idle until its loop thread enables it. Early timer registrations wait in a
 * list; the enable command, run on the loop, passes them on and then enables the model. One mutex
 * guards the list and the released flag, which turns true once and stays so, and the loop is
 * called only outside that mutex.
 */
#include "skin/worker_skin_model.h"

#include <algorithm>

namespace Orrin::AppEngine {

CWorkerSkinModel::CTimers::~CTimers() = default;

void CWorkerSkinModel::CTimers::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_released)
        {
            for (auto& held : m_held)
                if (held.first == command)
                {
                    // Registering 50 and then 20 for one command leaves a single entry of 20.
                    held.second = periodMilliseconds;
                    return;
                }
            m_held.emplace_back(command, periodMilliseconds);
            return;
        }
    }
    // Outside the lock: the loop may wait for a tick that registers timers.
    m_loop.AddTimer(periodMilliseconds, command);
}

void CWorkerSkinModel::CTimers::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_released)
        {
            std::erase_if(m_held, [command](const auto& held) { return held.first == command; });
            // Deleted even if it was not held.
            if (deleteIt)
                delete command;
            return;
        }
    }
    m_loop.RemoveTimer(command, deleteIt);
}

void CWorkerSkinModel::CTimers::Release()
{
    std::vector<std::pair<Core::ICommand*, int>> held;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Flag and swap share one lock, so a concurrent registration lands either in the list
        // taken here or in the loop, never in neither.
        m_released = true;
        held.swap(m_held);
    }
    for (const auto& [command, period] : held)
        m_loop.AddTimer(period, command);
}

CWorkerSkinModel::CWorkerSkinModel() : m_model(&m_timers, &m_loop, nullptr, nullptr) {}

CWorkerSkinModel::~CWorkerSkinModel()
{
    // Stopped first, so that no tick runs in the model while it is cleared.
    m_loop.Stop();
    m_model.Disconnect();
    m_model.Clear();
}

void CWorkerSkinModel::Start()
{
    m_loop.InvokeAsync(&m_enableCommand, false);
}

void CWorkerSkinModel::Disconnect()
{
    // A loop that does not run would never take the command.
    if (!m_loop.IsActive())
    {
        DisableModel();
        return;
    }
    m_loop.Invoke(&m_disableCommand, false);
}

void CWorkerSkinModel::EnableModel()
{
    // Released first, so a timer registered during Enable goes straight to the loop.
    m_timers.Release();
    m_model.Enable(true);
}

void CWorkerSkinModel::DisableModel()
{
    m_model.Enable(false);
}

} // namespace Orrin::AppEngine
