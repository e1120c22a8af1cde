// Serializers of whole collections, stored as counted sequences (see
// counted_sequence.h): lists (any container with begin, end, push_back and
// erase, such as std::list or std::vector) and indexed vectors
// (Core::TDynamicVector, Core::Array or std::vector).
//
// Elements are written with the stream operation of their kind: 32-bit
// integers as int32, doubles as double, texts (const char*, owned char* or
// CCharString) as text, and every other element as a nested object written by
// its own Serialize and read by its own DeSerialize (a pointer element designates
// the object it points at). Owned char* elements are freed when a read replaces
// them and when a read erases them.
//
// Stored counts are not trusted: a negative count counts as a missing one, and
// a read never grows a collection by elements that are not in the stream (the
// first missing new element ends the growth), so a damaged count can neither
// loop for ever nor exhaust memory. Elements that already exist are read on
// past a missing one: partial streams (undo differences) carry only some.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/text/char_string.h"
#include "core/command.h"
#include "core/serialization/counted_sequence.h"

namespace Orrin::Serialization {

// How one element (or the value of a named pair) is written and read: as a
// nested object, by default.
template <typename E>
struct TSequenceElement
{
    static bool Write(IWriteDataStream& stream, const char* name, const E& element)
    {
        return stream.WriteObject(name, element);
    }
    static bool Read(const IReadDataStream& stream, const char* name, E& element)
    {
        return stream.ReadObject(name, element);
    }
    static void Release(E&) {}
};

// A pointer element stands for the object it points at (not owned); a null
// element neither writes nor reads.
template <typename T>
struct TSequenceElement<T*>
{
    static bool Write(IWriteDataStream& stream, const char* name, T* const& element)
    {
        return element && stream.WriteObject(name, *element);
    }
    static bool Read(const IReadDataStream& stream, const char* name, T*& element)
    {
        return element && stream.ReadObject(name, *element);
    }
    static void Release(T*&) {}
};

template <>
struct TSequenceElement<int32_t>
{
    static bool Write(IWriteDataStream& stream, const char* name, const int32_t& element)
    {
        return stream.WriteInt32(name, element);
    }
    static bool Read(const IReadDataStream& stream, const char* name, int32_t& element)
    {
        return stream.ReadInt32(name, element);
    }
    static void Release(int32_t&) {}
};

template <>
struct TSequenceElement<double>
{
    static bool Write(IWriteDataStream& stream, const char* name, const double& element)
    {
        return stream.WriteDouble(name, element);
    }
    static bool Read(const IReadDataStream& stream, const char* name, double& element)
    {
        return stream.ReadDouble(name, element);
    }
    static void Release(double&) {}
};

// Texts that are only written.
template <>
struct TSequenceElement<const char*>
{
    static bool Write(IWriteDataStream& stream, const char* name, const char* const& element)
    {
        return stream.WriteString(name, element);
    }
    static void Release(const char*&) {}
};

// Owned texts (new[]): a successful read frees the text it replaces.
template <>
struct TSequenceElement<char*>
{
    static bool Write(IWriteDataStream& stream, const char* name, char* const& element)
    {
        return stream.WriteString(name, element);
    }
    static bool Read(const IReadDataStream& stream, const char* name, char*& element)
    {
        char* text = nullptr;
        if (!stream.ReadString(name, text))
            return false;
        delete[] element;
        element = text;
        return true;
    }
    static void Release(char*& element)
    {
        delete[] element;
        element = nullptr;
    }
};

template <>
struct TSequenceElement<Core::CCharString>
{
    static bool Write(IWriteDataStream& stream, const char* name, const Core::CCharString& element)
    {
        return stream.WriteString(name, element.GetString());
    }
    static bool Read(const IReadDataStream& stream, const char* name, Core::CCharString& element)
    {
        char* text = nullptr;
        if (!stream.ReadString(name, text))
            return false;
        if (text)
            element.Adopt(text);
        else
            element.Set(nullptr);
        return true;
    }
    static void Release(Core::CCharString&) {}
};

namespace Detail {

template <typename T>
int ClampedCount(T count)
{
    return count > static_cast<T>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int>(count);
}

// Indexed vectors: the framework's (GetCount, Add, SetSize or SetCount) and std::vector.
template <typename V>
int GetVectorCount(const V& vector)
{
    if constexpr (requires { vector.GetCount(); })
        return vector.GetCount();
    else
        return ClampedCount(vector.size());
}

template <typename V, typename E>
void AppendToVector(V& vector, E&& element)
{
    if constexpr (requires { vector.Add(element); })
        vector.Add(element);
    else
        vector.push_back(std::forward<E>(element));
}

template <typename V>
void TruncateVector(V& vector, int count)
{
    if constexpr (requires { vector.SetSize(count, false); })
        vector.SetSize(count, false);
    else if constexpr (requires { vector.SetCount(count); })
        vector.SetCount(count);
    else
        vector.resize(static_cast<size_t>(count));
}

template <typename V>
using TVectorElement = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;

} // namespace Detail

// Writes a list: the count, then every element in order. Every write is
// attempted; true only when all succeeded.
template <typename Container, typename Element = TSequenceElement<typename Container::value_type>>
class TStdContainerSerializer : public ISerialize
{
public:
    TStdContainerSerializer(const Container& container, const char* prefix) : m_container(container), m_prefix(prefix)
    {
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        CCountedSequenceNames names(m_prefix);
        bool all = stream.WriteInt32(names.GetCountName(), Detail::ClampedCount(m_container.size()));
        int index = 0;
        for (auto it = m_container.begin(); it != m_container.end() && index < std::numeric_limits<int32_t>::max();
             ++it, ++index)
            all = Element::Write(stream, names.GetItemName(index), *it) && all;
        return all;
    }

private:
    const Container& m_container;
    const char* m_prefix;
};

// Rebuilds a list from its stored count:
// - a missing (or negative) count fails on a full stream with the list
//   unchanged; on a partial stream the count is the list's length;
// - existing elements below the count are read in place;
// - further elements are made (default value, then the init command when
//   given), read and appended; the first one that does not read ends the
//   growth, and on a full stream so does any earlier failure;
// - elements at and above the count are erased.
// True when the count and every element were read, else the stream's partial flag.
template <typename Container, typename Element = TSequenceElement<typename Container::value_type>>
class TStdContainerDeSerializer : public IDeSerialize
{
public:
    using ElementType = typename Container::value_type;

    // The init command (not owned) prepares each new element before it is read.
    TStdContainerDeSerializer(Container& container, const char* prefix,
                              Core::TIArgCommand<ElementType&>* initCommand = nullptr)
        : m_container(container), m_prefix(prefix), m_initCommand(initCommand)
    {
    }

    bool DeSerialize(const IReadDataStream& stream) override
    {
        m_ran = true;
        const bool partial = stream.IsPartialData();
        int32_t count = 0;
        bool allRead = ReadSequenceCount(stream, m_prefix, count);
        if (!allRead)
        {
            if (!partial)
                return false;
            count = Detail::ClampedCount(m_container.size());
        }

        CCountedSequenceNames names(m_prefix);
        int index = 0;
        auto it = m_container.begin();
        for (; it != m_container.end() && index < count; ++it, ++index)
            allRead = Element::Read(stream, names.GetItemName(index), *it) && allRead;

        if (it != m_container.end())
        {
            for (auto erased = it; erased != m_container.end(); ++erased)
                Element::Release(*erased);
            m_container.erase(it, m_container.end());
        }

        for (; index < count && (allRead || partial); ++index)
        {
            ElementType element{};
            if (m_initCommand)
                m_initCommand->Execute(element);
            if (!Element::Read(stream, names.GetItemName(index), element))
            {
                Element::Release(element);
                allRead = false;
                break;
            }
            m_container.push_back(std::move(element));
        }
        return allRead || partial;
    }

    bool HasRun() const { return m_ran; }

private:
    bool m_ran = false;
    Container& m_container;
    const char* m_prefix;
    Core::TIArgCommand<ElementType&>* m_initCommand;
};

// Writes an indexed vector as a counted sequence; true only when every write succeeded.
template <typename Vector, typename Element = TSequenceElement<Detail::TVectorElement<Vector>>>
class TVectorSerializer : public ISerialize
{
public:
    TVectorSerializer(const Vector& vector, const char* prefix) : m_vector(vector), m_prefix(prefix) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        CCountedSequenceNames names(m_prefix);
        const int count = Detail::GetVectorCount(m_vector);
        bool all = stream.WriteInt32(names.GetCountName(), count);
        for (int i = 0; i < count; ++i)
            all = Element::Write(stream, names.GetItemName(i), m_vector[i]) && all;
        return all;
    }

private:
    const Vector& m_vector;
    const char* m_prefix;
};

// Reads a vector's existing elements in place; no count is read. True when
// every element was read, else the stream's partial flag.
template <typename Vector, typename Element = TSequenceElement<Detail::TVectorElement<Vector>>>
class TVectorDeSerializer : public IDeSerialize
{
public:
    TVectorDeSerializer(Vector& vector, const char* prefix) : m_vector(vector), m_prefix(prefix) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        return ReadElements(stream, Detail::GetVectorCount(m_vector)) || stream.IsPartialData();
    }

protected:
    // Reads elements 0 to count - 1 in place, each whatever the others give.
    bool ReadElements(const IReadDataStream& stream, int count)
    {
        CCountedSequenceNames names(m_prefix);
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = Element::Read(stream, names.GetItemName(i), m_vector[i]) && all;
        return all;
    }

    Vector& m_vector;
    const char* m_prefix;
};

// Reads a vector with its stored count: elements at and above the count are
// erased, existing ones below it read in place, and further ones read and
// appended until the first that does not read. A missing (or negative) count
// fails: a full stream leaves the vector unchanged, a partial one still reads
// the current elements in place. True only when the count and every element
// were read.
template <typename Vector, typename Element = TSequenceElement<Detail::TVectorElement<Vector>>>
class TDynamicVectorDeSerializer : public TVectorDeSerializer<Vector, Element>
{
    using Base = TVectorDeSerializer<Vector, Element>;

public:
    using Base::Base;

    bool DeSerialize(const IReadDataStream& stream) override
    {
        Vector& vector = this->m_vector;
        const int current = Detail::GetVectorCount(vector);
        int32_t count = 0;
        if (!ReadSequenceCount(stream, this->m_prefix, count))
        {
            if (stream.IsPartialData())
                this->ReadElements(stream, current);
            return false;
        }

        if (count < current)
        {
            for (int i = count; i < current; ++i)
                Element::Release(vector[i]);
            Detail::TruncateVector(vector, count);
        }
        bool allRead = this->ReadElements(stream, count < current ? count : current);

        CCountedSequenceNames names(this->m_prefix);
        for (int i = current; i < count; ++i)
        {
            Detail::TVectorElement<Vector> element{};
            if (!Element::Read(stream, names.GetItemName(i), element))
            {
                Element::Release(element);
                allRead = false;
                break;
            }
            Detail::AppendToVector(vector, std::move(element));
        }
        return allRead;
    }
};

} // namespace Orrin::Serialization
