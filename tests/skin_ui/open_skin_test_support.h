// A skin widget opened in a window, with the means to load a skin into it,
// find its light widgets and read its model objects, for the tests that play
// the user over a loaded skin.
#pragma once

#include <memory>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/light_widget.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine::Testing {

// Searches depth first, a widget before its children, and returns the first match; a class derived
// from the wanted one matches too. The result belongs to the tree and must not outlive the loaded
// skin.
template <typename Widget>
Widget* FindLightWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    // The iterator is created for the caller, who has to delete it; the widgets it visits stay
    // with the tree.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindLightWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

class OpenSkinTest : public SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget lives in the window's content view, so it is destroyed before the window is
        // closed and released.
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    // Needed before mouse events or drags can be played. A failed ASSERT returns from here only,
    // not from the test.
    void OpenWindow(int width, int height, int x = 0, int y = 0)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(x, y, width, height));
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    }
    bool Load(const std::string& body, double zoom = 1.0,
              const std::string& skinAttributes = "width='200' height='200'")
    {
        // Every load writes the same "skin.xml", so the previous skin is let go before its file is
        // replaced. Objects and light widgets obtained earlier are invalid from here on.
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), zoom);
    }
    template <typename Widget>
    Widget* Find()
    {
        return FindLightWidget<Widget>(widget->GetRootLightWidget());
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Null if the skin has no such object or it lacks the interface. Callers that expect the
    // object use the result unchecked.
    template <typename Interface>
    Interface* Object(const char* id)
    {
        return FindTypedObject<Interface>(*Model().GetAllObjects(), id, false);
    }
    DataModel::ICaptureParam* Param(const char* id) { return Object<DataModel::ICaptureParam>(id); }
    DataModel::IConstCaptureParam* ConstParam(const char* id) { return Object<DataModel::IConstCaptureParam>(id); }
    // A point of the light widget in the window's content.
    static NSPoint At(GUI::ILightWidget& light, int x, int y)
    {
        const Core::C2DPoint origin = light.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }

    // Nil while no window is open. A test that closes the window itself must set this back to nil,
    // or TearDown releases it again.
    id window = nil;
};

// Counts the notifications of one event.
struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

} // namespace Orrin::AppEngine::Testing
