// Stand-in for CFLocale: a locale is its identifier ("en_US", "tr_TR"). The
// user's current locale comes from the environment (LC_ALL, LC_CTYPE, LANG),
// unless a test has set it (StandIn::CoreFoundation::SetCurrentLocale).
#pragma once

#include "platform/corefoundation/cf_string.h"

CFLocaleRef CFLocaleCopyCurrent();
CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFStringRef identifier);
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);
