// The nine-piece image frame: where each piece goes in a box of any size,
// repeated and stretched edges, seams at a fractional scale, the mouse and
// what it hides beneath it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/shared_bitmap_resource.h"
#include "tests/graphics/image_test_support.h"
#include "tests/graphics/probe_image_resource.h"
#include "tests/support/reference_image.h"
#include "widgets/gui_image_group_box.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Graphics::CDIBBitmap;
using Graphics::ISharedImageResource;

// Releasing the pointer gives up this function's ownership, so the bitmap is handed to the
// resource and must not be used here afterwards.
ISharedImageResource* Image(std::unique_ptr<CDIBBitmap> bitmap, bool transparent)
{
    return new Graphics::CSharedBitmapResource(bitmap.release(), false, 1.0, 1.0, transparent, "piece.png", nullptr);
}

// The transparent flag follows the alpha byte of the fill: 0x80400000 is marked transparent,
// 0xFFC03030 is not.
ISharedImageResource* Filled(int width, int height, uint32_t word)
{
    return Image(Graphics::Testing::MakeFilledBitmap(width, height, word), (word >> 24) != 0xFF);
}

// Corners of c x c, top and bottom edges 1 x c, left and right c x 1, a 1 x 1
// centre; each piece one opaque colour of its own.
const uint32_t kColors[9] = {0xFFC03030, 0xFF30C030, 0xFF3030C0, 0xFFC0C030, 0xFFC030C0,
                             0xFF30C0C0, 0xFF803030, 0xFF308030, 0xFF303080};

// Declared early to hold the default arguments, which C++ allows to be given once, so the
// definition below must not repeat them. A skipped index of -1 matches no piece and sets all nine.
void SetFrame(CImageGroupBoxGraphics& box, int c, int skipped = -1, bool solid = false);

// An opaque picture that covers exactly what it is asked to, at any scale:
// what a frame's pieces are made of when only their placement is looked at.
class CSolidPiece : public Graphics::Testing::CProbeResource
{
public:
    CSolidPiece(C2DSize size, uint32_t word) : CProbeResource(size, Graphics::Testing::NativeImage(0)), m_word(word) {}
    void Draw(Graphics::IDrawSurface& surface) override
    {
        surface.GetSource().SetRGB(((m_word >> 16) & 0xFF) / 255.0, ((m_word >> 8) & 0xFF) / 255.0,
                                   (m_word & 0xFF) / 255.0);
        // Paints everything the current clip lets through and takes no notice of its own size, so
        // the bounds come entirely from the clip the box sets.
        surface.Paint();
    }
    Graphics::ISharedBitmap* CreateDeviceBitmap(double scale) override
    {
        // Sizes are rounded to whole device pixels with halves going up: 5 at a scale of 1.5 is
        // 7.5, made 8 pixels.
        const C2DSize device(int(std::lround(size.width * scale)), int(std::lround(size.height * scale)));
        return Graphics::Testing::MakeFilledBitmap(device.width, device.height, m_word).release();
    }

private:
    uint32_t m_word;
};

// The surface draws into the bitmap, so the bitmap is declared first and is destroyed last.
struct STarget
{
    STarget(int width, int height) : bitmap(C2DSize(width, height), 32)
    {
        bitmap.Clear();
        surface.reset(bitmap.CreateDrawSurface());
    }
    std::vector<uint32_t> Pixels()
    {
        // Letting go of the surface finishes its drawing before the words are read. After this
        // call the surface is null, so nothing more can be drawn into the target.
        surface.reset();
        return Graphics::Testing::WordsOf(bitmap);
    }
    CDIBBitmap bitmap;
    std::unique_ptr<Graphics::IDrawSurface> surface;
};

void SetFrame(CImageGroupBoxGraphics& box, int c, int skipped, bool solid)
{
    // The pieces run row by row from the top left, so 0, 2, 6 and 8 are corners and 4 is the
    // centre. Edges are one pixel long in the direction in which they are repeated or stretched.
    const C2DSize sizes[9] = {{c, c}, {1, c}, {c, c}, {c, 1}, {1, 1}, {c, 1}, {c, c}, {1, c}, {c, c}};
    for (int i = 0; i < 9; ++i)
        if (i != skipped)
            box.SetPieceImage(i,
                              solid ? static_cast<ISharedImageResource*>(new CSolidPiece(sizes[i], kColors[i]))
                                    : Filled(sizes[i].width, sizes[i].height, kColors[i]),
                              nullptr);
}

// Corners of 10 leave 100 - 20 = 80 columns and 60 - 20 = 40 rows for the edges and the centre,
// and the right and bottom pieces begin at 90 and 50.
TEST(ImageGroupBoxTest, CornersKeepTheirSizeWhileEdgesAndCentreFillTheRest)
{
    CImageGroupBoxGraphics box;
    SetFrame(box, 10);
    box.SetSize(C2DSize(100, 60));
    const struct
    {
        int piece;
        C2DPoint position;
        C2DSize area;
    } cases[] = {
        {0, {0, 0}, {10, 10}},   {1, {10, 0}, {80, 10}},  {2, {90, 0}, {10, 10}},
        {3, {0, 10}, {10, 40}},  {4, {10, 10}, {80, 40}}, {5, {90, 10}, {10, 40}},
        {6, {0, 50}, {10, 10}},  {7, {10, 50}, {80, 10}}, {8, {90, 50}, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        EXPECT_EQ(box.GetPiecePosition(c.piece), c.position);
        EXPECT_EQ(box.GetPieceArea(c.piece), c.area);
        EXPECT_EQ(box.GetPiece(c.piece).GetSize(), c.area);
    }
    // Narrower than its two corners: the right ones overlap the left ones.
    box.SetSize(C2DSize(15, 60));
    // 15 - 20 would be -5 columns, so the width stops at 0, while the right corners keep their
    // size and start at 15 - 10 = 5.
    EXPECT_EQ(box.GetPieceArea(1), C2DSize(0, 10));
    EXPECT_EQ(box.GetPiecePosition(2), C2DPoint(5, 0));
    EXPECT_EQ(box.GetPieceArea(4), C2DSize(0, 40));
    EXPECT_EQ(box.GetPiecePosition(8), C2DPoint(5, 50));
    // Negative sizes become 0 and everything still has a place.
    box.SetSize(C2DSize(-4, -4));
    EXPECT_EQ(box.GetSize(), C2DSize(0, 0));
    EXPECT_EQ(box.GetPieceArea(4), C2DSize(0, 0));
    // The corners still measure 10, so counted back from the far edge at 0 the last one starts at
    // -10.
    EXPECT_EQ(box.GetPiecePosition(8), C2DPoint(-10, -10));
}

// Missing corners and edges take up no room, which leaves the centre the full 12 x 8.
TEST(ImageGroupBoxTest, OnlyTheCentreCoversTheWholeBox)
{
    CImageGroupBoxGraphics box;
    box.SetPieceImage(CImageGroupBoxGraphics::kCenter, Filled(1, 1, 0xFF20A040), nullptr);
    box.SetSize(C2DSize(12, 8));
    EXPECT_EQ(box.GetPiecePosition(4), C2DPoint(0, 0));
    EXPECT_EQ(box.GetPieceArea(4), C2DSize(12, 8));
    STarget target(12, 8);
    box.Draw(*target.surface);
    for (uint32_t word : target.Pixels())
        EXPECT_EQ(word, 0xFF20A040u);
    // Although each pixel came out opaque, the box still counts as transparent because eight of
    // its pieces are missing.
    EXPECT_TRUE(box.IsTransparent());
}

TEST(ImageGroupBoxTest, OpaqueOnlyWithNineOpaquePiecesCoveringTheirAreas)
{
    // The pieces cover their areas in either mode, whether the edges are repeated or stretched.
    for (int mode : {1, 2}) {
        CImageGroupBoxGraphics box;
        box.SetEdgesDrawMode(mode);
        SetFrame(box, 4);
        box.SetSize(C2DSize(20, 16));
        EXPECT_FALSE(box.IsTransparent()) << mode;
    }
    // Leaves out one piece at a time, since a gap in any of the nine places lets the background
    // through.
    for (int missing = 0; missing < 9; ++missing) {
        CImageGroupBoxGraphics box;
        SetFrame(box, 4, missing);
        box.SetSize(C2DSize(20, 16));
        EXPECT_TRUE(box.IsTransparent()) << missing;
    }
    // One piece with an alpha channel.
    CImageGroupBoxGraphics box;
    SetFrame(box, 4);
    box.SetPieceImage(2, Filled(4, 4, 0x80400000), nullptr);
    box.SetSize(C2DSize(20, 16));
    EXPECT_TRUE(box.IsTransparent());
}

TEST(ImageGroupBoxTest, EdgesRepeatUnlessStretched)
{
    // A two-pixel top edge, red then green.
    const auto draw = [](int mode) {
        // Returns the top row between the two corners: 12 columns less 2 at each end are the 8
        // pixels from column 2 to column 9. Box and target have the same size, so no scaling mixes
        // the colours in repeat mode.
        CImageGroupBoxGraphics box;
        SetFrame(box, 2);
        box.SetPieceImage(1, Image(Graphics::Testing::MakeBitmap(2, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00}),
                                   false),
                          nullptr);
        box.SetEdgesDrawMode(mode);
        box.SetSize(C2DSize(12, 6));
        STarget target(12, 6);
        box.Draw(*target.surface);
        const std::vector<uint32_t> pixels = target.Pixels();
        return std::vector<uint32_t>(pixels.begin() + 2, pixels.begin() + 10);
    };
    // The two-pixel pattern fits four times into the eight columns.
    EXPECT_EQ(draw(1), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00,
                                              0xFFFF0000, 0xFF00FF00}));
    // Stretched, red fills the first half and green the second, blended
    // where they meet.
    const std::vector<uint32_t> stretched = draw(2);
    const auto red = [](uint32_t word) { return int((word >> 16) & 0xFF); };
    const auto green = [](uint32_t word) { return int((word >> 8) & 0xFF); };
    // Columns 3 and 4 are left out, because there the blend between red and green depends on the
    // filter. The others need one colour to be more than four times as strong as its rival.
    for (size_t x = 0; x < 8; ++x)
        if (x < 3)
            EXPECT_GT(red(stretched[x]), 4 * green(stretched[x])) << x;
        else if (x > 4)
            EXPECT_GT(green(stretched[x]), 4 * red(stretched[x])) << x;
}

// At 1.5 a corner of 5 ends at 7.5 device pixels, in the middle of a pixel. Without snapping, two
// neighbours would each cover half of it and blend to 0.5 + 0.5 * 0.5 = 0.75 alpha, a visible
// seam. Hence the check for full alpha in every whole pixel.
TEST(ImageGroupBoxTest, SnappedSeamsLeaveNoGapAtAFractionalScale)
{
    CImageGroupBoxGraphics box;
    SetFrame(box, 5, -1, true);
    box.SetSize(C2DSize(27, 19));
    STarget target(42, 30);
    target.surface->GetTransform().Scale(1.5, 1.5);
    box.Draw(*target.surface);
    const std::vector<uint32_t> pixels = target.Pixels();
    // The frame ends at 40.5 x 28.5 device pixels; every whole pixel inside
    // is covered at full strength.
    int gaps = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 40; ++x)
            if ((pixels[size_t(y * 42 + x)] >> 24) != 0xFF) {
                // Just the first 40 gaps are written out, but the count goes on, so a broken frame
                // does not flood the log.
                if (gaps++ < 40)
                    ADD_FAILURE() << x << ", " << y << ": " << std::hex << pixels[size_t(y * 42 + x)];
            }
    EXPECT_EQ(gaps, 0);
    // Pixels() has already closed the surface, so the bitmap read here holds the finished drawing.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("widgets/image_group_box_1_5x.png", target.bitmap.GetConstData(),
                                                      42, 30, 42 * 4, 2));
}

// Each corner is hit over its own 10 x 10 area, so (9, 9) is in and (10, 0) is out for want of a
// top edge. The corner at (95, 5) has no image and misses, although the point lies within the box.
TEST(ImageGroupBoxTest, HitsWhereAPieceHasPixelsOfItsOwn)
{
    CImageGroupBoxGraphics box;
    // Three corners; no top-right one.
    for (int i : {0, 6, 8})
        box.SetPieceImage(i, Filled(10, 10, 0xFF102030), nullptr);
    box.SetSize(C2DSize(100, 60));
    const struct
    {
        C2DPoint point;
        bool hit;
    } cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 0}, false}, {{50, 30}, false},
        {{95, 5}, false}, {{95, 55}, true}, {{5, 55}, true}, {{100, 60}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.HitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
}

// What a paint over the whole surface still reaches after the box removed
// what it covers from the clip: 1 painted, 0 kept clear.
std::vector<int> PaintedAfterExclusion(CImageGroupBoxGraphics& box, const Core::C2DRectangle& area)
{
    STarget target(24, 20);
    // The box stands at (2, 2), so a box of 20 x 16 leaves a border of two pixels in the 24 x 20
    // target that must stay paintable.
    box.ExcludeOpaqueArea(*target.surface, C2DPoint(2, 2), area);
    target.surface->GetSource().SetRGB(1, 0, 0);
    target.surface->Paint();
    std::vector<int> painted;
    // A pixel counts as painted only at full red, so one partly cut by the clip comes out as 0.
    for (uint32_t word : target.Pixels())
        painted.push_back(word == 0xFFFF0000u ? 1 : 0);
    return painted;
}

TEST(ImageGroupBoxTest, WhatItHidesBeneathItIsLeftOutOfTheClip)
{
    const auto at = [](const std::vector<int>& painted, int x, int y) { return painted[size_t(y * 24 + x)]; };
    const Core::C2DRectangle everything(0, 0, 24, 20);
    // Opaque: the whole box, cut to the area.
    CImageGroupBoxGraphics opaque;
    SetFrame(opaque, 4);
    opaque.SetSize(C2DSize(20, 16));
    // The box covers columns 2 to 21 and rows 2 to 17, so the points tested are the first and last
    // pixel inside it and their neighbours just outside.
    std::vector<int> painted = PaintedAfterExclusion(opaque, everything);
    EXPECT_EQ(at(painted, 1, 1), 1);
    EXPECT_EQ(at(painted, 2, 2), 0);
    EXPECT_EQ(at(painted, 21, 17), 0);
    EXPECT_EQ(at(painted, 22, 18), 1);
    // The area is measured on the surface and not from the box: the exclusion stops at column and
    // row 10, although the box goes on beyond them.
    painted = PaintedAfterExclusion(opaque, Core::C2DRectangle(0, 0, 10, 10));
    EXPECT_EQ(at(painted, 9, 9), 0);
    EXPECT_EQ(at(painted, 10, 10), 1);
    // A missing centre: the pieces that cover their areas, and not the middle.
    CImageGroupBoxGraphics framed;
    SetFrame(framed, 4, CImageGroupBoxGraphics::kCenter);
    framed.SetSize(C2DSize(20, 16));
    painted = PaintedAfterExclusion(framed, everything);
    EXPECT_EQ(at(painted, 3, 3), 0);
    EXPECT_EQ(at(painted, 12, 3), 0);
    EXPECT_EQ(at(painted, 3, 10), 0);
    // This point is (10, 8) within the box, inside the missing centre that spans columns 4 to 15
    // and rows 4 to 11. The edges and corners around it are still excluded one by one.
    EXPECT_EQ(at(painted, 12, 10), 1);
    EXPECT_EQ(at(painted, 21, 17), 0);
}

TEST(ImageGroupBoxTest, RedrawsTheWholeBoxForANewImageOrMode)
{
    CImageGroupBoxGraphics box;
    box.SetSize(C2DSize(30, 20));
    struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
        std::vector<Core::C2DRectangle> rectangles;
    } invalidations;
    box.GetInvalidateEventProvider().AddListener(&invalidations);
    box.SetPieceImage(3, Filled(2, 2, 0xFF000000), nullptr);
    box.SetEdgesDrawMode(1);
    box.SetEdgesDrawMode(2);
    box.SetPieceImage(9, Filled(2, 2, 0xFF000000), nullptr);
    // Four calls but two redraws: the new image and the change to mode 2. Setting mode 1 and
    // giving an image for index 9, which is past the last piece, add nothing.
    EXPECT_EQ(invalidations.rectangles,
              (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 30, 20), Core::C2DRectangle(0, 0, 30, 20)}));
    // The mode is passed on to the edges, while a corner keeps its draw mode of 0.
    EXPECT_EQ(box.GetPiece(1).GetDrawMode(), 2);
    EXPECT_EQ(box.GetPiece(0).GetDrawMode(), 0);
    // The listener is declared after the box and is destroyed before it, so it must be removed
    // here.
    box.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST(ImageGroupBoxTest, TheWidgetNeverTakesTheMouseAndShowsTheBox)
{
    CGUIImageGroupBox widget;
    EXPECT_FALSE(widget.IsMouseSensitive());
    EXPECT_EQ(widget.GetGraphics(), &widget.GetGroupBoxGraphics());
    // The size is set on the graphics and read from the widget, which shows that the widget has no
    // separate size to keep in step.
    widget.GetGroupBoxGraphics().SetSize(C2DSize(40, 30));
    EXPECT_EQ(widget.GetSize(), C2DSize(40, 30));
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
