// Stand-in for the Foundation path utilities.
//
// NSSearchPathForDirectoriesInDomains, the search for standard directories:
// the user domain's library and documents folders are $HOME/Library and
// $HOME/Documents (none when HOME is unset or empty); the local domain's applications folder is /opt, the one
// folder of this system where applications are installed for every user. Any
// other directory or domain finds nothing. With both domains in the mask the
// user's folder comes first, as on the platform. Nothing is created or tested
// for existence.
//
// The array (an NSArray of NSStrings, toll-free bridged to CFArray and
// CFString) is autoreleased, as on the platform: call it inside a pool.
//
// NSTemporaryDirectory, the temporary folder: TMPDIR when it is set and not
// empty, else "/tmp/"; always ending with "/", as on the platform. The
// string is autoreleased too. Read at each call, so tests can move it.
#pragma once

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

typedef NSUInteger NSSearchPathDirectory;
inline constexpr NSSearchPathDirectory NSApplicationDirectory = 1;
inline constexpr NSSearchPathDirectory NSLibraryDirectory = 5;
inline constexpr NSSearchPathDirectory NSDocumentDirectory = 9;

typedef NSUInteger NSSearchPathDomainMask;
inline constexpr NSSearchPathDomainMask NSUserDomainMask = 1;
inline constexpr NSSearchPathDomainMask NSLocalDomainMask = 2;

CFArrayRef NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                               BOOL expandTilde);

CFStringRef NSTemporaryDirectory();
