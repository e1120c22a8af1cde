/*
 * Drives the NSOpenGL pixel format, context and view classes through Objective-C messages and
 * checks what they do by GL queries and by the pixels of window and view snapshots. Most tests
 * build a GLWindow, get the view's context current, draw with plain GL calls and send flushBuffer,
 * after which a snapshot must show the frame. The fixture resets what would otherwise carry over
 * between tests: the recorded format attempts and the current context. The rest checks the GLU
 * matrix functions against known mathematics, and the list of loaded libraries.
 */
#include "platform/opengl/ns_opengl.h"

#include <GL/gl.h>
#include <link.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/opengl/glu.h"
#include "platform/opengl/stand_in.h"
#include "tests/platform/cocoa/appkit_test_support.h"

// Mesa's off-screen library keeps the framebuffer it makes for each buffer
// made current until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its unmangled name, hence extern "C", and drops a leak
    // when a frame of its allocation stack matches the pattern. Leaks with no frame in that
    // library are still reported.
    return "leak:libOSMesa.so\n";
}

namespace {

using namespace StandIn::Cocoa::Testing;

class NSOpenGLTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The attempts are recorded outside the fixture, so formats made by an earlier test would
        // otherwise be counted with this test's own.
        StandIn::OpenGL::ResetPixelFormatAttempts();
    }
    void TearDown() override
    {
        // The current context is not tied to a test's window, so one left behind would still be
        // current when the next test starts.
        objc_msgSend<void>(ClassObject("NSOpenGLContext"), Sel("clearCurrentContext"));
        AppKitTest::TearDown();
    }
};

// The attribute list carries no length and ends at a 0, so the terminator is added to a copy and
// the callers' lists stay without it. The result comes from alloc and init: the caller releases
// it, and it is nil when the format is refused.
id MakeFormat(const std::vector<NSOpenGLPixelFormatAttribute>& attributes)
{
    std::vector<NSOpenGLPixelFormatAttribute> list = attributes;
    list.push_back(0);
    id format = objc_msgSend<id>(ClassObject("NSOpenGLPixelFormat"), Sel("alloc"));
    return objc_msgSend<id>(format, Sel("initWithAttributes:"),
                            static_cast<const NSOpenGLPixelFormatAttribute*>(list.data()));
}

TEST_F(NSOpenGLTest, FormatsAskingForSamplesAreRefusedAndEveryAttemptIsRecorded)
{
    // In the third list the 0 is the value of NSOpenGLPFASampleBuffers, not the terminator, which
    // MakeFormat adds. Naming the attribute is enough for a refusal, even with zero buffers. The
    // empty list turns into a lone terminator and is accepted.
    const std::vector<std::vector<NSOpenGLPixelFormatAttribute>> lists = {
        {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
         NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, 4},
        {NSOpenGLPFAAccelerated, NSOpenGLPFASamples, 2},
        {NSOpenGLPFASampleBuffers, 0},
        {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFADepthSize, 32},
        {},
    };
    const bool accepted[] = {false, false, false, true, true};
    for (size_t i = 0; i < lists.size(); ++i)
    {
        id format = MakeFormat(lists[i]);
        EXPECT_EQ(format != nil, accepted[i]) << "list " << i;
        // List 3 is the one accepted list that asks for a depth. It asks for 32 bits and must
        // report the 24 that the buffer really has.
        if (format && i == 3)
        {
            GLint depth = 0;
            // Starts at -1 so that a getter which writes nothing cannot pass for an answer of 0.
            GLint samples = -1;
            objc_msgSend<void>(format, Sel("getValues:forAttribute:forVirtualScreen:"), &depth,
                               NSOpenGLPFADepthSize, GLint{0});
            objc_msgSend<void>(format, Sel("getValues:forAttribute:forVirtualScreen:"), &samples, NSOpenGLPFASamples,
                               GLint{0});
            EXPECT_EQ(depth, 24);
            EXPECT_EQ(samples, 0);
        }
        objc_release(format);
    }
    // Refused formats are recorded too, in the order of the calls, so entry i belongs to list i.
    // The size is asserted first because the loop indexes both.
    const auto attempts = StandIn::OpenGL::GetPixelFormatAttempts();
    ASSERT_EQ(attempts.size(), lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
    {
        EXPECT_EQ(attempts[i].attributes, lists[i]) << "list " << i;
        EXPECT_EQ(attempts[i].accepted, accepted[i]) << "list " << i;
    }
}

// A window with an OpenGL view at (10, 10) of 40 x 30 in its 100 x 80
// content.
struct GLWindow
{
    explicit GLWindow(const char* viewClass = "NSOpenGLView")
    {
        window = MakeWindow(NSMakeRect(0, 0, 100, 80));
        objc_msgSend<void>(window, Sel("orderFront:"), nil);
        id view = objc_msgSend<id>(ClassObject(viewClass), Sel("alloc"));
        const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, NSOpenGLPFADepthSize, 32, 0};
        id format = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSOpenGLPixelFormat"), Sel("alloc")),
                                     Sel("initWithAttributes:"), attributes);
        view = objc_msgSend<id>(view, Sel("initWithFrame:pixelFormat:"), NSMakeRect(10, 10, 40, 30), format);
        objc_release(format);
        // The local variable hides the member of the same name, hence this->. The destructor
        // releases the window alone.
        this->view = AddTo(ContentView(window), view);
    }
    ~GLWindow() { objc_release(window); }
    // The view owns the context; callers must not release it.
    id Context() const { return objc_msgSend<id>(view, Sel("openGLContext")); }

    id window;
    id view;
};

TEST_F(NSOpenGLTest, AFrameClearedToRedReachesTheWindowAfterFlushBuffer)
{
    for (CGFloat scale : {1.0, 2.0})
    {
        // The scale is set before the window exists, so that the view's buffer is made for it: 40
        // x 30 pixels at scale 1, 80 x 60 at scale 2.
        StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), scale);
        GLWindow gl;
        id context = gl.Context();
        ASSERT_NE(context, nil);
        objc_msgSend<void>(context, Sel("makeCurrentContext"));
        EXPECT_EQ(objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext")), context);
        // The buffer has the view's size in backing pixels.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 40 * scale);
        EXPECT_EQ(viewport[3], 30 * scale);
        GLint depthBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        EXPECT_EQ(depthBits, 24);
        // Alpha 0: the surface is opaque all the same.
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // A green bottom row shows which way up the image is.
        glEnable(GL_SCISSOR_TEST);
        // The scissor box limits glClear as well. GL counts rows from the bottom, so row 0 must
        // come out as the lowest row of the view.
        glScissor(0, 0, viewport[2], 1);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        objc_msgSend<void>(context, Sel("flushBuffer"));

        cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(gl.window);
        ASSERT_NE(snapshot, nullptr);
        // Takes points counted from the window's top left corner and scales them to pixels: at
        // scale 2, (30, 50) reads pixel (60, 100).
        const auto at = [&](int x, int y) {
            return PixelAt(snapshot, static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // The view spans x 10..49 and, from the top, y 40..69.
        EXPECT_EQ(at(30, 50), 0xFFFF0000u) << "scale " << scale;
        // The green row is one pixel high, not one point, so the 1 is taken off after scaling: row
        // 69 at scale 1, row 139 at scale 2. Scaling y = 69 would give row 138 and hit red.
        EXPECT_EQ(PixelAt(snapshot, static_cast<int>(30 * scale), static_cast<int>(70 * scale) - 1), 0xFF00FF00u);
        EXPECT_EQ(at(5, 50), kStandInWindowColor);
        EXPECT_EQ(at(30, 30), kStandInWindowColor);
        cairo_surface_destroy(snapshot);
        // A snapshot of the view alone shows the flushed frame too.
        snapshot = StandIn::Cocoa::CopyViewSnapshot(gl.view);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(PixelAt(snapshot, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(PixelAt(snapshot, 0, static_cast<int>(30 * scale) - 1), 0xFF00FF00u);
        cairo_surface_destroy(snapshot);

        // The window goes at the end of each pass, so its context must not stay current into the
        // next one.
        objc_msgSend<void>(ClassObject("NSOpenGLContext"), Sel("clearCurrentContext"));
        EXPECT_EQ(objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext")), nil);
    }
}

// The methods of the logging view are plain functions without captures, so they write their log
// here. The test clears it before each step it checks.
std::vector<std::string> g_calls;

// A class name can be registered once per process, so the class is made on the first call and kept
// in a static. Its methods are added before registration and replace the inherited ones without
// calling them.
Class LoggingViewClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSOpenGLView"), "OpenGLTest_View", 0);
        Add(made, "reshape", +[](id self, SEL) {
            const NSSize size = objc_msgSend<NSRect>(self, Sel("bounds")).size;
            const bool isCurrent = objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext")) ==
                                   objc_msgSend<id>(self, Sel("openGLContext"));
            g_calls.push_back("reshape " + std::to_string(static_cast<int>(size.width)) +
                              (isCurrent ? " current" : ""));
            // Bounds are in points and glViewport takes pixels; the two agree because the test
            // using this class sets a scale of 1.
            glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
            // The clear colour belongs to the context and drawRect: sets none itself, so blue in a
            // snapshot shows that reshape ran earlier with the same context.
            glClearColor(0, 0, 1, 1);
        }, "v@:");
        Add(made, "drawRect:", +[](id self, SEL, NSRect) {
            const bool isCurrent = objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext")) ==
                                   objc_msgSend<id>(self, Sel("openGLContext"));
            g_calls.push_back(std::string("draw") + (isCurrent ? " current" : ""));
            glClear(GL_COLOR_BUFFER_BIT);
            objc_msgSend<void>(objc_msgSend<id>(self, Sel("openGLContext")), Sel("flushBuffer"));
        }, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

TEST_F(NSOpenGLTest, ReshapeComesBeforeTheFirstDrawAndOnSizeChangesWithTheContextCurrent)
{
    g_calls.clear();
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), 1);
    GLWindow gl(class_getName(LoggingViewClass()));
    // Nothing here makes the context current or asks for a draw: the display pass run by this call
    // has to do both.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"reshape 40 current", "draw current"}));

    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(gl.window);
    EXPECT_EQ(PixelAt(snapshot, 30, 50), 0xFF0000FFu); // drawn inside the display pass
    cairo_surface_destroy(snapshot);

    g_calls.clear();
    // The view now spans x 10..69, so the pixel read below at x 65 lies outside the old 10..49 and
    // is blue only if the buffer was enlarged.
    objc_msgSend<void>(gl.view, Sel("setFrameSize:"), NSMakeSize(60, 30));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"reshape 60 current", "draw current"}));
    // The buffer grew with the view.
    snapshot = StandIn::Cocoa::CopyWindowSnapshot(gl.window);
    EXPECT_EQ(PixelAt(snapshot, 65, 50), 0xFF0000FFu);
    cairo_surface_destroy(snapshot);
    g_calls.clear();
    // A move keeps the size, so a draw without a reshape is expected.
    objc_msgSend<void>(gl.view, Sel("setFrameOrigin:"), NSMakePoint(0, 0));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_calls, std::vector<std::string>{"draw current"});
}

TEST_F(NSOpenGLTest, ProjectThenUnprojectGivesThePointBackAndPerspectiveIsTheTextbookMatrix)
{
    GLWindow gl;
    objc_msgSend<void>(gl.Context(), Sel("makeCurrentContext"));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The cotangent of half the field of view, about 2.414 for 45 degrees. The matrices are stored
    // by columns: element 10 is -(far + near) / (far - near) and element 14 is -2 * far * near /
    // (far - near).
    const double f = 1 / std::tan(45.0 / 2 * M_PI / 180);
    const double expected[16] = {f / (4.0 / 3.0), 0, 0, 0, 0, f, 0, 0, 0, 0, -100.1 / 99.9, -1,
                                 0, 0, -2 * 100 * 0.1 / 99.9, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6) << "element " << i;

    // Stored by columns, so the last four numbers hold the translation (0.5, -0.25, -3). It puts
    // all three points below in front of the eye, between the near and far planes.
    const GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -0.25, -3, 1};
    const GLint viewport[4] = {10, 20, 400, 300};
    const GLdouble points[][3] = {{0, 0, 0}, {1, 2, -3}, {-0.7, 0.3, 1.5}};
    for (const auto& p : points)
    {
        GLdouble win[3];
        GLdouble back[3];
        ASSERT_EQ(gluProject(p[0], p[1], p[2], model, projection, viewport, &win[0], &win[1], &win[2]), GL_TRUE);
        ASSERT_EQ(gluUnProject(win[0], win[1], win[2], model, projection, viewport, &back[0], &back[1], &back[2]),
                  GL_TRUE);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], p[i], 1e-6);
    }
    // The origin in front of the eye lands in the viewport's centre.
    GLdouble win[3];
    // The translation takes this point to (0, 0, -3), on the line of sight, so x is 10 + 400 / 2 =
    // 210 and y is 20 + 300 / 2 = 170.
    gluProject(-0.5, 0.25, 0, model, projection, viewport, &win[0], &win[1], &win[2]);
    EXPECT_NEAR(win[0], 210, 1e-9);
    EXPECT_NEAR(win[1], 170, 1e-9);
    // A singular product cannot be unprojected.
    const GLdouble zero[16] = {};
    GLdouble out[3];
    EXPECT_EQ(gluUnProject(1, 1, 0, zero, projection, viewport, &out[0], &out[1], &out[2]), GL_FALSE);
}

TEST(NSOpenGLLinkTest, NoOtherOpenGLLibraryIsLoaded)
{
    std::vector<std::string> loaded;
    // The callback has to be a plain function, so the vector travels through the data pointer.
    // Returning 0 keeps the walk going to the last loaded object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &loaded);
    bool osmesa = false;
    for (const std::string& name : loaded)
    {
        // For a name without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps
        // the whole name.
        const std::string file = name.substr(name.find_last_of('/') + 1);
        osmesa = osmesa || file.rfind("libOSMesa", 0) == 0;
        // These are prefixes. The dot in "libGL." keeps it from matching longer names such as
        // libGLdispatch, while "libGLX" without one also covers names such as libGLX_mesa.
        for (const char* other : {"libGL.", "libOpenGL.", "libGLX", "libGLU."})
            EXPECT_NE(file.rfind(other, 0), 0u) << name;
    }
    // Shows that the walk really saw the process's libraries; an empty list would pass every check
    // above.
    EXPECT_TRUE(osmesa);
}

} // namespace
