/*
 * Builds folder paths from the environment as plain strings and hands them out as autoreleased
 * Core Foundation objects. The directory value selects either a folder under the home directory or
 * the applications folder, so a search yields one path at most.
 */
#include "platform/cocoa/ns_path_utilities.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cocoa/foundation_support.h"

CFArrayRef NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                               BOOL expandTilde)
{
    std::vector<std::string> paths;
    const char* leaf = directory == NSLibraryDirectory ? "Library"
                       : directory == NSDocumentDirectory ? "Documents"
                                                          : nullptr;
    const char* home = std::getenv("HOME");
    // HOME must be set even when the tilde is kept. With HOME=/home/u, the library folder is
    // "/home/u/Library", or "~/Library" without expansion.
    if (leaf && (domainMask & NSUserDomainMask) && home && *home)
    {
        std::string path = expandTilde ? std::string(home) : std::string("~");
        // A HOME of "/" gives "/Library", not "//Library".
        if (path.back() != '/')
            path += '/';
        paths.push_back(path + leaf);
    }
    if (directory == NSApplicationDirectory && (domainMask & NSLocalDomainMask))
        paths.emplace_back("/opt");

    std::vector<CFStringRef> strings;
    for (const std::string& path : paths)
        strings.push_back(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
    // The array callbacks retain the strings, so the local references can be released below.
    // Without a match this is an empty array.
    CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(strings.data()),
                                     static_cast<CFIndex>(strings.size()), &kCFTypeArrayCallBacks);
    for (CFStringRef string : strings)
        CFRelease(string);
    return reinterpret_cast<CFArrayRef>(StandIn::Cocoa::Detail::Autoreleased(array));
}

CFStringRef NSTemporaryDirectory()
{
    const char* folder = std::getenv("TMPDIR");
    // Either choice is non-empty, which back() below requires.
    std::string path = folder && *folder ? folder : "/tmp/";
    if (path.back() != '/')
        path += '/';
    CFStringRef string = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    return reinterpret_cast<CFStringRef>(StandIn::Cocoa::Detail::Autoreleased(string));
}
