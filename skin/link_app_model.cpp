/*
 * Answers object look-ups for code being linked to a skin model. One class searches the factory's
 * dictionary and reports each identifier as found or missed; the other only notes identifiers as
 * required. The first copies its pointers when constructed, while the second goes back to the
 * factory at each call and so must not outlive it.
 */
#include "skin/link_app_model.h"

#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "datamodel/wrappers/skin_model_exposure.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

namespace {

// A factory without a model gives null, so users of the invoker must expect that.
System::IThreadInvoker* ModelThreadInvoker(const CSkinModelFactory& factory)
{
    ISkinModel* model = factory.GetModel();
    return model != nullptr ? model->GetThreadInvoker() : nullptr;
}

System::ITimerProvider* ModelTimerProvider(const CSkinModelFactory& factory)
{
    ISkinModel* model = factory.GetModel();
    return model != nullptr ? model->GetTimerProvider() : nullptr;
}

} // namespace

CLinkAppModel::CLinkAppModel(CSkinModelFactory& factory)
    : m_objects(factory.GetLookUpDictionary()), m_invoker(ModelThreadInvoker(factory)),
      m_timers(ModelTimerProvider(factory))
{
}

Runtime::IDynamicObject* CLinkAppModel::FindObject(const char* identifier)
{
    // A missing dictionary counts as a miss, just like an unknown identifier.
    Runtime::IDynamicObject* object =
        m_objects != nullptr && identifier != nullptr ? m_objects->FindObject(identifier) : nullptr;
    // What an action or a widget keeps, it must let go of when it goes; what
    // it missed, it may take when it comes.
    if (object != nullptr)
        CFoundIdentifiers::Found(identifier);
    else
        CFoundIdentifiers::Missed(identifier);
    return object;
}

Runtime::IDynamicObject* CPreProAppModel::FindObject(const char* identifier)
{
    if (ISkinModelExposure* required = m_factory.GetRequiredObjects(); required != nullptr && identifier != nullptr)
        required->AddPattern(identifier);
    return nullptr;
}

System::IThreadInvoker* CPreProAppModel::GetThreadInvoker()
{
    return ModelThreadInvoker(m_factory);
}

System::ITimerProvider* CPreProAppModel::GetTimerProvider()
{
    return ModelTimerProvider(m_factory);
}

} // namespace Orrin::AppEngine
