// The graph elements loaded from skins: curve and surface bindings and their
// messages, the axis attributes and published objects of the viewer groups,
// each element's attributes, and what the widgets draw at two zooms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/ui/gui_skin_data.h"
#include "tests/skin/ui/skin_ui_test_support.h"
#include "widgets/gui_surface_color_map.h"
#include "widgets/xy_curves_viewer.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUISurfaceColorMap;
using DataModel::GUIWidgets::CXYCurvesViewer;

// Returns the first match with parents tested before their children. A skin with two widgets of
// the same type would therefore give only the first, so the skins here hold one of each type they
// look up.
template <typename Widget>
Widget* FindWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

// GetValueAsText hands over an array that the caller must free with delete[]. Null becomes an
// empty string, because building a std::string from a null pointer is undefined.
std::string TextOf(DataModel::IConstCaptureParam& param)
{
    char* text = param.GetValueAsText();
    std::string result(text != nullptr ? text : "");
    delete[] text;
    return result;
}

// Works without a window or native view: the tests read the viewers' settings from the light
// widgets and the published values from the skin model.
class GraphElementTest : public Testing::SkinWidgetTest
{
protected:
    // Each call unloads the previous skin first, so the cases of a loop don't see one another's
    // objects. Widgets and parameters found earlier must be looked up again afterwards.
    bool Load(const std::string& body, const std::string& skinAttributes = "width='300' height='200'")
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename Widget>
    Widget* Find()
    {
        return FindWidget<Widget>(widget->GetRootLightWidget());
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Asks for the writable interface, so tests can set a value through the object and watch the
    // viewer follow.
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    DataModel::IConstCaptureParam* ConstParam(const char* id)
    {
        return FindTypedObject<DataModel::IConstCaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Looks the id up without asking for a type, so a false result means that no object of any
    // kind has this name.
    bool Exists(const char* id) { return Model().GetAllObjects()->FindObject(id) != nullptr; }
    // The error boxes' texts since the last call, joined.
    std::string Errors()
    {
        std::string all;
        for (const auto& box : Boxes())
            all += box.text + "\n";
        return all;
    }
};

TEST_F(GraphElementTest, CurveAndSurfaceIdentifiersAreLookedUpAsReadOnlyObjectsAtLinkTime)
{
    // Three kinds of failure are told apart: an id that names nothing, an id that is left out (the
    // message then has nothing before its colon), and an id of an object of another type. A PARAM
    // is no curve, and a curve is no surface.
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
        EXPECT_EQ(Load(c.body), c.message == nullptr);
        // Taken once per case, straight after its load, so that the boxes of one case don't count
        // for the next.
        const std::string errors = Errors();
        // The message is searched for inside the text, so the box may say more around it. A case
        // without a message must raise no box at all.
        if (c.message != nullptr)
            EXPECT_NE(errors.find(std::string("error: ") + c.message), std::string::npos) << errors;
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
    // The formulas differ, so equal pointers would mean that both viewers got the same curve.
    EXPECT_NE(xy->GetYCurveViewer().GetCurve(), xy->GetXCurveViewer().GetCurve());
    // At 1.0 the curve f gives x = 1 and g gives 1 - x = 0, so exchanging the two bindings would
    // fail both checks.
    EXPECT_NEAR(xy->GetXCurveViewer().GetPositionAt(false, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(xy->GetYCurveViewer().GetPositionAt(false, 1.0), 0.0, 1e-9);
    CGUISurfaceColorMap* map = Find<CGUISurfaceColorMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->GetViewer().GetSurface(), nullptr);
}

TEST_F(GraphElementTest, TheCurveViewerGroupPrefixesEachAxisAndOneOrientationDrivesBothViewers)
{
    // The links name objects of g before the element that publishes them, and the load still
    // succeeds, so the order in the skin doesn't matter. The target zoom has max='10' to leave
    // room for the value 2. Errors() is streamed only when the assertion fails, so a passing run
    // doesn't use up the boxes.
    ASSERT_TRUE(Load("<FORMULA_CURVE id='f' formula='x'/><PARAM id='xo'/><PARAM id='yo'/><PARAM id='zoom' max='10'/>"
                     "<PARAM_LINK from='g.x_curve.orientation' to='xo'/>"
                     "<PARAM_LINK from='g.y_curve.orientation' to='yo'/>"
                     "<PARAM_LINK from='g.y_curve.x_zoom' to='zoom'/>"
                     "<XY_CURVES_GRAPH id='g' x_curve_id='f' y_curve_id='f' orientation='vertical' x_curve.y_zoom='3' y_curve.x_zoom='2' "
                     "x_curve.x_reverse='true' x_curve.orientation.label='X side'/>"))
        << Errors();
    CXYCurvesViewer* xy = Find<CXYCurvesViewer>();
    ASSERT_NE(xy, nullptr);
    // The single orientation attribute turns both viewers, while a prefixed attribute reaches one
    // axis of one viewer: x_curve.y_zoom='3' sets the Y zoom of the first viewer and leaves its X
    // zoom at 1.
    EXPECT_TRUE(xy->GetXCurveViewer().IsVertical());
    EXPECT_TRUE(xy->GetYCurveViewer().IsVertical());
    EXPECT_EQ(xy->GetXCurveViewer().GetYAxisConfig().GetZoom(), 3.0);
    EXPECT_EQ(xy->GetXCurveViewer().GetXAxisConfig().GetZoom(), 1.0);
    EXPECT_EQ(xy->GetYCurveViewer().GetXAxisConfig().GetZoom(), 2.0);
    EXPECT_TRUE(xy->GetXCurveViewer().GetXAxisConfig().IsReverse());
    EXPECT_FALSE(xy->GetYCurveViewer().GetXAxisConfig().IsReverse());

    DataModel::ICaptureParam* xOrientation = Param("g.x_curve.orientation");
    ASSERT_NE(xOrientation, nullptr);
    ASSERT_NE(Param("g.y_curve.orientation"), nullptr);
    // The orientation is published as a boolean with texts of its own: 1 reads "vertical" and 0
    // reads "horizontal". Its default here is 1, matching the vertical orientation written in the
    // skin.
    EXPECT_EQ(xOrientation->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeBoolean));
    EXPECT_EQ(TextOf(*xOrientation), "vertical");
    EXPECT_EQ(xOrientation->GetInfo().GetDefault(), 1.0);
    // The PARAM sets no value itself; the 2 comes over the link from y_curve.x_zoom.
    EXPECT_EQ(Param("zoom")->GetValue(), 2.0);
    // Written through the object: only its own viewer turns.
    xOrientation->SetValue(0.0);
    EXPECT_FALSE(xy->GetXCurveViewer().IsVertical());
    EXPECT_TRUE(xy->GetYCurveViewer().IsVertical());
    EXPECT_EQ(TextOf(*xOrientation), "horizontal");
    // Only the names the skin refers to are published.
    EXPECT_FALSE(Exists("g.x_curve.x_zoom"));
    EXPECT_FALSE(Exists("g.anti_alias"));
    // Writing an attribute in the element isn't enough to publish it: orientation is set above,
    // but no link names g.orientation.
    EXPECT_FALSE(Exists("g.orientation"));
}

TEST_F(GraphElementTest, TheSurfaceViewerGroupPublishesThreeAxes)
{
    // Each link publishes one setting of a different axis: the step count of Z, the zoom of X and
    // the direction of Y. The targets of the first two get a max above the values 7 and 4 that
    // they receive.
    ASSERT_TRUE(Load("<PARAM id='a' max='100'/><PARAM id='b' max='10'/><PARAM id='c'/>"
                     "<PARAM_LINK from='m.z_positions_count' to='a'/><PARAM_LINK from='m.x_zoom' to='b'/>"
                     "<PARAM_LINK from='m.y_reverse' to='c'/>"
                     "<FORMULA_SURFACE id='s' formula='x*y'/>"
                     "<SURFACE_COLORMAP_2DPLOT id='m' surface_id='s' z_positions_count='7' x_zoom='4' "
                     "y_reverse='1'/>"))
        << Errors();
    CGUISurfaceColorMap* map = Find<CGUISurfaceColorMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetViewer().GetZAxisConfig().GetStepsCount(), 7);
    EXPECT_EQ(map->GetViewer().GetXAxisConfig().GetZoom(), 4.0);
    EXPECT_TRUE(map->GetViewer().GetYAxisConfig().IsReverse());
    // The first two values are read at the far end of their links, the third from the published
    // object itself, where a reversed axis reads as 1.
    EXPECT_EQ(Param("a")->GetValue(), 7.0);
    EXPECT_EQ(Param("b")->GetValue(), 4.0);
    EXPECT_EQ(Param("m.y_reverse")->GetValue(), 1.0);
    // The object works in both directions: it showed the skin's zoom of 4, and writing 2 changes
    // the viewer's axis at once.
    Param("m.x_zoom")->SetValue(2.0);
    EXPECT_EQ(map->GetViewer().GetXAxisConfig().GetZoom(), 2.0);
}

} // namespace
} // namespace Orrin::AppEngine
