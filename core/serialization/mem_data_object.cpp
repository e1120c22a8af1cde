#include "core/serialization/mem_data_object.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/serialization/container_serializers.h"

namespace Orrin::Serialization {

namespace {

constexpr const char* kIds = "ids";
constexpr const char* kIdPrefix = "id";
constexpr const char* kData = "data";

bool NameLess(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0;
}

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    return copy;
}

} // namespace

// Writes every buffer as a nested object named after its value.
class CMemDataObject::CMemDataSerializer : public ISerialize
{
public:
    explicit CMemDataSerializer(const CMemDataObject& object) : m_object(object) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        bool all = true;
        for (const auto& [name, buffer] : m_object.m_values)
            all = stream.WriteObject(name, *buffer) && all;
        return all;
    }

private:
    const CMemDataObject& m_object;
};

// Reads the listed values: existing buffers in place, new ones into new buffers
// that are kept even when their read fails (they then hold None).
class CMemDataObject::CMemDataDeSerializer : public IDeSerialize
{
public:
    CMemDataDeSerializer(CMemDataObject& object, const std::vector<const char*>& names)
        : m_object(object), m_names(names)
    {
    }

    bool DeSerialize(const IReadDataStream& stream) override
    {
        for (const char* name : m_names)
        {
            if (CDataBuffer* buffer = m_object.Find(name))
            {
                stream.ReadObject(name, *buffer);
                continue;
            }
            // The new buffer gets the object's context, like every buffer the
            // object makes, so nested objects read here answer it too.
            CDataBuffer* buffer = new CDataBuffer(0, m_object.m_context);
            stream.ReadObject(name, *buffer);
            m_object.Insert(name, buffer);
        }
        return true;
    }

private:
    CMemDataObject& m_object;
    const std::vector<const char*>& m_names;
};

CMemDataObject::CMemDataObject(const Containers::IConstNamedAttributes* context) : TBufferDataObject(context, false)
{
}

CMemDataObject::CMemDataObject(const CMemDataObject& other)
    : IReadDataStream(), IWriteDataStream(), ISerialize(), IDeSerialize(), TBufferDataObject(other.m_context, false),
      ISerializable()
{
    for (const auto& [name, buffer] : other.m_values)
        buffer->WriteTo(*this, name);
}

CMemDataObject::~CMemDataObject()
{
    Clear();
}

CDataBuffer* CMemDataObject::Find(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : it->second;
}

void CMemDataObject::Insert(const char* name, CDataBuffer* buffer)
{
    // The copy comes first: `name` may be the key that RemoveValue frees.
    char* key = CopyName(name);
    RemoveValue(key);
    m_values.emplace(key, buffer);
}

bool CMemDataObject::HasValue(const char* name) const
{
    return Find(name) != nullptr;
}

bool CMemDataObject::WritePlain(const char* name, const IBufferValue<CDataBuffer>& value)
{
    if (!name)
        return false;
    // The copy comes first: `name` may be the key that RemoveValue frees.
    char* key = CopyName(name);
    RemoveValue(key);
    // The value is written before the buffer is entered, so an object that
    // writes this very data object into it never meets a half-made entry.
    CDataBuffer* buffer = new CDataBuffer(0, m_context);
    const bool result = value.WriteInto(*buffer);
    RemoveValue(key);
    m_values.emplace(key, buffer);
    return result;
}

bool CMemDataObject::WriteObject(const char* name, const ISerialize& object)
{
    const auto write = [&](CDataBuffer& buffer) { return buffer.WriteObject(object); };
    return WritePlain(name, MakeBufferValue<CDataBuffer>([](const CDataBuffer&) { return false; }, write));
}

bool CMemDataObject::RemoveValue(const char* name)
{
    if (!name)
        return true;
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return true;
    const char* key = it->first;
    CDataBuffer* buffer = it->second;
    m_values.erase(it);
    delete[] key;
    delete buffer;
    return true;
}

void CMemDataObject::Clear()
{
    for (const auto& [name, buffer] : m_values)
    {
        delete[] name;
        delete buffer;
    }
    m_values.clear();
}

bool CMemDataObject::CopyTo(IWriteDataStream& stream) const
{
    bool all = true;
    for (const auto& [name, buffer] : m_values)
        all = buffer->WriteTo(stream, name) && all;
    return all;
}

bool CMemDataObject::Serialize(IWriteDataStream& stream) const
{
    std::vector<const char*> names;
    names.reserve(m_values.size());
    for (const auto& entry : m_values)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end(), NameLess);

    const TStdContainerSerializer<std::vector<const char*>> idsWriter(names, kIdPrefix);
    const bool idsWritten = stream.WriteObject(kIds, idsWriter);
    const CMemDataSerializer dataWriter(*this);
    const bool dataWritten = stream.WriteObject(kData, dataWriter);
    return idsWritten && dataWritten;
}

bool CMemDataObject::DeSerialize(const IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();

    // One empty entry per value: on a partial stream the entries that are not
    // read stand for the current names at the same positions.
    std::vector<char*> readNames(m_values.size(), nullptr);
    TStdContainerDeSerializer<std::vector<char*>> idsReader(readNames, kIdPrefix);
    const bool result = stream.ReadObject(kIds, idsReader);

    std::vector<const char*> current;
    current.reserve(m_values.size());
    for (const auto& entry : m_values)
        current.push_back(entry.first);
    std::sort(current.begin(), current.end(), NameLess);

    std::vector<const char*> names;
    names.reserve(readNames.size());
    for (size_t i = 0; i < readNames.size(); ++i)
    {
        const char* name = readNames[i];
        if (!name && partial && i < current.size())
            name = current[i];
        if (name && *name)
            names.push_back(name);
    }

    // Values the new list does not name go. The list may point at current
    // names, but only at ones that stay.
    std::vector<const char*> kept(names);
    std::sort(kept.begin(), kept.end(), NameLess);
    for (const char* name : current)
        if (!std::binary_search(kept.begin(), kept.end(), name, NameLess))
            RemoveValue(name);

    CMemDataDeSerializer dataReader(*this, names);
    stream.ReadObject(kData, dataReader);

    for (char*& name : readNames)
        TSequenceElement<char*>::Release(name);
    return result;
}

} // namespace Orrin::Serialization
