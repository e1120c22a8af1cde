// Writing and reading a named-attribute set as the nested object "namedValues":
// a counted sequence with the prefix "item" ("itemCount", then "item0",
// "item1", ...) whose elements are nested objects holding the texts "name" and
// "value", in the names' byte order (strcmp), so that the stored form does not
// depend on the set's table order.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

class CNamedAttributesSerializer : public ISerialize
{
public:
    explicit CNamedAttributesSerializer(const Containers::IConstNamedAttributes& attributes) : m_attributes(attributes)
    {
    }

    // The result of writing "namedValues". A null value is written as "".
    bool Serialize(IWriteDataStream& stream) const override;

private:
    const Containers::IConstNamedAttributes& m_attributes;
};

// Replaces the set's pairs by the stored ones. A full stream without a readable
// "namedValues" leaves the set empty and fails. On a partial stream the stored
// pairs are read over the current ones (sorted by name), so pairs the stream
// does not carry are kept, and the read succeeds.
class CNamedAttributesDeSerializer : public IDeSerialize
{
public:
    explicit CNamedAttributesDeSerializer(Containers::INamedAttributes& attributes) : m_attributes(attributes) {}

    bool DeSerialize(const IReadDataStream& stream) override;

private:
    Containers::INamedAttributes& m_attributes;
};

} // namespace Orrin::Serialization
