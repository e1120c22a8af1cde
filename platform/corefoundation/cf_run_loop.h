// Stand-in for CFRunLoop: one run loop per thread, made on first use and
// ended with its thread, running in named modes. Work reaches a run loop as
// performed blocks (the stand-in takes a std::function where the platform
// takes a block) and as timers; both are served only while the owning thread
// runs its loop in one of their modes, so tests pump run loops themselves.
//
// Modes are strings compared by content. Every run loop has the common modes
// default, modal panel and event tracking; work added for
// kCFRunLoopCommonModes is served in any common mode.
//
// The main thread is the process's initial thread; CFRunLoopGetMain answers
// its run loop from any thread.
#pragma once

#include <functional>

#include "platform/corefoundation/cf_date.h"
#include "platform/corefoundation/cf_string.h"

typedef struct OpaqueCFRunLoop* CFRunLoopRef;
typedef struct OpaqueCFRunLoopTimer* CFRunLoopTimerRef;
typedef CFStringRef CFRunLoopMode;

extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;
// The application kit's names for its modes (the same strings, bridged).
extern const CFRunLoopMode NSDefaultRunLoopMode;
extern const CFRunLoopMode NSRunLoopCommonModes;
extern const CFRunLoopMode NSModalPanelRunLoopMode;
extern const CFRunLoopMode NSEventTrackingRunLoopMode;

enum : SInt32
{
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();

// Runs the calling thread's loop in `mode`: serves the blocks queued for the
// mode and the timers due in it until `seconds` (on the steady clock) have
// passed, CFRunLoopStop is called, or, with returnAfterSourceHandled, a pass
// has run at least one block. Timers do not count as handled sources. With 0
// seconds it makes one pass. A mode without work does not end the run early
// (the platform would answer kCFRunLoopRunFinished): tests pump with a bound.
// Runs may nest.
SInt32 CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Ends the innermost run of the loop (if any) at its next check.
void CFRunLoopStop(CFRunLoopRef runLoop);
void CFRunLoopWakeUp(CFRunLoopRef runLoop);
// The mode of the innermost run, retained by the caller; null when not running.
CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef runLoop);
void CFRunLoopAddCommonMode(CFRunLoopRef runLoop, CFRunLoopMode mode);

// Queues the block for the loop; `mode` is one mode or a CFArray of modes.
// Blocks run in the order queued among those eligible in the running mode. A
// block queued on the loop of a thread that has ended is destroyed unrun.
void CFRunLoopPerformBlock(CFRunLoopRef runLoop, CFTypeRef mode, std::function<void()> block);

struct CFRunLoopTimerContext
{
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

// A timer first due at `fireDate`; an interval above 0 repeats it (missed
// firings are skipped), 0 fires it once and invalidates it. The context is
// copied; its retain is called on the info now and its release when the timer
// is freed. `flags` and `order` are ignored.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
// A timer belongs to one run loop, in any number of its modes; the loop keeps
// a reference while it holds the timer.
void CFRunLoopAddTimer(CFRunLoopRef runLoop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopRemoveTimer(CFRunLoopRef runLoop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
Boolean CFRunLoopContainsTimer(CFRunLoopRef runLoop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
// Removes the timer from every mode of its loop; it never fires again.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
