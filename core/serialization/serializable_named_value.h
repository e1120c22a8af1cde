// Serializable pairs of a name and a value, the elements of the sequences that
// store dictionaries (named-attribute sets, model state snapshots). A pair is
// stored as "name" (text) and "value" (of the value's kind; a nested object for
// object values).
#pragma once

#include <type_traits>

#include "core/text/char_string.h"
#include "core/command.h"
#include "core/ref_count.h"
#include "core/serialization/container_serializers.h"
#include "core/serialization/type_serializer.h"

namespace Orrin::Serialization {

// A name and a value held by value: a 32-bit integer, a double, a text (held as
// a CCharString) or a serializable object.
template <typename T>
class TSerializableNamedValue : public ISerializable
{
public:
    TSerializableNamedValue() : m_value() {}
    TSerializableNamedValue(const char* name, const T& value) : m_name(name), m_value(value) {}

    // Both are attempted; true when both were written.
    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const bool valueWritten = TSequenceElement<T>::Write(stream, "value", m_value);
        return nameWritten && valueWritten;
    }

    // True when both were read. A text pair that misses one gives the stream's
    // partial flag instead, so a partial stream may carry only the changed part.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool nameRead = TSequenceElement<Core::CCharString>::Read(stream, "name", m_name);
        const bool valueRead = TSequenceElement<T>::Read(stream, "value", m_value);
        if (nameRead && valueRead)
            return true;
        if constexpr (std::is_same_v<T, Core::CCharString>)
            return stream.IsPartialData();
        else
            return false;
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name) { m_name.Set(name); }
    const T& GetValue() const { return m_value; }
    T& GetValue() { return m_value; }
    void SetValue(const T& value) { m_value = value; }

private:
    Core::CCharString m_name;
    T m_value;
};

// A name and a serializable object held through a pointer (not owned).
template <typename T>
class TSerializableNamedPointer : public ISerializable
{
public:
    TSerializableNamedPointer() = default;
    TSerializableNamedPointer(const char* name, T* object) : m_name(name), m_object(object) {}

    // A null object writes the name only and fails.
    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const bool valueWritten = m_object && stream.WriteObject("value", *m_object);
        return nameWritten && valueWritten;
    }

    // True when both were read, else the stream's partial flag.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool nameRead = TSequenceElement<Core::CCharString>::Read(stream, "name", m_name);
        const bool valueRead = m_object && stream.ReadObject("value", *m_object);
        return (nameRead && valueRead) || stream.IsPartialData();
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name) { m_name.Set(name); }
    T* GetObject() const { return m_object; }
    void SetObject(T* object) { m_object = object; }

private:
    Core::CCharString m_name;
    T* m_object = nullptr;
};

// A name and a typed object (T derives from ITypeSerializable and has a type
// record) stored as a nullable typed object, so that reading may replace it by
// an object of another class. The object and the init command handed to the
// typed reader live in reference-counted items shared with copies of the pair;
// the last pair to let go deletes them.
template <typename T>
class TSerializableNamedTypedPointer : public ISerializable
{
public:
    using CInitCommand = Core::TIArgCommand<T*>;

    TSerializableNamedTypedPointer() : TSerializableNamedTypedPointer(nullptr, nullptr) {}
    // Takes over the object and the init command (either may be null).
    TSerializableNamedTypedPointer(const char* name, T* object, CInitCommand* initCommand = nullptr)
        : m_name(name), m_object(new Core::RefCountItem<T*>(object)),
          m_initCommand(new Core::RefCountItem<CInitCommand*>(initCommand))
    {
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const CTypeSerializer writer(GetObject());
        const bool valueWritten = stream.WriteObject("value", writer);
        return nameWritten && valueWritten;
    }

    // Reads the object through the typed reader, starting from the held object.
    // A failed read on a full stream leaves the pair null; a new object replaces
    // the held one (released, deleted with the last pair holding it). True when
    // both were read, else the stream's partial flag.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool nameRead = TSequenceElement<Core::CCharString>::Read(stream, "name", m_name);
        T* const held = GetObject();
        T* working = held;
        TRuntimeDeSerializer<T> reader(&working, m_initCommand->GetValue());
        const bool valueRead = stream.ReadObject("value", reader);
        if (!valueRead && !stream.IsPartialData())
            working = nullptr;
        if (working != held)
            SetObject(working);
        return (nameRead && valueRead) || stream.IsPartialData();
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name) { m_name.Set(name); }
    T* GetObject() const { return m_object->GetValue(); }
    // Takes over the object; copies of the pair keep the one they share.
    void SetObject(T* object) { m_object = Core::RefCountItemPtr<T*>(new Core::RefCountItem<T*>(object)); }
    CInitCommand* GetInitCommand() const { return m_initCommand->GetValue(); }
    // Takes over the command in a holder of its own; copies of the pair keep
    // the one they share.
    void SetInitCommand(CInitCommand* command)
    {
        m_initCommand = Core::RefCountItemPtr<CInitCommand*>(new Core::RefCountItem<CInitCommand*>(command));
    }

private:
    Core::CCharString m_name;
    Core::RefCountItemPtr<T*> m_object;
    Core::RefCountItemPtr<CInitCommand*> m_initCommand;
};

} // namespace Orrin::Serialization
