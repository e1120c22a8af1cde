// CTimerCommandAdapter coalesces requests: however often it is executed, its
// target runs at most once per period, on the provider's thread. Execute only
// raises a flag, so any thread may call it.
#pragma once

#include <atomic>

#include "core/command.h"
#include "core/ownership.h"
#include "core/refresh_time.h"
#include "core/system/timer_provider.h"

namespace Orrin::System {

class CTimerCommandAdapter : public Core::ICommand, public Core::IRefreshTime
{
public:
    static constexpr unsigned kDefaultPeriod = 50;

    // Registers with the provider at the default period. With `owned`, the
    // target is deleted with the adapter.
    CTimerCommandAdapter(ITimerProvider* provider, Core::ICommand* target, bool owned);
    ~CTimerCommandAdapter() override;
    CTimerCommandAdapter(const CTimerCommandAdapter&) = delete;
    CTimerCommandAdapter& operator=(const CTimerCommandAdapter&) = delete;

    void Execute() override;
    // Registers anew at the new period.
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return m_period; }
    // The provider's tick: runs the target once when requested since the last.
    virtual void OnTimer();

private:
    using CTimerCommand = Core::TCommand<CTimerCommandAdapter>;

    std::atomic<bool> m_pending{false};
    ITimerProvider* m_provider;
    Core::TOwnership<Core::ICommand> m_target;
    CTimerCommand* m_timerCommand = nullptr; // owned, registered with the provider
    unsigned m_period = kDefaultPeriod;
};

} // namespace Orrin::System
