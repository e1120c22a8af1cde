// Stand-in for NSColor and NSColorSpace. Colours are calibrated RGB, device
// RGB (the same components: the stand-in has one RGB space), system colours
// of fixed values that convert to either, and pattern colours that convert
// to neither. Installed when the library loads:
//   +colorWithCalibratedRed:green:blue:alpha:, +colorWithDeviceRed:green:blue:alpha:,
//   +colorWithSRGBRed:green:blue:alpha: (device), +colorWithPatternImage:
//   +textColor (black), +textBackgroundColor (white), +windowBackgroundColor
//   (0xECECEC, the backing stores' colour), +controlBackgroundColor (white),
//   +blackColor, +whiteColor, +clearColor
//   -colorUsingColorSpaceName: (NSCalibratedRGBColorSpace, NSDeviceRGBColorSpace),
//   -colorUsingColorSpace: (an NSColorSpace): nil when it does not convert
//   -colorSpaceName, -redComponent, -greenComponent, -blueComponent,
//   -alphaComponent, -getRed:green:blue:alpha: (RGB colours only)
//   -set, -setFill: the fill colour of the current graphics context; a
//   pattern fills with the colour of its image's top-left pixel
//   NSColorSpace: +genericRGBColorSpace (calibrated), +deviceRGBColorSpace,
//   +sRGBColorSpace (device)
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef NSCalibratedRGBColorSpace;
extern const CFStringRef NSDeviceRGBColorSpace;
extern const CFStringRef NSNamedColorSpace;
extern const CFStringRef NSPatternColorSpace;
