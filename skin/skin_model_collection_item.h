// One item of a collection written in a model file: a model of its own whose
// objects are published in the model that holds the collection (the target)
// under the names the item's content gave them, and taken out of it again
// when the item is disconnected.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/values/collection_item.h"
#include "skin/skin_model.h"

namespace Orrin::AppEngine {

class CSkinModelCollectionItem : public DataModel::ICollectionItem
{
public:
    // The item's model shares the target's timers, invoker and property
    // value factory.
    CSkinModelCollectionItem(ISkinModel& target, const char* name);
    CSkinModelCollectionItem(const CSkinModelCollectionItem&) = delete;
    CSkinModelCollectionItem& operator=(const CSkinModelCollectionItem&) = delete;
    // Disconnects, then the model goes.
    ~CSkinModelCollectionItem() override;

    // Removes the item's names from the target, then disconnects the item's
    // model.
    void Disconnect() override;
    // "<item name>.<name>" in the item's model.
    Runtime::IDynamicObject* FindObject(const char* name) override;

    CSkinModel& GetModel() { return m_model; }
    const char* GetName() const { return m_name.GetString(); }

private:
    ISkinModel& m_target;
    CSkinModel m_model;
    Core::CCharString m_name;
};

} // namespace Orrin::AppEngine
