/*
 * Builds small JPEG and PNG files in memory that cost a decoder much more than their length
 * suggests. Both generators let the library compress real content once, then repeat an already
 * compressed piece by joining bytes, so each repeat is cheap to make but has to be decoded again.
 * The PNG container is put together by hand with PutBig32 and PutChunk, because libpng is used
 * only for its constants.
 */
#include "tests/support/image_bombs.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace Orrin::Testing {

namespace {

// Most significant byte first, as PNG stores its integers: 0x00000102 appends 00 00 01 02.
void PutBig32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data: an empty IEND has
// length 0 and the checksum of its four letters.
void PutChunk(std::string& file, const char* type, const std::string& data)
{
    PutBig32(file, uint32_t(data.size()));
    const std::string body = type + data;
    file += body;
    PutBig32(file, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

} // namespace

std::string RepeatedScanJpeg(int side, int repeats)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which would reset the scan script, and precede
    // jpeg_start_compress, which uses it.
    if (repeats > 0)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // One colour: each refinement scan is a few bytes.
    const std::vector<unsigned char> row(size_t(side) * 3, 0x60);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {const_cast<unsigned char*>(row.data())};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination leaves its malloc'ed buffer to the caller, so the bytes are copied
    // before it is freed.
    const std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    const std::string endOfImage("\xFF\xD9", 2);
    // Inside compressed data an FF byte is followed by 00, so the last FF DA is the header of the
    // last scan.
    const size_t lastScan = bytes.rfind("\xFF\xDA");
    // From the scan header up to the end marker: with 1000 bytes and the last scan at 980, this
    // takes 1000 - 2 - 980 = 18 bytes.
    const std::string scan = bytes.substr(lastScan, bytes.size() - endOfImage.size() - lastScan);
    std::string result = bytes.substr(0, bytes.size() - endOfImage.size());
    for (int i = 0; i < repeats; ++i)
        result += scan;
    return result + endOfImage;
}

std::string GreyPng(uint32_t side, size_t trailingMiB, bool complete)
{
    std::string rows;
    // Each row is a filter byte and then its pixels: side 4 gives 4 rows of 5 bytes, 20 in all.
    for (uint32_t y = 0; y < side; ++y)
        rows += char(PNG_FILTER_VALUE_NONE) + std::string(side, char(0x80));
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<unsigned char> out(size_t(1) << 16);
    // All calls feed the one stream, so their results must be joined in the order of the calls.
    const auto compress = [&](const std::string& data, int flush) {
        std::string compressed;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = uInt(data.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        // Leaving room in the output buffer means deflate has nothing more pending; a full buffer
        // asks for another round.
        return compressed;
    };
    const bool trailing = trailingMiB > 0;
    std::string data = compress(rows, trailing ? Z_FULL_FLUSH : Z_FINISH);
    if (trailing) {
        // After a full flush nothing refers back: the same compressed
        // mebibyte follows itself as often as wanted.
        const std::string mebibyte = compress(std::string(size_t(1) << 20, '\0'), Z_FULL_FLUSH);
        for (size_t i = 0; i < trailingMiB; ++i)
            data += mebibyte;
        if (complete)
            data += compress(std::string(), Z_FINISH);
    }
    deflateEnd(&stream);
    std::string file("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBig32(header, side);
    PutBig32(header, side);
    header += char(8);
    header += char(PNG_COLOR_TYPE_GRAY);
    header += char(PNG_COMPRESSION_TYPE_BASE);
    header += char(PNG_FILTER_TYPE_BASE);
    header += char(PNG_INTERLACE_NONE);
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", data);
    if (!trailing || complete)
        PutChunk(file, "IEND", "");
    return file;
}

} // namespace Orrin::Testing
