// Test support for the elements that build one widget: a skin widget in a
// window, loads of a skin body, the widget of a class found in the tree, the
// skin's objects by name, and points of a widget in the window.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine::Testing {

// Searches depth first and tests a widget before its children, so the first match in tree order
// wins, even when a deeper or later widget also matches. Classes derived from Widget match too,
// because the test is a dynamic_cast. Null comes back for a null widget and for a tree without a
// match.
template <typename Widget>
Widget* FindWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    // The caller owns the iterator; holding it in a unique_ptr frees it on the early return from
    // the loop as well.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

// A w x h PNG filled with the colour.
inline void WritePng(const std::string& path, int width, int height, double r, double g, double b)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    // On failure ASSERT_EQ returns from the function it stands in, which is why this helper
    // returns void. The calling test is marked as failed but runs on.
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Fixture around the base fixture's widget. A test may host it in a window with OpenWindow, loads
// markup with Load, then reaches the result through Find, Param or ConstParam, which look in
// whatever skin is loaded at that moment.
class WidgetElementTest : public SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget goes first, while the window that may host its view still exists; the base
        // fixture is torn down last.
        widget.reset();
        // Tests that never call OpenWindow leave the window nil.
        if (window != nil)
        {
            objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    }
    // Wraps body in a SKIN element, writes it to skin.xml and loads that file. With the default
    // attributes, a body of <A/> becomes <SKIN width='200' height='200'><A/></SKIN>. The previous
    // skin is unloaded first, so one test can load several in a row.
    bool Load(const std::string& body, const std::string& skinAttributes = "width='200' height='200'")
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename Widget>
    Widget* Find()
    {
        return FindWidget<Widget>(widget->GetRootLightWidget());
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    DataModel::IConstCaptureParam* ConstParam(const char* id)
    {
        return FindTypedObject<DataModel::IConstCaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // A point of the widget in the window's content.
    NSPoint At(GUI::ILightWidget& target, int x, int y)
    {
        // x and y count from the widget's own origin: with the origin at (10, 20), At(target, 5,
        // 5) gives (15, 25).
        const Core::C2DPoint origin = target.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }
    // Matches any part of a message, so a test can name just the telling words.
    bool Logged(const std::string& text)
    {
        for (const std::string& message : Messages())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    id window = nil;
};

} // namespace Orrin::AppEngine::Testing
