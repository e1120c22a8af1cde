/*
 * Turns periodic commands into Core Foundation run-loop timers, using the command's address both
 * as the map key and as the argument of the timer callback. The map holds the provider's reference
 * to each timer, given up when the timer is removed or the provider is destroyed. Changing the run
 * loop moves the existing timers instead of creating new ones, so their schedules carry on.
 */
#include "core/system/osx_timer_provider.h"

namespace Orrin::GUI {

namespace {

const CFRunLoopMode* TimerModes()
{
    static const CFRunLoopMode modes[] = {kCFRunLoopDefaultMode, NSModalPanelRunLoopMode, NSEventTrackingRunLoopMode};
    return modes;
}

constexpr int kTimerModeCount = 3;

} // namespace

COSXTimerProvider::COSXTimerProvider(CFRunLoopRef runLoop) : m_runLoop(runLoop)
{
}

COSXTimerProvider::~COSXTimerProvider()
{
    for (auto& [command, timer] : m_timers)
    {
        if (!timer)
            continue;
        // The run loop retains the timers added to it, so a release alone would leave this one
        // firing.
        Unattach(timer);
        CFRelease(timer);
    }
}

void COSXTimerProvider::Attach(CFRunLoopTimerRef timer) const
{
    if (!timer || !m_runLoop)
        return;
    for (int i = 0; i < kTimerModeCount; ++i)
        CFRunLoopAddTimer(m_runLoop, timer, TimerModes()[i]);
}

void COSXTimerProvider::Unattach(CFRunLoopTimerRef timer) const
{
    if (!timer || !m_runLoop)
        return;
    for (int i = 0; i < kTimerModeCount; ++i)
        CFRunLoopRemoveTimer(m_runLoop, timer, TimerModes()[i]);
}

void COSXTimerProvider::OnTimer(CFRunLoopTimerRef, void* info)
{
    static_cast<Core::ICommand*>(info)->Execute();
}

void COSXTimerProvider::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    if (!command)
        return;
    // Releases an earlier timer of this command but keeps the command, so the map assignment below
    // cannot overwrite a timer still in use.
    RemoveTimer(command, false);
    const CFTimeInterval interval = periodMilliseconds * 0.001;
    // Without retain and release callbacks the timer holds a bare pointer, so the command must
    // live until its timer is removed.
    CFRunLoopTimerContext context{0, command, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval,
                                                   interval, 0, 0, &COSXTimerProvider::OnTimer, &context);
    Attach(timer);
    m_timers[command] = timer;
}

void COSXTimerProvider::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    auto found = m_timers.find(command);
    if (found != m_timers.end())
    {
        CFRunLoopTimerRef timer = found->second;
        m_timers.erase(found);
        if (timer)
        {
            Unattach(timer);
            CFRelease(timer);
        }
    }
    if (deleteIt)
        delete command;
}

void COSXTimerProvider::SetRunLoop(CFRunLoopRef runLoop)
{
    if (runLoop == m_runLoop)
        return;
    // Unattach works on m_runLoop, so the timers must leave the old loop before the field changes.
    for (auto& entry : m_timers)
        Unattach(entry.second);
    m_runLoop = runLoop;
    for (auto& entry : m_timers)
        Attach(entry.second);
}

} // namespace Orrin::GUI
