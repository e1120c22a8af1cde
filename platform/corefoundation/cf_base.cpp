#include "platform/corefoundation/cf_base.h"

#include "platform/corefoundation/cf_runtime.h"

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object)
        CFRuntimeObject::From(object)->Retain();
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (!object)
        return;
    CFRuntimeObject* base = CFRuntimeObject::From(object);
    if (base->Release())
        delete base;
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return object ? CFRuntimeObject::From(object)->GetRetainCount() : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const CFRuntimeObject* x = CFRuntimeObject::From(a);
    const CFRuntimeObject* y = CFRuntimeObject::From(b);
    return x->GetTypeID() == y->GetTypeID() && x->IsEqual(*y);
}

CFHashCode CFHash(CFTypeRef object)
{
    return object ? CFRuntimeObject::From(object)->Hash() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    return object ? CFRuntimeObject::From(object)->GetTypeID() : 0;
}
