/*
 * Compares 32-bit pixels channel by channel with a reference PNG, or writes that PNG when asked
 * to. The surface overload checks the format, makes RGB24 pixels opaque and hands plain rows to
 * the pixel overload, which does the rest: it copies the rows into a cairo surface, settles the
 * rewrite case, loads the reference, checks the size and then walks the pixels. Images for
 * inspection are written only on the paths that fail after the reference was looked for. The
 * environment is read again on every call, so a test can change it between comparisons.
 */
#include "tests/support/reference_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orrin::Testing {

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// cairo reports a failed creation by a surface in an error state, not by null, so callers check
// the status and the deleter still applies.
SurfacePtr Owned(cairo_surface_t* surface)
{
    return SurfacePtr(surface, cairo_surface_destroy);
}

bool RewriteRequested()
{
    const char* value = std::getenv("ORRIN_REWRITE_REFERENCES");
    return value && *value && std::strcmp(value, "0") != 0;
}

std::filesystem::path OutputFolder()
{
    const char* value = std::getenv("ORRIN_IMAGE_OUTPUT");
    return value && *value ? std::filesystem::path(value) : std::filesystem::current_path() / "image_differences";
}

// The word is copied out bytewise, so data needs no alignment. With opaque set the top byte is
// forced: 0x00102030 is read as 0xFF102030.
uint32_t PixelAt(const uint8_t* data, int stride, int x, int y, bool opaque)
{
    uint32_t word;
    std::memcpy(&word, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    return opaque ? word | 0xFF000000u : word;
}

// The largest difference of the four channels, not their sum: 0xFF102030 against 0xFF132130 is 3
// off in red and 1 in green, which gives 3.
int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Both sides become int before the subtraction; unsigned values would wrap when b's
        // channel is the larger one.
        const int difference = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        largest = std::max(largest, std::abs(difference));
    }
    return largest;
}

// A folder that could not be made needs no check of its own: the write into it then fails and
// gives false.
bool WritePNG(cairo_surface_t* surface, const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace

std::string FixturePath(const std::string& relative)
{
    // An empty variable counts as unset, and the folder compiled in as ORRIN_SOURCE_FIXTURES is
    // used.
    const char* folder = std::getenv("ORRIN_FIXTURES");
    return std::string(folder && *folder ? folder : ORRIN_SOURCE_FIXTURES) + "/" + relative;
}

::testing::AssertionResult MatchesReferenceImage(const std::string& reference, const void* pixels, int width,
                                                 int height, int bytesPerRow, int tolerance)
{
    // A row may be longer than its pixels but not shorter: 3 pixels need at least 12 bytes, or the
    // row copy would read past the row.
    if (!pixels || width <= 0 || height <= 0 || bytesPerRow < 4 * width)
        return ::testing::AssertionFailure() << "no pixels to compare with " << reference;
    // A copy in a surface of our own: the caller's rows need not have cairo's stride.
    SurfacePtr actual = Owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(actual.get()) != CAIRO_STATUS_SUCCESS)
        return ::testing::AssertionFailure() << "cannot make a surface to compare with " << reference;
    // cairo wants a flush before its pixels are touched directly and a mark_dirty after they were
    // changed, so that it does not go on using older content.
    cairo_surface_flush(actual.get());
    uint8_t* copy = cairo_image_surface_get_data(actual.get());
    const int stride = cairo_image_surface_get_stride(actual.get());
    for (int y = 0; y < height; ++y)
        std::memcpy(copy + static_cast<size_t>(y) * stride,
                    static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * bytesPerRow,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(actual.get());

    // Settled before the reference is opened, so a missing reference or one of another size can be
    // replaced.
    const std::filesystem::path referencePath = FixturePath(reference);
    if (RewriteRequested())
    {
        if (!WritePNG(actual.get(), referencePath))
            return ::testing::AssertionFailure() << "cannot rewrite " << referencePath;
        return ::testing::AssertionSuccess() << "rewrote " << referencePath;
    }

    // Flattened so that one folder holds all the output: images/square.png gives
    // images_square.png.actual.png.
    std::string flat = reference;
    std::replace(flat.begin(), flat.end(), '/', '_');
    const std::filesystem::path actualPath = OutputFolder() / (flat + ".actual.png");
    const std::filesystem::path diffPath = OutputFolder() / (flat + ".diff.png");

    SurfacePtr expected = Owned(cairo_image_surface_create_from_png(referencePath.c_str()));
    if (cairo_surface_status(expected.get()) != CAIRO_STATUS_SUCCESS)
    {
        WritePNG(actual.get(), actualPath);
        return ::testing::AssertionFailure() << "cannot read the reference " << referencePath
                                             << " (set ORRIN_REWRITE_REFERENCES=1 to write it); actual image: "
                                             << actualPath;
    }
    // The sizes must agree before the loop below, which uses the actual width and height to index
    // the expected pixels as well.
    const int expectedWidth = cairo_image_surface_get_width(expected.get());
    const int expectedHeight = cairo_image_surface_get_height(expected.get());
    if (expectedWidth != width || expectedHeight != height)
    {
        WritePNG(actual.get(), actualPath);
        return ::testing::AssertionFailure() << "size " << width << "x" << height << " differs from "
                                             << expectedWidth << "x" << expectedHeight << " of " << referencePath
                                             << "; actual image: " << actualPath;
    }

    // cairo loads a PNG without alpha as RGB24, whose top byte means nothing, so such a reference
    // is read as opaque.
    const bool expectedOpaque = cairo_image_surface_get_format(expected.get()) == CAIRO_FORMAT_RGB24;
    const uint8_t* expectedData = cairo_image_surface_get_data(expected.get());
    const int expectedStride = cairo_image_surface_get_stride(expected.get());
    SurfacePtr diff = Owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_flush(diff.get());
    // Null when the surface could not be made; the loop then still counts the differences but
    // draws none.
    uint8_t* diffData = cairo_image_surface_get_data(diff.get());
    const int diffStride = cairo_image_surface_get_stride(diff.get());
    long failing = 0;
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int difference = ChannelDifference(PixelAt(copy, stride, x, y, false),
                                                     PixelAt(expectedData, expectedStride, x, y, expectedOpaque));
            largest = std::max(largest, difference);
            // The comparison adds 0 or 1. With tolerance 2, a difference of 2 is marked dark
            // yellow and not counted, while 3 is marked red and counted.
            failing += difference > tolerance;
            const uint32_t mark = difference > tolerance ? 0xFFFF0000u : difference > 0 ? 0xFF808000u : 0xFF000000u;
            if (diffData)
                std::memcpy(diffData + static_cast<size_t>(y) * diffStride + static_cast<size_t>(x) * 4, &mark, 4);
        }
    cairo_surface_mark_dirty(diff.get());
    // Differences within the tolerance end here too, so a passing comparison leaves no files
    // behind.
    if (failing == 0)
        return ::testing::AssertionSuccess();
    WritePNG(actual.get(), actualPath);
    WritePNG(diff.get(), diffPath);
    return ::testing::AssertionFailure() << failing << " pixels differ from " << referencePath << " by more than "
                                         << tolerance << " (largest difference " << largest
                                         << "); actual image: " << actualPath << ", differences: " << diffPath;
}

::testing::AssertionResult MatchesReferenceImage(const std::string& reference, cairo_surface_t* surface,
                                                 int tolerance)
{
    // The getters below work on image surfaces only, so other kinds are turned away first.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return ::testing::AssertionFailure() << "no image surface to compare with " << reference;
    // Drawing still pending in cairo has to reach memory before the data is read.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return ::testing::AssertionFailure() << "only 32-bit surfaces compare with " << reference;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    if (format == CAIRO_FORMAT_ARGB32)
        return MatchesReferenceImage(reference, data, width, height, stride, tolerance);
    // RGB24 leaves the top byte undefined: compare it as opaque.
    std::vector<uint32_t> opaque(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            opaque[static_cast<size_t>(y) * width + x] = PixelAt(data, stride, x, y, true);
    // The copy has no padding, so its rows are exactly width * 4 bytes apart, whatever the
    // surface's stride was.
    return MatchesReferenceImage(reference, opaque.data(), width, height, width * 4, tolerance);
}

} // namespace Orrin::Testing
