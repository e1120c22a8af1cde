// A named-objects factory for tests: it makes items for a fixed list of names,
// through one interface, and logs what it is asked.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/iterators.h"
#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::Testing {

// The one interface the factory serves. It is compared with strcmp, so letter case counts.
inline constexpr const char* kItemGUID = "{7E3F4C21-9A0B-4d5e-8F61-2B3C4D5E6F70}";

class IItem
{
public:
    // Gives the tag of the factory that made the item, so a test can tell which of several
    // factories answered.
    virtual int GetSource() const = 0;
    virtual const char* GetName() const = 0;
    virtual ~IItem() = default;
};

class CItem : public IItem
{
public:
    CItem(int source, const char* name) : m_source(source), m_name(name) {}
    int GetSource() const override { return m_source; }
    const char* GetName() const override { return m_name; }

private:
    int m_source;
    // Not a copy: it points to the string from the factory's list, which therefore has to outlive
    // the item, as a literal does.
    const char* m_name;
};

// Shared by a factory and its clones.
struct SFactoryLog
{
    std::vector<int> createsAsked; // tags, in call order
    std::vector<int> deletesAsked;
    int clones = 0;
    // Counts originals and clones alike, since they run the same destructor.
    int destroyed = 0;
};

// The log is not owned and must outlive the factory and its clones, because even the destructor
// writes to it. It is reached through a pointer, so const methods can write to it as well.
class CFakeNamedObjectsFactory : public Runtime::IClonableNamedObjectsFactory
{
public:
    // Without `listsNames` the factory cannot list its items (null iterator).
    CFakeNamedObjectsFactory(int tag, std::vector<const char*> names, SFactoryLog* log, bool listsNames = true)
        : m_tag(tag), m_names(std::move(names)), m_log(log), m_listsNames(listsNames)
    {
    }
    // Clone relies on this: the copy keeps the tag and the names and reports to the same log.
    CFakeNamedObjectsFactory(const CFakeNamedObjectsFactory&) = default;
    ~CFakeNamedObjectsFactory() override { ++m_log->destroyed; }

    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        // Logged before the checks, so refused requests are counted too.
        m_log->createsAsked.push_back(m_tag);
        if (!name || !interfaceGUID || std::strcmp(interfaceGUID, kItemGUID) != 0)
            return nullptr;
        auto found = std::find_if(m_names.begin(), m_names.end(),
                                  [name](const char* item) { return std::strcmp(item, name) == 0; });
        if (found == m_names.end())
            return nullptr;
        // Converted to IItem* before it becomes void*, because DeleteObject casts the void* back
        // to IItem*; the two types have to match.
        IItem* item = new CItem(m_tag, *found);
        return item;
    }

    bool DeleteObject(void* object, const char* interfaceGUID) const override
    {
        m_log->deletesAsked.push_back(m_tag);
        // For another interface the object is left undeleted, and false tells the caller so.
        if (!interfaceGUID || std::strcmp(interfaceGUID, kItemGUID) != 0)
            return false;
        // The virtual destructor of IItem frees the whole CItem. A null object is harmless here
        // and also returns true.
        delete static_cast<IItem*>(object);
        return true;
    }

    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        // Null means that the names cannot be listed, which differs from an iterator over an empty
        // list.
        if (!m_listsNames)
            return nullptr;
        return new Containers::TStdConstValueIterator<std::vector<const char*>, const char*>(m_names);
    }

    Runtime::IClonableNamedObjectsFactory* Clone() const override
    {
        ++m_log->clones;
        return new CFakeNamedObjectsFactory(*this);
    }

    int GetTag() const { return m_tag; }

private:
    int m_tag;
    std::vector<const char*> m_names;
    SFactoryLog* m_log;
    bool m_listsNames;
};

// Every value of an iterator, from First to its end.
inline std::vector<std::string> Drain(Containers::IConstValueIterator<const char*>& iterator)
{
    std::vector<std::string> values;
    // First() rewinds an iterator that was already moved, and the loop leaves it at its end. The
    // names are copied, so the result does not depend on the iterator.
    for (iterator.First(); !iterator.IsEnd(); iterator.Next())
        values.emplace_back(iterator.GetValue());
    return values;
}

} // namespace Orrin::Testing
