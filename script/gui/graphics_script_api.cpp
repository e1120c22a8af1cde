/*
 * Registers a drawing interface with an AngelScript engine under the namespace Orn::Graphics:
 * enumerations and value types first, then the reference-counted types and the functions that use
 * them. Each C++ function is described by an SCall that holds a native pointer beside a generic
 * wrapper, and CRegistrar passes the engine whichever one its flag selects. Static initialisation
 * puts the registration function into the engine's module hook, so nothing here has to be called
 * by name. The order of the calls matters, because a declaration can only name types the engine
 * already knows.
 */
#include "script/gui/graphics_script_api.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/cairo_glue.h"
#include "graphics/current_draw_surface.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_limits.h"
#include "graphics/image_file_loading.h"
#include "script/as_engine.h"
#include "script/calling_convention.h"
#include "script/generic_wrappers.h"
#include "script/gui/graphics_script_holders.h"

using namespace AngelScript;
using Orrin::AngelScriptEngine::TGenericCall;

namespace Orrin::Graphics {

namespace {

// The script declares these sizes; the layouts must match them.
static_assert(sizeof(XYCoordinates) == 16 && offsetof(XYCoordinates, y) == 8);
// Two coordinate pairs of 16 bytes each: origin fills bytes 0 to 15 and size bytes 16 to 31, which
// leaves no room for padding.
static_assert(sizeof(Rectangle) == 32 && offsetof(Rectangle, size) == 16);

// --- Global functions ------------------------------------------------------------

BitmapWrapper* LoadImageFileForScript(const std::string& path)
{
    // A failed load ends as a null handle in the script and raises no exception, so the script has
    // to test the result before using it.
    CGContextRef context = LoadImageFile(path.c_str(), nullptr);
    return context ? new BitmapWrapper(new CBitmap(context)) : nullptr;
}

// Gives false, without trying to write, for a wrapper that holds no bitmap; otherwise the result
// is that of the PNG writer. The check must stay first, since the pointer is dereferenced right
// after it.
bool SaveImageFileForScript(const BitmapWrapper& bitmap, const std::string& path)
{
    return bitmap.bitmap && SaveBitmapAsPNG(*bitmap.bitmap, path.c_str());
}

// Sizes beyond the limits give a bitmap without pixels, as a zero size does;
// an unknown pixel format is the script's error.
BitmapWrapper* CreateBitmapForScript(int width, int height, int format)
{
    // The script declares this parameter as EPixelFormat, but an enum reaches C++ as a plain int
    // and a script can convert any number to one, so the value is checked here.
    if (format != k8Bits && format != k24Bits && format != k32Bits)
    {
        // There is no active context when C++ calls this outside a running script; the caller then
        // learns of the error from the null result alone.
        if (asIScriptContext* context = asGetActiveContext())
            context->SetException("Invalid pixel format");
        // SetException only marks the context and does not unwind C++ code, so the function must
        // still return by itself.
        return nullptr;
    }
    // The sides are tested before the area, and one factor is widened before the multiplication so
    // that the product cannot overflow: 50000 by 50000 is 2,500,000,000, more than a 32-bit int
    // holds. Negative sides fail the first two tests and never reach the product.
    const bool drawable = width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
                          int64_t(width) * height <= kMaxBitmapPixels;
    // A size that fails the test is replaced by a default C2DSize, not clamped, and the script
    // still gets a handle that is not null. With a width of 0 and a height of 10, for example, the
    // height is dropped too.
    return new BitmapWrapper(new CDIBBitmap(drawable ? Core::C2DSize(width, height) : Core::C2DSize(), format));
}

// Null when no canvas is painting.
DrawSurfaceWrapper* GetCurrentContext()
{
    // The link is borrowed from whatever surface is current at the moment of the call, so two
    // calls made while different surfaces are current give contexts for different surfaces. Each
    // successful call makes a new wrapper.
    CScriptSurfaceLink* link = CScriptSurfaceLink::Borrow(GetCurrentDrawSurface());
    return link ? new DrawSurfaceWrapper(link) : nullptr;
}

// --- Registration ----------------------------------------------------------------

// One registration call in either convention: the native function pointer
// and its generic wrapper side by side.
struct SCall
{
    // The macros below fill these fields by position, so their order here must match the order in
    // the braces there.
    asSFuncPtr native;
    asSFuncPtr generic;
    // Only the native form needs its convention stored, as the generic form goes with
    // asCALL_GENERIC whatever the function is.
    asECallConvTypes nativeConvention;
};

// Forwards registrations to the engine in one calling convention, chosen once at construction, so
// that the lists of declarations below are written a single time for both. It keeps a plain
// pointer to the engine and takes no reference, so it must not outlive it.
class CRegistrar
{
public:
    CRegistrar(asIScriptEngine* engine, bool generic) : m_engine(engine), m_generic(generic) {}

    // The engine parses the declaration text but cannot compare it with the C++ signature behind
    // the pointer. The two must be kept in step by hand, in argument order and in width: a script
    // int needs a 4-byte parameter and a double an 8-byte one.
    void Global(const char* declaration, const SCall& call)
    {
        m_engine->RegisterGlobalFunction(declaration, Pick(call), Convention(call));
    }
    void Method(const char* type, const char* declaration, const SCall& call)
    {
        m_engine->RegisterObjectMethod(type, declaration, Pick(call), Convention(call));
    }
    // Behaviours are the functions the engine calls on its own, here the ones that count
    // references when handles are copied or dropped.
    void Behaviour(const char* type, asEBehaviours behaviour, const char* declaration, const SCall& call)
    {
        m_engine->RegisterObjectBehaviour(type, behaviour, declaration, Pick(call), Convention(call));
    }

private:
    // Pick and Convention read the same flag and must agree. A native pointer registered as
    // asCALL_GENERIC would be called with an asIScriptGeneric pointer in place of its real
    // arguments.
    const asSFuncPtr& Pick(const SCall& call) const { return m_generic ? call.generic : call.native; }
    asECallConvTypes Convention(const SCall& call) const { return m_generic ? asCALL_GENERIC : call.nativeConvention; }

    asIScriptEngine* m_engine;
    bool m_generic;
};

// Plain member functions and virtual methods, called on the object.
#define ORRIN_METHOD(Class, name)                                                                              \
    SCall{asMETHOD(Class, name), asFUNCTION((TGenericCall<&Class::name>::Call)), asCALL_THISCALL}
// Free functions that take the object first.
#define ORRIN_OBJ_FIRST(function)                                                                              \
    SCall{asFUNCTION(function), asFUNCTION((TGenericCall<&function, true>::Call)), asCALL_CDECL_OBJFIRST}
// The bare name serves both as a function pointer and as a template argument from which the
// argument and result types are deduced, so it must name a single function, not an overload set.
#define ORRIN_FUNCTION(function) SCall{asFUNCTION(function), asFUNCTION(TGenericCall<&function>::Call), asCALL_CDECL}

// The enum has to exist before values can be added to it. It lands in the engine's current default
// namespace, which the caller must have set.
void RegisterEnumeration(asIScriptEngine* engine, const char* name,
                         std::initializer_list<std::pair<const char*, int>> values)
{
    engine->RegisterEnum(name);
    for (const auto& [valueName, value] : values)
        engine->RegisterEnumValue(name, valueName, value);
}

// Has to run before RegisterReferenceTypes, whose declarations take these enums as parameters and
// return these structs by value.
void RegisterValueTypes(asIScriptEngine* engine)
{
    RegisterEnumeration(engine, "PatternExtend",
                        {{"kExtendNone", kExtendNone},
                         {"kExtendRepeat", kExtendRepeat},
                         {"kExtendReflect", kExtendReflect},
                         {"kExtendPad", kExtendPad}});
    RegisterEnumeration(engine, "PatternFilter",
                        {{"kFilterFast", kFilterFast},
                         {"kFilterGood", kFilterGood},
                         {"kFilterBest", kFilterBest},
                         {"kFilterNearest", kFilterNearest},
                         {"kFilterBilinear", kFilterBilinear},
                         {"kFilterGaussian", kFilterGaussian}});
    RegisterEnumeration(engine, "FontSlant",
                        {{"kFontSlantNormal", kFontSlantNormal}, {"kFontSlantItalic", kFontSlantItalic}});
    RegisterEnumeration(engine, "FontWeight",
                        {{"kFontWeightNormal", kFontWeightNormal}, {"kFontWeightBold", kFontWeightBold}});
    RegisterEnumeration(engine, "TextExtentMode",
                        {{"kTextBoundaries", kTextBoundaries}, {"kTextAsTypographicLine", kTextAsTypographicLine}});
    RegisterEnumeration(engine, "EPixelFormat", {{"k8Bits", k8Bits}, {"k24Bits", k24Bits}, {"k32Bits", k32Bits}});
    RegisterEnumeration(engine, "BlendMode",
                        {{"kDrawOpOver", kDrawOpOver},
                         {"kDrawOpXor", kDrawOpXor},
                         {"kDrawOpAdd", kDrawOpAdd},
                         {"kDrawOpMultiply", kDrawOpMultiply},
                         {"kDrawOpDifference", kDrawOpDifference}});

    // Being plain data, the type needs no constructor, destructor or assignment behaviours. The
    // all-floats flag tells the library how a native call passes and returns the struct, since
    // some platforms put structs of floating-point members in other registers than integer ones;
    // GetTextSize returns it by value.
    engine->RegisterObjectType("XYCoordinates", sizeof(XYCoordinates),
                               asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS | asOBJ_APP_CLASS_ALLFLOATS);
    engine->RegisterObjectProperty("XYCoordinates", "double x", offsetof(XYCoordinates, x));
    engine->RegisterObjectProperty("XYCoordinates", "double y", offsetof(XYCoordinates, y));
    engine->RegisterObjectType("Rectangle", sizeof(Rectangle), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS);
    // The members are themselves of a registered type, so XYCoordinates must come before
    // Rectangle. A script reaches the width as size.x, at byte offset 16 + 0, and the height as
    // size.y, at 16 + 8.
    engine->RegisterObjectProperty("Rectangle", "XYCoordinates origin", offsetof(Rectangle, origin));
    engine->RegisterObjectProperty("Rectangle", "XYCoordinates size", offsetof(Rectangle, size));
}

// Registers a type that scripts hold by handle. The size is 0 because the engine does not allocate
// such objects, and no factory is registered, so a script cannot construct one and gets instances
// only from functions that return them.
void RegisterCountedType(asIScriptEngine* engine, CRegistrar& r, const char* type, const SCall& addRef,
                         const SCall& release)
{
    engine->RegisterObjectType(type, 0, asOBJ_REF);
    r.Behaviour(type, asBEHAVE_ADDREF, "void f()", addRef);
    r.Behaviour(type, asBEHAVE_RELEASE, "void f()", release);
}

// Every view type shares the counting methods of CScriptView. The engine passes the object as an
// untyped pointer with no adjustment to a base class, so CScriptView must lie at the very start of
// each view class.
void RegisterView(asIScriptEngine* engine, CRegistrar& r, const char* type)
{
    RegisterCountedType(engine, r, type, ORRIN_METHOD(CScriptView, AddRef), ORRIN_METHOD(CScriptView, Release));
}

// Shared by both pattern types: the engine is told of no relation between them, so the methods
// must be registered on each type separately.
void RegisterPatternMethods(CRegistrar& r, const char* type)
{
    r.Method(type, "void SelectAsSource()", ORRIN_METHOD(DrawPatternWrapper, SelectAsSource));
    r.Method(type, "void SelectAsMask()", ORRIN_METHOD(DrawPatternWrapper, SelectAsMask));
    r.Method(type, "void SetExtend(PatternExtend ext)", ORRIN_METHOD(DrawPatternWrapper, SetExtend));
    r.Method(type, "void SetFilter(PatternFilter filter)", ORRIN_METHOD(DrawPatternWrapper, SetFilter));
}

void RegisterReferenceTypes(asIScriptEngine* engine, bool generic)
{
    CRegistrar r(engine, generic);

    RegisterCountedType(engine, r, "Bitmap", ORRIN_METHOD(BitmapWrapper, AddRef),
                        ORRIN_METHOD(BitmapWrapper, Release));
    // The get_ and set_ prefixes are what lets the engine offer such methods as properties, where
    // its accessor setting allows it.
    r.Method("Bitmap", "int get_width()const", ORRIN_METHOD(BitmapWrapper, GetWidth));
    r.Method("Bitmap", "int get_height()const", ORRIN_METHOD(BitmapWrapper, GetHeight));
    r.Global("Bitmap@ LoadImageFile(const string& filePath)", ORRIN_FUNCTION(LoadImageFileForScript));
    r.Global("bool SaveImageFile(const Bitmap& bmp,const string& filePath)", ORRIN_FUNCTION(SaveImageFileForScript));
    // The default is written with its full namespace so that it resolves wherever the calling
    // script stands. CreateBitmap(64, 32) thus arrives in C++ with k32Bits as its third argument.
    r.Global("Bitmap@  CreateBitmap(int width,int height,EPixelFormat format=Orn::Graphics::k32Bits)",
             ORRIN_FUNCTION(CreateBitmapForScript));

    // Views count on the link of their surface, so that a script holding one
    // keeps an owned surface alive; their calls check what cairo cannot take.
    RegisterView(engine, r, "DrawSettings");
    r.Method("DrawSettings", "void set_lineWidth(double x)", ORRIN_METHOD(DrawSettingsView, SetLineWidth));
    r.Method("DrawSettings", "void set_blendMode(BlendMode x)", ORRIN_METHOD(DrawSettingsView, SetBlendMode));

    RegisterView(engine, r, "DrawPath");
    r.Method("DrawPath", "void MoveTo(double x,double y)", ORRIN_METHOD(DrawPathView, MoveTo));
    r.Method("DrawPath", "void RelMoveTo(double dx,double dy)", ORRIN_METHOD(DrawPathView, RelMoveTo));
    r.Method("DrawPath", "void LineTo(double x,double y)", ORRIN_METHOD(DrawPathView, LineTo));
    r.Method("DrawPath", "void CurveTo(double x1,double y1,double x2, double y2,double x3, double y3)",
             ORRIN_METHOD(DrawPathView, CurveTo));
    r.Method("DrawPath", "void RelLineTo(double x,double y)", ORRIN_METHOD(DrawPathView, RelLineTo));
    r.Method("DrawPath", "void RelCurveTo(double x1,double y1,double x2, double y2,double x3, double y3)",
             ORRIN_METHOD(DrawPathView, RelCurveTo));
    r.Method("DrawPath", "void Arc(double xc,double yc,double radius, double angle1,double angle2)",
             ORRIN_METHOD(DrawPathView, Arc));
    r.Method("DrawPath", "void ArcNegative(double xc,double yc,double radius, double angle1,double angle2)",
             ORRIN_METHOD(DrawPathView, ArcNegative));
    r.Method("DrawPath", "void Rectangle(double x1,double y1,double w, double h)",
             ORRIN_METHOD(DrawPathView, Rectangle));
    r.Method("DrawPath", "void Text(const string&)", ORRIN_METHOD(DrawPathView, Text));
    r.Method("DrawPath", "void NewSubPath()", ORRIN_METHOD(DrawPathView, NewSubPath));
    r.Method("DrawPath", "void Close()", ORRIN_METHOD(DrawPathView, Close));
    r.Method("DrawPath", "void Clear()", ORRIN_METHOD(DrawPathView, Clear));

    RegisterView(engine, r, "DrawTransform");
    r.Method("DrawTransform", "void Translate(double x,double y)", ORRIN_METHOD(DrawTransformView, Translate));
    r.Method("DrawTransform", "void Scale(double sx,double sy)", ORRIN_METHOD(DrawTransformView, Scale));
    r.Method("DrawTransform", "void Rotate(double x)", ORRIN_METHOD(DrawTransformView, Rotate));

    RegisterCountedType(engine, r, "DrawPattern", ORRIN_METHOD(DrawPatternWrapper, AddRef),
                        ORRIN_METHOD(DrawPatternWrapper, Release));
    RegisterPatternMethods(r, "DrawPattern");

    RegisterCountedType(engine, r, "GradientDrawPattern", ORRIN_METHOD(DrawPatternWrapper, AddRef),
                        ORRIN_METHOD(DrawPatternWrapper, Release));
    RegisterPatternMethods(r, "GradientDrawPattern");
    // The object pointer is taken as a GradientDrawPatternWrapper without a check, so any function
    // declared to return GradientDrawPattern must really create that class.
    r.Method("GradientDrawPattern", "void AddColorStopRGB(double offset,double r,double g,double b)",
             ORRIN_METHOD(GradientDrawPatternWrapper, AddColorStopRGB));
    r.Method("GradientDrawPattern", "void AddColorStopRGBA(double offset,double r,double g,double b,double a)",
             ORRIN_METHOD(GradientDrawPatternWrapper, AddColorStopRGBA));

    RegisterView(engine, r, "DrawPatternSelect");
    r.Method("DrawPatternSelect", "void SetRGB(double r,double g,double b)",
             ORRIN_METHOD(DrawPatternSelectView, SetRGB));
    r.Method("DrawPatternSelect", "void SetRGBA(double r,double g,double b,double a)",
             ORRIN_METHOD(DrawPatternSelectView, SetRGBA));
    // Needs Bitmap and both pattern enums registered already. The engine fills in omitted
    // arguments, so the C++ method receives all five: SetBitmap(bmp, 10) arrives as x 10, y 0,
    // kExtendNone and kFilterBilinear.
    r.Method("DrawPatternSelect",
             "void SetBitmap(const Bitmap& bmp,double x=0, double y=0,PatternExtend ext=Orn::Graphics::kExtendNone,"
             "PatternFilter filter=Orn::Graphics::kFilterBilinear)",
             ORRIN_METHOD(DrawPatternSelectView, SetBitmap));

    RegisterView(engine, r, "DrawPatternFactory");
    r.Method("DrawPatternFactory", "DrawPattern@ NewRGB(double r,double g,double b)",
             ORRIN_METHOD(DrawPatternFactoryView, NewRGB));
    r.Method("DrawPatternFactory", "DrawPattern@ NewRGBA(double r,double g,double b,double a)",
             ORRIN_METHOD(DrawPatternFactoryView, NewRGBA));
    // Returned handles carry a reference that the script later releases, and both pattern types
    // have to be registered before the factory that names them.
    r.Method("DrawPatternFactory", "GradientDrawPattern@ NewLinearGradient(double x0,double y0,double x1,double y1)",
             ORRIN_METHOD(DrawPatternFactoryView, NewLinearGradient));
    r.Method("DrawPatternFactory",
             "GradientDrawPattern@ NewRadialGradient(double cx0,double cy0,double radius1,double cx1,double cy1,"
             "double radius2)",
             ORRIN_METHOD(DrawPatternFactoryView, NewRadialGradient));

    RegisterView(engine, r, "DrawFont");
    r.Method("DrawFont",
             "void SelectFontFace(const string& family, FontSlant slant=Orn::Graphics::kFontSlantNormal, "
             "FontWeight weight=Orn::Graphics::kFontWeightNormal)",
             ORRIN_METHOD(DrawFontView, SelectFontFace));
    r.Method("DrawFont", "void SetFontSize(double size)", ORRIN_METHOD(DrawFontView, SetFontSize));
    r.Method("DrawFont",
             "XYCoordinates GetTextSize(const string& text,TextExtentMode mode=Orn::Graphics::kTextAsTypographicLine)",
             ORRIN_METHOD(DrawFontView, GetTextSize));
    // The Rectangle comes back by value; the generic form copies its 32 bytes into the return
    // slot, which requires the C++ type to stay trivially copyable.
    r.Method("DrawFont",
             "Rectangle GetTextExtents(const string& text,TextExtentMode mode=Orn::Graphics::kTextAsTypographicLine)",
             ORRIN_METHOD(DrawFontView, GetTextExtents));

    RegisterCountedType(engine, r, "Context", ORRIN_METHOD(DrawSurfaceWrapper, AddRef),
                        ORRIN_METHOD(DrawSurfaceWrapper, Release));
    // These getters return references, not handles, so no count is handed over with the result. A
    // script that stores one in a handle adds its own reference through the view's AddRef.
    r.Method("Context", "DrawSettings& get_settings()", ORRIN_METHOD(DrawSurfaceWrapper, GetSettings));
    r.Method("Context", "DrawPath& get_path()", ORRIN_METHOD(DrawSurfaceWrapper, GetPath));
    r.Method("Context", "DrawPatternSelect& get_source()", ORRIN_METHOD(DrawSurfaceWrapper, GetSource));
    r.Method("Context", "DrawPatternSelect& get_mask()", ORRIN_METHOD(DrawSurfaceWrapper, GetMask));
    r.Method("Context", "DrawTransform& get_transform()", ORRIN_METHOD(DrawSurfaceWrapper, GetTransform));
    r.Method("Context", "DrawFont& get_font()", ORRIN_METHOD(DrawSurfaceWrapper, GetFont));
    r.Method("Context", "DrawPatternFactory& get_patterns()", ORRIN_METHOD(DrawSurfaceWrapper, GetPatterns));
    r.Method("Context", "void Paint()", ORRIN_METHOD(DrawSurfaceWrapper, Paint));
    r.Method("Context", "void PaintWithAlpha(double alpha)", ORRIN_METHOD(DrawSurfaceWrapper, PaintWithAlpha));
    r.Method("Context", "void PaintWithMask()", ORRIN_METHOD(DrawSurfaceWrapper, PaintWithMask));
    r.Method("Context", "void StrokePath()", ORRIN_METHOD(DrawSurfaceWrapper, StrokePath));
    r.Method("Context", "void FillPath()", ORRIN_METHOD(DrawSurfaceWrapper, FillPath));
    r.Method("Context", "void ClipWithPath()", ORRIN_METHOD(DrawSurfaceWrapper, ClipWithPath));
    r.Method("Context", "void SaveState()", ORRIN_METHOD(DrawSurfaceWrapper, SaveState));
    r.Method("Context", "void RestoreState()", ORRIN_METHOD(DrawSurfaceWrapper, RestoreState));
    r.Method("Context", "void WriteText(const string&)", ORRIN_METHOD(DrawSurfaceWrapper, WriteText));

    // Registered here and not with the other Bitmap methods because its return type, Context, is
    // unknown to the engine until the block above has run.
    r.Method("Bitmap", "Context@ BuildContext()", ORRIN_METHOD(BitmapWrapper, BuildContext));
    r.Global("Context@ GetCurrentContext()", ORRIN_FUNCTION(GetCurrentContext));
}

#undef ORRIN_METHOD
#undef ORRIN_OBJ_FIRST
#undef ORRIN_FUNCTION

// orrin_script lies below this library and reaches it through its module hook.
[[maybe_unused]] const bool s_installed =
    (AngelScriptEngine::CASEngine::SetModuleRegistration(AngelScriptEngine::CASEngine::EModule::kGraphics,
                                                          &RegisterGraphicsScriptAPI),
     true);

} // namespace

// Does nothing for a null engine. The type string must already be registered, since the
// declarations use it. On return the default namespace is the global one, whatever it was before,
// so that later registrations do not end up in Orn::Graphics; a caller working in another
// namespace has to set it again.
void RegisterGraphicsScriptAPI(asIScriptEngine* engine)
{
    if (!engine)
        return;
    engine->SetDefaultNamespace("Orn::Graphics");
    RegisterValueTypes(engine);
    RegisterReferenceTypes(engine, AngelScriptEngine::UseGenericCallingConvention());
    engine->SetDefaultNamespace("");
}

} // namespace Orrin::Graphics
