// What a model hands to every builder of its dynamic objects: the persistency
// policy that object groups save and load their members with, the factory of
// value hooks that prepare the custom property values the model reads, and
// the invoker of the model's thread, on which custom property values that
// finish loading later are applied. Every part may be null; none is owned.
#pragma once

#include "core/system/thread_invoker.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/values/data_model_persistency_policy.h"

namespace Orrin::DataModel {

class CModelObjectContext
{
public:
    explicit CModelObjectContext(const IDataModelPersistencyPolicy* persistencyPolicy = nullptr,
                                 Objects::ICustomPropertyInitFactory* valueHookFactory = nullptr,
                                 System::IThreadInvoker* invoker = nullptr)
        : m_persistencyPolicy(persistencyPolicy), m_valueHookFactory(valueHookFactory), m_invoker(invoker)
    {
    }

    const IDataModelPersistencyPolicy* GetPersistencyPolicy() const { return m_persistencyPolicy; }
    Objects::ICustomPropertyInitFactory* GetValueHookFactory() const { return m_valueHookFactory; }
    System::IThreadInvoker* GetInvoker() const { return m_invoker; }

private:
    const IDataModelPersistencyPolicy* m_persistencyPolicy;
    Objects::ICustomPropertyInitFactory* m_valueHookFactory;
    System::IThreadInvoker* m_invoker;
};

} // namespace Orrin::DataModel
