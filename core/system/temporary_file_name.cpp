#include "core/system/temporary_file_name.h"

#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>

#include "core/files/file_path.h"
#include "core/system/cf_string_conversion.h"
#include "platform/cocoa/ns_path_utilities.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::System {

namespace {

constexpr char kTemplate[] = "XXXXXXXXXXXXXXXX";
constexpr int kTemplateLength = sizeof kTemplate - 1;
// The C library's template function replaces only the last six X characters
// here; the others are drawn beforehand, so that all sixteen vary.
constexpr int kLibraryReplaced = 6;

void FillRandomCharacters(char* text, int count)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kTemplateLength] = {};
    // Unpredictability is a bonus only: the exclusive creation below is what
    // makes the name safe, so a failed read just leaves the bytes zero.
    [[maybe_unused]] const ssize_t read = ::getrandom(bytes, static_cast<size_t>(count), GRND_NONBLOCK);
    for (int i = 0; i < count; ++i)
        text[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
}

} // namespace

bool CreateTemporaryFileName(const char* prefix, char** path)
{
    CFilePath folder;
    void* pool = objc_autoreleasePoolPush();
    const bool hasFolder = CFStringToCharString(NSTemporaryDirectory(), folder) && !folder.IsEmpty();
    objc_autoreleasePoolPop(pool);
    // Without a folder the name would be relative, and the file would land
    // in whatever the current directory happens to be.
    if (!hasFolder || !path)
        return false;

    CFilePath name(prefix);
    name.Append(kTemplate);
    CFilePath candidate(folder);
    candidate.AppendComponent(name);
    char* text = candidate.Duplicate();
    const size_t length = std::strlen(text);
    FillRandomCharacters(text + length - kTemplateLength, kTemplateLength - kLibraryReplaced);

    // Created with O_EXCL and mode 0600 (a umask can only narrow it).
    const int file = ::mkstemp(text);
    if (file < 0)
    {
        delete[] text;
        return false;
    }
    ::close(file);
    *path = text;
    return true;
}

} // namespace Orrin::System
