/*
 * Counts references for objects shared with VST 3 plug-ins, deletes them at the last release, and
 * answers interface queries and class-name tests.
 */
#include "hosting/vst3/fobject.h"

#include <cstring>

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;

tresult FObject::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    if (IsSameTUID(_iid, FUnknown::iid) || IsSameTUID(_iid, FObject::iid))
        return Answer(static_cast<FUnknown*>(this), obj);
    return kNoInterface;
}

uint32 FObject::addRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 FObject::release()
{
    // Acquire-release order makes other threads' last uses of the object happen before its
    // deletion. `count` is a local copy, so returning it after `delete this` does not touch the
    // object.
    const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void FObject::update(FUnknown*, int32)
{
}

bool FObject::isTypeOf(const char* className, bool) const
{
    return className && std::strcmp(className, getFClassID()) == 0;
}

bool FObject::IsClassName(const char* name, const char* className, bool askBaseClass)
{
    if (!name)
        return false;
    if (std::strcmp(name, className) == 0)
        return true;
    return askBaseClass && std::strcmp(name, getFClassID()) == 0;
}

} // namespace Orrin::Audio::VST3Host
