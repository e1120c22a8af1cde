/*
 * Each call builds a temporary serializer around the held set, so no state lasts between calls and
 * its result is returned unchanged.
 */
#include "core/serialization/serializable_named_attributes.h"

#include "core/serialization/named_attributes_serializer.h"

namespace Orrin::Serialization {

bool CSerializableNamedAttributes::Serialize(IWriteDataStream& stream) const
{
    return CNamedAttributesSerializer(*m_attributes).Serialize(stream);
}

bool CSerializableNamedAttributes::DeSerialize(const IReadDataStream& stream)
{
    return CNamedAttributesDeSerializer(*m_attributes).DeSerialize(stream);
}

} // namespace Orrin::Serialization
