// Counted sequences: how a list or vector is stored inside the nested object
// in which its serializer runs, under a name prefix P chosen by the user (the
// empty text is allowed):
//   P + "Count"              int32, the number of elements;
//   P + "0", P + "1", ...    the elements in container order.
// The index is written in decimal without sign or leading zeros. With P =
// "item" the count is "itemCount" and the elements "item0", "item1", ...
//
// These are the names and the count of the stored form; the serializers of
// whole containers that build on them are in container_serializers.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

// The entry names of one sequence.
class CCountedSequenceNames
{
public:
    explicit CCountedSequenceNames(const char* prefix)
        : m_prefix(prefix ? prefix : ""), m_countName(m_prefix + "Count")
    {
    }

    const char* GetCountName() const { return m_countName.c_str(); }

    // The name of element `index`; valid until the next call.
    const char* GetItemName(int index)
    {
        m_itemName = m_prefix;
        m_itemName += std::to_string(index);
        return m_itemName.c_str();
    }

private:
    std::string m_prefix;
    std::string m_countName;
    std::string m_itemName;
};

inline bool WriteSequenceCount(IWriteDataStream& stream, const char* prefix, int32_t count)
{
    return stream.WriteInt32(CCountedSequenceNames(prefix).GetCountName(), count);
}

// Reads the element count. A negative count is no count: it is refused like a
// missing one (false, `count` unchanged), so a damaged document can never size
// a collection from it.
inline bool ReadSequenceCount(const IReadDataStream& stream, const char* prefix, int32_t& count)
{
    int32_t stored = 0;
    if (!stream.ReadInt32(CCountedSequenceNames(prefix).GetCountName(), stored) || stored < 0)
        return false;
    count = stored;
    return true;
}

} // namespace Orrin::Serialization
