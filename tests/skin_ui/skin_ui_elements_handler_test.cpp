// The elements handler on its own: the container levels, the shared end
// handlers, the published sub-object names, the element tables and the GUI
// action types.
#include "skin_ui/skin_ui_elements_handler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/files/mem_message_log.h"
#include "datamodel/objects/custom_action_factory.h"
#include "gui/layout/group_layout_cell.h"
#include "skin/built_in_gui_action_creators.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"

namespace Orrin::AppEngine {
namespace {

// Stand-ins the levels only compare, never use.
template <typename T>
T* Fake(uintptr_t n)
{
    // Multiplying by 16 keeps the addresses aligned and distinct: n = 3 gives address 48. Count
    // from 1, because n = 0 would give a null pointer, which the levels treat as having no parent.
    return reinterpret_cast<T*>(n * 16);
}

class SkinUIElementsHandlerTest : public ::testing::Test
{
protected:
    // Declaration order matters here: the parser and the data take the log's address, and the
    // handler takes the addresses of all three. Members are destroyed in reverse, so the handler
    // goes first.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

// Pushes a parent (n1, l1, parentTip), then a child, and pops only the child. What the getters
// return afterwards is the parent's own state as the pop has updated it.
TEST_F(SkinUIElementsHandlerTest, PoppingAContainerPlacesTheParentsNextWidgetsAfterTheChilds)
{
    GUI::IWidget* const n1 = Fake<GUI::IWidget>(1);
    GUI::IWidget* const n2 = Fake<GUI::IWidget>(2);
    GUI::IWidget* const w = Fake<GUI::IWidget>(3);
    GUI::ILightWidget* const l1 = Fake<GUI::ILightWidget>(4);
    GUI::ILightWidget* const l2 = Fake<GUI::ILightWidget>(5);
    GUI::Widgets::CTooltipBase* const tip = Fake<GUI::Widgets::CTooltipBase>(6);
    GUI::Widgets::CTooltipBase* const parentTip = Fake<GUI::Widgets::CTooltipBase>(7);
    const struct
    {
        const char* what;
        CContainerLevel child;
        CInsertionLevel childInsertion;
        // Row one: the child's native parent n2 differs from n1, so n2 itself becomes the parent's
        // last native widget. Row two: both share n1, so the child's last native widget w is
        // carried over instead. A light parent other than l1 becomes the last light widget in
        // both.
        CInsertionLevel expected;
        // A tooltip set by the child passes to the parent when both share a native parent (row
        // two). A null one leaves parentTip alone, and so does a child without a native parent,
        // even though the last row gives it one.
        GUI::Widgets::CTooltipBase* expectedTip;
    } cases[] = {
        {"a new native and light parent", {nullptr, n2, l2, nullptr}, {}, {n2, l2}, parentTip},
        {"same native: its last native widget", {nullptr, n1, l2, tip}, {w, nullptr}, {w, l2}, tip},
        {"same native, none placed: unchanged", {nullptr, n1, l1, nullptr}, {}, {nullptr, nullptr}, parentTip},
        {"no native parent: unchanged", {nullptr, nullptr, l2, tip}, {w, nullptr}, {nullptr, nullptr}, parentTip},
    };
    for (const auto& c : cases) {
        // The parent pushed below is still on the stack at the end of a round, so each row has to
        // start again from the roots.
        handler.ResetContexts();
        handler.PushContainer({nullptr, n1, l1, parentTip}, {});
        handler.PushContainer(c.child, c.childInsertion);
        handler.PopContainer();
        EXPECT_EQ(handler.GetInsertionLevel().lastNativeWidget, c.expected.lastNativeWidget) << c.what;
        EXPECT_EQ(handler.GetInsertionLevel().lastLightWidget, c.expected.lastLightWidget) << c.what;
        EXPECT_EQ(handler.GetContainerLevel().tooltip, c.expectedTip) << c.what;
    }

    // Nothing to pop, or only the child's insertion level: the roots stay.
    handler.ResetContexts();
    // Popping an empty stack has to be harmless, as the depth of 0 checked at the end confirms.
    handler.PopContainer();
    // With a single container there is no pushed parent to update, so neither n2 nor w reaches the
    // root insertion level.
    handler.PushContainer({nullptr, n2, l2, nullptr}, {w, l2});
    handler.PopContainer();
    EXPECT_EQ(handler.GetInsertionLevel().lastNativeWidget, nullptr);
    EXPECT_EQ(handler.GetContainerLevel().nativeParent, nullptr);
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

// Runs the end handlers against the same four pushes to show which levels each one takes off.
// GetStackDepth returning to 0 proves that nothing was left behind.
TEST_F(SkinUIElementsHandlerTest, SharedEndHandlersPopWhatTheirElementsPushed)
{
    Layout::CGroupLayoutCell cell(0, 0, 0, 0, 0, 0);
    // The font pushed below is the root's own, so the size mode 2 is what tells the pushed font
    // level from the root one.
    const Graphics::CSharedFont& rootFont = handler.GetFont();
    const auto pushAll = [&] {
        handler.PushLayoutParent(&cell);
        handler.PushFont(rootFont, 2);
        handler.PushFontEscapement(90.0);
        handler.PushTextColor(0x123456);
    };
    pushAll();
    EXPECT_EQ(handler.GetFontSizeMode(), 2);
    // A table row pushes no layout parent, so its end leaves the cell.
    EXPECT_TRUE(handler.EndTableRow());
    // The row's end has removed the font, escapement and colour levels but not the layout parent,
    // which belongs to the enclosing cell.
    EXPECT_EQ(handler.GetLayoutParent(), &cell);
    EXPECT_EQ(handler.GetFontSizeMode(), handler.GetRootContext().fontSizeMode);
    EXPECT_DOUBLE_EQ(handler.GetFontEscapement(), 0.0);
    // The cell's end removes the remaining layout parent. The other levels are already gone by
    // now, and ending them again does no harm.
    EXPECT_TRUE(handler.EndGroupCell());
    EXPECT_EQ(handler.GetLayoutParent(), nullptr);
    EXPECT_EQ(handler.GetStackDepth(), 0u);

    pushAll();
    // A widget element also owns a container level, so its end handler must remove five pushes
    // here, not four.
    handler.PushContainer({}, {});
    EXPECT_TRUE(handler.EndWidgetElement());
    EXPECT_EQ(handler.GetStackDepth(), 0u);
    // Ends with nothing pushed change nothing.
    EXPECT_TRUE(handler.EndTable());
    EXPECT_TRUE(handler.EndWidgetElement());
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

TEST_F(SkinUIElementsHandlerTest, ASubObjectHasANameOnlyWhenItsElementHasAnIdAndTheSkinRefersToIt)
{
    // The patterns must be in the model before any name is asked for. One is an exact name, the
    // other a wildcard that covers whatever property follows "knob.".
    data.GetSkinModel().GetRequiredObjects()->AddPattern("cell.width");
    data.GetSkinModel().GetRequiredObjects()->AddPattern("knob.*");
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* property;
        // An empty string means that the object is not to be published. "cell" with "width" gives
        // "cell.width", while "height" matches no pattern, and a missing or empty id gives no name
        // at all.
        const char* name;
    } cases[] = {
        {{{"id", "cell"}}, "width", "cell.width"},
        {{{"id", "cell"}}, "height", ""},
        {{{"id", "knob"}}, "enabled", "knob.enabled"},
        {{{"id", ""}}, "width", ""},
        {{}, "width", ""},
    };
    for (const auto& c : cases) {
        Containers::CNamedAttributes attributes;
        for (const auto& [key, value] : c.attributes)
            attributes.SetValue(key, value);
        EXPECT_STREQ(handler.GetSubObjectName(attributes, c.property).GetString(), c.name) << c.property;
    }
}

TEST_F(SkinUIElementsHandlerTest, EveryElementHasOneRowAndEveryDeclarationOneHandler)
{
    std::set<std::string> names;
    // insert().second is false for a name already in the set, so a duplicated row fails here and
    // prints its name.
    for (int i = 0; i < CSkinUIElementsHandler::kElementRowCount; ++i)
        EXPECT_TRUE(names.insert(CSkinUIElementsHandler::kElementRows[i].name).second)
            << CSkinUIElementsHandler::kElementRows[i].name;
    // The count and the two end rows pin the table's size and ends. Adding an element means
    // changing the count, and the last index 65 with it.
    EXPECT_EQ(CSkinUIElementsHandler::kElementRowCount, 66);
    EXPECT_STREQ(CSkinUIElementsHandler::kElementRows[0].name, "LOAD_FONT");
    EXPECT_STREQ(CSkinUIElementsHandler::kElementRows[65].name, "SYSTEM_ACTION_BUTTON");

    std::set<std::string> declared;
    // A declaration row can serve several elements; its name list ends with a null pointer.
    for (int i = 0; i < CSkinUIElementsHandler::kDeclarationRowCount; ++i)
        for (const char* const* name = CSkinUIElementsHandler::kDeclarationRows[i].names; *name; ++name) {
            EXPECT_TRUE(declared.insert(*name).second) << *name;
            // A declared name must also be an element row, otherwise its handler could never be
            // reached through the element table.
            EXPECT_EQ(names.count(*name), 1u) << *name;
        }
    // Elements without a declaration: layout, fonts, menus and collections.
    for (const char* silent : {"LOAD_FONT", "COLUMN", "ROW", "CELL", "LAYER_STACK", "TABLE", "TABLE_ROW",
                               "POPUP_MENU", "MENU_SEPARATOR", "COLLECTION", "FOREACH"})
        EXPECT_EQ(declared.count(silent), 0u) << silent;
}

// Creators are plain function pointers and cannot carry state, so they record their calls in this
// global. The test clears it before use.
std::vector<std::string> g_created;

// The test only looks at whether a factory is registered under a type, so CreateAction can return
// null.
class CFakeGUIActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CFakeGUIActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes&) override { return nullptr; }
};

// The template argument gives each creator a function of its own, and N is the mark it leaves in
// g_created.
template <int N>
ICustomActionFactory* CreateFake()
{
    g_created.push_back(std::to_string(N));
    return new CFakeGUIActionFactory;
}

TEST(BuiltInGUIActionTypes, OnlyTypesWithACreatorAreRegisteredInTheirOrder)
{
    g_created.clear();
    // A type outside the built-in list and a null type are both refused with false.
    EXPECT_FALSE(SetBuiltInGUIActionCreator("Sequence", &CreateFake<0>));
    EXPECT_FALSE(SetBuiltInGUIActionCreator(nullptr, &CreateFake<0>));
    // The creators are global to the process. They are saved in list order and cleared, so that
    // only the two set below can produce factories, and are put back by index at the end.
    std::vector<BuiltInGUIActionCreator> previous;
    for (const char* type : kBuiltInGUIActionTypes) {
        previous.push_back(GetBuiltInGUIActionCreator(type));
        SetBuiltInGUIActionCreator(type, nullptr);
    }
    // SaveObject is set first but carries the mark 2. The expected order "1", "2" therefore shows
    // that the handler walks the type list, not the order in which creators were set.
    ASSERT_TRUE(SetBuiltInGUIActionCreator("SaveObject", &CreateFake<2>));
    ASSERT_TRUE(SetBuiltInGUIActionCreator("DisplayColorDialog", &CreateFake<1>));
    {
        // The inner scope destroys the handler and its factories before the saved creators are
        // restored.
        CoreUtilities::CMemMessageLog log;
        CSkinParser parser(&log);
        CGUISkinData data(nullptr, nullptr, nullptr, nullptr, &log);
        CSkinUIElementsHandler handler(&log, &parser, &data, nullptr, nullptr);
        EXPECT_EQ(g_created, (std::vector<std::string>{"1", "2"}));
        const CSkinModelFactory& factory = handler.GetModelFactory();
        EXPECT_NE(factory.GetBuiltInActionFactories().Find("SaveObject"), nullptr);
        EXPECT_NE(factory.GetBuiltInActionFactories().Find("DisplayColorDialog"), nullptr);
        // OpenUrl had its creator cleared above, so the handler must skip it instead of
        // registering an empty entry.
        EXPECT_EQ(factory.GetBuiltInActionFactories().Find("OpenUrl"), nullptr);
    }
    for (int i = 0; i < kBuiltInGUIActionTypeCount; ++i)
        SetBuiltInGUIActionCreator(kBuiltInGUIActionTypes[i], previous[i]);
}

} // namespace
} // namespace Orrin::AppEngine
