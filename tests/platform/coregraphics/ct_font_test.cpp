/*
 * Exercises a CoreText and CoreGraphics font layer that sits on cairo and FreeType, using the
 * DejaVu files in one system folder. Fonts are found by name, copied with other traits, turned
 * into cairo faces, and finally drawn into a bitmap that is compared with a stored picture. The
 * list of font files and the UI font family are settings that outlive a single test, so the
 * fixture puts both back afterwards. Whatever a Create or Copy function returns is owned by the
 * test, which releases it.
 */
#include "platform/coregraphics/ct_font.h"

#include <cairo-ft.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cairo_quartz.h"
#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/ct_font_manager.h"
#include "platform/coregraphics/stand_in.h"
#include "platform/objc/runtime.h"
#include "tests/support/reference_image.h"

namespace {

const std::string kFolder = "/usr/share/fonts/truetype/dejavu/";

// Copies the family name into a std::string, so callers compare plain text and hold no reference.
// The copied CFString is released here, and a null family leaves the buffer as it was initialised,
// which yields "".
std::string FamilyOf(CTFontRef font)
{
    CFStringRef family = CTFontCopyFamilyName(font);
    char text[256] = "";
    if (family)
    {
        CFStringGetCString(family, text, sizeof text, kCFStringEncodingUTF8);
        CFRelease(family);
    }
    return text;
}

// The name string is released as soon as the font has been made. The font itself belongs to the
// caller, who must release it.
CTFontRef FontNamed(const char* name, CGFloat size)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    CTFontRef font = CTFontCreateWithName(string, size, nullptr);
    CFRelease(string);
    return font;
}

// For checks that need only the outcome of a lookup: the family is copied out before the font is
// released, so nothing is left to clean up.
std::string FamilyFor(const char* name)
{
    CTFontRef font = FontNamed(name, 12);
    std::string family = FamilyOf(font);
    CFRelease(font);
    return family;
}

class CTFontTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends a test early, so a shortened file list or another UI family
    // cannot reach the next test.
    void TearDown() override
    {
        StandIn::CoreText::ResetFontFiles();
        StandIn::CoreText::SetUIFontFamily(nullptr);
    }
};

TEST_F(CTFontTest, NamesFindFamiliesFacesOrTheFallback)
{
    // Unknown and empty names both end at the fallback family. Case does not matter for a family
    // name, and a face may be given by its hyphenated name or by its full name; both give the
    // plain family plus the bold trait.
    const struct
    {
        const char* name;
        const char* family;
        CTFontSymbolicTraits traits;
    } cases[] = {
        {"NoSuchFont", "DejaVu Sans", 0},
        {"", "DejaVu Sans", 0},
        {"DejaVu Serif", "DejaVu Serif", 0},
        {"dejavu sans mono", "DejaVu Sans Mono", 0},
        {"DejaVuSans-Bold", "DejaVu Sans", kCTFontTraitBold},
        {"DejaVu Serif Bold", "DejaVu Serif", kCTFontTraitBold},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTFontRef font = FontNamed(c.name, 12);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(FamilyOf(font), c.family);
        // Compares the whole trait set, so an unexpected extra bit fails as well as a missing one.
        EXPECT_EQ(CTFontGetSymbolicTraits(font), c.traits);
        EXPECT_EQ(CTFontGetSize(font), 12);
        CFRelease(font);
    }
    // A size of 0 asks for the default, which is 12 for fonts made by name.
    CTFontRef unsized = FontNamed("DejaVu Sans", 0);
    EXPECT_EQ(CTFontGetSize(unsized), 12);
    // A font must also work as an Objective-C object. The casts only strip the const from the font
    // reference so that it can become an id.
    EXPECT_STREQ(class_getName(object_getClass(static_cast<id>(const_cast<void*>(static_cast<const void*>(unsized))))),
                 "NSFont");
    CFRelease(unsized);
}

TEST_F(CTFontTest, CopiesTakeTraitsAndSynthesiseWhatTheFamilyLacks)
{
    // 14 differs from the default of 12, so a copy that lost its size would be noticed.
    CTFontRef regular = FontNamed("DejaVu Sans", 14);
    const struct
    {
        // The mask selects the traits to change and value gives their new state. The last two
        // columns are the traits the copy reports and what cairo has to fake. Bold has a real face
        // here, while italic is a slanted regular; 3 is both bits, so it uses the bold face and
        // still needs the slant. The last row clears a bit that was not set and changes nothing.
        CTFontSymbolicTraits value, mask, reported;
        unsigned synthesized;
    } cases[] = {
        {kCTFontTraitBold, kCTFontTraitBold, kCTFontTraitBold, 0},
        {kCTFontTraitItalic, kCTFontTraitItalic, kCTFontTraitItalic, CAIRO_FT_SYNTHESIZE_OBLIQUE},
        {3, 3, 3, CAIRO_FT_SYNTHESIZE_OBLIQUE},
        {0, kCTFontTraitBold, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reported);
        // Size 0 means the size of the original, hence the 14 expected below.
        CTFontRef copy = CTFontCreateCopyWithSymbolicTraits(regular, 0, nullptr, c.value, c.mask);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(CTFontGetSymbolicTraits(copy), c.reported);
        EXPECT_EQ(FamilyOf(copy), "DejaVu Sans");
        EXPECT_EQ(CTFontGetSize(copy), 14);
        // The reported traits do not tell a real italic from a slanted one, so the test goes on to
        // the cairo face, where the synthesis flags can be read.
        CGFontRef graphics = CTFontCopyGraphicsFont(copy, nullptr);
        cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphics);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_FT);
        // These flags exist only on a FreeType face, which is why the face type is checked first.
        EXPECT_EQ(cairo_ft_font_face_get_synthesize(face), c.synthesized);
        cairo_font_face_destroy(face);
        CGFontRelease(graphics);
        CFRelease(copy);
    }
    // A size other than 0 replaces the original's, and a mask of 0 asks for no change of traits.
    CTFontRef bigger = CTFontCreateCopyWithSymbolicTraits(regular, 20, nullptr, 0, 0);
    EXPECT_EQ(CTFontGetSize(bigger), 20);
    CFRelease(bigger);
    CFRelease(regular);
    // Null input gives null output in both functions.
    EXPECT_EQ(CTFontCreateCopyWithSymbolicTraits(nullptr, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(cairo_quartz_font_face_create_for_cgfont(nullptr), nullptr);
}

// The UI font has its own default size, 13 instead of the 12 for named fonts, and an explicit size
// such as 10 overrides it.
TEST_F(CTFontTest, TheUIFontIsDejaVuSansAt13PointsUnlessChanged)
{
    CTFontRef ui = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0, nullptr);
    EXPECT_EQ(FamilyOf(ui), "DejaVu Sans");
    EXPECT_EQ(CTFontGetSize(ui), 13);
    CFRelease(ui);
    // The new family shows in the font created after this call.
    StandIn::CoreText::SetUIFontFamily("DejaVu Serif");
    ui = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 10, nullptr);
    EXPECT_EQ(FamilyOf(ui), "DejaVu Serif");
    EXPECT_EQ(CTFontGetSize(ui), 10);
    CFRelease(ui);
}

// The false argument says that the path is a file, not a folder. The caller owns the URL.
CFURLRef URLFor(const std::string& path)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false);
    CFRelease(string);
    return url;
}

TEST_F(CTFontTest, RegisteredFilesJoinTheFontsUntilUnregistered)
{
    // The mono face is left out of this list on purpose: its name now falls back to DejaVu Sans,
    // so a later match can only come from the registration.
    StandIn::CoreText::SetFontFiles({kFolder + "DejaVuSans.ttf", kFolder + "DejaVuSans-Bold.ttf",
                                     kFolder + "DejaVuSerif.ttf", kFolder + "DejaVuSerif-Bold.ttf"});
    EXPECT_EQ(FamilyFor("DejaVu Sans Mono"), "DejaVu Sans");

    CFURLRef mono = URLFor(kFolder + "DejaVuSansMono.ttf");
    // The scope must be a real one, and a file can be registered only once: the first call is
    // refused for its scope, the third as a duplicate.
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(mono, kCTFontManagerScopeNone, nullptr));
    EXPECT_TRUE(CTFontManagerRegisterFontsForURL(mono, kCTFontManagerScopeProcess, nullptr));
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(mono, kCTFontManagerScopeProcess, nullptr));
    // Held across the unregistration below to show that removing a file does not disturb fonts
    // already made from it.
    CTFontRef kept = FontNamed("DejaVu Sans Mono", 12);
    EXPECT_EQ(FamilyOf(kept), "DejaVu Sans Mono");

    // Mirrors registration: the first call removes the file, and the second finds nothing to
    // remove.
    EXPECT_TRUE(CTFontManagerUnregisterFontsForURL(mono, kCTFontManagerScopeProcess, nullptr));
    EXPECT_FALSE(CTFontManagerUnregisterFontsForURL(mono, kCTFontManagerScopeProcess, nullptr));
    EXPECT_EQ(FamilyFor("DejaVu Sans Mono"), "DejaVu Sans");
    // A font made before stays whole.
    EXPECT_EQ(FamilyOf(kept), "DejaVu Sans Mono");
    CFRelease(kept);
    CFRelease(mono);

    // The name ends like a font file but the content is plain text, so the refusal has to come
    // from reading the file.
    const std::filesystem::path text = std::filesystem::temp_directory_path() / "ct_font_test_not_a_font.ttf";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // registration opens the file.
    std::ofstream(text) << "not a font\n";
    CFURLRef notFont = URLFor(text.string());
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(notFont, kCTFontManagerScopeProcess, nullptr));
    CFRelease(notFont);
    std::filesystem::remove(text);
}

TEST_F(CTFontTest, TextDrawnWithAFaceMatchesItsReference)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // With a null buffer the context allocates its own pixels, so they must be read before the
    // context is released. A row is 28 pixels of 4 bytes, 112 bytes.
    CGContextRef context = CGBitmapContextCreate(nullptr, 28, 20, 8, 28 * 4, space, 8194);
    CGColorSpaceRelease(space);
    // Turns the bottom-up axes into cairo's top-down ones: y becomes 20 - y, so the baseline at 15
    // lands 5 above the bottom. With the two calls swapped, y would become -(y + 20), outside the
    // bitmap.
    CGContextTranslateCTM(context, 0, 20);
    CGContextScaleCTM(context, 1, -1);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 28, 20));

    CTFontRef font = FontNamed("DejaVu Sans", 13);
    CGFontRef graphics = CTFontCopyGraphicsFont(font, nullptr);
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphics);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(context, 28, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    // Antialiasing and hinting are fixed here because the machine's own defaults would otherwise
    // change the pixels.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // cairo copies the options, so they can be destroyed right away.
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, CTFontGetSize(font));
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The baseline is 15 rows down, which leaves 5 rows below it for the tail of the "g".
    cairo_move_to(cr, 2, 15);
    cairo_show_text(cr, "Ag");
    // cairo is let go before the bitmap is read, so no drawing is still pending when the pixels
    // are compared.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("platform/coregraphics/ag_13pt.png",
                                                      CGBitmapContextGetData(context), 28, 20, 28 * 4, 4));
    cairo_font_face_destroy(face);
    CGFontRelease(graphics);
    CFRelease(font);
    CGContextRelease(context);
}

} // namespace
