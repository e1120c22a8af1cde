// Stand-in for CGContext: a graphics state stack (transform, clip, fill
// colour) over pixels, drawn through cairo. Two kinds exist: bitmap contexts
// (cg_bitmap_context.h), and contexts over a region of a cairo image surface
// that windows lend (StandIn::CoreGraphics::CreateContextForCairoSurface).
//
// Device space has its origin at the bottom-left pixel and y upwards, in
// pixels, as on the platform; rows stay in memory top first. Any transform
// draws; the clip follows the transform exactly for rectangles kept upright,
// which is every transform the graphics layer makes. Areas of more than
// 32767 pixels a side are beyond cairo and are not drawn into.
#pragma once

#include <cstddef>

#include "platform/coregraphics/cg_geometry.h"
#include "platform/coregraphics/cg_image.h"

typedef struct CGContext* CGContextRef;

typedef int32_t CGContextType;
inline constexpr CGContextType kCGContextTypeUnknown = 0;
inline constexpr CGContextType kCGContextTypeWindow = 2;
inline constexpr CGContextType kCGContextTypeBitmap = 4;

// Exported under its plain name: the graphics layer looks it up at run time.
// kCGContextTypeUnknown for null.
extern "C" CGContextType CGContextGetType(CGContextRef context);

void CGContextSaveGState(CGContextRef context);
// Without a matching save, nothing happens.
void CGContextRestoreGState(CGContextRef context);

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
// The transform applies in user space before the current one.
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
// Identity for null.
CGAffineTransform CGContextGetCTM(CGContextRef context);
// The whole mapping from user space to device pixels; the same as the CTM,
// which starts with a context's base transform.
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef context);

// The text matrix is no part of the graphics state, as on the platform.
void CGContextSetTextMatrix(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetTextMatrix(CGContextRef context);

// Intersects the clip with the union of the rectangles; no rectangle leaves
// nothing to draw into.
void CGContextClipToRects(CGContextRef context, const CGRect rects[], size_t count);
// In user space; CGRectZero when nothing is left or for null.
CGRect CGContextGetClipBoundingBox(CGContextRef context);

// Components 0 to 1; the fill colour starts opaque black.
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha);
void CGContextFillRect(CGContextRef context, CGRect rect);
// The image's first row lands at the top of the rectangle in user space
// (its largest y), as on the platform.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

CGContextRef CGContextRetain(CGContextRef context);
// Null is ignored.
void CGContextRelease(CGContextRef context);
CFTypeID CGContextGetTypeID();
