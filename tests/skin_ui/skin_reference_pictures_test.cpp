// Two skins written from docs/skin-reference.md alone, as a new author would:
// each attribute they use is first found in its element's entry there, then
// the skins' pictures are compared with reference images. The first skin has
// a horizontal slider, an on/off switch from a two-frame strip, a momentary
// toggle switch held down and a titled check box; the second a menu button
// showing its value, a string shown by TEXT, and a two-value list at a
// larger font, once enabled and once disabled.
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/cocoa/driver.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

std::string ReadReference()
{
    std::ifstream file(std::string(ORRIN_SOURCE_DIR) + "/docs/skin-reference.md");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The entry of one element in the checked-in reference.
std::string ReferenceEntry(const std::string& element)
{
    const std::string all = ReadReference();
    const size_t start = all.find("\n### " + element + "\n");
    if (start == std::string::npos)
        return {};
    const size_t end = all.find("\n### ", start + 1);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void Fill(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b)
{
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void WritePicture(const std::string& path, int width, int height, void (*draw)(cairo_t*, int, int))
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

class SkinReferencePictures : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), 1);
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 240, 60));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
        // A track, its filled part and a thumb; a strip of two 16 by 16
        // frames (off dark, on light) stacked top to bottom; the up and held
        // images of the momentary switch; the menu button's face.
        WritePicture(folder / "track.png", 80, 8, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 2, w, h - 4, .6, .6, .6); });
        WritePicture(folder / "filled.png", 80, 8, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 2, w, h - 4, .2, .4, .9); });
        WritePicture(folder / "thumb.png", 8, 16, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 0, w, h, .1, .1, .1); });
        WritePicture(folder / "strip.png", 16, 32, [](cairo_t* cr, int w, int) {
            Fill(cr, 0, 0, w, 16, .15, .15, .2);
            Fill(cr, 0, 16, w, 16, .95, .85, .3);
        });
        WritePicture(folder / "up.png", 16, 16, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 0, w, h, .3, .7, .3); });
        WritePicture(folder / "held.png", 16, 16, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 0, w, h, .8, .2, .2); });
        WritePicture(folder / "face.png", 70, 20, [](cairo_t* cr, int w, int h) { Fill(cr, 0, 0, w, h, .85, .9, 1); });
    }
    void TearDown() override
    {
        widget.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        SkinWidgetTest::TearDown();
    }
    bool Load(const std::string& body)
    {
        widget->UnloadSkin();
        const std::string path =
            Write("skin.xml", "<SKIN width='240' height='60' background_color='#ffffff'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    ::testing::AssertionResult Matches(const std::string& reference)
    {
        StandIn::Cocoa::RunUntilIdle();
        cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
        if (!snapshot)
            return ::testing::AssertionFailure() << "no picture";
        ::testing::AssertionResult result = Orrin::Testing::MatchesReferenceImage(reference, snapshot, 2);
        cairo_surface_destroy(snapshot);
        return result;
    }

    id window = nil;
};

TEST_F(SkinReferencePictures, TheReferenceSaysWhatEachControlOfTheSkinsTakes)
{
    const struct
    {
        const char* element;
        const char* says;
    } kEntries[] = {
        {"IMAGE_PARAM_SLIDER", "| `orientation` | one of `vertical`, `horizontal` | `vertical` |"},
        {"IMAGE_PARAM_SLIDER", "| `thumb_image` | path |"},
        {"IMAGE_PARAM_SLIDER", "| `image_selected` | path |"},
        {"IMAGE_PARAM_BUTTON", "With images_count=2 it is an on/off switch."},
        {"IMAGE_PARAM_BUTTON", "| `image_orientation` | one of `vertical`, `horizontal` | `vertical` |"},
        {"IMAGE_PARAM_TOGGLE_SWITCH", "`image_pushed` while held"},
        {"SYSTEM_PARAM_CHECKBOX", "| `text` | text |"},
        {"SYSTEM_PARAM_CHECKBOX", "dark text colour whatever `text_color` says"},
        {"IMAGE_PARAM_MENU_BUTTON", "put a PARAM_TEXT over it in a LAYER_STACK"},
        {"PARAM_TEXT", "`{text_value}`"},
        {"TEXT", "| `string_id` |"},
        {"SYSTEM_PARAM_DROPDOWN_LIST", "| `font_size` |"},
        {"SYSTEM_PARAM_DROPDOWN_LIST", "| `enabled` | boolean | `true` |"},
        {"LAYER_STACK", "drawn on top of each other"},
    };
    for (const auto& entry : kEntries)
        EXPECT_NE(ReferenceEntry(entry.element).find(entry.says), std::string::npos)
            << entry.element << " does not say " << entry.says;
    // What a mistake of the skin's author comes to when the load says nothing.
    const std::string all = ReadReference();
    for (const char* says : {"upper case but for `svg`", "`show_info=\"true\"` on SKIN",
                             "a misspelt one\namong them, is ignored", "does not exist or does not read draws nothing"})
        EXPECT_NE(all.substr(0, all.find("\n## ")).find(says), std::string::npos) << says;
    // A new author finds both references from the README.
    std::ifstream readme(std::string(ORRIN_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    for (const char* link : {"(docs/skin-reference.md)", "(docs/script-reference.md)"})
        EXPECT_NE(text.str().find(link), std::string::npos) << link;
}

TEST_F(SkinReferencePictures, ASliderSwitchesAndATitledCheckBox)
{
    ASSERT_TRUE(Load("<PARAM id='level' min='0' max='1' default='0.75'/>"
                     "<PARAM id='on' type='boolean' default='1'/><PARAM id='off' type='boolean' default='0'/>"
                     "<PARAM id='hold' type='boolean' default='0'/><PARAM id='bypass' type='boolean' default='1'/>"
                     "<ROW h_margin='4' v_margin='4' spacing='6' v_align='center'>"
                     "<IMAGE_PARAM_SLIDER param_id='level' orientation='horizontal' image='track.png' "
                     "image_selected='filled.png' thumb_image='thumb.png'/>"
                     "<IMAGE_PARAM_BUTTON param_id='on' image='strip.png' images_count='2'/>"
                     "<IMAGE_PARAM_BUTTON param_id='off' image='strip.png' images_count='2'/>"
                     "<IMAGE_PARAM_TOGGLE_SWITCH param_id='hold' image='up.png' image_pushed='held.png'/>"
                     "<SYSTEM_PARAM_CHECKBOX param_id='bypass' text='Bypass' width='70' height='20'/>"
                     "</ROW>"))
        << ::testing::PrintToString(Messages());
    // The momentary switch is held: it shows its held image, the strip
    // buttons one frame each.
    const NSPoint toggle = NSMakePoint(150, 30);
    StandIn::Cocoa::MoveMouse(window, toggle);
    StandIn::Cocoa::PressMouse(window, toggle);
    EXPECT_TRUE(Matches("skin_ui/reference_skin_controls.png"));
    StandIn::Cocoa::ReleaseMouse(window, toggle);
}

TEST_F(SkinReferencePictures, AMenuButtonShowingItsValueAStringAndTwoValueLists)
{
    ASSERT_TRUE(Load("<PARAM id='mode' type='enumeration' enum_values='Soft;Hard' default='1'/>"
                     "<STRING id='shown' default='Ready'/>"
                     "<ROW h_margin='4' v_margin='4' spacing='6' v_align='center'>"
                     "<LAYER_STACK><IMAGE_PARAM_MENU_BUTTON param_id='mode' image='face.png'/>"
                     "<PARAM_TEXT param_id='mode' content='{text_value}' h_align='center' v_align='center'/>"
                     "</LAYER_STACK>"
                     "<TEXT string_id='shown'/>"
                     "<COLUMN spacing='2'>"
                     "<SYSTEM_PARAM_DROPDOWN_LIST param_id='mode' font_size='16' width='70' height='24'/>"
                     "<SYSTEM_PARAM_DROPDOWN_LIST param_id='mode' enabled='false' width='70' height='20'/>"
                     "</COLUMN></ROW>"))
        << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Matches("skin_ui/reference_skin_texts.png"));
}

} // namespace
} // namespace Orrin::AppEngine
