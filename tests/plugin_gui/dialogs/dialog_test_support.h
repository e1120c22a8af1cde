// Helpers of the code-built dialog tests: an owner window, clicks at the
// centre of a view or of a light widget, texts of native controls.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "gui/light_widget.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/macos/window.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::Audio::Plugin::Testing {

using StandIn::Cocoa::Testing::Sel;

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

// A point of a view (its own coordinates) as the driver takes it: from the
// top-left corner of its window's content.
inline NSPoint InWindow(id view, CGFloat x, CGFloat y)
{
    const NSPoint native = objc_msgSend<NSPoint, NSPoint, id>(view, Sel("convertPoint:toView:"), NSMakePoint(x, y), nil);
    id content = objc_msgSend<id>(objc_msgSend<id>(view, Sel("window")), Sel("contentView"));
    const NSRect bounds = objc_msgSend<NSRect>(content, Sel("bounds"));
    return NSMakePoint(native.x, bounds.size.height - 1 - native.y);
}

inline NSPoint CentreOf(id view)
{
    const NSRect bounds = objc_msgSend<NSRect>(view, Sel("bounds"));
    return InWindow(view, bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2);
}

// The centre of a child of the host's root light widget (light widgets count
// from their host's top-left corner).
inline NSPoint CentreOf(GUI::CLightWidgetAdapter& host, GUI::ILightWidget& widget)
{
    const NSPoint hostCentre = CentreOf(host.GetNativeHandle());
    const Core::C2DSize hostSize = host.GetSize();
    const Core::C2DPoint position = widget.GetPosition();
    const Core::C2DSize size = widget.GetSize();
    return NSMakePoint(hostCentre.x - hostSize.GetWidth() / 2.0 + position.x + size.GetWidth() / 2.0,
                       hostCentre.y - hostSize.GetHeight() / 2.0 + position.y + size.GetHeight() / 2.0);
}

inline std::string StringOf(id string)
{
    return string ? objc_msgSend<const char*>(string, Sel("UTF8String")) : "";
}

inline std::string FieldText(id field)
{
    return StringOf(objc_msgSend<id>(field, Sel("stringValue")));
}

inline std::vector<std::string> PopUpItems(id popUp)
{
    std::vector<std::string> items;
    const NSInteger count = objc_msgSend<NSInteger>(popUp, Sel("numberOfItems"));
    for (NSInteger i = 0; i < count; ++i)
        items.push_back(StringOf(objc_msgSend<id>(objc_msgSend<id>(popUp, Sel("itemAtIndex:"), i), Sel("title"))));
    return items;
}

class DialogTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        owner = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 300, 300));
        objc_msgSend<void>(owner, Sel("makeKeyAndOrderFront:"), nil);
    }
    void TearDown() override
    {
        objc_msgSend<void>(owner, Sel("close"));
        objc_release(owner);
        AppKitTest::TearDown();
    }
    // What an opener does.
    bool Show(GUI::CWindow& dialog)
    {
        dialog.SetVisible(false);
        if (!dialog.CreateForNativeParent(owner))
            return false;
        dialog.SetPosition(Core::C2DPoint(150, 160));
        dialog.ShowOnTop();
        dialog.SetVisible(true);
        objc_msgSend<void>(dialog.GetNativeHandle(), Sel("makeKeyAndOrderFront:"), nil);
        return true;
    }

    id owner = nil;
};

} // namespace Orrin::Audio::Plugin::Testing
