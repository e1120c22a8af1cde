#include "skin/link_app_model.h"

#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/skin_model.h"
#include "datamodel/wrappers/skin_model_exposure.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

namespace {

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

Runtime::IDynamicObject* CLinkAppModel::FindObject(const char* identifier)
{
    CAppObjectsDictionary* objects = m_factory.GetLookUpDictionary();
    return objects != nullptr && identifier != nullptr ? objects->FindObject(identifier) : nullptr;
}

System::IThreadInvoker* CLinkAppModel::GetThreadInvoker()
{
    return ModelThreadInvoker(m_factory);
}

System::ITimerProvider* CLinkAppModel::GetTimerProvider()
{
    return ModelTimerProvider(m_factory);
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
