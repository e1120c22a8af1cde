// Test support: a thread that serves its run loop in the default mode until
// stopped, and answers its NSThread object.
#pragma once

#include <atomic>
#include <thread>

#include "platform/cocoa/ns_thread.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::Testing {

class CRunLoopThread
{
public:
    CRunLoopThread()
        : m_thread([this] {
              m_nsThread = NSThread_currentThread();
              // Kept past the thread's end: the destructor may post to it
              // after the thread saw the flag and let its own go.
              m_runLoop = CFRunLoopGetCurrent();
              CFRetain(m_runLoop);
              m_ready.Set();
              while (!m_stop.load())
                  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, true);
          })
    {
        m_ready.Wait();
    }
    ~CRunLoopThread()
    {
        m_stop.store(true);
        // Work to handle makes the running loop return and see the flag.
        CFRunLoopPerformBlock(m_runLoop, kCFRunLoopDefaultMode, [] {});
        m_thread.join();
        CFRelease(m_runLoop);
    }
    CRunLoopThread(const CRunLoopThread&) = delete;
    CRunLoopThread& operator=(const CRunLoopThread&) = delete;

    id GetNSThread() const { return m_nsThread; }
    std::thread::id GetId() const { return m_thread.get_id(); }

private:
    CFlag m_ready;
    std::atomic<bool> m_stop{false};
    id m_nsThread = nil;
    CFRunLoopRef m_runLoop = nullptr;
    std::thread m_thread;
};

} // namespace Orrin::Testing
