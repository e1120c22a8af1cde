// Stand-in for CoreText fonts. A CTFont is a face found by fontconfig among
// the process's fonts (ct_font_manager.h), loaded with FreeType without
// hinting, at a size in points. It is an object of the run-time class NSFont,
// so AppKit code can treat it as one.
//
// Names are matched, without regard to case, against family names, full
// names and PostScript names; an unknown name falls back to "DejaVu Sans".
// A style the family lacks (an italic of a family without one) is
// synthesised, and still reported by the traits.
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/coregraphics/cg_font.h"
#include "platform/coregraphics/cg_geometry.h"

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTFontDescriptor* CTFontDescriptorRef;

typedef uint32_t CTFontSymbolicTraits;
inline constexpr CTFontSymbolicTraits kCTFontTraitItalic = 1 << 0;
inline constexpr CTFontSymbolicTraits kCTFontTraitBold = 1 << 1;
inline constexpr CTFontSymbolicTraits kCTFontItalicTrait = kCTFontTraitItalic;
inline constexpr CTFontSymbolicTraits kCTFontBoldTrait = kCTFontTraitBold;

typedef uint32_t CTFontUIFontType;
inline constexpr CTFontUIFontType kCTFontUIFontSystem = 2;

// A size of 0 or less gives 12 points. The matrix is accepted and ignored.
CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const CGAffineTransform* matrix);
// The font's family with the traits under the mask replaced by those of the
// value (italic and bold are understood); a size of 0 or less keeps the size.
// Null for null.
CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform* matrix,
                                             CTFontSymbolicTraits symTraitValue, CTFontSymbolicTraits symTraitMask);
// The system font: "DejaVu Sans" (StandIn::CoreText::SetUIFontFamily changes
// it); a size of 0 or less gives 13 points. The language is ignored.
CTFontRef CTFontCreateUIFontForLanguage(CTFontUIFontType uiType, CGFloat size, CFStringRef language);
// 0 for null.
CGFloat CTFontGetSize(CTFontRef font);
// The family of the face that was matched; null for null.
CFStringRef CTFontCopyFamilyName(CTFontRef font);
// Those asked for, whether the face has them or they are synthesised.
CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef font);
// The attributes are never given (null is stored when asked).
CGFontRef CTFontCopyGraphicsFont(CTFontRef font, CTFontDescriptorRef* attributes);
CFTypeID CTFontGetTypeID();
