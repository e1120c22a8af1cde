// Fuzz entry of whole skin documents: the bytes as a skin file, opened in a
// skin widget in a window of the application kit stand-in (headless, on its
// run loop and virtual clock), its first second of timers run, then closed.
// Panels and menus the skin opens find no answer and are dismissed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/system/message_box.h"
#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/ns_window.h"
#include "platform/objc/autorelease_pool.h"
#include "platform/objc/runtime.h"
#include "skin_ui/gui_skin_widget.h"
#include "tests/support/fuzz_sandbox.h"

// Fonts are found through fontconfig (through pango too), which keeps what it
// reads in a form the leak checker cannot follow; Mesa's off-screen library
// (3D views) keeps a framebuffer per buffer made current until the process
// ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libOSMesa.so\n";
}

namespace {

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

id MakeWindow()
{
    id window = objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSWindow")), Sel("alloc"));
    window = objc_msgSend<id>(window, Sel("initWithContentRect:styleMask:backing:defer:"), NSMakeRect(0, 0, 400, 300),
                              NSUInteger{NSWindowStyleMaskTitled | NSWindowStyleMaskClosable}, NSBackingStoreBuffered,
                              BOOL{NO});
    objc_msgSend<void>(window, Sel("setReleasedWhenClosed:"), BOOL{NO});
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), id{nil});
    return window;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Orrin;
    static const bool started = [] {
        StandIn::Cocoa::Reset();
        StandIn::Cocoa::SetMissingAnswerHandler([](const std::string&) {});
        objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSApplication")), Sel("sharedApplication"));
        return true;
    }();
    (void)started;

    const std::string path = OrrinFuzz::WriteScratchFile("skin.xml", data, size);
    void* pool = objc_autoreleasePoolPush();
    id window = MakeWindow();
    {
        AppEngine::CGUISkinWidget widget;
        if (widget.CreateInNativeView(objc_msgSend<id>(window, Sel("contentView"))))
        {
            widget.LoadSkinFile(path.c_str(), 1.0);
            StandIn::Cocoa::AdvanceTime(1.0);
        }
    }
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
    StandIn::Cocoa::RunUntilIdle();
    GUI::TakeRecordedMessageBoxes();
    objc_autoreleasePoolPop(pool);
    return 0;
}
