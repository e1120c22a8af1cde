/*
 * Converts colours and strings between packed integers or C text and Cocoa objects. Reading a
 * colour tries two RGB colour spaces in turn and falls back to drawing it into a bitmap; all these
 * routes end in the same rounding and packing helpers. The functions that make objects return them
 * retained, so the caller releases them, while temporary objects of the drawing and system colour
 * paths go into a local autorelease pool.
 */
#include "gui/native_conversions.h"

#include <algorithm>
#include <cmath>

#include "gui/objc_support.h"
#include "platform/cocoa/ns_color.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/ns_graphics_context.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {
namespace {

using Private::ClassReceiver;
using Private::Selector;

uint32_t ComponentByte(CGFloat component)
{
    return static_cast<uint32_t>(std::lround(std::clamp(component * 255.0, 0.0, 255.0)));
}

// Each argument must fit in a byte. Red 0x11, green 0x22 and blue 0x33 give 0x332211.
uint32_t PackRGB(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

// Draws the colour into one 32-bit pixel and reads it back.
uint32_t RGBOfDrawnPixel(id color)
{
    void* pool = objc_autoreleasePoolPush();
    uint32_t result = 0;
    id rep = objc_msgSend<id>(ClassReceiver("NSBitmapImageRep"), Selector("alloc"));
    // Null planes make the bitmap allocate its own memory. One pixel of 4 samples at 8 bits takes
    // 32 bits, hence 4 bytes per row.
    rep = objc_msgSend<id, unsigned char**, NSInteger, NSInteger, NSInteger, NSInteger, BOOL, BOOL, CFStringRef,
                       NSInteger, NSInteger>(
        rep,
        Selector("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:"
                 "isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
        nullptr, 1, 1, 8, 4, YES, NO, NSDeviceRGBColorSpace, 4, 32);
    if (rep) {
        id context = objc_msgSend<id, id>(ClassReceiver("NSGraphicsContext"),
                                          Selector("graphicsContextWithBitmapImageRep:"), rep);
        if (context) {
            // The current context is shared by the thread's drawing code, so it is put back right
            // after the fill.
            id previous = objc_msgSend<id>(ClassReceiver("NSGraphicsContext"), Selector("currentContext"));
            objc_msgSend<void, id>(ClassReceiver("NSGraphicsContext"), Selector("setCurrentContext:"), context);
            objc_msgSend<void>(color, Selector("setFill"));
            NSRectFill(NSRect{{0, 0}, {1, 1}});
            objc_msgSend<void, id>(ClassReceiver("NSGraphicsContext"), Selector("setCurrentContext:"), previous);
            id pixel = objc_msgSend<id, NSInteger, NSInteger>(rep, Selector("colorAtX:y:"), 0, 0);
            if (pixel)
                result = PackRGB(ComponentByte(objc_msgSend<CGFloat>(pixel, Selector("redComponent"))),
                                 ComponentByte(objc_msgSend<CGFloat>(pixel, Selector("greenComponent"))),
                                 ComponentByte(objc_msgSend<CGFloat>(pixel, Selector("blueComponent"))));
        }
        objc_release(rep);
    }
    objc_autoreleasePoolPop(pool);
    return result;
}

} // namespace

id MakeNSColor(uint32_t rgb)
{
    // About 1/255, so a byte of 255 becomes roughly 1.0. The top byte of the packed value is
    // ignored.
    const CGFloat scale = 0.003921569;
    id color = objc_msgSend<id, CGFloat, CGFloat, CGFloat, CGFloat>(
        ClassReceiver("NSColor"), Selector("colorWithCalibratedRed:green:blue:alpha:"), (rgb & 0xFF) * scale,
        ((rgb >> 8) & 0xFF) * scale, ((rgb >> 16) & 0xFF) * scale, 1.0);
    // The factory method returns an autoreleased colour; the retain lets it outlive the caller's
    // pool.
    return objc_retain(color);
}

uint32_t NSColorToRGB(id color)
{
    if (!color)
        return 0;
    // Asking a colour outside RGB for its red component raises an exception, so it is converted
    // first. The calibrated space comes first because MakeNSColor uses it, which lets packed
    // values survive a round trip.
    id rgb = objc_msgSend<id, CFStringRef>(color, Selector("colorUsingColorSpaceName:"), NSCalibratedRGBColorSpace);
    if (!rgb)
        rgb = objc_msgSend<id, CFStringRef>(color, Selector("colorUsingColorSpaceName:"), NSDeviceRGBColorSpace);
    if (!rgb)
        return RGBOfDrawnPixel(color);
    return PackRGB(ComponentByte(objc_msgSend<CGFloat>(rgb, Selector("redComponent"))),
                   ComponentByte(objc_msgSend<CGFloat>(rgb, Selector("greenComponent"))),
                   ComponentByte(objc_msgSend<CGFloat>(rgb, Selector("blueComponent"))));
}

uint32_t GetSystemColor(int index)
{
    // The position in this table is the public index, so the order must stay, and the range check
    // below must match its length.
    static const char* const selectors[] = {"textColor", "textBackgroundColor", "windowBackgroundColor",
                                            "controlBackgroundColor"};
    if (index < 0 || index > 3)
        return 0;
    void* pool = objc_autoreleasePoolPush();
    const uint32_t rgb = NSColorToRGB(objc_msgSend<id>(ClassReceiver("NSColor"), Selector(selectors[index])));
    // The colour may go with the pool; the packed integer is already a plain copy.
    objc_autoreleasePoolPop(pool);
    return rgb;
}

id MakeNSString(const char* text)
{
    id string = objc_msgSend<id>(ClassReceiver("NSString"), Selector("alloc"));
    // initWithUTF8String: raises on a null pointer, hence the empty text instead.
    return objc_msgSend<id, const char*>(string, Selector("initWithUTF8String:"), text ? text : "");
}

Core::CColor ColorFromRGB(uint32_t rgb)
{
    return Core::CColor(static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                        static_cast<uint8_t>((rgb >> 16) & 0xFF));
}

uint32_t RGBFromColor(const Core::CColor& color)
{
    return PackRGB(color.r, color.g, color.b);
}

} // namespace Orrin::GUI
