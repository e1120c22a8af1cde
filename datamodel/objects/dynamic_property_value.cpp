/*
 * Lets the empty property value identify itself by its class GUID, and registers its creator with
 * the object factory at static initialization.
 */
#include "datamodel/objects/dynamic_property_value.h"

#include "core/text/fnv_hash.h"
#include "core/runtime/objects_factory_registry.h"

namespace Orrin::DataModel::Objects {

const void* CEmptyDynamicPropertyValue::GetConstMember(const char* name) const
{
    // The cast comes before the conversion to void*, because callers cast the pointer back to
    // exactly this interface and a base's address may differ from the object's.
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<const IDynamicPropertyValue*>(this);
    return nullptr;
}

void* CEmptyDynamicPropertyValue::GetMember(const char* name)
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<IDynamicPropertyValue*>(this);
    return nullptr;
}

bool CEmptyDynamicPropertyValue::IsEqual(const IDynamicPropertyValue& other) const
{
    return other.GetConstMember(kClassGUID) != nullptr;
}

namespace {
[[maybe_unused]] const bool s_emptyValueRegistered =
    Runtime::RegisterObjectCreator<CEmptyDynamicPropertyValue, IDynamicPropertyValue>();
} // namespace

} // namespace Orrin::DataModel::Objects
