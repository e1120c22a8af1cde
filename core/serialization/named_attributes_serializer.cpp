/*
 * Stores a set of named attributes as a sequence of name and value pairs and rebuilds the set from
 * it. Both directions use the pairs sorted by name, so the output does not depend on the set's
 * iteration order. On a partial stream the same order gives the current pairs their positions for
 * the reader.
 */
#include "core/serialization/named_attributes_serializer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/serialization/serializable_named_value.h"

namespace Orrin::Serialization {

namespace {

constexpr const char* kNamedValues = "namedValues";
constexpr const char* kItemPrefix = "item";

using CPair = TSerializableNamedValue<Core::CCharString>;
using CPairs = std::vector<CPair>;

// The set's pairs in the names' byte order.
CPairs SortedPairs(const Containers::IConstNamedAttributes& attributes)
{
    CPairs pairs;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    // Names and values are matched purely by position, so both iterators must walk the set in the
    // same order.
    if (names && values)
        for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
            pairs.emplace_back(names->GetValue(), Core::CCharString(values->GetValue()));
    std::stable_sort(pairs.begin(), pairs.end(), [](const CPair& a, const CPair& b) {
        return std::strcmp(a.GetName(), b.GetName()) < 0;
    });
    return pairs;
}

} // namespace

bool CNamedAttributesSerializer::Serialize(IWriteDataStream& stream) const
{
    const CPairs pairs = SortedPairs(m_attributes);
    const TStdContainerSerializer<CPairs> writer(pairs, kItemPrefix);
    return stream.WriteObject(kNamedValues, writer);
}

bool CNamedAttributesDeSerializer::DeSerialize(const IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    CPairs pairs;
    if (partial)
        pairs = SortedPairs(m_attributes);
    TStdContainerDeSerializer<CPairs> reader(pairs, kItemPrefix);
    const bool read = stream.ReadObject(kNamedValues, reader);
    // The pairs hold their own copies, so the set can be emptied before it is refilled. A full
    // stream without the sequence leaves it empty and fails.
    m_attributes.Clear();
    if (!read && !partial)
        return false;
    for (const CPair& pair : pairs)
        m_attributes.SetValue(pair.GetName(), pair.GetValue().GetString());
    return read || partial;
}

} // namespace Orrin::Serialization
