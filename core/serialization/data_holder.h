// Holders of one unnamed value, and the adapters that present one named value
// of a stream as such a holder.
#pragma once

#include "core/text/char_string.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

// The reading side of a single value, with the operations of a stream but no name argument. Code
// written against it works the same on a value in memory (CDataBuffer) and on a named entry of a
// stream (CReadDataStreamAttribute).
class IReadDataHolder
{
public:
    virtual bool IsPartialData() const = 0;
    virtual bool ReadBool(bool& value) const = 0;
    virtual bool ReadInt32(int32_t& value) const = 0;
    virtual bool ReadInt64(int64_t& value) const = 0;
    virtual bool ReadFloat(float& value) const = 0;
    virtual bool ReadDouble(double& value) const = 0;
    // The caller receives the text and must free it with delete[]. Success with a null pointer is
    // possible: CDataBuffer returns it for a stored null text.
    virtual bool ReadString(char*& text) const = 0;
    virtual bool ReadData(void*& data, int32_t& size) const = 0;
    // The type of the caller's size variable selects the overload. CDataBuffer refuses a block
    // above INT32_MAX bytes through the 32-bit one, so large blocks need this one.
    virtual bool ReadData(void*& data, size_t& size) const = 0;
    virtual bool ReadObject(IDeSerialize& object) const = 0;
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IReadDataHolder() = default;
};

// The writing side, kept separate so that a holder can offer one direction only, as the two stream
// adapters below do.
class IWriteDataHolder
{
public:
    virtual bool WriteBool(const bool& value) = 0;
    virtual bool WriteInt32(const int32_t& value) = 0;
    virtual bool WriteInt64(const int64_t& value) = 0;
    virtual bool WriteFloat(const float& value) = 0;
    virtual bool WriteDouble(const double& value) = 0;
    virtual bool WriteString(const char* text) = 0;
    virtual bool WriteData(const void* data, size_t size) = 0;
    virtual bool WriteObject(const ISerialize& object) = 0;
    virtual ~IWriteDataHolder() = default;
};

// Virtual inheritance leaves one copy of each interface in a class that reaches it virtually along
// several paths, so converting to either one stays unambiguous.
class IReadWriteDataHolder : public virtual IReadDataHolder, public virtual IWriteDataHolder
{
};

// The value `name` of a stream (not owned), read as a holder. With an empty
// name, ReadObject lets the object read the stream itself.
class CReadDataStreamAttribute : public IReadDataHolder
{
public:
    CReadDataStreamAttribute(const IReadDataStream& stream, const char* name) : m_stream(stream), m_name(name) {}

    bool IsPartialData() const override { return m_stream.IsPartialData(); }
    bool ReadBool(bool& value) const override { return m_stream.ReadBool(m_name, value); }
    bool ReadInt32(int32_t& value) const override { return m_stream.ReadInt32(m_name, value); }
    bool ReadInt64(int64_t& value) const override { return m_stream.ReadInt64(m_name, value); }
    bool ReadFloat(float& value) const override { return m_stream.ReadFloat(m_name, value); }
    bool ReadDouble(double& value) const override { return m_stream.ReadDouble(m_name, value); }
    bool ReadString(char*& text) const override { return m_stream.ReadString(m_name, text); }
    bool ReadData(void*& data, int32_t& size) const override { return m_stream.ReadData(m_name, data, size); }
    bool ReadData(void*& data, size_t& size) const override { return m_stream.ReadData(m_name, data, size); }
    bool ReadObject(IDeSerialize& object) const override
    {
        // An empty name means the object's entries lie directly in this stream instead of in a
        // nested object. The other reads have no such case and pass the name on as it is.
        return m_name.IsEmpty() ? object.DeSerialize(m_stream) : m_stream.ReadObject(m_name, object);
    }
    const Containers::IConstNamedAttributes* GetContext() const override { return m_stream.GetContext(); }

private:
    // Held by reference, so the stream must outlive the adapter.
    const IReadDataStream& m_stream;
    Core::CCharString m_name;
};

// The value `name` of a stream (not owned), written as a holder. With an empty
// name, WriteObject lets the object write into the stream itself.
class CWriteDataStreamAttribute : public IWriteDataHolder
{
public:
    CWriteDataStreamAttribute(IWriteDataStream& stream, const char* name) : m_stream(stream), m_name(name) {}

    bool WriteBool(const bool& value) override { return m_stream.WriteBool(m_name, value); }
    bool WriteInt32(const int32_t& value) override { return m_stream.WriteInt32(m_name, value); }
    bool WriteInt64(const int64_t& value) override { return m_stream.WriteInt64(m_name, value); }
    bool WriteFloat(const float& value) override { return m_stream.WriteFloat(m_name, value); }
    bool WriteDouble(const double& value) override { return m_stream.WriteDouble(m_name, value); }
    bool WriteString(const char* text) override { return m_stream.WriteString(m_name, text); }
    bool WriteData(const void* data, size_t size) override { return m_stream.WriteData(m_name, data, size); }
    bool WriteObject(const ISerialize& object) override
    {
        // Mirrors the reading adapter: what is written with an empty name lands among the stream's
        // own entries and must be read back with an empty name too. Several objects written this
        // way share one set of names.
        return m_name.IsEmpty() ? object.Serialize(m_stream) : m_stream.WriteObject(m_name, object);
    }

private:
    // The adapter buffers nothing; each write goes straight to this stream, which must outlive it.
    IWriteDataStream& m_stream;
    Core::CCharString m_name;
};

} // namespace Orrin::Serialization
