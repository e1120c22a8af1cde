/*
 * Exercises the cache that turns an image path and a scale into shared bitmaps, masks and drawable
 * resources. A request looks for an entry, reads or derives the bitmap if there is none, and
 * returns a new handle that the caller owns and deletes. Entries hold a reference too, so use
 * counts and entry counts reveal what was shared, what was read and what a release freed. The
 * later tests put a proxy with its own entries in front of the cache, and then use the cache from
 * several threads at once.
 */
#include "graphics/graphic_resources_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/graphic_resources_manager_proxy.h"
#include "graphics/shared_image_resource.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

using Bitmap = std::unique_ptr<ISharedBitmap>;
using Testing::CopyFixture;
using Testing::LevelsOf;
using Testing::WordsOf;

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and an
// empty cache and can state absolute entry counts. The cache is declared after the folder and is
// therefore destroyed before the folder is removed.
class GraphicResourcesManagerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(m_folder.IsValid()); }

    // Copies an image fixture into the test's folder.
    std::string Copy(const char* fixture, const char* name)
    {
        return CopyFixture(m_folder, std::string("graphics/images/") + fixture, name);
    }
    // Only builds the name and creates no file, which lets tests ask for files that are missing.
    std::string Path(const char* name) const { return m_folder / name; }

    Orrin::Testing::CScopedTempDirectory m_folder;
    CGraphicResourcesManager m_cache;
};

TEST_F(GraphicResourcesManagerTest, RequestsShareOneBitmapByReference)
{
    const std::string path = Copy("grey_alpha.png", "a.png");
    bool transparent = false;
    const Bitmap first(m_cache.GetImageBitmap(path.c_str(), &transparent, 1.0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(transparent);
    // Cleared so that the second request has to set the flag itself. No new decoding takes place
    // then, so the entry must have kept the flag along with the bitmap.
    transparent = false;
    const Bitmap second(m_cache.GetImageBitmap(path.c_str(), &transparent, 1.0));
    ASSERT_TRUE(second);
    EXPECT_TRUE(transparent); // from the entry
    EXPECT_EQ(second->GetNativeBitmap(), first->GetNativeBitmap());
    EXPECT_EQ(first->GetUseCount(), 3); // the entry and two callers
    EXPECT_EQ(m_cache.GetImageEntryCount(), 1u);
    // The image is 2 pixels wide and 1 high at 4 bytes a pixel, 8 bytes in all. The bytes are
    // counted once for the entry, however many handles are out.
    EXPECT_EQ(m_cache.GetCachedBytes(), 2 * 1 * 4);
}

TEST_F(GraphicResourcesManagerTest, OtherScalesOfABitmapFileAreResampledFromTheCachedFile)
{
    const std::string path = Copy("interlaced.png", "a.png");
    const Bitmap twice(m_cache.GetImageBitmap(path.c_str(), nullptr, 2.0));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->GetSize(), Core::C2DSize(10, 10));
    // One request made two entries: the file as read at 1.0, 5 × 5 pixels, and the 10 × 10 copy
    // resampled from it.
    EXPECT_EQ(m_cache.GetImageEntryCount(), 2u);

    const Bitmap natural(m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0));
    ASSERT_TRUE(natural);
    // The two references are the entry's and this handle's. The copy at 2.0 has pixels of its own
    // and holds none on its source.
    EXPECT_EQ(natural->GetUseCount(), 2); // cached when the 2.0 copy was made
    const Bitmap resampled(CreateScaledBitmap(*natural, 2.0));
    EXPECT_EQ(WordsOf(*twice), WordsOf(*resampled));
}

TEST_F(GraphicResourcesManagerTest, AFileThatGaveNothingIsNotReadAgainUntilAFullRelease)
{
    const std::string path = Path("late.png");
    // The failed request leaves an entry without a bitmap. It answers the next requests too, so a
    // file that appears later stays unseen while the entry exists.
    EXPECT_EQ(m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0), nullptr);
    Copy("rgb_opaque.png", "late.png");
    EXPECT_EQ(m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0), nullptr);
    // A partial release keeps what records a missing file.
    m_cache.ReleaseResources(false);
    EXPECT_EQ(m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0), nullptr);
    // A full release also drops the entries that recorded a failure, so the next request goes to
    // the disk and finds the file.
    m_cache.ReleaseResources(true);
    EXPECT_EQ(m_cache.GetImageEntryCount(), 0u);
    const Bitmap found(m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0));
    EXPECT_TRUE(found);
}

TEST_F(GraphicResourcesManagerTest, EmptyPathsAndScalesThatAreNotANumberGiveNullAndNoEntry)
{
    const std::string path = Copy("rgb_opaque.png", "a.png");
    // Starts as true to show that the flag is written even when no bitmap is returned.
    bool transparent = true;
    EXPECT_EQ(m_cache.GetImageBitmap("", &transparent, 1.0), nullptr);
    EXPECT_FALSE(transparent);
    EXPECT_EQ(m_cache.GetImageBitmap(nullptr, nullptr, 1.0), nullptr);
    // NaN does not equal even itself, so an entry stored under such a scale could not be found
    // again. The request is refused before an entry is made.
    EXPECT_EQ(m_cache.GetImageBitmap(path.c_str(), nullptr, std::nan("")), nullptr);
    EXPECT_EQ(m_cache.GetMaskBitmap("", 1.0), nullptr);
    EXPECT_EQ(m_cache.GetAlphaMaskBitmap(nullptr, 1.0), nullptr);
    EXPECT_EQ(m_cache.GetCachedBitmap("", false, 1.0), nullptr);
    EXPECT_EQ(m_cache.CreateImageResource("", 1.0), nullptr);
    EXPECT_EQ(m_cache.GetImageEntryCount() + m_cache.GetMaskEntryCount(), 0u);
}

TEST_F(GraphicResourcesManagerTest, MasksAreGreyRenderingsOrAlphaChannels)
{
    const std::string opaque = Copy("rgb_opaque.png", "opaque.png");
    const std::string translucent = Copy("grey_alpha.png", "grey_alpha.png");

    // Red and blue as grey levels: (r + 2g + b) / 4, rounded by the painter.
    const Bitmap grey(m_cache.GetMaskBitmap(opaque.c_str(), 1.0));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetBitsPerPixel(), 8);
    const std::vector<uint8_t> levels = LevelsOf(*grey);
    ASSERT_EQ(levels.size(), 2u);
    // Pure red gives (255 + 0 + 0) / 4 = 63.75, and pure blue gives the same. The tolerance of 1
    // leaves room for the rounding.
    EXPECT_NEAR(levels[0], 64, 1);
    EXPECT_NEAR(levels[1], 64, 1);

    // An opaque image has no alpha mask, and that is remembered.
    EXPECT_EQ(m_cache.GetAlphaMaskBitmap(opaque.c_str(), 1.0), nullptr);
    // One entry is the grey mask, the other records that the opaque file has no alpha mask.
    EXPECT_EQ(m_cache.GetMaskEntryCount(), 2u);

    const Bitmap alpha(m_cache.GetAlphaMaskBitmap(translucent.c_str(), 1.0));
    ASSERT_TRUE(alpha);
    // The levels are the alpha values of the two pixels, whatever their brightness: fully opaque,
    // then 51.
    EXPECT_EQ(LevelsOf(*alpha), (std::vector<uint8_t>{255, 51}));
    // Kept apart from the grey mask of the same file.
    const Bitmap greyOfTranslucent(m_cache.GetMaskBitmap(translucent.c_str(), 1.0));
    EXPECT_NE(greyOfTranslucent->GetNativeBitmap(), alpha->GetNativeBitmap());
}

TEST_F(GraphicResourcesManagerTest, AMissingMaskGivesThePlainImageAndIsTriedAgain)
{
    const std::string image = Copy("rgb_opaque.png", "image.png");
    const std::string mask = Path("mask.png");
    bool transparent = true;
    // The mask file does not exist yet, so the image comes back unmasked and the flag, set to true
    // above, is cleared.
    const Bitmap plain(m_cache.GetMaskedImageBitmap(image.c_str(), mask.c_str(), &transparent, 1.0));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(transparent);
    EXPECT_EQ(WordsOf(*plain), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
    const size_t entries = m_cache.GetImageEntryCount();

    // The mask's pixels are white and black (a 2 × 1 grey file with alpha:
    // 200 opaque and 100 at alpha 51 read as 0x33141414, brightness 20).
    Copy("grey_alpha.png", "mask.png");
    // A missing mask is looked for again at each request, unlike a missing image, so the file
    // copied a moment ago is found without any release.
    const Bitmap masked(m_cache.GetMaskedImageBitmap(image.c_str(), mask.c_str(), &transparent, 1.0));
    ASSERT_TRUE(masked);
    EXPECT_TRUE(transparent);
    // The brightness of the mask becomes the alpha, and the colours are stored multiplied by it.
    // At brightness 200 (0xC8) opaque red becomes alpha 0xC8 with red 0xC8. The second mask pixel
    // has 100 * 51 / 255 = 20 (0x14), so blue becomes 0x14000014.
    EXPECT_EQ(WordsOf(*masked), (std::vector<uint32_t>{0xC8C80000, 0x14000014}));
    EXPECT_EQ(m_cache.GetImageEntryCount(), entries + 2); // the mask file and the combination

    // An empty mask path is the plain image.
    const Bitmap same(m_cache.GetMaskedImageBitmap(image.c_str(), "", nullptr, 1.0));
    EXPECT_EQ(same->GetNativeBitmap(), plain->GetNativeBitmap());
}

TEST_F(GraphicResourcesManagerTest, TheBudgetFreesIdleBitmapsAndKeepsHeldOnesAndEmptyEntries)
{
    const std::string a = Copy("rgb_opaque.png", "a.png");
    const std::string b = Copy("interlaced.png", "b.png");
    // Deleting the returned handle at once leaves the bitmap referenced by its entry alone, which
    // makes it idle and free to be released.
    delete m_cache.GetImageBitmap(a.c_str(), nullptr, 1.0);
    delete m_cache.GetMaskBitmap(a.c_str(), 1.0);
    const Bitmap held(m_cache.GetImageBitmap(b.c_str(), nullptr, 1.0));
    EXPECT_EQ(m_cache.GetImageBitmap(Path("missing.png").c_str(), nullptr, 1.0), nullptr);
    const int64_t total = m_cache.GetCachedBytes();
    // The sum is 8 bytes for the first image, 2 for its mask and 100 for the 5 × 5 image, 110
    // together. The entry of the missing file adds nothing.
    EXPECT_EQ(total, 2 * 4 + 2 + 25 * 4); // masks are 8 bits a pixel

    // With a budget of 111 bytes the 110 in use do not exceed it, so the call below releases
    // nothing.
    m_cache.SetMemoryBudget(total + 1);
    m_cache.ReleaseIfOverBudget();
    EXPECT_EQ(m_cache.GetImageEntryCount(), 3u);
    EXPECT_EQ(m_cache.GetMaskEntryCount(), 1u);

    m_cache.SetMemoryBudget(0);
    // With no budget left, the first image and its mask go, as nobody holds them. The held bitmap
    // must stay although the cache remains over budget at 100 bytes, and the empty entry stays
    // because dropping it would free nothing and cause another read.
    m_cache.ReleaseIfOverBudget();
    EXPECT_EQ(m_cache.GetMaskEntryCount(), 0u);
    EXPECT_EQ(m_cache.GetImageEntryCount(), 2u); // the held bitmap and the missing file
    EXPECT_EQ(m_cache.GetCachedBytes(), 25 * 4);
    EXPECT_EQ(held->GetUseCount(), 2);
}

TEST_F(GraphicResourcesManagerTest, CachedBitmapsAtOtherScalesAreDerivedWithoutReadingFiles)
{
    const std::string path = Copy("interlaced.png", "a.png");
    // Nothing cached at 1.0: null, and the file is not read.
    EXPECT_EQ(m_cache.GetCachedBitmap(path.c_str(), false, 1.5), nullptr);
    EXPECT_EQ(m_cache.GetCachedBitmap(path.c_str(), false, 1.0), nullptr);
    EXPECT_EQ(m_cache.GetImageEntryCount(), 0u);

    delete m_cache.GetImageBitmap(path.c_str(), nullptr, 1.0);
    const Bitmap scaled(m_cache.GetCachedBitmap(path.c_str(), false, 1.5));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->GetSize(), Core::C2DSize(8, 8)); // 7.5 → 8
    // The derived copy gets an entry beside the one at 1.0, which is why the next lookup returns
    // the very same bitmap.
    EXPECT_EQ(m_cache.GetImageEntryCount(), 2u);
    const Bitmap again(m_cache.GetCachedBitmap(path.c_str(), false, 1.5));
    EXPECT_EQ(again->GetNativeBitmap(), scaled->GetNativeBitmap());

    // Masks the same way, from the mask map.
    EXPECT_EQ(m_cache.GetCachedBitmap(path.c_str(), true, 2.0), nullptr);
    delete m_cache.GetMaskBitmap(path.c_str(), 1.0);
    const Bitmap mask(m_cache.GetCachedBitmap(path.c_str(), true, 2.0));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetBitsPerPixel(), 8);
    EXPECT_EQ(mask->GetSize(), Core::C2DSize(10, 10));
}

TEST_F(GraphicResourcesManagerTest, SVGDocumentsAreParsedOnceAndRasterisedAtEachScale)
{
    // 10.4 × 10.6 pixels.
    const std::string path = CopyFixture(m_folder, "graphics/svg/covered.svg", "a.svg");
    const std::unique_ptr<ISharedImageResource> resource(m_cache.CreateImageResource(path.c_str(), 2.0));
    ASSERT_TRUE(resource);
    EXPECT_EQ(m_cache.GetSVGEntryCount(), 1u);
    // The exact size is scaled first and rounded afterwards: 10.4 * 2 = 20.8 and 10.6 * 2 = 21.2
    // both give 21. Rounding first would have given 20 × 22.
    EXPECT_EQ(resource->GetSize(), Core::C2DSize(21, 21));
    // Rasterised at the scale (a resample of 10 × 11 would give 30 × 33),
    // with no cached 1.0 entry needed.
    const Bitmap sharp(m_cache.GetCachedBitmap(path.c_str(), false, 3.0));
    ASSERT_TRUE(sharp);
    // 10.4 * 3 = 31.2 gives 31 and 10.6 * 3 = 31.8 gives 32.
    EXPECT_EQ(sharp->GetSize(), Core::C2DSize(31, 32));
    // The one entry is the bitmap at 3.0, so creating the resource above cached the document but
    // no bitmap.
    EXPECT_EQ(m_cache.GetImageEntryCount(), 1u);
    EXPECT_EQ(m_cache.GetSVGEntryCount(), 1u);

    // A document that does not parse is not remembered.
    const std::string broken = CopyFixture(m_folder, "graphics/svg/malformed.svg", "b.svg");
    // Unlike an image file that could not be read, a broken document leaves no entry behind.
    EXPECT_EQ(m_cache.CreateImageResource(broken.c_str(), 1.0), nullptr);
    EXPECT_EQ(m_cache.GetSVGEntryCount(), 1u);
}

TEST_F(GraphicResourcesManagerTest, ResourcesShowTheFileAtTheRequestedScale)
{
    const std::string path = Copy("interlaced.png", "a.png");
    const std::unique_ptr<ISharedImageResource> image(m_cache.CreateImageResource(path.c_str(), 2.0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetSize(), Core::C2DSize(10, 10));
    EXPECT_FALSE(image->HasTransparency());

    // Drawn at device scale 2, the cache makes the file at 4 from its 1.0 copy.
    CDIBBitmap target(Core::C2DSize(20, 20), 32);
    const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    surface->GetTransform().Scale(2, 2);
    image->Draw(*surface);
    const Bitmap four(m_cache.GetCachedBitmap(path.c_str(), false, 4.0));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->GetSize(), Core::C2DSize(20, 20));
    // Equal pixels mean that the bitmap for scale 2 * 2 = 4 was drawn one to one. Stretching the
    // bitmap for 2.0 would have resampled it a second time.
    EXPECT_EQ(WordsOf(target), WordsOf(*four));

    const std::unique_ptr<ISharedImageResource> mask(m_cache.CreateMaskResource(path.c_str(), 1.0));
    ASSERT_TRUE(mask);
    EXPECT_FALSE(mask->HasTransparency());
    const std::unique_ptr<ISharedImageResource> masked(
        m_cache.CreateMaskedImageResource(path.c_str(), Copy("rgb_opaque.png", "m.png").c_str(), 1.0));
    ASSERT_TRUE(masked);
    // Image and mask file are both opaque, but a masked resource still reports transparency, since
    // the mask supplies the alpha.
    EXPECT_TRUE(masked->HasTransparency());
    EXPECT_EQ(m_cache.CreateImageResource(Path("missing.png").c_str(), 1.0), nullptr);
    EXPECT_EQ(m_cache.CreateAlphaMaskResource(path.c_str(), 1.0), nullptr); // opaque
}

TEST_F(GraphicResourcesManagerTest, AProxyKeepsItsOwnReferencesAndFreesWhatOnlyItHeld)
{
    const std::string a = Copy("rgb_opaque.png", "a.png");
    const std::string b = Copy("interlaced.png", "b.png");
    // This handle is taken from the process-wide cache directly, so the second image must outlive
    // the proxy.
    const Bitmap outside(m_cache.GetImageBitmap(b.c_str(), nullptr, 1.0));
    {
        // Declared first in the block and so destroyed last, after the handles below have let go
        // of their bitmaps. Only then can the proxy's release free everything that it alone kept.
        CGraphicResourcesManagerProxy proxy(&m_cache);
        const Bitmap first(proxy.GetImageBitmap(a.c_str(), nullptr, 1.0));
        ASSERT_TRUE(first);
        const Bitmap second(proxy.GetImageBitmap(a.c_str(), nullptr, 1.0));
        EXPECT_EQ(second->GetNativeBitmap(), first->GetNativeBitmap());
        // The three are the proxy's entry and the two callers. The entry in the process-wide cache
        // is not among them.
        EXPECT_EQ(first->GetUseCount(), 3);        // the proxy's handles
        EXPECT_EQ(m_cache.GetImageEntryCount(), 2u); // one process-wide read
        delete proxy.GetImageBitmap(b.c_str(), nullptr, 1.0);
        delete proxy.GetMaskBitmap(a.c_str(), 1.0);

        // Derived bitmaps come from the process-wide cache, not kept here.
        const Bitmap scaled(proxy.GetCachedBitmap(a.c_str(), false, 2.0));
        ASSERT_TRUE(scaled);
        // The proxy has entries for the two images it was asked for. The copy at 2.0 is the third
        // entry of the process-wide cache and does not appear here.
        EXPECT_EQ(proxy.GetImageEntryCount(), 2u);
        EXPECT_EQ(m_cache.GetImageEntryCount(), 3u);
    }
    // The proxy's release reached the process-wide cache in the same call:
    // only the bitmap held from outside remains.
    EXPECT_EQ(m_cache.GetImageEntryCount(), 1u);
    EXPECT_EQ(m_cache.GetMaskEntryCount(), 0u);
    // The entry and the outside handle are left, so the reference the proxy took on this image has
    // been returned.
    EXPECT_EQ(outside->GetUseCount(), 2);
}

TEST_F(GraphicResourcesManagerTest, AProxysBudgetReleaseAlsoReleasesTheProcessWideCache)
{
    const std::string a = Copy("rgb_opaque.png", "a.png");
    CGraphicResourcesManagerProxy proxy(&m_cache);
    // Only the proxy is given a budget. The process-wide cache is never told to release, so
    // whatever leaves it below does so through the proxy.
    proxy.SetMemoryBudget(0);
    Bitmap held(proxy.GetImageBitmap(a.c_str(), nullptr, 1.0));
    proxy.ReleaseIfOverBudget();
    // The caller still holds the bitmap, so the release has to keep it in both caches.
    EXPECT_EQ(m_cache.GetImageEntryCount(), 1u);
    held.reset();
    // With the handle gone, a single call empties the proxy and then the cache behind it. The
    // order matters, as the proxy's own reference would otherwise keep the bitmap in use there.
    proxy.ReleaseIfOverBudget();
    EXPECT_EQ(proxy.GetImageEntryCount(), 0u);
    EXPECT_EQ(m_cache.GetImageEntryCount(), 0u);
}

// Plug-in instances of one process share the cache from their own threads.
TEST(GraphicResourcesManagerThreadsTest, ConcurrentRequestsShareOneReadAndSurviveReleases)
{
    Orrin::Testing::CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = CopyFixture(folder, "graphics/images/grey_alpha.png", "a.png");
    CGraphicResourcesManager cache;
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;

    // Without releases every thread gets the one bitmap read first.
    std::vector<CGContextRef> natives(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                const Bitmap image(cache.GetImageBitmap(path.c_str(), nullptr, 1.0));
                // The address is kept after the handle is gone, but it is only compared and never
                // used to draw.
                natives[t * kRounds + i] = image ? image->GetNativeBitmap() : nullptr;
                delete cache.GetMaskBitmap(path.c_str(), 1.0);
                delete cache.GetCachedBitmap(path.c_str(), false, 2.0);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The threads have been joined, so they may be destroyed, and the vector is used again for the
    // second part.
    threads.clear();
    ASSERT_NE(natives[0], nullptr);
    for (CGContextRef native : natives)
        EXPECT_EQ(native, natives[0]);
    // These are the file at 1.0 and the copy at 2.0. Racing threads must not have added
    // duplicates, and the grey mask is counted separately.
    EXPECT_EQ(cache.GetImageEntryCount(), 2u);

    // Releasing everything idle while others request.
    cache.SetMemoryBudget(0);
    // Each thread counts in its own element, and the elements are read only after the joins.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Thread 0 does nothing but release, while the other three keep requesting.
                if (t == 0)
                {
                    cache.ReleaseIfOverBudget();
                    continue;
                }
                const Bitmap image(cache.GetImageBitmap(path.c_str(), nullptr, 2.0));
                const Bitmap mask(cache.GetAlphaMaskBitmap(path.c_str(), 1.0));
                // A 2 × 1 image at 2.0 has to be 4 × 2. The file has an alpha channel, so null
                // would mean that a release got between making a bitmap and handing it out.
                if (!image || image->GetSize() != Core::C2DSize(4, 2) || !mask)
                    ++failures[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

} // namespace
} // namespace Orrin::Graphics
