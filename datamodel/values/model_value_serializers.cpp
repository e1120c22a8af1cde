/*
 * Reads custom property values, and writes and reads the content of objects groups by lending the
 * data holder a short-lived content serializer.
 */
#include "datamodel/values/model_value_serializers.h"

#include "core/serialization/empty_data_object.h"

namespace Orrin::DataModel {

// Takes ownership of the hook, which may be null. Base gets the parameter, not m_valueHook,
// because it is built before that member is set.
CCustomPropertyDeSerializer::CCustomPropertyDeSerializer(ICaptureCustomProperty& property,
                                                         Objects::ICustomPropertyInit* valueHook,
                                                         System::IThreadInvoker* invoker)
    : Base(property, valueHook, valueHook), m_valueHook(valueHook), m_handler(&property, invoker)
{
}

CCustomPropertyDeSerializer::~CCustomPropertyDeSerializer()
{
    // Runs before m_handler and Base are destroyed, so neither may use the hook in its destructor.
    delete m_valueHook;
}

void CCustomPropertyDeSerializer::OnValueRead(Objects::IDynamicPropertyValue& value)
{
    m_handler.Register(&value);
}

bool CObjectsGroupContentValueSerializer::Serialize(Serialization::IWriteDataHolder& holder) const
{
    // The writer lives on the stack, so the holder must be done with it when WriteObject returns.
    const CObjectsGroupContentSerializer writer(*m_group, m_policy);
    return holder.WriteObject(writer);
}

bool CObjectsGroupContentValueDeSerializer::Serialize(Serialization::IWriteDataHolder& holder) const
{
    const CObjectsGroupContentSerializer writer(*m_constGroup, m_policy);
    return holder.WriteObject(writer);
}

bool CObjectsGroupContentValueDeSerializer::DeSerialize(const Serialization::IReadDataHolder& holder)
{
    CObjectsGroupContentDeSerializer reader(*m_group, m_policy);
    const bool read = holder.ReadObject(reader);
    // When the reader was not run, it is run over empty data with the holder's partial flag and
    // context, so the policy sees the same context. The result of ReadObject is still what the
    // caller gets.
    if (!reader.WasRead())
    {
        const Serialization::CEmptyDataObject empty(holder.IsPartialData(), holder.GetContext());
        reader.DeSerialize(empty);
    }
    return read;
}

} // namespace Orrin::DataModel
