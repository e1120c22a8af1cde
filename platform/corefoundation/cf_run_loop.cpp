/*
 * Serves queued blocks and due timers on the thread that owns a run loop, while other threads may
 * queue work, move timers or stop a run. Loops, timers and the clock share one non-recursive
 * mutex: functions ending in Locked expect it held, and blocks, callouts and releases run with it
 * dropped because they may call back in. A run alternates passes of RunBlocks and FireDueTimers
 * with waits on the loop's condition variable, and changes that could make work due set signalled
 * to cut a wait short.
 */
#include "platform/corefoundation/cf_run_loop.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_objects.h"
#include "platform/corefoundation/stand_in.h"

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFRunLoopMode kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");
// Initialization within a file runs top to bottom, so the aliases must stay below the constants
// they copy.
const CFRunLoopMode NSDefaultRunLoopMode = kCFRunLoopDefaultMode;
const CFRunLoopMode NSRunLoopCommonModes = kCFRunLoopCommonModes;
const CFRunLoopMode NSModalPanelRunLoopMode = CFSTR("NSModalPanelRunLoopMode");
const CFRunLoopMode NSEventTrackingRunLoopMode = CFSTR("NSEventTrackingRunLoopMode");

namespace {

// One lock for every run loop and timer: the stand-in serves tests, and a
// single lock keeps timers that move between threads simple to reason about.
std::mutex& Lock()
{
    // Never deleted, so the mutex still exists for code that runs while the process exits.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

using Guard = std::unique_lock<std::mutex>;

// The time timers are measured against. While manual is set, time moves only through
// UseManualClock and AdvanceClock.
struct ClockState
{
    bool manual = false;
    CFAbsoluteTime now = 0;
};

ClockState& Clock()
{
    static auto* clock = new ClockState;
    return *clock;
}

// Converts Unix time to seconds since the start of 2001 (GMT): 978307201 seconds and 500000
// microseconds give 1.5.
CFAbsoluteTime SystemNow()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) - kCFAbsoluteTimeIntervalSince1970 + tv.tv_usec * 1e-6;
}

CFAbsoluteTime NowLocked()
{
    return Clock().manual ? Clock().now : SystemNow();
}

// On Linux the kernel thread ID of a process's initial thread equals the process ID.
bool IsInitialThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

struct CFRunLoopState;

// runLoop is non-null exactly while the timer is in that loop's list, and modes is non-empty
// exactly then. A timer can leave its loop and stay valid, but once valid is false nothing sets it
// back.
struct CFRunLoopTimerState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kRunLoopTimerTypeID;

    ~CFRunLoopTimerState() override
    {
        // Pairs with the retain in CFRunLoopTimerCreate. This may run arbitrary code, so the last
        // reference to a timer must not be dropped while Lock() is held.
        if (context.release && context.info)
            context.release(context.info);
    }
    CFTypeID GetTypeID() const override { return kTypeID; }

    CFRunLoopTimerRef ref = nullptr; // the object that owns this state
    CFAbsoluteTime fireDate = 0;
    CFTimeInterval interval = 0;
    CFRunLoopTimerCallBack callout = nullptr;
    CFRunLoopTimerContext context{};
    bool valid = true;
    unsigned fireDateVersion = 0; // tells a callout's own rescheduling apart
    CFRunLoopState* runLoop = nullptr;
    std::set<std::string> modes;
};

// Apart from ref, which is set once, the fields are guarded by Lock(). runningModes is a stack
// whose size is the nesting depth of runs, the number stopDepth is compared with.
struct CFRunLoopState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kRunLoopTypeID;

    CFTypeID GetTypeID() const override { return kTypeID; }

    struct Block
    {
        std::vector<std::string> modes;
        std::function<void()> work;
    };

    // An item for kCFRunLoopCommonModes matches a run in NSModalPanelRunLoopMode, but not one in a
    // custom mode until CFRunLoopAddCommonMode has added that mode.
    bool MatchesLocked(const std::string& itemMode, const std::string& runningMode) const
    {
        if (itemMode == runningMode)
            return true;
        return itemMode == CFStringState::Text(kCFRunLoopCommonModes) && commonModes.count(runningMode) > 0;
    }

    // The flag makes the wake-up stick: a loop busy with a pass when this is called finds it set
    // and, if time remains, makes another pass instead of sleeping.
    void SignalLocked()
    {
        signalled = true;
        wake.notify_all();
    }

    CFRunLoopRef ref = nullptr; // the object that owns this state
    std::condition_variable wake;
    bool signalled = false;
    bool alive = true; // false once its thread has ended
    std::deque<Block> blocks;
    std::vector<CFRunLoopTimerState*> timers; // each holds one reference
    std::set<std::string> commonModes;
    std::vector<std::string> runningModes; // innermost last
    unsigned stopRequests = 0;             // for the run at this depth
    size_t stopDepth = 0;
};

CFRunLoopState* AsLoop(CFRunLoopRef runLoop)
{
    return CFStateOf<CFRunLoopState>(runLoop);
}

CFRunLoopTimerState* AsTimer(CFRunLoopTimerRef timer)
{
    return CFStateOf<CFRunLoopTimerState>(timer);
}

// Non-owning list of the loops to wake when the clock changes. EndRunLoop takes a loop out before
// ThreadRunLoop releases it, so the pointers stay valid.
std::vector<CFRunLoopState*>& LiveRunLoops()
{
    static auto* loops = new std::vector<CFRunLoopState*>;
    return *loops;
}

CFRunLoopState* NewRunLoopLocked()
{
    auto* loop = new CFRunLoopState;
    loop->ref = reinterpret_cast<CFRunLoopRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), loop));
    for (CFStringRef mode : {kCFRunLoopDefaultMode, NSModalPanelRunLoopMode, NSEventTrackingRunLoopMode})
        loop->commonModes.insert(CFStringState::Text(mode));
    LiveRunLoops().push_back(loop);
    return loop;
}

// The main run loop is made by whichever thread asks first and never freed.
CFRunLoopState*& MainRunLoopLocked()
{
    static CFRunLoopState* loop = nullptr;
    if (!loop)
        loop = NewRunLoopLocked();
    return loop;
}

// Detaches the timer and hands the loop's reference to the caller, who must release it after
// unlocking because that may free the timer. A timer in no loop is left alone, so callers need not
// check first. valid is not touched here.
void RemoveTimerFromLoopLocked(CFRunLoopTimerState* timer, std::vector<CFTypeRef>& toRelease)
{
    CFRunLoopState* loop = timer->runLoop;
    if (!loop)
        return;
    auto& timers = loop->timers;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    timer->runLoop = nullptr;
    timer->modes.clear();
    toRelease.push_back(timer->ref);
    loop->SignalLocked();
}

// Ends the loop of a thread that has finished: queued work is destroyed unrun
// and timers are dropped. Destroying work may run arbitrary code, so it
// happens outside the lock.
void EndRunLoop(CFRunLoopState* loop)
{
    std::deque<CFRunLoopState::Block> blocks;
    std::vector<CFTypeRef> toRelease;
    {
        Guard lock(Lock());
        // Set under the same lock that empties the queue, so a block or timer arriving later is
        // refused instead of being stranded.
        loop->alive = false;
        blocks.swap(loop->blocks);
        // Each call erases the last timer, so the list shrinks to empty. The timers stay valid and
        // can be added to another loop.
        while (!loop->timers.empty())
            RemoveTimerFromLoopLocked(loop->timers.back(), toRelease);
        auto& live = LiveRunLoops();
        live.erase(std::remove(live.begin(), live.end(), loop), live.end());
    }
    blocks.clear();
    for (CFTypeRef object : toRelease)
        CFRelease(object);
}

// One per thread, held by the thread_local in CFRunLoopGetCurrent; its destructor is what ends the
// loop at thread exit. loop stays null on a thread that never asked for its run loop.
struct ThreadRunLoop
{
    CFRunLoopState* loop = nullptr;
    bool isMain = false;

    ~ThreadRunLoop()
    {
        if (!loop)
            return;
        EndRunLoop(loop);
        // CFRunLoopGetMain hands out the main loop on any thread, so that object keeps its
        // reference even after its own thread is done.
        if (!isMain)
            CFRelease(loop->ref);
    }
};

// Items that are null or not strings are dropped. Null or another type gives an empty list, and a
// block queued with one matches no mode: it waits until EndRunLoop destroys it.
std::vector<std::string> ModesOf(CFTypeRef mode)
{
    std::vector<std::string> modes;
    if (!mode)
        return modes;
    if (CFGetTypeID(mode) == CFArrayGetTypeID())
    {
        auto array = static_cast<CFArrayRef>(mode);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        {
            CFTypeRef item = CFArrayGetValueAtIndex(array, i);
            if (item && CFGetTypeID(item) == CFRuntimeObject::kStringTypeID)
                modes.push_back(CFStringState::Text(static_cast<CFStringRef>(item)));
        }
    }
    else if (CFGetTypeID(mode) == CFRuntimeObject::kStringTypeID)
        modes.push_back(CFStringState::Text(static_cast<CFStringRef>(mode)));
    return modes;
}

// Runs the blocks eligible in `mode` that were queued before the pass began.
bool RunBlocks(CFRunLoopState* loop, const std::string& mode)
{
    // Blocks are moved out under the lock and run without it, so a block may call
    // CFRunLoopPerformBlock. What it queues waits for the next pass, which keeps a block that
    // requeues itself from holding this one forever.
    std::vector<CFRunLoopState::Block> eligible;
    {
        Guard lock(Lock());
        for (auto it = loop->blocks.begin(); it != loop->blocks.end();)
        {
            const bool matches = std::any_of(it->modes.begin(), it->modes.end(),
                                             [&](const std::string& m) { return loop->MatchesLocked(m, mode); });
            if (matches)
            {
                eligible.push_back(std::move(*it));
                it = loop->blocks.erase(it);
            }
            else
                ++it;
        }
    }
    for (auto& block : eligible)
    {
        if (block.work)
            block.work();
        // Destroyed right after running, so what it holds is let go at once.
        block.work = nullptr;
    }
    return !eligible.empty();
}

// Picks the due timers under the lock, then handles each in three steps: recheck, call out
// unlocked, reschedule. Timers that fall due during the pass wait for the next one.
void FireDueTimers(CFRunLoopState* loop, const std::string& mode)
{
    std::vector<CFRunLoopTimerState*> due;
    {
        Guard lock(Lock());
        const CFAbsoluteTime now = NowLocked();
        for (CFRunLoopTimerState* timer : loop->timers)
        {
            const bool inMode = std::any_of(timer->modes.begin(), timer->modes.end(),
                                            [&](const std::string& m) { return loop->MatchesLocked(m, mode); });
            if (timer->valid && inMode && timer->fireDate <= now)
            {
                // Keeps the timer alive while the lock is dropped, since an earlier callout may
                // give up its other references.
                CFRetain(timer->ref);
                due.push_back(timer);
            }
        }
        // Earliest fire date first; timers with equal dates keep the order in which they joined
        // the loop.
        std::stable_sort(due.begin(), due.end(),
                         [](auto* a, auto* b) { return a->fireDate < b->fireDate; });
    }
    for (CFRunLoopTimerState* timer : due)
    {
        bool fire = false;
        unsigned version = 0;
        {
            Guard lock(Lock());
            // An earlier callout may have removed or moved this timer.
            fire = timer->valid && timer->runLoop == loop && timer->fireDate <= NowLocked();
            version = timer->fireDateVersion;
        }
        if (fire && timer->callout)
            timer->callout(timer->ref, timer->context.info);
        // Starts with the reference taken when the timer was picked; a finished one-shot adds the
        // loop's own.
        std::vector<CFTypeRef> toRelease{timer->ref};
        {
            Guard lock(Lock());
            // An unchanged version means CFRunLoopTimerSetNextFireDate was not called meanwhile.
            // If it was, the new date stands, and a one-shot timer stays valid to fire again.
            if (fire && timer->valid && timer->fireDateVersion == version)
            {
                if (timer->interval > 0)
                {
                    const CFAbsoluteTime now = NowLocked();
                    // With fireDate 10, interval 5 and now 22, missed is floor(12 / 5) = 2 and the
                    // next date is 10 + 5 * 3 = 25. The max covers a clock set back during the
                    // callout: the date still moves on by one interval.
                    const double missed = std::floor((now - timer->fireDate) / timer->interval);
                    timer->fireDate += timer->interval * (std::max(missed, 0.0) + 1.0);
                }
                else
                {
                    timer->valid = false;
                    RemoveTimerFromLoopLocked(timer, toRelease);
                }
            }
        }
        for (CFTypeRef object : toRelease)
            CFRelease(object);
    }
}

// How long the loop may sleep before a timer in `mode` falls due; negative
// when no timer bounds it (manual clock, or none in the mode).
double SecondsToNextTimerLocked(CFRunLoopState* loop, const std::string& mode)
{
    // Manual time moves only through calls that wake the loops, so there is no moment to sleep
    // until.
    if (Clock().manual)
        return -1;
    double next = -1;
    const CFAbsoluteTime now = NowLocked();
    for (CFRunLoopTimerState* timer : loop->timers)
    {
        const bool inMode = std::any_of(timer->modes.begin(), timer->modes.end(),
                                        [&](const std::string& m) { return loop->MatchesLocked(m, mode); });
        if (!timer->valid || !inMode)
            continue;
        // An overdue timer counts as 0, because a negative result would mean no timer at all.
        const double wait = std::max(0.0, timer->fireDate - now);
        if (next < 0 || wait < next)
            next = wait;
    }
    return next;
}

} // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    Guard lock(Lock());
    return NowLocked();
}

// The caller borrows the reference; the thread's ThreadRunLoop owns it. Only the first call on a
// thread takes the lock.
CFRunLoopRef CFRunLoopGetCurrent()
{
    thread_local ThreadRunLoop current;
    if (!current.loop)
    {
        Guard lock(Lock());
        current.isMain = IsInitialThread();
        current.loop = current.isMain ? MainRunLoopLocked() : NewRunLoopLocked();
    }
    return current.loop->ref;
}

CFRunLoopRef CFRunLoopGetMain()
{
    Guard lock(Lock());
    return MainRunLoopLocked()->ref;
}

SInt32 CFRunLoopRunInMode(CFRunLoopMode modeRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    using SteadyClock = std::chrono::steady_clock;
    CFRunLoopState* loop = AsLoop(CFRunLoopGetCurrent());
    const std::string mode = CFStringState::Text(modeRef);
    // Bounded so the deadline arithmetic cannot overflow.
    const double limit = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 1e9);
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(limit));
    size_t depth = 0;
    {
        Guard lock(Lock());
        loop->runningModes.push_back(mode);
        // 1 for an outermost run, 2 for a run started from one of its blocks or callouts.
        depth = loop->runningModes.size();
    }
    SInt32 result = kCFRunLoopRunTimedOut;
    for (;;)
    {
        {
            Guard lock(Lock());
            // Cleared before the pass, not after it: a signal raised while blocks and timers run
            // must survive until the check below, or the loop would sleep through new work.
            loop->signalled = false;
        }
        const bool handled = RunBlocks(loop, mode);
        FireDueTimers(loop, mode);

        Guard lock(Lock());
        // Checked after the pass, so work already due is served before a stop takes effect. The
        // depth test keeps a nested run from consuming a stop aimed at an outer one.
        if (loop->stopRequests > 0 && loop->stopDepth == depth)
        {
            loop->stopRequests = 0;
            result = kCFRunLoopRunStopped;
            break;
        }
        if (handled && returnAfterSourceHandled)
        {
            result = kCFRunLoopRunHandledSource;
            break;
        }
        // Tested before signalled, so blocks that keep queuing more cannot extend the run. With 0
        // seconds this ends it after one pass.
        if (SteadyClock::now() >= deadline)
            break;
        if (loop->signalled)
            continue;
        auto until = deadline;
        const double toTimer = SecondsToNextTimerLocked(loop, mode);
        if (toTimer >= 0)
            until = std::min(until, SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                              std::chrono::duration<double>(toTimer)));
        // The lock is released during the wait, and the predicate filters spurious wake-ups. When
        // the wait ends at a timer's date, the next pass looks for it.
        loop->wake.wait_until(lock, until, [&] { return loop->signalled; });
    }
    Guard lock(Lock());
    loop->runningModes.pop_back();
    // A stop can arrive after the last check, while the lock is briefly free. Left in place, it
    // would end the next run at this depth after one pass.
    if (loop->stopDepth == depth)
        loop->stopRequests = 0; // a stop meant for this run ends with it
    return result;
}

void CFRunLoopStop(CFRunLoopRef runLoopRef)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    if (!runLoop)
        return;
    Guard lock(Lock());
    // A stop with no run in progress is dropped, not saved for the next run.
    if (runLoop->runningModes.empty())
        return;
    runLoop->stopRequests = 1;
    // With two nested runs this is 2, so the outer one at depth 1 carries on.
    runLoop->stopDepth = runLoop->runningModes.size();
    runLoop->SignalLocked();
}

// Causes another pass without ending the run. Each pass clears the flag first, so a wake-up sent
// before a run starts has no effect on it.
void CFRunLoopWakeUp(CFRunLoopRef runLoopRef)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    if (!runLoop)
        return;
    Guard lock(Lock());
    runLoop->SignalLocked();
}

CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef runLoopRef)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    std::string mode;
    {
        Guard lock(Lock());
        if (!runLoop || runLoop->runningModes.empty())
            return nullptr;
        // Copied so that the string object can be created after the lock is released.
        mode = runLoop->runningModes.back();
    }
    return CFStringCreateWithCString(kCFAllocatorDefault, mode.c_str(), kCFStringEncodingUTF8);
}

void CFRunLoopAddCommonMode(CFRunLoopRef runLoopRef, CFRunLoopMode mode)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    if (!runLoop || !mode)
        return;
    Guard lock(Lock());
    runLoop->commonModes.insert(CFStringState::Text(mode));
    // Items already waiting under kCFRunLoopCommonModes may have just become eligible in the
    // current run.
    runLoop->SignalLocked();
}

void CFRunLoopPerformBlock(CFRunLoopRef runLoopRef, CFTypeRef mode, std::function<void()> block)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    if (!runLoop)
        return;
    {
        Guard lock(Lock());
        if (runLoop->alive)
        {
            // Mode names are copied now, so changing a mode array later does not affect the queued
            // block.
            runLoop->blocks.push_back(CFRunLoopState::Block{ModesOf(mode), std::move(block)});
            runLoop->SignalLocked();
            return;
        }
    }
    // The thread has ended: nobody will run it.
    block = nullptr;
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags, CFIndex, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context)
{
    auto* timer = new CFRunLoopTimerState;
    timer->ref =
        reinterpret_cast<CFRunLoopTimerRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), timer));
    timer->fireDate = fireDate;
    // Negative and NaN intervals fail the comparison and become 0, which makes the timer one-shot.
    timer->interval = interval > 0 ? interval : 0;
    timer->callout = callout;
    if (context)
    {
        timer->context = *context;
        if (context->retain && context->info)
            context->retain(context->info);
    }
    return timer->ref;
}

void CFRunLoopAddTimer(CFRunLoopRef runLoopRef, CFRunLoopTimerRef timerRef, CFRunLoopMode mode)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!runLoop || !timer || !mode)
        return;
    Guard lock(Lock());
    if (!timer->valid || !runLoop->alive)
        return;
    if (timer->runLoop && timer->runLoop != runLoop)
        return; // a timer belongs to one run loop
    // The loop takes one reference however many modes are added, matching the single one
    // RemoveTimerFromLoopLocked hands back.
    if (!timer->runLoop)
    {
        CFRetain(timer->ref);
        timer->runLoop = runLoop;
        runLoop->timers.push_back(timer);
    }
    timer->modes.insert(CFStringState::Text(mode));
    runLoop->SignalLocked();
}

void CFRunLoopRemoveTimer(CFRunLoopRef runLoopRef, CFRunLoopTimerRef timerRef, CFRunLoopMode mode)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!runLoop || !timer || !mode)
        return;
    std::vector<CFTypeRef> toRelease;
    {
        Guard lock(Lock());
        if (timer->runLoop != runLoop)
            return;
        timer->modes.erase(CFStringState::Text(mode));
        // The timer leaves the loop with its last mode, but stays valid and may join another loop.
        if (timer->modes.empty())
            RemoveTimerFromLoopLocked(timer, toRelease);
    }
    for (CFTypeRef object : toRelease)
        CFRelease(object);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef runLoopRef, CFRunLoopTimerRef timerRef, CFRunLoopMode mode)
{
    CFRunLoopState* runLoop = AsLoop(runLoopRef);
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!runLoop || !timer || !mode)
        return false;
    Guard lock(Lock());
    // Names are compared literally: a timer added only for kCFRunLoopCommonModes is not reported
    // for kCFRunLoopDefaultMode.
    return timer->runLoop == runLoop && timer->modes.count(CFStringState::Text(mode)) > 0;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timerRef)
{
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!timer)
        return;
    std::vector<CFTypeRef> toRelease;
    {
        Guard lock(Lock());
        // A pass that has already picked this timer sees the change in its recheck and skips the
        // callout.
        timer->valid = false;
        RemoveTimerFromLoopLocked(timer, toRelease);
    }
    for (CFTypeRef object : toRelease)
        CFRelease(object);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timerRef)
{
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!timer)
        return false;
    Guard lock(Lock());
    return timer->valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timerRef)
{
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!timer)
        return 0;
    Guard lock(Lock());
    return timer->fireDate;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timerRef, CFAbsoluteTime fireDate)
{
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!timer)
        return;
    Guard lock(Lock());
    timer->fireDate = fireDate;
    // Counted even if the date is the same, so FireDueTimers can tell that the timer was
    // rescheduled during its callout.
    ++timer->fireDateVersion;
    // A sleeping loop bounded its wait by the old date and has to work it out again.
    if (timer->runLoop)
        timer->runLoop->SignalLocked();
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timerRef)
{
    CFRunLoopTimerState* timer = AsTimer(timerRef);
    if (!timer)
        return 0;
    Guard lock(Lock());
    return timer->interval;
}

namespace StandIn::CoreFoundation {

namespace {

void WakeAllLocked()
{
    for (CFRunLoopState* loop : LiveRunLoops())
        loop->SignalLocked();
}

} // namespace

// Tells whether a pass in this mode would find work, without running it, by the same matching and
// due tests as RunBlocks and FireDueTimers.
bool HasPendingWork(CFRunLoopRef runLoopRef, CFRunLoopMode modeRef)
{
    CFRunLoopState* loop = AsLoop(runLoopRef);
    if (!loop || !modeRef)
        return false;
    const std::string mode = CFStringState::Text(modeRef);
    // Generic because blocks keep their modes in a vector and timers in a set.
    auto inMode = [&](const auto& modes) {
        return std::any_of(modes.begin(), modes.end(),
                           [&](const std::string& m) { return loop->MatchesLocked(m, mode); });
    };
    Guard lock(Lock());
    if (std::any_of(loop->blocks.begin(), loop->blocks.end(), [&](const auto& block) { return inMode(block.modes); }))
        return true;
    const CFAbsoluteTime now = NowLocked();
    return std::any_of(loop->timers.begin(), loop->timers.end(), [&](const CFRunLoopTimerState* timer) {
        return timer->valid && timer->fireDate <= now && inMode(timer->modes);
    });
}

void UseManualClock(CFAbsoluteTime now)
{
    Guard lock(Lock());
    Clock().manual = true;
    Clock().now = now;
    // Waits in progress were bounded by the previous clock, so the loops wake to look for due
    // timers again.
    WakeAllLocked();
}

void AdvanceClock(CFTimeInterval seconds)
{
    Guard lock(Lock());
    // The first call freezes the system time and moves on from there. From a manual time of 100,
    // advancing by 5 gives 105 and makes a timer dated 105 due. The time limit of
    // CFRunLoopRunInMode uses the steady clock and is unaffected.
    if (!Clock().manual)
    {
        Clock().manual = true;
        Clock().now = SystemNow();
    }
    Clock().now += seconds;
    WakeAllLocked();
}

void UseSystemClock()
{
    Guard lock(Lock());
    // The old manual time is not resumed: with manual false, a later AdvanceClock starts from the
    // system time.
    Clock().manual = false;
    WakeAllLocked();
}

} // namespace StandIn::CoreFoundation
