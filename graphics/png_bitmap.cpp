#include "graphics/png_bitmap.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/core_graphics_utilities.h"
#include "platform/coregraphics/cg_bitmap_context.h"

namespace Orrin::Graphics {

namespace {

// Everything a read holds, kept outside the frame that calls setjmp so that
// what the read sets survives a libpng error and can be freed after it.
struct SPngRead
{
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    CGContextRef context = nullptr;
    size_t width = 0;
    size_t height = 0;
    // Rows the image still has to decode, over every interlace pass; at zero
    // the image is whole.
    size_t rowsLeft = 0;
};

// The rows a decode produces: one per row of each interlace pass that has
// pixels.
size_t DecodedRowCount(png_uint_32 width, png_uint_32 height, int interlaceType)
{
    if (interlaceType == PNG_INTERLACE_NONE)
        return height;
    size_t rows = 0;
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass)
        if (PNG_PASS_COLS(width, pass) > 0)
            rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

// Called by the library for each row once it is inflated: after the last one
// nothing more of the file is needed.
void CountRow(png_structp png, png_row_infop, png_bytep)
{
    auto* read = static_cast<SPngRead*>(png_get_io_ptr(png));
    if (read->rowsLeft > 0)
        --read->rowsLeft;
}

// After the last row the library inflates whatever data follows it to find
// the stream's end, and a small file can hold gigabytes there: the read stops
// instead, and the rows already written are the image.
void ReadFileData(png_structp png, png_bytep data, size_t length)
{
    auto* read = static_cast<SPngRead*>(png_get_io_ptr(png));
    if ((read->height > 0 && read->rowsLeft == 0) || std::fread(data, 1, length, read->file) != length)
        png_error(png, "read stopped");
}

// libpng's own handlers print to the standard error; failures here are
// results only.
[[noreturn]] void FailSilently(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void WarnSilently(png_structp, png_const_charp) {}

// Fills the record's context with the image's RGBA rows; false on any libpng
// error or a size beyond the caps. Nothing but plain data lives in this frame.
bool ReadRows(SPngRead& read)
{
    if (setjmp(png_jmpbuf(read.png)))
        return read.height > 0 && read.rowsLeft == 0;
    png_set_read_fn(read.png, &read, ReadFileData);
    // Refused while the header is read, before any row memory exists.
    png_set_user_limits(read.png, kMaxPngBitmapSide, kMaxPngBitmapSide);
    // Ancillary chunks (text, profiles) within the library's own defaults, so
    // that a file cannot ask for memory or chunk storage past them.
    png_set_chunk_malloc_max(read.png, PNG_USER_CHUNK_MALLOC_MAX);
    png_set_chunk_cache_max(read.png, PNG_USER_CHUNK_CACHE_MAX);
    png_read_info(read.png, read.info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlaceType = 0;
    png_get_IHDR(read.png, read.info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxPngBitmapSide || height > kMaxPngBitmapSide ||
        size_t(width) > kMaxPngBitmapPixels / size_t(height))
        return false;

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(read.png);
    if (colorType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(read.png);
    if (png_get_valid(read.png, read.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(read.png);
    if (bitDepth == 16)
        png_set_strip_16(read.png);
    if (bitDepth < 8)
        png_set_packing(read.png);
    png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read.png);
    if (interlaceType != PNG_INTERLACE_NONE)
        png_set_interlace_handling(read.png);
    png_set_read_user_transform_fn(read.png, CountRow);
    png_read_update_info(read.png, read.info);

    // The rows are written straight into the bitmap: a transformed row of any
    // other length would run past them.
    const size_t stride = size_t(width) * 4;
    if (png_get_rowbytes(read.png, read.info) != stride)
        return false;
    read.context = CreateFlippedBitmapContext(Core::C2DSize(int(width), int(height)), 32);
    auto* pixels = static_cast<png_bytep>(GetNativeBitmapData(read.context));
    if (!pixels || CGBitmapContextGetBytesPerRow(read.context) != stride)
        return false;
    read.rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
    if (!read.rows)
        return false;
    for (size_t row = 0; row < height; ++row)
        read.rows[row] = pixels + row * stride;
    read.rowsLeft = DecodedRowCount(width, height, interlaceType);
    read.width = width;
    read.height = height;
    png_read_image(read.png, read.rows);
    // Not png_read_end, for the same reason as the read stops: the chunks
    // after the image carry nothing that is drawn.
    return read.rowsLeft == 0;
}

// Bytes R, G, B, A to premultiplied 0xAARRGGBB words, in place; true when a
// pixel is not opaque.
bool Premultiply(uint8_t* pixels, size_t count)
{
    bool transparent = false;
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + 4 * i;
        const uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
        if (a < 255)
            transparent = true;
        const uint32_t word =
            (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) | ((b * a + 127) / 255);
        std::memcpy(p, &word, sizeof word);
    }
    return transparent;
}

} // namespace

CGContextRef LoadPngBitmap(const char* path, bool* hasTransparency)
{
    if (hasTransparency)
        *hasTransparency = false;
    if (!path)
        return nullptr;
    SPngRead read;
    read.file = std::fopen(path, "rb");
    if (!read.file)
        return nullptr;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailSilently, WarnSilently);
    if (read.png)
        read.info = png_create_info_struct(read.png);

    const bool complete = read.info && ReadRows(read);

    png_destroy_read_struct(read.png ? &read.png : nullptr, read.info ? &read.info : nullptr, nullptr);
    std::free(read.rows);
    std::fclose(read.file);
    if (!complete)
    {
        if (read.context)
            CGContextRelease(read.context);
        return nullptr;
    }
    const bool transparent =
        Premultiply(static_cast<uint8_t*>(GetNativeBitmapData(read.context)), read.width * read.height);
    if (hasTransparency)
        *hasTransparency = transparent;
    return read.context;
}

} // namespace Orrin::Graphics
