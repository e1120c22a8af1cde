// The display scale a text element renders at comes from the first of its
// window, the native parent of the build, the skin's host widget and the skin
// data that is on a screen; and the pixel scale variable reaches both passes
// of a real load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/macos/frame_window.h"
#include "gui/macos/text_edit_box_base.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/text_objects.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

class ContainerBackingScaleTest : public Testing::SkinWidgetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), GetParam());
        // Distinct from both screens, so a fallback shows.
        data.SetBackingScaleFactor(3.0);
    }
    void TearDown() override
    {
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    id window = nil;
};

TEST_P(ContainerBackingScaleTest, TheFirstContainerOnAScreenGivesTheScale)
{
    const double screen = GetParam();
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), 3.0);

    // A native parent of the build with a view that is not in a window is on
    // no screen: 1.
    GUI::Testing::CPlainWidget parent;
    CElementContext context;
    context.containerLevel.nativeParent = &parent;
    handler.RestoreContext(context);
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), 3.0) << "no view yet";
    id detached = objc_msgSend<id>(objc_msgSend<id>(StandIn::Cocoa::Testing::ClassObject("NSView"), Sel("alloc")),
                                   Sel("initWithFrame:"), NSMakeRect(0, 0, 100, 100));
    parent.SetSize(Core::C2DSize(50, 20));
    ASSERT_TRUE(parent.CreateInView(detached));
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), 1.0);

    // The level's window comes first, once it exists.
    GUI::CFrameWindow levelWindow;
    CContainerLevel level;
    level.window = &levelWindow;
    handler.PushContainer(level, CInsertionLevel());
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), 1.0) << "the window is not created";
    ASSERT_TRUE(levelWindow.CreateForNativeParent(nil));
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), screen);
    handler.PopContainer();
    levelWindow.Destroy();
    parent.Destroy();
    objc_release(detached);

    // A native parent inside a window.
    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 200, 100));
    GUI::Testing::CPlainWidget shown;
    context.containerLevel.nativeParent = &shown;
    handler.RestoreContext(context);
    shown.SetSize(Core::C2DSize(50, 20));
    ASSERT_TRUE(shown.CreateInView(ContentView(window)));
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), screen);
}

TEST_P(ContainerBackingScaleTest, TheSkinsHostWidgetServesWhileTheSkinIsBuilt)
{
    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 200, 100));
    ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    // A load publishes the host widget in the skin's model.
    ASSERT_TRUE(widget->LoadSkin("<SKIN/>", false, 1.0));
    widget->GetSkinData().SetBackingScaleFactor(3.0);
    CSkinUIElementsHandler& skinHandler = widget->GetFactory().GetElementsHandler();
    ASSERT_TRUE(skinHandler.StartSkin(Containers::CNamedAttributes()));
    ASSERT_NE(skinHandler.GetSkinHostWidget(), nullptr);
    EXPECT_DOUBLE_EQ(skinHandler.GetContainerBackingScaleFactor(), double(GetParam()));
    skinHandler.EndSkin();
    EXPECT_DOUBLE_EQ(skinHandler.GetContainerBackingScaleFactor(), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ContainerBackingScaleTest, ::testing::Values(1, 2));

class PixelScaleLoadTest : public Testing::SkinWidgetTest
{
};

TEST_F(PixelScaleLoadTest, BothPassesSeeTheSameScaleVariable)
{
    // The declaration pass requires "r<scale>.display"; the full pass
    // publishes it only under the same name, and the link finds it.
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        widget->UnloadSkin();
        const std::string scale = zoom == 1.0 ? "1" : "2";
        ASSERT_TRUE(widget->LoadSkin(
            "<SKIN><PARAM id='p' max='1'/><ROW id='r$PIXEL_SCALE_FACTOR$'/>"
            "<PARAM_LINK from='r$PIXEL_SCALE_FACTOR$.display' to='p'/></SKIN>",
            false, zoom))
            << ::testing::PrintToString(Messages());
        ISkinModel& model = widget->GetSkinData().GetSkinModel();
        EXPECT_NE(model.GetAllObjects()->Find(("r" + scale + ".display").c_str()), nullptr);
    }
}

} // namespace
} // namespace Orrin::AppEngine
