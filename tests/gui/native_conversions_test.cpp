/*
 * Checks the conversions between C++ values and native colours and strings. Colours go from a
 * packed number to NSColor and back, or are read out of a pattern image, and strings are compared
 * by their text. Objects made by the Make functions belong to the test, which releases them.
 */
#include "gui/native_conversions.h"

#include <gtest/gtest.h>

#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_color.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

class NativeConversionsTest : public AppKitTest
{
};

TEST_F(NativeConversionsTest, ColoursKeepRedInTheLowByte)
{
    // The single-channel values show that no channel spills into another; 0x123456 has three
    // different bytes, so both directions must agree on their order.
    for (uint32_t rgb : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u}) {
        id color = MakeNSColor(rgb);
        EXPECT_EQ(objc_msgSend<CGFloat>(color, Sel("alphaComponent")), 1.0);
        EXPECT_EQ(NSColorToRGB(color), rgb) << std::hex << rgb;
        objc_release(color);
    }
    // A null colour reads as black.
    EXPECT_EQ(NSColorToRGB(nullptr), 0u);
}

TEST_F(NativeConversionsTest, APatternIsReadFromOneDrawnPixel)
{
    // A one-pixel image of blue (red 0x20, green 0x40, blue 0xC0).
    id rep = objc_msgSend<id>(ClassObject("NSBitmapImageRep"), Sel("alloc"));
    // With null planes the bitmap allocates its own memory. One pixel of four 8-bit samples takes
    // 32 bits, hence 4 bytes per row.
    rep = objc_msgSend<id, unsigned char**, NSInteger, NSInteger, NSInteger, NSInteger, BOOL, BOOL, CFStringRef,
                       NSInteger, NSInteger>(
        rep,
        Sel("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:"
            "colorSpaceName:bytesPerRow:bitsPerPixel:"),
        nullptr, 1, 1, 8, 4, YES, NO, NSDeviceRGBColorSpace, 4, 32);
    ASSERT_NE(rep, nullptr);
    *reinterpret_cast<uint32_t*>(objc_msgSend<unsigned char*>(rep, Sel("bitmapData"))) = 0xFF2040C0u;
    id image = objc_msgSend<id, NSSize>(objc_msgSend<id>(ClassObject("NSImage"), Sel("alloc")),
                                        Sel("initWithSize:"), NSSize{1, 1});
    objc_msgSend<void, id>(image, Sel("addRepresentation:"), rep);
    id pattern = objc_msgSend<id, id>(ClassObject("NSColor"), Sel("colorWithPatternImage:"), image);
    id converted = objc_msgSend<id, CFStringRef>(pattern, Sel("colorUsingColorSpaceName:"), NSCalibratedRGBColorSpace);
    // Makes sure of the precondition: a pattern has no RGB form to convert to, so its colour can
    // be found only by drawing it.
    ASSERT_EQ(converted, nullptr);
    // The bytes 20, 40, C0 of the word written above come back in reverse order, without the FF.
    EXPECT_EQ(NSColorToRGB(pattern), 0xC04020u);
    objc_release(image);
    objc_release(rep);
}

TEST_F(NativeConversionsTest, SystemColours)
{
    // The three bytes are equal in each expected value, so byte order plays no part here.
    EXPECT_EQ(GetSystemColor(0), 0x000000u);
    EXPECT_EQ(GetSystemColor(1), 0xFFFFFFu);
    EXPECT_EQ(GetSystemColor(2), 0xECECECu);
    EXPECT_EQ(GetSystemColor(3), 0xFFFFFFu);
}

TEST_F(NativeConversionsTest, StringsAreNewAndEmptyForNull)
{
    id text = MakeNSString("Gain");
    EXPECT_EQ(TextOf(text), "Gain");
    id empty = MakeNSString(nullptr);
    // Null has to give a real, empty string object; nil would not do for callers that need an
    // object.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(TextOf(empty), "");
    objc_release(text);
    objc_release(empty);
}

} // namespace
} // namespace Orrin::GUI
