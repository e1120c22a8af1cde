/*
 * Turns SVG files and texts into image objects, and reads the size of a file's document. Both file
 * functions load the whole file into memory through one bounded reader and then hand the bytes to
 * CRsvgImage, while the text function passes its string on directly. A failed read ends in null or
 * false before any parsing starts.
 */
#include "graphics/svg_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/rsvg_image.h"

namespace Orrin::Graphics {

namespace {

// The whole regular file, or false when it cannot be read or is larger than
// `limit`.
bool ReadBoundedFile(const char* path, size_t limit, std::vector<char>& bytes)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // Only regular files pass, since the size of a pipe or device does not tell how much can be
    // read from it.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              uint64_t(status.st_size) <= limit;
    if (ok)
    {
        bytes.resize(size_t(status.st_size));
        size_t done = 0;
        while (ok && done < bytes.size())
        {
            // One call may return fewer bytes than asked for, so reading goes on from `done`. An
            // interrupted call is repeated, and an end of file before the size from fstat is a
            // failure: a file that shrinks meanwhile is not parsed in part.
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got > 0)
                done += size_t(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

IConstSVGImage* CreateSVGImageFromFile(const char* path)
{
    if (!path)
        return nullptr;
    std::vector<char> bytes;
    if (!ReadBoundedFile(path, CRsvgImage::kMaxFileBytes, bytes))
        return nullptr;
    return CRsvgImage::Create(bytes.data(), bytes.size(), 0);
}

bool ReadSVGFileSize(const char* path, double& width, double& height)
{
    if (!path)
        return false;
    std::vector<char> bytes;
    return ReadBoundedFile(path, CRsvgImage::kMaxFileBytes, bytes) &&
           CRsvgImage::ReadSize(bytes.data(), bytes.size(), width, height);
}

IConstSVGImage* CreateSVGImageFromText(const char* text, int currentColor)
{
    if (!text)
        return nullptr;
    return CRsvgImage::Create(text, std::strlen(text), currentColor);
}

void DrawSVGImage(const IConstSVGImage* image, IDrawSurface& surface)
{
    if (image)
        image->Draw(surface);
}

} // namespace Orrin::Graphics
