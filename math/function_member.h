// Writing and reading the sub-functions of function objects.
//
// A sub-function is written under its key as a typed nested object ("isNull",
// "type", content) and read back through the object factory: an object of the
// stored class is updated in place when the member already is one, otherwise a
// new one is created and read.
//
// None of the classes built on these helpers evaluates a null member, so a
// member stored as null is treated as a member that cannot be read: a
// complete stream installs the member's default and the read fails, a partial
// stream keeps the member. Borrowed members (shared instances) are never read
// into: a partial update goes to a private clone.
#pragma once

#include "core/ownership.h"
#include "core/serialization/type_serializer.h"

namespace Orrin::Math {

// Writes `member` (which may be null) under `key`; true when every write of it
// succeeded.
inline bool WriteFunctionMember(Serialization::IWriteDataStream& stream, const char* key,
                                const Serialization::ITypeSerializable* member)
{
    const Serialization::CTypeSerializer serializer(member);
    return stream.WriteObject(key, serializer);
}

// True when the nested stream holds an object stored as null.
inline bool IsStoredNull(const Serialization::IReadDataStream& stream)
{
    bool isNull = false;
    return stream.ReadBool("isNull", isNull) && isNull;
}

// Reads a member held in an owning holder. False, with the holder untouched,
// when the member cannot be read or is stored as null. On a partial stream a
// failed read may also answer true (a partial stream need not carry the
// member): callers only tell success from failure on complete streams.
template <typename T>
bool ReadHeldMember(const Serialization::IReadDataStream& stream, const char* key,
                    Core::TOwnershipWithClone<T>& holder)
{
    class CReader : public Serialization::IDeSerialize
    {
    public:
        explicit CReader(Core::TOwnershipWithClone<T>& holder) : m_holder(holder) {}
        bool DeSerialize(const Serialization::IReadDataStream& nested) override
        {
            if (IsStoredNull(nested))
                return false;
            Serialization::TOwnershipWithCloneTypeDeSerializer<T> reader(&m_holder);
            return reader.DeSerialize(nested);
        }

    private:
        Core::TOwnershipWithClone<T>& m_holder;
    };
    CReader reader(holder);
    return stream.ReadObject(key, reader);
}

// Reads a member into a working pointer (an object owned by the caller, or
// null): updated in place when the stored class is the working object's,
// replaced by a new object otherwise. A stored null counts as unreadable and
// leaves the pointer alone. On failure the pointer may have become null; the
// object it held is never deleted here.
template <typename T>
bool ReadWorkingMember(const Serialization::IReadDataStream& stream, const char* key, T*& working)
{
    class CReader : public Serialization::IDeSerialize
    {
    public:
        explicit CReader(T*& working) : m_working(working) {}
        bool DeSerialize(const Serialization::IReadDataStream& nested) override
        {
            if (IsStoredNull(nested))
                return false;
            Serialization::TRuntimeDeSerializer<T> reader(&m_working);
            return reader.DeSerialize(nested) && m_working;
        }

    private:
        T*& m_working;
    };
    CReader reader(working);
    return stream.ReadObject(key, reader);
}

// Members of objects that own or borrow all of their members under one flag
// (combinations, if-functions). Reading them goes in three steps:
//   1. a borrowing object about to read a partial stream first swaps each
//      member for its own clone (TakeClone) and becomes the owner;
//   2. each member is read into a working pointer that starts at the member
//      when owned, empty otherwise (ReadFlaggedMember); a member that cannot be
//      read from a complete stream gets its default;
//   3. each non-empty working pointer replaces its member, deleting an owned
//      member it replaces (ApplyFlaggedMember); the object then owns them all.
template <typename T>
void TakeClone(const T*& member)
{
    member = member ? member->Clone() : nullptr;
}

template <typename T, typename MakeDefault>
bool ReadFlaggedMember(const Serialization::IReadDataStream& stream, const char* key, const T* member, bool owned,
                       T*& working, MakeDefault makeDefault)
{
    // An owned member was made by this object as a non-const object.
    working = owned ? const_cast<T*>(member) : nullptr;
    const bool read = ReadWorkingMember(stream, key, working);
    if (!read && !stream.IsPartialData())
        working = makeDefault();
    return read;
}

template <typename T>
void ApplyFlaggedMember(const T*& member, bool owned, T* working)
{
    if (!working)
        return;
    if (owned && member != working)
        delete member;
    member = working;
}

} // namespace Orrin::Math
