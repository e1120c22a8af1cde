/*
 * Checks that each thread gets one run loop object of its own, wrapping its Core Foundation run
 * loop, while the main one can be reached from any thread.
 */
#include "platform/cocoa/ns_run_loop.h"

#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

CFRunLoopRef CFRunLoopOf(id runLoop)
{
    return objc_msgSend<CFRunLoopRef>(runLoop, Sel("getCFRunLoop"));
}

TEST(NSRunLoopTest, EachThreadHasOneObjectOverItsCFRunLoop)
{
    id main = objc_msgSend<id>(ClassObject("NSRunLoop"), Sel("mainRunLoop"));
    EXPECT_EQ(objc_msgSend<id>(ClassObject("NSRunLoop"), Sel("currentRunLoop")), main);
    EXPECT_EQ(CFRunLoopOf(main), CFRunLoopGetMain());

    id workerCurrent = nil;
    id workerMain = nil;
    bool workerMatches = false;
    // The worker only records its results. The join makes the captured locals ready to read, and
    // the comparisons with its own run loop happen while the thread still exists.
    std::thread([&] {
        workerCurrent = objc_msgSend<id>(ClassObject("NSRunLoop"), Sel("currentRunLoop"));
        workerMain = objc_msgSend<id>(ClassObject("NSRunLoop"), Sel("mainRunLoop"));
        workerMatches = objc_msgSend<id>(ClassObject("NSRunLoop"), Sel("currentRunLoop")) == workerCurrent &&
                        CFRunLoopOf(workerCurrent) == CFRunLoopGetCurrent();
    }).join();
    EXPECT_NE(workerCurrent, main);
    EXPECT_EQ(workerMain, main);
    EXPECT_TRUE(workerMatches);
}

} // namespace
