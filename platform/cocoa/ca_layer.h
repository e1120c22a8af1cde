// Stand-in for CALayer, the layer of a view that wants one: a bag of the
// properties set on it, which tests read through the driver. Installed when
// the library loads; each setter stores its value as a text ("YES"/"NO" for
// flags, the string, or the number) under the property's name:
//   -setDrawsAsynchronously:, -drawsAsynchronously
//   -setContentsFormat:, -contentsFormat
//   -setOpaque:, -isOpaque, -setMasksToBounds:, -masksToBounds
//   -setContentsScale:, -contentsScale (1 at first)
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef kCAContentsFormatRGBA8Uint;
