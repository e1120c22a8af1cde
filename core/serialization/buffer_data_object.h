// The reads and the plain writes of the data objects whose values are typed
// buffers (mem_data_object.h, incremental_mem_data_object.h), written once: a
// read finds the value's buffer (Derived::GetBuffer, null when there is none)
// and lets it read, so a missing value fails and reads never convert between
// kinds; a write hands Derived::WritePlain the value, which can tell whether a
// buffer holds it already and write itself into one. Nested objects, presence,
// removal and the stored forms are each object's own.
#pragma once

#include "core/serialization/data_object.h"

namespace Orrin::Serialization {

// A value to write into a buffer of type Buffer.
template <class Buffer>
class IBufferValue
{
public:
    // Asks only and leaves the buffer as it is, so it can be called before deciding whether to
    // write.
    virtual bool IsHeldBy(const Buffer& buffer) const = 0;
    // The buffer's result.
    virtual bool WriteInto(Buffer& buffer) const = 0;

protected:
    // Protected and not virtual: a value cannot be deleted through this interface, so whoever
    // creates the concrete value also ends it.
    ~IBufferValue() = default;
};

// Puts a pair of callables behind the interface: one compares, the other writes. The kind of the
// value is known only inside them, so code holding an IBufferValue can handle an integer, a text
// or a data block alike.
template <class Buffer, typename Equal, typename Write>
class TBufferValue final : public IBufferValue<Buffer>
{
public:
    // The callables are copied, but the lambdas passed in this file capture by reference. The
    // copies therefore still refer to the caller's arguments, and the value must not be kept after
    // the write call returns.
    TBufferValue(Equal equal, Write write) : m_equal(equal), m_write(write) {}
    bool IsHeldBy(const Buffer& buffer) const override { return m_equal(buffer); }
    bool WriteInto(Buffer& buffer) const override { return m_write(buffer); }

private:
    Equal m_equal;
    Write m_write;
};

// Deduces the two lambda types, which have no names to spell out. Buffer appears in no parameter,
// so the caller has to give it explicitly.
template <class Buffer, typename Equal, typename Write>
TBufferValue<Buffer, Equal, Write> MakeBufferValue(Equal equal, Write write)
{
    return {equal, write};
}

// Derived passes itself as the first argument and must provide GetBuffer(name), callable on a
// const object, and WritePlain(name, value), both accessible from here. Calls to them are resolved
// at compile time, so neither needs to be virtual.
template <class Derived, class Buffer>
class TBufferDataObject : public IDataObject
{
public:
    bool IsPartialData() const override { return m_partialData; }
    const Containers::IConstNamedAttributes* GetContext() const override { return m_context; }

    // As in the other reads, the lambda refers to the caller's variable, so the buffer fills it
    // directly. With no buffer under the name the lambda is not run: the result is false and the
    // variable keeps its former content.
    bool ReadBool(const char* name, bool& value) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadBool(value); });
    }
    bool ReadInt32(const char* name, int32_t& value) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadInt32(value); });
    }
    bool ReadInt64(const char* name, int64_t& value) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadInt64(value); });
    }
    bool ReadFloat(const char* name, float& value) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadFloat(value); });
    }
    bool ReadDouble(const char* name, double& value) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadDouble(value); });
    }
    bool ReadString(const char* name, char*& text) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadString(text); });
    }
    bool ReadData(const char* name, void*& data, int32_t& size) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadData(data, size); });
    }
    // Differs from the overload above only in the type of the size, which selects the matching
    // ReadData of the buffer.
    bool ReadData(const char* name, void*& data, size_t& size) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadData(data, size); });
    }
    bool ReadObject(const char* name, IDeSerialize& object) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadObject(object); });
    }
    // The size travels by reference, so a change the buffer makes to it reaches the caller.
    bool ReadDataInto(const char* name, void* data, size_t& size) const override
    {
        return ReadWith(name, [&](const Buffer& buffer) { return buffer.ReadDataInto(data, size); });
    }

    bool WriteBool(const char* name, const bool& value) override
    {
        return WriteWith(name, value, [&](Buffer& buffer) { return buffer.WriteBool(value); });
    }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return WriteWith(name, value, [&](Buffer& buffer) { return buffer.WriteInt32(value); });
    }
    bool WriteInt64(const char* name, const int64_t& value) override
    {
        return WriteWith(name, value, [&](Buffer& buffer) { return buffer.WriteInt64(value); });
    }
    bool WriteFloat(const char* name, const float& value) override
    {
        return WriteWith(name, value, [&](Buffer& buffer) { return buffer.WriteFloat(value); });
    }
    bool WriteDouble(const char* name, const double& value) override
    {
        return WriteWith(name, value, [&](Buffer& buffer) { return buffer.WriteDouble(value); });
    }
    // T becomes const char* here, so the comparison uses the buffer's IsEqual for that type. A
    // Buffer lacking that overload but having one for bool would still compile, with the pointer
    // converted to bool.
    bool WriteString(const char* name, const char* text) override
    {
        return WriteWith(name, text, [&](Buffer& buffer) { return buffer.WriteString(text); });
    }
    // WriteWith carries a single value, while a block needs pointer and size together in both the
    // comparison and the write, so the pair of callables is built here.
    bool WriteData(const char* name, const void* data, size_t size) override
    {
        return static_cast<Derived&>(*this).WritePlain(
            name, MakeBufferValue<Buffer>([&](const Buffer& buffer) { return buffer.IsEqual(data, size); },
                                          [&](Buffer& buffer) { return buffer.WriteData(data, size); }));
    }

protected:
    // The context is kept as a plain pointer and not deleted here, so it must stay valid as long
    // as this object hands it out.
    TBufferDataObject(const Containers::IConstNamedAttributes* context, bool partialData)
        : m_context(context), m_partialData(partialData)
    {
    }
    TBufferDataObject(const TBufferDataObject&) = delete;
    TBufferDataObject& operator=(const TBufferDataObject&) = delete;
    ~TBufferDataObject() override = default;

    const Containers::IConstNamedAttributes* m_context;
    bool m_partialData;

private:
    // The order in the return matters: the buffer pointer is tested before it is dereferenced.
    template <typename ReadValue>
    bool ReadWith(const char* name, ReadValue read) const
    {
        // The downcast holds only while the object really is a Derived, so reads must not be
        // called from this base's constructor or destructor.
        const Buffer* buffer = static_cast<const Derived&>(*this).GetBuffer(name);
        return buffer && read(*buffer);
    }
    // Pairs the given write with an equality test on the same value. T picks the IsEqual overload,
    // so an int32_t 5 is compared as int32_t and not as int64_t or double.
    template <typename T, typename WriteValue>
    bool WriteWith(const char* name, const T& value, WriteValue write)
    {
        // The temporary value and the lambdas in it last until WritePlain returns, which is long
        // enough for a call that uses them at once. The result is passed on unchanged.
        return static_cast<Derived&>(*this).WritePlain(
            name, MakeBufferValue<Buffer>([&](const Buffer& buffer) { return buffer.IsEqual(value); }, write));
    }
};

} // namespace Orrin::Serialization
