/*
 * Presents a list of owned factories as one. Creating and deleting both walk the list from the
 * front and stop at the first factory that answers, so the order of AddFactory calls decides who
 * wins. Copying clones each factory, so two aggregates never share one.
 */
#include "datamodel/objects/named_objects_factory_aggregate.h"

#include "core/containers/iterators.h"

namespace Orrin::DataModel::Objects {

CNamedObjectsFactoryAggregate::CNamedObjectsFactoryAggregate(const CNamedObjectsFactoryAggregate& other)
    : INamedObjectsFactory(), IClonableNamedObjectsFactory()
{
    m_factories.reserve(other.m_factories.size());
    // Going through AddFactory drops a null clone, which keeps the rule that the list holds no
    // null.
    for (const Runtime::IClonableNamedObjectsFactory* factory : other.m_factories)
        AddFactory(factory->Clone());
}

CNamedObjectsFactoryAggregate::~CNamedObjectsFactoryAggregate()
{
    for (Runtime::IClonableNamedObjectsFactory* factory : m_factories)
        delete factory;
}

void CNamedObjectsFactoryAggregate::AddFactory(Runtime::IClonableNamedObjectsFactory* factory)
{
    if (factory)
        m_factories.push_back(factory);
}

void* CNamedObjectsFactoryAggregate::CreateObject(const char* name, const char* interfaceGUID,
                                                  System::IThreadInvoker* context) const
{
    if (!name || !interfaceGUID)
        return nullptr;
    for (const Runtime::IClonableNamedObjectsFactory* factory : m_factories)
    {
        // Null means only that this factory cannot serve the request, so the next one is tried.
        if (void* object = factory->CreateObject(name, interfaceGUID, context))
            return object;
    }
    return nullptr;
}

bool CNamedObjectsFactoryAggregate::DeleteObject(void* object, const char* interfaceGUID) const
{
    if (!interfaceGUID)
        return false;
    for (const Runtime::IClonableNamedObjectsFactory* factory : m_factories)
    {
        // The request carries no record of the maker: the first factory that accepts the GUID
        // deletes the object.
        if (factory->DeleteObject(object, interfaceGUID))
            return true;
    }
    return false;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsFactoryAggregate::CreateNamesIterator() const
{
    auto* names = new Containers::TConstValueIteratorStdMux<const char*>();
    for (const Runtime::IClonableNamedObjectsFactory* factory : m_factories)
        names->Add(factory->CreateNamesIterator());
    // The caller owns this iterator.
    return names;
}

Runtime::IClonableNamedObjectsFactory* CNamedObjectsFactoryAggregate::Clone() const
{
    return new CNamedObjectsFactoryAggregate(*this);
}

} // namespace Orrin::DataModel::Objects
