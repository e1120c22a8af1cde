// The graph elements loaded from skins: curve and surface bindings and their
// messages, the axis attributes and published objects of the viewer groups,
// each element's attributes, and what the widgets draw at two zooms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/widgets/graph_canvas.h"
#include "widgets/gui_color_scale_viewer.h"
#include "widgets/gui_curve_over_time_color_map.h"
#include "widgets/gui_curve_rulers.h"
#include "widgets/gui_curve_viewer.h"
#include "widgets/gui_grid.h"
#include "widgets/gui_ruler.h"
#include "widgets/gui_surface_color_map.h"
#include "widgets/xy_curves_viewer.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIColorScaleViewer;
using DataModel::GUIWidgets::CGUICurveGridViewer;
using DataModel::GUIWidgets::CGUICurveOverTimeColorMap;
using DataModel::GUIWidgets::CGUICurveViewer;
using DataModel::GUIWidgets::CGUIGrid;
using DataModel::GUIWidgets::CGUIRuler;
using DataModel::GUIWidgets::CGUISurfaceColorMap;
using DataModel::GUIWidgets::CGUIXCurveRuler;
using DataModel::GUIWidgets::CGUIYCurveRuler;
using DataModel::GUIWidgets::CXYCurvesViewer;
using DataModel::GUIWidgets::Testing::CGraphCanvas;

// Opaque white in alpha, red, green, blue order, eight bits each. The pixel checks take it as the
// untouched background of a CGraphCanvas, so a pixel counts as drawn when it differs from this
// value.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Searches depth first and tests the widget itself before its children, so with several matches
// the one earliest in the tree wins. Gives null for a null widget or when nothing in the subtree
// has the wanted type.
template <typename Widget>
Widget* FindWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    // The caller owns the iterator. Holding it in a unique_ptr frees it on the early return from
    // the loop as well. It is dereferenced at once, so a widget without children has to supply an
    // empty iterator, not a null one.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

// Turns a parameter's value into its display text, such as "vertical" for an orientation of 1. A
// null text becomes an empty string.
std::string TextOf(DataModel::IConstCaptureParam& param)
{
    char* text = param.GetValueAsText();
    std::string result(text != nullptr ? text : "");
    // GetValueAsText hands over an array that the caller must release. The text has been copied
    // into result by now, so nothing refers to the array after this.
    delete[] text;
    return result;
}

// Fixture that loads small skins into the inherited widget and then looks up widgets by C++ type
// and model objects by identifier. Load unloads the previous skin, so the tests look up their
// pointers again after each call and don't carry them over.
class GraphElementTest : public Testing::SkinWidgetTest
{
protected:
    // Wraps the body in a 300 by 200 SKIN element, writes it to a file and gives back what
    // LoadSkinFile reports. A false result is a legitimate outcome here, as some tests expect the
    // load to fail.
    bool Load(const std::string& body, double zoom = 1.0)
    {
        // Lets one test call Load repeatedly, as the table-driven loops do: without it the
        // previous case's skin would still be in place when the next one is loaded.
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN width='300' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), zoom);
    }
    template <typename Widget>
    Widget* Find()
    {
        return FindWidget<Widget>(widget->GetRootLightWidget());
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Finds an object that can be written. Null means either that the identifier is unknown or
    // that the object is read-only; g.x_extra_pixels, for example, is null here yet found by
    // ConstParam.
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    DataModel::IConstCaptureParam* ConstParam(const char* id)
    {
        return FindTypedObject<DataModel::IConstCaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Asks by name alone, whatever the object's type. To show that nothing was published a test
    // needs this, since a null from Param could also mean an object of another type.
    bool Exists(const char* id) { return Model().GetAllObjects()->FindObject(id) != nullptr; }
    // Gathers all matches in the subtree, parents before children and siblings in iterator order.
    // Unlike FindWidget it goes on below a match. Results are appended, so the vector should be
    // empty at the first call.
    template <typename Widget>
    static void Collect(GUI::ILightWidget* widget, std::vector<Widget*>& found)
    {
        if (widget == nullptr)
            return;
        if (auto* w = dynamic_cast<Widget*>(widget))
            found.push_back(w);
        std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
        for (children->First(); !children->IsEnd(); children->Next())
            Collect(&children->GetItem(), found);
    }
    static void CollectRulers(GUI::ILightWidget* widget, std::vector<CGUIRuler*>& found) { Collect(widget, found); }
    static void CollectScales(GUI::ILightWidget* widget, std::vector<CGUIColorScaleViewer*>& found)
    {
        Collect(widget, found);
    }
    // The error boxes' texts since the last call, joined.
    std::string Errors()
    {
        // Stays empty when there were no boxes, which is what the cleanly loading cases compare
        // with. Otherwise each text ends in a newline, so callers search for a part of the result
        // and don't compare it whole.
        std::string all;
        for (const auto& box : Boxes())
            all += box.text + "\n";
        return all;
    }
};

// A wrong identifier must make the whole load fail with a message that names it, and an object of
// the wrong kind gets a different message from one that doesn't exist. The table covers both, then
// a last skin checks that correct identifiers really connect.
TEST_F(GraphElementTest, CurveAndSurfaceIdentifiersAreLookedUpAsReadOnlyObjectsAtLinkTime)
{
    const struct
    {
        const char* body;
        const char* message; // null: loads cleanly
    } cases[] = {
        {"<XY_CURVES_GRAPH x_curve_id='f' y_curve_id='f'/>", "f: Unknown identifier (object does not exist)."},
        {"<FORMULA_CURVE id='f' formula='x'/><XY_CURVES_GRAPH x_curve_id='f'/>",
         ": Unknown identifier (object does not exist)."},
        {"<PARAM id='p'/><FORMULA_CURVE id='f' formula='x'/><XY_CURVES_GRAPH x_curve_id='p' y_curve_id='f'/>",
         "p: Unknown read only curve identifier (wrong object type)."},
        {"<FORMULA_CURVE id='f' formula='x'/><XY_CURVES_GRAPH x_curve_id='f' y_curve_id='f'/>", nullptr},
        {"<PARAM id='p'/><SURFACE_COLORMAP_2DPLOT surface_id='p'/>",
         "p: Unknown read only surface identifier (wrong object type)."},
        {"<FORMULA_CURVE id='f' formula='x'/><SURFACE_COLORMAP_2DPLOT surface_id='f'/>",
         "f: Unknown read only surface identifier (wrong object type)."},
        {"<FORMULA_SURFACE id='s' formula='x*y'/><SURFACE_COLORMAP_2DPLOT surface_id='s'/>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // An expectation and not an assertion, so that the message is still checked, and the boxes
        // collected, when the load result is wrong.
        EXPECT_EQ(Load(c.body), c.message == nullptr);
        // Called in every pass, also for clean cases, so that one case's boxes are not counted
        // against the next.
        const std::string errors = Errors();
        // The "): " in front pins the start of the message. The second case, with no y_curve_id,
        // thus looks for "): : Unknown identifier", an empty name, which a message about 'f' would
        // not match.
        if (c.message != nullptr)
            EXPECT_NE(errors.find(std::string("): ") + c.message), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");
    }
    // Connected, and the surface's axes bound to its ranges.
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='x' x_max='1' y_max='1'/>"
                     "<FORMULA_CURVE id='g' formula='1-x' x_max='1' y_max='1'/>"
                     "<XY_CURVES_GRAPH x_curve_id='f' y_curve_id='g'/>"
                     "<FORMULA_SURFACE id='s' formula='x*y'/><SURFACE_COLORMAP_2DPLOT surface_id='s'/>"));
    CXYCurvesViewer* xy = Find<CXYCurvesViewer>();
    ASSERT_NE(xy, nullptr);
    EXPECT_NE(xy->GetXCurveViewer().GetCurve(), nullptr);
    EXPECT_NE(xy->GetYCurveViewer().GetCurve(), xy->GetXCurveViewer().GetCurve());
    // The two curves are told apart by their value at 1: f = x gives 1 and g = 1-x gives 0.
    // Swapped bindings would give 0 and 1 and fail both checks.
    EXPECT_NEAR(xy->GetXCurveViewer().GetPositionAt(false, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(xy->GetYCurveViewer().GetPositionAt(false, 1.0), 0.0, 1e-9);
    CGUISurfaceColorMap* map = Find<CGUISurfaceColorMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->GetViewer().GetSurface(), nullptr);
}

// The plain orientation attribute sets both viewers, while the x_curve. and y_curve. prefixes
// reach the axes of one viewer. Each prefixed setting is checked on its own viewer and, for x_zoom
// and x_reverse, on the other one too.
TEST_F(GraphElementTest, TheCurveViewerGroupPrefixesEachAxisAndOneOrientationDrivesBothViewers)
{
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='x'/><PARAM id='xo'/><PARAM id='yo'/><PARAM id='zoom' max='10'/>"
                     "<PARAM_LINK from='g.x_curve.orientation' to='xo'/>"
                     "<PARAM_LINK from='g.y_curve.orientation' to='yo'/>"
                     "<PARAM_LINK from='g.y_curve.x_zoom' to='zoom'/>"
                     "<XY_CURVES_GRAPH id='g' x_curve_id='f' y_curve_id='f' orientation='vertical' x_curve.y_zoom='3' y_curve.x_zoom='2' "
                     "x_curve.x_reverse='true' x_curve.orientation.label='X side'/>"))
        << Errors();
    CXYCurvesViewer* xy = Find<CXYCurvesViewer>();
    ASSERT_NE(xy, nullptr);
    EXPECT_TRUE(xy->GetXCurveViewer().IsVertical());
    EXPECT_TRUE(xy->GetYCurveViewer().IsVertical());
    EXPECT_EQ(xy->GetXCurveViewer().GetYAxisConfig().GetZoom(), 3.0);
    // The skin gives x_zoom to y_curve alone, so this viewer keeps the default of 1 and doesn't
    // pick up the 2.
    EXPECT_EQ(xy->GetXCurveViewer().GetXAxisConfig().GetZoom(), 1.0);
    EXPECT_EQ(xy->GetYCurveViewer().GetXAxisConfig().GetZoom(), 2.0);
    EXPECT_TRUE(xy->GetXCurveViewer().GetXAxisConfig().IsReverse());
    EXPECT_FALSE(xy->GetYCurveViewer().GetXAxisConfig().IsReverse());

    DataModel::ICaptureParam* xOrientation = Param("g.x_curve.orientation");
    ASSERT_NE(xOrientation, nullptr);
    ASSERT_NE(Param("g.y_curve.orientation"), nullptr);
    // Orientation is published as a boolean with its own texts: 1 reads "vertical" and 0 reads
    // "horizontal".
    EXPECT_EQ(xOrientation->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeBoolean));
    EXPECT_EQ(TextOf(*xOrientation), "vertical");
    // The value written in the skin also becomes the default of the published object, here 1 from
    // orientation='vertical'.
    EXPECT_EQ(xOrientation->GetInfo().GetDefault(), 1.0);
    // The link has already carried y_curve.x_zoom='2' into the linked parameter by the time Load
    // returns; no write is needed to start it.
    EXPECT_EQ(Param("zoom")->GetValue(), 2.0);
    // Written through the object: only its own viewer turns.
    xOrientation->SetValue(0.0);
    EXPECT_FALSE(xy->GetXCurveViewer().IsVertical());
    EXPECT_TRUE(xy->GetYCurveViewer().IsVertical());
    EXPECT_EQ(TextOf(*xOrientation), "horizontal");
    // Only the names the skin refers to are published.
    EXPECT_FALSE(Exists("g.x_curve.x_zoom"));
    EXPECT_FALSE(Exists("g.anti_alias"));
    // Giving an attribute a value is no reference: orientation is set on the element, but no link
    // names g.orientation, so no object exists for it.
    EXPECT_FALSE(Exists("g.orientation"));
}

// Here the axis attributes carry a bare x_, y_ or z_ and no group prefix. Values must arrive in
// the viewer and, through the links, in the parameters; the links are also what makes the m.
// objects exist for Param to find.
TEST_F(GraphElementTest, TheSurfaceViewerGroupPublishesThreeAxes)
{
    ASSERT_TRUE(Load("<PARAM id='a' max='100'/><PARAM id='b' max='10'/><PARAM id='c'/>"
                     "<PARAM_LINK from='m.z_positions_count' to='a'/><PARAM_LINK from='m.x_zoom' to='b'/>"
                     "<PARAM_LINK from='m.y_reverse' to='c'/>"
                     "<FORMULA_SURFACE id='s' formula='x*y'/>"
                     "<SURFACE_COLORMAP_2DPLOT id='m' surface_id='s' z_positions_count='7' x_zoom='4' "
                     "y_reverse='1'/>"))
        << Errors();
    CGUISurfaceColorMap* map = Find<CGUISurfaceColorMap>();
    ASSERT_NE(map, nullptr);
    // z_positions_count is read back as the steps count of the axis, with the same number and not
    // one less.
    EXPECT_EQ(map->GetViewer().GetZAxisConfig().GetStepsCount(), 7);
    EXPECT_EQ(map->GetViewer().GetXAxisConfig().GetZoom(), 4.0);
    EXPECT_TRUE(map->GetViewer().GetYAxisConfig().IsReverse());
    EXPECT_EQ(Param("a")->GetValue(), 7.0);
    EXPECT_EQ(Param("b")->GetValue(), 4.0);
    EXPECT_EQ(Param("m.y_reverse")->GetValue(), 1.0);
    // The opposite direction: a write to the published object must reach the viewer's axis,
    // replacing the 4 that came from the skin.
    Param("m.x_zoom")->SetValue(2.0);
    EXPECT_EQ(map->GetViewer().GetXAxisConfig().GetZoom(), 2.0);
}

// Names match by exact case, and an unknown one is no load error: it leaves the default. 'dash'
// gives pen style 1, for instance, while 'Dash' gives 0, the same as no attribute. Likewise
// 'false' and '0' turn anti-aliasing off, but 'no' leaves it on.
TEST_F(GraphElementTest, StyleNamesAreExactLowerCaseTexts)
{
    const struct
    {
        const char* attributes;
        int penStyle, graphStyle, antiAliasMode;
        bool antiAlias;
    } cases[] = {
        {"", 0, 0, 6, true},
        {"pen_style='dash' graph_style='filled' anti_alias_mode='fast'", 1, 2, 4, true},
        {"pen_style='Dash' graph_style='Filled' anti_alias_mode='Fast'", 0, 0, 6, true},
        {"pen_style='dot' graph_style='bargraph' anti_alias='false'", 2, 1, 6, false},
        {"pen_style='dash_dot' graph_style='curve' anti_alias='0'", 3, 0, 6, false},
        {"pen_style='dash_dot_dot' anti_alias='no'", 4, 0, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The same attributes go to a graph and a grid, so both readers of pen_style are held to
        // one table. PARAM p comes after the GRID that names p.info, which works because
        // identifiers are looked up once the elements have been read.
        ASSERT_TRUE(Load(std::string("<FORMULA_CURVE id='f' formula='x'/><CURVE_GRAPH curve_id='f' ") + c.attributes +
                         "/><GRID x_param_info_id='p.info' " + c.attributes +
                         " origin_pen_style='dot' subdiv_pen_style='Dot'/><PARAM id='p'/>"))
            << Errors();
        DataModel::GUIWidgets::CCurveGraphics& graphics = Find<CGUICurveViewer>()->GetCurveGraphics();
        EXPECT_EQ(graphics.GetPenStyle(), c.penStyle);
        EXPECT_EQ(graphics.GetGraphStyle(), c.graphStyle);
        EXPECT_EQ(graphics.GetAntiAliasMode(), c.antiAliasMode);
        EXPECT_EQ(graphics.IsAntiAlias(), c.antiAlias);
        DataModel::GUIWidgets::CGridGraphics& grid = Find<CGUIGrid>()->GetGridGraphics();
        EXPECT_EQ(grid.GetPenStyle(), c.penStyle);
        // The origin and subdivision styles are the same in every pass: 'dot' gives 2 and the
        // wrongly cased 'Dot' falls back to 0, independent of the main pen style.
        EXPECT_EQ(grid.GetOriginPenStyle(), 2);
        EXPECT_EQ(grid.GetSubdivPenStyle(), 0);
    }
}

TEST_F(GraphElementTest, AFilledCurveGraphReachesTheYDefaultAndAMissingCurveShowsTheDefaultLine)
{
    // Value 1 everywhere, y default 0.5: filled from the top row to the
    // middle one.
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='1' x_max='1' y_max='1' y_default='0.5'/>"
                     "<CURVE_GRAPH curve_id='f' graph_style='filled' width='20' height='21' anti_alias='false'/>"))
        << Errors();
    CGUICurveViewer* graph = Find<CGUICurveViewer>();
    ASSERT_NE(graph, nullptr);
    {
        // With 21 rows, row 0 stands for 1, row 10 for 0.5 and row 20 for 0. Rows 3 and 9 lie
        // inside the filled half, 12 and 18 outside it; row 10, the border itself, is left out.
        CGraphCanvas canvas(20, 21);
        graph->GetGraphics()->Draw(canvas.Surface());
        EXPECT_NE(canvas.At(10, 3), kWhite);
        EXPECT_NE(canvas.At(10, 9), kWhite);
        EXPECT_EQ(canvas.At(10, 12), kWhite);
        EXPECT_EQ(canvas.At(10, 18), kWhite);
    }
    // A curve id naming a parameter: reported, and loading goes on; the
    // graph, unconnected, shows a flat line at position 0 of its unbound y
    // axis (the bottom row). The loader alone keeps what it built.
    widget.reset();
    // The old widget is reset first because make_unique alone would build the new one while the
    // old still existed, and destroy the old only on assignment.
    widget = std::make_unique<CGUISkinWidget>();
    // Returns false because of the reported identifier, though the graph can still be found
    // afterwards. Load would not serve here, since it goes through LoadSkinFile.
    EXPECT_FALSE(FactoryLoad(Write("skin.xml", "<SKIN width='300' height='200'><PARAM id='p'/>"
                                               "<CURVE_GRAPH id='g' curve_id='p' width='20' height='21'/></SKIN>")));
    EXPECT_TRUE(Testing::Contains(Messages(), "p: Unknown read only curve identifier (wrong object type)."))
        << ::testing::PrintToString(Messages());
    // Has to be looked up again, as the earlier pointer came from the widget that was destroyed
    // above.
    graph = Find<CGUICurveViewer>();
    ASSERT_NE(graph, nullptr);
    {
        EXPECT_EQ(graph->GetViewer().GetCurve(), nullptr);
        CGraphCanvas canvas(20, 21);
        graph->GetGraphics()->Draw(canvas.Surface());
        // Samples columns 2, 7, 12 and 17 over all 21 rows. Comparing "drawn" with y == 20 checks
        // two things at once: the bottom row is painted and every other row stays white.
        for (int x = 2; x < 18; x += 5)
            for (int y = 0; y < 21; ++y)
                EXPECT_EQ(canvas.At(x, y) != kWhite, y == 20) << x << "," << y;
    }
}

// An axis without parameter information draws no lines, and a grid with neither axis still loads
// but gives a warning. Each combination is checked in the grid's settings and then in its pixels.
TEST_F(GraphElementTest, GridLinesFollowTheAxesTheSkinConnects)
{
    const struct
    {
        const char* attributes;
        bool xLines, yLines, warning;
    } cases[] = {
        {"", false, false, true},
        {"y_param_info_id='p.info'", false, true, false},
        {"x_param_info_id='p.info'", true, false, false},
        {"x_param_info_id='p.info' y_param_info_id='p.info'", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<PARAM id='p' max='4' type='integer'/><GRID ") + c.attributes +
                         " width='41' height='41'/>"))
            << Errors();
        // The boxes are still there to read: a message streamed into ASSERT_TRUE is evaluated only
        // on failure, so the Errors() call above doesn't run after a successful load.
        const std::string messages = Errors();
        EXPECT_EQ(messages.find("warning: GRID, not connected to any parameter information (x or y)") !=
                      std::string::npos,
                  c.warning)
            << messages;
        CGUIGrid* grid = Find<CGUIGrid>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetGridGraphics().GetShowXLines(), c.xLines);
        EXPECT_EQ(grid->GetGridGraphics().GetShowYLines(), c.yLines);
        // Five positions: lines every 10 pixels.
        CGraphCanvas canvas(41, 41);
        grid->GetGraphics()->Draw(canvas.Surface());
        // Lines fall on 0, 10, 20, 30 and 40. The point (20, 5) is on a vertical line and between
        // two horizontal ones, (5, 20) is the reverse, and (5, 5) is on neither, so each direction
        // is seen by itself.
        EXPECT_EQ(canvas.At(20, 5) != kWhite, c.xLines);
        EXPECT_EQ(canvas.At(5, 20) != kWhite, c.yLines);
        EXPECT_EQ(canvas.At(5, 5), kWhite);
    }
}

// One skin is loaded at zoom 1 and 2. The grid's given widths and the rulers' margins grow with
// the zoom; the curve grid's default widths and the margins of the two curve scales stay as they
// are.
TEST_F(GraphElementTest, LineWidthsAndMarginsScaleWithTheZoomWhereTheyShould)
{
    const std::string skin =
        "<PARAM id='p'/><FORMULA_CURVE id='f' formula='x' x_max='1' y_max='1'/>"
        "<GRID x_param_info_id='p.info' line_width='2' subdiv_line_width='0.5'/>"
        "<CURVE_GRID curve_id='f'/>"
        "<RULER param_info_id='p.info' orientation='vertical' margin='3' width='40' height='100'/>"
        "<RULER param_info_id='p.info' margin='3' h_margin='5' text_h_align='center'/>"
        "<CURVE_XSCALE curve_id='f' h_margin='3' text_h_align='center'/>"
        "<CURVE_YSCALE curve_id='f' v_margin='4' text_h_align='center'/>";
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(Load(skin, zoom)) << Errors();
        DataModel::GUIWidgets::CGridGraphics& grid = Find<CGUIGrid>()->GetGridGraphics();
        EXPECT_EQ(grid.GetLineWidth(), 2.0 * zoom);
        // No origin width is given in the skin, so it follows line_width: 2 at zoom 1 and 4 at
        // zoom 2.
        EXPECT_EQ(grid.GetOriginLineWidth(), 2.0 * zoom);
        EXPECT_EQ(grid.GetSubdivLineWidth(), 0.5 * zoom);
        DataModel::GUIWidgets::CGridGraphics& curveGrid = Find<CGUICurveGridViewer>()->GetGridGraphics();
        // This element has no width attributes; its default of 1 is not multiplied by the zoom.
        EXPECT_EQ(curveGrid.GetLineWidth(), 1.0);
        EXPECT_EQ(curveGrid.GetOriginLineWidth(), 1.0);

        std::vector<CGUIRuler*> rulers;
        CollectRulers(widget->GetRootLightWidget(), rulers);
        // The skin has four ruler-like elements, but CURVE_XSCALE and CURVE_YSCALE create other
        // types that this search doesn't match. The two found come in skin order: the vertical
        // one, then the horizontal one.
        ASSERT_EQ(rulers.size(), 2u);
        DataModel::GUIWidgets::CGUIRulerGraphics& vertical = rulers[0]->GetRulerGraphics();
        EXPECT_EQ(vertical.GetVertical(), 1);
        EXPECT_EQ(vertical.GetMargin(), int(3 * zoom));
        EXPECT_EQ(vertical.GetLabelDrawer().GetTextOptions().horizontalAlignment, 2);
        EXPECT_FALSE(vertical.IsTextCentered());
        DataModel::GUIWidgets::CGUIRulerGraphics& horizontal = rulers[1]->GetRulerGraphics();
        EXPECT_EQ(horizontal.GetVertical(), 0);
        // Both margin='3' and h_margin='5' are given, and the specific one wins: 5 at zoom 1, 10
        // at zoom 2.
        EXPECT_EQ(horizontal.GetMargin(), int(5 * zoom));
        EXPECT_EQ(horizontal.GetLabelDrawer().GetTextOptions().verticalAlignment, 0);
        EXPECT_TRUE(horizontal.IsTextCentered());
        // As high as a line of labels.
        EXPECT_GT(rulers[1]->GetGraphics()->GetSize().height, 0);

        DataModel::GUIWidgets::CGUIRulerGraphics& xScale = Find<CGUIXCurveRuler>()->GetRulerGraphics();
        // Stays at 3 for both zooms, unlike the margin of a RULER.
        EXPECT_EQ(xScale.GetMargin(), 3);
        EXPECT_TRUE(xScale.IsTextCentered());
        DataModel::GUIWidgets::CGUIRulerGraphics& yScale = Find<CGUIYCurveRuler>()->GetRulerGraphics();
        EXPECT_EQ(yScale.GetMargin(), 4);
        // The vertical scale ignores text_h_align='center', which the horizontal one above
        // honours.
        EXPECT_FALSE(yScale.IsTextCentered());
    }
}

// A name counts as referred to from either end of a link: g.x_zoom is a target and
// g.x_extra_pixels a source. Both links stand before the graph they name, so its objects must be
// resolved after the whole skin is read.
TEST_F(GraphElementTest, OnlyTheObjectsTheSkinRefersToArePublished)
{
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='x' x_max='1' y_max='1'/><PARAM id='z' max='10'/>"
                     "<PARAM id='e' max='100000'/><PARAM_LINK from='z' to='g.x_zoom'/>"
                     "<PARAM_LINK from='g.x_extra_pixels' to='e'/>"
                     "<CURVE_GRAPH id='g' curve_id='f' width='200' height='50'/>"))
        << Errors();
    CGUICurveViewer* graph = Find<CGUICurveViewer>();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(Exists("g.x_zoom"));
    EXPECT_TRUE(Exists("g.x_extra_pixels"));
    for (const char* name : {"g.anti_alias", "g.y_zoom", "g.orientation", "g.y_extra_pixels", "g.x_offset"})
        EXPECT_FALSE(Exists(name)) << name;
    DataModel::IConstCaptureParam* extra = ConstParam("g.x_extra_pixels");
    ASSERT_NE(extra, nullptr);
    // The extra pixels follow from size and zoom, so the object is published read-only and the
    // writable lookup finds nothing.
    EXPECT_EQ(Param("g.x_extra_pixels"), nullptr);
    EXPECT_EQ(extra->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeInteger));
    EXPECT_EQ(extra->GetInfo().GetMax(), 2147483647.0);
    EXPECT_EQ(extra->GetValue(), 0.0);
    // Zoom 3 on 200 pixels: 400 extra; the size changes it too.
    Param("z")->SetValue(3.0);
    EXPECT_EQ(graph->GetViewer().GetXAxisConfig().GetZoom(), 3.0);
    // The extra is size times (zoom - 1): 200 * (3 - 1) = 400. The parameter e has a maximum of
    // 100000, so the linked copy is not cut off.
    EXPECT_EQ(extra->GetValue(), 400.0);
    EXPECT_EQ(Param("e")->GetValue(), 400.0);
    graph->GetGraphics()->SetSize(Core::C2DSize(100, 50));
    // The zoom is still 3, so 100 * (3 - 1) = 200. The resize alone has to pass the new value
    // through the link.
    EXPECT_EQ(Param("e")->GetValue(), 200.0);
}

TEST_F(GraphElementTest, GridAndMapObjectsDriveTheirWidgets)
{
    ASSERT_TRUE(Load("<PARAM id='p' max='4' type='integer'/><FORMULA_CURVE id='f' formula='x' x_max='1' y_max='1'/>"
                     "<PARAM id='a'/><PARAM id='b'/><PARAM id='c'/><PARAM id='d'/>"
                     "<PARAM_LINK from='grid.x_subdiv_count' to='a'/><PARAM_LINK from='grid.y_subdiv_count' to='b'/>"
                     "<PARAM_LINK from='m.paused' to='c'/><PARAM_LINK from='m.y_zoom' to='d'/>"
                     "<GRID id='grid' x_param_info_id='p.info' x_subdiv_count='2' x_subdiv_count.max='9'/>"
                     "<CURVE_OVER_TIME_COLOR_MAP id='m' curve_id='f' duration_ms='2000' orientation='vertical' "
                     "y_zoom='2' z_reverse='true'/>"))
        << Errors();
    CGUIGrid* grid = Find<CGUIGrid>();
    ASSERT_NE(grid, nullptr);
    DataModel::ICaptureParam* xCount = Param("grid.x_subdiv_count");
    ASSERT_NE(xCount, nullptr);
    EXPECT_EQ(xCount->GetValue(), 2.0);
    // The .max suffix in the skin sets the upper end of the published range. Without it, as for
    // y_subdiv_count below, the range goes up to the largest 32-bit int.
    EXPECT_EQ(xCount->GetInfo().GetMax(), 9.0);
    EXPECT_EQ(Param("grid.y_subdiv_count")->GetInfo().GetMax(), 2147483647.0);
    xCount->SetValue(5.0);
    EXPECT_EQ(grid->GetGridGraphics().GetXSubdivCount(), 5);
    Param("grid.y_subdiv_count")->SetValue(1e12);
    // 1e12 doesn't fit in an int. The test leaves open which count results and asks only that it
    // isn't negative, as a wrapped conversion could be.
    EXPECT_GE(grid->GetGridGraphics().GetYSubdivCount(), 0);

    CGUICurveOverTimeColorMap* map = Find<CGUICurveOverTimeColorMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDrawer().GetDuration(), 2000);
    EXPECT_EQ(map->GetDrawer().GetOrientation(), 1);
    EXPECT_FALSE(map->GetDrawer().IsPaused());
    // The map's axis names are shifted against its viewer's: y_zoom arrives at the viewer's X
    // axis, and z_reverse at its Y axis.
    EXPECT_EQ(map->GetViewer().GetXAxisConfig().GetZoom(), 2.0);
    EXPECT_TRUE(map->GetViewer().GetYAxisConfig().IsReverse());
    DataModel::ICaptureParam* paused = Param("m.paused");
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(TextOf(*paused), "running");
    paused->SetValue(1.0);
    EXPECT_TRUE(map->GetDrawer().IsPaused());
    EXPECT_EQ(TextOf(*paused), "paused");

    // This time paused comes from the skin and not from a write to the object. The load replaces
    // the first skin, so grid, map and paused must not be used after it.
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='x' x_max='1' y_max='1'/>"
                     "<CURVE_OVER_TIME_COLOR_MAP curve_id='f' paused='1'/>"));
    EXPECT_TRUE(Find<CGUICurveOverTimeColorMap>()->GetDrawer().IsPaused());
}

TEST_F(GraphElementTest, AColorScaleShowsItsParameterBetweenItsColours)
{
    ASSERT_TRUE(Load("<PARAM id='p' max='1'/><COLOR_SCALE param_info_id='p.info' low_color='#ff0000' high_color='#0000ff' "
                     "width='5' height='3'/><COLOR_SCALE param_info_id='p.info' orientation='vertical' width='3' "
                     "height='5'/>"))
        << Errors();
    std::vector<CGUIColorScaleViewer*> scales;
    CollectScales(widget->GetRootLightWidget(), scales);
    ASSERT_EQ(scales.size(), 2u);
    CGraphCanvas across(5, 3);
    scales[0]->GetGraphics()->Draw(across.Surface());
    EXPECT_EQ(across.At(0, 1), 0xFFFF0000u);
    // Halfway between red and blue the scale shows pure green, not purple: the colours run through
    // the hues, 0 degrees for red, 120 for green and 240 for blue.
    EXPECT_EQ(across.At(2, 1), 0xFF00FF00u);
    EXPECT_EQ(across.At(4, 1), 0xFF0000FFu);
    EXPECT_EQ(scales[1]->GetScaleGraphics().GetVertical(), 1);
    CGraphCanvas up(3, 5);
    scales[1]->GetGraphics()->Draw(up.Surface());
    EXPECT_EQ(up.At(1, 0), 0xFFFFFFFFu); // white, the default high colour, at the top
    // A vertical scale has its low end at the bottom, and the default low colour is black.
    EXPECT_EQ(up.At(1, 4), 0xFF000000u);
}

// Draws every light widget under `widget` on a canvas of its size.
void DrawAll(GUI::ILightWidget* widget, int& drawn)
{
    if (widget == nullptr)
        return;
    if (Graphics::I2DGraphics* graphics = widget->GetGraphics()) {
        const Core::C2DSize size = graphics->GetSize();
        // Skips empty graphics and those of 4096 pixels or more a side, so an odd size from a skin
        // can't ask for a huge canvas. Children are visited in either case.
        if (size.width > 0 && size.height > 0 && size.width < 4096 && size.height < 4096) {
            CGraphCanvas canvas(size.width, size.height);
            graphics->Draw(canvas.Surface());
            ++drawn;
        }
    }
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        DrawAll(&children->GetItem(), drawn);
}

// Values that are not numbers, infinite, negative or at the limits of int must neither fail the
// load nor stop the drawing. No pixels are compared; the test passes when every skin loads, draws
// and comes back.
TEST_F(GraphElementTest, HostileAttributesLoadAndDraw)
{
    // The curve has no real value on the left half of its range: x = 0.25 asks for the root of
    // -0.25. Drawing thus has to cope with undefined samples besides the odd attributes.
    const std::string model = "<PARAM id='p' max='1'/><FORMULA_CURVE id='f' formula='sqrt(x - 0.5)' x_max='1' "
                              "y_max='1'/><FORMULA_SURFACE id='s' formula='x*y' x_max='1' y_max='1' z_max='1'/>";
    // The counts of 2147483647 would keep a loop over every position running far too long, and
    // overflow an int when one is added. The small fixed widths and heights keep the elements
    // within the size limit of DrawAll.
    const char* const bodies[] = {
        "<GRID x_param_info_id='p.info' y_param_info_id='p.info' line_width='nan' origin_line_width='-3' "
        "subdiv_line_width='1e308' x_subdiv_count='-5' y_subdiv_count='2147483647' x_positions_count='2147483647' "
        "y_zoom='nan' width='50' height='40'/>",
        "<CURVE_GRAPH curve_id='f' sample_rate='nan' graph_style='7' line_width='inf' width='50' height='40'/>",
        "<CURVE_GRAPH curve_id='f' sample_rate='1e30' graph_style='filled' x_positions_count='2147483647' "
        "width='50' height='40'/>",
        "<CURVE_GRAPH curve_id='f' graph_style='bargraph' x_zoom='1e300' x_offset='-7' width='50' height='40'/>",
        "<CURVE_GRID curve_id='f' x_subdiv_count='2147483647' x_positions_count='2147483647' width='50' "
        "height='40'/>",
        "<COLOR_SCALE param_info_id='p.info' positions_count='2147483647' width='50' height='10'/>",
        "<XY_CURVES_GRAPH x_curve_id='f' y_curve_id='f' positions_count='2147483647' line_width='-1' "
        "graph_style='curve' width='50' height='40'/>",
        "<RULER param_info_id='p.info' offset='-1e300' margin='1e300' width='50' height='20'/>",
        "<CURVE_XSCALE curve_id='f' h_margin='-2147483648' x_zoom='1e300' width='50' "
        "height='20'/>",
        "<CURVE_OVER_TIME_COLOR_MAP curve_id='f' duration_ms='-5' sample_rate='nan' y_positions_count='2147483647' "
        "width='50' height='40'/>",
        "<SURFACE_COLORMAP_2DPLOT surface_id='s' sample_rate='-1' z_positions_count='2147483647' width='50' "
        "height='40'/>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(Load(model + body)) << Errors();
        int drawn = 0;
        DrawAll(widget->GetRootLightWidget(), drawn);
        // Without this a skin whose graphics were all skipped would pass with nothing drawn.
        EXPECT_GE(drawn, 1);
    }
}

} // namespace
} // namespace Orrin::AppEngine
