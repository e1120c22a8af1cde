// Stand-in for the Foundation search for standard directories,
// NSSearchPathForDirectoriesInDomains: the user domain's library and
// documents folders are $HOME/Library and $HOME/Documents (none when HOME is
// unset or empty); the local domain's applications folder is /opt, the one
// folder of this system where applications are installed for every user. Any
// other directory or domain finds nothing. With both domains in the mask the
// user's folder comes first, as on the platform. Nothing is created or tested
// for existence.
//
// The stand-in has no autorelease pool: the array (of CFStrings, as the
// platform's NSArray of NSString is toll-free bridged) follows the create
// rule, and the caller releases it.
//
// Header-only, like the thread stand-in beside it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

typedef unsigned long NSUInteger;

typedef NSUInteger NSSearchPathDirectory;
inline constexpr NSSearchPathDirectory NSApplicationDirectory = 1;
inline constexpr NSSearchPathDirectory NSLibraryDirectory = 5;
inline constexpr NSSearchPathDirectory NSDocumentDirectory = 9;

typedef NSUInteger NSSearchPathDomainMask;
inline constexpr NSSearchPathDomainMask NSUserDomainMask = 1;
inline constexpr NSSearchPathDomainMask NSLocalDomainMask = 2;

inline CFArrayRef NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                      NSSearchPathDomainMask domainMask, BOOL expandTilde)
{
    std::vector<std::string> paths;
    const char* leaf = directory == NSLibraryDirectory ? "Library"
                       : directory == NSDocumentDirectory ? "Documents"
                                                          : nullptr;
    const char* home = std::getenv("HOME");
    if (leaf && (domainMask & NSUserDomainMask) && home && *home)
    {
        std::string path = expandTilde ? std::string(home) : std::string("~");
        if (path.back() != '/')
            path += '/';
        paths.push_back(path + leaf);
    }
    if (directory == NSApplicationDirectory && (domainMask & NSLocalDomainMask))
        paths.emplace_back("/opt");

    std::vector<CFStringRef> strings;
    for (const std::string& path : paths)
        strings.push_back(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
    CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(strings.data()),
                                     static_cast<CFIndex>(strings.size()), &kCFTypeArrayCallBacks);
    for (CFStringRef string : strings)
        CFRelease(string);
    return array;
}
