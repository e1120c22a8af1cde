/*
 * Writing and reading both open a walk on the group before touching its members. The walk tells
 * when the same group is entered again from inside its own content, so a group that contains
 * itself ends there instead of recursing.
 */
#include "datamodel/objects/objects_group_content_serializer.h"

#include "datamodel/values/object_metadata.h"

namespace Orrin::DataModel {

bool CObjectsGroupContentSerializer::Serialize(Serialization::IWriteDataStream& stream) const
{
    const CObjectsGroupWalk walk(m_group, CObjectsGroupWalk::kSerialize);
    if (walk.IsReentered())
        return true;
    return SerializeObjectsGroupContent(stream, m_group.GetConstMembers(), m_policy);
}

bool CObjectsGroupContentDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // Set before the walk is checked, so a re-entered call counts as read too.
    m_read = true;
    const CObjectsGroupWalk walk(m_group, CObjectsGroupWalk::kDeSerialize);
    if (!walk.IsReentered())
        DeSerializeObjectsGroupContent(stream, m_group.GetMembers(), m_policy);
    return true;
}

} // namespace Orrin::DataModel
