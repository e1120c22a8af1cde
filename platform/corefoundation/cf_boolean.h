// Stand-in for CFBoolean: the two immortal boolean objects.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFBoolean* CFBooleanRef;

// The true and false objects; they are never freed, however they are released.
CFBooleanRef CFBooleanTrueObject();
CFBooleanRef CFBooleanFalseObject();
#define kCFBooleanTrue CFBooleanTrueObject()
#define kCFBooleanFalse CFBooleanFalseObject()

Boolean CFBooleanGetValue(CFBooleanRef boolean);
CFTypeID CFBooleanGetTypeID();
