/*
 * Tests an indexed list of image elements, each with an image and an optional mask. Storing
 * resources at a valid index hands them to the catalogue, which deletes them when the element is
 * replaced or cut off by a smaller count. Probe resources record deletions and hit tests in a log
 * shared with the test, so ownership can be checked after the probes are gone. Queries for empty
 * slots and for indices outside the list give the same neutral answers.
 */
#include "graphics/image_catalog.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/graphic_resources_manager.h"
#include "graphics/shared_bitmap_resource.h"
#include "tests/graphics/image_test_support.h"
#include "tests/graphics/probe_image_resource.h"

namespace Orrin::Graphics {
namespace {

using Testing::CProbeResource;
using Testing::NativeImage;

TEST(ImageCatalogTest, ShrinkingDeletesTheElementsBeyondAndGrowingAddsEmptySlots)
{
    CImageCatalog catalog(5);
    auto log = std::make_shared<CProbeResource::SLog>();
    for (int i = 0; i < 5; ++i)
        catalog.SetImage(i, new CProbeResource(Core::C2DSize(4, 4), NativeImage(i), log), nullptr);

    catalog.SetImagesCount(2);
    EXPECT_EQ(log->deletions, 3);
    EXPECT_EQ(catalog.GetImagesCount(), 2);
    // Growing again does not bring the old elements back. Slots 2 to 4 are new and empty, and no
    // further deletion happens.
    catalog.SetImagesCount(5);
    EXPECT_EQ(log->deletions, 3);
    for (int i = 2; i < 5; ++i)
    {
        EXPECT_EQ(catalog.GetElement(i), nullptr);
        // Empty slots answer neutrally.
        EXPECT_EQ(catalog.GetImageSize(i), Core::C2DSize());
        EXPECT_TRUE(catalog.IsImageTransparent(i));
        EXPECT_TRUE(catalog.SetImageOpacity(i, 0.5));
        EXPECT_FALSE(catalog.HitTestImage(i, Core::C2DPoint(0, 0), Core::C2DPoint(0, 0)));
    }
    EXPECT_EQ(catalog.GetImageSize(1), Core::C2DSize(4, 4));

    // Replacing an element deletes the old one with its resources.
    catalog.SetImage(1, nullptr, nullptr);
    // Three deletions came from shrinking, and the replaced image is the fourth.
    EXPECT_EQ(log->deletions, 4);
    EXPECT_TRUE(catalog.IsImageTransparent(1));
    EXPECT_EQ(catalog.GetImage(1), nullptr);
}

TEST(ImageCatalogTest, IndicesOutsideTheListTouchNothingAndLeaveTheResourcesToTheCaller)
{
    auto log = std::make_shared<CProbeResource::SLog>();
    // The smart pointers stay the owners throughout. If the catalogue took a resource for a
    // refused index, it would be deleted twice.
    auto image = std::make_unique<CProbeResource>(Core::C2DSize(4, 4), NativeImage(0), log);
    auto mask = std::make_unique<CProbeResource>(Core::C2DSize(4, 4), NativeImage(1), log);
    {
        CImageCatalog catalog(5);
        catalog.SetImage(7, image.get(), mask.get());
        catalog.SetImage(-1, image.get(), mask.get());
        // 5 is the first index past the end of a list of five.
        for (int index : {-1, 5, 7})
        {
            EXPECT_EQ(catalog.GetImageSize(index), Core::C2DSize());
            EXPECT_TRUE(catalog.IsImageTransparent(index));
            EXPECT_TRUE(catalog.SetImageOpacity(index, 0.5));
            // Even an index compared with itself is not the same image when there is no element
            // behind it.
            EXPECT_FALSE(catalog.IsSameImage(index, index));
        }
    }
    // Checked after the catalogue is destroyed, so a deletion in its destructor would be counted
    // too.
    EXPECT_EQ(log->deletions, 0);
}

TEST(ImageCatalogTest, AnElementWithoutMaskHitsInsideItsImageOnly)
{
    CImageCatalog catalog(2);
    catalog.SetImage(0, new CProbeResource(Core::C2DSize(20, 10), NativeImage(0)), nullptr);
    const Core::C2DPoint origin(0, 0);
    // The image covers x from 0 to 19 and y from 0 to 9. Its right and bottom edges, 20 and 10,
    // are already outside.
    EXPECT_TRUE(catalog.HitTestImage(0, Core::C2DPoint(19, 9), origin));
    EXPECT_TRUE(catalog.HitTestImage(0, Core::C2DPoint(0, 0), origin));
    EXPECT_FALSE(catalog.HitTestImage(0, Core::C2DPoint(20, 0), origin));
    EXPECT_FALSE(catalog.HitTestImage(0, Core::C2DPoint(0, 10), origin));
    EXPECT_FALSE(catalog.HitTestImage(0, Core::C2DPoint(-1, 0), origin));
    // The origin moves the image.
    EXPECT_TRUE(catalog.HitTestImage(0, Core::C2DPoint(24, 12), Core::C2DPoint(5, 3)));
    EXPECT_FALSE(catalog.HitTestImage(0, Core::C2DPoint(4, 12), Core::C2DPoint(5, 3)));

    // A mask decides alone, at the point relative to the origin.
    auto maskLog = std::make_shared<CProbeResource::SLog>();
    auto* mask = new CProbeResource(Core::C2DSize(4, 4), NativeImage(1), maskLog);
    // The point tested below lies inside the 20 × 10 image, so a negative answer can only come
    // from the mask.
    mask->hitAnswer = false;
    catalog.SetImage(1, new CProbeResource(Core::C2DSize(20, 10), NativeImage(0)), mask);
    EXPECT_FALSE(catalog.HitTestImage(1, Core::C2DPoint(7, 8), Core::C2DPoint(2, 3)));
    ASSERT_EQ(maskLog->hits.size(), 1u);
    // (7 - 2, 8 - 3) = (5, 5). The mask is asked although the point lies beyond its own 4 × 4
    // size, so there is no bounds check beforehand.
    EXPECT_EQ(maskLog->hits[0], Core::C2DPoint(5, 5));
}

TEST(ImageCatalogTest, ImagesOfOneCachedFileAndScaleAreTheSameImage)
{
    // Declared before the catalogue so that it outlives the resources the catalogue deletes.
    CGraphicResourcesManager manager;
    const std::string path = Testing::ImageFixture("rgb_opaque.png");
    CImageCatalog catalog(4);
    catalog.SetImage(0, manager.CreateImageResource(path.c_str(), 1.0), nullptr);
    catalog.SetImage(1, manager.CreateImageResource(path.c_str(), 1.0), nullptr);
    const std::string other = Testing::ImageFixture("rgba_half_red.png");
    catalog.SetImage(2, manager.CreateImageResource(other.c_str(), 1.0), nullptr);
    // Without this check a failed load would leave empty slots, and the comparisons below would
    // fail for a misleading reason.
    ASSERT_NE(catalog.GetImage(0), nullptr);
    // The two resources are separate objects, so the comparison has to go by what they show and
    // not by their addresses.
    EXPECT_TRUE(catalog.IsSameImage(0, 1));
    EXPECT_FALSE(catalog.IsSameImage(0, 2));
    // An empty slot is never the same image.
    EXPECT_FALSE(catalog.IsSameImage(0, 3));
    EXPECT_FALSE(catalog.IsImageTransparent(0));
}

TEST(ImageCatalogTest, DrawingAPartShowsTheSourceRectangleAtTheDestination)
{
    // Four columns of 2 pixels: red, green, blue, white.
    std::vector<uint32_t> words;
    for (int y = 0; y < 2; ++y)
        for (uint32_t word : {0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu})
            words.push_back(word);
    auto bitmap = Testing::MakeBitmap(8, words);
    CImageCatalog catalog(1);
    catalog.SetImage(0, new CSharedBitmapResource(bitmap.release(), false, 1.0, 1.0, false, "k.png", nullptr),
                     nullptr);

    CDIBBitmap target(Core::C2DSize(6, 2), 32);
    // Pixels the drawing does not reach must read as 0 in the comparison below.
    target.Clear();
    std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    // The green and blue columns land at x = 1.
    catalog.DrawImage(0, *surface, Core::C2DRectangle(2, 0, 4, 2), Core::C2DPoint(1, 0));
    // The surface is destroyed before the pixels are read, so the drawing is finished by then.
    surface.reset();
    const std::vector<uint32_t> pixels = Testing::WordsOf(target);
    const std::vector<uint32_t> row(pixels.begin(), pixels.begin() + 6);
    // The four pixels fill x = 1 to 4. The zeros at both ends show that neither the red nor the
    // white column spilled over.
    EXPECT_EQ(row, (std::vector<uint32_t>{0, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0}));
}

} // namespace
} // namespace Orrin::Graphics
