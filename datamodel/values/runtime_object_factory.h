// A named-objects factory that serves one name by creating an object of a
// class chosen by GUID through the object factory registry. A model object's
// metadata offers file loaders this way: the skin names, per file type, the
// loader class ("wav_file_loader" served by the class of a given GUID), and
// the metadata creates a loader only when one is asked for.
//
// ICreated is the interface the registry creates the class through, IServed
// the interface requests name. The factory serves its one name without listing
// it, so it adds no names to an aggregate's list. Immutable once built.
#pragma once

#include "core/runtime/objects_factory_registry.h"
#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::DataModel::Objects {

template <typename ICreated, typename IServed>
class TRuntimeObjectFactory : public virtual Runtime::IClonableNamedObjectsFactory
{
public:
    // Both texts are copied.
    TRuntimeObjectFactory(const char* name, const char* classGUID) : m_name(name), m_classGUID(classGUID) {}

    // A new object of the class for the factory's own name requested through
    // IServed (GUIDs compare byte for byte), else null; also null when the
    // class has no creator. The context is not used.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        if (!name || !interfaceGUID || !Core::CNameEqual{}(interfaceGUID, Runtime::GetInterfaceGUID<IServed>()))
            return nullptr;
        if (!Core::CNameEqual{}(name, m_name.GetString()))
            return nullptr;
        ICreated* created = Runtime::CreateObject<ICreated>(m_classGUID.GetString());
        IServed* served = created;
        return served;
    }

    // Deletes through IServed's virtual destructor; false, leaving the object
    // alone, for any other interface GUID.
    bool DeleteObject(void* object, const char* interfaceGUID) const override
    {
        if (!interfaceGUID || !Core::CNameEqual{}(interfaceGUID, Runtime::GetInterfaceGUID<IServed>()))
            return false;
        delete static_cast<IServed*>(object);
        return true;
    }

    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

    IClonableNamedObjectsFactory* Clone() const override
    {
        return new TRuntimeObjectFactory(m_name.GetString(), m_classGUID.GetString());
    }

    const char* GetName() const { return m_name.GetString(); }
    const char* GetClassGUID() const { return m_classGUID.GetString(); }

private:
    Core::CCharString m_name;
    Core::CCharString m_classGUID;
};

// The factory of custom property value loaders by file type.
using CPropertyValueLoaderFactory = TRuntimeObjectFactory<IDynamicPropertyValueLoader, IDynamicPropertyValueLoader>;

} // namespace Orrin::DataModel::Objects
