#include "math/functions_aggregate.h"

#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/container_serializers.h"
#include "core/serialization/type_serializer.h"
#include "math/function_member.h"

namespace Orrin::Math {

namespace {

constexpr const char* kFunctionsKey = "functions";
constexpr const char* kItemPrefix = "item";

// An element is stored as a typed object; a null element as null.
template <typename I>
struct TStoredElement
{
    static bool Write(Serialization::IWriteDataStream& stream, const char* name, const I* const& element)
    {
        const Serialization::CTypeSerializer serializer(element);
        return stream.WriteObject(name, serializer);
    }
};

// One element of the stored sequence as read, before it is applied.
template <typename I>
struct TWorkingElement
{
    // The current element when the aggregate owns it (it is updated in
    // place), a new object when the stored class differs or nothing was
    // there; null when the entry gave nothing.
    I* object = nullptr;
    bool storedNull = false;
};

// Reads an element into its working entry; tells a stored null from an entry
// that did not read.
template <typename I>
struct TWorkingElementReader
{
    static bool Read(const Serialization::IReadDataStream& stream, const char* name, TWorkingElement<I>& element)
    {
        class CReader : public Serialization::IDeSerialize
        {
        public:
            explicit CReader(TWorkingElement<I>& element) : m_element(element) {}
            bool DeSerialize(const Serialization::IReadDataStream& nested) override
            {
                m_element.storedNull = IsStoredNull(nested);
                Serialization::TRuntimeDeSerializer<I> reader(&m_element.object);
                return reader.DeSerialize(nested);
            }

        private:
            TWorkingElement<I>& m_element;
        };
        CReader reader(element);
        return stream.ReadObject(name, reader);
    }

    // Working entries are released by the aggregate, which knows which of
    // them are its own elements.
    static void Release(TWorkingElement<I>&) {}
};

// Reads the stored sequence into the working list. Only the count decides
// whether the sequence could be read at all (a partial stream may lack it);
// whether every element read is kept apart.
template <typename I>
class TElementsReader : public Serialization::IDeSerialize
{
public:
    explicit TElementsReader(std::vector<TWorkingElement<I>>& working) : m_working(working) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        int32_t count = 0;
        if (!Serialization::ReadSequenceCount(stream, kItemPrefix, count) && !stream.IsPartialData())
            return false;
        Serialization::TDynamicVectorDeSerializer<std::vector<TWorkingElement<I>>, TWorkingElementReader<I>> reader(
            m_working, kItemPrefix);
        m_allRead = reader.DeSerialize(stream);
        return true;
    }

    bool AllRead() const { return m_allRead; }

private:
    std::vector<TWorkingElement<I>>& m_working;
    bool m_allRead = false;
};

} // namespace

template <typename I>
TNFunctionsAggregate<I>::TNFunctionsAggregate(int count, bool owned) : m_owned(owned ? 1 : 0)
{
    SetCount(count);
}

template <typename I>
bool TNFunctionsAggregate<I>::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Serialization::TVectorSerializer<Core::TDynamicVector<const I*>, TStoredElement<I>> writer(m_functions,
                                                                                                   kItemPrefix);
    return stream.WriteObject(kFunctionsKey, writer);
}

template <typename I>
bool TNFunctionsAggregate<I>::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    const int current = m_functions.GetCount();
    // Shared elements are never read into: a partial update goes to clones.
    if (m_owned != 1 && partial)
    {
        for (int i = 0; i < current; ++i)
            TakeClone(m_functions[i]);
        m_owned = 1;
    }
    const bool owned = m_owned == 1;

    // Owned elements are this aggregate's to update in place; borrowed ones
    // are read afresh.
    std::vector<TWorkingElement<I>> working(static_cast<size_t>(current));
    for (int i = 0; owned && i < current; ++i)
        working[static_cast<size_t>(i)].object = const_cast<I*>(m_functions[i]);

    TElementsReader<I> reader(working);
    if (!stream.ReadObject(kFunctionsKey, reader))
    {
        // Objects made during the read go; the elements stay.
        for (size_t i = 0; i < working.size(); ++i)
        {
            const int index = static_cast<int>(i);
            if (index >= current || working[i].object != m_functions[index])
                delete working[i].object;
        }
        if (!partial)
            Clear();
        return partial;
    }

    const int count = static_cast<int>(working.size());
    SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        const I* element = m_functions[i];
        const TWorkingElement<I>& entry = working[static_cast<size_t>(i)];
        if (entry.storedNull)
        {
            if (owned)
                delete element;
            m_functions[i] = nullptr;
        }
        else if (entry.object)
        {
            if (owned && element != entry.object)
                delete element;
            m_functions[i] = entry.object;
        }
        else if (!owned && element)
        {
            // A kept element of a borrowing aggregate: the aggregate owns
            // everything from now on, so it keeps a clone.
            m_functions[i] = element->Clone();
        }
    }
    m_owned = 1;
    return reader.AllRead() || partial;
}

template <typename I>
void TNFunctionsAggregate<I>::SetCount(int count)
{
    if (count < 0)
        count = 0;
    const int current = m_functions.GetCount();
    if (count == current)
        return;
    for (int i = count; i < current; ++i)
    {
        if (m_owned == 1)
            delete m_functions[i];
        m_functions[i] = nullptr;
    }
    m_functions.SetSize(count, false);
    for (int i = current; i < count; ++i)
        m_functions[i] = nullptr;
}

template <typename I>
void TNFunctionsAggregate<I>::SetFunction(int index, const I* function)
{
    if (index < 0 || index >= m_functions.GetCount())
        return;
    if (m_owned == 1 && m_functions[index] != function)
        delete m_functions[index];
    m_functions[index] = function;
}

template <typename I>
void TNFunctionsAggregate<I>::Clear()
{
    SetCount(0);
}

template <typename I>
void TNFunctionsAggregate<I>::CloneElementsInto(TNFunctionsAggregate& copy) const
{
    for (int i = 0; i < m_functions.GetCount() && i < copy.GetCount(); ++i)
        copy.SetFunction(i, m_functions[i] ? m_functions[i]->Clone() : nullptr);
}

template class TNFunctionsAggregate<IFunction>;

namespace {

namespace Lib = FunctionsLibrary;

// A braced list runs the registrations in order, each one whatever the others give.
[[maybe_unused]] const bool s_registered[] = {
    Runtime::RegisterObjectCreator<CFunctionsComposition, IFunction>(),
    Runtime::RegisterObjectCreator<TFunctionsOperation<&Lib::Sum>, IFunction>(),
    Runtime::RegisterObjectCreator<TFunctionsOperation<&Lib::Difference>, IFunction>(),
    Runtime::RegisterObjectCreator<TFunctionsOperation<&Lib::Product>, IFunction>(),
    Runtime::RegisterObjectCreator<TFunctionsOperation<&Lib::Division>, IFunction>(),
};

} // namespace

} // namespace Orrin::Math
