/*
 * Draws one image over an area in one of three modes. Draw snaps the wanted edges, clips to the
 * resulting rectangle and moves the origin to its corner; normal mode then draws the resource
 * directly, while repeat and stretch first bring m_offscreen up to date and paint it scaled from
 * device pixels back to user units. Both modes share that bitmap, and m_dirty says that its
 * content no longer fits: setters raise it and the two update methods clear it after redrawing.
 * HitTest takes a point from the area back to the image according to the mode.
 */
#include "graphics/image_graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics {

namespace {

bool IsFractional(double value)
{
    return value != std::floor(value);
}

int RoundToPixels(double value)
{
    return int(std::lround(value));
}

void ClipToPath(IDrawSurface& surface, double x, double y, double width, double height)
{
    // The path is emptied before, so that old segments do not join the clip, and after, so that
    // later users of the path start afresh.
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(x, y, width, height);
    surface.ClipWithPath();
    path.Clear();
}

} // namespace

CImageGraphics::CImageGraphics()
{
    // GetImage needs an element in the slot, so one is there from the start, before any call of
    // SetImage.
    m_catalog.SetImage(0, new CEmptyResource, nullptr);
}

void CImageGraphics::SetImage(ISharedImageResource* image, ISharedImageResource* mask)
{
    m_catalog.SetImage(0, image, mask);
    m_dirty = true;
}

void CImageGraphics::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize old = GetSize();
    C2DGraphicsBase::SetSize(size);
    // The tiled bitmap is made for one area: a new area needs a new one even
    // at an unchanged device scale.
    if (GetSize() != old)
        m_dirty = true;
}

void CImageGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CImageGraphics::SetDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    m_drawMode = mode;
    // Repeat and stretch fill the same bitmap and may want the same size, so the size check alone
    // would not notice the switch.
    m_dirty = true;
    InvalidateAll();
}

void CImageGraphics::SetSnapEdges(int edges)
{
    if (edges == m_snapEdges)
        return;
    m_snapEdges = edges;
    InvalidateAll();
}

void CImageGraphics::SetFitToWidth(bool fit)
{
    if (fit == m_fitToWidth)
        return;
    m_fitToWidth = fit;
    InvalidateAll();
}

void CImageGraphics::SetFitToHeight(bool fit)
{
    if (fit == m_fitToHeight)
        return;
    m_fitToHeight = fit;
    InvalidateAll();
}

void CImageGraphics::Draw(IDrawSurface& surface)
{
    ISharedImageResource* image = m_catalog.GetImage(0);
    const Core::C2DSize imageSize = GetImageSize();
    const Core::C2DSize size = GetSize();
    if (!image || imageSize.width <= 0 || imageSize.height <= 0 || size.width <= 0 || size.height <= 0)
        return;

    double left = 0, top = 0, right = size.width, bottom = size.height;
    const Geometry::Point deviceScale = surface.UserToDeviceDistance();
    // Snapping needs fractional scales on both axes; at 2 by 1.5 the edges stay as they are.
    if (m_snapEdges != 0 && IsFractional(deviceScale.x) && IsFractional(deviceScale.y))
    {
        double x0 = 0, y0 = 0, x1 = size.width, y1 = size.height;
        surface.SnapToDevicePixels(x0, y0);
        surface.SnapToDevicePixels(x1, y1);
        if (m_snapEdges & kSnapTop)
            top = y0;
        if (m_snapEdges & kSnapLeft)
            left = x0;
        if (m_snapEdges & kSnapBottom)
            bottom = y1;
        if (m_snapEdges & kSnapRight)
            right = x1;
    }
    const double width = right - left;
    const double height = bottom - top;

    surface.SaveState();
    ClipToPath(surface, left, top, width, height);
    // The state is saved already, so this early way out has to restore it too.
    if (IsClipEmpty(surface))
    {
        surface.RestoreState();
        return;
    }
    IDrawTransform& transform = surface.GetTransform();
    transform.Translate(left, top);

    if (m_drawMode == kDrawNormal)
    {
        if (m_fitToWidth)
            transform.Scale(width / imageSize.width, 1);
        if (m_fitToHeight)
            transform.Scale(1, height / imageSize.height);
        const bool stretched = m_fitToWidth || m_fitToHeight;
        // The setting lives in the resource, not in this object, so it is taken back right after
        // the drawing.
        if (stretched)
            image->SetStretchedDrawing(true);
        image->Draw(surface);
        if (stretched)
            image->SetStretchedDrawing(false);
    }
    else if (m_drawMode == kDrawRepeat)
    {
        const CDIBBitmap& tiled = UpdateTiledBitmap(std::fabs(deviceScale.x), std::fabs(deviceScale.y));
        const Core::C2DSize tiledSize = tiled.GetSize();
        if (tiledSize.width > 0 && tiledSize.height > 0)
        {
            // Maps bitmap pixels to user units: an area 100 wide held in 150 pixels gives 100 /
            // 150. The clip below is given in bitmap pixels and is therefore divided by sx and sy.
            const double sx = double(size.width) / tiledSize.width;
            const double sy = double(size.height) / tiledSize.height;
            transform.Scale(sx, sy);
            double shownWidth = width, shownHeight = height;
            if (m_fitToWidth)
            {
                // Stretches the full area to the snapped width. The clip then has to be measured
                // from size.width, as the extra scale is already in the transform.
                transform.Scale(width / size.width, 1);
                shownWidth = size.width;
            }
            if (m_fitToHeight)
            {
                transform.Scale(1, height / size.height);
                shownHeight = size.height;
            }
            surface.GetSource().SetBitmap(tiled, 0, 0, kExtendNone, kFilterBilinear);
            ClipToPath(surface, 0, 0, shownWidth / sx, shownHeight / sy);
            if (m_opacity == 1.0)
                surface.Paint();
            else
                surface.PaintWithAlpha(m_opacity);
        }
    }
    else if (m_drawMode == kDrawStretch)
    {
        UpdateStretchedBitmap(std::fabs(deviceScale.x), std::fabs(deviceScale.y));
        const Core::C2DSize stretchedSize = m_offscreen.GetSize();
        if (stretchedSize.width > 0 && stretchedSize.height > 0)
        {
            // Takes in both the rounding of the bitmap's size and the snapped edges: a bitmap 152
            // wide for a width of 101 is scaled by 101 / 152.
            transform.Scale(width / stretchedSize.width, height / stretchedSize.height);
            surface.GetSource().SetBitmap(m_offscreen, 0, 0, kExtendNone, kFilterBilinear);
            ClipToPath(surface, 0, 0, stretchedSize.width, stretchedSize.height);
            surface.PaintWithAlpha(m_opacity);
        }
    }
    surface.RestoreState();
}

const CDIBBitmap& CImageGraphics::UpdateTiledBitmap(double xScale, double yScale)
{
    ISharedImageResource* image = m_catalog.GetImage(0);
    // One scale serves both axes, the larger. m_tiledScale starts at 0, so the first positive
    // scale asks the image for a device bitmap.
    const double scale = std::max(xScale, yScale);
    std::unique_ptr<ISharedBitmap> device;
    if (image && (scale != m_tiledScale || m_dirty))
    {
        m_tiledScale = scale;
        device.reset(image->CreateDeviceBitmap(scale));
    }
    const Core::C2DSize imageSize = GetImageSize();
    if (device && imageSize.width > 0 && imageSize.height > 0)
    {
        const Core::C2DSize size = GetSize();
        const Core::C2DSize deviceSize = device->GetSize();
        // The area is measured in pixels of the tile as it really came out: with an area of 100,
        // an image 15 wide and a device bitmap 20 wide, 100 * 20 / 15 rounds to 133. One tile thus
        // keeps its 20 whole pixels.
        const Core::C2DSize wanted(RoundToPixels(double(size.width) * deviceSize.width / imageSize.width),
                                   RoundToPixels(double(size.height) * deviceSize.height / imageSize.height));
        if (wanted != m_offscreen.GetSize())
        {
            m_offscreen.Resize(wanted);
            m_dirty = true;
        }
        if (m_dirty)
        {
            // Cleared first: a transparent image must not show the one before.
            m_offscreen.Clear();
            std::unique_ptr<IDrawSurface> target(m_offscreen.CreateDrawSurface());
            if (target)
            {
                target->GetSource().SetBitmap(*device, 0, 0, kExtendRepeat, kFilterBilinear);
                target->Paint();
            }
            m_dirty = false;
        }
    }
    else if (!device && m_dirty)
    {
        std::unique_ptr<IDrawSurface> target(m_offscreen.CreateDrawSurface());
        if (target)
            target->Paint();
        m_dirty = false;
    }
    return m_offscreen;
}

void CImageGraphics::UpdateStretchedBitmap(double xScale, double yScale)
{
    const Core::C2DSize size = GetSize();
    const Core::C2DSize wanted(RoundToPixels(size.width * xScale), RoundToPixels(size.height * yScale));
    if (wanted != m_offscreen.GetSize())
    {
        m_offscreen.Resize(wanted);
        m_dirty = true;
    }
    else if (!m_dirty)
    {
        return;
    }
    ISharedImageResource* image = m_catalog.GetImage(0);
    m_offscreen.Clear();
    std::unique_ptr<IDrawSurface> target(m_offscreen.CreateDrawSurface());
    const Core::C2DSize imageSize = GetImageSize();
    const Core::C2DSize offscreenSize = m_offscreen.GetSize();
    if (target && image && imageSize.width > 0 && imageSize.height > 0)
    {
        // Maps image units to bitmap pixels, so the resource draws straight at the target
        // resolution: an image 20 wide in a bitmap of 150 is scaled by 7.5.
        target->GetTransform().Scale(double(offscreenSize.width) / imageSize.width,
                                     double(offscreenSize.height) / imageSize.height);
        image->SetStretchedDrawing(true);
        image->Draw(*target);
        image->SetStretchedDrawing(false);
    }
    m_dirty = false;
}

bool CImageGraphics::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DPoint origin(0, 0);
    switch (m_drawMode)
    {
    case kDrawNormal:
        return m_catalog.HitTestImage(0, point, origin);
    case kDrawRepeat:
    {
        // Guards the remainders below against a division by zero. With an image 10 wide, x = 25 is
        // tested at 5, and x = -3 stays -3.
        const Core::C2DSize imageSize = GetImageSize();
        if (imageSize.width <= 0 || imageSize.height <= 0)
            return false;
        // C++ remainders keep the coordinate's sign, so points left of or
        // above the area stay outside the image and miss.
        return m_catalog.HitTestImage(0, Core::C2DPoint(point.x % imageSize.width, point.y % imageSize.height),
                                      origin);
    }
    case kDrawStretch:
    {
        const Core::C2DSize size = GetSize();
        const Core::C2DSize imageSize = GetImageSize();
        if (size.width <= 0 || size.height <= 0 || point.x < 0 || point.y < 0)
            return false;
        // The drawing maps the image onto the area by the ratio of their
        // sizes; the point goes back by the inverse ratio, rounded down.
        const auto map = [](int coordinate, int image, int area) {
            // Widened so that the product cannot overflow; in an area 200 wide showing an image 20
            // wide, x = 150 gives 3000 / 200 = 15.
            return int(static_cast<long long>(coordinate) * image / area);
        };
        return m_catalog.HitTestImage(0,
                                      Core::C2DPoint(map(point.x, imageSize.width, size.width),
                                                     map(point.y, imageSize.height, size.height)),
                                      origin);
    }
    default:
        return false;
    }
}

bool CImageGraphics::SetOpacity(double opacity)
{
    // These modes apply the opacity themselves when they paint the offscreen bitmap, so the value
    // is accepted without asking the image; in the other modes the image may refuse it.
    if (m_drawMode == kDrawRepeat || m_drawMode == kDrawStretch)
    {
        m_opacity = opacity;
        return true;
    }
    if (m_catalog.SetImageOpacity(0, opacity))
    {
        m_opacity = opacity;
        return true;
    }
    // After a refusal GetOpacity reports full opacity, not the value asked for.
    m_opacity = 1.0;
    return false;
}

bool CImageGraphics::IsTransparent()
{
    if (m_catalog.IsImageTransparent(0))
        return true;
    if (m_drawMode == kDrawRepeat || m_drawMode == kDrawStretch)
        return false;
    // Draw shows nothing in an unknown mode, so whatever is behind stays visible.
    if (m_drawMode != kDrawNormal)
        return true;
    const Core::C2DSize imageSize = GetImageSize();
    const Core::C2DSize size = GetSize();
    // An image smaller than the area on either axis leaves part of it uncovered.
    return imageSize.width < size.width || imageSize.height < size.height;
}

} // namespace Orrin::Graphics
