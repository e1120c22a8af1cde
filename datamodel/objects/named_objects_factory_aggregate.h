// A named-objects factory that asks several factories in turn: the metadata of
// an object is often assembled from several sources (common properties, the
// element's own items, a file-format factory). Earlier factories shadow later
// ones for the same name and interface.
#pragma once

#include <vector>

#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::DataModel::Objects {

class CNamedObjectsFactoryAggregate : public virtual Runtime::IClonableNamedObjectsFactory
{
public:
    CNamedObjectsFactoryAggregate() = default;
    // Holds a clone of each of the other's factories, in the same order.
    CNamedObjectsFactoryAggregate(const CNamedObjectsFactoryAggregate& other);
    CNamedObjectsFactoryAggregate& operator=(const CNamedObjectsFactoryAggregate&) = delete;
    ~CNamedObjectsFactoryAggregate() override;

    // Appends the factory and takes ownership of it; null is ignored.
    void AddFactory(Runtime::IClonableNamedObjectsFactory* factory);
    int GetFactoryCount() const { return static_cast<int>(m_factories.size()); }

    // The first non-null answer in list order; null for a null name or GUID
    // without asking anyone.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker* context) const override;
    // Asks in list order until one factory deletes the object.
    bool DeleteObject(void* object, const char* interfaceGUID) const override;
    // The names of every factory that can list them, in list order; never null,
    // also when no factory gives an iterator.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    Runtime::IClonableNamedObjectsFactory* Clone() const override;

private:
    std::vector<Runtime::IClonableNamedObjectsFactory*> m_factories; // owned
};

} // namespace Orrin::DataModel::Objects
