// COSXTimerProvider: the timers of a widget or window, one repeating run-loop
// timer per command, firing on the thread of its run loop in the default,
// modal-panel and event-tracking modes, so timers keep firing in modal panels
// and while the mouse is tracked. Without a run loop the timers are kept and
// attached when SetRunLoop gives one. Used on one thread; no lock.
#pragma once

#include <boost/unordered_map.hpp>

#include "core/system/timer_provider.h"
#include "platform/corefoundation/cf_run_loop.h"

namespace Orrin::GUI {

class COSXTimerProvider : public System::ITimerProvider
{
public:
    explicit COSXTimerProvider(CFRunLoopRef runLoop = nullptr);
    ~COSXTimerProvider() override;
    COSXTimerProvider(const COSXTimerProvider&) = delete;
    COSXTimerProvider& operator=(const COSXTimerProvider&) = delete;

    // A null command is ignored; a registered one gets a new timer.
    void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override;
    // Moves every timer to the new run loop (null detaches them).
    void SetRunLoop(CFRunLoopRef runLoop);
    CFRunLoopRef GetRunLoop() const { return m_runLoop; }

private:
    static void OnTimer(CFRunLoopTimerRef timer, void* info);
    void Attach(CFRunLoopTimerRef timer) const;
    void Unattach(CFRunLoopTimerRef timer) const;

    CFRunLoopRef m_runLoop; // not retained
    // A timer whose creation failed is kept as null and never fires.
    boost::unordered_map<Core::ICommand*, CFRunLoopTimerRef> m_timers;
};

} // namespace Orrin::GUI
