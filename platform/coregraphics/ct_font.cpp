/*
 * Wraps cairo font faces in reference-counted objects that carry a family, a size and traits. The
 * creating functions ask the font catalog for a match and pass it to MakeFont, which loads the
 * face; a failed load comes out as null. A graphics font shares the face of its text font through
 * a reference of its own, so the two can be released in either order.
 */
#include "platform/coregraphics/ct_font.h"

#include <cairo.h>

#include "platform/corefoundation/cf_objects.h"
#include "platform/coregraphics/font_catalog.h"
#include "platform/objc/hidden_state.h"

namespace {

// Owns one reference to the face. The family is that of the matched face, not the name asked for,
// and later searches for other styles start from it.
struct TextFontObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kTextFontTypeID;

    ~TextFontObject() override { cairo_font_face_destroy(face); }
    CFTypeID GetTypeID() const override { return kTypeID; }

    std::string family;
    CGFloat size = 0;
    CTFontSymbolicTraits traits = 0;
    cairo_font_face_t* face = nullptr;
};

// Holds neither size nor traits, so the size has to reach the drawing code separately. A
// synthesised style is part of the cairo face and comes along with it.
struct GraphicsFontObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kGraphicsFontTypeID;

    ~GraphicsFontObject() override { cairo_font_face_destroy(face); }
    CFTypeID GetTypeID() const override { return kTypeID; }

    cairo_font_face_t* face = nullptr;
};

// Fetched on first use and then kept, so all fonts made here share one class.
Class NSFontClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSFont", objc_getClass("NSObject"));
    return cls;
}

constexpr CTFontSymbolicTraits kUnderstoodTraits = kCTFontTraitItalic | kCTFontTraitBold;

// Reports what was asked together with what the face is.
CTFontRef MakeFont(const StandIn::CoreText::FaceMatch& match, CTFontSymbolicTraits wanted, CGFloat size)
{
    // The new reference passes to the font object below, whose destructor drops it.
    cairo_font_face_t* face = StandIn::CoreText::LoadFace(match, wanted);
    if (!face)
        return nullptr;
    auto* font = new TextFontObject;
    font->family = match.family;
    font->size = size;
    // Asking for bold (2) and getting an italic face (1) reports 3.
    font->traits = (wanted | match.traits) & kUnderstoodTraits;
    font->face = face;
    return reinterpret_cast<CTFontRef>(CFRuntimeObject::Make(NSFontClass(), font));
}

} // namespace

// The match's own traits are passed as the wanted ones, so nothing is synthesised: the name alone
// decides the style.
CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const CGAffineTransform*)
{
    const StandIn::CoreText::FaceMatch match = StandIn::CoreText::FindFaceByName(CFStringState::Text(name));
    return MakeFont(match, match.traits, size > 0 ? size : 12);
}

CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform*,
                                             CTFontSymbolicTraits symTraitValue, CTFontSymbolicTraits symTraitMask)
{
    const TextFontObject* source = CFStateOf<TextFontObject>(font);
    if (!source)
        return nullptr;
    // With an italic source (1) and bold (2) as both value and mask, this gives 1 | 2 = 3, bold
    // italic. A mask of 0 keeps the source's traits.
    const CTFontSymbolicTraits traits =
        ((source->traits & ~symTraitMask) | (symTraitValue & symTraitMask)) & kUnderstoodTraits;
    const StandIn::CoreText::FaceMatch match = StandIn::CoreText::FindFaceInFamily(source->family, traits);
    return MakeFont(match, traits, size > 0 ? size : source->size);
}

// The font type has no influence, and no traits are requested, so no style is synthesised.
CTFontRef CTFontCreateUIFontForLanguage(CTFontUIFontType, CGFloat size, CFStringRef)
{
    const StandIn::CoreText::FaceMatch match =
        StandIn::CoreText::FindFaceInFamily(StandIn::CoreText::UIFontFamily(), 0);
    return MakeFont(match, 0, size > 0 ? size : 13);
}

CGFloat CTFontGetSize(CTFontRef font)
{
    const TextFontObject* object = CFStateOf<TextFontObject>(font);
    return object ? object->size : 0;
}

// The caller owns the new string and must release it.
CFStringRef CTFontCopyFamilyName(CTFontRef font)
{
    const TextFontObject* object = CFStateOf<TextFontObject>(font);
    return object ? CFStringCreateWithCString(kCFAllocatorDefault, object->family.c_str(), kCFStringEncodingUTF8)
                  : nullptr;
}

CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef font)
{
    const TextFontObject* object = CFStateOf<TextFontObject>(font);
    return object ? object->traits : 0;
}

CGFontRef CTFontCopyGraphicsFont(CTFontRef font, CTFontDescriptorRef* attributes)
{
    // Cleared before the font is looked at, so the caller's variable is set even when the result
    // is null.
    if (attributes)
        *attributes = nullptr;
    const TextFontObject* object = CFStateOf<TextFontObject>(font);
    if (!object)
        return nullptr;
    auto* graphics = new GraphicsFontObject;
    // Both objects destroy their face pointer, so the second one needs its own reference.
    graphics->face = cairo_font_face_reference(object->face);
    return reinterpret_cast<CGFontRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), graphics));
}

CFTypeID CTFontGetTypeID()
{
    return CFRuntimeObject::kTextFontTypeID;
}

CGFontRef CGFontRetain(CGFontRef font)
{
    if (font)
        CFRetain(font);
    return font;
}

void CGFontRelease(CGFontRef font)
{
    if (font)
        CFRelease(font);
}

CFTypeID CGFontGetTypeID()
{
    return CFRuntimeObject::kGraphicsFontTypeID;
}

namespace StandIn::CoreText {

// The face is borrowed: a caller keeping it longer than the font must take a reference.
cairo_font_face_t* CairoFaceOf(CGFontRef font)
{
    const GraphicsFontObject* object = CFStateOf<GraphicsFontObject>(font);
    return object ? object->face : nullptr;
}

} // namespace StandIn::CoreText
