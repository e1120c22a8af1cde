/*
 * Exercises image resources backed by a bitmap, by an SVG or by nothing: their display size,
 * drawing, hit tests, transparency and bitmaps made for a device scale. A recording manager stands
 * in for the cache; a test sets its answer first, then reads which key, mask flag and scale the
 * resource asked for. That scale is the display scale times the device scale, adjusted where
 * rounding would miss the target size. Drawing goes to a small cleared bitmap under a chosen
 * transform, and its pixels are read back as 32-bit words.
 */
#include "graphics/shared_image_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/graphic_resources_manager_base.h"
#include "graphics/shared_bitmap_resource.h"
#include "graphics/shared_svg_resource.h"
#include "graphics/svg_image.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

using Testing::MakeBitmap;
using Testing::MakeFilledBitmap;
using Testing::WordsOf;

// Answers GetCachedBitmap with a bitmap the test chooses (a clone each time)
// and records what was asked; everything else is unused here.
class CRecordingManager : public IGraphicResourcesManager
{
public:
    struct SRequest
    {
        std::string key;
        bool mask;
        double scale;
    };

    void Lock() override {}
    void Unlock() override {}
    bool TryLock() override { return true; }
    ISharedBitmap* GetMaskBitmap(const char*, double) override { return nullptr; }
    ISharedBitmap* GetAlphaMaskBitmap(const char*, double) override { return nullptr; }
    ISharedBitmap* GetImageBitmap(const char*, bool*, double) override { return nullptr; }
    ISharedBitmap* GetMaskedImageBitmap(const char*, const char*, bool*, double) override { return nullptr; }
    ISharedImageResource* CreateMaskResource(const char*, double) override { return nullptr; }
    ISharedImageResource* CreateAlphaMaskResource(const char*, double) override { return nullptr; }
    ISharedImageResource* CreateImageResource(const char*, double) override { return nullptr; }
    ISharedImageResource* CreateMaskedImageResource(const char*, const char*, double) override { return nullptr; }
    // Notes the request before answering, so a miss is counted as well. The caller owns the clone,
    // which leaves the answer in place for further requests.
    ISharedBitmap* GetCachedBitmap(const char* key, bool mask, double scale) override
    {
        requests.push_back({key, mask, scale});
        return answer ? answer->Clone() : nullptr;
    }
    void ReleaseResources(bool) override {}
    void ReleaseIfOverBudget() override {}
    void SetMemoryBudget(int64_t) override {}

    std::vector<SRequest> requests;
    // Null until a test sets it, which makes every request a miss.
    std::unique_ptr<ISharedBitmap> answer;
};

// A surface over a cleared 32-bit bitmap, its transform scaled by (sx, sy).
struct Target
{
    // The scale put on the transform here is the device scale that a resource meets when it draws.
    Target(int width, int height, double sx, double sy)
        : bitmap(Core::C2DSize(width, height), 32), surface(bitmap.CreateDrawSurface())
    {
        bitmap.Clear();
        surface->GetTransform().Scale(sx, sy);
    }

    // Rows follow each other without a gap: in a bitmap 12 wide, (11, 7) is word 7 × 12 + 11 = 95,
    // the last of 12 × 8.
    uint32_t Pixel(int x, int y) const { return WordsOf(bitmap)[size_t(y) * bitmap.GetSize().width + x]; }

    // Has to stay ahead of the surface: members are built in this order and destroyed in reverse,
    // and the surface is made from the bitmap.
    CDIBBitmap bitmap;
    std::unique_ptr<IDrawSurface> surface;
};

// The resource takes over the bitmap, which callers hand in with release(). The manager stays with
// the caller and may be null, which means there is no cache to ask.
std::unique_ptr<CSharedBitmapResource> BitmapResource(ISharedBitmap* bitmap, bool mask, double displayScale,
                                                      IGraphicResourcesManager* manager)
{
    return std::make_unique<CSharedBitmapResource>(bitmap, mask, displayScale, 1.0, false, "k.png", manager);
}

TEST(SharedBitmapResourceTest, OnAUniformDeviceScaleItDrawsTheCachesDeviceBitmap)
{
    CRecordingManager manager;
    // A 3 × 2 file made at scale 2 shows 6 × 4.
    const auto resource = BitmapResource(MakeFilledBitmap(3, 2, 0xFF0000FF).release(), false, 2.0, &manager);
    EXPECT_EQ(resource->GetSize(), Core::C2DSize(6, 4));

    // Device scale 2: the cache is asked for the file at 4 (12 × 8 pixels).
    manager.answer = MakeFilledBitmap(12, 8, 0xFF00FF00);
    Target target(12, 8, 2, 2);
    resource->Draw(*target.surface);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0].key, "k.png");
    EXPECT_FALSE(manager.requests[0].mask);
    EXPECT_EQ(manager.requests[0].scale, 4.0);
    // The cache's bitmap is green and the resource's own is blue, so the colour tells which was
    // drawn. The two opposite corners show that it fills all 12 × 8 pixels without a blended edge.
    EXPECT_EQ(target.Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(target.Pixel(11, 7), 0xFF00FF00u);

    // Kept while the device scale stays.
    resource->Draw(*target.surface);
    EXPECT_EQ(manager.requests.size(), 1u);
}

TEST(SharedBitmapResourceTest, UnequalDeviceScalesOrNoDeviceBitmapDrawTheCachedOneThroughTheTransform)
{
    CRecordingManager manager;
    const auto resource = BitmapResource(MakeFilledBitmap(3, 2, 0xFF0000FF).release(), false, 2.0, &manager);
    // The 6 × 4 display size becomes 12 × 4 here. With 2 across and 1 down no single factor fits,
    // so the cache is not asked at all.
    Target stretched(12, 4, 2, 1);
    resource->Draw(*stretched.surface);
    EXPECT_TRUE(manager.requests.empty());
    // Inner pixels (the edges blend with the transparent outside).
    EXPECT_EQ(stretched.Pixel(5, 1), 0xFF0000FFu);
    EXPECT_EQ(stretched.Pixel(6, 2), 0xFF0000FFu);

    // The cache has nothing at that factor: the cached bitmap is scaled.
    Target uniform(12, 8, 2, 2);
    resource->Draw(*uniform.surface);
    // The cache was asked, but with no answer set it gave null, and drawing falls back on the
    // resource's own blue bitmap.
    EXPECT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(uniform.Pixel(5, 3), 0xFF0000FFu);
    // Outside the display size nothing is drawn.
    Target larger(8, 6, 1, 1);
    resource->Draw(*larger.surface);
    EXPECT_EQ(larger.Pixel(3, 2), 0xFF0000FFu);
    // At scale 1 the image covers x 0 to 5 and y 0 to 3, so (6, 4) is just past its corner and
    // stays clear.
    EXPECT_EQ(larger.Pixel(6, 4), 0u);
}

TEST(SharedBitmapResourceTest, OpacityIsAppliedWhenDrawing)
{
    const auto resource = BitmapResource(MakeFilledBitmap(2, 2, 0xFFFFFFFF).release(), false, 1.0, nullptr);
    EXPECT_TRUE(resource->SetOpacity(0.5));
    Target target(2, 2, 1, 1);
    resource->Draw(*target.surface);
    // Half of 255 is 127.5, so either neighbouring value is accepted.
    EXPECT_NEAR(int(target.Pixel(1, 1) >> 24), 128, 1);
}

TEST(SharedBitmapResourceTest, BrightPixelsHitAndPointsOutsideMiss)
{
    // White, (128, 128, 128) ≈ 0.502, (40, 40, 40) ≈ 0.157, transparent.
    const auto resource =
        BitmapResource(MakeBitmap(4, {0xFFFFFFFF, 0xFF808080, 0xFF282828, 0x00000000}).release(), true, 1.0, nullptr);
    // The image is 4 × 1, so x = 4 and y = 1 are the first coordinates past it. These and the
    // negative ones have to miss instead of reading beyond the pixels.
    const struct
    {
        Core::C2DPoint point;
        bool hit;
    } cases[] = {
        {{0, 0}, true}, {{1, 0}, true}, {{2, 0}, false}, {{3, 0}, false},
        {{0, 1}, false}, // y = height
        {{4, 0}, false}, {{-1, 0}, false}, {{0, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resource->HitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;

    // At display scale 2 points are divided by 2 and rounded half away from 0.
    const auto doubled =
        BitmapResource(MakeBitmap(4, {0xFFFFFFFF, 0xFF808080, 0xFF282828, 0x00000000}).release(), true, 2.0, nullptr);
    EXPECT_TRUE(doubled->HitTest({2, 0}));  // 1
    EXPECT_FALSE(doubled->HitTest({3, 0})); // 1.5 → 2
    // The display size is 8 × 2, so this point lies within it and misses just because it rounds to
    // column 4, one past the last.
    EXPECT_FALSE(doubled->HitTest({7, 0})); // 3.5 → 4: outside
}

TEST(SharedBitmapResourceTest, WithoutAManagerTheDeviceBitmapIsAResample)
{
    const auto resource = BitmapResource(MakeFilledBitmap(3, 2, 0xFF0000FF).release(), false, 2.0, nullptr);
    // The caller owns the bitmap that CreateDeviceBitmap returns.
    const std::unique_ptr<ISharedBitmap> device(resource->CreateDeviceBitmap(1.5));
    ASSERT_TRUE(device);
    // The factor applies to the display size: 6 × 4 times 1.5 is 9 × 6.
    EXPECT_EQ(device->GetSize(), Core::C2DSize(9, 6));
    EXPECT_NE(resource->GetNativeImage(), nullptr);
}

TEST(SharedBitmapResourceTest, RoundingKeepsTheLargerSideExact)
{
    // 3 × 1 at display scale 1.5 shows 5 × 2 (4.5 → 5, 1.5 → 2); at zoom 1 the
    // factor 1.5 would give 5 × 2 too, but at zoom 3 the target is 15 × 6
    // while 4.5 × (3, 1) rounds to 14 × 5: the wider side is fitted.
    CRecordingManager manager;
    const auto resource = BitmapResource(MakeFilledBitmap(3, 1, 0xFFFFFFFF).release(), false, 1.5, &manager);
    EXPECT_EQ(resource->GetSize(), Core::C2DSize(5, 2));
    // What comes back is the caller's to delete; this test looks at the request alone.
    delete resource->CreateDeviceBitmap(3);
    ASSERT_EQ(manager.requests.size(), 1u);
    // The target width of 15 over the file's 3 pixels gives 5, where the plain product 1.5 × 3
    // would be 4.5.
    EXPECT_EQ(manager.requests[0].scale, 5.0);
}

// Returns an image the caller owns; the tests pass it straight to a CSVGImageItem. The size
// argument is spliced into the root tag as attributes.
IConstSVGImage* SVG(const char* size, const char* content)
{
    const std::string text =
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + ">" + content + "</svg>";
    return CreateSVGImageFromText(text.c_str(), 0);
}

TEST(SharedSVGResourceTest, DrawsOpaqueOnlyAndTellsTransparencyFromItsRendering)
{
    // White all over, then black on the left half, so every pixel is opaque while brightness
    // differs from side to side. The item is handed to the resource and not deleted here.
    auto* opaque = new CSVGImageItem(SVG("width=\"10\" height=\"6\"",
                                         "<rect width=\"10\" height=\"6\" fill=\"#fff\"/>"
                                         "<rect width=\"5\" height=\"6\" fill=\"#000\"/>"));
    CSharedSVGResource resource(opaque, nullptr, "a.svg", 2.0);
    EXPECT_EQ(resource.GetSize(), Core::C2DSize(20, 12));
    EXPECT_FALSE(resource.SetOpacity(0.5));
    EXPECT_EQ(resource.GetNativeImage(), &opaque->GetValue());

    // Points are in display size, which is twice the document's: x = 15 is 7.5 in the document, in
    // the white half, and x = 2 is 1, in the black one.
    EXPECT_TRUE(resource.HitTest({15, 5}));  // white
    EXPECT_FALSE(resource.HitTest({2, 5}));  // black
    EXPECT_FALSE(resource.HitTest({0, 12})); // y = height
    EXPECT_FALSE(resource.HasTransparency());

    auto* round = new CSVGImageItem(SVG("width=\"10\" height=\"10\"", "<circle cx=\"5\" cy=\"5\" r=\"4\"/>"));
    CSharedSVGResource circle(round, nullptr, "b.svg", 1.0);
    // A circle of radius 4 leaves the corners of the 10 × 10 image clear.
    EXPECT_TRUE(circle.HasTransparency());
}

TEST(SharedSVGResourceTest, DrawsAtItsDisplaySizeAndLeavesTheTransformAsItWas)
{
    auto* item = new CSVGImageItem(SVG("width=\"10\" height=\"5\"", "<rect width=\"10\" height=\"5\" fill=\"#f00\"/>"));
    CSharedSVGResource resource(item, nullptr, "a.svg", 2.0);
    // Larger than the 20 × 10 display size, so the pixels just past the image can be checked too.
    Target target(24, 12, 1, 1);
    resource.Draw(*target.surface);
    EXPECT_EQ(target.Pixel(19, 9), 0xFFFF0000u);
    EXPECT_EQ(target.Pixel(20, 10), 0u);
    // A second draw lands on the same pixels: the scale did not stay.
    target.surface->GetTransform().Translate(1, 1);
    resource.Draw(*target.surface);
    EXPECT_EQ(target.Pixel(20, 10), 0xFFFF0000u);
    // Had the scale of 2 stayed on the transform, the second drawing would be 40 × 20 and would
    // cover this pixel.
    EXPECT_EQ(target.Pixel(21, 11), 0u);
}

TEST(SharedSVGResourceTest, DeviceBitmapsComeFromTheCacheOrAreRendered)
{
    CRecordingManager manager;
    auto* item = new CSVGImageItem(SVG("width=\"10\" height=\"5\"", "<rect width=\"10\" height=\"5\"/>"));
    CSharedSVGResource resource(item, &manager, "a.svg", 2.0);
    const std::unique_ptr<ISharedBitmap> rendered(resource.CreateDeviceBitmap(1.5));
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0].key, "a.svg");
    EXPECT_FALSE(manager.requests[0].mask);
    // Display scale 2 times the 1.5 asked for.
    EXPECT_EQ(manager.requests[0].scale, 3.0);
    ASSERT_TRUE(rendered);
    // The cache had no answer, so the document itself is rendered: 10 × 5 at 3 gives 30 × 15.
    EXPECT_EQ(rendered->GetSize(), Core::C2DSize(30, 15));

    manager.answer = MakeFilledBitmap(1, 1, 0xFFFFFFFF);
    const std::unique_ptr<ISharedBitmap> cached(resource.CreateDeviceBitmap(1.5));
    // Equal native bitmaps show that the cache's clone is passed on as it is and nothing is
    // rendered.
    EXPECT_EQ(cached->GetNativeBitmap(), manager.answer->GetNativeBitmap());
}

TEST(EmptyResourceTest, StandsForNoImage)
{
    CEmptyResource empty;
    EXPECT_TRUE(empty.HasTransparency());
    EXPECT_EQ(empty.GetSize(), Core::C2DSize(0, 0));
    EXPECT_FALSE(empty.HitTest({0, 0}));
    // Opacity is accepted, unlike by the SVG resource, since there is nothing to draw.
    EXPECT_TRUE(empty.SetOpacity(0.5));
    EXPECT_EQ(empty.CreateDeviceBitmap(2), nullptr);
    EXPECT_EQ(empty.GetNativeImage(), nullptr);
    Target target(2, 2, 1, 1);
    // Drawing is allowed and leaves the target clear.
    empty.Draw(*target.surface);
    EXPECT_EQ(target.Pixel(0, 0), 0u);
}

} // namespace
} // namespace Orrin::Graphics
