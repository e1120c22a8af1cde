// CANVAS loaded from skins and drawn by the skin's script engine: the
// element's id standing for "this", the skin units at a zoom, the font and
// colour objects, the redraw action, the flags, and a skin without a script
// engine.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "datamodel/objects/action.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "platform/cocoa/driver.h"
#include "script/app_script_engine_factory.h"
#include "skin_ui/script_canvas_graphics.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/skin_ui/open_skin_test_support.h"
#include "tests/support/reference_image.h"
#include "gui/text_light_widget.h"

namespace Orrin::AppEngine {
namespace {

using GUI::LightWidgets::CGraphicsLightWidget;

// Loads canvas skins into a 200 by 200 window and reads the results back in two ways: from
// parameters that the script sets, and from pixels of a window snapshot. Scripts run when the
// canvas is painted, so a test calls Snap before it looks at either.
class CanvasElementTest : public Testing::OpenSkinTest
{
protected:
    void SetUp() override
    {
        OpenSkinTest::SetUp();
        OpenWindow(200, 200);
    }
    void TearDown() override
    {
        // A test that never called Snap has no snapshot to free.
        if (snapshot != nullptr)
            cairo_surface_destroy(snapshot);
        OpenSkinTest::TearDown();
    }
    // The canvas's light widget; null when the skin made none.
    CGraphicsLightWidget* CanvasWidget(int skip = 0)
    {
        // skip is the number of canvases to pass over: 0 gives the first in tree order, 1 the
        // second. The search counts down this call's own copy.
        return FindCanvas(widget->GetRootLightWidget(), skip);
    }
    CScriptCanvasGraphics* Canvas(int skip = 0)
    {
        CGraphicsLightWidget* light = CanvasWidget(skip);
        return light != nullptr ? dynamic_cast<CScriptCanvasGraphics*>(light->GetGraphics()) : nullptr;
    }
    // Paints what needs it and keeps the window's picture.
    void Snap()
    {
        // The fixture keeps one snapshot at a time, so the earlier one is freed before it is
        // replaced.
        if (snapshot != nullptr)
            cairo_surface_destroy(snapshot);
        snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
        ASSERT_NE(snapshot, nullptr);
    }
    // The mask drops the top byte, so a pixel compares as plain 0xRRGGBB: pure red is 0xFF0000.
    uint32_t Pixel(int x, int y) { return StandIn::Cocoa::Testing::PixelAt(snapshot, x, y) & 0xFFFFFF; }
    // A missing parameter reads as -1. No test expects that value, so the comparison fails instead
    // of crashing on a null pointer.
    double Value(const char* id)
    {
        DataModel::ICaptureParam* param = Param(id);
        return param != nullptr ? param->GetValue() : -1;
    }
    CSkinUIElementsHandler& Handler() { return widget->GetFactory().GetElementsHandler(); }
    // Collects the names of all objects in the model. The set makes two skins comparable whatever
    // order the model lists them in.
    std::set<std::string> Names()
    {
        std::set<std::string> names;
        std::unique_ptr<Containers::IConstValueIterator<const char*>> it(Model().GetAllObjects()->NewNamesIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            names.insert(it->GetValue());
        return names;
    }

    // Owned by the fixture: Snap replaces it and TearDown frees it.
    cairo_surface_t* snapshot = nullptr;

private:
    // Depth-first search that shares one counter over the whole recursion, so canvases are counted
    // across branches and not per branch.
    static CGraphicsLightWidget* FindCanvas(GUI::ILightWidget* light, int& skip)
    {
        if (light == nullptr)
            return nullptr;
        // The order of the conditions matters: skip-- comes last and so counts only widgets that
        // really hold a script canvas. With skip = 1 the first canvas lowers it to 0 and is passed
        // over, and the second is returned.
        if (auto* found = dynamic_cast<CGraphicsLightWidget*>(light);
            found != nullptr && dynamic_cast<CScriptCanvasGraphics*>(found->GetGraphics()) != nullptr && skip-- == 0)
            return found;
        std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(light->CreateChildrenIterator());
        for (children->First(); !children->IsEnd(); children->Next())
            if (CGraphicsLightWidget* found = FindCanvas(&children->GetItem(), skip))
                return found;
        return nullptr;
    }
    static CGraphicsLightWidget* FindCanvas(GUI::ILightWidget* light, int&& skip) { return FindCanvas(light, skip); }
};

// With an id, "this" in the script is replaced by the id wherever it stands as a whole word, so
// this.value reads the parameter meter.value.
TEST_F(CanvasElementTest, TheIdStandsForTheWholeWordThis)
{
    // "thisValue" and "my_this" are names of their own; the string "this"
    // is a whole word too, so only the canvas without an id keeps it.
    const std::string model = "<PARAM id='meter.value' max='10' default='2'/><PARAM id='total' max='100000'/>"
                              "<PARAM id='kept' max='1'/>"
                              "<SCRIPT script='double thisValue = 3; double my_this = 4;'/>";
    // The expected total is 2 + 3 * 10 + 4 * 100 = 432. Each term has its own decimal place, so a
    // wrong digit tells which name was misread.
    ASSERT_TRUE(Load(model + "<CANVAS id='meter' width='10' height='10' requires='meter.value;total' "
                             "render_script='total = this.value + thisValue * 10 + my_this * 100;'/>"))
        << ::testing::PrintToString(Messages());
    ASSERT_NE(Canvas(), nullptr);
    // The script runs during this paint; before it, total has not been set.
    Snap();
    EXPECT_EQ(Value("total"), 432);

    // The right side is built from "th" and "is", so it holds no whole word "this" that could be
    // replaced. The two sides are equal only if the literal on the left was kept.
    ASSERT_TRUE(Load(model + "<CANVAS width='10' height='10' requires='kept' "
                             "render_script='if (\"this\" == \"th\" + \"is\") kept = 1;'/>"))
        << ::testing::PrintToString(Messages());
    Snap();
    EXPECT_EQ(Value("kept"), 1);
    // Without an id it publishes nothing, whatever the skin refers to.
    const std::set<std::string> withCanvas = Names();
    // The same model with a script in place of the canvas gives the same names, so the canvas had
    // added none.
    ASSERT_TRUE(Load(model + "<SCRIPT script='int a;' requires='kept'/>"));
    EXPECT_EQ(Names(), withCanvas);
}

// The script's coordinates and the published font size stay in skin units, while the canvas scale
// and the real font are doubled.
TEST_F(CanvasElementTest, AtZoomTwoTheScriptDrawsInSkinUnits)
{
    // The PARAM_LINK makes the skin refer to c.font_size; without a reference the parameter would
    // not be published and Value would return -1.
    ASSERT_TRUE(Load("<PARAM id='size' max='1638'/><PARAM_LINK from='c.font_size' to='size'/>"
                     "<CANVAS id='c' width='20' height='10' font_size='13' "
                     "render_script='Orn::Graphics::Context@ g = Orn::Graphics::GetCurrentContext();"
                     "g.path.MoveTo(0, 5); g.path.LineTo(10, 5); g.settings.lineWidth = 2; g.source.SetRGB(1, 1, 1);"
                     "g.StrokePath();'/>",
                     2.0, "width='100' height='100'"))
        << ::testing::PrintToString(Messages());
    CScriptCanvasGraphics* canvas = Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetScale(), 2.0);
    // 13 skin units at zoom 2.
    EXPECT_EQ(canvas->GetFont()->GetDescription().GetSize(), 26);
    EXPECT_EQ(Value("c.font_size"), 13);

    Snap();
    // The line 2 units wide from x = 0 to 10 covers 20 × 4 pixels.
    int left = 200, top = 200, right = -1, bottom = -1;
    // Finds the box around all white pixels. It starts inside out, with left at 200 and right at
    // -1, so the first hit sets all four sides. If nothing is white the width comes out as -200
    // and the check fails.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (Pixel(x, y) == 0xFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both ends are inclusive, hence the + 1. The length of 10 units and the line width of 2 units
    // are doubled to 20 and 4 pixels.
    EXPECT_EQ(right - left + 1, 20);
    EXPECT_EQ(bottom - top + 1, 4);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("skin_ui/canvas_line_at_zoom_2.png", snapshot, 8));
}

// The script adds 1 to runs each time it is executed, so the parameter counts redraws.
TEST_F(CanvasElementTest, TheColourObjectsRedrawOnAChangeOnly)
{
    // The requires list names the red component and the redraw action but not green, which the
    // test later expects to be missing.
    ASSERT_TRUE(Load("<PARAM id='runs' max='1000'/>"
                     "<COLUMN h_align='left' v_align='top'><CANVAS id='c' width='20' height='20' text_color='#000000' "
                     "requires='runs;c.text_color.r;c.Invalidate' "
                     "render_script='runs = runs + 1; Orn::Graphics::Context@ g = Orn::Graphics::GetCurrentContext();"
                     "g.path.Rectangle(0, 0, 20, 20); g.FillPath();'/></COLUMN>"))
        << ::testing::PrintToString(Messages());
    // Pixels are read 10 to the right of and below this corner, in the middle of the 20 by 20
    // square.
    const Core::C2DPoint origin = CanvasWidget()->GetNativePosition();
    Snap();
    EXPECT_EQ(Value("runs"), 1);
    EXPECT_EQ(Pixel(origin.x + 10, origin.y + 10), 0x000000u);

    DataModel::ICaptureParam* red = Param("c.text_color.r");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(Param("c.text_color.g"), nullptr) << "only what the skin refers to";
    // Red goes from 0 to 1 while green and blue stay 0, so the square turns from black to
    // 0xFF0000.
    red->SetValue(1.0);
    Snap();
    EXPECT_EQ(Value("runs"), 2);
    EXPECT_EQ(Pixel(origin.x + 10, origin.y + 10), 0xFF0000u);
    // The parameter already holds 1.0. Setting it again must not mark the canvas for painting, so
    // the next Snap does not run the script.
    red->SetValue(1.0);
    Snap();
    EXPECT_EQ(Value("runs"), 2) << "the same colour does not redraw";

    auto* invalidate =
        FindTypedObject<DataModel::Objects::IConstAction>(*Model().GetAllObjects(), "c.Invalidate", false);
    ASSERT_NE(invalidate, nullptr);
    // The model finds the action under its full id, but its own name comes without the "c." in
    // front.
    EXPECT_STREQ(invalidate->GetInfo().GetName(), "Invalidate");
    // Nothing has changed since the last paint; the action alone causes the third run.
    const_cast<DataModel::Objects::IConstAction*>(invalidate)->Execute();
    Snap();
    EXPECT_EQ(Value("runs"), 3);
}

// Both '0' and 'false' switch a flag off, and '1' and 'true' switch it on. Other words such as
// 'yes' and 'no' leave the default: transparent, opacity not handled and no mouse.
TEST_F(CanvasElementTest, FlagsOfTransparencyOpacityAndMouse)
{
    const struct
    {
        const char* attributes;
        bool transparent;
        bool handlesOpacity;
        bool mouseSensitive;
    } cases[] = {
        {"", true, false, false},
        {"transparent='0' script_handles_opacity='1' mouse_sensitive='true'", false, true, true},
        {"transparent='false' script_handles_opacity='true' mouse_sensitive='1'", false, true, true},
        {"transparent='no' script_handles_opacity='yes' mouse_sensitive='yes'", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<CANVAS width='10' height='10' render_script='int a = 1;' ") + c.attributes +
                         "/>"))
            << ::testing::PrintToString(Messages());
        CScriptCanvasGraphics* canvas = Canvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->IsTransparent(), c.transparent);
        // The return value says whether the script takes care of the opacity itself.
        EXPECT_EQ(canvas->SetOpacity(0.5), c.handlesOpacity);
        // The hit test depends on the flag and not on the point: (-3, 40) lies outside the 10 by
        // 10 canvas and still gets the same answer as (0, 0).
        for (const Core::C2DPoint& point : {Core::C2DPoint(0, 0), Core::C2DPoint(5, 9), Core::C2DPoint(-3, 40)})
            EXPECT_EQ(canvas->HitTest(point), c.mouseSensitive);
        EXPECT_EQ(CanvasWidget()->IsMouseSensitive(), c.mouseSensitive);
    }
}

// A canvas that is refused inside a WIDGET must not close or replace that container. The text
// after it still has to land in the box, and the text after the box in the root.
TEST_F(CanvasElementTest, ACanvasThatMakesNoWidgetLeavesTheEnclosingContainerAlone)
{
    // The word CANVAS marks the place where each case puts its element.
    const std::string body = "<WIDGET id='box' width='100' height='100'>CANVAS"
                             "<TEXT value='inside' width='10' height='10'/></WIDGET>"
                             "<TEXT value='outside' width='10' height='10'/>";
    // Returns the first two text widgets in tree order, "inside" and then "outside". An entry
    // stays null when there is no such text.
    const auto texts = [&] {
        std::vector<GUI::ILightWidget*> found;
        for (int i = 0; i < 2; ++i) {
            int skip = i;
            found.push_back(nullptr);
            // A std::function, because the lambda has to call itself for the children.
            std::function<void(GUI::ILightWidget*)> walk = [&](GUI::ILightWidget* light) {
                // Once this entry is found, the remaining calls return at once.
                if (light == nullptr || found[size_t(i)] != nullptr)
                    return;
                // skip goes down only at text widgets, so it counts texts and not containers.
                if (dynamic_cast<GUI::LightWidgets::CTextLightWidget*>(light) != nullptr && skip-- == 0) {
                    found[size_t(i)] = light;
                    return;
                }
                std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(light->CreateChildrenIterator());
                for (children->First(); !children->IsEnd(); children->Next())
                    walk(&children->GetItem());
            };
            walk(widget->GetRootLightWidget());
        }
        return found;
    };
    const struct
    {
        const char* canvas;
        bool engine;
        bool loads;
        const char* message;
    } cases[] = {
        {"<CANVAS render_script='int a = 1;'/>", false, true, "No script engine available, cannot use script canvas."},
        {"<CANVAS render_script=''/>", true, false, "render_script attribute is empty"},
        {"<CANVAS/>", true, false, "render_script attribute is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canvas);
        widget->UnloadSkin();
        IAppScriptEngineFactory* previous = nullptr;
        // Without a script engine the canvas is left out with a message and the skin still loads,
        // whereas a missing or empty script fails the load.
        if (!c.engine)
            previous = Handler().GetModelFactory().SetScriptEngineFactory(nullptr);
        widget->GetFactory().ResetContexts();
        std::string skin = body;
        skin.replace(skin.find("CANVAS"), 6, c.canvas);
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + skin + "</SKIN>");
        // The widget tree is examined below even in the cases where the load returns false.
        EXPECT_EQ(widget->GetFactory().LoadFile(path.c_str(), nullptr), c.loads);
        // The engine factory is put back before the ASSERT lines, which could leave the test early
        // with the engine still missing.
        if (!c.engine)
            Handler().GetModelFactory().SetScriptEngineFactory(previous);
        EXPECT_TRUE(Testing::Contains(Messages(), c.message)) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Canvas(), nullptr);
        const std::vector<GUI::ILightWidget*> found = texts();
        ASSERT_NE(found[0], nullptr);
        ASSERT_NE(found[1], nullptr);
        // Different containers show that the box was closed after the first text, neither too
        // early nor too late.
        EXPECT_NE(found[0]->GetContainer(), found[1]->GetContainer());
        EXPECT_EQ(found[1]->GetContainer(), widget->GetRootLightWidget());
    }
}

// Errors have to point into the skin file, not into the script text taken from the attribute.
TEST_F(CanvasElementTest, AScriptErrorCitesItsLineAndColumnInTheMarkup)
{
    // The script starts after the quote on line 2; the unknown name stands on
    // line 4, column 7 (in a file, a string and an entity-laden value alike).
    const struct
    {
        const char* before; // what stands between the quote and the first break
        const char* position;
    } cases[] = {
        {"", "(4:7)"},
        {" int c = 2 &lt; 3 ? 1 : 0;", "(4:7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Drops the boxes collected so far, so that the count below is for this load only.
        Boxes();
        EXPECT_FALSE(Load(std::string("\n<CANVAS id='c' render_script='") + c.before +
                          "\n  int a = 1;\n  a = b + 1;\n'/>"));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        const size_t error = text.find("'b'");
        ASSERT_NE(error, std::string::npos) << text;
        // Looks for the position only in the rest of the line that names 'b', so a position in
        // another line of the message does not satisfy the check.
        EXPECT_EQ(text.substr(error, text.find('\n', error) - error).find(c.position) != std::string::npos, true)
            << text;
    }
}

} // namespace
} // namespace Orrin::AppEngine
