// A skin model that runs on a message-loop thread of its own: its timers,
// triggers and scripts run there once Start has enabled it. It is built on
// the creating thread; timers registered before Start are held and handed to
// the loop, on its thread, by the start itself, so no tick runs while the
// builder still attaches listeners. The loop already runs meanwhile, for the
// synchronous reads of the cross-thread proxies that publish the model.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/system/message_loop.h"
#include "skin/skin_model.h"

namespace Orrin::AppEngine {

class CWorkerSkinModel : public Core::IDisconnect
{
public:
    // Nothing runs yet: the creator starts the loop.
    CWorkerSkinModel();
    CWorkerSkinModel(const CWorkerSkinModel&) = delete;
    CWorkerSkinModel& operator=(const CWorkerSkinModel&) = delete;
    // Stops the loop, then disconnects and clears the model on the calling
    // thread.
    ~CWorkerSkinModel() override;

    // Enables the model on the loop thread; returns at once.
    void Start();
    // Disables the model on the loop thread and waits for it (at once on the
    // loop thread, or when the loop does not run).
    void Disconnect() override;

    System::CMessageLoop& GetLoop() { return m_loop; }
    CSkinModel& GetModel() { return m_model; }

private:
    // The model's timer provider: holds registrations until the start.
    class CTimers : public System::ITimerProvider
    {
    public:
        explicit CTimers(System::CMessageLoop& loop) : m_loop(loop) {}
        ~CTimers() override;
        void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
        void RemoveTimer(Core::ICommand* command, bool deleteIt) override;
        // Hands the held timers to the loop; later ones go there at once.
        void Release();

    private:
        System::CMessageLoop& m_loop;
        std::mutex m_mutex;
        bool m_released = false;
        std::vector<std::pair<Core::ICommand*, int>> m_held;
    };

    void EnableModel();
    void DisableModel();

    System::CMessageLoop m_loop;
    CTimers m_timers{m_loop};
    CSkinModel m_model;
    Core::TCommand<CWorkerSkinModel> m_enableCommand{&CWorkerSkinModel::EnableModel, this};
    Core::TCommand<CWorkerSkinModel> m_disableCommand{&CWorkerSkinModel::DisableModel, this};
};

} // namespace Orrin::AppEngine
