/*
 * Creates colour space objects and answers questions about them. The creators go through Make,
 * which wraps a model and a component count in a Core Foundation object, so a space lives by the
 * same retain and release counting as other CF objects. No two creator calls share an object, even
 * for the same model.
 */
#include "platform/coregraphics/cg_color_space.h"

#include "platform/coregraphics/cg_objects.h"

using StandIn::CoreGraphics::ColorSpaceObject;

namespace {

// The count must agree with the model: 3 for RGB, 1 for monochrome. The caller receives the new
// reference and has to release it.
CGColorSpaceRef Make(CGColorSpaceModel model, size_t components)
{
    return reinterpret_cast<CGColorSpaceRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), new ColorSpaceObject(model, components)));
}

} // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return Make(kCGColorSpaceModelRGB, 3);
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    return Make(kCGColorSpaceModelMonochrome, 1);
}

CGColorSpaceRef CGColorSpaceCreateCalibratedRGB(const CGFloat*, const CGFloat*, const CGFloat*, const CGFloat*)
{
    return Make(kCGColorSpaceModelRGB, 3);
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    const ColorSpaceObject* object = CFStateOf<ColorSpaceObject>(space);
    return object ? object->model : kCGColorSpaceModelUnknown;
}

size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    const ColorSpaceObject* object = CFStateOf<ColorSpaceObject>(space);
    return object ? object->components : 0;
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    if (space)
        CFRetain(space);
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space)
        CFRelease(space);
}

CFTypeID CGColorSpaceGetTypeID()
{
    return CFRuntimeObject::kColorSpaceTypeID;
}
