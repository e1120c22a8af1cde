#include "skin/reset_command.h"

#include <memory>

#include "datamodel/values/object_metadata.h"

namespace Orrin::AppEngine {

void TResetCommand<DataModel::IObjectsGroup>::Execute()
{
    // Members that are groups take the same guard in ResetObjectToDefault:
    // meeting this group again among them finds it already under reset.
    const DataModel::CObjectsGroupWalk walk(*m_group, DataModel::CObjectsGroupWalk::kReset);
    if (walk.IsReentered())
        return;
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> members(
        m_group->GetMembers().NewIterator());
    if (!members)
        return;
    for (members->First(); !members->IsEnd(); members->Next())
        DataModel::ResetObjectToDefault(members->GetItem());
}

} // namespace Orrin::AppEngine
