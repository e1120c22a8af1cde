// Stand-in for CoreGraphics colour spaces: tags that carry a colour model and
// a number of components. Nothing is colour-managed: a calibrated RGB space
// draws exactly as device RGB.
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/coregraphics/cg_geometry.h"

typedef struct CGColorSpace* CGColorSpaceRef;

typedef int32_t CGColorSpaceModel;
inline constexpr CGColorSpaceModel kCGColorSpaceModelUnknown = -1;
inline constexpr CGColorSpaceModel kCGColorSpaceModelMonochrome = 0;
inline constexpr CGColorSpaceModel kCGColorSpaceModelRGB = 1;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
// The white and black points, gammas and matrix are accepted and ignored.
CGColorSpaceRef CGColorSpaceCreateCalibratedRGB(const CGFloat whitePoint[3], const CGFloat blackPoint[3],
                                                const CGFloat gamma[3], const CGFloat matrix[9]);
// kCGColorSpaceModelUnknown for null.
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
// 0 for null.
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
// Null is ignored.
void CGColorSpaceRelease(CGColorSpaceRef space);
CFTypeID CGColorSpaceGetTypeID();
