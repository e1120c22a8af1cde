// SYSTEM_PARAM_CHECKBOX and SYSTEM_PARAM_DROPDOWN_LIST loaded from skins: the
// binding, the push-like style, the list's value texts and its font objects
// at the skin's zoom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "platform/cocoa/driver.h"
#include "skin/ui/gui_skin_data.h"
#include "tests/skin/ui/skin_ui_test_support.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUISysParamCheckBox;
using DataModel::GUIWidgets::CGUISysParamDropDownList;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Gives each test a shown window with the widget's native view in it before any skin is loaded,
// because the tests check the native controls behind the elements.
class SystemControlElementTest : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 300, 300));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        // If this fails, the test body is skipped but TearDown still runs, so the window is closed
        // and released in that case too.
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    void TearDown() override
    {
        // The widget goes before the window that holds its native view, and the base class is torn
        // down last.
        widget.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        SkinWidgetTest::TearDown();
    }
    // The zoom goes to LoadSkinFile unchanged; the font test passes 2.0 to tell scaled sizes from
    // unscaled ones.
    bool Load(const std::string& body, double zoom = 1.0)
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), zoom);
    }
    // Walks the skin data's flat list of native widgets instead of the light widget tree, and
    // returns the first one of the wanted type or null.
    template <typename Widget>
    Widget* Find()
    {
        CGUISkinData& data = widget->GetSkinData();
        for (size_t i = 0; i < data.GetNativeWidgetCount(); ++i)
            if (auto* found = dynamic_cast<Widget*>(data.GetNativeWidget(i)))
                return found;
        return nullptr;
    }
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(), id,
                                                         false);
    }

    id window = nil;
};

// Takes the titles from the native control, so the tests compare what the user sees and not the
// widget's own idea of its items.
std::vector<std::string> Items(CGUISysParamDropDownList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetItemsCount(); ++i) {
        // The cast passes the index in the type that itemAtIndex: takes; a plain int may be
        // narrower than NSInteger.
        id item = objc_msgSend<id>(list.GetNativeHandle(), Sel("itemAtIndex:"), static_cast<NSInteger>(i));
        id title = objc_msgSend<id>(item, Sel("title"));
        // The characters are copied into a std::string at once, because the pointer from
        // UTF8String doesn't outlive the native string's memory.
        items.emplace_back(objc_msgSend<const char*>(title, Sel("UTF8String")));
    }
    return items;
}

TEST_F(SystemControlElementTest, TheCheckBoxFollowsItsParameterAndTakesTheButtonStyle)
{
    // In AppKit, button type 3 is the switch, shown as a check box, and 1 is push on, push off.
    // Both '1' and 'true' select the push style; 'yes' does not, and the box stays a switch.
    const struct
    {
        const char* style;
        const char* buttonType;
    } cases[] = {
        {"", "3"},
        {"button_style='1'", "1"},
        {"button_style='true'", "1"},
        {"button_style='yes'", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(Load(std::string("<PARAM id='on' type='boolean' default='1'/><SYSTEM_PARAM_CHECKBOX "
                                     "param_id='on' ") +
                         c.style + "/>"))
            << ::testing::PrintToString(Messages());
        auto* box = Find<CGUISysParamCheckBox>();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->GetNativeHandle(), nil);
        EXPECT_EQ(StandIn::Cocoa::GetControlProperty(box->GetNativeHandle(), "buttonType"), c.buttonType);
        // The parameter's default of 1 shows as checked, and writing 0 clears the box without any
        // further call.
        EXPECT_TRUE(box->IsChecked());
        Param("on")->SetValue(0.0);
        EXPECT_FALSE(box->IsChecked());
    }
}

TEST_F(SystemControlElementTest, TheCheckBoxEditsThroughAParameterControl)
{
    // The id exists but names a STRING, so the message complains about the type and not about a
    // missing object.
    EXPECT_FALSE(Load("<STRING id='on'/><SYSTEM_PARAM_CHECKBOX param_id='on'/>"));
    const auto boxes = Boxes();
    // Must be fatal, because the next line indexes the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("error: on: Unknown parameter identifier (wrong object type)."), std::string::npos)
        << boxes[0].text;
}

TEST_F(SystemControlElementTest, TheListShowsTheValueTextsAndPublishesItsFontAtTheZoom)
{
    // The four links make the list publish its font objects; the face goes through a STRING_LINK
    // because it is text. The zoom of 2.0 makes the native font size differ from the size written
    // in the skin.
    ASSERT_TRUE(Load("<PARAM id='m' type='enumeration' enum_values='Low;Mid;High' default='1'/>"
                     "<PARAM id='size' min='0' max='1638'/><PARAM id='bold' min='0' max='1'/>"
                     "<PARAM id='italic' min='0' max='1'/><STRING id='face'/>"
                     "<PARAM_LINK from='d.font_size' to='size'/><PARAM_LINK from='d.font_weight' to='bold'/>"
                     "<PARAM_LINK from='d.font_style' to='italic'/><STRING_LINK from='d.font_face' to='face'/>"
                     "<SYSTEM_PARAM_DROPDOWN_LIST id='d' param_id='m' font_size='12' font_weight='bold'/>",
                     2.0))
        << ::testing::PrintToString(Messages());
    auto* list = Find<CGUISysParamDropDownList>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetNativeHandle(), nil);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"Low", "Mid", "High"}));
    // Items count from 0, so the default value 1 selects "Mid".
    EXPECT_EQ(list->GetSelectedItem(), 1);
    // The list's font is at the skin's zoom; its object reads it without.
    EXPECT_EQ(list->GetFont()->GetDescription().GetSize(), 24);
    DataModel::ICaptureParam* size = Param("d.font_size");
    ASSERT_NE(size, nullptr);
    // The skin's 12 is shown at 12 * 2 = 24, and the object gives back 12.
    EXPECT_DOUBLE_EQ(size->GetValue(), 12.0);
    size->SetValue(10.0);
    // Writing to the object changes the font at once, again with the zoom applied: 10 * 2 = 20.
    EXPECT_EQ(list->GetFont()->GetDescription().GetSize(), 20);
    ASSERT_NE(Param("d.font_weight"), nullptr);
    // A bold weight reads as 1. The style was not set in the skin, and its object reads 0.
    EXPECT_DOUBLE_EQ(Param("d.font_weight")->GetValue(), 1.0);
    ASSERT_NE(Param("d.font_style"), nullptr);
    EXPECT_DOUBLE_EQ(Param("d.font_style")->GetValue(), 0.0);
    EXPECT_NE(FindTypedObject<DataModel::ICaptureString>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                         "d.font_face", false),
              nullptr);
}

TEST_F(SystemControlElementTest, TheListsContentFormatsItsItems)
{
    // Three positions over the range 0 to 2 lie (2 - 0) / (3 - 1) = 1 apart, which gives 0, 1 and
    // 2. Each is written with two decimals and put in place of {value}.
    ASSERT_TRUE(Load("<PARAM id='g' min='0' max='2'/>"
                     "<SYSTEM_PARAM_DROPDOWN_LIST param_id='g' positions_count='3' content='{value} dB' "
                     "value_format='.2'/>"))
        << ::testing::PrintToString(Messages());
    auto* list = Find<CGUISysParamDropDownList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"0.00 dB", "1.00 dB", "2.00 dB"}));
}

} // namespace
} // namespace Orrin::AppEngine
