#include "skin/skin_model_collection_item.h"

#include "datamodel/wrappers/app_objects_dictionary.h"
#include "skin/skin_model_mt_exposure.h"

namespace Orrin::AppEngine {

CSkinModelCollectionItem::CSkinModelCollectionItem(ISkinModel& target, const char* name)
    : m_target(target),
      m_model(target.GetTimerProvider(), target.GetThreadInvoker(), target.GetPropertyValueFactory(), nullptr),
      m_name(name)
{
    // Links waiting for what this item holds are found by its name.
    m_model.SetName(name);
}

CSkinModelCollectionItem::~CSkinModelCollectionItem()
{
    Disconnect();
}

void CSkinModelCollectionItem::Disconnect()
{
    // The item's own links need not follow its objects out.
    m_model.SetLinksFollowedBy(nullptr);
    RemoveSkinModelObjects(m_target, m_model);
    m_model.Disconnect();
}

Runtime::IDynamicObject* CSkinModelCollectionItem::FindObject(const char* name)
{
    Core::CCharString id(m_name);
    id.Append(".");
    id.Append(name);
    return m_model.GetAllObjects()->FindObject(id);
}

} // namespace Orrin::AppEngine
