// Stand-in for the CoreServices type identifiers, as far as pasteboard type
// names use them. No type is declared here, so every tag gets a dynamic
// identifier: "dyn." followed by a reversible encoding of the tag class, the
// tag and the conforming type, in ASCII letters, digits, "-" and "." only, so
// the identifier has the form of a uniform type identifier (letters, digits,
// "-", ".", at least one "."). The encoding carries a check, so identifiers
// made elsewhere are not mistaken for ours.
#pragma once

#include "platform/corefoundation/cf_string.h"

#define kUTTagClassNSPboardType CFSTR("nspboard-type")
#define kUTTypeData CFSTR("public.data")

// A new "dyn." identifier for the tag of that class (the caller releases it);
// null for a null class or tag. `conformingToUTI` may be null.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag, CFStringRef conformingToUTI);
// The tag of that class that the identifier stands for, as a new string (the
// caller releases it); null for an identifier this stand-in did not make or a
// different tag class.
CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef typeIdentifier, CFStringRef tagClass);
