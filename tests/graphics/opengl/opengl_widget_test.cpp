#include "graphics/opengl/opengl_widget.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "graphics/opengl/matrices.h"
#include "platform/cocoa/ns_event.h"
#include "platform/opengl/glu.h"
#include "tests/graphics/opengl/opengl_widget_test_support.h"

namespace Orrin::GUI::OpenGL {
namespace {

using namespace Testing;

using CView = COpenGLWidget;

// In the order of the providers in SetUp, which pairs the two arrays by index.
const char* const kEventNames[] = {"tx", "ty", "tz", "rx", "ry", "rz"};

// A 100 x 100 view at (10, 20) in a 200 x 150 window, set up by a first
// drawing; every changed event and the capture's begin and end are logged.
class OpenGLWidgetTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = MakeWindow(NSMakeRect(0, 0, 200, 150));
        objc_msgSend<void>(window, Sel("orderFront:"), nil);
        // The widget exists from here on without a native view; tests of plain state never call
        // Create.
        view = std::make_unique<CView>();
        Core::IEventProvider* providers[] = {
            &view->GetTranslationXChangedEventProvider(), &view->GetTranslationYChangedEventProvider(),
            &view->GetTranslationZChangedEventProvider(), &view->GetRotationXChangedEventProvider(),
            &view->GetRotationYChangedEventProvider(),    &view->GetRotationZChangedEventProvider()};
        for (int i = 0; i < 6; ++i)
        {
            // The provider gets a bare pointer. Each listener has its own allocation, so growth of
            // the vector does not move it.
            listeners.push_back(std::make_unique<CNamedListener>(log, kEventNames[i]));
            providers[i]->AddListener(listeners.back().get());
        }
        listeners.push_back(std::make_unique<CNamedListener>(log, "begin"));
        view->GetCapture().GetBeginCaptureEvent().AddListener(listeners.back().get());
        listeners.push_back(std::make_unique<CNamedListener>(log, "end"));
        view->GetCapture().GetEndCaptureEvent().AddListener(listeners.back().get());
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so without this reset the view would outlive the
        // listeners and the log it reports to.
        view.reset();
        objc_msgSend<void>(ClassObject("NSOpenGLContext"), Sel("clearCurrentContext"));
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    void Create(int width = 100, int height = 100)
    {
        view->SetPosition(Core::C2DPoint(10, 20));
        view->SetSize(Core::C2DSize(width, height));
        ASSERT_TRUE(view->CreateNativeView(ContentView(window)));
        view->Invalidate();
        StandIn::Cocoa::RunUntilIdle();
        // Leaves no context current, so that a later check for nil shows whether mouse handling
        // cleaned up after itself.
        COpenGLWidgetBase::ClearCurrent();
        log.clear();
    }
    IMouseTarget& Mouse() { return view->GetMouseTarget(); }
    // A point of the view in the window's content, for the driver.
    static NSPoint At(int x, int y) { return NSPoint{10.0 + x, 20.0 + y}; }
    // The view's projection and viewport, as the mouse reads them.
    void ReadProjection(double* projection, int* viewport)
    {
        // glGet reads from the current context, so the view's must be current first. Afterwards
        // none is, whatever was current before.
        view->MakeCurrent();
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        COpenGLWidgetBase::ClearCurrent();
    }
    // Builds the matrix of the present angles, converting degrees to radians. Tests compare
    // matrices because different triples of angles can describe the same turn.
    std::vector<float> Rotation() const
    {
        std::vector<float> r(16);
        MakeRotationMatrix(r.data(), view->GetRotationX() * float(M_PI / 180), view->GetRotationY() * float(M_PI / 180),
                           view->GetRotationZ() * float(M_PI / 180));
        return r;
    }

    id window = nil;
    std::unique_ptr<CView> view;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CNamedListener>> listeners;
};

using Log = std::vector<std::string>;

TEST_F(OpenGLWidgetTest, ANewViewStartsAtTheOriginUnscaledAndUnturned)
{
    EXPECT_EQ(view->GetTranslationX(), 0);
    EXPECT_EQ(view->GetTranslationY(), 0);
    EXPECT_EQ(view->GetTranslationZ(), 0);
    EXPECT_EQ(view->GetXRatio(), 1);
    EXPECT_EQ(view->GetYRatio(), 1);
    EXPECT_EQ(view->GetZRatio(), 1);
    EXPECT_EQ(view->GetRotationX(), 0);
    EXPECT_EQ(view->GetRotationY(), 0);
    EXPECT_EQ(view->GetRotationZ(), 0);
    EXPECT_FALSE(view->GetCapture().IsCapturing());
}

TEST_F(OpenGLWidgetTest, SettersNotifyOnlyARealChangeAndNeverTakeNaN)
{
    view->SetRotationY(90);
    EXPECT_NEAR(view->GetRotationY(), 90, 90 * 1e-6);
    EXPECT_EQ(log, Log({"ry"}));
    // The angle read back need not be exactly 90, yet setting the same 90 again must count as no
    // change.
    view->SetRotationY(90);
    EXPECT_EQ(log, Log({"ry"}));

    view->SetTranslationX(1.5f);
    view->SetTranslationX(1.5f);
    view->SetTranslationZ(-3);
    EXPECT_EQ(log, Log({"ry", "tx", "tz"}));

    // NaN is unequal even to itself, so a plain test for a different value would accept it. The
    // defaults are tried as well: had they taken NaN, the reset would copy it into the viewpoint.
    // The two setters are repeated afterwards because the reset overwrites what they left.
    view->SetRotationY(NAN);
    view->SetTranslationX(NAN);
    view->SetXRatio(NAN);
    view->SetDefaultTranslationZ(NAN);
    view->SetDefaultRotationX(NAN);
    view->ResetViewpoint();
    view->SetRotationY(NAN);
    view->SetTranslationX(NAN);
    EXPECT_EQ(view->GetXRatio(), 1);
    EXPECT_EQ(view->GetTranslationZ(), 0);
    EXPECT_EQ(view->GetRotationX(), 0);
    EXPECT_EQ(view->GetRotationY(), 0);
    EXPECT_EQ(view->GetTranslationX(), 0);

    // Ratios change without an event.
    log.clear();
    view->SetYRatio(2);
    EXPECT_EQ(view->GetYRatio(), 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(OpenGLWidgetTest, DefaultsTakeEffectOnAResetOrARightPressWhichNotifyAllSixInOrder)
{
    Create();
    view->SetDefaultTranslationZ(-2);
    view->SetDefaultRotationX(30);
    EXPECT_EQ(view->GetTranslationZ(), 0);
    EXPECT_EQ(view->GetRotationX(), 0);
    EXPECT_TRUE(log.empty());

    view->ResetViewpoint();
    EXPECT_EQ(view->GetTranslationZ(), -2);
    EXPECT_NEAR(view->GetRotationX(), 30, 1e-4);
    // Only tz and rx have new values here. Unlike the setters, a reset notifies all six
    // regardless.
    EXPECT_EQ(log, Log({"tx", "ty", "tz", "rx", "ry", "rz"}));

    view->SetTranslationZ(-7);
    log.clear();
    Mouse().OnRightButtonDown(CMouseEvent(5, 5, false, true));
    EXPECT_EQ(view->GetTranslationZ(), -2);
    // The press alone begins and ends the capture; no button release is needed.
    EXPECT_EQ(log, Log({"begin", "tx", "ty", "tz", "rx", "ry", "rz", "end"}));
    EXPECT_FALSE(view->GetCapture().IsCapturing());

    // During a left drag the reset stays inside the drag's gesture.
    log.clear();
    Mouse().OnLeftButtonDown(CMouseEvent(5, 5));
    Mouse().OnRightButtonDown(CMouseEvent(5, 5, true, true));
    EXPECT_TRUE(view->GetCapture().IsCapturing());
    // The right button is still down, but the gesture belongs to the left press and ends with its
    // release. The right press added no begin or end of its own.
    Mouse().OnLeftButtonUp(CMouseEvent(5, 5, false, true));
    EXPECT_EQ(log, Log({"begin", "tx", "ty", "tz", "rx", "ry", "rz", "end"}));

    // From the window.
    view->SetTranslationZ(-7);
    log.clear();
    StandIn::Cocoa::Click(window, At(50, 50), 1);
    EXPECT_EQ(view->GetTranslationZ(), -2);
    EXPECT_EQ(log, Log({"begin", "tx", "ty", "tz", "rx", "ry", "rz", "end"}));
}

TEST_F(OpenGLWidgetTest, TheWheelMovesAlongTheViewingAxisBetweenZeroAndMinusTen)
{
    Create();
    // Negative steps never lift the scene above 0: no change, no event.
    Mouse().OnMouseWheel(CWheelEvent(-1));
    Mouse().OnMouseWheel(CWheelEvent(-3));
    EXPECT_EQ(view->GetTranslationZ(), 0);
    // Each wheel event is a complete gesture, even when the position stays at its limit.
    EXPECT_EQ(log, Log({"begin", "end", "begin", "end"}));

    log.clear();
    Mouse().OnMouseWheel(CWheelEvent(1));
    EXPECT_FLOAT_EQ(view->GetTranslationZ(), -0.3f);
    EXPECT_EQ(log, Log({"begin", "tz", "end"}));
    // With shift a step is a tenth as long: -0.3 - 0.03 = -0.33.
    Mouse().OnMouseWheel(CWheelEvent(1, true));
    EXPECT_FLOAT_EQ(view->GetTranslationZ(), -0.33f);

    float expected = view->GetTranslationZ();
    // From -0.33, 32 steps lead to -9.93. The 33rd would reach -10.23 and is held at -10, so the
    // last seven steps test the limit.
    for (int step = 0; step < 40; ++step)
    {
        Mouse().OnMouseWheel(CWheelEvent(1));
        expected = std::max(expected - 0.3f, -10.0f);
        EXPECT_FLOAT_EQ(view->GetTranslationZ(), expected) << "step " << step;
    }
    EXPECT_EQ(view->GetTranslationZ(), -10);
    log.clear();
    Mouse().OnMouseWheel(CWheelEvent(1));
    EXPECT_EQ(log, Log({"begin", "end"}));
    // Two steps back from the limit: -10 + 2 x 0.3 = -9.4.
    Mouse().OnMouseWheel(CWheelEvent(-2));
    EXPECT_FLOAT_EQ(view->GetTranslationZ(), -9.4f);

    // From the window: a step of +1 moves the scene one step away.
    log.clear();
    StandIn::Cocoa::ScrollWheel(window, At(50, 50), 0, 1);
    EXPECT_FLOAT_EQ(view->GetTranslationZ(), -9.7f);
    EXPECT_EQ(log, Log({"begin", "tz", "end"}));
}

TEST_F(OpenGLWidgetTest, ALeftDragAcrossTheCentreTurnsAboutTheVerticalAxis)
{
    Create();
    view->SetTranslationZ(-6);
    // Starting from 0 the drag's turn can be read straight from the angles. Starting from 25
    // degrees about x shows in which order the new turn and the old one are combined.
    for (float previous : {0.0f, 25.0f})
    {
        view->SetRotationX(previous);
        view->SetRotationY(0);
        view->SetRotationZ(0);
        const std::vector<float> before = Rotation();
        log.clear();
        StandIn::Cocoa::AdvanceTime(1);
        // The origin projects to the centre (50, 50); the sphere spans 99
        // pixels across.
        StandIn::Cocoa::DragMouse(window, At(30, 50), At(70, 50));
        EXPECT_EQ(CurrentContext(), nil);
        EXPECT_EQ(log, Log({"begin", "rx", "ry", "rz", "end"}));
        // Both ends lie 20 pixels from the centre, so a = 40 / 99 = 0.404 is the x of each on a
        // unit sphere, with opposite signs, and z is the height there. The dot product of the two
        // points is z * z - a * a = 0.674, an angle of about 47.7 degrees.
        const float a = 2 * 20.0f / 99;
        const float z = std::sqrt(1 - a * a);
        const double angle = std::acos(z * z - a * a) * 180 / M_PI;

        // R of the new angles = the drag's turn about y times the previous R.
        view->MakeCurrent();
        glMatrixMode(GL_MODELVIEW);
        // The matrix stack serves as a calculator here; push and pop leave the view's own
        // modelview matrix as it was. GL multiplies on the right, so rotating first and then
        // multiplying by before gives turn times before.
        glPushMatrix();
        glLoadIdentity();
        glRotated(angle, 0, 1, 0);
        glMultMatrixf(before.data());
        std::vector<float> expected(16);
        glGetFloatv(GL_MODELVIEW_MATRIX, expected.data());
        glPopMatrix();
        COpenGLWidgetBase::ClearCurrent();
        const std::vector<float> after = Rotation();
        for (int n = 0; n < 16; ++n)
            EXPECT_NEAR(after[n], expected[n], 1e-5) << "previous " << previous << ", index " << n;
        if (previous == 0)
        {
            EXPECT_NEAR(view->GetRotationX(), 0, 1e-4);
            EXPECT_NEAR(view->GetRotationZ(), 0, 1e-4);
            // The widget's angle about y runs opposite to that of glRotated, hence the minus sign.
            EXPECT_NEAR(view->GetRotationY(), -angle, 1e-3);
        }
    }
}

TEST_F(OpenGLWidgetTest, AControlDragOrABothButtonDragMovesTheScenePointUnderTheMouseWithIt)
{
    Create();
    view->SetDefaultTranslationZ(-6);
    view->SetDefaultRotationY(40);
    view->ResetViewpoint();
    double projection[16];
    int viewport[4];
    ReadProjection(projection, viewport);
    // With an identity modelview the unprojected points are in eye coordinates, so the 40 degree
    // turn of the scene does not enter into them.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The point of the plane z = -6 under a view position (y downwards).
    const auto under = [&](int x, int y) {
        double n[3], f[3];
        // Window depth 0 gives the point on the near plane and 1 the one on the far plane. GL
        // counts y upwards, hence 100 - y.
        gluUnProject(x, 100 - y, 0, identity, projection, viewport, &n[0], &n[1], &n[2]);
        gluUnProject(x, 100 - y, 1, identity, projection, viewport, &f[0], &f[1], &f[2]);
        // The fraction of the way from near to far at which z is -6. With near at -1 and far at
        // -11 it would be 5 / 10, half way.
        const double t = (n[2] + 6) / (n[2] - f[2]);
        return std::pair<double, double>(n[0] + (f[0] - n[0]) * t, n[1] + (f[1] - n[1]) * t);
    };
    struct Case
    {
        bool right;
        bool control;
    };
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        StandIn::Cocoa::AdvanceTime(1);
        StandIn::Cocoa::SetModifiers(c.control ? NSEventModifierFlagControl : 0);
        log.clear();
        StandIn::Cocoa::PressMouse(window, At(30, 40));
        if (c.right)
        {
            // The right press resets the viewpoint inside the left press's
            // gesture.
            StandIn::Cocoa::PressMouse(window, At(30, 40), 1);
            EXPECT_EQ(log, Log({"begin", "tx", "ty", "tz", "rx", "ry", "rz"}));
        }
        // Read after the presses, because the right press has just reset the translation.
        const float tx = view->GetTranslationX(), ty = view->GetTranslationY();
        log.clear();
        StandIn::Cocoa::MoveMouse(window, At(65, 80));
        if (c.right)
            StandIn::Cocoa::ReleaseMouse(window, At(65, 80), 1);
        StandIn::Cocoa::ReleaseMouse(window, At(65, 80));
        StandIn::Cocoa::SetModifiers(0);
        // Releasing the right button logs nothing; the end comes from the left release that
        // follows.
        EXPECT_EQ(log, Log({"tx", "ty", "end"}));
        // The scene point that was under (30, 40) is now under (65, 80).
        const auto [x0, y0] = under(30, 40);
        const auto [x1, y1] = under(65, 80);
        EXPECT_NEAR(view->GetTranslationX() - tx, x1 - x0, 1e-4);
        EXPECT_NEAR(view->GetTranslationY() - ty, y1 - y0, 1e-4);
        EXPECT_NEAR(view->GetRotationY(), 40, 1e-4);
        EXPECT_EQ(view->GetTranslationZ(), -6);
        EXPECT_EQ(CurrentContext(), nil);
    }
}

TEST_F(OpenGLWidgetTest, DragsWithoutAPressOrInATinyViewChangeNothing)
{
    Create();
    view->SetTranslationZ(-6);
    log.clear();
    // A plain drag and a control drag are both reported as handled, although without a press
    // neither has a starting point.
    EXPECT_TRUE(Mouse().OnMouseDrag(CMouseEvent(70, 50)));
    EXPECT_TRUE(Mouse().OnMouseDrag(CMouseEvent(10, 90, true, false, true)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(view->GetRotationY(), 0);

    // One pixel wide: ignored, but the last position follows the mouse, so
    // the drag that follows the growth starts from (40, 50).
    SetNativeViewSize(view->GetNativeHandle(), Core::C2DSize(1, 100));
    Mouse().OnLeftButtonDown(CMouseEvent(30, 50));
    EXPECT_TRUE(Mouse().OnMouseDrag(CMouseEvent(40, 50)));
    EXPECT_EQ(log, Log({"begin"}));
    SetNativeViewSize(view->GetNativeHandle(), Core::C2DSize(100, 100));
    COpenGLWidgetBase::ClearCurrent();
    EXPECT_TRUE(Mouse().OnMouseDrag(CMouseEvent(60, 50)));
    Mouse().OnLeftButtonUp(CMouseEvent(60, 50, false));
    // From (40, 50) to (60, 50) is 10 pixels either side of the centre: a = 20 / 99 = 0.202 and a
    // turn of about 23.3 degrees. Had the drag still started at the press, (30, 50), it would be
    // about 35.5.
    const float a = 2 * 10.0f / 99;
    const double angle = 2 * std::asin(a) * 180 / M_PI;
    EXPECT_NEAR(view->GetRotationY(), -angle, 1e-3);
}

TEST_F(OpenGLWidgetTest, AZeroHeightViewKeepsAFiniteProjection)
{
    Create();
    // Width over height has no finite value at height 0, so the projection needs a substitute
    // aspect.
    SetNativeViewSize(view->GetNativeHandle(), Core::C2DSize(100, 0));
    double projection[16];
    int viewport[4];
    ReadProjection(projection, viewport);
    EXPECT_EQ(viewport[3], 0);
    for (double value : projection)
        EXPECT_TRUE(std::isfinite(value));
    // The aspect taken is 1: x and y are scaled alike.
    EXPECT_DOUBLE_EQ(projection[0], projection[5]);
}

TEST_F(OpenGLWidgetTest, TheDemonstrationCubeShowsItsRedFrontFace)
{
    Create();
    view->SetTranslationZ(-6);
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
    ASSERT_NE(snapshot, nullptr);
    // The front face (z = -5 in the eye) spans x 0.5 to 2.5: eye x 1 lies
    // at 50 + 50 * 2.414 / 5 = 74 in the view.
    const uint32_t pixel = PixelAt(snapshot, 10 + 74, 20 + 50);
    cairo_surface_destroy(snapshot);
    // The word holds alpha, red, green and blue from the top byte down.
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    EXPECT_NEAR(red, 255, 8);
    EXPECT_NEAR(green, 0, 8);
    EXPECT_NEAR(blue, 0, 8);
}

} // namespace
} // namespace Orrin::GUI::OpenGL
