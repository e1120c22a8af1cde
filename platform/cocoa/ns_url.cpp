/*
 * Adds file URL creation and path lookup to the class of CFURL objects by casting between the
 * bridged types and calling Core Foundation.
 */
#include "platform/cocoa/ns_url.h"

#include <sys/stat.h>

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_runtime.h"

namespace {

using namespace StandIn::Cocoa::Detail;

id FileURLWithPath(id, SEL, id path)
{
    const char* text = CFStringGetCStringPtr(reinterpret_cast<CFStringRef>(path), kCFStringEncodingUTF8);
    if (!text)
        return nil;
    struct stat info {};
    // A path that does not exist, or cannot be examined, counts as a file. stat follows symbolic
    // links, so a link to a directory gives a directory URL.
    const bool isDirectory = ::stat(text, &info) == 0 && S_ISDIR(info.st_mode);
    return Autoreleased(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, reinterpret_cast<CFStringRef>(path),
                                                      kCFURLPOSIXPathStyle, isDirectory));
}

id Path(id self, SEL)
{
    return Autoreleased(CFURLCopyFileSystemPath(reinterpret_cast<CFURLRef>(self), kCFURLPOSIXPathStyle));
}

const InstallAtLoad g_install([] {
    Class url = StandIn::CoreFoundation::NSURLClass();
    InstallBridgedBasics(url);
    AddClassMethod(url, "fileURLWithPath:", FileURLWithPath, "@@:@");
    AddMethod(url, "path", Path, "@@:");
});

} // namespace
