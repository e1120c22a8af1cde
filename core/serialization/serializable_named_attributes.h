// CSerializableNamedAttributes: a named-attribute set seen as a serializable
// object, so it can be the value of a TSerializableNamedPointer. It writes and
// reads the set as the nested object "namedValues" (see
// named_attributes_serializer.h). The set is not owned and must outlive the
// adapter.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

class CSerializableNamedAttributes : public ISerializable
{
public:
    explicit CSerializableNamedAttributes(Containers::CNamedAttributes& attributes) : m_attributes(&attributes) {}

    bool Serialize(IWriteDataStream& stream) const override;
    // Replaces the set's pairs by the stored ones.
    bool DeSerialize(const IReadDataStream& stream) override;

    Containers::CNamedAttributes& GetAttributes() const { return *m_attributes; }

private:
    Containers::CNamedAttributes* m_attributes;
};

} // namespace Orrin::Serialization
