/*
 * Backs an image object with a size and an ordered list of retained representations. The front
 * representation supplies the pixels wherever the image is drawn, sampled or turned into a
 * CGImage; later ones are only stored and listed. The drawing methods all end in DrawInRectFull,
 * which takes its target from the thread's current graphics context. The size is kept apart from
 * the representations, which supply it only when no positive one is set.
 */
#include "platform/cocoa/ns_image.h"

#include <algorithm>

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

namespace {

class ImageState final : public StandIn::ObjC::HiddenState
{
public:
    ~ImageState() override
    {
        for (id rep : reps)
            objc_release(rep);
    }

    NSSize size = {0, 0};
    std::vector<id> reps; // retained
};

Class ImageClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSImage", objc_getClass("NSObject"));
    return cls;
}

ImageState* ImageOf(id image)
{
    return StateOf<ImageState>(image);
}

} // namespace

// Returns false and leaves rgba untouched when the image has no representation or the front one
// has no pixels.
bool ImageTopLeftPixel(id image, CGFloat rgba[4])
{
    const ImageState* state = ImageOf(image);
    if (!state || state->reps.empty())
        return false;
    size_t width = 0, height = 0, stride = 0;
    const uint32_t* pixels = BitmapRepPixels(state->reps.front(), &width, &height, &stride);
    if (!pixels)
        return false;
    const uint32_t pixel = pixels[0];
    // Alpha is the top byte, followed by red, green and blue, which are stored multiplied by
    // alpha. For 0x80400000 alpha is 128/255, about 0.5, and red is 64/255 divided by that, 0.5.
    rgba[3] = (pixel >> 24) / 255.0;
    // The shift takes the values 16, 8 and 0. Zero alpha gives black instead of a division by
    // zero, and the cap at 1 covers a colour byte larger than alpha.
    for (int i = 0; i < 3; ++i)
        rgba[i] = rgba[3] > 0 ? std::min<CGFloat>(((pixel >> (16 - 8 * i)) & 0xFF) / 255.0 / rgba[3], 1) : 0;
    return true;
}

namespace {

id Alloc(id self, SEL)
{
    id image = class_createInstance(reinterpret_cast<Class>(self), 0);
    // Attached at alloc because the methods below use the state without checking for it.
    StandIn::ObjC::SetHiddenState(image, new ImageState);
    return image;
}

id InitWithSize(id self, SEL, NSSize size)
{
    ImageOf(self)->size = size;
    return self;
}

id InitWithCGImage(id self, SEL, CGImageRef cgImage, NSSize size)
{
    id rep = objc_msgSend<id>(reinterpret_cast<id>(BitmapImageRepClass()), Sel("alloc"));
    rep = objc_msgSend<id>(rep, Sel("initWithCGImage:"), cgImage);
    if (!rep)
    {
        // A failing initialiser consumes the object it was called on, so the caller has nothing
        // left to release.
        objc_release(self);
        return nil;
    }
    ImageState* state = ImageOf(self);
    // One dimension that is not positive discards the whole size: {0, 20} becomes the
    // representation's own size.
    if (size.width <= 0 || size.height <= 0)
        size = objc_msgSend<NSSize>(rep, Sel("size"));
    state->size = size;
    objc_msgSend<void>(rep, Sel("setSize:"), size);
    // The reference from alloc moves into the list, so there is no retain here, unlike in
    // AddRepresentation.
    state->reps.push_back(rep);
    return self;
}

void AddRepresentation(id self, SEL, id rep)
{
    if (!rep)
        return;
    ImageState* state = ImageOf(self);
    state->reps.push_back(objc_retain(rep));
    if (state->size.width <= 0 || state->size.height <= 0)
        state->size = objc_msgSend<NSSize>(rep, Sel("size"));
}

void RemoveRepresentation(id self, SEL, id rep)
{
    auto& reps = ImageOf(self)->reps;
    auto it = std::find(reps.begin(), reps.end(), rep);
    if (it == reps.end())
        return;
    // Removes only the first match and gives up that entry's reference; a representation added
    // twice stays once. The image keeps its size.
    reps.erase(it);
    objc_release(rep);
}

id Representations(id self, SEL)
{
    return MakeArray(ImageOf(self)->reps);
}

NSSize Size(id self, SEL)
{
    return ImageOf(self)->size;
}

void SetSize(id self, SEL, NSSize size)
{
    ImageOf(self)->size = size;
}

BOOL IsValid(id self, SEL)
{
    return !ImageOf(self)->reps.empty();
}

CGImageRef CGImageFor(id self, SEL, NSRect*, id, id)
{
    const ImageState* state = ImageOf(self);
    return state->reps.empty() ? nullptr : BitmapRepImage(state->reps.front());
}

// Only the rectangle has an effect: the whole front image is scaled into it. Nothing is drawn
// without a current context or a representation.
void DrawInRectFull(id self, SEL, NSRect rect, NSRect, NSUInteger, CGFloat)
{
    const ImageState* state = ImageOf(self);
    CGContextRef context = objc_msgSend<CGContextRef>(CurrentGraphicsContext(), Sel("CGContext"));
    if (!context || state->reps.empty())
        return;
    CGContextDrawImage(context, rect, BitmapRepImage(state->reps.front()));
}

void DrawAtPoint(id self, SEL selector, NSPoint point, NSRect from, NSUInteger operation, CGFloat fraction)
{
    // The image's own size, not that of the source rectangle, sets the drawn area.
    DrawInRectFull(self, selector, NSRect{point, ImageOf(self)->size}, from, operation, fraction);
}

void DrawInRect(id self, SEL selector, NSRect rect)
{
    DrawInRectFull(self, selector, rect, NSZeroRect, 2, 1);
}

const InstallAtLoad g_install([] {
    Class image = ImageClass();
    AddClassMethod(image, "alloc", Alloc, "@@:");
    AddMethod(image, "initWithSize:", InitWithSize, "@@:{CGSize=dd}");
    AddMethod(image, "initWithCGImage:size:", InitWithCGImage, "@@:^{CGImage=}{CGSize=dd}");
    AddMethod(image, "addRepresentation:", AddRepresentation, "v@:@");
    AddMethod(image, "removeRepresentation:", RemoveRepresentation, "v@:@");
    AddMethod(image, "representations", Representations, "@@:");
    AddMethod(image, "size", Size, "{CGSize=dd}@:");
    AddMethod(image, "setSize:", SetSize, "v@:{CGSize=dd}");
    AddMethod(image, "isValid", IsValid, "c@:");
    AddMethod(image, "CGImageForProposedRect:context:hints:", CGImageFor, "^{CGImage=}@:^{CGRect}@@");
    AddMethod(image, "drawAtPoint:fromRect:operation:fraction:", DrawAtPoint, "v@:{CGPoint=dd}{CGRect}Qd");
    AddMethod(image, "drawInRect:fromRect:operation:fraction:", DrawInRectFull, "v@:{CGRect}{CGRect}Qd");
    AddMethod(image, "drawInRect:", DrawInRect, "v@:{CGRect}");
});

} // namespace

} // namespace StandIn::Cocoa::Detail
