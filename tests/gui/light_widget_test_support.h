// Light widgets for tests: a graphics object that fills its area with one
// colour and records what is asked of it, a light widget over it, a mouse
// event at a point, and an input manager that only keeps what it is told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graphics/2d_graphics_base.h"
#include "graphics/drawing_helpers.h"
#include "gui/light_widget.h"

namespace Orrin::GUI::Testing {

// Stores what callers set and counts or lists what they ask, so a test reads the public fields
// afterwards instead of looking at pixels. The flags decide the answers given to the caller.
class CTestGraphics : public Graphics::C2DGraphicsBase
{
public:
    explicit CTestGraphics(const Core::C2DSize& size) { SetSize(size); }

    void Draw(Graphics::IDrawSurface& surface) override
    {
        ++drawCount;
        // Opacity scales the alpha handed to the surface and leaves the stored one alone: alpha
        // 0.5 at opacity 0.5 fills with 0.25.
        surface.GetSource().SetRGBA(red, green, blue, alpha * opacity);
        Graphics::FillRect(surface, Core::C2DRectangle(Core::C2DPoint(), GetSize()));
    }
    // The answer is the hits flag whatever the point is, even one outside the size, so a test that
    // cares about the area must check the recorded points itself.
    bool HitTest(const Core::C2DPoint& point) override
    {
        hitTests.push_back(point);
        return hits;
    }
    bool SetOpacity(double value) override
    {
        // A refusal leaves opacity as it was, which lets a test see how the caller copes with a
        // graphics object that cannot fade.
        if (!takesOpacity)
            return false;
        opacity = value;
        return true;
    }
    // Judged without opacity: alpha 1 at opacity 0.5 still counts as opaque unless the transparent
    // flag is set.
    bool IsTransparent() override { return transparent || alpha < 1.0; }
    void SetRenderingScale(double scale) override { renderingScale = scale; }

    // Changes the fields without notifying anyone; a test that expects a redraw has to call
    // Changed() as well.
    void SetColor(double r, double g, double b, double a = 1.0)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    // As a graphics object does when its look changes.
    void Changed(const Core::C2DRectangle& rect) { GetInvalidateEventProvider().Notify(rect); }

    double red = 0, green = 0, blue = 0, alpha = 1;
    double opacity = 1;
    bool takesOpacity = false;
    bool transparent = false;
    bool hits = true;
    // Stays 0 until a scale is passed in, so a test can tell whether one arrived.
    double renderingScale = 0;
    int drawCount = 0;
    std::vector<Core::C2DPoint> hitTests;
};

class CTestLightWidget : public CLightWidget
{
public:
    // The deleted flag may be null; otherwise it must outlive the widget, as the destructor writes
    // to it.
    explicit CTestLightWidget(const Core::C2DSize& size = Core::C2DSize(20, 20), bool* deleted = nullptr)
        : graphics(size), m_deleted(deleted)
    {
        // Attached in this body because graphics is built by now and a virtual call to
        // GetGraphics() reaches this class.
        AttachToContainer();
    }
    ~CTestLightWidget() override
    {
        // Detached while graphics still exists, since members are destroyed after this body has
        // run.
        DetachFromContainer();
        if (m_deleted)
            *m_deleted = true;
    }

    Graphics::I2DGraphics* GetGraphics() override { return &graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &graphics; }

    CTestGraphics graphics;

private:
    bool* m_deleted;
};

class CTestMouseEvent : public IMouseEvent
{
public:
    explicit CTestMouseEvent(const Core::C2DPoint& point, bool buttonDown = false)
        : m_point(point), m_buttonDown(buttonDown)
    {
    }
    INativeEvent* GetNativeEvent() const override { return nullptr; }
    Core::C2DPoint GetPosition() const override { return m_point; }
    bool IsModifierDown(EModifierKey) const override { return false; }
    // Just button 0 can be down: with buttonDown set, button 1 answers false although
    // IsAnyButtonDown() answers true.
    bool IsButtonDown(int button) const override { return m_buttonDown && button == 0; }
    bool IsAnyButtonDown() const override { return m_buttonDown; }

private:
    Core::C2DPoint m_point;
    bool m_buttonDown;
};

// Keeps focus, capture and hover as told and counts registrations; forgets
// what it is told to forget.
class CTestInputManager : public IInputManager
{
public:
    // Swaps the pointer and hands back the old one; neither widget is told of the change.
    ILightWidget* SetFocus(ILightWidget* widget) override
    {
        ILightWidget* previous = focus;
        focus = widget;
        return previous;
    }
    ILightWidget* GetFocus() const override { return focus; }
    void UpdateAutoFocus() override { ++autoFocusUpdates; }
    ILightWidget* SetCapture(ILightWidget* widget) override
    {
        ILightWidget* previous = capture;
        capture = widget;
        return previous;
    }
    ILightWidget* GetCapture() const override { return capture; }
    // Without the null check, a null widget would equal an empty capture and count as captured.
    bool IsCaptured(const ILightWidget* widget) const override { return widget && widget == capture; }
    // A net count, which drops below zero when more sources are unregistered than registered.
    void SetDragSourceRegistered(bool registered) override { dragSources += registered ? 1 : -1; }
    void SetDropTypeRegistered(const char* type, bool registered) override
    {
        dropTypes.emplace_back(type, registered);
    }
    void ForgetWidget(ILightWidget* widget) override
    {
        // Recorded even when the widget held nothing, so a test can check that the call was made.
        forgotten.push_back(widget);
        if (focus == widget)
            focus = nullptr;
        if (capture == widget)
            capture = nullptr;
        if (hover == widget)
            hover = nullptr;
    }

    // The net count of each drop type.
    int DropTypeCount(const std::string& type) const
    {
        // Registered twice and unregistered once gives 1 + 1 - 1 = 1; a type that was not seen
        // gives 0.
        int count = 0;
        for (const auto& [name, on] : dropTypes)
            if (name == type)
                count += on ? 1 : -1;
        return count;
    }

    ILightWidget* focus = nullptr;
    ILightWidget* capture = nullptr;
    // No method here sets it; a test writes it directly and ForgetWidget() clears it.
    ILightWidget* hover = nullptr;
    int autoFocusUpdates = 0;
    int dragSources = 0;
    std::vector<std::pair<std::string, bool>> dropTypes;
    // Meant for comparing addresses: a widget listed here may already be destroyed, so do not
    // follow these pointers.
    std::vector<ILightWidget*> forgotten;
};

} // namespace Orrin::GUI::Testing
