#include "plugin_gui/dialogs/skin_about_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::AppEngine {
namespace {

using namespace Audio::Plugin::Testing;

std::string AboutSkin(const char* name = "about.xml")
{
    return Orrin::Testing::FixturePath(std::string("plugin_gui/about/") + name);
}

std::string Variable(CGUISkinAboutDialog& dialog, const char* id)
{
    const CAppObjectsDictionary* objects = dialog.GetSkinWidget().GetSkinData().GetSkinModel().GetAllObjects();
    auto* string = FindTypedObject<DataModel::IConstCaptureString>(*objects, id, false);
    return string && string->GetValue() ? string->GetValue() : "<none>";
}

class SkinAboutDialogTest : public DialogTest
{
protected:
    DataModel::Objects::CProductInfo product{"Maker", "Gain", "1.2.3", "(c) Maker", "A gain stage"};
};

TEST_F(SkinAboutDialogTest, TheProductReachesTheSkinAsVariablesAndTitlesThePanel)
{
    struct Case
    {
        const char* name;
        const char* version;
        const char* copyright;
        const char* comment;
        const char* title;
    };
    // The second case passes null for everything but the maker: the variables must then exist as
    // empty strings, and the title keeps its bare "About " with the trailing space.
    for (const Case& c : {Case{"Gain", "1.2.3", "(c) Maker", "A gain stage", "About Gain"},
                          Case{nullptr, nullptr, nullptr, nullptr, "About "}})
    {
        SCOPED_TRACE(c.title);
        CGUISkinAboutDialog dialog(AboutSkin().c_str(), 1.0);
        dialog.SetProductInfo(DataModel::Objects::CProductInfo("Maker", c.name, c.version, c.copyright, c.comment));
        // Set under SKIN_AUTHOR and read back below under the id author.
        dialog.SetVariable("SKIN_AUTHOR", "Someone");
        ASSERT_TRUE(Show(dialog));
        EXPECT_EQ(std::string(dialog.GetTitle()), c.title);
        // 19 is 16 + 2 + 1, the AppKit bits for a utility window, closable and titled. The bits 4
        // and 8 are missing, so the panel can be neither minimised nor resized by the user.
        EXPECT_EQ(objc_msgSend<NSUInteger>(dialog.GetNativeHandle(), Sel("styleMask")), 19u);
        EXPECT_EQ(Variable(dialog, "name"), c.name ? c.name : "");
        EXPECT_EQ(Variable(dialog, "version"), c.version ? c.version : "");
        EXPECT_EQ(Variable(dialog, "copyright"), c.copyright ? c.copyright : "");
        EXPECT_EQ(Variable(dialog, "comment"), c.comment ? c.comment : "");
        EXPECT_EQ(Variable(dialog, "author"), "Someone");
        EXPECT_EQ(dialog.GetClientSize(), Core::C2DSize(120, 60));
    }
}

TEST_F(SkinAboutDialogTest, TheCloseActionClosesOnceAfterTheClickAndEndsTheModalRun)
{
    CGUISkinAboutDialog dialog(AboutSkin().c_str(), 1.0);
    dialog.SetProductInfo(product);
    ASSERT_TRUE(Show(dialog));
    id window = dialog.GetNativeHandle();
    CCounter destroyed(dialog.GetDestroyedEventProvider());
    bool openAfterClicks = false;
    // Queued before RunModal, because that call does not return until the dialog has closed.
    StandIn::Cocoa::QueueModalResponder([&](id modal) {
        EXPECT_EQ(modal, window);
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(60, 30));
        StandIn::Cocoa::Click(window, NSMakePoint(60, 30));
        // The second click arrives while the first one's close is still waiting; the destroyed
        // count of 1 below shows that the two make one close.
        StandIn::Cocoa::Click(window, NSMakePoint(60, 30));
        // Never from inside the skin's own handler.
        openAfterClicks = dialog.GetNativeHandle() != nil;
    });
    dialog.RunModal();
    EXPECT_TRUE(openAfterClicks);
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_EQ(destroyed.count, 1);
    // Drains whatever is still queued after the modal run, so that a late second close would raise
    // the count.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(destroyed.count, 1);
}

TEST_F(SkinAboutDialogTest, AClosePendingWhenTheDialogGoesRunsNothing)
{
    {
        // The inner scope ends the dialog while the close from the clicks is still queued; the
        // loop runs after that, when the queued call must no longer reach it.
        CGUISkinAboutDialog dialog(AboutSkin().c_str(), 1.0);
        ASSERT_TRUE(Show(dialog));
        id window = dialog.GetNativeHandle();
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(60, 30));
        StandIn::Cocoa::Click(window, NSMakePoint(60, 30));
        StandIn::Cocoa::Click(window, NSMakePoint(60, 30));
        EXPECT_NE(dialog.GetNativeHandle(), nil);
    }
    StandIn::Cocoa::RunUntilIdle(); // AddressSanitizer: nothing touches the dead dialog
}

TEST_F(SkinAboutDialogTest, ZoomingTheSkinResizesThePanel)
{
    CGUISkinAboutDialog dialog(AboutSkin().c_str(), 1.0);
    ASSERT_TRUE(Show(dialog));
    EXPECT_EQ(dialog.GetClientSize(), Core::C2DSize(120, 60));
    // What a zoom change does: the same skin again at another zoom.
    dialog.GetSkinWidget().UnloadSkin();
    // The action goes into the model between the unload and the load, so it is there when the skin
    // file is read again.
    dialog.GetSkinWidget().GetSkinData().GetSkinModel().AddAction(
        "CloseWindow", static_cast<DataModel::Objects::IConstActionWrapper*>(new DataModel::Objects::CAction()),
        nullptr, 1);
    ASSERT_TRUE(dialog.GetSkinWidget().LoadSkinFile(AboutSkin().c_str(), 2.0));
    EXPECT_EQ(dialog.GetClientSize(), Core::C2DSize(240, 120));
    id window = dialog.GetNativeHandle();
    // This point lies outside the old 120 by 60 panel but inside the new 240 by 120 one. A capture
    // count of 1 shows that a skin element answers there.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(230, 110)); // the skin still fills the panel
    StandIn::Cocoa::PressMouse(window, NSMakePoint(230, 110));
    EXPECT_EQ(dialog.GetSkinWidget().GetSkinData().GetCaptureCount(), 1);
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(230, 110));
    // The panel also follows a size set on the skin widget directly, one that is no multiple of
    // the skin's own size.
    dialog.GetSkinWidget().SetSize(Core::C2DSize(150, 90));
    EXPECT_EQ(dialog.GetClientSize(), Core::C2DSize(150, 90));
}

TEST_F(SkinAboutDialogTest, ASkinThatDoesNotLoadRefusesTheCreation)
{
    // One file that exists but cannot be loaded and one that does not exist: both must fail the
    // creation and leave no window behind.
    for (const char* name : {"broken.xml", "missing.xml"})
    {
        SCOPED_TRACE(name);
        CGUISkinAboutDialog dialog(AboutSkin(name).c_str(), 1.0);
        dialog.GetSkinWidget().SetShowMessages(false);
        EXPECT_FALSE(dialog.CreateForNativeParent(owner));
        EXPECT_EQ(dialog.GetNativeHandle(), nil);
    }
}

} // namespace
} // namespace Orrin::AppEngine
