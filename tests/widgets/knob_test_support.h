// Test support for the knob and its controls: a window whose content view
// hosts a light-widget tree, a knob in it at (50, 100) sized 40 x 40, a
// parameter, and counters of the control's edit gestures. The user is played
// through the application kit stand-in's driver, on its virtual clock.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "gui/macos/light_widget_adapter.h"
#include "platform/cocoa/ns_event.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::DataModel::GUIWidgets::Testing {

// Counts notifications for as long as it lives: it joins the provider's listeners on construction
// and leaves them on destruction. The provider must therefore outlive the counter.
class CCounter : public Core::INotify
{
public:
    explicit CCounter(Core::IEventProvider& provider) : m_provider(provider) { m_provider.AddListener(this); }
    ~CCounter() override { m_provider.RemoveListener(this); }
    void Notify() override { ++count; }
    int count = 0;

private:
    Core::IEventProvider& m_provider;
};

// Gives tests a public way to create the adapter's native view inside a view of their own.
class CTestAdapter : public GUI::CLightWidgetAdapter
{
public:
    using GUI::CLightWidgetAdapter::CLightWidgetAdapter;
    bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
};

// Fills in a parameter's type, range and default, then its value. The value comes last, so it is
// set against the finished description and not an earlier range.
inline void Describe(Objects::CCaptureParam& param, unsigned type, double min, double max, double defaultValue,
                     double value)
{
    Objects::CParamInfo& info = param.GetWritableInfo();
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
    param.SetValue(value);
}

// Builds the keystroke the driver plays. The function flag tells special keys, such as the arrows
// and page keys below, from ordinary characters.
inline StandIn::Cocoa::KeyStroke Key(const std::string& characters, bool function = false)
{
    StandIn::Cocoa::KeyStroke key;
    key.characters = characters;
    key.function = function;
    return key;
}

inline StandIn::Cocoa::KeyStroke ArrowUp() { return Key("\xEF\x9C\x80", true); }
inline StandIn::Cocoa::KeyStroke ArrowDown() { return Key("\xEF\x9C\x81", true); }
inline StandIn::Cocoa::KeyStroke ArrowLeft() { return Key("\xEF\x9C\x82", true); }
inline StandIn::Cocoa::KeyStroke ArrowRight() { return Key("\xEF\x9C\x83", true); }
inline StandIn::Cocoa::KeyStroke PageUp() { return Key("\xEF\x9C\xAC", true); }
inline StandIn::Cocoa::KeyStroke PageDown() { return Key("\xEF\x9C\xAD", true); }

// Knob is a knob class of two constructor arguments (parameter, timers).
template <typename Knob>
class KnobFixture : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 200));
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(Core::C2DSize(200, 200));
        // The root only hosts the knob and is kept out of mouse handling itself.
        root->SetMouseSensitive(false);
        adapter = std::make_unique<CTestAdapter>(root, 1);
        // If this fails, SetUp stops with knob and both counters still null. The test body is
        // skipped and TearDown copes, since resetting an empty pointer does nothing.
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        // The value starts at 0 and the default is 0.5, so a reset can be told from no change.
        Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        // The knob takes the adapter's timers, so it can be made only after the adapter.
        knob = new Knob(&param, &adapter->GetTimerProvider());
        knob->SetSize(Core::C2DSize(40, 40));
        knob->SetPosition(Core::C2DPoint(50, 100));
        root->AddChild(knob, 1, nullptr);
        // The counters listen to the knob's control and so come after the knob. They count across
        // the whole test; one with several gestures has to compare differences.
        begins = std::make_unique<CCounter>(knob->GetControl().GetBeginCaptureEvent());
        ends = std::make_unique<CCounter>(knob->GetControl().GetEndCaptureEvent());
    }
    void TearDown() override
    {
        // The counters must leave the control's listeners while the control still exists, so they
        // go before the adapter and the widget tree it hosts.
        begins.reset();
        ends.reset();
        adapter.reset();
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // Points in the window's content, y downwards; the knob spans
    // (50..90, 100..140).
    void Press(int x, int y, int button = 0) { StandIn::Cocoa::PressMouse(window, NSMakePoint(x, y), button); }
    void Move(int x, int y) { StandIn::Cocoa::MoveMouse(window, NSMakePoint(x, y)); }
    void Release(int x, int y, int button = 0) { StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(x, y), button); }
    // The wheel turns over (70, 120), the middle of the 40 x 40 knob.
    void Wheel(double delta) { StandIn::Cocoa::ScrollWheel(window, NSMakePoint(70, 120), 0, delta); }
    // The flags stay in force until they are set again, so a test has to clear them with 0.
    void Modifiers(NSUInteger flags) { StandIn::Cocoa::SetModifiers(flags); }
    bool Capturing() { return knob->GetControl().IsCapturing(); }
    double Value() { return param.GetValue(); }
    void Focus()
    {
        knob->SetFocus(true);
        // A failed assertion returns only from this helper; the calling test carries on.
        ASSERT_TRUE(knob->HasFocus());
    }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<CTestAdapter> adapter;
    Objects::CCaptureParam param;
    Knob* knob = nullptr;
    std::unique_ptr<CCounter> begins;
    std::unique_ptr<CCounter> ends;
};

} // namespace Orrin::DataModel::GUIWidgets::Testing
