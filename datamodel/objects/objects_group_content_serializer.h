// The writer and reader of an objects group's content: each member as a model
// object under its member name, with its metadata, as the persistency policy
// allows (datamodel/values/object_metadata.h). The group's value writer and
// reader hand them to the nested object named after the group.
#pragma once

#include "core/serialization/data_stream.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/data_model_persistency_policy.h"

namespace Orrin::DataModel {

class CObjectsGroupContentSerializer : public Serialization::ISerialize
{
public:
    // Neither the group nor the policy (may be null) is owned.
    CObjectsGroupContentSerializer(const IConstObjectsGroup& group, const IDataModelPersistencyPolicy* policy)
        : m_group(group), m_policy(policy)
    {
    }

    // The members' combined result. A group met again inside its own content
    // writes nothing more.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const IConstObjectsGroup& m_group;
    const IDataModelPersistencyPolicy* m_policy;
};

class CObjectsGroupContentDeSerializer : public Serialization::IDeSerialize
{
public:
    CObjectsGroupContentDeSerializer(IObjectsGroup& group, const IDataModelPersistencyPolicy* policy)
        : m_group(group), m_policy(policy)
    {
    }

    // Reads every member, those with a persistence priority first, and
    // reports success whatever the members' results: a member that fails to
    // read must not make the group's data look absent.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // Whether DeSerialize ran: the stream held the group's nested object.
    bool WasRead() const { return m_read; }

private:
    bool m_read = false;
    IObjectsGroup& m_group;
    const IDataModelPersistencyPolicy* m_policy;
};

} // namespace Orrin::DataModel
