// The skin's root: its background (colour, nothing, or an image tiled or
// stretched), its native attributes and its layout cell, and what a contained
// widget looks like over the background at both backing scales.
#include <gtest/gtest.h>

#include <cairo.h>
// Uses FILE without declaring it.
#include <cstdio>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/named_attributes.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/2d_empty_graphics.h"
#include "graphics/color_drawer.h"
#include "graphics/image_file_loading.h"
#include "graphics/image_graphics.h"
#include "gui/light_widget.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "skin/skin_load_budget.h"
#include "skin/skin_parser.h"
#include "skin_ui/internal_skin_light_widget.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/support/image_bombs.h"
#include "tests/support/reference_image.h"

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Left half red, right half blue, a translucent white stripe at the top.
void WriteBackground(const std::string& path, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_rectangle(cr, 0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.8);
    cairo_rectangle(cr, width / 2.0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// A light widget filled with one colour.
class CColorLightWidget : public GUI::CLightWidget
{
public:
    explicit CColorLightWidget(const Core::CColor& color) : m_drawer(color, true) { AttachToContainer(); }
    ~CColorLightWidget() override { DetachFromContainer(); }
    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }

private:
    Graphics::CColorDrawer m_drawer;
};

class SkinRootWidgetTest : public Testing::SkinWidgetTest
{
protected:
    void TearDown() override
    {
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    bool Load(const std::string& attributes, const std::string& body = "")
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN " + attributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    // The warnings of the last load's report, without their prefix.
    std::vector<std::string> ReportedWarnings()
    {
        std::vector<std::string> warnings;
        const std::string prefix = "- warning: ";
        for (const auto& box : Boxes())
            for (size_t at = box.text.find(prefix); at != std::string::npos; at = box.text.find(prefix, at + 1))
                warnings.push_back(box.text.substr(at + prefix.size(), box.text.find('\n', at) - at - prefix.size()));
        return warnings;
    }
    Graphics::I2DGraphics* Background()
    {
        return dynamic_cast<CInternalSkinLightWidget&>(*widget->GetRootLightWidget())
            .GetGraphicsWrapper()
            .GetInnerGraphics();
    }

    id window = nil;
};

TEST_F(SkinRootWidgetTest, TheBackgroundIsAColourNothingOrTheImage)
{
    WriteBackground(folder / "bg.png", 8, 6);
    const struct
    {
        const char* attributes;
        int kind; // 0 colour, 1 empty, 2 image
        int drawMode;
    } cases[] = {
        {"", 0, 0},
        {"transparent='true'", 1, 0},
        {"transparent='1'", 1, 0},
        {"transparent='yes'", 0, 0},
        {"transparent='true' background_color='#102030'", 0, 0},
        {"background_image='bg.png'", 2, Graphics::CImageGraphics::kDrawNormal},
        {"background_image='bg.png' repeat='true'", 2, Graphics::CImageGraphics::kDrawRepeat},
        {"background_image='bg.png' stretch='1'", 2, Graphics::CImageGraphics::kDrawStretch},
        {"background_image='bg.png' repeat='true' stretch='true'", 2, Graphics::CImageGraphics::kDrawStretch},
        {"background_image='missing.png' background_color='#102030'", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(c.attributes)) << ::testing::PrintToString(Messages());
        Graphics::I2DGraphics* background = Background();
        switch (c.kind) {
        case 0:
            EXPECT_NE(dynamic_cast<Graphics::CColorDrawer*>(background), nullptr);
            break;
        case 1:
            EXPECT_NE(dynamic_cast<Graphics::C2DEmptyGraphics*>(background), nullptr);
            break;
        default: {
            auto* image = dynamic_cast<Graphics::CImageGraphics*>(background);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetDrawMode(), c.drawMode);
            EXPECT_EQ(image->GetImageSize(), Core::C2DSize(8, 6));
        }
        }
    }
}

TEST_F(SkinRootWidgetTest, ASkinInsideAnotherLayoutHasNoBackgroundOfItsOwn)
{
    Layout::CGroupLayoutCell outer(0, 0, 0, 0, 0, 1);
    CElementContext context;
    context.layoutParent = &outer;
    widget->GetFactory().GetElementsHandler().RestoreContext(context);
    ASSERT_TRUE(Load("")) << ::testing::PrintToString(Messages());
    EXPECT_NE(dynamic_cast<Graphics::C2DEmptyGraphics*>(Background()), nullptr);
    // The skin's cells sit in `outer`: leave it before it goes.
    widget->UnloadSkin();
}

TEST_F(SkinRootWidgetTest, TheRootGetsItsCellAndTheNativeAttributes)
{
    OpenWindow(300, 200);
    ASSERT_TRUE(Load("width='120' height='80' offscreen_type='card' redraw_priority='high' opacity='50%'",
                     "<ROW id='r'/>"))
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(widget->GetOffscreenType(), 1);
    EXPECT_TRUE(widget->IsRedrawPriorityHigh());
    EXPECT_FLOAT_EQ(widget->GetOpacity(), 0.5f);
    // The root's cell placed the widget at the skin's size; the ROW went
    // into that cell.
    EXPECT_EQ(widget->GetSize(), Core::C2DSize(120, 80));
    const CGUISkinData& data = widget->GetSkinData();
    ASSERT_EQ(data.GetTopLevelCellCount(), 2u);
    auto* root = dynamic_cast<GUI::CWidgetLayoutCell*>(data.GetTopLevelCell(0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(data.GetTopLevelCell(1)->GetParent(), root);
    EXPECT_EQ(&root->GetWidget(), static_cast<GUI::IWidget*>(widget.get()));
    EXPECT_EQ(root->GetLightParent(), nullptr);
    EXPECT_TRUE(root->GetCellFlag());

    // "light_mode" turns light widgets off for the whole build.
    CSkinUIElementsHandler& handler = widget->GetFactory().GetElementsHandler();
    Containers::CNamedAttributes attributes;
    attributes.SetValue("light_mode", "0");
    handler.StartSkin(attributes);
    EXPECT_FALSE(handler.IsLightMode());
    handler.EndSkin();
    handler.ResetContexts();
    EXPECT_TRUE(handler.IsLightMode());
}

TEST_F(SkinRootWidgetTest, ADimensionNotGivenFitsTheContentWhenTheBackgroundFollowsTheSize)
{
    OpenWindow(300, 200);
    widget->SetSize(Core::C2DSize(90, 70));
    ASSERT_TRUE(Load("", "<ROW width='10' height='5'/>")) << ::testing::PrintToString(Messages());
    EXPECT_EQ(widget->GetSize(), Core::C2DSize(10, 5));
    ASSERT_TRUE(Load("width='50'", "<ROW width='10' height='5'/>"));
    EXPECT_EQ(widget->GetSize(), Core::C2DSize(50, 5));
    // An image drawn as it is does not follow the size: the size stays.
    WriteBackground(folder / "bg.png", 8, 6);
    widget->SetSize(Core::C2DSize(90, 70));
    ASSERT_TRUE(Load("background_image='bg.png'", "<ROW width='10' height='5'/>"));
    EXPECT_EQ(widget->GetSize(), Core::C2DSize(90, 70));
}

// The bytes of a drawn surface, rows with their padding, to compare two
// drawings.
std::vector<unsigned char> PixelsOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return std::vector<unsigned char>(
        data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
}

// Templates N0 to N`count`, each using the one below once.
std::string TemplateChain(int count)
{
    std::string skin = "<TEMPLATE id='N0'></TEMPLATE>";
    for (int i = 1; i <= count; ++i)
        skin += "<TEMPLATE id='N" + std::to_string(i) + "'><N" + std::to_string(i - 1) + "/></TEMPLATE>";
    return skin + "<N" + std::to_string(count) + "/>";
}

// A valid formula of 1, 2^levels ones multiplied and balanced so that it
// nests within the parser's bounds: 4 * 2^levels - 3 characters.
std::string ProductOfOnes(int levels)
{
    return levels == 0 ? "1" : "(" + ProductOfOnes(levels - 1) + "*" + ProductOfOnes(levels - 1) + ")";
}

// A column of 200 rows in a row of its own size, inside another row: each
// change of the column would lay the row out in place. `toggled`: the skin's
// script switches the column's display and layout 10,000 times while the skin
// loads, and leaves it shown as a column, as the twin starts.
std::string ToggledColumn(bool toggled)
{
    std::string rows;
    for (int i = 0; i < 200; ++i)
        rows += "<ROW><WIDGET width='1' height='1' background_color='#20c020'/></ROW>";
    std::string skin = std::string("<ROW><ROW width='100' height='250'>") +
                       (toggled ? "<CELL id='col' display='false' layout_type='row'>" : "<CELL>") + rows +
                       "</CELL></ROW></ROW>";
    if (toggled)
        skin += "<SCRIPT requires='col.display;col.layout_type' script='int Toggle() { for (int i = 0; i &lt; 10000; "
                "i++) { col.display = i % 2; col.layout_type = i % 2; } return 0; } int toggled = Toggle();'/>";
    return skin;
}

TEST_F(SkinRootWidgetTest, ASizeBeyondTheBoundIsWarnedAndTheRestOfTheSkinDrawsInPlace)
{
    // Two valid rows centred in a column, around one element whose size,
    // margin, spacing or scaling no screen shows: the skin, which takes the
    // size of what it holds, draws as its twin that writes the values used
    // instead, however wide or tall the bad value would make the column.
    std::string thousandRows;
    for (int i = 0; i < 1000; ++i)
        thousandRows += "<ROW/>";
    const struct
    {
        std::string element;
        std::string twin;
        std::vector<std::string> warnings;
        // Changes of the column "col" made after the load, before the event
        // loop runs.
        int toggles = 0;
    } cases[] = {
        {"<WIDGET width='20000 ' height='4'/>", "<WIDGET height='4'/>",
         {"WIDGET (line 1): width=\"20000 \" is above the largest element size of 10000 pixels; the natural size is "
          "used instead."}},
        {"<WIDGET width='1e9' height='4'/>", "<WIDGET height='4'/>",
         {"WIDGET (line 1): width=\"1e9\" is above the largest element size of 10000 pixels; the natural size is "
          "used instead."}},
        {"<WIDGET width='1e9 ' height='4'/>", "<WIDGET height='4'/>",
         {"WIDGET (line 1): width=\"1e9 \" is above the largest element size of 10000 pixels; the natural size is "
          "used instead."}},
        {"<WIDGET width='4' height='20000px'/>", "<WIDGET width='4'/>",
         {"WIDGET (line 1): height=\"20000px\" is above the largest element size of 10000 pixels; the natural size "
          "is used instead."}},
        {"<ROW scaling='1000'><WIDGET width='10000' height='0.04'/></ROW>",
         "<ROW scaling='100'><WIDGET height='0.04'/></ROW>",
         {"ROW (line 1): scaling=\"1000\" scales the element more than 100 times; 100 is used instead.",
          "WIDGET (line 1): width=\"10000\" is above the largest element size of 10000 pixels at a scaling of 100; "
          "the natural size is used instead."}},
        // Every spelling the element reads is read by the bound too.
        {"<ROW scaling='1e3'><WIDGET width='10000' height='0.04'/></ROW>",
         "<ROW scaling='100'><WIDGET height='0.04'/></ROW>",
         {"ROW (line 1): scaling=\"1e3\" scales the element more than 100 times; 100 is used instead.",
          "WIDGET (line 1): width=\"10000\" is above the largest element size of 10000 pixels at a scaling of 100; "
          "the natural size is used instead."}},
        {"<ROW scaling='0x3E8'><WIDGET width='10000' height='0.04'/></ROW>",
         "<ROW scaling='100'><WIDGET height='0.04'/></ROW>",
         {"ROW (line 1): scaling=\"0x3E8\" scales the element more than 100 times; 100 is used instead.",
          "WIDGET (line 1): width=\"10000\" is above the largest element size of 10000 pixels at a scaling of 100; "
          "the natural size is used instead."}},
        {"<IMAGE image='bg.png' image_scaling='2000'/>", "<IMAGE image='bg.png' image_scaling='100'/>",
         {"IMAGE (line 1): image_scaling=\"2000\" scales the image more than 100 times; 100 is used instead."}},
        // Within the bound of scaling, past the load's budget of decoded
        // pixels: 1700 x 1700 drawn 10 times larger, and 5 times larger (a
        // gigabyte of pictures was let through).
        {"<IMAGE image='big.png' image_scaling='10'/>", "<IMAGE/>",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kDecodedPixels, (folder / "big.png").c_str())}},
        {"<IMAGE image='big.png' image_scaling='5'/>", "<IMAGE/>",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kDecodedPixels, (folder / "big.png").c_str())}},
        // A template that reaches the bound of the elements played: the
        // valid rows stay.
        {"<TEMPLATE id='T'><T/><T/></TEMPLATE><T/>", "",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "T")}},
        // Past the bound of nested templates.
        {TemplateChain(CSkinParser::kMaxTemplateNesting + 1), "",
         {"N1: templates nested more than 256 levels deep, element not played."}},
        // A collection's items are played by the load that builds them and
        // charge its budget: each does not start one of its own.
        {"<COLLECTION id='C' count='20'><REPEAT count='60000'><ROW/></REPEAT></COLLECTION>", "",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "REPEAT")}},
        // A document that includes another twice, seven levels deep: the
        // elements read again at each inclusion are charged.
        {"<INCLUDE file='inc0.xml'/>", "",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "INCLUDE")}},
        // A collection whose content is read for each of its 65536 items
        // before the load: each reading is charged.
        {"<COLLECTION id='P' count='1' max_count='65536' preprocess_all='true'>" + thousandRows + "</COLLECTION>",
         "", {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "COLLECTION")}},
        // Every formula the load parses is charged to its budget: a scaling
        // of 8 KB read by each of 2000 rows stops being parsed past it, and
        // the rows keep their default scaling.
        {"<REPEAT count='2000'><ROW scaling='" + ProductOfOnes(11) + "'/></REPEAT>", "",
         {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kFormulaCharacters, "ROW")}},
        // A REPEAT past its iterations is left out.
        {"<REPEAT count='65537'><ROW><WIDGET width='4' height='4'/></ROW></REPEAT>", "",
         {"REPEAT: more than 65536 iterations requested, nothing repeated."}},
        {"<ROW h_margin='1000000000'><WIDGET width='4' height='4'/></ROW>",
         "<ROW h_margin='0'><WIDGET width='4' height='4'/></ROW>",
         {"ROW (line 1): h_margin=\"1000000000\" is above the largest element size of 10000 pixels; 0 is used "
          "instead."}},
        {"<ROW spacing='1000000000'><WIDGET width='4' height='4'/><WIDGET width='4' height='4'/></ROW>",
         "<ROW spacing='0'><WIDGET width='4' height='4'/><WIDGET width='4' height='4'/></ROW>",
         {"ROW (line 1): spacing=\"1000000000\" is above the largest element size of 10000 pixels; 0 is used "
          "instead."}},
        // Layout changes made before the event loop runs are laid out once.
        {ToggledColumn(true), ToggledColumn(false), {}, 10000},
    };
    OpenWindow(120, 60);
    WriteBackground(folder / "bg.png", 8, 6);
    WriteBackground(folder / "big.png", 1700, 1700);
    for (int level = 0; level < 7; ++level) {
        const std::string next = "<INCLUDE file='inc" + std::to_string(level + 1) + ".xml'/>";
        Write("inc" + std::to_string(level) + ".xml", "<ROW>" + next + next + "</ROW>");
    }
    std::string leaf;
    for (int i = 0; i < 2000; ++i)
        leaf += "<ROW/>";
    Write("inc7.xml", "<ROW>" + leaf + "</ROW>");
    // The window's pixels with the element between the valid rows.
    const auto draw = [this](const std::string& element, int toggles = 0) {
        widget->SetSize(Core::C2DSize(120, 60));
        EXPECT_TRUE(Load("background_color='#202020' internal_h_align='left' internal_v_align='top'",
                         "<COLUMN><ROW><WIDGET width='40' height='20' background_color='#c02020'/></ROW>" + element +
                             "<ROW><WIDGET width='60' height='20' background_color='#2020c0'/></ROW></COLUMN>"))
            << ::testing::PrintToString(Messages());
        if (toggles > 0) {
            const auto param = [this](const char* id) {
                return FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                                 id, false);
            };
            DataModel::ICaptureParam* display = param("col.display");
            DataModel::ICaptureParam* type = param("col.layout_type");
            EXPECT_NE(display, nullptr);
            EXPECT_NE(type, nullptr);
            // Ends shown, as a column.
            for (int i = 0; i < toggles && display != nullptr && type != nullptr; ++i) {
                display->SetValue(i % 2);
                type->SetValue(i % 2);
            }
        }
        StandIn::Cocoa::RunUntilIdle();
        cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
        if (snapshot == nullptr)
            return std::vector<unsigned char>();
        const std::vector<unsigned char> pixels = PixelsOf(snapshot);
        if (element.empty()) {
            EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("skin_ui/valid_rows_around_a_bad_size.png", snapshot, 0));
        }
        cairo_surface_destroy(snapshot);
        return pixels;
    };
    Boxes();
    draw("");
    EXPECT_TRUE(ReportedWarnings().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.substr(0, 120));
        const std::vector<unsigned char> twin = draw(c.twin);
        ASSERT_TRUE(ReportedWarnings().empty()) << c.twin;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<unsigned char> drawn = draw(c.element, c.toggles);
        // A hang guard only: the thread sanitizer's build on a loaded machine
        // takes twenty times the optimised build's second.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(ReportedWarnings(), c.warnings);
        ASSERT_FALSE(drawn.empty());
        EXPECT_TRUE(drawn == twin) << "the skin draws as its twin";
    }
}

// An image file that holds its header alone: what it states is all a reader
// may look at before it asks for pixel memory.
std::string ImageHeader(bool png, uint32_t width, uint32_t height)
{
    const auto big = [](uint32_t value, int bytes) {
        std::string text;
        for (int i = bytes - 1; i >= 0; --i)
            text += char((value >> (8 * i)) & 0xFF);
        return text;
    };
    if (png)
        return std::string("\x89PNG\r\n\x1a\n", 8) + big(13, 4) + "IHDR" + big(width, 4) + big(height, 4) +
               std::string("\x08\x06\x00\x00\x00", 5) + big(0, 4);
    // Start of image, an application segment, then a baseline frame header.
    return std::string("\xFF\xD8\xFF\xE0", 4) + big(4, 2) + "JF" + std::string("\xFF\xC0", 2) + big(17, 2) +
           char(8) + big(height, 2) + big(width, 2) + std::string(10, '\x01');
}

TEST_F(SkinRootWidgetTest, AnImageTooLargeToDecodeIsWarnedOnceWithItsFileAndSize)
{
    const uint32_t side = uint32_t(Graphics::kMaxPngBitmapSide);
    const uint32_t square = uint32_t(std::sqrt(double(Graphics::kMaxImageFilePixels)));
    const struct
    {
        bool png;
        uint32_t width;
        uint32_t height;
        bool refused;
    } cases[] = {
        {true, 40000, 40000, true},
        {false, 40000, 40000, true},
        {true, side + 1, 1, true},
        {true, 1, side + 1, true},
        {true, square + 1, square, true},
        {false, square, square + 1, true},
        // At the bounds: read as any image, and these headers alone are
        // damaged images.
        {true, square, square, false},
        {true, side, 1, false},
        {false, 16, 16, false},
    };
    Boxes();
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.png ? ".png" : ".jpg");
        SCOPED_TRACE(name);
        const std::string path = Write(name, ImageHeader(c.png, c.width, c.height));
        // Every load says it again.
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(Load("background_image='" + name + "' background_color='#102030'",
                             "<IMAGE image='" + name + "'/><IMAGE image='" + name + "'/>"))
                << ::testing::PrintToString(Messages());
            const std::vector<std::string> warnings = ReportedWarnings();
            const std::string refusal = "'" + path + "': an image of " + std::to_string(c.width) + " x " +
                                        std::to_string(c.height) + " pixels is larger than the " +
                                        std::to_string(Graphics::kMaxImageFilePixels) +
                                        " pixels an image may have; it is not drawn.";
            const std::string damaged =
                "'" + path + "': the image's data is damaged or passes a limit of its decoder; it is not drawn.";
            EXPECT_EQ(warnings, std::vector<std::string>{c.refused ? refusal : damaged});
            // As for a missing image: the colour.
            EXPECT_NE(dynamic_cast<Graphics::CColorDrawer*>(Background()), nullptr);
        }
    }
}

TEST_F(SkinRootWidgetTest, ACompanionImageTooLargeIsWarnedOnceAndTheImageDrawsWithoutIt)
{
    WriteBackground(folder / "small.png", 8, 6);
    const std::string huge = Write("huge.png", ImageHeader(true, 40000, 40000));
    const std::string refusal = "'" + huge + "': an image of 40000 x 40000 pixels is larger than the " +
                                std::to_string(Graphics::kMaxImageFilePixels) +
                                " pixels an image may have; it is not drawn.";
    for (const char* companion : {"image_mask", "image_mouse_mask"}) {
        SCOPED_TRACE(companion);
        Boxes();
        ASSERT_TRUE(Load("", std::string("<IMAGE image='small.png' ") + companion + "='huge.png'/><PARAM id='after'/>"))
            << ::testing::PrintToString(Messages());
        EXPECT_EQ(ReportedWarnings(), std::vector<std::string>{refusal});
    }
}

// Each level uses the one below ten times: 10^levels squares.
std::string NestedUsesSvg(int levels)
{
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                      "width='40' height='20'><defs><rect id='l0' width='40' height='20' fill='#20c020'/>";
    for (int level = 1; level <= levels; ++level) {
        svg += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            svg += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
        svg += "</g>";
    }
    return svg + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/></svg>";
}

// A white GIF of one pixel.
std::string OnePixelGif()
{
    return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);
}

// A grey BMP of 2 x 2 pixels, 24 bits each, rows padded to 4 bytes.
std::string GreyBmp()
{
    const auto little = [](uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += char((value >> (8 * i)) & 0xFF);
        return text;
    };
    const uint32_t fileHeader = 14;
    const uint32_t infoHeader = 40;
    const std::string row = std::string(2 * 3, char(0x80)) + std::string(2, '\0');
    const std::string pixels = row + row;
    return "BM" + little(fileHeader + infoHeader + uint32_t(pixels.size()), 4) + little(0, 4) +
           little(fileHeader + infoHeader, 4) + little(infoHeader, 4) + little(2, 4) + little(2, 4) + little(1, 2) +
           little(24, 2) + little(0, 4) + little(uint32_t(pixels.size()), 4) + little(2835, 4) + little(2835, 4) +
           little(0, 4) + little(0, 4) + pixels;
}

// `inserted` placed before the first frame header of a JPEG file.
std::string BeforeFrame(const std::string& jpeg, const std::string& inserted)
{
    const size_t frame = jpeg.find("\xFF\xC0");
    return jpeg.substr(0, frame) + inserted + jpeg.substr(frame);
}

TEST_F(SkinRootWidgetTest, EachImageBombIsRefusedWithOneWarningAndTheRestDraws)
{
    const auto tooLarge = [this](const char* name, size_t width, size_t height) {
        return "'" + (folder / name) + "': an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is larger than the " + std::to_string(Graphics::kMaxImageFilePixels) +
               " pixels an image may have; it is not drawn.";
    };
    const auto undecoded = [this](const char* name) {
        return "'" + (folder / name) +
               "': the image's data is damaged or passes a limit of its decoder; it is not drawn.";
    };
    const auto notRead = [this](const char* name) {
        return "'" + (folder / name) + "': the file is no PNG, JPEG or SVG image, the only formats read; it is not drawn.";
    };
    const auto notRegular = [this](const char* name) {
        return "'" + (folder / name) + "': no regular file; it is not drawn.";
    };
    // The nested uses as markup inside the skin, each use naming its target
    // by a plain href.
    std::string inlineUses = NestedUsesSvg(10);
    inlineUses = "<svg id='uses'>" + inlineUses.substr(inlineUses.find("<defs>"));
    for (size_t at = inlineUses.find("xlink:href"); at != std::string::npos; at = inlineUses.find("xlink:href", at))
        inlineUses.erase(at, std::strlen("xlink:"));
    const std::string wideHeader = ImageHeader(false, 40000, 1600);
    const std::string small = Orrin::Testing::RepeatedScanJpeg(4, 0);
    // A restart marker, which has no length; two stray bytes, which a reader
    // that takes them for its length skips the comment's marker and length
    // by; then a comment segment holding a frame header of 40000 x 40000.
    const std::string hugeHeader = ImageHeader(false, 40000, 40000);
    const std::string hiddenFrame = hugeHeader.substr(hugeHeader.find("\xFF\xC0"));
    const auto big16 = [](size_t value) { return std::string{char((value >> 8) & 0xFF), char(value & 0xFF)}; };
    const std::string comment = std::string("\xFF\xFE", 2) + big16(2 + hiddenFrame.size()) + hiddenFrame;
    const std::string restartThenComment = std::string("\xFF\xD0", 2) + big16(2 + 4) + comment;
    const struct
    {
        const char* name;
        std::function<std::string()> contents;
        // The element with the file, and its twin without it.
        std::string element;
        std::string twin;
        std::vector<std::string> warnings;
    } cases[] = {
        {"scans.jpg", [] { return Orrin::Testing::RepeatedScanJpeg(2048, 4000); }, "<IMAGE image='scans.jpg'/>",
         "<IMAGE image='missing.png'/>", {undecoded("scans.jpg")}},
        // The rows are whole: it draws as the same rows alone, though what
        // follows them inflates to a gibibyte and never ends.
        {"trailing.png", [] { return Orrin::Testing::GreyPng(16, 1024, false); }, "<IMAGE image='trailing.png'/>",
         "<IMAGE image='plain.png'/>", {}},
        {"uses.svg", [] { return NestedUsesSvg(10); }, "<IMAGE image='uses.svg'/>", "<IMAGE image='missing.png'/>",
         {undecoded("uses.svg")}},
        // Ten thousand uses are drawn.
        {"uses_within.svg", [] { return NestedUsesSvg(4); }, "<IMAGE image='uses_within.svg'/>",
         "<IMAGE image='one_use.svg'/>", {}},
        {"huge.svg", [] { return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='40000' height='40000'/>"); },
         "<IMAGE image='huge.svg'/>", "<IMAGE image='missing.png'/>", {tooLarge("huge.svg", 40000, 40000)}},
        // What the decoder skips before the frame, the size read skips too.
        {"stray_byte.jpg", [&] { return BeforeFrame(wideHeader, std::string(1, '\0')); },
         "<IMAGE image='stray_byte.jpg'/>", "<IMAGE image='missing.png'/>",
         {tooLarge("stray_byte.jpg", 40000, 1600)}},
        {"restart.jpg", [&] { return BeforeFrame(wideHeader, std::string("\xFF\xD0", 2)); },
         "<IMAGE image='restart.jpg'/>", "<IMAGE image='missing.png'/>", {tooLarge("restart.jpg", 40000, 1600)}},
        {"commented.jpg", [&] { return BeforeFrame(small, restartThenComment); },
         "<IMAGE image='commented.jpg'/>", "<IMAGE image='small.jpg'/>", {}},
        // Formats without a reader.
        {"pixel.gif", OnePixelGif, "<IMAGE image='pixel.gif'/>", "<IMAGE image='missing.png'/>",
         {notRead("pixel.gif")}},
        {"grey.bmp", GreyBmp, "<IMAGE image='grey.bmp'/>", "<IMAGE image='missing.png'/>", {notRead("grey.bmp")}},
        // The same bomb as uses.svg, written in the skin.
        {"inline svg", nullptr, inlineUses, "<IMAGE image='missing.png'/>",
         {"svg 'uses': the picture is damaged or passes a limit of its reader; it is not drawn."}},
        // Files that are not regular: a pipe no one writes to, a device
        // that never ends, a folder.
        {"pipe", nullptr, "<IMAGE image='pipe'/>", "<IMAGE image='missing.png'/>", {notRegular("pipe")}},
        {"zero", nullptr, "<IMAGE image='/dev/zero'/>", "<IMAGE image='missing.png'/>",
         {"'/dev/zero': no regular file; it is not drawn."}},
        {"folder", nullptr, "<IMAGE image='folder'/>", "<IMAGE image='missing.png'/>", {notRegular("folder")}},
        {"pipe as mask", nullptr, "<IMAGE image='plain.png' ignore_mask_file='false' image_mask='pipe'/>",
         "<IMAGE image='plain.png'/>", {notRegular("pipe")}},
        // Companions that do not decode: the image draws without them.
        {"damaged_mask.png", [] { return ImageHeader(true, 16, 16); },
         "<IMAGE image='plain.png' ignore_mask_file='false' image_mask='damaged_mask.png'/>",
         "<IMAGE image='plain.png'/>", {undecoded("damaged_mask.png")}},
        {"mask.gif", OnePixelGif, "<IMAGE image='plain.png' ignore_mask_file='false' image_mask='mask.gif'/>",
         "<IMAGE image='plain.png'/>", {notRead("mask.gif")}},
        {"damaged_mouse.png", [] { return ImageHeader(true, 16, 16); },
         "<IMAGE image='plain.png' image_mouse_mask='damaged_mouse.png'/>", "<IMAGE image='plain.png'/>",
         {undecoded("damaged_mouse.png")}},
    };
    OpenWindow(120, 60);
    Write("plain.png", Orrin::Testing::GreyPng(16, 0, false));
    Write("one_use.svg", NestedUsesSvg(0));
    Write("small.jpg", small);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0700), 0);
    // The window's pixels with the element between two rows that draw.
    const auto draw = [this](const std::string& element) {
        widget->SetSize(Core::C2DSize(120, 60));
        EXPECT_TRUE(Load("background_color='#202020' internal_h_align='left' internal_v_align='top'",
                         "<COLUMN><ROW><WIDGET width='40' height='20' background_color='#c02020'/></ROW>" + element +
                             "<ROW><WIDGET width='60' height='20' background_color='#2020c0'/></ROW></COLUMN>"))
            << ::testing::PrintToString(Messages());
        StandIn::Cocoa::RunUntilIdle();
        cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
        if (snapshot == nullptr)
            return std::vector<unsigned char>();
        const std::vector<unsigned char> pixels = PixelsOf(snapshot);
        cairo_surface_destroy(snapshot);
        return pixels;
    };
    Boxes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contents)
            Write(c.name, c.contents());
        const std::vector<unsigned char> twin = draw(c.twin);
        ASSERT_TRUE(ReportedWarnings().empty()) << c.twin;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<unsigned char> drawn = draw(c.element);
        // A hang guard: a sanitizer build on a loaded machine takes many times
        // the optimised time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(ReportedWarnings(), c.warnings);
        ASSERT_FALSE(drawn.empty());
        EXPECT_TRUE(drawn == twin) << "the skin draws as its twin";
    }
}

TEST_F(SkinRootWidgetTest, AnImageIsAFileTheLoadReads)
{
    WriteBackground(folder / "bg.png", 8, 6);
    Write("empty.xml", "<DEFINE/>");
    // The skin's body is read by its declaration pass and by the load, and
    // each INCLUDE in it with it: two files read.
    const uint64_t limit = CSkinLoadBudget::kMaxFilesOpened;
    const struct
    {
        uint64_t included;
        std::vector<std::string> warnings;
    } cases[] = {
        {limit / 2 - 1, {}},
        {limit / 2, {CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kFilesOpened, (folder / "bg.png").c_str())}},
    };
    Boxes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.included);
        ASSERT_TRUE(Load("background_color='#102030'", "<REPEAT count='" + std::to_string(c.included) +
                                                           "'><INCLUDE file='empty.xml'/></REPEAT>"
                                                           "<IMAGE image='bg.png'/><IMAGE image='bg.png'/>"))
            << ::testing::PrintToString(Messages());
        EXPECT_EQ(ReportedWarnings(), c.warnings);
    }
}

class SkinRootImageTest : public SkinRootWidgetTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SkinRootImageTest, AContainedTranslucentWidgetOverTheBackgroundImage)
{
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), GetParam());
    OpenWindow(40, 30);
    WriteBackground(folder / "bg.png", 40, 30);
    ASSERT_TRUE(Load("width='40' height='30' background_image='bg.png'")) << ::testing::PrintToString(Messages());

    // A widget placed into the root as a skin element places its own.
    CSkinUIElementsHandler& handler = widget->GetFactory().GetElementsHandler();
    CElementContext context;
    context.containerLevel.nativeParent = widget.get();
    context.containerLevel.lightParent = widget->GetRootLightWidget();
    handler.RestoreContext(context);
    auto* square = new CColorLightWidget(Core::CColor(0x20, 0xc0, 0x20));
    Containers::CNamedAttributes attributes;
    attributes.SetValue("width", "20");
    attributes.SetValue("height", "10");
    attributes.SetValue("opacity", "0.5");
    handler.ApplySizeAttributes(*square, attributes);
    ASSERT_TRUE(handler.AddWidget(*square, attributes, false, true, true, true, true));
    handler.PopContainer();
    square->SetPosition(Core::C2DPoint(10, 10));
    EXPECT_EQ(square->GetContainer(), widget->GetRootLightWidget());

    StandIn::Cocoa::RunUntilIdle();
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(snapshot), 40 * GetParam());
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        "skin_ui/translucent_widget_over_background_" + std::to_string(GetParam()) + "x.png", snapshot, 2));
    cairo_surface_destroy(snapshot);
    handler.Reset();
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinRootImageTest, ::testing::Values(1, 2));

} // namespace
} // namespace Orrin::AppEngine

#include "core/events/event_provider.h"
#include "core/files/mem_message_log.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/gui/light_widget_test_support.h"

namespace Orrin::AppEngine {
namespace {

// A skin shown by a light widget alone, as a skin inside another skin is.
class CLightOnlySkinWidget : public ISkinWidget
{
public:
    explicit CLightOnlySkinWidget(ISkinUI& skinUI) : m_skinUI(skinUI) {}
    GUI::IWidget* GetWidget() override { return nullptr; }
    GUI::ILightWidget* GetRootLightWidget() override { return &root; }
    void SetAuthor(const char*) override {}
    void SetComment(const char*) override {}
    void SetName(const char*) override {}
    void SetLanguageVersion(const char*) override {}
    void SetEngineVersion(const char*) override {}
    void SetShowInfo(bool) override {}
    void SetShowWarnings(bool) override {}
    void SetShowMessages(bool) override {}
    void SetLogFilePath(const char*) override {}
    ISkinUI& GetSkinUI() override { return m_skinUI; }
    const ISkinUI& GetSkinUIConst() const override { return m_skinUI; }
    void SetRefreshPriority(int) override {}
    bool IsOpen() const override { return false; }
    Core::IEventProvider& GetOpenEvents() override { return m_events; }
    void SetBackgroundGraphics(Graphics::I2DGraphics* graphics) override { background.reset(graphics); }
    void SetWindowOpacity(double) override {}
    double GetWindowOpacity() const override { return 1.0; }
    void SetRightClickCommand(Core::ICommand*, bool) override {}
    void SetRightClickAction(DataModel::Objects::IConstAction*) override {}
    Core::ICommand* GetRightClickCommand() const override { return nullptr; }
    Core::IEventProvider& GetWindowOpacityEvents() override { return m_events; }

    GUI::Testing::CTestLightWidget root{Core::C2DSize(30, 20)};
    std::unique_ptr<Graphics::I2DGraphics> background;

private:
    ISkinUI& m_skinUI;
    Core::CEventProvider m_events;
};

TEST(SubSkinRootTest, ALightRootIsPlacedInTheEnclosingLightWidgetWithoutRegistration)
{
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    CLightOnlySkinWidget skin(data);
    handler.SetSkinWidget(&skin);

    GUI::Testing::CTestLightWidget enclosing(Core::C2DSize(200, 100));
    Layout::CGroupLayoutCell cell(0, 0, 0, 0, 0, 1);
    CElementContext context;
    context.layoutParent = &cell;
    context.containerLevel.lightParent = &enclosing;
    handler.RestoreContext(context);

    Containers::CNamedAttributes attributes;
    attributes.SetValue("width", "40");
    attributes.SetValue("height", "25");
    ASSERT_TRUE(handler.StartSkin(attributes)) << log.GetCount();
    EXPECT_FALSE(handler.IsTopLevel());
    EXPECT_NE(dynamic_cast<Graphics::C2DEmptyGraphics*>(skin.background.get()), nullptr);
    EXPECT_EQ(skin.root.GetSize(), Core::C2DSize(40, 25));
    EXPECT_EQ(skin.root.GetContainer(), &enclosing);
    EXPECT_EQ(handler.GetContainerLevel().lightParent, &skin.root);
    // The sub-skin's widget owns its root, not the skin data.
    EXPECT_EQ(data.GetLightWidgetCount(), 0u);
    EXPECT_EQ(handler.GetRootContext().layoutParent, &cell);
    handler.EndSkin();
    enclosing.RemoveChild(&skin.root);
    handler.ResetContexts();
    data.Clear();
}

} // namespace
} // namespace Orrin::AppEngine

