// Stand-in for the Foundation search for standard directories,
// NSSearchPathForDirectoriesInDomains: the user domain's library and
// documents folders are $HOME/Library and $HOME/Documents. Any other
// directory or domain, and a HOME that is unset or empty, find nothing (an
// empty array). Nothing is created or tested for existence.
//
// The stand-in has no autorelease pool: the array (of CFStrings, as the
// platform's NSArray of NSString is toll-free bridged) follows the create
// rule, and the caller releases it.
//
// Header-only, like the thread stand-in beside it.
#pragma once

#include <cstdlib>
#include <string>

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
    const char* leaf = directory == NSLibraryDirectory ? "Library"
                       : directory == NSDocumentDirectory ? "Documents"
                                                          : nullptr;
    const char* home = std::getenv("HOME");
    if (!leaf || !(domainMask & NSUserDomainMask) || !home || !*home)
        return CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);

    std::string path = expandTilde ? std::string(home) : std::string("~");
    if (path.back() != '/')
        path += '/';
    path += leaf;
    CFStringRef string = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    const void* values[] = {string};
    CFArrayRef array = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(string);
    return array;
}
