// The format-independent contract through which every persistent object writes
// and reads itself: a data stream of named values (bool, 32- and 64-bit
// integers, float, double, text, binary data, nested objects). An object never
// knows whether it goes to XML, INI, memory or an undo snapshot.
//
// A name holds one value at a time. Reads do not check the kind: the data
// object converts what it holds, or refuses. A read that fails returns false
// and leaves the destination unchanged. Texts and byte blocks handed out by
// reads are new[] buffers the caller frees with delete[] (byte blocks as
// unsigned char[]).
//
// The context is a read-only attribute set shared by a root data object and
// every nested stream; its attribute "ApplicativeContext" tells objects why they
// are written or read ("Preset", "Undo"). A partial stream carries only changed
// values: readers keep the current state for missing ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers/named_attributes.h"

namespace Orrin::Serialization {

class IDeSerialize;
class ISerialize;

class IReadDataStream
{
public:
    virtual bool IsPartialData() const = 0;
    virtual bool ReadBool(const char* name, bool& value) const = 0;
    virtual bool ReadInt32(const char* name, int32_t& value) const = 0;
    virtual bool ReadInt64(const char* name, int64_t& value) const = 0;
    virtual bool ReadFloat(const char* name, float& value) const = 0;
    virtual bool ReadDouble(const char* name, double& value) const = 0;
    virtual bool ReadString(const char* name, char*& text) const = 0;
    virtual bool ReadData(const char* name, void*& data, int32_t& size) const = 0;
    virtual bool ReadData(const char* name, void*& data, size_t& size) const = 0;
    // The object's own result; false when there is no such value.
    virtual bool ReadObject(const char* name, IDeSerialize& object) const = 0;
    // With a null buffer only reports the byte count; with a buffer smaller
    // than needed reports the needed count and fails; else copies and reports
    // the bytes written.
    virtual bool ReadDataInto(const char* name, void* buffer, size_t& size) const = 0;
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IReadDataStream() = default;
};

class IWriteDataStream
{
public:
    virtual bool WriteBool(const char* name, const bool& value) = 0;
    virtual bool WriteInt32(const char* name, const int32_t& value) = 0;
    virtual bool WriteInt64(const char* name, const int64_t& value) = 0;
    virtual bool WriteFloat(const char* name, const float& value) = 0;
    virtual bool WriteDouble(const char* name, const double& value) = 0;
    virtual bool WriteString(const char* name, const char* text) = 0;
    virtual bool WriteData(const char* name, const void* data, size_t size) = 0;
    // Replaces the name's value by a nested stream the object writes into; the
    // nested value stays even when the object's write fails.
    virtual bool WriteObject(const char* name, const ISerialize& object) = 0;
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IWriteDataStream() = default;
};

// The interface of every data object.
class IReadWriteDataStream : public virtual IReadDataStream, public virtual IWriteDataStream
{
public:
    const Containers::IConstNamedAttributes* GetContext() const override = 0;
};

class ISerialize
{
public:
    virtual bool Serialize(IWriteDataStream& stream) const = 0;
    virtual ~ISerialize() = default;
};

class IDeSerialize
{
public:
    virtual bool DeSerialize(const IReadDataStream& stream) = 0;
    virtual ~IDeSerialize() = default;
};

class ISerializable : public virtual ISerialize, public virtual IDeSerialize
{
};

// A serializable object whose concrete class is known only at run time; it is
// recreated from its class GUID through the object factory.
class ITypeSerializable : public virtual ISerializable
{
public:
    // The brace-enclosed class GUID text, owned by the class.
    virtual const char* GetTypeGUID() const = 0;
};

} // namespace Orrin::Serialization
