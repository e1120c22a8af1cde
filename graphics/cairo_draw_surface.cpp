/*
 * Draws through a cairo context for the drawing interface, and holds back many arguments that
 * would put the context into a lasting error. The path, the source selector and the surface each
 * hold a reference to the same context, so a change of context must reach all three, as in Recover
 * and DropContext. Painting calls go through UsableContext, which rebuilds a failed context from
 * the base transform, the base clip and the saves recorded in m_open. Patterns act on the surface
 * when selected: a source is set on the context, a mask waits in m_mask for PaintWithMask.
 */
#include "graphics/cairo_draw_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/bitmap.h"
#include "graphics/cairo_glue.h"
#include "graphics/cairo_pattern.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/font.h"
#include "graphics/precompose_text.h"
#include "platform/coregraphics/cairo_quartz.h"

namespace Orrin::Graphics {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

bool IsFiniteMatrix(const cairo_matrix_t& m)
{
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
           std::isfinite(m.x0) && std::isfinite(m.y0);
}

// cairo's own test: a determinant that is finite and not zero (a tiny scale
// whose determinant underflows counts as singular).
bool IsUsableMatrix(const cairo_matrix_t& m)
{
    const double determinant = m.xx * m.yy - m.yx * m.xy;
    // Scaling both axes by 1e-200 gives a determinant of 1e-400, which a double holds as 0, so
    // such a matrix is refused although its terms are finite.
    return IsFiniteMatrix(m) && std::isfinite(determinant) && determinant != 0;
}

// The largest factor by which the matrix stretches a length.
double LargestScale(const cairo_matrix_t& m)
{
    // Takes the longer of the two transformed unit axes: xx = 3 and yx = 4 make the x axis 5 long,
    // whatever the rotation.
    return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
}

// Whether the current font, through the current transform, stays within the
// sizes FreeType renders: beyond them cairo's context falls into error.
bool FontFitsDevice(cairo_t* cr)
{
    cairo_matrix_t font, user;
    cairo_get_font_matrix(cr, &font);
    cairo_get_matrix(cr, &user);
    // The two scales multiply: a 12-unit font under a transform that doubles lengths counts as 24
    // on the device.
    const double size = LargestScale(font) * LargestScale(user);
    return std::isfinite(size) && size <= kMaxDeviceFontSize;
}

template <typename... T>
bool AllFinite(T... values)
{
    return (std::isfinite(values) && ...);
}

} // namespace

// ---- path

CairoPath::CairoPath(cairo_t* cr) : m_cr(cairo_reference(cr)) {}

// The text buffer that PrecomposeText works with belongs to the path and lives as long as it does.
CairoPath::~CairoPath()
{
    FreeTextBuffer(m_textBuffer);
    cairo_destroy(m_cr);
}

// References the new context before letting go of the old one, so that passing the context already
// held cannot destroy it in between.
void CairoPath::SetContext(cairo_t* cr)
{
    cairo_t* old = m_cr;
    m_cr = cairo_reference(cr);
    cairo_destroy(old);
}

// Refused coordinates leave the path and its current point untouched, so the next segment starts
// from the last accepted point. The other path calls follow the same rule.
void CairoPath::MoveTo(double x, double y)
{
    if (AreDrawableCoordinates(x, y))
        cairo_move_to(m_cr, x, y);
}

void CairoPath::LineTo(double x, double y)
{
    if (AreDrawableCoordinates(x, y))
        cairo_line_to(m_cr, x, y);
}

void CairoPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (AreDrawableCoordinates(x1, y1, x2, y2, x3, y3))
        cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
}

void CairoPath::Rectangle(double x, double y, double width, double height)
{
    if (AreDrawableCoordinates(x, y, width, height))
        cairo_rectangle(m_cr, x, y, width, height);
}

// The relative calls need a current point: cairo puts a context into error when one is used on an
// empty path.
void CairoPath::RelMoveTo(double dx, double dy)
{
    if (AreDrawableCoordinates(dx, dy))
        cairo_rel_move_to(m_cr, dx, dy);
}

void CairoPath::RelLineTo(double dx, double dy)
{
    if (AreDrawableCoordinates(dx, dy))
        cairo_rel_line_to(m_cr, dx, dy);
}

void CairoPath::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    if (AreDrawableCoordinates(dx1, dy1, dx2, dy2, dx3, dy3))
        cairo_rel_curve_to(m_cr, dx1, dy1, dx2, dy2, dx3, dy3);
}

// Serves both directions. Angles are in degrees; the sweep is measured in the direction of
// drawing, so that it is positive for an ordinary arc either way, and is added to or taken from
// the start at the end.
void CairoPath::AddArc(bool negative, double xc, double yc, double radius, double angle1, double angle2)
{
    if (!AreDrawableCoordinates(xc, yc, radius, angle1, angle2))
        return;
    // cairo cuts an arc into segments by its size on the device: a radius the
    // transform blows up would take it minutes.
    cairo_matrix_t user;
    cairo_get_matrix(m_cr, &user);
    // Negated so that a product that is not a number is refused as well. A radius of 100 under a
    // scale of 3 counts as 300.
    if (!(std::fabs(radius) * LargestScale(user) <= kMaxDrawCoordinate))
        return;
    double sweep = negative ? angle1 - angle2 : angle2 - angle1;
    // Drops whole double turns from a long sweep but keeps at least two turns, so the arc ends at
    // the same angle: 2000 degrees become 560 + 720 = 1280, and both leave 200 after full turns.
    if (sweep > kMaxArcSweepDegrees)
        sweep = std::fmod(sweep, 720.0) + 720.0;
    // Only the start is reduced, and the end is rebuilt from the sweep. Reducing both angles apart
    // would lose full turns: 0 to 360 would become 0 to 0. An arc from 725 to 815 runs from 5 to
    // 95.
    const double start = std::fmod(angle1, 360.0);
    const double end = negative ? start - sweep : start + sweep;
    if (negative)
        cairo_arc_negative(m_cr, xc, yc, radius, start * kRadiansPerDegree, end * kRadiansPerDegree);
    else
        cairo_arc(m_cr, xc, yc, radius, start * kRadiansPerDegree, end * kRadiansPerDegree);
}

void CairoPath::Arc(double xc, double yc, double radius, double angle1, double angle2)
{
    AddArc(false, xc, yc, radius, angle1, angle2);
}

void CairoPath::ArcNegative(double xc, double yc, double radius, double angle1, double angle2)
{
    AddArc(true, xc, yc, radius, angle1, angle2);
}

// Adds the glyph outlines at the current point, to be filled, stroked or clipped like other
// segments. Text too large for the device is left out whole.
void CairoPath::Text(const char* utf8)
{
    if (FontFitsDevice(m_cr))
        cairo_text_path(m_cr, PrecomposeText(m_textBuffer, utf8));
}

// Gives two corners, left, top, right and bottom in user space, not a width and height; an empty
// path gives four zeros.
std::array<double, 4> CairoPath::GetExtents() const
{
    std::array<double, 4> extents{};
    cairo_path_extents(m_cr, &extents[0], &extents[1], &extents[2], &extents[3]);
    return extents;
}

// ---- surface

CairoDrawSurface::CairoDrawSurface(cairo_t* cr) : m_cr(cairo_reference(cr)), m_path(cr), m_source(cr)
{
    // A context already in error leaves no target recorded, and without one UsableContext does not
    // try to rebuild.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return;
    // The target is kept apart from the context because it must outlive a failed one: Recover
    // makes the new context on it.
    m_target = cairo_surface_reference(cairo_get_target(cr));
    cairo_get_matrix(cr, &m_baseMatrix);
    // In user space; an unclipped context or a shaped clip gives no list,
    // and a new context then goes unclipped.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    // The flag is kept beside the list because an empty list also means something: the context was
    // clipped to nothing, which is not the same as unclipped.
    m_baseClipped = clip && clip->status == CAIRO_STATUS_SUCCESS;
    if (m_baseClipped)
        m_baseClip.assign(clip->rectangles, clip->rectangles + clip->num_rectangles);
    if (clip)
        cairo_rectangle_list_destroy(clip);
}

CairoDrawSurface::~CairoDrawSurface()
{
    FreeTextBuffer(m_textBuffer);
    delete m_targetBitmap;
    if (m_mask)
        cairo_pattern_destroy(m_mask);
    if (m_target)
        cairo_surface_destroy(m_target);
    cairo_destroy(m_cr);
}

// A cairo error is permanent for its context, and later drawing calls on it do nothing, so a
// failed one is replaced before use. Without a target the context is returned as it is. The
// pointer may differ from one call to the next, so callers should not hold on to it.
cairo_t* CairoDrawSurface::UsableContext() const
{
    if (m_target && cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)
        const_cast<CairoDrawSurface*>(this)->Recover();
    return m_cr;
}

// Builds the new context completely before any member changes; if the target refuses one, the old
// context stays. The state comes back only in part: transforms and base clip do, while the path,
// source, line and font settings start at cairo's defaults.
void CairoDrawSurface::Recover()
{
    cairo_t* cr = cairo_create(m_target);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    {
        // The target itself is broken: nothing more can be drawn on it.
        cairo_destroy(cr);
        return;
    }
    // The base matrix goes in before the rectangles, because they were recorded in user space
    // under that matrix.
    cairo_set_matrix(cr, &m_baseMatrix);
    for (const cairo_rectangle_t& r : m_baseClip)
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    // With no rectangles the path is empty, and clipping to an empty path shuts out all drawing,
    // as the recorded empty clip did.
    if (m_baseClipped)
        cairo_clip(cr);
    // Groups cannot be brought back; saves come back with their transforms,
    // so restores still return to where their callers expect.
    std::erase_if(m_open, [](const SOpen& open) { return open.kind == EOpen::kGroup; });
    for (const SOpen& open : m_open)
    {
        if (open.kind != EOpen::kSave)
            continue;
        // Each save is made under the matrix recorded for it, so the matching restore returns to
        // that matrix. After the loop the innermost saved transform is the current one.
        cairo_set_matrix(cr, &open.matrix);
        cairo_save(cr);
    }
    // The path and source selector hold references of their own; if they were left behind they
    // would go on feeding the failed context.
    m_path.SetContext(cr);
    m_source.SetContext(cr);
    cairo_destroy(m_cr);
    m_cr = cr;
}

// Detaches the surface from its target while the object itself stays callable. Open saves and
// groups are forgotten, so later restores and pops find nothing to undo.
void CairoDrawSurface::DropContext()
{
    // An empty image surface: whatever is still called draws into nothing,
    // and nothing needs a null check.
    cairo_surface_t* nothing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    cairo_t* inert = cairo_create(nothing);
    // The context holds its own reference to the empty surface, so the local one can go at once.
    cairo_surface_destroy(nothing);
    m_path.SetContext(inert);
    m_source.SetContext(inert);
    cairo_destroy(m_cr);
    m_cr = inert;
    m_open.clear();
    if (m_target)
        cairo_surface_destroy(m_target);
    // A null target also stops UsableContext from rebuilding on the surface just given up.
    m_target = nullptr;
    delete m_targetBitmap;
    m_targetBitmap = nullptr;
}

// Looks members up by name; an unknown or null name gives null. Asking for either context may
// first replace a failed one.
const void* CairoDrawSurface::GetConstMember(const char* name) const
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, kDrawSurfaceCairoContextMember) == 0)
        return UsableContext();
    if (std::strcmp(name, kDrawSurfaceNativeContextMember) == 0)
        return GetCairoNativeContext(UsableContext());
    if (std::strcmp(name, kDrawSurfaceBitmapMember) == 0)
    {
        // Made on the first request and then kept: the surface owns the bitmap and deletes it in
        // DropContext or the destructor, so callers must not delete it.
        if (!m_targetBitmap)
            m_targetBitmap = GetTargetBitmap(m_cr);
        return m_targetBitmap;
    }
    return nullptr;
}

void* CairoDrawSurface::GetMember(const char* name)
{
    return const_cast<void*>(static_cast<const CairoDrawSurface*>(this)->GetConstMember(name));
}

void CairoDrawSurface::Paint()
{
    cairo_paint(UsableContext());
}

void CairoDrawSurface::PaintWithAlpha(double alpha)
{
    if (std::isfinite(alpha))
        cairo_paint_with_alpha(UsableContext(), alpha);
}

// Paints the current source through the mask's alpha. Without a mask the source covers the whole
// clip, as in Paint.
void CairoDrawSurface::PaintWithMask()
{
    cairo_t* cr = UsableContext();
    if (m_mask)
        cairo_mask(cr, m_mask);
    else
        cairo_paint(cr);
}

// Stroke, fill and clip keep the path, so one outline can be filled and then stroked. A caller
// that wants a new shape clears the path first.
void CairoDrawSurface::StrokePath()
{
    cairo_stroke_preserve(UsableContext());
}

void CairoDrawSurface::FillPath()
{
    cairo_fill_preserve(UsableContext());
}

// Narrows the current clip to its overlap with the path; going back to a wider clip takes a
// restore of an earlier saved state.
void CairoDrawSurface::ClipWithPath()
{
    cairo_clip_preserve(UsableContext());
}

void CairoDrawSurface::ShowPage()
{
    cairo_show_page(UsableContext());
}

void CairoDrawSurface::WriteText(const char* utf8)
{
    cairo_t* cr = UsableContext();
    if (FontFitsDevice(cr))
        cairo_show_text(cr, PrecomposeText(m_textBuffer, utf8));
}

void CairoDrawSurface::SaveState()
{
    // Asked for before m_open is read, because rebuilding the context can take groups out of that
    // list. Restores and group calls keep the same order.
    cairo_t* cr = UsableContext();
    SOpen open{EOpen::kUnkept, {}};
    // Beyond the limit the save is only noted, not made, so its restore still finds an entry of
    // its own. With the limit reached, one more save and restore leave cairo's stack untouched,
    // but also undo no changes made between them.
    if (m_open.size() < size_t(kMaxSavedStates))
    {
        open.kind = EOpen::kSave;
        cairo_get_matrix(cr, &open.matrix);
        cairo_save(cr);
    }
    m_open.push_back(open);
}

void CairoDrawSurface::RestoreState()
{
    cairo_t* cr = UsableContext();
    // Saves and groups share one stack and must nest. A restore with nothing open, or inside a
    // group begun after the save, is ignored, as cairo would answer it with an error.
    if (m_open.empty() || m_open.back().kind == EOpen::kGroup)
        return;
    const bool kept = m_open.back().kind == EOpen::kSave;
    m_open.pop_back();
    if (kept)
        cairo_restore(cr);
}

void CairoDrawSurface::PushGroup()
{
    cairo_t* cr = UsableContext();
    if (m_open.size() >= size_t(kMaxSavedStates))
    {
        // Past the limit no group is started: drawing goes straight to the current target, and the
        // matching pop removes this entry and returns null.
        m_open.push_back({EOpen::kUnkept, {}});
        return;
    }
    cairo_push_group(cr);
    m_open.push_back({EOpen::kGroup, {}});
}

// Ends the innermost group and hands its content to the caller as a new pattern. It returns null
// when nothing is open, a save is innermost, the group was not kept or cairo fails; an innermost
// save stays open.
IDrawPattern* CairoDrawSurface::PopGroup()
{
    cairo_t* cr = UsableContext();
    if (m_open.empty() || m_open.back().kind == EOpen::kSave)
        return nullptr;
    const bool kept = m_open.back().kind == EOpen::kGroup;
    m_open.pop_back();
    if (!kept)
        return nullptr;
    cairo_pattern_t* pattern = cairo_pop_group(cr);
    if (!pattern)
        return nullptr;
    // cairo reports failure through a pattern in error rather than a null pointer, and that
    // pattern too has to be released.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
    {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return new CairoPattern(this, pattern);
}

// Call before drawing directly with Core Graphics, and EndNativeDrawing after. The flush puts
// cairo's pending drawing into the target first, so that the order of drawing holds.
void CairoDrawSurface::BeginNativeDrawing()
{
    cairo_surface_t* target = cairo_get_target(m_cr);
    if (!target)
        return;
    cairo_surface_flush(target);
    if (CGContextRef context = GetSurfaceNativeContext(target))
    {
        // Returns to the graphics state last saved, dropping clip and settings made since, then
        // saves it again so that the stack is as deep as before.
        CGContextRestoreGState(context);
        CGContextSaveGState(context);
    }
}

void CairoDrawSurface::EndNativeDrawing()
{
    if (cairo_surface_t* target = cairo_get_target(m_cr))
        cairo_surface_mark_dirty(target);
}

// Measures the step (1, 1) in real pixels: a user scale of 1.5 on a target with a device scale of
// 2 gives (3, 3). The result is signed; a quarter turn gives (-1, 1) before the device scale.
Geometry::Point CairoDrawSurface::UserToDeviceDistance() const
{
    cairo_surface_t* target = m_cr ? cairo_get_target(m_cr) : nullptr;
    if (!target)
        return {};
    double dx = 1, dy = 1;
    cairo_user_to_device_distance(m_cr, &dx, &dy);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    return Geometry::Point(dx * sx, dy * sy);
}

// Moves a user-space point to the nearest whole pixel and back into user space. With no transform
// and a device scale of 2, x = 10.3 becomes 20.6, rounds to 21 and returns as 10.5.
void CairoDrawSurface::SnapToDevicePixels(double& x, double& y) const
{
    cairo_user_to_device(m_cr, &x, &y);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    if (cairo_surface_t* target = cairo_get_target(m_cr))
    {
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
    }
    // The scales are divided by below, so a zero is replaced by 1.
    if (sx == 0)
        sx = 1;
    if (sy == 0)
        sy = 1;
    // The offset is added before rounding, because pixels are whole in the target's own grid, and
    // is taken off again on the way back.
    x = std::round(x * sx + ox);
    y = std::round(y * sy + oy);
    x = (x - ox) / sx;
    y = (y - oy) / sy;
    cairo_device_to_user(m_cr, &x, &y);
}

// The number is handed on as cairo's own enum value once its range is checked, so callers must use
// cairo's numbering. The blend mode, fill rule, cap and join setters do likewise.
void CairoDrawSurface::SetAntialias(int antialias)
{
    if (IsInEnumRange(antialias, kMaxAntialias))
        cairo_set_antialias(UsableContext(), cairo_antialias_t(antialias));
}

void CairoDrawSurface::SetBlendMode(BlendMode mode)
{
    if (IsInEnumRange(mode, kMaxBlendMode))
        cairo_set_operator(UsableContext(), cairo_operator_t(mode));
}

void CairoDrawSurface::SetFillRule(int rule)
{
    if (IsInEnumRange(rule, kMaxFillRule))
        cairo_set_fill_rule(UsableContext(), cairo_fill_rule_t(rule));
}

void CairoDrawSurface::SetTolerance(double tolerance)
{
    // cairo raises tolerances below its least one itself; one that is not a
    // number would make it cut curves forever.
    if (std::isfinite(tolerance) && tolerance > 0)
        cairo_set_tolerance(UsableContext(), tolerance);
}

void CairoDrawSurface::SetLineWidth(double width)
{
    if (IsValidLineWidth(width))
        cairo_set_line_width(UsableContext(), width);
}

void CairoDrawSurface::SetLineCap(int cap)
{
    if (IsInEnumRange(cap, kMaxLineCap))
        cairo_set_line_cap(UsableContext(), cairo_line_cap_t(cap));
}

void CairoDrawSurface::SetLineJoin(int join)
{
    if (IsInEnumRange(join, kMaxLineJoin))
        cairo_set_line_join(UsableContext(), cairo_line_join_t(join));
}

void CairoDrawSurface::SetFontSize(double size)
{
    if (IsValidFontSize(size))
        cairo_set_font_size(UsableContext(), size);
}

// Checks the whole pattern before cairo sees it, since an invalid dash puts the context into
// error; a refused call leaves the old dash in place. A count of 0 is valid, even with a null
// array, and turns dashing off.
void CairoDrawSurface::SetDash(const double* dashes, int count, double offset)
{
    if (count < 0 || (count > 0 && !dashes) || !std::isfinite(offset))
        return;
    double total = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(dashes[i]) || dashes[i] < 0)
            return;
        total += dashes[i];
    }
    // At least one length must be above zero: {3, 0} passes with a total of 3 and {0, 0} is
    // refused. A sum that overflows is refused too.
    if (count > 0 && !(total > 0 && std::isfinite(total)))
        return;
    cairo_set_dash(UsableContext(), dashes, count, offset);
}

// The gate for translation, scaling and rotation: a transform is applied only if the combined
// matrix can still be inverted, because cairo needs the inverse and fails without it. A refused
// one leaves the current transform as it was.
void CairoDrawSurface::TransformIfValid(const cairo_matrix_t& transform)
{
    if (!IsUsableMatrix(transform))
        return;
    cairo_t* cr = UsableContext();
    cairo_matrix_t current;
    cairo_get_matrix(cr, &current);
    cairo_matrix_t result;
    // The new transform acts first and the current one after it, the order cairo_transform uses,
    // so the matrix tested is the one that would result.
    cairo_matrix_multiply(&result, &transform, &current);
    cairo_matrix_t inverse = result;
    // A valid step can still spoil the result: scaling by 1e-100 passes once with a determinant of
    // 1e-200, but a second time gives 1e-400, which becomes 0.
    if (!IsUsableMatrix(result) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS || !IsFiniteMatrix(inverse))
        return;
    cairo_transform(cr, &transform);
}

void CairoDrawSurface::Translate(double x, double y)
{
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, x, y);
    TransformIfValid(m);
}

void CairoDrawSurface::Scale(double sx, double sy)
{
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, sy);
    TransformIfValid(m);
}

void CairoDrawSurface::Rotate(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    // Brings the angle into one turn so that the exact cases below also catch its equivalents: -90
    // becomes 270, and 450 becomes 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    cairo_matrix_t m;
    if (a == 0)
        return;
    // Quarter turns exactly: sine and cosine of the converted angle would
    // leave tiny terms that blur axis-aligned drawing.
    if (a == 90)
        cairo_matrix_init(&m, 0, 1, -1, 0, 0, 0);
    else if (a == 180)
        cairo_matrix_init(&m, -1, 0, 0, -1, 0, 0);
    else if (a == 270)
        cairo_matrix_init(&m, 0, -1, 1, 0, 0, 0);
    else
        cairo_matrix_init_rotate(&m, a * kRadiansPerDegree);
    TransformIfValid(m);
}

Geometry::Rectangle<double> CairoDrawSurface::GetClipExtents() const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return Geometry::Rectangle<double>(x1, y1, x2 - x1, y2 - y1);
}

// Returns null when cairo cannot express the clip as rectangles in user space. Otherwise the list
// passes to the iterator and is not released here.
Containers::IConstIterator<Geometry::Rectangle<double>>* CairoDrawSurface::GetClipRectangles() const
{
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(m_cr);
    if (!list)
        return nullptr;
    if (list->status != CAIRO_STATUS_SUCCESS)
    {
        cairo_rectangle_list_destroy(list);
        return nullptr;
    }
    return new CairoRectanglesIterator(list);
}

CTextExtents CairoDrawSurface::GetTextExtents(const char* utf8, TextExtentMode mode)
{
    if (!FontFitsDevice(m_cr))
        return {};
    cairo_text_extents_t te{};
    cairo_text_extents(m_cr, PrecomposeText(m_textBuffer, utf8), &te);
    // The box reaches from the leftmost of origin and ink to the advance. A bearing of -2 with an
    // advance of 10 gives x = -2 and width 12; a bearing of 1 gives x = 0 and width 10.
    CTextExtents extents(std::min(te.x_bearing, 0.0), te.y_bearing, std::max(-te.x_bearing, 0.0) + te.x_advance,
                         te.height);
    if (mode == kTextAsTypographicLine)
    {
        cairo_font_extents_t fe{};
        // The scaled font is borrowed from the context and must not be released. Its ascent and
        // descent do not depend on the text, so lines in one font come out equally high.
        cairo_scaled_font_extents(cairo_get_scaled_font(m_cr), &fe);
        extents.height = fe.ascent + fe.descent;
        extents.y = -fe.ascent;
    }
    return extents;
}

Geometry::Point CairoDrawSurface::GetTextSize(const char* utf8, TextExtentMode mode)
{
    const CTextExtents extents = GetTextExtents(utf8, mode);
    return Geometry::Point(extents.width, extents.height);
}

void CairoDrawSurface::SelectFontFace(const char* family, FontSlant slant, FontWeight weight)
{
    if (!IsInEnumRange(slant, kMaxFontSlant) || !IsInEnumRange(weight, kMaxFontWeight))
        return;
    cairo_select_font_face(UsableContext(), PrecomposeText(m_textBuffer, family), cairo_font_slant_t(slant),
                           cairo_font_weight_t(weight));
}

// Sets antialiasing from the description, then the face and size. Without a native font cairo
// picks a face by name, slant and weight, and the current size stays.
void CairoDrawSurface::ApplyFont(CTFontRef font, const IFontDescription& description)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(m_cr, options);
    static const cairo_antialias_t kAntialias[4] = {CAIRO_ANTIALIAS_SUBPIXEL, CAIRO_ANTIALIAS_GRAY,
                                                    CAIRO_ANTIALIAS_SUBPIXEL, CAIRO_ANTIALIAS_NONE};
    const int quality = description.GetQuality();
    // A quality outside the table leaves the antialiasing that was read from the context.
    if (quality >= 0 && quality <= 3)
        cairo_font_options_set_antialias(options, kAntialias[quality]);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);

    if (!font)
    {
        SelectFontFace(description.GetFaceName(), description.IsItalic() ? kFontSlantItalic : kFontSlantNormal,
                       description.GetWeight() > kFontWeightNormalValue ? kFontWeightBold : kFontWeightNormal);
        return;
    }
    CGFontRef graphicsFont = CTFontCopyGraphicsFont(font, nullptr);
    if (!graphicsFont)
        return;
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    // The cairo face keeps its own hold on the graphics font, and the context in turn keeps one on
    // the face, so both local references are released.
    CGFontRelease(graphicsFont);
    if (!face)
        return;
    cairo_set_font_face(m_cr, face);
    cairo_font_face_destroy(face);
    // The graphics font carries no size, so it is taken from the native font; one that
    // IsValidFontSize refuses leaves the previous size.
    SetFontSize(CTFontGetSize(font));
}

void CairoDrawSurface::SetFont(CTFontRef font)
{
    if (!font)
    {
        // A null face brings back cairo's default font; size and font options stay as they are.
        cairo_set_font_face(m_cr, nullptr);
        return;
    }
    CFontDescription description;
    GetFontDescriptionFromNativeFont(font, description);
    ApplyFont(font, description);
}

void CairoDrawSurface::SetFont(const IFont* font)
{
    if (!font)
    {
        // The cast picks the native-font overload; a bare nullptr would fit both.
        SetFont(static_cast<CTFontRef>(nullptr));
        return;
    }
    ApplyFont(font->GetNativeFont(), font->GetDescription());
}

namespace {

template <typename Pattern>
Pattern* Wrap(CairoDrawSurface* surface, cairo_pattern_t* pattern)
{
    if (!pattern)
        return nullptr;
    // Takes over the caller's reference: a pattern in error is released here and null returned, a
    // good one passes to the new wrapper, which the caller gets.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
    {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return new Pattern(surface, pattern);
}

} // namespace

IDrawPattern* CairoDrawSurface::NewRGB(double r, double g, double b)
{
    if (!AllFinite(r, g, b))
        return nullptr;
    return Wrap<CairoPattern>(this, cairo_pattern_create_rgb(r, g, b));
}

IDrawPattern* CairoDrawSurface::NewRGBA(double r, double g, double b, double a)
{
    if (!AllFinite(r, g, b, a))
        return nullptr;
    return Wrap<CairoPattern>(this, cairo_pattern_create_rgba(r, g, b, a));
}

IDrawPattern* CairoDrawSurface::NewBitmapPattern(const IBitmap& bitmap, double x, double y)
{
    if (!AreDrawableCoordinates(x, y))
        return nullptr;
    cairo_surface_t* surface = CreateCairoSurfaceForBitmap(bitmap, cairo_get_target(m_cr));
    if (!surface)
        return nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern holds its own reference to the surface, so this one can go even before the
    // pattern's status is known.
    cairo_surface_destroy(surface);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS)
        cairo_pattern_set_matrix(pattern, &m);
    return Wrap<CairoPattern>(this, pattern);
}

IGradientDrawPattern* CairoDrawSurface::NewLinearGradient(double x0, double y0, double x1, double y1)
{
    if (!AreDrawableCoordinates(x0, y0, x1, y1))
        return nullptr;
    return Wrap<CairoGradientPattern>(this, cairo_pattern_create_linear(x0, y0, x1, y1));
}

IGradientDrawPattern* CairoDrawSurface::NewRadialGradient(double cx0, double cy0, double radius0, double cx1,
                                                          double cy1, double radius1)
{
    if (!AreDrawableCoordinates(cx0, cy0, radius0, cx1, cy1, radius1))
        return nullptr;
    return Wrap<CairoGradientPattern>(this, cairo_pattern_create_radial(cx0, cy0, radius0, cx1, cy1, radius1));
}

void CairoDrawSurface::SetMaskPattern(cairo_pattern_t* pattern)
{
    // The new pattern is referenced before the old one is released, so setting the current mask
    // again does not destroy it. Null removes the mask.
    if (pattern)
        cairo_pattern_reference(pattern);
    if (m_mask)
        cairo_pattern_destroy(m_mask);
    m_mask = pattern;
}

// ---- selectors

void CairoDrawSurface::CairoSourcePatternSelector::SetContext(cairo_t* cr)
{
    cairo_t* old = m_cr;
    m_cr = cairo_reference(cr);
    cairo_destroy(old);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetRGB(double r, double g, double b)
{
    if (AllFinite(r, g, b))
        cairo_set_source_rgb(m_cr, r, g, b);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetRGBA(double r, double g, double b, double a)
{
    if (AllFinite(r, g, b, a))
        cairo_set_source_rgba(m_cr, r, g, b, a);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetBitmap(const IBitmap& bitmap, double x, double y,
                                                             PatternExtend extend, PatternFilter filter)
{
    // A matrix that is not a number would put the context in error.
    if (!AreDrawableCoordinates(x, y) || !IsInEnumRange(extend, kMaxPatternExtend) ||
        !IsInEnumRange(filter, kMaxPatternFilter))
        return;
    cairo_surface_t* surface = CreateCairoSurfaceForBitmap(bitmap, cairo_get_target(m_cr));
    if (!surface)
    {
        // Without a surface for the bitmap the source becomes transparent, so that the next paint
        // does not repeat whatever source was set before.
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0);
        return;
    }
    // Negated, so that x and y name the bitmap point that falls on the user origin: with x = 10,
    // bitmap column 10 is drawn at 0.
    cairo_set_source_surface(m_cr, surface, -x, -y);
    cairo_surface_destroy(surface);
    // Filter and extend belong to the pattern that the call above has just created, so they can
    // only be set after it. The pattern is borrowed from the context.
    cairo_pattern_t* source = cairo_get_source(m_cr);
    cairo_pattern_set_filter(source, cairo_filter_t(filter));
    cairo_pattern_set_extend(source, cairo_extend_t(extend));
}

void CairoDrawSurface::CairoMaskPatternSelector::SetRGB(double r, double g, double b)
{
    if (!AllFinite(r, g, b))
        return;
    // Only alpha counts in a mask, so a plain colour covers fully whatever its components.
    // SetMaskPattern takes its own reference, and the local one is released.
    cairo_pattern_t* pattern = cairo_pattern_create_rgb(r, g, b);
    m_surface->SetMaskPattern(pattern);
    cairo_pattern_destroy(pattern);
}

void CairoDrawSurface::CairoMaskPatternSelector::SetRGBA(double r, double g, double b, double a)
{
    if (!AllFinite(r, g, b, a))
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_rgba(r, g, b, a);
    m_surface->SetMaskPattern(pattern);
    cairo_pattern_destroy(pattern);
}

void CairoDrawSurface::CairoMaskPatternSelector::SetBitmap(const IBitmap& bitmap, double x, double y,
                                                           PatternExtend extend, PatternFilter filter)
{
    if (!AreDrawableCoordinates(x, y) || !IsInEnumRange(extend, kMaxPatternExtend) ||
        !IsInEnumRange(filter, kMaxPatternFilter))
        return;
    cairo_surface_t* surface = CreateCairoSurfaceForBitmap(bitmap, cairo_get_target(m_surface->m_cr));
    if (!surface)
    {
        // A bitmap that gives no surface clears the mask instead of keeping the old one, and
        // PaintWithMask then paints unmasked.
        m_surface->SetMaskPattern(nullptr);
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
    {
        cairo_pattern_destroy(pattern);
        m_surface->SetMaskPattern(nullptr);
        return;
    }
    cairo_matrix_t m;
    // A pattern matrix leads from user space to the bitmap, so positive values here place the mask
    // just as the negated ones place the source: with x = 10, user 0 reads bitmap column 10.
    cairo_matrix_init_translate(&m, x, y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, cairo_filter_t(filter));
    cairo_pattern_set_extend(pattern, cairo_extend_t(extend));
    m_surface->SetMaskPattern(pattern);
    cairo_pattern_destroy(pattern);
}

// ---- patterns

void CairoPattern::SelectAsSource()
{
    cairo_set_source(m_surface->GetCairoContext(), m_pattern);
}

void CairoPattern::SelectAsMask()
{
    // The surface takes its own reference, so the mask stays in force even after this pattern
    // object is deleted.
    m_surface->SetMaskPattern(m_pattern);
}

// Converts the rectangle at the current index into a member and returns a reference to that, so
// the next call overwrites it; copy the value to keep it. The index must lie inside the list, as
// it is not checked here.
const Geometry::Rectangle<double>& CairoRectanglesIterator::GetItem() const
{
    const cairo_rectangle_t& r = m_list->rectangles[m_index];
    m_current = Geometry::Rectangle<double>(r.x, r.y, r.width, r.height);
    return m_current;
}

} // namespace Orrin::Graphics
