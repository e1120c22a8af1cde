// Stored form of a nullable object whose concrete class is known only at run
// time (curves, surfaces, constants, custom property values). It is a nested
// object holding, in this order:
//   "isNull"  bool, true for a null pointer (nothing else follows then);
//   "type"    the class GUID text;
//   content   the object's own values, under "content" + GUID encoded with the
//             name alphabet (a valid XML element name, 60 characters for a
//             braced GUID). Readers also accept the plain name "content".
// Readers recreate the object through the object factory from its class GUID.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>

#include "core/command.h"
#include "core/ownership.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

// The name of the content of an object of class `typeGUID`: a new[] text the
// caller frees.
char* CreateTypeContentName(const char* typeGUID);

// Reads an object's content under its encoded name or, failing that, under
// "content"; the result is the last read's.
bool ReadTypeContent(const IReadDataStream& stream, const char* typeGUID, IDeSerialize& object);

// Writes the object (which may be null; not owned) in the stored form above.
class CTypeSerializer : public ISerialize
{
public:
    explicit CTypeSerializer(const ITypeSerializable* object) : m_object(object) {}
    bool Serialize(IWriteDataStream& stream) const override;

private:
    const ITypeSerializable* m_object;
};

// Reads a stored object into the caller's pointer to T (T derives from
// ITypeSerializable and has a type record, Runtime::TTypeIdentity):
// - "isNull" true: the pointer becomes null;
// - a stored type other than the held object's: a new object of that class is
//   created (the init command, when given, runs on it first), its content read,
//   and it replaces the pointer; the held object is never deleted here, its
//   owner decides; an unknown class or a failed read leaves the pointer null;
// - the same type: the content is read into the held object in place;
// - on a partial stream without "type": the held object is updated in place.
// Objects created during a failed read are deleted before it reports.
template <typename T>
class TRuntimeDeSerializer : public IDeSerialize
{
    // A const T (objects held as const) is read like T: the objects reached
    // through the target are the caller's to update.
    using Object = std::remove_const_t<T>;

public:
    explicit TRuntimeDeSerializer(T** target, Core::TIArgCommand<T*>* initCommand = nullptr)
        : m_target(target), m_initCommand(initCommand)
    {
    }

    bool DeSerialize(const IReadDataStream& stream) override
    {
        if (!m_target)
            return false;
        bool isNull = false;
        const bool hasIsNull = stream.ReadBool("isNull", isNull);
        if (hasIsNull && isNull)
        {
            *m_target = nullptr;
            return true;
        }
        if (!hasIsNull && !stream.IsPartialData())
            return false;

        char* typeText = nullptr;
        if (!stream.ReadString("type", typeText))
        {
            if (!stream.IsPartialData() || !*m_target)
                return false;
            return ReadTypeContent(stream, (*m_target)->GetTypeGUID(), Mutable(*m_target));
        }
        const std::unique_ptr<char[]> type(typeText);

        T* current = *m_target;
        if (current && Core::CNameEqual{}(current->GetTypeGUID(), type.get()))
            return ReadTypeContent(stream, type.get(), Mutable(current));

        Object* created = Runtime::CreateObject<Object>(type.get());
        if (!created)
        {
            *m_target = nullptr;
            return false;
        }
        if (m_initCommand)
            m_initCommand->Execute(created);
        if (!ReadTypeContent(stream, type.get(), *created))
        {
            delete created;
            *m_target = nullptr;
            return false;
        }
        *m_target = created;
        return true;
    }

private:
    static Object& Mutable(T* object) { return *const_cast<Object*>(object); }

    T** m_target;
    Core::TIArgCommand<T*>* m_initCommand;
};

// Reads a stored object into an owning holder. A shared (not owned) object is
// never modified: a partial update goes to a private clone, which the holder
// then owns. On failure the holder is unchanged and the result is the
// stream's partial flag (a partial stream may simply not carry the object).
template <typename T>
class TOwnershipWithCloneTypeDeSerializer : public IDeSerialize
{
public:
    explicit TOwnershipWithCloneTypeDeSerializer(Core::TOwnershipWithClone<T>* holder) : m_holder(holder) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        if (!m_holder)
            return false;
        using Object = std::remove_const_t<T>;
        // The holder keeps its object as const; an owned one is this holder's to update.
        Object* held = const_cast<Object*>(m_holder->Get());
        Object* working = nullptr;
        if (m_holder->IsOwned())
            working = held;
        else if (stream.IsPartialData())
        {
            bool isNull = false;
            stream.ReadBool("isNull", isNull);
            char* typeText = nullptr;
            if (stream.ReadString("type", typeText))
                delete[] typeText;
            else if (held)
                working = const_cast<Object*>(static_cast<const Object*>(held->Clone()));
        }

        TRuntimeDeSerializer<Object> reader(&working);
        if (reader.DeSerialize(stream))
        {
            // Set deletes the owned previous object when it is replaced.
            m_holder->Set(working, true);
            return true;
        }
        if (working != held)
            delete working;
        return stream.IsPartialData();
    }

private:
    Core::TOwnershipWithClone<T>* m_holder;
};

// Tells what a stream holds without reading an object: on a partial stream,
// whether "isNull" and "type" are present, so the caller can tell a complete
// object from changes to the current one.
class CTypeDeSerializerTester : public IDeSerialize
{
public:
    bool DeSerialize(const IReadDataStream& stream) override;

    bool IsPartialData() const { return m_partialData; }
    bool HasRun() const { return m_ran; }
    bool HasIsNull() const { return m_hasIsNull; }
    bool HasType() const { return m_hasType; }

private:
    bool m_partialData = false;
    bool m_ran = false;
    bool m_hasIsNull = false;
    bool m_hasType = false;
};

} // namespace Orrin::Serialization
