// POPUP_MENU, MENU_ITEM, MENU_SEPARATOR and FILE_SELECT_MENU loaded from
// skins: the nesting rules and their messages, the entries made at link
// time, check marks following parameters, the menus shown by "<id>.Popup"
// with the person's choice queued, and the file menus' folders, fixed
// entries and published objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datamodel/objects/action.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/widget_open_list.h"
#include "platform/objc/stand_in.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/skin/model_elements_test_support.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::MenuItemRecord;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;
using Testing::Contains;

class CFunctionCommand : public Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function) : m_function(std::move(function)) {}
    // The function must hold something callable, since calling an empty std::function throws
    // std::bad_function_call.
    void Execute() override { m_function(); }

private:
    std::function<void()> m_function;
};

// The titles of a menu's entries, a separator as "-", a sub-menu's title
// followed by its entries in brackets.
std::string Describe(const std::vector<MenuItemRecord>& items)
{
    // Recursion gives the nesting: an entry "More" holding Back, a separator and plain, followed
    // by Go, becomes "More[Back,-,plain],Go". The comma goes in before an entry once there is
    // text, so none leads or trails.
    std::string text;
    for (const MenuItemRecord& item : items) {
        if (!text.empty())
            text += ",";
        text += item.separator ? "-" : item.title;
        if (!item.submenu.empty())
            text += "[" + Describe(item.submenu) + "]";
    }
    return text;
}

// Load serves skins that must link without errors; LoadKeepingErrors serves skins whose menus are
// to be shown in spite of them. Both replace skin.xml and the loaded skin, so one test can load
// several times in a loop.
class MenuElementTest : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 200, 200));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
        // An entry with an action_id and no entries of its own takes its title from the action, so
        // these names are what the expected menu texts and the queued choices refer to, even where
        // the skin gives the entry another name.
        go.GetWritableInfo().SetName("Go");
        back.GetWritableInfo().SetName("Back");
    }
    void TearDown() override
    {
        // The model points to go and back without owning them. They are members of this class, and
        // the base's members outlive them, so the widget has to be destroyed here, while both
        // actions still exist and before its window closes.
        widget.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        SkinWidgetTest::TearDown();
    }
    // The model holds the actions "go" and "back" (not owned) when the skin
    // links.
    bool Load(const std::string& body)
    {
        // The unload comes before the actions are added, as the same two ids are added on every
        // load. They have to be in the model before parsing starts, or the entries naming them
        // would not link.
        widget->UnloadSkin();
        ISkinModel& model = Model();
        model.AddAction("go", static_cast<DataModel::Objects::IConstActionWrapper*>(&go), nullptr, 0);
        model.AddAction("back", static_cast<DataModel::Objects::IConstActionWrapper*>(&back), nullptr, 0);
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    // A load with errors keeps its skin and messages: the factory's passes
    // alone, then the deferred openings. False when the load failed.
    bool LoadKeepingErrors(const std::string& body)
    {
        widget->UnloadSkin();
        // Cleared so that errors left by an earlier load do not make this one count as failed.
        widget->GetLog().Clear();
        ISkinModel& model = Model();
        model.AddAction("go", static_cast<DataModel::Objects::IConstActionWrapper*>(&go), nullptr, 0);
        model.AddAction("back", static_cast<DataModel::Objects::IConstActionWrapper*>(&back), nullptr, 0);
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        // Finishing the passes is not enough for true: a refused element or a failed link leaves
        // an error message, and that alone makes the result false.
        const bool loaded = FactoryLoad(path) && widget->GetLog().GetCountOfType(Core::IMessageLog::kError) == 0;
        CWidgetOpenList& openList = widget->GetSkinData().GetOpenList();
        // Done whatever the result was, because the tests go on to show the menus of a skin that
        // loaded with errors.
        openList.SetEnabled(true);
        openList.OpenAll();
        // As the widget's own loads end.
        widget->GetParser().Reset();
        widget->GetFactory().ResetContexts();
        return loaded;
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    DataModel::Objects::IConstAction* Action(const char* id)
    {
        // Null when no object of this type has the id, which the tests use to prove that something
        // was not published.
        return FindTypedObject<DataModel::Objects::IConstAction>(*Model().GetAllObjects(), id, false);
    }
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Runs the action that shows a menu, the person dismissing it; the
    // entries the menu offered.
    std::vector<MenuItemRecord> Show(const char* popupId)
    {
        // Has to be queued before the popup action runs, since tracking starts and ends inside
        // Execute.
        StandIn::Cocoa::QueueMenuDismissal();
        return ShowChoosing(popupId);
    }
    // The same with a choice queued already.
    std::vector<MenuItemRecord> ShowChoosing(const char* popupId)
    {
        DataModel::Objects::IConstAction* popup = Action(popupId);
        // An ASSERT cannot be used in a function that returns a value, so a missing action is
        // reported here and the caller gets an empty list.
        EXPECT_NE(popup, nullptr) << popupId;
        if (popup == nullptr)
            return {};
        // The record of tracked menus grows over the whole run. Comparing its size before and
        // after proves that exactly one menu was shown, and that its last element is this one and
        // not a menu from an earlier call.
        const size_t before = StandIn::Cocoa::GetTrackedMenus().size();
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(50, 50));
        popup->Execute();
        const auto tracked = StandIn::Cocoa::GetTrackedMenus();
        EXPECT_EQ(tracked.size(), before + 1);
        return tracked.size() == before + 1 ? tracked.back() : std::vector<MenuItemRecord>{};
    }

    id window = nil;
    int goRuns = 0;
    int backRuns = 0;
    // Starts at -1 so that an action that never ran differs from one that ran with no capture
    // open.
    int capturesDuringGo = -1;
    // Reads the capture count while the command runs, the one moment at which the menu's own
    // gesture can be seen; after Execute it has closed again.
    DataModel::Objects::CAction go{new CFunctionCommand([this] {
        ++goRuns;
        capturesDuringGo = widget->GetSkinData().GetCaptureCount();
    })};
    DataModel::Objects::CAction back{new CFunctionCommand([this] { ++backRuns; })};
};

// Refers to "m.Popup" so that it is published.
constexpr const char* kShowM = "<INVISIBLE_ACTION_BUTTON action_id='m.Popup' width='20' height='20'/>";

TEST_F(MenuElementTest, APopupMenuInsideAnotherIsRefusedAndTheOuterOneStaysOpen)
{
    // The end tag of the refused menu n must not close m. If it did, the entries b, separator and
    // c would be refused as outside a menu, which the last check rules out.
    EXPECT_FALSE(LoadKeepingErrors(std::string(kShowM) +
                      "<POPUP_MENU id='m' name='Show menu'><MENU_ITEM name='a'/>"
                      "<POPUP_MENU id='n'><MENU_ITEM name='inner'/></POPUP_MENU>"
                      "<MENU_ITEM name='b' action_id='go'/><MENU_SEPARATOR/><MENU_ITEM name='c'/></POPUP_MENU>"
                      "<POPUP_MENU id='m2'/><INVISIBLE_ACTION_BUTTON action_id='n.Popup'/>"));
    const auto messages = Messages();
    // Exactly one message also proves that m was closed by its own end tag: had it stayed open, m2
    // would have been refused too and the count would be 2.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Cannot instantiate a popup menu within another"), 1);
    EXPECT_EQ(Action("n.Popup"), nullptr);
    ASSERT_NE(Action("m.Popup"), nullptr);
    // The name attribute of a popup menu becomes the name of its published action.
    EXPECT_STREQ(Action("m.Popup")->GetInfo().GetName(), "Show menu");
    // The entries after the refused menu, and those inside it, still go
    // into the outer one; the second menu at top level opens normally.
    EXPECT_EQ(Describe(Show("m.Popup")), "a,inner,Go,-,c");
    EXPECT_FALSE(Contains(messages, "Cannot instantiate a menu item outside of a menu"));
}

TEST_F(MenuElementTest, AnItemOutsideAnyMenuIsRefusedAndItsEndPopsNothing)
{
    EXPECT_FALSE(LoadKeepingErrors(std::string(kShowM) +
                      "<MENU_ITEM name='x'><MENU_ITEM name='y'/><MENU_SEPARATOR/></MENU_ITEM>"
                      "<POPUP_MENU id='m'><MENU_ITEM name='Sub'><MENU_ITEM name='one'/></MENU_ITEM>"
                      "<MENU_ITEM name='two'/></POPUP_MENU>"));
    const auto messages = Messages();
    // The three are x, y and the separator. Refusing x does not make y acceptable, and a fourth
    // message would mean that an end tag of a refused item had upset the menu that follows.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Cannot instantiate a menu item outside of a menu"), 3);
    // The end tag of Sub returns to m and does not close it, so two lands beside Sub.
    EXPECT_EQ(Describe(Show("m.Popup")), "Sub[one],two");
}

TEST_F(MenuElementTest, AnItemHoldingItemsIsASubMenuAndAChoiceRunsTheChosenAction)
{
    // The outer entry has both an action and entries of its own. It keeps its name "More" where a
    // plain entry would take the title "Go", and choosing something inside it does not run go.
    ASSERT_TRUE(Load(std::string(kShowM) +
                     "<POPUP_MENU id='m'><MENU_ITEM name='More' action_id='go'>"
                     "<MENU_ITEM action_id='back'/><MENU_SEPARATOR/><MENU_ITEM name='plain'/></MENU_ITEM>"
                     "<MENU_ITEM action_id='go'/></POPUP_MENU>"))
        << ::testing::PrintToString(Messages());
    // A choice is a path of titles from the top menu down, written as they are shown and not as
    // ids.
    StandIn::Cocoa::QueueMenuChoice({"More", "Back"});
    const auto items = ShowChoosing("m.Popup");
    EXPECT_EQ(Describe(items), "More[Back,-,plain],Go");
    EXPECT_EQ(backRuns, 1);
    EXPECT_EQ(goRuns, 0);

    // The menu's gesture is open while it shows: it counts for the skin.
    StandIn::Cocoa::QueueMenuChoice({"Go"});
    ShowChoosing("m.Popup");
    EXPECT_EQ(goRuns, 1);
    // One capture while the action runs and none afterwards: the choice is carried out before the
    // gesture is closed, and the gesture does not leak.
    EXPECT_EQ(capturesDuringGo, 1);
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
}

TEST_F(MenuElementTest, APlainChoiceRaisesItemSelected)
{
    // The trigger runs back whenever m raises item_selected, so backRuns counts those events here.
    ASSERT_TRUE(Load(std::string(kShowM) +
                     "<ACTION_TRIGGER action_id='back' event_id='m.item_selected'/>"
                     "<POPUP_MENU id='m'><MENU_ITEM name='plain'/><MENU_ITEM action_id='go'/></POPUP_MENU>"))
        << ::testing::PrintToString(Messages());
    StandIn::Cocoa::QueueMenuChoice({"plain"});
    ShowChoosing("m.Popup");
    EXPECT_EQ(backRuns, 1);
    EXPECT_EQ(goRuns, 0);
    StandIn::Cocoa::QueueMenuChoice({"Go"});
    ShowChoosing("m.Popup");
    EXPECT_EQ(goRuns, 1);
    // A dismissal chooses nothing.
    Show("m.Popup");
    // Traced: plain raises the event once, Go raises it a second time besides running its own
    // action, and the dismissal adds nothing, which makes 2.
    EXPECT_EQ(backRuns, 2);
}

TEST_F(MenuElementTest, AnEntryWhoseActionIsMissingSaysSoAndFailsItsLink)
{
    // The message depends on why the lookup failed. With an empty model string no object has the
    // id x; with the PARAM one does, but it is not an action.
    const struct
    {
        const char* model;
        const char* message;
    } cases[] = {
        {"", "x: Unknown identifier (object does not exist)."},
        {"<PARAM id='x'/>", "x: Unknown action identifier (wrong object type)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(LoadKeepingErrors(std::string(kShowM) + c.model +
                          "<POPUP_MENU id='m'><MENU_ITEM name='named' action_id='x'/><MENU_ITEM name='ok'/>"
                          "</POPUP_MENU>"));
        EXPECT_TRUE(Contains(Messages(), c.message)) << ::testing::PrintToString(Messages());
        // The placeholder title replaces even the name given in the skin, and the failed entry
        // keeps its place, so the entries after it do not move up.
        EXPECT_EQ(Describe(Show("m.Popup")), "Action Not Found,ok");
        Boxes();
    }
}

TEST_F(MenuElementTest, AMenuWithoutIdPublishesNothingButLinksItsItems)
{
    EXPECT_FALSE(LoadKeepingErrors("<POPUP_MENU name='quiet'><MENU_ITEM action_id='missing'/></POPUP_MENU>"));
    // The item is linked although nothing can show its menu, which the error about its action
    // proves.
    EXPECT_TRUE(Contains(Messages(), "missing: Unknown identifier (object does not exist)."));
    // A missing id must not be treated as an empty prefix, which would publish an action called
    // ".Popup".
    EXPECT_EQ(Action(".Popup"), nullptr);
}

TEST_F(MenuElementTest, TheCheckMarkFollowsTheParameter)
{
    // f = a / a: NaN while a is 0.
    ASSERT_TRUE(Load(std::string(kShowM) +
                     "<PARAM id='half' min='0' max='1' default='0.5'/><PARAM id='zero' min='0' max='1'/>"
                     "<PARAM id='a' min='0' max='1'/><FORMULA_PARAM id='f' formula='a/a'/>"
                     "<POPUP_MENU id='m'><MENU_ITEM name='half' checked_param_id='half'/>"
                     "<MENU_ITEM name='zero' checked_param_id='zero'/><MENU_ITEM name='nan' checked_param_id='f'/>"
                     "<MENU_ITEM name='sub'><MENU_ITEM name='in' checked_param_id='zero'/></MENU_ITEM>"
                     "</POPUP_MENU>"))
        << ::testing::PrintToString(Messages());
    // Gives the states of the four top entries, then that of the entry inside sub. The skin is not
    // loaded again between calls, so a changed state comes from the parameter alone.
    auto states = [this] {
        std::vector<NSInteger> result;
        const auto items = Show("m.Popup");
        for (const MenuItemRecord& item : items)
            result.push_back(item.state);
        // With an unexpected menu the list stays shorter and the comparison fails, where indexing
        // without this test would read past the end.
        if (items.size() == 4 && !items[3].submenu.empty())
            result.push_back(items[3].submenu[0].state);
        return result;
    };
    // The order is half, zero, nan, sub, in. The value 0.5 already counts as checked, while 0 and
    // NaN do not.
    EXPECT_EQ(states(), (std::vector<NSInteger>{1, 0, 0, 0, 0}));
    Param("half")->SetValue(0.0);
    Param("zero")->SetValue(1.0);
    Param("a")->SetValue(1.0);
    // With a at 1 the formula gives 1/1 = 1, so the third entry is checked. The entry sub names no
    // parameter and stays at 0 although the entry inside it is now checked.
    EXPECT_EQ(states(), (std::vector<NSInteger>{0, 1, 1, 0, 1}));
    Param("a")->SetValue(0.0);
    // Back to 0/0: a mark that was set is taken away again when the value turns into NaN.
    EXPECT_EQ(states(), (std::vector<NSInteger>{0, 1, 0, 0, 1}));
}

TEST_F(MenuElementTest, AnUnknownCheckedParameterLeavesTheEntryAndFailsTheLink)
{
    EXPECT_FALSE(LoadKeepingErrors(std::string(kShowM) +
                      "<POPUP_MENU id='m'><MENU_ITEM name='e' checked_param_id='nowhere'/></POPUP_MENU>"));
    EXPECT_TRUE(Contains(Messages(), "nowhere: Unknown identifier (object does not exist)."));
    const auto items = Show("m.Popup");
    ASSERT_EQ(items.size(), 1u);
    // Unlike a missing action, a missing parameter leaves the title alone; the entry is just shown
    // unchecked.
    EXPECT_EQ(items[0].title, "e");
    EXPECT_EQ(items[0].state, 0);
}

// File menus over a folder of three files.
class FileMenuElementTest : public MenuElementTest
{
protected:
    void SetUp() override
    {
        MenuElementTest::SetUp();
        folder.MakeDirectory("presets");
        // Written out of order to show that the menu sorts them, with one file whose extension the
        // filter leaves out. Titles drop the extension, so the menus read a,b,c.
        for (const char* name : {"b.txt", "a.txt", "c.txt", "skip.dat"})
            Write(std::string("presets/") + name, "x");
    }
    // The attributes shared by the file menus below; a skin built with them takes its entries from
    // this test's own folder.
    std::string Directories() const { return "directories='" + (folder / "presets") + "' file_types='*.txt'"; }
};

TEST_F(FileMenuElementTest, InsideAMenuTheFilesAreATitledSubMenuOutsideOneAMenuOfTheirOwn)
{
    ASSERT_TRUE(Load(std::string(kShowM) + "<INVISIBLE_ACTION_BUTTON action_id='f.Popup'/>" +
                     "<PARAM id='on' min='0' max='1' default='1'/>"
                     "<POPUP_MENU id='m'><MENU_ITEM name='first'/><FILE_SELECT_MENU name='Presets' "
                     "checked_param_id='on' " + Directories() +
                     "/></POPUP_MENU><FILE_SELECT_MENU id='f' name='Files' " + Directories() + "/>"))
        << [this] {
               // Evaluated when the assertion fails and not otherwise; the text of the first
               // message box then explains the failed load.
               const auto boxes = Boxes();
               return boxes.empty() ? std::string() : boxes[0].text;
           }();
    const auto items = Show("m.Popup");
    // Inside m the name becomes the title of the sub-menu. At top level there is no such entry,
    // and the same attribute names the f.Popup action instead.
    EXPECT_EQ(Describe(items), "first,Presets[a,b,c]");
    // The sub-menu's entry shows the parameter as its check mark.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].state, 1);
    EXPECT_STREQ(Action("f.Popup")->GetInfo().GetName(), "Files");
    EXPECT_EQ(Describe(Show("f.Popup")), "a,b,c");
    // Unloading tears the sub-menu and its builder down in either order.
    widget->UnloadSkin();
}

TEST_F(FileMenuElementTest, FixedEntriesComeAfterTheFilesUnlessShownBefore)
{
    // Of the values tried, the word true moves the fixed entries to the front, while 1 leaves them
    // behind the files. Both groups keep their inner order either way.
    const struct
    {
        const char* attribute;
        const char* entries;
    } cases[] = {
        {"", "a,b,c,fixed,-,More[deep]"},
        {"show_subitems_before='true'", "fixed,-,More[deep],a,b,c"},
        {"show_subitems_before='1'", "a,b,c,fixed,-,More[deep]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        ASSERT_TRUE(Load("<INVISIBLE_ACTION_BUTTON action_id='f.Popup'/><FILE_SELECT_MENU id='f' " + Directories() +
                         " " + c.attribute +
                         "><MENU_ITEM name='fixed'/><MENU_SEPARATOR/><MENU_ITEM name='More'><MENU_ITEM name='deep'/>"
                         "</MENU_ITEM></FILE_SELECT_MENU>"))
            << ::testing::PrintToString(Messages());
        EXPECT_EQ(Describe(Show("f.Popup")), c.entries);
    }
}

TEST_F(FileMenuElementTest, WithoutScanOnLoadOnlyTheFixedEntriesShowUntilRefresh)
{
    ASSERT_TRUE(Load(std::string(kShowM) + "<INVISIBLE_ACTION_BUTTON action_id='f.Refresh'/>" +
                     "<POPUP_MENU id='m'><FILE_SELECT_MENU id='f' name='Presets' scan_on_load='0' " + Directories() +
                     "><MENU_ITEM action_id='go'/></FILE_SELECT_MENU></POPUP_MENU>"))
        << ::testing::PrintToString(Messages());
    // The files are absent until a scan, but the sub-menu is there because it has a fixed entry.
    EXPECT_EQ(Describe(Show("m.Popup")), "Presets[Go]");
    ASSERT_NE(Action("f.Refresh"), nullptr);
    EXPECT_STREQ(Action("f.Refresh")->GetInfo().GetName(), "Refresh");
    // Refresh adds the files in front of the fixed entry, and m shows them without being loaded
    // again.
    Action("f.Refresh")->Execute();
    EXPECT_EQ(Describe(Show("m.Popup")), "Presets[a,b,c,Go]");
    // A fixed entry inside a file menu still runs its action.
    StandIn::Cocoa::QueueMenuChoice({"Presets", "Go"});
    ShowChoosing("m.Popup");
    EXPECT_EQ(goRuns, 1);
}

TEST_F(FileMenuElementTest, TheSelectedFileIndexFollowsTheChoiceAndTheFileCount)
{
    // The link copies the menu's selection into index, whose range from -1 to 10 leaves room for
    // every value used here.
    ASSERT_TRUE(Load("<INVISIBLE_ACTION_BUTTON action_id='f.Popup'/><INVISIBLE_ACTION_BUTTON action_id='f.Refresh'/>"
                     "<STRING id='path'/><PARAM id='index' min='-1' max='10' default='-1'/>"
                     "<PARAM_LINK from='f.selected_file_index' to='index'/>"
                     "<FILE_SELECT_MENU id='f' file_path_string_id='path' " +
                     Directories() + "/>"))
        << ::testing::PrintToString(Messages());
    DataModel::ICaptureParam* selection = Param("f.selected_file_index");
    ASSERT_NE(selection, nullptr);
    EXPECT_STREQ(selection->GetInfo().GetName(), "Selection");
    // No file is selected at first, which is -1. With the three files a, b and c the indices run
    // from 0 to 2, hence the maximum.
    EXPECT_EQ(selection->GetValue(), -1.0);
    EXPECT_EQ(selection->GetInfo().GetMin(), -1.0);
    EXPECT_EQ(selection->GetInfo().GetMax(), 2.0);

    StandIn::Cocoa::QueueMenuChoice({"b"});
    ShowChoosing("f.Popup");
    EXPECT_EQ(selection->GetValue(), 1.0);
    EXPECT_EQ(Param("index")->GetValue(), 1.0);

    // One more file: the maximum follows at the next rebuild, and the
    // selection stays on its file.
    Write("presets/0.txt", "x");
    Action("f.Refresh")->Execute();
    EXPECT_EQ(selection->GetInfo().GetMax(), 3.0);
    // The new file sorts first, giving 0, a, b, c. The file b moves from index 1 to 2, so an index
    // kept as a bare number would now point at a.
    EXPECT_EQ(selection->GetValue(), 2.0);
}

TEST_F(FileMenuElementTest, AFileMenuInsideAMenuOfAPassThatFailsBeforeLinkingLeavesNothing)
{
    widget->UnloadSkin();
    // Pending work is run first so that menus still waiting to be released are not counted in the
    // baseline.
    StandIn::Cocoa::RunUntilIdle();
    const long menus = StandIn::ObjC::GetInstanceCount(objc_getClass("NSMenu"));
    // The declaration pass reads a sound skin; the full pass then meets an
    // XML error after the file menu and stops before the link step. The
    // sub-menu that no menu took belongs to its entry, which deletes it.
    const std::string menu = "<POPUP_MENU id='m'><FILE_SELECT_MENU name='Presets' " + Directories() + "/></POPUP_MENU>";
    const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + menu + "</SKIN>");
    ASSERT_NE(widget->PreParseSkinFile(path.c_str()), nullptr);
    // Overwrites the file at the same path, so the pass that follows reads the broken text
    // although the declarations came from the sound one.
    Write("skin.xml", "<SKIN width='200' height='200'>" + menu + "<TEXT</SKIN>");
    EXPECT_FALSE(FactoryLoad(path));
    EXPECT_TRUE(Contains(Messages(), "Fatal error: skin loading failed")) << ::testing::PrintToString(Messages());
    // Proves that the failed pass did create menus; without this the final comparison could hold
    // simply because nothing had been made.
    EXPECT_GT(StandIn::ObjC::GetInstanceCount(objc_getClass("NSMenu")), menus);
    // The test calls the factory's passes directly, so it also has to do the resets itself before
    // unloading, as LoadKeepingErrors does.
    widget->GetParser().Reset();
    widget->GetFactory().ResetContexts();
    widget->UnloadSkin();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(objc_getClass("NSMenu")), menus);
}

// The handler alone: what each start leaves for its end tag.
class MenuStackTest : public ::testing::Test
{
protected:
    // Declared first because the parser, the data and the handler are given its address. Members
    // are destroyed in reverse order, so the handler goes before the objects it points to.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

TEST_F(MenuStackTest, OnlyAcceptedElementsLeaveAnEntryForTheirEndTags)
{
    using Testing::Attributes;
    // Later depths are compared with this value, so the test does not depend on what a new
    // handler's stack holds.
    const size_t depth = handler.GetStackDepth();
    EXPECT_FALSE(handler.StartMenuItem(Attributes({{"name", "x"}})));
    // The end of a refused item still succeeds; returning false would turn a refused element into
    // a failure at its end tag.
    EXPECT_TRUE(handler.EndMenuItem());
    EXPECT_FALSE(handler.StartMenuSeparator(Attributes({})));
    EXPECT_EQ(handler.GetStackDepth(), depth);

    ASSERT_TRUE(handler.StartPopupMenu(Attributes({})));
    EXPECT_FALSE(handler.StartPopupMenu(Attributes({})));
    // This ends the refused menu, not the outer one, which is why the next item is accepted.
    EXPECT_TRUE(handler.EndPopupMenu());
    // The outer menu is still open.
    EXPECT_TRUE(handler.StartMenuItem(Attributes({{"name", "after"}})));
    EXPECT_TRUE(handler.StartFileSelectMenu(Attributes({{"name", "files"}})));
    EXPECT_TRUE(handler.StartMenuSeparator(Attributes({})));
    // The popup, the item and the file menu are open here, and the depth is two above the start.
    // The separator leaves nothing behind: it gets no end call below, yet the depth returns to its
    // old value.
    EXPECT_EQ(handler.GetStackDepth(), depth + 2);
    // The first call closes the file menu, which shares its end handling with menu items, and the
    // second closes the item around it.
    EXPECT_TRUE(handler.EndMenuItem());
    EXPECT_TRUE(handler.EndMenuItem());
    EXPECT_TRUE(handler.EndPopupMenu());
    EXPECT_EQ(handler.GetStackDepth(), depth);
    EXPECT_FALSE(handler.StartMenuItem(Attributes({{"name", "late"}})));
    const auto texts = Testing::Texts(log);
    // The three are x, the separator before any menu, and late, which comes after the menu was
    // closed. The refused popup menu has a message of its own and is not counted here.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Cannot instantiate a menu item outside of a menu"), 3);
}

} // namespace
} // namespace Orrin::AppEngine
