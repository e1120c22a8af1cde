// The only place where the portable graphics layer touches CoreGraphics
// bitmap contexts, CGImages and CoreText fonts directly. None reports an
// error: failures give null, (0, 0) or 0.
//
// Flipped contexts are set up top-down: text matrix (1, 0, 0, -1, 0, 0), the
// transform translated by (0, height) and scaled by (1, -1), so that y grows
// downwards from the top-left while rows in memory stay top first.
#pragma once

#include "core/geometry.h"
#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/ct_font.h"

namespace Orrin::Graphics {

class IFontDescription;

// The caller releases the context. Null for a size with a zero component or a
// depth without parameters.
CGContextRef CreateNativeBitmapContext(const Core::C2DSize& size, int bitsPerPixel);
CGContextRef CreateFlippedBitmapContext(const Core::C2DSize& size, int bitsPerPixel);
Core::C2DSize GetNativeBitmapSize(CGContextRef context);
int GetNativeBitmapBitsPerPixel(CGContextRef context);
// Null for a context that is not a bitmap context (a window's, say).
void* GetNativeBitmapData(CGContextRef context);
CGContextRef GetNativeBitmapContext(CGContextRef context);
// Takes the caller's reference to the context when an image is made; the
// image shares the context's pixels.
CGImageRef CreateNativeImageFromBitmap(CGContextRef context);
Core::C2DSize GetNativeImageSize(CGImageRef image);
int GetNativeImageBitsPerPixel(CGImageRef image);
void ReleaseNativeImage(CGImageRef image);
void SaveNativeContextState(CGContextRef context);
void RestoreNativeContextState(CGContextRef context);

// Face = family (empty when not ASCII), size rounded in points, italic and
// weight 700 or 400 from the traits, underline and style flag false, quality
// "cleartype".
void GetFontDescriptionFromNativeFont(CTFontRef font, IFontDescription& description);
// The caller releases the font; null when the face name cannot be had.
CTFontRef CreateNativeFontFromDescription(const IFontDescription& description);
double GetNativeFontSize(CTFontRef font, CGContextRef context);
void ReleaseNativeFont(CTFontRef font);

// ceil(pixels × 0.75).
int PixelsToPoints(int pixels);

} // namespace Orrin::Graphics
