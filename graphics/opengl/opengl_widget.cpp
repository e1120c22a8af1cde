/*
 * Keeps a viewpoint as translation, rotation and ratios, draws the scene through it and lets the
 * mouse change it. SetupView fixes viewport and projection; RenderView rebuilds the model-view
 * matrix from the stored values for each drawing. The mouse target reads the projection back to
 * turn pointer movement into scene movement, then writes the same values the setters write.
 * Changes are stored and a repaint requested before the changed events fire. A drag works in
 * increments, each measured from the position of the previous event.
 */
#include "graphics/opengl/opengl_widget.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "graphics/opengl/matrices.h"
#include "gui/native_utilities.h"
#include "gui/native_view.h"
#include "platform/opengl/glu.h"

namespace Orrin::GUI::OpenGL {

namespace {

// Axes no longer than this (the cross product of two unit vectors whose
// directions nearly agree) give no rotation.
constexpr float kMinimumAxisLength = 4.37114e-05f;

constexpr float kWheelStep = 0.3f;
constexpr float kFineWheelStep = 0.03f;
constexpr float kNearestZ = -10;
constexpr float kFarthestZ = 0;

// Positions are taken at the default scale factor, rounded half away from
// zero.
Core::C2DPoint ScaledPosition(const IPositionEvent& event)
{
    const Core::C2DPoint position = event.GetPosition();
    const double scale = GetDefaultScaleFactor();
    return Core::C2DPoint(static_cast<int>(std::lround(position.GetX() * scale)),
                          static_cast<int>(std::lround(position.GetY() * scale)));
}

const GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The point of the plane z = tz under a window point (y not flipped: the
// mirror cancels out in the differences the translation takes).
S3DPoint PlanePoint(const Core::C2DPoint& p, float tz, const double* projection, const int* viewport)
{
    // The zeros remain if gluUnProject fails. The depths are then equal and the fallback point is
    // returned, so two such points differ by nothing and the scene stays put.
    GLdouble n[3] = {};
    GLdouble f[3] = {};
    gluUnProject(p.GetX(), p.GetY(), 0, kIdentity, projection, viewport, &n[0], &n[1], &n[2]);
    gluUnProject(p.GetX(), p.GetY(), 1, kIdentity, projection, viewport, &f[0], &f[1], &f[2]);
    if (n[2] == f[2])
        return S3DPoint{0, 0, tz};
    // Share of the way from the near point to the far one at which the ray meets the plane. With
    // depths -0.1 and -100 and tz -5 it is 4.9 / 99.9, about 0.049.
    const float t = static_cast<float>((n[2] - tz) / (n[2] - f[2]));
    return S3DPoint{static_cast<float>(n[0] + (f[0] - n[0]) * t), static_cast<float>(n[1] + (f[1] - n[1]) * t), tz};
}

// Sphere coordinates: x to the right, y up, z towards the viewer.
struct SVector
{
    float x, y, z;
};

// The point of the unit sphere under a widget position, or the nearest point
// of its rim.
SVector SpherePoint(const Core::C2DPoint& p, float cx, float cy, const Core::C2DSize& size)
{
    // Half the size maps to about one radius. With width 201 and cx 100, a pointer at 150 gives a
    // = 0.5; level with the centre, b is 0 and the sphere point is (0.5, 0, 0.866). The minus in b
    // turns the downward window y into an upward one.
    const float a = 2.0f * (static_cast<float>(p.GetX()) - cx) / static_cast<float>(size.GetWidth() - 1);
    const float b = -2.0f * (static_cast<float>(p.GetY()) - cy) / static_cast<float>(size.GetHeight() - 1);
    const float s = a * a + b * b;
    if (s < 1)
        return SVector{a, b, std::sqrt(1 - s)};
    // Here the length is at least 1, so the division is sound: a = 3, b = 4 becomes (0.6, 0.8, 0).
    const float length = std::sqrt(s);
    return SVector{a / length, b / length, 0};
}

} // namespace

// What the view's target does not handle goes to the widget's native target.
COpenGLWidget::COpenGLWidget() : m_mouseTarget(&COpenGLWidgetBase::GetMouseTarget(), *this) {}

COpenGLWidget::~COpenGLWidget() = default;

float COpenGLWidget::ToDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians * 180.0f) * (1.0 / M_PI));
}

float COpenGLWidget::ToRadians(float degrees)
{
    return static_cast<float>(degrees * (M_PI / 180.0));
}

float& COpenGLWidget::At(S3DPoint& point, int axis)
{
    // Returns a reference, so callers both read and store through it. An axis other than 0 or 1
    // selects z.
    return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

void COpenGLWidget::SetRatio(int axis, float ratio)
{
    float& stored = At(m_ratios, axis);
    // NaN needs its own test: it equals nothing, so the comparison alone would let it through to
    // the scale.
    if (std::isnan(ratio) || ratio == stored)
        return;
    stored = ratio;
    Invalidate();
}

void COpenGLWidget::SetDefaultTranslationX(float value)
{
    if (!std::isnan(value))
        m_defaultTranslation.x = value;
}

void COpenGLWidget::SetDefaultTranslationY(float value)
{
    if (!std::isnan(value))
        m_defaultTranslation.y = value;
}

void COpenGLWidget::SetDefaultTranslationZ(float value)
{
    if (!std::isnan(value))
        m_defaultTranslation.z = value;
}

void COpenGLWidget::SetDefaultRotationX(float degrees)
{
    if (!std::isnan(degrees))
        m_defaultRotation.x = ToRadians(degrees);
}

void COpenGLWidget::SetDefaultRotationY(float degrees)
{
    if (!std::isnan(degrees))
        m_defaultRotation.y = ToRadians(degrees);
}

void COpenGLWidget::SetDefaultRotationZ(float degrees)
{
    if (!std::isnan(degrees))
        m_defaultRotation.z = ToRadians(degrees);
}

void COpenGLWidget::ResetViewpoint()
{
    DoResetViewpoint();
}

void COpenGLWidget::DoResetViewpoint()
{
    // All six values are in place before the first event, so a listener never reads a half-reset
    // viewpoint.
    m_translation = m_defaultTranslation;
    m_rotation = m_defaultRotation;
    Invalidate();
    for (Core::CEventProvider& event : m_changedEvents)
        event.Notify();
}

void COpenGLWidget::SetTranslation(int axis, float value)
{
    if (!std::isnan(value) && value != At(m_translation, axis))
        Change(axis, value);
}

void COpenGLWidget::SetRotation(int axis, float degrees)
{
    // Compared in radians, the stored unit: 90 degrees is checked as about 1.5708.
    const float radians = ToRadians(degrees);
    if (!std::isnan(radians) && radians != At(m_rotation, axis))
        Change(3 + axis, radians);
}

void COpenGLWidget::Change(int index, float value)
{
    // Index 4, for example, is above the translations and 4 % 3 is 1, so it stores rotation y and
    // fires the event of rotation y.
    At(index < 3 ? m_translation : m_rotation, index % 3) = value;
    Invalidate();
    m_changedEvents[index].Notify();
}

IMouseTarget& COpenGLWidget::GetMouseTarget()
{
    return m_mouseTarget;
}

void COpenGLWidget::SetupView()
{
    // Needs this view's context to be current. The viewport and projection set here stay in the
    // context, where OnMouseDrag reads them back.
    const Core::C2DSize size = GetNativeViewSize(GetNativeHandle());
    glViewport(0, 0, size.GetWidth(), size.GetHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A view without height has no aspect of its own: 1 keeps the
    // projection finite.
    const float aspect = size.GetHeight() > 0
                             ? static_cast<float>(size.GetWidth()) / static_cast<float>(size.GetHeight())
                             : 1.0f;
    gluPerspective(45.0, aspect, 0.1f, 100.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    // Smoothing expresses edge coverage as alpha, so the smooth modes below show only with this
    // blending on.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(0x809D); // GL_MULTISAMPLE of OpenGL 1.3
}

void COpenGLWidget::RenderView()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // The push and pop confine what DrawScene does to the matrix; an override must leave the stack
    // as deep as it found it.
    glPushMatrix();
    glLoadIdentity();
    // Each call multiplies on the right, so a vertex is scaled first, then rotated, then moved.
    // Scaling after the rotation would skew a turned scene whose ratios differ.
    glTranslatef(m_translation.x, m_translation.y, m_translation.z);
    float rotation[16];
    MakeRotationMatrix(rotation, m_rotation.x, m_rotation.y, m_rotation.z);
    glMultMatrixf(rotation);
    glScalef(m_ratios.x, m_ratios.y, m_ratios.z);
    DrawScene();
    glPopMatrix();
}

void COpenGLWidget::DrawScene()
{
    glTranslatef(-1.5f, 0, 0);
    glBegin(GL_TRIANGLES);
    const auto apex = [] {
        glColor3f(1, 0, 0);
        glVertex3f(0, 1, 0);
    };
    // Corner colours alternate round the base, so two neighbouring faces give their shared corner
    // the same colour and the shading meets at the edge.
    const auto green = [](float x, float z) {
        glColor3f(0, 1, 0);
        glVertex3f(x, -1, z);
    };
    const auto blue = [](float x, float z) {
        glColor3f(0, 0, 1);
        glVertex3f(x, -1, z);
    };
    apex(); // front
    green(-1, 1);
    blue(1, 1);
    apex(); // right
    blue(1, 1);
    green(1, -1);
    apex(); // back
    green(1, -1);
    blue(-1, -1);
    apex(); // left
    blue(-1, -1);
    green(-1, 1);
    glEnd();

    // Adds to the earlier shift: -1.5 + 3 puts the cube at x 1.5.
    glTranslatef(3, 0, 0);
    glBegin(GL_QUADS);
    glColor3f(0, 1, 0); // top
    glVertex3f(1, 1, -1);
    glVertex3f(-1, 1, -1);
    glVertex3f(-1, 1, 1);
    glVertex3f(1, 1, 1);
    glColor3f(1, 0.5f, 0); // bottom
    glVertex3f(1, -1, 1);
    glVertex3f(-1, -1, 1);
    glVertex3f(-1, -1, -1);
    glVertex3f(1, -1, -1);
    glColor3f(1, 0, 0); // front
    glVertex3f(1, 1, 1);
    glVertex3f(-1, 1, 1);
    glVertex3f(-1, -1, 1);
    glVertex3f(1, -1, 1);
    glColor3f(1, 1, 0); // back
    glVertex3f(1, -1, -1);
    glVertex3f(-1, -1, -1);
    glVertex3f(-1, 1, -1);
    glVertex3f(1, 1, -1);
    glColor3f(0, 0, 1); // left
    glVertex3f(-1, 1, 1);
    glVertex3f(-1, 1, -1);
    glVertex3f(-1, -1, -1);
    glVertex3f(-1, -1, 1);
    glColor3f(1, 0, 1); // right
    glVertex3f(1, 1, -1);
    glVertex3f(1, 1, 1);
    glVertex3f(1, -1, 1);
    glVertex3f(1, -1, -1);
    glEnd();
}

// Mouse target.

COpenGLWidget::CMouseTarget::CMouseTarget(IMouseTarget* wrapped, COpenGLWidget& widget)
    : GUI::CMouseTarget(wrapped), m_widget(widget)
{
}

void COpenGLWidget::CMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    m_widget.m_capture.BeginCapture();
    // The first drag event measures its movement from here.
    m_lastPosition = ScaledPosition(event);
    m_dragging = true;
}

void COpenGLWidget::CMouseTarget::OnLeftButtonUp(const IMouseEvent&)
{
    m_dragging = false;
    m_widget.m_capture.EndCapture();
}

void COpenGLWidget::CMouseTarget::OnRightButtonDown(const IMouseEvent&)
{
    // Pressed during a left drag, the reset joins the drag's gesture: ending
    // the capture here would leave the rest of the drag outside any gesture.
    const bool own = !m_widget.m_capture.IsCapturing();
    if (own)
        m_widget.m_capture.BeginCapture();
    m_widget.DoResetViewpoint();
    if (own)
        m_widget.m_capture.EndCapture();
}

void COpenGLWidget::CMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    m_widget.m_capture.BeginCapture();
    const float step = event.IsModifierDown(kModifierShift) ? kFineWheelStep : kWheelStep;
    // From z -2 a delta of 1 leads to -2.3, or to -2.03 with Shift. The setters do not clamp, so a
    // z of 5 set by a caller drops to 0 at the first wheel step towards the scene's far end.
    const float z = std::clamp(m_widget.m_translation.z - static_cast<float>(event.GetWheelDelta()) * step,
                               kNearestZ, kFarthestZ);
    if (z != m_widget.m_translation.z)
        m_widget.Change(2, z);
    m_widget.m_capture.EndCapture();
}

bool COpenGLWidget::CMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    if (!m_dragging)
        return true;
    const Core::C2DPoint position = ScaledPosition(event);
    const Core::C2DSize viewSize = GetNativeViewSize(m_widget.GetNativeHandle());
    // In a smaller view nothing moves, but the position is still recorded below, so a later event
    // does not catch up the whole distance at once.
    if (viewSize.GetWidth() >= 2 && viewSize.GetHeight() >= 2)
    {
        GLint viewport[4] = {};
        GLdouble projection[16] = {};
        // The values are copied out while the context is current; the gluProject and gluUnProject
        // calls that use them need no context.
        m_widget.MakeCurrent();
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        ClearCurrent();
        // Decided anew for each event, so pressing or releasing Control switches between moving
        // and turning in mid-drag without a jump.
        if (event.IsModifierDown(kModifierCtrl) || (event.IsButtonDown(0) && event.IsButtonDown(1)))
            Translate(position, projection, viewport);
        else
            Rotate(position, viewSize, projection, viewport);
    }
    m_lastPosition = position;
    return true;
}

void COpenGLWidget::CMouseTarget::Translate(const Core::C2DPoint& to, const double* projection, const int* viewport)
{
    const float tz = m_widget.m_translation.z;
    // Both points lie in the plane of the scene's origin, so adding their difference keeps the
    // origin's offset from the pointer.
    const S3DPoint q0 = PlanePoint(m_lastPosition, tz, projection, viewport);
    const S3DPoint q1 = PlanePoint(to, tz, projection, viewport);
    const float x = m_widget.m_translation.x + (q1.x - q0.x);
    if (x != m_widget.m_translation.x)
        m_widget.Change(0, x);
    // Reversed against x because window y grows downwards: a drag from 100 to 120 makes q1.y the
    // larger and lowers the scene.
    const float y = m_widget.m_translation.y + (q0.y - q1.y);
    if (y != m_widget.m_translation.y)
        m_widget.Change(1, y);
}

void COpenGLWidget::CMouseTarget::Rotate(const Core::C2DPoint& to, const Core::C2DSize& viewSize,
                                        const double* projection, const int* viewport)
{
    const S3DPoint& t = m_widget.m_translation;
    GLdouble wx = 0;
    GLdouble wy = 0;
    GLdouble wz = 0;
    float cx = 0;
    float cy = 0;
    // The identity serves as model matrix because the translation is applied outermost in
    // RenderView and so is already in eye coordinates.
    if (gluProject(t.x, t.y, t.z, kIdentity, projection, viewport, &wx, &wy, &wz))
    {
        cx = static_cast<float>(wx);
        // gluProject counts y from the bottom: in a view 400 high, wy 300 becomes cy 100.
        cy = static_cast<float>(viewSize.GetHeight() - wy);
    }
    else
    {
        // The origin lies in the eye's plane (z 0, where a new view starts)
        // and has no window position: turn about the view's centre.
        cx = static_cast<float>(viewSize.GetWidth()) / 2;
        cy = static_cast<float>(viewSize.GetHeight()) / 2;
    }
    const Core::C2DSize size = m_widget.GetSize();
    const SVector p0 = SpherePoint(m_lastPosition, cx, cy, size);
    const SVector p1 = SpherePoint(to, cx, cy, size);
    // The cross product is the axis that carries p0 to p1. From (0, 0, 1) to (1, 0, 0) it is (0,
    // 1, 0), with a dot product of 0 and so an angle of 90 degrees.
    SVector axis{p0.y * p1.z - p0.z * p1.y, p0.z * p1.x - p0.x * p1.z, p0.x * p1.y - p0.y * p1.x};
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negation so that a NaN length also returns here, before anything is stored.
    if (!(length > kMinimumAxisLength))
        return;
    // Rounding can push the product of unit vectors just past 1, where acos would give NaN.
    const float dot = std::clamp(p0.x * p1.x + p0.y * p1.y + p0.z * p1.z, -1.0f, 1.0f);
    const float angle = static_cast<float>(static_cast<double>(std::acos(dot) * 180.0f) * (1.0 / M_PI));
    axis = SVector{axis.x / length, axis.y / length, axis.z / length};

    S3DPoint& r = m_widget.m_rotation;
    float current[16];
    MakeRotationMatrix(current, r.x, r.y, r.z);
    // Without a context to form the product the angles stay as they were.
    float m[16];
    std::copy(current, current + 16, m);
    m_widget.MakeCurrent();
    glMatrixMode(GL_MODELVIEW);
    // The matrix stack serves only as a calculator here; the pop restores what the context held.
    glPushMatrix();
    glLoadIdentity();
    // The new turn stands to the left of the current rotation, so it acts about the axes of the
    // view and the scene follows the pointer however it was turned before.
    glRotatef(angle, axis.x, axis.y, axis.z);
    glMultMatrixf(current);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Folds the product back into the three stored angles, the only form in which the rotation is
    // kept between events.
    GetRotationAngles(m, r.x, r.y, r.z);
    glPopMatrix();
    ClearCurrent();
    m_widget.Invalidate();
    // One turn can alter all three angles, so all three events fire, after the angles are stored
    // and the context is released.
    for (int index = 3; index < 6; ++index)
        m_widget.m_changedEvents[index].Notify();
}

} // namespace Orrin::GUI::OpenGL
