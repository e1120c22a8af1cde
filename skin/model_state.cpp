/*
 * Writes a model state to a stream, reads it back, and renews the initialisers of its property
 * entries when the factory changes. Writing and reading go list by list through the same keys and
 * prefixes, so a change in Serialize needs its twin in DeSerialize. Reading matches entries by
 * position and sorts by name only at the end; nested states come back into DeSerialize through
 * their entries, under a depth count kept per thread. Factory changes go down into nested states
 * by recursion.
 */
#include "skin/model_state.h"

#include <cstring>

#include "core/serialization/container_serializers.h"
#include "core/serialization/counted_sequence.h"

namespace Orrin::AppEngine {
namespace {

using Serialization::IDeSerialize;
using Serialization::IReadDataStream;
using Serialization::IWriteDataStream;

template <typename Entry>
bool NameLess(const Entry& a, const Entry& b)
{
    return std::strcmp(a.GetName(), b.GetName()) < 0;
}

// Writes a non-empty list under its key; an empty one writes nothing.
template <typename Entry>
bool WriteList(IWriteDataStream& stream, const char* key, const char* prefix, const std::list<Entry>& list)
{
    if (list.empty())
        return true;
    const Serialization::TStdContainerSerializer<std::list<Entry>> writer(list, prefix);
    return stream.WriteObject(key, writer);
}

// Reads one entry and tells whether the stream held its object at all.
template <typename Entry>
class CEntryReader : public IDeSerialize
{
public:
    explicit CEntryReader(Entry& entry) : m_entry(entry) {}
    bool DeSerialize(const IReadDataStream& stream) override
    {
        // Set before the entry is read, so an object that is there but fails to read is not taken
        // for an absent one.
        m_present = true;
        return m_entry.DeSerialize(stream);
    }
    bool IsPresent() const { return m_present; }

private:
    Entry& m_entry;
    bool m_present = false;
};

// The list object of one list: entries are matched by position. A stored
// count is not trusted: new entries stop at the first index whose object is
// absent, so a huge count costs nothing; existing entries are still read
// past such a gap, as a partial stream may carry only some of them.
template <typename Entry>
class CListReader : public IDeSerialize
{
public:
    CListReader(std::list<Entry>& list, const char* prefix, Core::TIArgCommand<Entry&>* init)
        : m_list(list), m_prefix(prefix), m_init(init)
    {
    }

    bool DeSerialize(const IReadDataStream& stream) override
    {
        m_ran = true;
        const bool partial = stream.IsPartialData();
        Serialization::CCountedSequenceNames names(m_prefix);
        int32_t count = 0;
        if (!stream.ReadInt32(names.GetCountName(), count))
        {
            // Without a count a full list has failed, but a partial one takes its present length:
            // with 4 entries held, indexes 0 to 3 are looked up and nothing is added.
            if (!partial)
                return false;
            count = static_cast<int32_t>(m_list.size());
        }
        if (count <= 0)
        {
            m_list.clear();
            return true;
        }

        bool all = true;
        int32_t index = 0;
        auto it = m_list.begin();
        for (; it != m_list.end() && index < count; ++it, ++index)
        {
            CEntryReader<Entry> reader(*it);
            // ReadObject stands left of the && so that later entries are still read after one has
            // failed.
            all = stream.ReadObject(names.GetItemName(index), reader) && all;
        }
        // Drops entries past the stored count: with 5 held and a count of 3, the last two go. When
        // the list was the shorter one, the iterator is at its end and nothing is erased.
        m_list.erase(it, m_list.end());

        // In a full stream one failure, here or above, stops the growth; a partial stream goes on
        // to the next index.
        for (; index < count && (all || partial); ++index)
        {
            Entry entry;
            // Has to come before the read: the entry needs its initialiser or factory while its
            // value is being read.
            if (m_init)
                m_init->Execute(entry);
            CEntryReader<Entry> reader(entry);
            const bool read = stream.ReadObject(names.GetItemName(index), reader);
            if (!reader.IsPresent())
            {
                all = false;
                break;
            }
            all = read && all;
            // A full stream keeps no entry that failed; a partial one keeps it with whatever was
            // read.
            if (all || partial)
                m_list.push_back(std::move(entry));
        }
        return all || partial;
    }

    bool HasRun() const { return m_ran; }

private:
    bool m_ran = false;
    std::list<Entry>& m_list;
    const char* m_prefix;
    Core::TIArgCommand<Entry&>* m_init;
};

// Reads one list under its key: absent from a full stream it is emptied (a
// success), absent from a partial one it stays.
template <typename Entry>
bool ReadList(const IReadDataStream& stream, const char* key, const char* prefix, std::list<Entry>& list,
              Core::TIArgCommand<Entry&>* init = nullptr)
{
    CListReader<Entry> reader(list, prefix, init);
    if (stream.ReadObject(key, reader))
        return true;
    // ReadObject fails both for a missing key and for a list that was read badly; only the second
    // has run the reader, and only it is an error.
    if (reader.HasRun())
        return false;
    if (!stream.IsPartialData())
        list.clear();
    return true;
}

// Gives the entry an initialiser of the factory (none without one), unless
// the factory hands back the one the entry holds.
void RenewInit(CModelState::CProperty& entry, DataModel::Objects::ICustomPropertyInitFactory* factory)
{
    DataModel::Objects::ICustomPropertyInit* init = factory ? factory->CreateInit() : nullptr;
    CModelState::CProperty::CInitCommand* command = init;
    if (command != entry.GetInitCommand())
        entry.SetInitCommand(command);
}

// The nesting depth of the state being read on this thread.
thread_local int t_readDepth = 0;

} // namespace

CModelState::CModelState(DataModel::Objects::ICustomPropertyInitFactory* factory) : m_factory(factory) {}

CModelState::CModelState(const CModelState& other)
    : m_params(other.m_params), m_curves(other.m_curves), m_surfaces(other.m_surfaces), m_strings(other.m_strings),
      m_properties(other.m_properties), m_collectionCounts(other.m_collectionCounts), m_groups(other.m_groups),
      m_meta(other.m_meta), m_factory(other.m_factory), m_bound(other.m_bound), m_context(other.m_context),
      m_partial(other.m_partial)
{
}

CModelState& CModelState::operator=(const CModelState& other)
{
    if (this == &other)
        return *this;
    m_params = other.m_params;
    m_curves = other.m_curves;
    m_surfaces = other.m_surfaces;
    m_strings = other.m_strings;
    m_properties = other.m_properties;
    m_collectionCounts = other.m_collectionCounts;
    m_groups = other.m_groups;
    m_meta = other.m_meta;
    m_factory = other.m_factory;
    m_bound = other.m_bound;
    m_context = other.m_context;
    m_partial = other.m_partial;
    return *this;
}

CModelState::~CModelState() { Clear(); }

void CModelState::Clear()
{
    m_params.clear();
    m_curves.clear();
    m_surfaces.clear();
    m_strings.clear();
    m_properties.clear();
    m_collectionCounts.clear();
    m_groups.clear();
    m_meta.clear();
    m_bound = false;
    m_context.Clear();
    m_partial = false;
}

bool CModelState::Serialize(IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("version", kVersion);
    all = WriteList(stream, "params", "p", m_params) && all;
    all = WriteList(stream, "curves", "c", m_curves) && all;
    all = WriteList(stream, "surfaces", "s", m_surfaces) && all;
    // The prefixes p, c and s serve two lists each without a clash, since every list sits in an
    // object under its own key.
    all = WriteList(stream, "strings", "s", m_strings) && all;
    all = WriteList(stream, "collectionCounts", "c", m_collectionCounts) && all;
    all = WriteList(stream, "properties", "p", m_properties) && all;
    all = WriteList(stream, "groups", "g", m_groups) && all;
    all = WriteList(stream, "meta", "m", m_meta) && all;
    return all;
}

bool CModelState::DeSerialize(const IReadDataStream& stream)
{
    // The outermost state sees 0 and a state nested n deep sees n, so 32 levels below the
    // outermost are read and the 33rd is refused.
    if (t_readDepth > kMaxReadNesting)
        return false;
    // Declared after the check, so a refused read leaves the count alone; the destructor lowers it
    // on every way out, exceptions included.
    struct SDepth
    {
        SDepth() { ++t_readDepth; }
        ~SDepth() { --t_readDepth; }
    } depth;

    if (const Containers::IConstNamedAttributes* context = stream.GetContext())
        m_context = *context;
    else
        m_context.Clear();
    const bool partial = stream.IsPartialData();
    m_partial = partial;

    int32_t version = 0; // absent: the oldest form
    // A missing version is no error: 0 stays, and a full stream is then read for the first four
    // lists only.
    stream.ReadInt32("version", version);

    CPropNameValueInit propertyInit(m_factory);
    CModelStateNameValueInit nestedInit(m_factory);
    bool all = ReadList(stream, "params", "p", m_params);
    all = ReadList(stream, "curves", "c", m_curves) && all;
    all = ReadList(stream, "surfaces", "s", m_surfaces) && all;
    all = ReadList(stream, "strings", "s", m_strings) && all;
    // A full stream of version 3, for example, is read for counts and properties but not for
    // groups or metadata. A partial stream is asked for every list, whatever its version says.
    if (version > 1 || partial)
        all = ReadList(stream, "collectionCounts", "c", m_collectionCounts) && all;
    if (version > 2 || partial)
        all = ReadList<CProperty>(stream, "properties", "p", m_properties, &propertyInit) && all;
    if (version > 3 || partial)
        all = ReadList<CNested>(stream, "groups", "g", m_groups, &nestedInit) && all;
    if (version > 4 || partial)
        all = ReadList<CNested>(stream, "meta", "m", m_meta, &nestedInit) && all;
    Sort();
    return all || partial;
}

void CModelState::Sort()
{
    m_params.sort(NameLess<CParam>);
    m_curves.sort(NameLess<CCurve>);
    m_surfaces.sort(NameLess<CSurface>);
    m_strings.sort(NameLess<CString>);
    m_properties.sort(NameLess<CProperty>);
    m_collectionCounts.sort(NameLess<CCount>);
    m_groups.sort(NameLess<CNested>);
    m_meta.sort(NameLess<CNested>);
}

DataModel::Objects::ICustomPropertyInitFactory* CModelState::SetPropertyValueFactory(
    DataModel::Objects::ICustomPropertyInitFactory* factory)
{
    DataModel::Objects::ICustomPropertyInitFactory* previous = m_factory;
    // An unchanged factory ends the call before any entry or nested state is touched;
    // ResetPropertyInits is the way to renew initialisers from the same factory.
    if (factory == previous)
        return previous;
    m_factory = factory;
    for (CProperty& entry : m_properties)
    {
        if (factory)
            RenewInit(entry, factory);
        else if (entry.GetInitCommand())
            entry.SetInitCommand(nullptr);
    }
    // A nested state that already has this factory returns at once, and its own nested states are
    // then not visited.
    for (CNested& entry : m_groups)
        entry.GetValue().SetPropertyValueFactory(factory);
    for (CNested& entry : m_meta)
        entry.GetValue().SetPropertyValueFactory(factory);
    return previous;
}

void CModelState::ResetPropertyInits()
{
    for (CProperty& entry : m_properties)
        RenewInit(entry, m_factory);
    for (CNested& entry : m_groups)
        entry.GetValue().ResetPropertyInits();
    for (CNested& entry : m_meta)
        entry.GetValue().ResetPropertyInits();
    m_bound = false;
}

void CPropNameValueInit::Execute(CModelState::CProperty& entry)
{
    if (m_factory)
        RenewInit(entry, m_factory);
}

void CModelStateNameValueInit::Execute(CModelState::CNested& entry)
{
    // The factory is set while the new state is still empty, so that its own DeSerialize, which
    // comes next, passes it on to the properties and nested states it reads.
    if (m_factory)
        entry.GetValue().SetPropertyValueFactory(m_factory);
}

} // namespace Orrin::AppEngine
