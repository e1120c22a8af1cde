// Elements of custom widget classes an application added: sizes from the
// view and the attributes, failing factories, the two connection passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/gui/custom_widget.h"
#include "actions/gui/custom_widget_factory.h"
#include "actions/gui/custom_widget_wrapper.h"
#include "core/containers/iterators.h"
#include "datamodel/values/collection.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/widget.h"
#include "skin_ui/custom_widget_elements.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"

// The one suppression list of this test binary is in gui_skin_widget_test.

namespace Orrin::AppEngine {
namespace {

// What one call of CWidget::Connect saw. The factory keeps these records, so a test can read them
// after the widget that wrote them is gone.
struct SConnection
{
    bool withLog;
    bool foundModelObject;
    // Null unless the connection could name a hosting widget, which is how CWidget tells the link
    // step from the declaration pass.
    GUI::IWidget* currentWidget;
};

// A view with a fixed size. The setters do nothing, so whatever the layout decides, the view goes
// on reporting the numbers the test gave it; -1 makes a dimension open.
class CView : public ICustomWidgetView
{
public:
    CView(int width, int height) : width(width), height(height) {}
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void Draw(CGContextRef, double, double) override {}
    bool IsTransparent() override { return true; }
    bool HitTest(int, int) override { return false; }
    int width, height;
};

// What widgets hold of the object named `follow`, found at their last link.
struct SFollowed
{
    const char* follow = nullptr;
    // Only compared by address in the tests. It is null both before a link and when the link found
    // no such object.
    Runtime::IDynamicObject* held = nullptr;
    // Counts link steps, whether or not the object was found in them.
    int connects = 0;
};

// Reports to its factory by writing through two references, so the factory has to outlive its
// widgets. Several widgets may share the same SFollowed, which is why each remembers whether it
// was the one that linked.
class CWidget : public ICustomWidget
{
public:
    CWidget(int width, int height, std::vector<SConnection>& connections, SFollowed& followed)
        : m_view(width, height), m_connections(connections), m_followed(followed)
    {
    }
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override
    {
        // The earlier log is handed back so that the caller can restore it.
        Core::IMessageLog* previous = m_log;
        m_log = log;
        return previous;
    }
    bool Connect(IAppGuiConnect& connect) override
    {
        SConnection connection{m_log != nullptr, connect.FindObject("gain") != nullptr, nullptr};
        // The result is dropped on purpose: the lookup alone should make the name a required
        // object of the model, which the declaration test checks.
        connect.FindObject("named_by_the_widget_alone");
        if (Runtime::IDynamicObject* object = connect.FindObject("orrinUI.current_widget"))
            connection.currentWidget =
                static_cast<GUI::IWidget*>(object->GetMember(Runtime::GetInterfaceGUID<GUI::IWidget>()));
        m_connections.push_back(connection);
        // Both passes look the object up; only the link step, which shows
        // the hosting widget, holds it.
        Runtime::IDynamicObject* followed = m_followed.follow != nullptr ? connect.FindObject(m_followed.follow) : nullptr;
        if (m_followed.follow != nullptr && connection.currentWidget != nullptr)
        {
            // Stored even when null, so a link that misses the object also clears what an earlier
            // link had left here.
            m_followed.held = followed;
            ++m_followed.connects;
            m_linked = true;
        }
        return connect.GetNotifier() != nullptr;
    }
    void Disconnect() override
    {
        // A widget that never reached the link step leaves the shared pointer alone; otherwise
        // tearing down the declaration pass's widget could wipe what the linked one holds.
        if (m_linked)
            m_followed.held = nullptr;
        m_linked = false;
    }
    ICustomWidgetView* GetView() override { return &m_view; }
    ICustomWidgetKeyboard* GetKeyboard() override { return nullptr; }
    ICustomWidgetMouse* GetMouse() override { return nullptr; }

private:
    CView m_view;
    std::vector<SConnection>& m_connections;
    SFollowed& m_followed;
    bool m_linked = false;
    Core::IMessageLog* m_log = nullptr;
};

// Makes the widgets and gathers their reports. CreateWidget is const, so the members it changes,
// or hands out by non-const reference, are mutable.
class CFactory : public ICustomWidgetFactory
{
public:
    ICustomWidget* CreateWidget(const Containers::IConstNamedAttributes&) const override
    {
        // Counted before the test below, so refused attempts count too. With refuseFrom 2,
        // creation 1 yields a widget and creation 2 yields null; with 0 nothing is refused.
        ++created;
        return refuseFrom > 0 && created >= refuseFrom ? nullptr
                                                       : new CWidget(width, height, connections, followed);
    }
    int width = 80, height = 40;
    // The creation (counted from 1) from which on no widget is made.
    int refuseFrom = 0;
    mutable int created = 0;
    mutable std::vector<SConnection> connections;
    mutable SFollowed followed;
};

// Searches depth first and returns the first wrapper met, or null if the tree is empty or has
// none. The test skins hold a single custom widget, so the first is the one meant.
CCustomWidgetWrapper* FindWrapper(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<CCustomWidgetWrapper*>(widget))
        return found;
    // The iterator is allocated for the caller, so the unique_ptr frees it on the early return as
    // well.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (CCustomWidgetWrapper* found = FindWrapper(&children->GetItem()))
            return found;
    return nullptr;
}

class CustomWidgetElementTest : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        widget->GetFactory().AddCustomWidgetClass("MY_WIDGET", &factory, false);
    }
    // Loads a skin with the given body in a 300 by 300 root. Settings of the factory must be made
    // before the call, since widgets copy the view size when they are created.
    bool Load(const std::string& body)
    {
        widget->UnloadSkin();
        // Cleared after the unload, so that indexes 0 and 1 belong to the new load. The created
        // and followed counters are not reset here; tests that count them do it themselves.
        factory.connections.clear();
        const std::string path = Write("skin.xml", "<SKIN width='300' height='300'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    CCustomWidgetWrapper* Find() { return FindWrapper(widget->GetRootLightWidget()); }

    CFactory factory;
};

TEST_F(CustomWidgetElementTest, SizeComesFromAttributesElseFromTheView)
{
    // Each dimension is settled separately: with only width='120' the height still comes from the
    // view, giving 120 by 40.
    const struct
    {
        const char* attributes;
        int viewWidth, viewHeight;
        Core::C2DSize expected;
    } cases[] = {
        {"", 80, 40, Core::C2DSize(80, 40)},
        {"width='120'", 80, 40, Core::C2DSize(120, 40)},
        {"width='120' height='7'", 80, 40, Core::C2DSize(120, 7)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        factory.width = c.viewWidth;
        factory.height = c.viewHeight;
        ASSERT_TRUE(Load(std::string("<MY_WIDGET ") + c.attributes + "/>"));
        CCustomWidgetWrapper* wrapper = Find();
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetSize(), c.expected);
    }
}

// Calls the sizing function directly, without a skin, to see both the initial size and the
// attributes passed on to the layout.
TEST(CustomWidgetSizingTest, TheLayoutIsToldTheViewsPreferenceUnlessTheSkinGaveOne)
{
    // An attribute the skin gave is passed on unchanged, even "50%" or "-5", while the size itself
    // never falls below 0. The natural flags follow the view and not the attributes: they are
    // false just where the view answers -1, and a missing view counts as 0 by 0.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> given;
        bool withView;
        int viewWidth, viewHeight;
        Core::C2DSize size;
        const char* width; // what the layout reads; null for nothing
        const char* height;
        bool naturalWidth, naturalHeight;
    } cases[] = {
        {"no size attributes", {}, true, 80, 40, Core::C2DSize(80, 40), "80", "40", true, true},
        {"width given", {{"width", "120"}}, true, 80, 40, Core::C2DSize(120, 40), "120", "40", true, true},
        {"open view", {}, true, -1, -1, Core::C2DSize(0, 0), nullptr, nullptr, false, false},
        {"open view, relative size", {{"width", "50%"}}, true, -1, -1, Core::C2DSize(0, 0), "50%", nullptr, false,
         false},
        {"open height only", {}, true, 30, -1, Core::C2DSize(30, 0), "30", nullptr, true, false},
        {"no view", {}, false, 0, 0, Core::C2DSize(0, 0), "0", "0", true, true},
        {"negative attribute", {{"height", "-5"}}, true, 80, 40, Core::C2DSize(80, 0), "80", "-5", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : c.given)
            attributes.SetValue(name, value);
        CView view(c.viewWidth, c.viewHeight);
        const SCustomWidgetSizing sizing = SizeCustomWidgetElement(attributes, c.withView ? &view : nullptr);
        EXPECT_EQ(sizing.size, c.size);
        const char* width = sizing.attributes.GetValue("width");
        const char* height = sizing.attributes.GetValue("height");
        // A null attribute becomes "(none)", because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(width ? std::string(width) : "(none)", c.width ? c.width : "(none)");
        EXPECT_EQ(height ? std::string(height) : "(none)", c.height ? c.height : "(none)");
        EXPECT_EQ(sizing.naturalWidth, c.naturalWidth);
        EXPECT_EQ(sizing.naturalHeight, c.naturalHeight);
    }
}

TEST_F(CustomWidgetElementTest, AnOpenViewIsSizedByTheLayoutAlone)
{
    factory.width = -1;
    factory.height = -1;
    ASSERT_TRUE(Load("<MY_WIDGET/>"));
    CCustomWidgetWrapper* wrapper = Find();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetSize(), Core::C2DSize(0, 0));

    // The percentages are taken of the row: 50% of 200 is 100 and 25% of 100 is 25.
    ASSERT_TRUE(Load("<ROW width='200' height='100'><MY_WIDGET width='50%' height='25%'/></ROW>"));
    wrapper = Find();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetSize(), Core::C2DSize(100, 25));
}

TEST_F(CustomWidgetElementTest, ARefusingFactoryFailsTheElementInBothPasses)
{
    // The declaration pass refuses, then the full pass alone.
    for (int refuseFrom : {1, 2})
    {
        SCOPED_TRACE(refuseFrom);
        factory.refuseFrom = refuseFrom;
        factory.created = 0;
        EXPECT_FALSE(Load("<MY_WIDGET/>"));
        EXPECT_EQ(Find(), nullptr);
        // Equality also shows that loading stops at the first refusal: refused at creation 1, the
        // full pass never asks for a second widget.
        EXPECT_EQ(factory.created, refuseFrom);
        EXPECT_EQ(Boxes().size(), 1u);
    }
}

TEST_F(CustomWidgetElementTest, DeclarationLooksUpWithoutLogAndLinkSeesTheHostingWidget)
{
    ASSERT_TRUE(Load("<PARAM id='gain'/><MY_WIDGET/>"));
    // One connection for each pass. This has to be an ASSERT, as the lines below index both
    // records.
    ASSERT_EQ(factory.connections.size(), 2u);
    // The declaration pass: no log, nothing found, no hosting widget.
    EXPECT_FALSE(factory.connections[0].withLog);
    EXPECT_FALSE(factory.connections[0].foundModelObject);
    EXPECT_EQ(factory.connections[0].currentWidget, nullptr);
    // The link step.
    EXPECT_TRUE(factory.connections[1].withLog);
    EXPECT_TRUE(factory.connections[1].foundModelObject);
    CCustomWidgetWrapper* wrapper = Find();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(factory.connections[1].currentWidget, nullptr);
    EXPECT_EQ(factory.connections[1].currentWidget, wrapper->GetParentWidget());
    // The name exists during the link step only and is gone from the model once the load is done.
    EXPECT_EQ(widget->GetSkinData().GetSkinModel().GetAllObjects()->Find("orrinUI.current_widget"), nullptr);
    // What the declaration looked up is required of the model; nothing was
    // logged on the way.
    const ISkinModelExposure* required = widget->GetSkinData().GetSkinModel().GetRequiredObjects();
    ASSERT_NE(required, nullptr);
    EXPECT_TRUE(required->Matches("gain"));
    EXPECT_TRUE(required->Matches("named_by_the_widget_alone"));
    // Guards against a Matches that would accept any name.
    EXPECT_FALSE(required->Matches("named_by_nobody"));
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// A widget that found an object of a collection's item lets go of it when
// the item goes, and finds the new one when it is built again. Its own
// declaration keeps the item's parameter in the model.
TEST_F(CustomWidgetElementTest, AWidgetFollowsAnItemsObjectAwayAndBack)
{
    // Items count from 0, so O[1] is the second item: present with a count of 2, absent with a
    // count of 1.
    factory.followed.follow = "O[1].p";
    // Loaded with the item there, and before it is.
    for (const int count : {2, 1})
    {
        SCOPED_TRACE(count);
        factory.followed.connects = 0;
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='" + std::to_string(count) +
                         "' max_count='8'><TEXT value='i' width='10' height='10'/>"
                         "<PARAM id='$item_id$.p' max='10'/></COLLECTION><MY_WIDGET/></ROW>"))
            << ::testing::PrintToString(Messages());
        CAppObjectsDictionary* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        Runtime::IDynamicObject* found = objects->FindObject("O");
        ASSERT_NE(found, nullptr);
        auto* collection = static_cast<DataModel::ICollection*>(
            found->GetMember(Runtime::GetInterfaceGUID<DataModel::ICollection>()));
        ASSERT_NE(collection, nullptr);
        // Compared with the model's own answer, so one check serves both starting counts.
        EXPECT_EQ(factory.followed.held, objects->FindObject("O[1].p"));
        for (int round = 0; round < 20; ++round)
        {
            // When the skin was loaded with a count of 1, the first round changes nothing here and
            // held is still null from the load.
            collection->SetCount(1);
            EXPECT_EQ(factory.followed.held, nullptr) << round;
            collection->SetCount(2);
            ASSERT_NE(factory.followed.held, nullptr) << round;
            // Looked up anew in each round, because the item's object may be a different one each
            // time it is rebuilt.
            EXPECT_EQ(factory.followed.held, objects->FindObject("O[1].p")) << round;
        }
        // One link at the load plus one for each of the 20 rounds. Taking the item away must not
        // link again, and the load counts even when the item was not there yet.
        EXPECT_EQ(factory.followed.connects, 21);
        // The hosting widget is there for a link alone, the ones made again too.
        EXPECT_EQ(objects->Find("orrinUI.current_widget"), nullptr);
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(Boxes().empty());
        widget->UnloadSkin();
    }
}

} // namespace
} // namespace Orrin::AppEngine
