// VIEW_3D and its 3D objects loaded from skins: the object tree, the
// failures that leave the rest of the skin built, and the published objects
// of the view and of the objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/objects/action.h"
#include "datamodel/values/collection.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "gui/native_view.h"
#include "platform/cocoa/driver.h"
#include "script/app_script_engine_factory.h"
#include "skin/model_state.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/skin_ui/open_skin_test_support.h"
#include "widgets/opengl/3d_color_surface.h"
#include "widgets/opengl/3d_gl_script_object.h"
#include "widgets/opengl/3d_grid.h"
#include "widgets/opengl/3d_xyz_curves.h"
#include "widgets/opengl/gui_3d_object_viewer.h"

// The one thread-sanitizer suppression list of this test binary. Mesa's
// renderer hands frames to threads of its own, synchronised inside the
// library where the sanitizer cannot follow.
extern "C" const char* __tsan_default_suppressions()
{
    // Entries are separated by newlines: the first silences reports raised through intercepted
    // calls made from the library, the second those with the library in a reported stack. The
    // sanitizer looks this function up by name, so a second definition in the same binary would
    // clash at link time.
    return "called_from_lib:libOSMesa.so\nrace:libOSMesa.so\n";
}

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::C3DColorSurface;
using DataModel::GUIWidgets::C3DGLScriptObject;
using DataModel::GUIWidgets::C3DGrid;
using DataModel::GUIWidgets::C3DXYZCurves;
using GUI::OpenGL::C3DObjectBase;
using GUI::OpenGL::CGUI3DObjectViewer;
using namespace std::string_literals;

// A curve and a surface for the objects to show.
constexpr const char* kData = "<FORMULA_CURVE id='f' formula='x'/><FORMULA_SURFACE id='s' formula='x'/>";
// Has no blank at either end, so the text around it must supply the separating spaces. As a plain
// pointer it also needs a std::string on one side of each +.
constexpr const char* kCurves = "x_curve_id='f' y_curve_id='f'";

// Shared helpers for finding a built view, walking its object tree and reading published
// parameters. The pointers they hand out belong to the loaded skin, so they must be fetched again
// after a new load.
class View3DElementTest : public Testing::OpenSkinTest
{
protected:
    // Because of the short-circuit, index drops only when a widget really is a viewer, so it
    // counts viewers and not native widgets. With a single viewer, Viewer(1) compares 1 with 0,
    // steps down to 0, finds no further match and returns null.
    CGUI3DObjectViewer* Viewer(size_t index = 0)
    {
        CGUISkinData& data = widget->GetSkinData();
        for (size_t i = 0; i < data.GetNativeWidgetCount(); ++i)
            if (auto* found = dynamic_cast<CGUI3DObjectViewer*>(data.GetNativeWidget(i)); found && index-- == 0)
                return found;
        return nullptr;
    }
    // Casting to a reference means a root of another type throws std::bad_cast instead of giving
    // null. The viewer must already be known to exist.
    static C3DObjectBase& Root(CGUI3DObjectViewer& viewer) { return dynamic_cast<C3DObjectBase&>(viewer.GetRoot()); }
    // Null means either that the index is past the end or that the child has another type, so one
    // null check in a test covers both the count and the kind of object.
    template <typename Object>
    static Object* Child(C3DObjectBase& parent, size_t index)
    {
        return index < parent.GetChildCount() ? dynamic_cast<Object*>(parent.GetChild(index)) : nullptr;
    }
    // Both passes through the loader alone: a failed load keeps what it built.
    bool LoadKeepingFailures(const std::string& body)
    {
        // The old skin and the factory's contexts are cleared first, so what the tests count
        // afterwards comes from this body alone. The temporary path string lives until LoadFile
        // returns, which is as long as its c_str() is needed.
        widget->UnloadSkin();
        widget->GetFactory().ResetContexts();
        return widget->GetFactory().LoadFile(Write("skin.xml", "<SKIN width='300' height='300'>" + body + "</SKIN>").c_str(),
                                             nullptr);
    }
    CSkinUIElementsHandler& Handler() { return widget->GetFactory().GetElementsHandler(); }
    double Value(const char* id)
    {
        // A missing parameter reads as -1000, which lies outside the values these tests expect, so
        // the comparison fails with a visible number instead of dereferencing null.
        DataModel::ICaptureParam* param = Param(id);
        return param != nullptr ? param->GetValue() : -1000;
    }
};

// Document order is curve (10), curve (20) holding a grid, surface; the root's list is therefore
// surface, curve 20, curve 10. The differing position counts are what tell the two curves apart.
TEST_F(View3DElementTest, ObjectsAttachInReverseDocumentOrderAndNestInsideEachOther)
{
    OpenWindow(300, 300);
    ASSERT_TRUE(Load(std::string(kData) +
                     "<VIEW_3D width='100' height='100'><XY_CURVES_3D " + kCurves + " positions_count='10'/>"
                     "<XY_CURVES_3D " + kCurves + " positions_count='20' x_position='0.25' y_position='-0.5'>"
                     "<GRID_3D x_position='0.5' z_position='0.125' opacity='3' visible='0'/></XY_CURVES_3D>"
                     "<COLOR_SURFACE_3D surface_id='s'/></VIEW_3D>"))
        << ::testing::PrintToString(Messages());
    CGUI3DObjectViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    C3DObjectBase& root = Root(*viewer);
    // Three and not four: the grid is written inside the second curve and must hang below that
    // curve, not below the root.
    ASSERT_EQ(root.GetChildCount(), 3u);
    // The view draws its children in list order: the last element first.
    EXPECT_NE(Child<C3DColorSurface>(root, 0), nullptr);
    C3DXYZCurves* second = Child<C3DXYZCurves>(root, 1);
    C3DXYZCurves* first = Child<C3DXYZCurves>(root, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second->GetPositionsCount(), 20);
    EXPECT_EQ(first->GetPositionsCount(), 10);
    EXPECT_EQ(first->GetChildCount(), 0u);
    ASSERT_EQ(second->GetChildCount(), 1u);
    C3DGrid* grid = Child<C3DGrid>(*second, 0);
    ASSERT_NE(grid, nullptr);
    // The positions are sums of powers of two, which float holds exactly, so plain equality is
    // enough.
    EXPECT_EQ(second->GetPosition().x, 0.25f);
    EXPECT_EQ(second->GetPosition().y, -0.5f);
    EXPECT_EQ(grid->GetPosition().x, 0.5f);
    EXPECT_EQ(grid->GetPosition().z, 0.125f);
    // The skin asks for an opacity of 3, and the object ends up at 1, the upper limit.
    EXPECT_EQ(grid->GetOpacity(), 1.0f);
    // Hiding the nested grid must stay its own state; the curve that holds it is still visible.
    EXPECT_FALSE(grid->IsVisible());
    EXPECT_TRUE(second->IsVisible());
    // The grid's lines keep their fixed colour.
    EXPECT_EQ(grid->GetColor(), Core::CColor(225, 225, 225));
}

// Compares a view whose collection grows and shrinks while loaded with views freshly loaded at the
// same counts. An object left attached by a removed item would make the root's child count drift
// from the fresh figure.
TEST_F(View3DElementTest, ObjectsOfRemovedCollectionItemsLeaveTheView)
{
    OpenWindow(300, 300);
    const auto body = [](int count) {
        return std::string(kData) + "<VIEW_3D width='100' height='100'><GRID_3D/><COLLECTION id='C' count='" +
               std::to_string(count) + "'><XY_CURVES_3D " + kCurves +
               "><GRID_3D/></XY_CURVES_3D></COLLECTION></VIEW_3D>";
    };
    // Looks the viewer up on each call, since every load builds a new one, and gives 0 when there
    // is none.
    const auto rootChildren = [this] { return Viewer() != nullptr ? Root(*Viewer()).GetChildCount() : 0u; };
    // Indexed by the item count itself, so four slots are needed to reach fresh[3]. Slots 1 and 2
    // are never filled or read.
    size_t fresh[4] = {};
    for (int count : {0, 3}) {
        ASSERT_TRUE(Load(body(count))) << ::testing::PrintToString(Messages());
        fresh[count] = rootChildren();
    }
    // With no items only the lone GRID_3D is left under the root. This pins the baseline, so the
    // later comparisons cannot pass on a view that failed to appear.
    ASSERT_EQ(fresh[0], 1u);

    // Starts again from an empty collection, so that the items below are created in a view that
    // already exists and not during the load.
    ASSERT_TRUE(Load(body(0)));
    Runtime::IDynamicObject* object = Model().GetAllObjects()->FindObject("C");
    ASSERT_NE(object, nullptr);
    // The GUID passed to GetMember must name the same interface as the cast, because static_cast
    // checks nothing at run time.
    auto* collection =
        static_cast<DataModel::ICollection*>(object->GetMember(Runtime::GetInterfaceGUID<DataModel::ICollection>()));
    ASSERT_NE(collection, nullptr);
    // Repeating the cycle shows leftovers that add up: one stray object per round would already
    // break the count after the first SetCount(0).
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE(cycle);
        collection->SetCount(3);
        EXPECT_EQ(rootChildren(), fresh[3]);
        collection->SetCount(0);
        EXPECT_EQ(rootChildren(), fresh[0]);
    }
    // The items still standing at the end go with the skin.
    collection->SetCount(2);
    widget->UnloadSkin();
}

// The load reports failure, yet the skin has to stay usable: one view, its objects attached, and
// the container for later elements restored.
TEST_F(View3DElementTest, AViewInsideAnotherFailsAndTheOuterViewKeepsItsObjectsAndItsContainer)
{
    OpenWindow(300, 300);
    EXPECT_FALSE(LoadKeepingFailures(
        "<WIDGET width='10' height='10'/>"
        "<VIEW_3D width='100' height='100'><GRID_3D/><VIEW_3D><GRID_3D/></VIEW_3D><GRID_3D/></VIEW_3D>"
        "<WIDGET width='10' height='10'/>"));
    EXPECT_TRUE(Testing::Contains(Messages(), "Cannot instantiate a 3D viewer within another"))
        << ::testing::PrintToString(Messages());
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_EQ(Viewer(1), nullptr);
    // One grid stands before the rejected view, one inside it and one after it. All three end up
    // under the outer root, so the children of the failed element are still built.
    EXPECT_EQ(Root(*Viewer()).GetChildCount(), 3u);
    // The widget after the view lands where the one before it did.
    std::vector<GUI::ILightWidget*> containers;
    // A std::function is used because the lambda calls itself by name. It visits a parent before
    // its children and notes the container of each CGraphicsLightWidget, here the two WIDGET
    // elements around the view.
    std::function<void(GUI::ILightWidget*)> walk = [&](GUI::ILightWidget* light) {
        if (light == nullptr)
            return;
        if (dynamic_cast<GUI::LightWidgets::CGraphicsLightWidget*>(light) != nullptr)
            containers.push_back(light->GetContainer());
        // The caller owns the iterator it gets from CreateChildrenIterator, so the smart pointer
        // frees it at each level of the recursion.
        std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(light->CreateChildrenIterator());
        for (children->First(); !children->IsEnd(); children->Next())
            walk(&children->GetItem());
    };
    walk(widget->GetRootLightWidget());
    // Must stop the test on a mismatch, as the next line indexes both entries.
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(containers[0], containers[1]);
    // Depth zero shows that the levels pushed for the views were popped again, on the failing path
    // too.
    EXPECT_EQ(Handler().GetStackDepth(), 0u);
}

TEST_F(View3DElementTest, ObjectElementsThatMakeNoObjectLeaveTheRestBuilt)
{
    OpenWindow(300, 300);
    // Each row gives the body, whether a script engine is present, the expected load result, the
    // message and the number of grids under the root. In the second row a missing engine is no
    // load failure: the script object is dropped and its inner grid joins the two others, making
    // 3. An empty or absent render_script does fail the load.
    const struct
    {
        const char* body;
        bool engine;
        bool loads;
        const char* message;
        size_t children;
    } cases[] = {
        {"<GRID_3D/><VIEW_3D><GRID_3D/></VIEW_3D>", true, false, "Cannot create 3D Object outside of a 3D Viewer", 1},
        {"<VIEW_3D><GL_OBJECT_3D render_script='int a = 1;'><GRID_3D/></GL_OBJECT_3D><GRID_3D/><GRID_3D/></VIEW_3D>",
         false, true, "no script engine available, cannot use script.", 3},
        {"<VIEW_3D><GL_OBJECT_3D render_script=''/><GRID_3D/><GRID_3D/></VIEW_3D>", true, false,
         "render_script attribute is empty", 2},
        {"<VIEW_3D><GL_OBJECT_3D/><GRID_3D/></VIEW_3D>", true, false, "render_script attribute is empty", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        widget->UnloadSkin();
        // Setting a factory hands back the one it replaces, which is kept here and put back right
        // after the load. The check in between is an EXPECT, so a mismatch cannot leave the
        // handler without its engine for the next row.
        IAppScriptEngineFactory* previous = nullptr;
        if (!c.engine)
            previous = Handler().GetModelFactory().SetScriptEngineFactory(nullptr);
        EXPECT_EQ(LoadKeepingFailures(c.body), c.loads);
        if (!c.engine)
            Handler().GetModelFactory().SetScriptEngineFactory(previous);
        EXPECT_TRUE(Testing::Contains(Messages(), c.message)) << ::testing::PrintToString(Messages());
        ASSERT_NE(Viewer(), nullptr);
        C3DObjectBase& root = Root(*Viewer());
        EXPECT_EQ(root.GetChildCount(), c.children);
        // Finding nothing but grids proves that the rejected script objects left no child of their
        // own behind.
        for (size_t i = 0; i < root.GetChildCount(); ++i)
            EXPECT_NE(Child<C3DGrid>(root, i), nullptr) << i;
        EXPECT_EQ(Handler().GetStackDepth(), 0u);
    }
}

TEST_F(View3DElementTest, TheHomeViewpointStandsWithoutAnIdAndPublishesNothing)
{
    OpenWindow(300, 300);
    // Without attributes the view stands at tz -2 and rx 0. The last row gives values that are not
    // finite, and these fall back to the same defaults instead of reaching the view.
    const struct
    {
        const char* attributes;
        float tz, rx;
    } cases[] = {
        {"transform.tz='-2'", -2, 0},
        {"", -2, 0},
        {"transform.tz='-7.5' transform.rx='90'", -7.5f, 90},
        {"transform.tz='nan' transform.rx='inf'", -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<VIEW_3D width='50' height='50' ") + c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        ASSERT_NE(Viewer(), nullptr);
        EXPECT_EQ(Viewer()->GetTranslationZ(), c.tz);
        EXPECT_NEAR(Viewer()->GetRotationX(), c.rx, 1e-4);
        // A right click returns there.
        Viewer()->SetTranslationZ(-1);
        Viewer()->ResetViewpoint();
        EXPECT_EQ(Viewer()->GetTranslationZ(), c.tz);
    }
    // Nothing named after the view exists without its id.
    ASSERT_TRUE(Load("<VIEW_3D width='50' height='50' persistent_viewpoint='1'/>"));
    // Both spellings are checked: a name built from an empty id and a dot, and one without any
    // prefix. The view asks for persistence, so a missing id is the one thing that holds the
    // objects back.
    EXPECT_EQ(Param(".transform.tz"), nullptr);
    EXPECT_EQ(Param("transform.tz"), nullptr);
}

TEST_F(View3DElementTest, TransformObjectsFollowTheViewAndItsMouseGesture)
{
    OpenWindow(300, 300);
    ASSERT_TRUE(Load("<VIEW_3D id='v' width='100' height='100' persistent_viewpoint='1' transform.tx.min='-5' "
                     "transform.tz.default='-3' transform.ry='45'/>"))
        << ::testing::PrintToString(Messages());
    CGUI3DObjectViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    // The attributes move single ends of the built-in ranges: transform.tx.min changes -10 to -5
    // and leaves the maximum at 10, transform.tz.default sets -3, and the plain transform.ry value
    // becomes that parameter's default.
    const struct
    {
        const char* id;
        double min, max, defaultValue;
    } ranges[] = {
        {"v.transform.rx", -180, 180, 0}, {"v.transform.ry", -180, 180, 45}, {"v.transform.rz", -180, 180, 0},
        {"v.transform.tx", -5, 10, 0},    {"v.transform.ty", -10, 10, 0},    {"v.transform.tz", -20, 0, -3},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.id);
        DataModel::ICaptureParam* param = Param(r.id);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->GetInfo().GetMin(), r.min);
        EXPECT_EQ(param->GetInfo().GetMax(), r.max);
        EXPECT_NEAR(param->GetInfo().GetDefault(), r.defaultValue, 1e-4);
    }
    EXPECT_NEAR(Value("v.transform.ry"), 45, 1e-4) << "degrees";

    // Written values move the view; the view's own changes reach the objects.
    Param("v.transform.rx")->SetValue(30);
    EXPECT_NEAR(viewer->GetRotationX(), 30, 1e-4);
    viewer->SetTranslationY(2.5f);
    EXPECT_EQ(Value("v.transform.ty"), 2.5);
    viewer->SetTranslationY(0);

    // A vertical drag turns the scene about x; the drag is a gesture of the
    // whole skin while it lasts.
    CGUISkinData& data = widget->GetSkinData();
    // The view's top-left corner in the window's content.
    Core::C2DPoint origin(0, 0);
    // Adds up the offsets of the view and its ancestors below the content view. A view at (5, 10)
    // in a parent at (20, 30) would give (25, 40).
    for (id view = viewer->GetNativeHandle(); view != nil && view != StandIn::Cocoa::Testing::ContentView(window);
         view = GUI::GetNativeParentView(view)) {
        const Core::C2DPoint position = GUI::GetNativeViewPosition(view);
        origin = Core::C2DPoint(origin.x + position.x, origin.y + position.y);
    }
    // Both points share the same x and lie inside the 100 by 100 view, 40 units apart, so the
    // movement has no horizontal part.
    const NSPoint from = NSMakePoint(origin.x + 50, origin.y + 30);
    const NSPoint to = NSMakePoint(origin.x + 50, origin.y + 70);
    // Drawn once, so that the view has its projection.
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    StandIn::Cocoa::AdvanceTime(1);
    StandIn::Cocoa::PressMouse(window, from);
    StandIn::Cocoa::MoveMouse(window, to);
    // Capture has to be read between the move and the release, while the gesture is still open.
    EXPECT_TRUE(data.IsCapturing());
    EXPECT_TRUE(Param("v.transform.rx")->IsCapturing());
    StandIn::Cocoa::ReleaseMouse(window, to);
    EXPECT_FALSE(data.IsCapturing());
    // The drag starts from the 30 degrees written earlier. Only a change of more than one degree
    // is required, not its direction or exact size.
    EXPECT_GT(std::fabs(viewer->GetRotationX() - 30), 1);
    EXPECT_NEAR(Value("v.transform.rx"), viewer->GetRotationX(), 1e-4);

    // Saved with the skin's state although nothing refers to them.
    CModelState state;
    Model().GetState(state, nullptr, false);
    std::vector<std::string> saved;
    for (const auto& param : state.GetParams())
        saved.emplace_back(param.GetName());
    for (const char* id : {"v.transform.rx", "v.transform.tz"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), id), saved.end()) << id;

    ASSERT_TRUE(Load("<VIEW_3D id='v' width='100' height='100'/>"));
    EXPECT_EQ(Param("v.transform.rx"), nullptr) << "not persistent: only when referred to";
}

TEST_F(View3DElementTest, RendererTextsAreEmptyUntilTheViewExists)
{
    // The skin is loaded before any window is open, so no native view exists yet. The script's
    // requires list is what refers to the three texts.
    ASSERT_TRUE(Load("<SCRIPT script='int unused;' requires='v.vendor;v.renderer;v.version'/>"
                     "<VIEW_3D id='v' width='40' height='40'/>"))
        << ::testing::PrintToString(Messages());
    // Returns "(none)" for an absent object or a null string, which keeps those cases apart from a
    // published text that is empty.
    const auto text = [&](const char* id) {
        auto* string = Object<DataModel::IConstCaptureString>(id);
        return string != nullptr && string->GetValue() != nullptr ? std::string(string->GetValue()) : "(none)";
    };
    for (const char* id : {"v.vendor", "v.renderer", "v.version"})
        EXPECT_EQ(text(id), "") << id;
    OpenWindow(300, 300);
    ASSERT_NE(Viewer(), nullptr);
    ASSERT_NE(Viewer()->GetNativeHandle(), nullptr);
    EXPECT_EQ(text("v.vendor"), Viewer()->GetVendor());
    EXPECT_EQ(text("v.renderer"), Viewer()->GetRenderer());
    EXPECT_EQ(text("v.version"), Viewer()->GetVersion());
    // Without this the comparisons above could pass on two empty strings.
    EXPECT_NE(text("v.renderer"), "");
}

TEST_F(View3DElementTest, ObjectParametersAndTheirRanges)
{
    OpenWindow(300, 300);
    // The s suffix makes the first literal a std::string, so kCurves can be appended to the sum.
    // The formula data comes last here, so the view's elements refer to objects declared after
    // them.
    ASSERT_TRUE(Load("<SCRIPT script='int unused;' requires='s.draw_style;s.opacity;c.positions_count;c.visible'/>"s
                     "<VIEW_3D width='100' height='100'>"
                     "<COLOR_SURFACE_3D id='s' surface_id='s' draw_style='points' opacity='0.5'/>"
                     "<XY_CURVES_3D id='c' " + kCurves + " positions_count='2147483647' positions_count.max='100'/>"
                     "</VIEW_3D>" + kData))
        << ::testing::PrintToString(Messages());
    // Beyond what a frame draws: kept, and reported once.
    bool reported = false;
    for (const auto& box : Boxes())
        reported = reported || box.text.find("XY_CURVES_3D: positions count limited to 65536.") != std::string::npos;
    EXPECT_TRUE(reported);
    C3DObjectBase& root = Root(*Viewer());
    // The curves stand later in the document than the surface, so they are at index 0.
    C3DXYZCurves* curves = Child<C3DXYZCurves>(root, 0);
    C3DColorSurface* surface = Child<C3DColorSurface>(root, 1);
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(surface, nullptr);

    DataModel::ICaptureParam* style = Param("s.draw_style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetInfo().GetMin(), 1);
    EXPECT_EQ(style->GetInfo().GetMax(), 2);
    // The skin's points style is value 0, below the minimum of 1. The default keeps it, while the
    // range offers just 1 and 2; writing 1 selects wireframe.
    EXPECT_EQ(style->GetInfo().GetDefault(), 0) << "the points style lies outside the range";
    style->SetValue(1);
    EXPECT_EQ(surface->GetDrawStyle(), C3DColorSurface::kWireframe);

    DataModel::ICaptureParam* opacity = Param("s.opacity");
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->GetInfo().GetDefault(), 0.5);
    opacity->SetValue(0.25);
    EXPECT_EQ(surface->GetOpacity(), 0.25f);

    DataModel::ICaptureParam* count = Param("c.positions_count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetInfo().GetMax(), 100);
    // The attribute exceeds both the parameter's maximum of 100 and the drawing limit of 65536,
    // yet the object still holds it as given. A written 50 then replaces it.
    EXPECT_EQ(curves->GetPositionsCount(), 2147483647) << "kept; the drawing caps it";
    count->SetValue(50);
    EXPECT_EQ(curves->GetPositionsCount(), 50);
    DataModel::ICaptureParam* visible = Param("c.visible");
    ASSERT_NE(visible, nullptr);
    visible->SetValue(0);
    EXPECT_FALSE(curves->IsVisible());
}

// The script adds 1 to runs whenever it is executed, which turns the parameter into a counter of
// drawings. Each window snapshot gives the view a chance to draw.
TEST_F(View3DElementTest, AScriptObjectDrawsWithItsScriptUntilTheModelDisconnects)
{
    OpenWindow(300, 300);
    ASSERT_TRUE(Load("<PARAM id='runs' max='1000'/>"
                     "<VIEW_3D width='100' height='100'><GL_OBJECT_3D id='g' requires='runs;g.Invalidate' "
                     "render_script='runs = runs + 1; glBegin(GL_POINTS); glEnd();'/></VIEW_3D>"))
        << ::testing::PrintToString(Messages());
    ASSERT_NE(Viewer(), nullptr);
    ASSERT_NE(Child<C3DGLScriptObject>(Root(*Viewer()), 0), nullptr);
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    // The first snapshot may draw more than once, so the later checks are relative to this figure.
    const double drawn = Value("runs");
    EXPECT_GE(drawn, 1);
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    EXPECT_EQ(Value("runs"), drawn) << "nothing changed, nothing drawn";

    auto* invalidate = Object<DataModel::Objects::IConstAction>("g.Invalidate");
    ASSERT_NE(invalidate, nullptr);
    // The lookup yields the const interface while Execute is not a const member, hence the cast.
    const_cast<DataModel::Objects::IConstAction*>(invalidate)->Execute();
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    EXPECT_EQ(Value("runs"), drawn + 1);

    // Fetched before the disconnect, so the counter can still be read directly afterwards. The
    // Invalidate and snapshot that follow would raise it to drawn + 2 if the script still ran.
    DataModel::ICaptureParam* runs = Param("runs");
    widget->GetSkinData().GetSkinModel().Disconnect();
    Child<C3DGLScriptObject>(Root(*Viewer()), 0)->Invalidate();
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    EXPECT_EQ(runs->GetValue(), drawn + 1);
}

// A view's script that ends the item holding the view, while the view
// draws: the item goes once the drawing is over.
TEST_F(View3DElementTest, AScriptObjectThatEndsItsOwnItemWhileDrawnEndsItAfterTheDrawing)
{
    OpenWindow(300, 300);
    ASSERT_TRUE(Load("<PARAM id='runs' max='1000'/><COLLECTION id='O' count='1' max_count='4'>"
                     "<VIEW_3D width='100' height='100'><GL_OBJECT_3D requires='runs;O.count' "
                     "render_script='runs = runs + 1; O.count = 0;'/></VIEW_3D></COLLECTION>"))
        << ::testing::PrintToString(Messages());
    // Loading alone must not run the script; the item is still there until the snapshot draws it.
    EXPECT_EQ(Value("runs"), 0);
    cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
    // Lets the postponed removal run before the results are read. The script sets O.count to 0
    // from inside the drawing, when its own view is still in use.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_GE(Value("runs"), 1);
    EXPECT_EQ(Value("O.count"), 0.0);
}

} // namespace
} // namespace Orrin::AppEngine
