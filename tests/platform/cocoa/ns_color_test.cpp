/*
 * Checks how colours convert between colour spaces, which values the system colours have, and how
 * the named cursors behave. ToRGB reduces a colour to one number: it reads the components if
 * either RGB space accepts the colour, and otherwise paints a single pixel and reads that back.
 * Solid colours exercise the first way and a pattern the second. The cursor test follows the
 * current cursor, which is shared state, from the arrow to another cursor and back through Reset.
 */
#include "platform/cocoa/ns_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_bitmap_image_rep.h"
#include "platform/cocoa/ns_graphics_context.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// The string is sent to NSColor as a class message, so it has to name a class method that takes no
// arguments.
id Color(const char* name)
{
    return objc_msgSend<id>(ClassObject("NSColor"), Sel(name));
}

id SpaceName(CFStringRef name)
{
    return AsObject(name);
}

// As the GUI layer converts a colour: calibrated, else device, else drawn
// into a 1 by 1 bitmap.
uint32_t ToRGB(id color)
{
    id rgb = objc_msgSend<id>(color, Sel("colorUsingColorSpaceName:"), SpaceName(NSCalibratedRGBColorSpace));
    if (!rgb)
        rgb = objc_msgSend<id>(color, Sel("colorUsingColorSpaceName:"), SpaceName(NSDeviceRGBColorSpace));
    // Reached with nil only when both spaces have refused the colour, as they do for a pattern.
    if (rgb)
    {
        CGFloat c[4];
        objc_msgSend<void>(rgb, Sel("getRed:green:blue:alpha:"), &c[0], &c[1], &c[2], &c[3]);
        uint32_t result = 0;
        // Red goes into the lowest byte, then green, then blue, giving 0xBBGGRR. A green of 0.5
        // becomes 127.5, rounds to 128 and lands as 0x008000. The clamp keeps a component outside
        // 0 to 1 from spilling into the byte of its neighbour.
        for (int i = 0; i < 3; ++i)
            result |= static_cast<uint32_t>(std::lround(std::clamp<CGFloat>(c[i] * 255, 0, 255))) << (8 * i);
        return result;
    }
    id rep = objc_msgSend<id>(ClassObject("NSBitmapImageRep"), Sel("alloc"));
    // With null planes the rep allocates its own pixels, and 0 bytes per row lets it choose the
    // row length. Four samples of 8 bits make the 32 bits per pixel that the read below relies on.
    rep = objc_msgSend<id>(rep,
                           Sel("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:"
                               "isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
                           static_cast<unsigned char**>(nullptr), NSInteger{1}, NSInteger{1}, NSInteger{8},
                           NSInteger{4}, YES, NO, SpaceName(NSDeviceRGBColorSpace), NSInteger{0}, NSInteger{32});
    if (!rep)
        return 0;
    objc_msgSend<void>(ClassObject("NSGraphicsContext"), Sel("saveGraphicsState"));
    // Kept so that it can be put back after the fill; otherwise later drawing would still go into
    // this bitmap.
    id previous = objc_msgSend<id>(ClassObject("NSGraphicsContext"), Sel("currentContext"));
    objc_msgSend<void>(ClassObject("NSGraphicsContext"), Sel("setCurrentContext:"),
                       objc_msgSend<id>(ClassObject("NSGraphicsContext"), Sel("graphicsContextWithBitmapImageRep:"), rep));
    // Both set and NSRectFill act on the current context, so the bitmap context has to be current
    // before them.
    objc_msgSend<void>(color, Sel("set"));
    NSRectFill(NSMakeRect(0, 0, 1, 1));
    objc_msgSend<void>(ClassObject("NSGraphicsContext"), Sel("setCurrentContext:"), previous);
    // The pixel is copied out before the rep is released, because bitmapData points into memory
    // that the rep owns.
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(objc_msgSend<unsigned char*>(rep, Sel("bitmapData")));
    objc_release(rep);
    // Swaps the lowest and third bytes and drops the alpha, so both ways through the function
    // return the same byte order. For example 0xFF336699 gives 0x33 + 0x6600 + 0x990000 =
    // 0x996633.
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

using NSColorTest = AppKitTest;

TEST_F(NSColorTest, CalibratedAndDeviceColoursConvertBothWays)
{
    id calibrated = objc_msgSend<id>(ClassObject("NSColor"), Sel("colorWithCalibratedRed:green:blue:alpha:"), 1.0,
                                     0.5, 0.0, 1.0);
    id device = objc_msgSend<id>(calibrated, Sel("colorUsingColorSpaceName:"), SpaceName(NSDeviceRGBColorSpace));
    ASSERT_NE(device, nil);
    // Moving from calibrated to device RGB has to leave the component exactly as it was, hence the
    // comparison without a tolerance.
    EXPECT_EQ(objc_msgSend<CGFloat>(device, Sel("greenComponent")), 0.5);
    id space = objc_msgSend<id>(ClassObject("NSColorSpace"), Sel("genericRGBColorSpace"));
    EXPECT_NE(objc_msgSend<id>(device, Sel("colorUsingColorSpace:"), space), nil);
    // Red 1.0 is the low byte 0xFF, green 0.5 rounds up to 0x80 and blue 0 leaves the top byte
    // empty.
    EXPECT_EQ(ToRGB(calibrated), 0x0080FFu);
}

TEST_F(NSColorTest, SystemColoursHaveFixedValues)
{
    // Black, white and a grey have three equal bytes, so these values do not depend on the byte
    // order of ToRGB.
    EXPECT_EQ(ToRGB(Color("textColor")), 0x000000u);
    EXPECT_EQ(ToRGB(Color("textBackgroundColor")), 0xFFFFFFu);
    EXPECT_EQ(ToRGB(Color("windowBackgroundColor")), 0xECECECu);
    EXPECT_EQ(ToRGB(Color("controlBackgroundColor")), 0xFFFFFFu);
}

TEST_F(NSColorTest, APatternConvertsToNeitherSpaceButDraws)
{
    id rep = objc_msgSend<id>(ClassObject("NSBitmapImageRep"), Sel("alloc"));
    rep = objc_msgSend<id>(rep,
                           Sel("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:"
                               "isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
                           static_cast<unsigned char**>(nullptr), NSInteger{2}, NSInteger{2}, NSInteger{8},
                           NSInteger{4}, YES, NO, SpaceName(NSDeviceRGBColorSpace), NSInteger{0}, NSInteger{32});
    ASSERT_NE(rep, nil);
    auto* pixels = reinterpret_cast<uint32_t*>(objc_msgSend<unsigned char*>(rep, Sel("bitmapData")));
    // Only the first of the four pixels is written, so the one pixel that ToRGB fills has to come
    // from the start of the pattern.
    pixels[0] = 0xFF336699;
    id image = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSImage"), Sel("alloc")), Sel("initWithSize:"),
                                NSMakeSize(2, 2));
    objc_msgSend<void>(image, Sel("addRepresentation:"), rep);
    id pattern = objc_msgSend<id>(ClassObject("NSColor"), Sel("colorWithPatternImage:"), image);
    // Both conversions have to give nil, since that is what sends ToRGB on to its bitmap.
    EXPECT_EQ(objc_msgSend<id>(pattern, Sel("colorUsingColorSpaceName:"), SpaceName(NSCalibratedRGBColorSpace)), nil);
    EXPECT_EQ(objc_msgSend<id>(pattern, Sel("colorUsingColorSpaceName:"), SpaceName(NSDeviceRGBColorSpace)), nil);
    EXPECT_EQ(ToRGB(pattern), 0x996633u);
    objc_release(image);
    objc_release(rep);
}

TEST_F(NSColorTest, NamedCursorsAreDistinctAndSetMakesOneCurrent)
{
    // The order matters below: index 7 is IBeamCursor.
    const char* names[] = {"arrowCursor",           "pointingHandCursor", "crosshairCursor",
                           "resizeUpCursor",        "resizeLeftRightCursor", "resizeUpDownCursor",
                           "operationNotAllowedCursor", "IBeamCursor", "openHandCursor"};
    std::vector<id> cursors;
    for (const char* name : names)
    {
        id cursor = objc_msgSend<id>(ClassObject("NSCursor"), Sel(name));
        ASSERT_NE(cursor, nil);
        // Compares object pointers, so two names that share one cursor would fail here.
        EXPECT_EQ(std::count(cursors.begin(), cursors.end(), cursor), 0);
        cursors.push_back(cursor);
    }
    // Asking for the cursors above must not change the current one; only the set message does.
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "arrowCursor");
    // Owners that release what they were given do not end a named cursor.
    objc_release(cursors[7]);
    objc_msgSend<void>(cursors[7], Sel("set"));
    EXPECT_EQ(objc_msgSend<id>(ClassObject("NSCursor"), Sel("currentCursor")), cursors[7]);
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "IBeamCursor");
    // Reset brings back the arrow, so a cursor set in one test does not carry over to what
    // follows.
    StandIn::Cocoa::Reset();
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "arrowCursor");
}

} // namespace
