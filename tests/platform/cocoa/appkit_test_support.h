// Helpers of the application kit stand-in tests: a fixture that resets the
// driver inside an autorelease pool, windows and run-time view subclasses.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_application.h"
#include "platform/cocoa/ns_view.h"
#include "platform/cocoa/ns_window.h"
#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace StandIn::Cocoa::Testing {

class AppKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pool = objc_autoreleasePoolPush();
        StandIn::Cocoa::Reset();
        // A panel or menu without a queued answer fails the test at once.
        StandIn::Cocoa::SetMissingAnswerHandler([](const std::string& message) { ADD_FAILURE() << message; });
        objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
    }
    void TearDown() override
    {
        StandIn::Cocoa::RunUntilIdle();
        StandIn::Cocoa::SetMissingAnswerHandler(nullptr);
        objc_autoreleasePoolPop(m_pool);
    }

private:
    void* m_pool = nullptr;
};

template <typename Function>
void Add(Class cls, const char* name, Function function, const char* types)
{
    class_addMethod(cls, Sel(name), reinterpret_cast<IMP>(function), types);
}

// A window with the content rectangle at the bottom-left screen position,
// not released when closed: the test releases it.
inline id MakeWindow(NSRect content, NSUInteger style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                     const char* className = "NSWindow")
{
    id window = objc_msgSend<id>(ClassObject(className), Sel("alloc"));
    window = objc_msgSend<id>(window, Sel("initWithContentRect:styleMask:backing:defer:"), content, style,
                              NSBackingStoreBuffered, NO);
    objc_msgSend<void>(window, Sel("setReleasedWhenClosed:"), NO);
    return window;
}

inline id MakeView(NSRect frame, const char* className = "NSView")
{
    id view = objc_msgSend<id>(ClassObject(className), Sel("alloc"));
    return objc_msgSend<id>(view, Sel("initWithFrame:"), frame);
}

inline id ContentView(id window)
{
    return objc_msgSend<id>(window, Sel("contentView"));
}

// Adds the view under the parent and gives up the test's reference.
inline id AddTo(id parent, id view)
{
    objc_msgSend<void>(parent, Sel("addSubview:"), view);
    objc_release(view);
    return view;
}

inline std::string TextOf(id string)
{
    return string ? objc_msgSend<const char*>(string, Sel("UTF8String")) : "";
}

inline uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

} // namespace StandIn::Cocoa::Testing
