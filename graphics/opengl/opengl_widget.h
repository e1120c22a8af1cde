// An OpenGL view in which a scene can be turned, moved and zoomed with the
// mouse. The view transform is a translation, a rotation given by three
// angles (stored in radians, exchanged in degrees) and a scale per axis; each
// of the six transform values has its own changed event, and every user
// gesture is bracketed by the view's capture, so that model values bound to
// the view see edit gestures.
//
// Mouse: a left drag turns the scene as a trackball centred on its origin; a
// Control drag, or a drag with both buttons down, moves it in the plane of
// its origin; the wheel moves it along the viewing axis (z from 0 down to
// -10); a right press returns to the default viewpoint. Main thread only.
#pragma once

#include "core/events/event_provider.h"
#include "datamodel/objects/capture.h"
#include "graphics/opengl/3d_object.h"
#include "graphics/opengl/opengl_widget_base.h"
#include "gui/mouse_target.h"

namespace Orrin::GUI::OpenGL {

class COpenGLWidget : public COpenGLWidgetBase
{
public:
    COpenGLWidget();
    ~COpenGLWidget() override;

    // Ratios scale the scene per axis; a change repaints, no event.
    void SetXRatio(float ratio) { SetRatio(0, ratio); }
    void SetYRatio(float ratio) { SetRatio(1, ratio); }
    void SetZRatio(float ratio) { SetRatio(2, ratio); }
    float GetXRatio() const { return m_ratios.x; }
    float GetYRatio() const { return m_ratios.y; }
    float GetZRatio() const { return m_ratios.z; }

    // The viewpoint a reset returns to; setting it changes nothing else.
    void SetDefaultTranslationX(float value);
    void SetDefaultTranslationY(float value);
    void SetDefaultTranslationZ(float value);
    void SetDefaultRotationX(float degrees);
    void SetDefaultRotationY(float degrees);
    void SetDefaultRotationZ(float degrees);

    // Copies the defaults to the current values, repaints and notifies all
    // six changed events (translation x, y, z, then rotation x, y, z), each
    // whether or not its value changed.
    void ResetViewpoint();

    // A setter stores, repaints and notifies only on a change; a NaN never
    // replaces a value.
    void SetTranslationX(float value) { SetTranslation(0, value); }
    void SetTranslationY(float value) { SetTranslation(1, value); }
    void SetTranslationZ(float value) { SetTranslation(2, value); }
    float GetTranslationX() const { return m_translation.x; }
    float GetTranslationY() const { return m_translation.y; }
    float GetTranslationZ() const { return m_translation.z; }
    Core::IEventProvider& GetTranslationXChangedEventProvider() { return m_changedEvents[0]; }
    Core::IEventProvider& GetTranslationYChangedEventProvider() { return m_changedEvents[1]; }
    Core::IEventProvider& GetTranslationZChangedEventProvider() { return m_changedEvents[2]; }

    void SetRotationX(float degrees) { SetRotation(0, degrees); }
    void SetRotationY(float degrees) { SetRotation(1, degrees); }
    void SetRotationZ(float degrees) { SetRotation(2, degrees); }
    float GetRotationX() const { return ToDegrees(m_rotation.x); }
    float GetRotationY() const { return ToDegrees(m_rotation.y); }
    float GetRotationZ() const { return ToDegrees(m_rotation.z); }
    Core::IEventProvider& GetRotationXChangedEventProvider() { return m_changedEvents[3]; }
    Core::IEventProvider& GetRotationYChangedEventProvider() { return m_changedEvents[4]; }
    Core::IEventProvider& GetRotationZChangedEventProvider() { return m_changedEvents[5]; }

    // The view's edit-gesture state.
    Core::ICapture& GetCapture() { return m_capture; }

    // The view's own target: trackball, plane translation, wheel and reset.
    IMouseTarget& GetMouseTarget() override;

    void SetupView() override;
    void RenderView() override;
    // Draws the scene in the view transform. This class draws a
    // demonstration: a pyramid on the left and a cube on the right.
    virtual void DrawScene();

    class CMouseTarget : public GUI::CMouseTarget
    {
    public:
        CMouseTarget(IMouseTarget* wrapped, COpenGLWidget& widget);

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        // Always handled.
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

    private:
        void Translate(const Core::C2DPoint& to, const double* projection, const int* viewport);
        void Rotate(const Core::C2DPoint& to, const Core::C2DSize& viewSize, const double* projection,
                    const int* viewport);

        bool m_dragging = false;
        Core::C2DPoint m_lastPosition;
        COpenGLWidget& m_widget;
    };

private:
    static float ToDegrees(float radians);
    static float ToRadians(float degrees);
    static float& At(S3DPoint& point, int axis);

    void SetRatio(int axis, float ratio);
    void SetTranslation(int axis, float value);
    void SetRotation(int axis, float degrees);
    // Stores a changed value, repaints and notifies its event (0 to 2
    // translation, 3 to 5 rotation).
    void Change(int index, float value);
    void DoResetViewpoint();

    S3DPoint m_translation;
    S3DPoint m_defaultTranslation;
    S3DPoint m_ratios{1, 1, 1};
    S3DPoint m_rotation;
    S3DPoint m_defaultRotation;
    CMouseTarget m_mouseTarget;
    Core::CEventProvider m_changedEvents[6];
    Core::CCapture m_capture;
};

} // namespace Orrin::GUI::OpenGL
