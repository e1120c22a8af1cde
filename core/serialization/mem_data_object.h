// A data object that keeps its values in memory, typed, without text
// conversion: objects write their state into it to hold a copy, read it back,
// copy it, and store it as a whole inside another data object (the XML of a
// preset, say).
//
// Reads never convert between kinds: a value written as Int32 fails ReadDouble.
//
// Stored form (Serialize into any stream):
//   "ids"   nested: "idCount" and "id0", "id1", ... the value names in byte
//           order (strcmp);
//   "data"  nested: for each value a nested object named after it holding
//           "type" and "value" (see data_buffer.h), nested objects recursively.
#pragma once

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/serialization/buffer_data_object.h"
#include "core/serialization/data_buffer.h"

namespace Orrin::Serialization {

class CMemDataObject : public TBufferDataObject<CMemDataObject, CDataBuffer>, public ISerializable
{
public:
    // The context (not owned) is answered by GetContext and handed to nested objects.
    explicit CMemDataObject(const Containers::IConstNamedAttributes* context = nullptr);
    // A deep copy: every value of `other` is written into this object again,
    // nested objects value by value. Values of type None are not copied.
    CMemDataObject(const CMemDataObject& other);
    CMemDataObject& operator=(const CMemDataObject&) = delete;
    ~CMemDataObject() override;

    // Set by an owner that fills the object with part of a state, so that
    // readers leave alone what it does not hold.
    void SetPartialData(bool partial) { m_partialData = partial; }
    bool HasValue(const char* name) const override;

    // Each write replaces what the name held by a new buffer (see
    // WritePlain); a null name stores nothing and fails.
    bool WriteObject(const char* name, const ISerialize& object) override;

    // True, also for an absent or null name.
    bool RemoveValue(const char* name) override;
    void Clear() override;

    // The stored form; true when "ids" and "data" were both written.
    bool Serialize(IWriteDataStream& stream) const override;
    // Reads the stored form. The names in "ids" decide which values remain:
    // values whose names are not listed are removed, the others read from
    // "data" (in place when they exist). A full stream without readable "ids"
    // empties the object; a partial one keeps the values it does not name. The
    // result is whether "ids" could be read.
    bool DeSerialize(const IReadDataStream& stream) override;

    // Writes every value into `stream` under its name (a nested object value by
    // value); true when every write succeeded.
    bool CopyTo(IWriteDataStream& stream) const;

    int GetCount() const { return static_cast<int>(m_values.size()); }
    // The buffer of a value, or null.
    const CDataBuffer* GetBuffer(const char* name) const { return Find(name); }

private:
    friend class TBufferDataObject<CMemDataObject, CDataBuffer>;
    class CMemDataSerializer;
    class CMemDataDeSerializer;

    CDataBuffer* Find(const char* name) const;
    // Stores a written buffer under a copy of the name.
    void Insert(const char* name, CDataBuffer* buffer);
    // A new buffer holds the value, whatever the name held: nothing is
    // compared.
    bool WritePlain(const char* name, const IBufferValue<CDataBuffer>& value);

    // Names are new[] copies owned by the map, as are the buffers.
    using CValues = boost::unordered_map<const char*, CDataBuffer*, Core::CFnv1aNameHash, Core::CNameEqual>;

    CValues m_values;
};

// Writes all values of a memory data object (not owned) into a stream, as
// CopyTo does; a null object writes nothing and fails.
class CMemDataObjectWriter : public ISerialize
{
public:
    explicit CMemDataObjectWriter(const CMemDataObject* object) : m_object(object) {}
    bool Serialize(IWriteDataStream& stream) const override { return m_object && m_object->CopyTo(stream); }

private:
    const CMemDataObject* m_object;
};

} // namespace Orrin::Serialization
