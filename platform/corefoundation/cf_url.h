// Stand-in for file CFURLs (the same objects as NSURL): a URL is a file-system
// path with a directory flag. Its URL string is "file://" and the path with
// every byte other than ASCII letters, digits, "-", ".", "_", "~" and "/"
// percent-encoded.
// Resource properties are read from the file system when asked; a package is
// a directory that is a bundle (it holds Contents/Info.plist).
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/corefoundation/cf_boolean.h"
#include "platform/corefoundation/cf_string.h"

typedef const struct OpaqueCFURL* CFURLRef;
typedef struct OpaqueCFError* CFErrorRef;

typedef CFIndex CFURLPathStyle;
inline constexpr CFURLPathStyle kCFURLPOSIXPathStyle = 0;

// Resource property keys understood by CFURLCopyResourcePropertyForKey.
#define kCFURLIsPackageKey CFSTR("NSURLIsPackageKey")
#define kCFURLIsDirectoryKey CFSTR("NSURLIsDirectoryKey")

// Null for a null or empty path or a style other than POSIX.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                 CFIndex length, Boolean isDirectory);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
// Writes the path and a terminator; false when the buffer is too small.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxLength);
Boolean CFURLHasDirectoryPath(CFURLRef url);
// The URL string, owned by the URL; null for null.
CFStringRef CFURLGetString(CFURLRef url);
// A file URL from its URL string (a directory when it ends with "/"); null
// for any other scheme, a host other than "localhost", a malformed percent
// escape or an empty path. The base is not used.
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);

// Stores a new reference to the property's value (a CFBoolean for the keys
// above) that the caller releases. False, with no value stored, when the item
// does not exist or the key is unknown; no error object is ever made.
Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                        CFErrorRef* error);

CFTypeID CFURLGetTypeID();

namespace StandIn::CoreFoundation {

// The URL's path as UTF-8, for the other stand-ins; "" for null.
const char* GetURLPath(CFURLRef url);

} // namespace StandIn::CoreFoundation
