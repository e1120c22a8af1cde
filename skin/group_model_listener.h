// Keeps a group in step with the objects of a dictionary whose identifiers
// match a pattern: those there when it connects, and every one added or
// removed later (the items of a collection that grows and shrinks). Each
// member joins the group under its aliased name: every '*' of the alias
// pattern receives what the corresponding '*' of the pattern matched.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/text/char_string.h"
#include "datamodel/objects/objects_group.h"

namespace Orrin::AppEngine {

class CGroupModelListener : public Core::IDisconnect
{
public:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    // Nothing is owned. A null or empty alias keeps the identifiers.
    CGroupModelListener(const Runtime::IConstDynamicObjectsDictionary* dictionary, DataModel::IObjectsGroup* group,
                        const char* pattern, const char* alias);
    CGroupModelListener(const CGroupModelListener&) = delete;
    CGroupModelListener& operator=(const CGroupModelListener&) = delete;
    ~CGroupModelListener() override;

    // Stops following the dictionary; the group keeps what it has.
    void Disconnect() override;
    // Adds every matching object now, then follows the dictionary; false
    // without one.
    bool Connect();

    // The name an identifier that matched `pattern` takes under `alias`.
    // '?' in a part of the pattern stands for one character there. An alias
    // equal to the pattern gives the identifier.
    static Core::CCharString AliasedName(const char* identifier, const char* pattern, const char* alias);

private:
    void OnObjectAdded(Entry& entry);
    void OnObjectRemoved(Entry& entry);

    using CEntryCommand = Core::TArgCommandListener<Core::TArgCommand<CGroupModelListener, Entry&>, Entry&>;
    CEntryCommand m_addedListener{&CGroupModelListener::OnObjectAdded, this};
    CEntryCommand m_removedListener{&CGroupModelListener::OnObjectRemoved, this};
    const Runtime::IConstDynamicObjectsDictionary* m_dictionary;
    DataModel::IObjectsGroup* m_group;
    Core::CCharString m_pattern;
    Core::CCharString m_alias;
    bool m_attached = false;
};

} // namespace Orrin::AppEngine
