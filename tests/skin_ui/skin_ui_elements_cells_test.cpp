// The layout elements: the cells they build, where the cells go and the
// options that place them in their parents.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/layout_options.h"
#include "gui/layout/table_layout_cell.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {
namespace {

// Lets a test write the attributes of an element as pairs, without parsing any markup.
Containers::CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : values)
        attributes.SetValue(name, value);
    return attributes;
}

// Calls the elements handler directly, as if a skin were being parsed: each Start call opens an
// element and must be matched by its End call. There is no window and no skin file, so the tests
// look at the cells, the options and the model that result.
class LayoutCellsTest : public ::testing::Test
{
protected:
    // The innermost open cell. It is null when nothing is open or when the parent is not a group
    // cell.
    Layout::CGroupLayoutCell* Current() const
    {
        return dynamic_cast<Layout::CGroupLayoutCell*>(handler.GetLayoutParent());
    }
    // A variable that is not set reads as an empty string.
    std::string Variable(const char* name) const
    {
        const char* value = parser.GetVariables().GetValue(name);
        return value != nullptr ? value : "";
    }
    // Only for cells that carry CLayoutOptions, because the results of the casts are dereferenced
    // directly.
    const Layout::CLayoutOptions& OptionsOf(Layout::ILayoutCell* cell) const
    {
        return *dynamic_cast<Layout::CLayoutOptions*>(dynamic_cast<Layout::CLayoutCell*>(cell)->GetOptions());
    }

    // Declared first because the parser, the data and the handler are all given its address; it is
    // therefore also destroyed last.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

// The layout types are 0 for a row, 1 for a column and 2 for a layer stack. An unknown, empty or
// missing type gives a column.
TEST_F(LayoutCellsTest, ACellsLayoutTypeIsAColumnUnlessItNamesARowOrAStack)
{
    const struct
    {
        const char* type;
        int expected;
    } cases[] = {{"column", 1}, {"", 1}, {"diagonal", 1}, {nullptr, 1}, {"row", 0}, {"layer_stack", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        // A null type stands for an element without the attribute, which is a different case from
        // an empty value.
        const auto attributes = c.type ? Attributes({{"layout_type", c.type}}) : Attributes({});
        ASSERT_TRUE(handler.StartCell(attributes));
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Current()->GetLayoutType(), c.expected);
        EXPECT_TRUE(handler.EndGroupCell());
    }
    // Each StartCell in the loop was matched by an EndGroupCell, so nothing is left open.
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

TEST_F(LayoutCellsTest, AParentlessCellIsTopLevelAndScaledByTheZoomAndItsChildrenAreNot)
{
    data.SetZoom(2.0);
    // The row has no parent, so its own scaling is multiplied by the zoom: 1.5 * 2.0 = 3.0.
    ASSERT_TRUE(handler.StartRow(Attributes({{"scaling", "1.5"}})));
    Layout::CGroupLayoutCell* row = Current();
    EXPECT_DOUBLE_EQ(row->GetScaling(), 3.0);
    EXPECT_EQ(handler.GetTopLevelCellCount(), 1u);

    // The row's scaling is the zoom in force of its content.
    ASSERT_TRUE(handler.StartColumn(Attributes({{"width", "50%"}, {"h_align", "middle"}, {"h_position", "12"},
                                                {"v_align", "bottom"}, {"display", "0"}, {"margin", "3"},
                                                {"v_margin", "5"}, {"spacing", "7"}})));
    Layout::CGroupLayoutCell* column = Current();
    // The variable follows the innermost scaling, so formulas inside the row see 3 and not the
    // zoom of 2.
    EXPECT_EQ(Variable("PIXEL_SCALE_FACTOR"), "3");
    EXPECT_EQ(column->GetParent(), row);
    // The child keeps 1.0. Applying the zoom again here would scale the content twice.
    EXPECT_DOUBLE_EQ(column->GetScaling(), 1.0);
    EXPECT_EQ(handler.GetTopLevelCellCount(), 1u);
    // A width in percent is not a size of its own: the cell keeps 0 and the options take the
    // fraction 0.5. The cell does not fit its content either, since a width was given.
    EXPECT_EQ(column->GetOwnSize().width, 0);
    EXPECT_FALSE(column->IsFitWidth());
    EXPECT_FALSE(column->IsDisplayed());
    // margin sets both directions and v_margin then overrides the vertical one, which gives 3 and
    // 5.
    EXPECT_EQ(column->GetHMargin(), 3);
    EXPECT_EQ(column->GetVMargin(), 5);
    EXPECT_EQ(column->GetSpacing(), 7);
    const Layout::CLayoutOptions& options = OptionsOf(column);
    EXPECT_FLOAT_EQ(options.GetRelativeWidth(), 0.5f);
    // No height was given, and -1 marks the relative height as unset.
    EXPECT_FLOAT_EQ(options.GetRelativeHeight(), -1.0f);
    // The alignments are numbered along the axis: "middle" is 1 and "bottom" is 2.
    EXPECT_EQ(options.GetHAlign(), 1);
    EXPECT_EQ(options.GetVAlign(), 2);
    EXPECT_EQ(options.GetHPosition(), 12);
    // A separate flag tells whether a position was given; v_position was left out.
    EXPECT_TRUE(options.IsHPositionSet());
    EXPECT_FALSE(options.IsVPositionSet());
    EXPECT_TRUE(handler.EndGroupCell());

    // "no" is not read as false, so the stack stays displayed. An infinite width and a height of
    // 1e300 do not fit a pixel size and leave it at 0 by 0.
    ASSERT_TRUE(handler.StartLayerStack(Attributes({{"display", "no"}, {"width", "inf"}, {"height", "1e300"}})));
    EXPECT_TRUE(Current()->IsDisplayed());
    EXPECT_EQ(Current()->GetOwnSize(), Core::C2DSize(0, 0));
    EXPECT_TRUE(handler.EndGroupCell());
    // The stack was closed by the call before; this one closes the outer row.
    EXPECT_TRUE(handler.EndGroupCell());
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

// The call returns false but still opens a cell, with a scaling of 1. The cell has to be closed
// like any other, or the stack would stay one too deep.
TEST_F(LayoutCellsTest, ABadScalingFormulaFailsTheCellAndLeavesOne)
{
    EXPECT_FALSE(handler.StartColumn(Attributes({{"scaling", "2+*"}})));
    ASSERT_NE(Current(), nullptr);
    EXPECT_DOUBLE_EQ(Current()->GetScaling(), 1.0);
    EXPECT_GE(log.GetCountOfType(Core::IMessageLog::kError), 1u);
    handler.EndGroupCell();
}

// A row height is either a fraction or a number of pixels, and -1 marks the one that does not
// apply. Text that is not a number, "nan%" included, leaves both at -1.
TEST_F(LayoutCellsTest, TableSpacingsAndRowHeights)
{
    ASSERT_TRUE(handler.StartTable(Attributes({{"spacing", "4"}, {"v_spacing", "8"}})));
    // The table belongs to the element that is open now, so it is fetched again after the next
    // StartTable.
    Layout::CTableLayoutCell* table = handler.GetTable();
    ASSERT_NE(table, nullptr);
    const struct
    {
        const char* height;
        double fraction;
        int pixels;
    } cases[] = {{"25%", 0.25, -1}, {"40", -1.0, 40}, {"40px", -1.0, 40}, {"ab%", -1.0, -1}, {"", -1.0, -1},
                 {"nan%", -1.0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_TRUE(handler.StartTableRow(Attributes({{"height", c.height}, {"flex", "2"}})));
        auto* row = dynamic_cast<Layout::CTableLayoutCell::CRow*>(table->GetCurrentRow());
        ASSERT_NE(row, nullptr);
        EXPECT_DOUBLE_EQ(row->options.relativeHeight, c.fraction);
        EXPECT_EQ(row->options.height, c.pixels);
        EXPECT_DOUBLE_EQ(row->options.flex, 2.0);
        EXPECT_TRUE(handler.EndTableRow());
    }

    EXPECT_TRUE(handler.EndTable());

    // Two 10-pixel cells across and two down show the spacings.
    ASSERT_TRUE(handler.StartTable(Attributes({{"spacing", "4"}, {"v_spacing", "8"}})));
    table = handler.GetTable();
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(handler.StartTableRow(Attributes({})));
        for (int c = 0; c < 2; ++c) {
            ASSERT_TRUE(handler.StartCell(Attributes({{"width", "10"}, {"height", "10"}})));
            handler.EndGroupCell();
        }
        handler.EndTableRow();
    }
    // Nothing lays the table out here, so the test measures it itself before asking for the size.
    table->Measure();
    // The width is 10 + 4 + 10 = 24 and the height 10 + 8 + 10 = 28, so v_spacing replaced spacing
    // between the rows only.
    EXPECT_EQ(table->GetSize(), Core::C2DSize(24, 28));
    EXPECT_TRUE(handler.EndTable());
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

TEST_F(LayoutCellsTest, ATableRowNeedsATableAndOneInTheContextsTableIsSharedWithTheSkin)
{
    // No table is open, so the row is refused and exactly one error is logged.
    EXPECT_FALSE(handler.StartTableRow(Attributes({})));
    ASSERT_EQ(log.GetCountOfType(Core::IMessageLog::kError), 1u);
    EXPECT_STREQ(log.GetMessage(0).text.GetString(), "Cannot TABLE_ROW element outside a TABLE element.");
    handler.EndTableRow();

    // This table belongs to the test and not to the skin. The handler gets to know it only through
    // the restored context.
    Layout::CTableLayoutCell table(0, 0, 0, 0, 0, 0);
    CElementContext context;
    context.table = &table;
    handler.RestoreContext(context);
    ASSERT_TRUE(handler.StartTableRow(Attributes({})));
    handler.EndTableRow();
    EXPECT_EQ(table.GetRowCount(), 1);
    // The skin's clearing takes its row out of a table it does not own.
    data.Clear();
    EXPECT_EQ(table.GetRowCount(), 0);
}

} // namespace
} // namespace Orrin::AppEngine

#include "gui/layout/light_widget_layout_cell.h"
#include "tests/gui/light_widget_test_support.h"

namespace Orrin::AppEngine {
namespace {

// At zoom 2 a widget of 120 by 30 pixels gives a cell of 60 by 15, because the layout scales the
// cell up again.
TEST_F(LayoutCellsTest, AWidgetCellTakesTheWidgetsUnscaledSizeAlongItsNaturalDimensions)
{
    data.SetZoom(2.0);
    // With scaling 0 the size becomes 0 by 0 instead of the result of a division by zero. The size
    // is compared only in the cases that do not fit the content.
    const struct
    {
        const char* scaling;
        bool fit;
        bool naturalHeight;
        int width;
        int height;
    } cases[] = {{"1", false, true, 60, 15}, {"0", false, true, 0, 0}, {"1", true, false, 60, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaling);
        GUI::Testing::CTestLightWidget widget(Core::C2DSize(120, 30));
        // The pattern has to be there before the cell is made, since a cell publishes only the
        // parameters that something requires.
        data.GetSkinModel().GetRequiredObjects()->AddPattern("w.visible");
        const auto attributes =
            Attributes({{"id", "w"}, {"scaling", c.scaling}, {"enable_resize", "true"}, {"height", "7"}});
        // Pushed for this element alone; the matching pop follows after the element has ended.
        ASSERT_TRUE(handler.PushInheritedAttributes(attributes, false));
        // The height attribute of 7 gives way to the widget's own height where that is the natural
        // one, so the first case gets 15.
        GUI::CLightWidgetLayoutCell* cell =
            handler.CreateLightWidgetLayoutCell(widget, attributes, c.fit, true, c.naturalHeight);
        ASSERT_NE(cell, nullptr);
        if (!c.fit) {
            EXPECT_EQ(cell->GetOwnSize().width, c.width);
            EXPECT_EQ(cell->GetOwnSize().height, c.height);
        }
        // Fitting follows the content along the dimensions not given.
        EXPECT_EQ(cell->IsFitWidth(), c.fit);
        // The attributes give a height, so the cell never fits its height here, not even in the
        // case that fits the width.
        EXPECT_FALSE(cell->IsFitHeight());
        EXPECT_TRUE(cell->IsResizeEnabled());
        auto* visible = FindTypedObject<DataModel::ICaptureParam>(*data.GetSkinModel().GetAllObjects(), "w.visible", false);
        ASSERT_NE(visible, nullptr);
        EXPECT_STREQ(visible->GetInfo().GetName(), "w.visible");
        // Writing 0 to the published parameter hides the widget through its cell.
        visible->SetValue(0.0);
        EXPECT_FALSE(cell->IsWidgetVisible());
        handler.EndWidgetElement();
        handler.PopInheritedAttributes();
        // Clears the skin data before the next round, while the widget of this round still exists.
        // Its cell and its parameter go with it, so "w.visible" can be published again.
        data.Clear();
    }
}

} // namespace
} // namespace Orrin::AppEngine

#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {
namespace {

// Published parameters work in both directions: they start with the value from the attribute, and
// writing to them changes the cell.
TEST_F(LayoutCellsTest, ACellPublishesOnlyWhatTheSkinRefersTo)
{
    ISkinModel& model = data.GetSkinModel();
    // Only these four names are required. The checks for c.layout_type and c.reflow expect null
    // because no pattern asks for them.
    model.GetRequiredObjects()->AddPattern("c.spacing");
    model.GetRequiredObjects()->AddPattern("c.h_offset");
    model.GetRequiredObjects()->AddPattern("c.h_align");
    model.GetRequiredObjects()->AddPattern("d.spacing");
    const auto find = [&](const char* id) {
        return FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), id, false);
    };
    ASSERT_TRUE(handler.StartColumn(Attributes({})));
    ASSERT_TRUE(handler.StartRow(Attributes({{"id", "c"}, {"spacing", "6"}, {"h_offset", "5"}, {"h_align", "right"}})));
    Layout::CGroupLayoutCell* row = Current();

    DataModel::ICaptureParam* spacing = find("c.spacing");
    ASSERT_NE(spacing, nullptr);
    // Without limits in the markup the spacing ranges from -100 to 100.
    EXPECT_DOUBLE_EQ(spacing->GetInfo().GetMin(), -100.0);
    EXPECT_DOUBLE_EQ(spacing->GetInfo().GetMax(), 100.0);
    EXPECT_DOUBLE_EQ(spacing->GetValue(), 6.0);
    spacing->SetValue(9.0);
    EXPECT_EQ(row->GetSpacing(), 9);
    EXPECT_EQ(find("c.layout_type"), nullptr);
    EXPECT_EQ(find("c.reflow"), nullptr);

    DataModel::ICaptureParam* offset = find("c.h_offset");
    ASSERT_NE(offset, nullptr);
    // The default stays 0 although the attribute starts the value at 5.
    EXPECT_DOUBLE_EQ(offset->GetInfo().GetDefault(), 0.0);
    EXPECT_DOUBLE_EQ(offset->GetInfo().GetMin(), 0.0);
    EXPECT_DOUBLE_EQ(offset->GetValue(), 5.0);
    // Far more than an int can hold. The offset must not turn negative on the way to pixels.
    offset->SetValue(1e300);
    EXPECT_GE(row->GetOffset().x, 0);

    DataModel::ICaptureParam* align = find("c.h_align");
    ASSERT_NE(align, nullptr);
    // "right" is 2 on the horizontal axis; writing 0 below moves the cell to the left.
    EXPECT_DOUBLE_EQ(align->GetValue(), 2.0);
    align->SetValue(0.0);
    EXPECT_EQ(OptionsOf(row).GetHAlign(), 0);
    handler.EndGroupCell();

    // Limits can be written in two ways, as min_spacing or as spacing.max, and both replace the
    // default range.
    ASSERT_TRUE(handler.StartRow(Attributes({{"id", "d"}, {"min_spacing", "-4"}, {"spacing.max", "8"}})));
    DataModel::ICaptureParam* other = find("d.spacing");
    ASSERT_NE(other, nullptr);
    EXPECT_DOUBLE_EQ(other->GetInfo().GetMin(), -4.0);
    EXPECT_DOUBLE_EQ(other->GetInfo().GetMax(), 8.0);
    handler.EndGroupCell();
    // The first call closed the row "d"; this one closes the column around both rows.
    handler.EndGroupCell();
}

} // namespace
} // namespace Orrin::AppEngine

#include "datamodel/objects/action.h"
#include "gui/layout/widget_layout_cell.h"
#include "tests/gui/macos/native_widget_test_support.h"

namespace Orrin::AppEngine {
namespace {

// A script can switch the layout off, change several things and have it laid out once at the end.
// The two actions exist only because the patterns ask for them.
TEST_F(LayoutCellsTest, ACellPublishesActionsThatBatchItsLayoutChanges)
{
    ISkinModel& model = data.GetSkinModel();
    model.GetRequiredObjects()->AddPattern("c.BeginLayoutChange");
    model.GetRequiredObjects()->AddPattern("c.EndLayoutChange");
    ASSERT_TRUE(handler.StartRow(Attributes({{"id", "c"}})));
    Layout::CGroupLayoutCell* row = Current();
    // The layout has to be on at the start, or the check after BeginLayoutChange would pass
    // without the action doing anything.
    row->EnableLayout(true, false);
    const auto find = [&](const char* id) {
        return FindTypedObject<DataModel::Objects::IConstAction>(*model.GetAllObjects(), id, false);
    };
    DataModel::Objects::IConstAction* begin = find("c.BeginLayoutChange");
    DataModel::Objects::IConstAction* end = find("c.EndLayoutChange");
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    begin->Execute();
    EXPECT_FALSE(row->IsLayoutEnabled());
    end->Execute();
    EXPECT_TRUE(row->IsLayoutEnabled());
    // Unbalanced ends from a script change nothing.
    end->Execute();
    EXPECT_TRUE(row->IsLayoutEnabled());
    handler.EndGroupCell();
}

// The counterpart of the light widget test for a native widget: the zoom is divided out of the
// size, and the visibility is published under the id.
TEST_F(LayoutCellsTest, ANativeWidgetsCellTakesItsUnscaledSizeAndPublishesItsVisibility)
{
    data.SetZoom(2.0);
    data.GetSkinModel().GetRequiredObjects()->AddPattern("n.visible");
    GUI::Testing::CPlainWidget widget;
    widget.SetSize(Core::C2DSize(120, 30));
    const auto attributes = Attributes({{"id", "n"}});
    ASSERT_TRUE(handler.PushInheritedAttributes(attributes, false));
    GUI::CWidgetLayoutCell* cell = handler.CreateWidgetLayoutCell(widget, attributes, false, true, true);
    ASSERT_NE(cell, nullptr);
    // Both dimensions are natural, so 120 by 30 at zoom 2 becomes 60 by 15.
    EXPECT_EQ(cell->GetOwnSize(), Core::C2DSize(60, 15));
    auto* visible = FindTypedObject<DataModel::ICaptureParam>(*data.GetSkinModel().GetAllObjects(), "n.visible", false);
    ASSERT_NE(visible, nullptr);
    EXPECT_STREQ(visible->GetInfo().GetName(), "n.visible");
    visible->SetValue(0.0);
    EXPECT_FALSE(cell->IsWidgetVisible());
    // Visibility works both ways: after hiding, a 1 shows the widget again.
    visible->SetValue(1.0);
    EXPECT_TRUE(cell->IsWidgetVisible());
    handler.EndWidgetElement();
    handler.PopInheritedAttributes();
    // The cell refers to the local widget, so the data is cleared before the widget goes out of
    // scope.
    data.Clear();
}

} // namespace
} // namespace Orrin::AppEngine
