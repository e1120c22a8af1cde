// SYSTEM_PARAM_CHECKBOX and SYSTEM_PARAM_DROPDOWN_LIST loaded from skins: the
// binding, the push-like style, the list's value texts and its font objects
// at the skin's zoom. SYSTEM_ACTION_BUTTON under a window: its default
// button, and the enabled state following the linked action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/default_button_manager.h"
#include "gui/macos/button.h"
#include "gui/macos/frame_window.h"
#include "platform/cocoa/driver.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "widgets/gui_sys_action_button.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUISysParamCheckBox;
using DataModel::GUIWidgets::CGUISysParamDropDownList;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Tests the native controls at two levels. The first fixture writes a small skin file, loads it
// through a skin widget placed in a real window, and then compares the C++ widget with its native
// control and with the parameters it is bound to. The second skips the document and passes
// attributes straight to the elements handler, with a frame window whose default button manager
// already has a default button. There the link step is called by hand, so a test can look at a
// button before and after its action is resolved.
class SystemControlElementTest : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        // The window exists and is key before the widget is created in its content view, since the
        // tests need controls with native handles.
        SkinWidgetTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 300, 300));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    void TearDown() override
    {
        // The widget sits inside the window's content view, so it is destroyed before the window
        // is closed and the fixture's reference to it released.
        widget.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        SkinWidgetTest::TearDown();
    }
    // Replaces the skin that is loaded. Widgets and parameters found earlier belong to the old
    // skin, so a test that loads in a loop looks them up again each time.
    bool Load(const std::string& body, double zoom = 1.0)
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), zoom);
    }
    template <typename Widget>
    Widget* Find()
    {
        CGUISkinData& data = widget->GetSkinData();
        // Returns the first widget of the type in the skin data's order, or null. The tests put
        // one such widget in a skin, so the first is the one meant.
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

std::vector<std::string> Items(CGUISysParamDropDownList& list)
{
    std::vector<std::string> items;
    // The count comes from the C++ list and the texts from the native control's items, so a list
    // whose two sides disagree does not pass.
    for (int i = 0; i < list.GetItemsCount(); ++i) {
        id item = objc_msgSend<id>(list.GetNativeHandle(), Sel("itemAtIndex:"), static_cast<NSInteger>(i));
        id title = objc_msgSend<id>(item, Sel("title"));
        // The characters are copied at once, because the pointer from UTF8String is not guaranteed
        // to outlive the string object.
        items.emplace_back(objc_msgSend<const char*>(title, Sel("UTF8String")));
    }
    return items;
}

TEST_F(SystemControlElementTest, TheCheckBoxFollowsItsParameterAndTakesTheButtonStyle)
{
    // Both '1' and 'true' turn the style on and change the button type from 3 to 1; 'yes' is not
    // taken as true and gives the same type as no attribute.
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
        // The parameter's default of 1 shows as checked right after the load. Writing 0 to the
        // parameter then unchecks the box without a click, so the box follows the model.
        EXPECT_TRUE(box->IsChecked());
        Param("on")->SetValue(0.0);
        EXPECT_FALSE(box->IsChecked());
    }
}

TEST_F(SystemControlElementTest, TheCheckBoxEditsThroughAParameterControl)
{
    // The name on exists but belongs to a string. The load fails with the wrong-type message, not
    // the one for a missing object, and reports it in a single box that also names the element,
    // its line and the identifier.
    EXPECT_FALSE(Load("<STRING id='on'/><SYSTEM_PARAM_CHECKBOX param_id='on'/>"));
    const auto boxes = Boxes();
    // Fatal, because the next line indexes the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("error: SYSTEM_PARAM_CHECKBOX (line 1): on: Unknown parameter identifier (wrong object type)."), std::string::npos)
        << boxes[0].text;
}

TEST_F(SystemControlElementTest, TheListShowsTheValueTextsAndPublishesItsFontAtTheZoom)
{
    // The links stand before the list in the document and refer to its four font objects by name,
    // which is what gets them published. The size parameter allows 0 to 1638, so the sizes 12 and
    // 10 used here are within its range.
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
    // The default value 1 selects the item at index 1, Mid, since the items follow the order of
    // enum_values from 0.
    EXPECT_EQ(list->GetSelectedItem(), 1);
    // The list's font is at the skin's zoom; its object reads it without.
    EXPECT_EQ(list->GetFont()->GetDescription().GetSize(), 24);
    DataModel::ICaptureParam* size = Param("d.font_size");
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->GetValue(), 12.0);
    // The zoom is applied on the way in as well: 10 written becomes 10 * 2 = 20 in the font.
    size->SetValue(10.0);
    EXPECT_EQ(list->GetFont()->GetDescription().GetSize(), 20);
    ASSERT_NE(Param("d.font_weight"), nullptr);
    // The weight object reads 1 for bold, and the style object reads 0 because no italic was asked
    // for.
    EXPECT_DOUBLE_EQ(Param("d.font_weight")->GetValue(), 1.0);
    ASSERT_NE(Param("d.font_style"), nullptr);
    EXPECT_DOUBLE_EQ(Param("d.font_style")->GetValue(), 0.0);
    EXPECT_NE(FindTypedObject<DataModel::ICaptureString>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                         "d.font_face", false),
              nullptr);
}

// enabled='false' leaves the list, native control included, disabled.
TEST_F(SystemControlElementTest, TheListTakesItsEnabledAttribute)
{
    for (const char* enabled : {"true", "false"}) {
        SCOPED_TRACE(enabled);
        ASSERT_TRUE(Load(std::string("<PARAM id='m' type='enumeration' enum_values='Low;High'/>"
                                     "<SYSTEM_PARAM_DROPDOWN_LIST param_id='m' enabled='") +
                         enabled + "'/>"))
            << ::testing::PrintToString(Messages());
        auto* list = Find<CGUISysParamDropDownList>();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->GetNativeHandle(), nil);
        const bool expected = std::string(enabled) == "true";
        EXPECT_EQ(list->IsEnabled(), expected);
        // The native control is asked separately, since the C++ flag alone would not show that the
        // user sees the list disabled. Comparing with NO turns the BOOL into a plain bool.
        EXPECT_EQ(objc_msgSend<BOOL>(list->GetNativeHandle(), Sel("isEnabled")) != NO, expected);
    }
}

TEST_F(SystemControlElementTest, TheListsContentFormatsItsItems)
{
    // Three positions over 0 to 2 lie (2 - 0) / (3 - 1) = 1 apart, giving 0, 1 and 2. Each value
    // is written with two decimals by value_format and put in place of {value}, so the first item
    // reads 0.00 dB.
    ASSERT_TRUE(Load("<PARAM id='g' min='0' max='2'/>"
                     "<SYSTEM_PARAM_DROPDOWN_LIST param_id='g' positions_count='3' content='{value} dB' "
                     "value_format='.2'/>"))
        << ::testing::PrintToString(Messages());
    auto* list = Find<CGUISysParamDropDownList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"0.00 dB", "1.00 dB", "2.00 dB"}));
}

// A button that tells whether it was last told to be the default one.
class CRecordingButton : public GUI::Widgets::CButton
{
public:
    void SetDefault(bool isDefault) override
    {
        // The parameter hides the member of the same name, so this-> is needed to store the value.
        // The call is still passed on to the real button.
        this->isDefault = isDefault;
        CButton::SetDefault(isDefault);
    }
    bool isDefault = false;
};

// The element on its own under a window that is current but not yet open,
// as inside a WINDOW while the skin is built; EndModel is the link step.
class SystemActionButtonTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The action is a member of the fixture and is destroyed with it, so the model may refer
        // to it but must not delete it.
        data.GetSkinModel().AddAction("go", static_cast<DataModel::Objects::IConstActionWrapper*>(&go), nullptr, 0);
        // The former button holds the role before each test. The assertion also shows that the
        // manager tells a button about its new role, which the tests rely on when they read
        // isDefault.
        frame.GetDefaultButtonManager().SetDefaultButton(&former);
        ASSERT_TRUE(former.isDefault);
    }
    void TearDown() override
    {
        // The handler and the skin data are emptied while the native parent, the frame and the
        // action still exist. As the last member declared, nativeParent would otherwise be
        // destroyed before the widgets created under it.
        handler.Reset();
        data.Clear();
        // The former button is declared after the frame and so dies before it; clearing the
        // manager keeps it from holding a pointer to a dead button.
        frame.GetDefaultButtonManager().Clear();
        AppKitTest::TearDown();
    }
    // Builds one button the way the element would, start and end included, but does not link it; a
    // test that needs the action calls Link itself. A null window stands for an element outside a
    // window, while the native parent is set in both cases.
    DataModel::GUIWidgets::CGUISysActionButton* Start(
        std::initializer_list<std::pair<const char*, const char*>> values, GUI::IWindow* window)
    {
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : values)
            attributes.SetValue(name, value);
        CElementContext context;
        context.containerLevel.window = window;
        context.containerLevel.nativeParent = &nativeParent;
        handler.RestoreContext(context);
        // Only widgets added after this count are searched. A test may call Start several times on
        // the same skin data, and searching from 0 would return the first button again.
        const size_t before = data.GetNativeWidgetCount();
        EXPECT_TRUE(handler.StartSystemActionButton(attributes));
        EXPECT_TRUE(handler.EndWidgetElement());
        for (size_t i = before; i < data.GetNativeWidgetCount(); ++i)
            if (auto* found = dynamic_cast<DataModel::GUIWidgets::CGUISysActionButton*>(data.GetNativeWidget(i)))
                return found;
        return nullptr;
    }
    bool Link() { return handler.GetModelFactory().EndModel(); }

    CoreUtilities::CMemMessageLog log;
    GUI::CFrameWindow frame;
    CRecordingButton former;
    DataModel::Objects::CAction go;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    GUI::Testing::CPlainWidget nativeParent;
};

TEST_F(SystemActionButtonTest, DefaultButtonTakesTheRoleFromTheFormerDefault)
{
    // Only 'true' and '1' take the role; 'yes', 'false' and a missing attribute leave it with the
    // former button.
    const struct
    {
        const char* value;
        bool becomesDefault;
    } cases[] = {{"true", true}, {"1", true}, {"yes", false}, {"false", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
        GUI::CDefaultButtonManager& manager = frame.GetDefaultButtonManager();
        // Gives the role back to the former button, since an earlier case may have moved it to a
        // button that is still in the skin data.
        manager.SetDefaultButton(&former);
        ASSERT_TRUE(former.isDefault);
        auto* button = c.value != nullptr ? Start({{"action_id", "go"}, {"default_button", c.value}}, &frame)
                                          : Start({{"action_id", "go"}}, &frame);
        ASSERT_NE(button, nullptr);
        if (c.becomesDefault) {
            // Both sides are checked: the manager points at the new button, and the former one has
            // been told that it lost the role.
            EXPECT_EQ(manager.GetDefaultButton(), button);
            EXPECT_FALSE(former.isDefault);
        } else {
            EXPECT_EQ(manager.GetDefaultButton(), &former);
            EXPECT_TRUE(former.isDefault);
        }
    }
    // The window outlives the skin: its manager forgets the deleted default.
    auto* button = Start({{"action_id", "go"}, {"default_button", "true"}}, &frame);
    ASSERT_EQ(frame.GetDefaultButtonManager().GetDefaultButton(), button);
    // The skin is torn down here while the frame lives on. The manager has to end with null, as
    // the button it pointed to is gone.
    handler.Reset();
    data.Clear();
    EXPECT_EQ(frame.GetDefaultButtonManager().GetDefaultButton(), nullptr);
}

TEST_F(SystemActionButtonTest, WithoutAWindowNoManagerIsTouched)
{
    // The attribute asks for the role, but the context has no window and so no manager to ask. The
    // frame's manager must not be used in its place.
    auto* button = Start({{"action_id", "go"}, {"default_button", "true"}}, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(frame.GetDefaultButtonManager().GetDefaultButton(), &former);
    EXPECT_TRUE(former.isDefault);
}

TEST_F(SystemActionButtonTest, DisabledUntilLinkedAndWhenTheActionIsUnknown)
{
    // The action attribute wins over action_id: the button ends up with go, and the link succeeds
    // although nothing names no object.
    auto* linked = Start({{"action", "go"}, {"action_id", "nothing"}}, &frame);
    ASSERT_NE(linked, nullptr);
    EXPECT_FALSE(linked->IsEnabled()) << "not linked yet";
    EXPECT_TRUE(Link());
    EXPECT_EQ(linked->GetActionControl().GetAction(), &go);
    EXPECT_TRUE(linked->IsEnabled());
    // Switching the action itself changes the button in both directions without another link.
    go.SetEnabled(false);
    EXPECT_FALSE(linked->IsEnabled());
    go.SetEnabled(true);
    EXPECT_TRUE(linked->IsEnabled());

    auto* unknown = Start({{"action_id", "nothing"}}, &frame);
    ASSERT_NE(unknown, nullptr);
    // One identifier that cannot be resolved makes the whole link fail. The button stays, without
    // an action and disabled.
    EXPECT_FALSE(Link());
    EXPECT_EQ(unknown->GetActionControl().GetAction(), nullptr);
    EXPECT_FALSE(unknown->IsEnabled());
    bool reported = false;
    for (uint32_t i = 0; i < log.GetCount(); ++i)
        reported = reported || std::string(log.GetMessage(int(i)).text.GetString()).find(": nothing: ") != std::string::npos;
    EXPECT_TRUE(reported);

    auto* none = Start({}, &frame);
    ASSERT_NE(none, nullptr);
    // With neither attribute there is nothing to resolve, and linking must not enable the button.
    Link();
    EXPECT_FALSE(none->IsEnabled());
}

TEST_F(SystemControlElementTest, TheActionButtonTakesTheFontAndPublishesItAtTheZoom)
{
    // The element names no action, so the button is disabled, yet its font is handled as for the
    // list: 12 is stored as 24 at a zoom of 2, and 10 written through the object becomes 20.
    ASSERT_TRUE(Load("<PARAM id='size' min='0' max='1638'/><PARAM_LINK from='b.font_size' to='size'/>"
                     "<SYSTEM_ACTION_BUTTON id='b' font_size='12'/>",
                     2.0))
        << ::testing::PrintToString(Messages());
    auto* button = Find<DataModel::GUIWidgets::CGUISysActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(button->GetFont()->GetDescription().GetSize(), 24);
    DataModel::ICaptureParam* size = Param("b.font_size");
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->GetValue(), 12.0);
    size->SetValue(10.0);
    EXPECT_EQ(button->GetFont()->GetDescription().GetSize(), 20);
}

} // namespace
} // namespace Orrin::AppEngine
