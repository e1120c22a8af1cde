#include "graphics/opengl/opengl_widget_base.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/graphics/opengl/opengl_widget_test_support.h"

namespace Orrin::GUI::OpenGL {
namespace {

using namespace Testing;

// Counts its set-ups; renders a clear to the colour it is given, or nothing.
class CCountingWidget : public COpenGLWidgetBase
{
public:
    void SetupView() override
    {
        // The context current during the call is noted too, so a test can tell in whose context
        // the set-up ran.
        ++setups;
        setupContext = CurrentContext();
    }
    void RenderView() override
    {
        ++renders;
        // With clear false no GL call is made, so what appears in the window comes from the flush
        // alone.
        if (clear)
        {
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    int setups = 0;
    int renders = 0;
    bool clear = false;
    // Holds no reference of its own: the tests compare this pointer and send it nothing.
    id setupContext = nil;
};

class OpenGLWidgetBaseTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The attempts are recorded outside the fixture, so those of an earlier test would
        // otherwise add to the number compared below.
        StandIn::OpenGL::ResetPixelFormatAttempts();
        window = MakeWindow(NSMakeRect(0, 0, 200, 150));
        objc_msgSend<void>(window, Sel("orderFront:"), nil);
    }
    void TearDown() override
    {
        // OpenGL's current context belongs to the thread, not to the window, so one left current
        // would carry over into the next test.
        objc_msgSend<void>(ClassObject("NSOpenGLContext"), Sel("clearCurrentContext"));
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // Position and size are set before the native view is made. PixelInView relies on this origin,
    // (10, 20).
    bool Create(COpenGLWidgetBase& widget)
    {
        widget.SetPosition(Core::C2DPoint(10, 20));
        widget.SetSize(Core::C2DSize(60, 40));
        return widget.CreateNativeView(ContentView(window));
    }
    // Takes view coordinates and adds the origin from Create: (30, 20) reads the window's pixel
    // (40, 40), and a negative x reads beside the view. Without a snapshot the result is 0, which
    // has no alpha and so differs from the opaque colours expected of the view.
    uint32_t PixelInView(int x, int y)
    {
        cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
        const uint32_t pixel = snapshot ? PixelAt(snapshot, 10 + x, 20 + y) : 0;
        cairo_surface_destroy(snapshot);
        return pixel;
    }

    id window = nil;
};

TEST_F(OpenGLWidgetBaseTest, TheThirdPixelFormatIsTakenAndTheRendererIsReadWithNoContextLeftCurrent)
{
    CCountingWidget widget;
    EXPECT_STREQ(widget.GetVendor(), "");
    EXPECT_STREQ(widget.GetRenderer(), "");
    EXPECT_STREQ(widget.GetVersion(), "");
    ASSERT_TRUE(Create(widget));

    // The lists loosen step by step: four samples, two samples, then neither multisampling nor
    // NoRecovery. They are compared whole, so the order of the attributes counts.
    const std::vector<std::vector<uint32_t>> expected = {
        {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
         NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, 4},
        {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
         NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, 2},
        {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFADepthSize, 32},
    };
    const auto attempts = StandIn::OpenGL::GetPixelFormatAttempts();
    // Stops the test on a mismatch, since the loop indexes both lists. An equal size also shows
    // that the search ends at the first accepted format.
    ASSERT_EQ(attempts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(attempts[i].attributes, expected[i]) << "attempt " << i + 1;
        EXPECT_EQ(attempts[i].accepted, i == 2) << "attempt " << i + 1;
    }
    id view = widget.GetNativeHandle();
    EXPECT_NE(objc_msgSend<id>(view, Sel("pixelFormat")), nil);

    EXPECT_STRNE(widget.GetVendor(), "");
    EXPECT_STRNE(widget.GetRenderer(), "");
    EXPECT_STRNE(widget.GetVersion(), "");
    // Reading the strings needs a current context, so creation must clear it again. Creation alone
    // runs no set-up either; that waits for the first drawing.
    EXPECT_EQ(CurrentContext(), nil);
    EXPECT_EQ(widget.setups, 0);
}

TEST_F(OpenGLWidgetBaseTest, EveryPaintRendersAndFlushesAlsoWhenNothingIsDrawn)
{
    CCountingWidget widget;
    ASSERT_TRUE(Create(widget));

    // Nothing drawn: what is flushed is the context's empty buffer, opaque
    // black, where the window's background would show without a flush.
    widget.Invalidate();
    EXPECT_EQ(PixelInView(30, 20), 0xFF000000u);
    EXPECT_EQ(PixelInView(-5, 20), kStandInWindowColor);
    EXPECT_GE(widget.renders, 1);

    const int renders = widget.renders;
    widget.clear = true;
    widget.Invalidate();
    EXPECT_EQ(PixelInView(30, 20), 0xFF0000FFu);
    // These are the first and last pixels of the 60 x 40 view, so the clear reaches all the way
    // across it.
    EXPECT_EQ(PixelInView(0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelInView(59, 39), 0xFF0000FFu);
    EXPECT_GT(widget.renders, renders);
}

TEST_F(OpenGLWidgetBaseTest, AReshapeSetsUpTheViewsOwnContextAndGivesBackTheCurrentOne)
{
    CCountingWidget widget;
    ASSERT_TRUE(Create(widget));
    id context = objc_msgSend<id>(widget.GetNativeHandle(), Sel("openGLContext"));
    // The first drawing reshapes, and so does a change of size.
    widget.Invalidate();
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(widget.setups, 1);
    SetNativeViewSize(widget.GetNativeHandle(), Core::C2DSize(80, 30));
    ASSERT_EQ(widget.setups, 2);
    EXPECT_EQ(widget.setupContext, context);

    // Sent while another view's context is current.
    CCountingWidget other;
    ASSERT_TRUE(Create(other));
    other.MakeCurrent();
    id otherContext = CurrentContext();
    ASSERT_NE(otherContext, nil);
    // Sent directly, with the size unchanged: the message alone is enough to run the set-up again.
    objc_msgSend<void>(widget.GetNativeHandle(), Sel("reshape"));
    EXPECT_EQ(widget.setups, 3);
    EXPECT_EQ(widget.setupContext, context);
    EXPECT_EQ(CurrentContext(), otherContext);

    COpenGLWidgetBase::ClearCurrent();
    EXPECT_EQ(CurrentContext(), nil);
    objc_msgSend<void>(widget.GetNativeHandle(), Sel("reshape"));
    EXPECT_EQ(widget.setupContext, context);
    EXPECT_EQ(CurrentContext(), nil);
}

TEST_F(OpenGLWidgetBaseTest, AReshapeOfAViewThatDoesNotKnowItsWidgetRunsNoSetup)
{
    auto widget = std::make_unique<CCountingWidget>();
    ASSERT_TRUE(Create(*widget));
    id view = widget->GetNativeHandle();
    Class viewClass = object_getClass(view);
    // NSOpenGLView makes its context on first request, so the view holds one before its widget
    // goes away.
    objc_msgSend<id>(view, Sel("openGLContext"));

    // A view of the class that was never given a widget.
    id bare = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(viewClass), Sel("alloc")), Sel("initWithFrame:"),
                              NSMakeRect(0, 0, 20, 20));
    AddTo(ContentView(window), bare);
    ASSERT_NE(objc_msgSend<id>(bare, Sel("openGLContext")), nil);
    SetNativeViewSize(bare, Core::C2DSize(30, 30));
    // The bare view has no widget whose calls could be counted; the test passes if these messages
    // simply return.
    objc_msgSend<void>(bare, Sel("reshape"));

    // The view outlives its widget in the window: later reshapes and paints
    // reach nothing.
    objc_retain(view);
    widget.reset();
    SetNativeViewSize(view, Core::C2DSize(90, 90));
    objc_msgSend<void>(view, Sel("reshape"));
    objc_msgSend<void>(view, Sel("setNeedsDisplay:"), YES);
    // Lets the requested paint run while the view is still retained.
    StandIn::Cocoa::RunUntilIdle();
    objc_release(view);
    objc_msgSend<void>(bare, Sel("removeFromSuperview"));
}

} // namespace
} // namespace Orrin::GUI::OpenGL
