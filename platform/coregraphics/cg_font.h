// Stand-in for CGFont: the graphics font of a CoreText font, which cairo's
// glue turns into a cairo font face (cairo_quartz.h).
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef struct CGFont* CGFontRef;

CGFontRef CGFontRetain(CGFontRef font);
// Null is ignored.
void CGFontRelease(CGFontRef font);
CFTypeID CGFontGetTypeID();
