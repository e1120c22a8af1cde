// The dictionary in which a skin model registers its named objects: the
// framework's dictionary of dynamic objects plus a message log, which tells
// the skin author when an identifier is given twice. Lookups of objects by
// identifier (FindTypedObject) search it and write their errors to its log.
#pragma once

#include "core/files/message_log.h"
#include "core/runtime/dynamic_objects_dictionary.h"

namespace Orrin::AppEngine {

class IConstAppObjectsDictionary : public virtual Runtime::IConstDynamicObjectsDictionary
{
public:
    // The same as Find.
    virtual Runtime::IDynamicObject* FindObject(const char* identifier) const = 0;
    // Where lookup errors go; null when there is none.
    virtual Core::IMessageLog* GetMessageLog() const = 0;
};

class IAppObjectsDictionary : public virtual IConstAppObjectsDictionary,
                              public virtual Runtime::IDynamicObjectsDictionary
{
public:
    // The log is not owned; returns the previous one.
    virtual Core::IMessageLog* SetLog(Core::IMessageLog* log) = 0;
    // Add, with an error in the log when the identifier is taken. A refused
    // object is deleted when it was handed over owned, as Add does.
    virtual bool AddObject(const char* identifier, Runtime::IDynamicObject* object, bool owned) = 0;
};

class CAppObjectsDictionary : public virtual IAppObjectsDictionary
{
public:
    explicit CAppObjectsDictionary(Core::IMessageLog* log = nullptr) : m_log(log) {}
    CAppObjectsDictionary(const CAppObjectsDictionary&) = delete;
    CAppObjectsDictionary& operator=(const CAppObjectsDictionary&) = delete;

    // Everything but AddObject goes to the inner dictionary unchanged.
    Runtime::IDynamicObject* Find(const char* name) const override { return m_objects.Find(name); }
    Runtime::IDynamicObject* FindObject(const char* identifier) const override { return m_objects.Find(identifier); }
    Containers::IIterator<Runtime::IDynamicObject>* NewIterator() const override { return m_objects.NewIterator(); }
    Containers::IConstIterator<Runtime::IDynamicObject>* NewConstIterator() const override
    {
        return m_objects.NewConstIterator();
    }
    Containers::IConstValueIterator<const char*>* NewNamesIterator() const override
    {
        return m_objects.NewNamesIterator();
    }
    Core::TIArgEventProvider<Entry&>& GetAddedEventProvider() const override
    {
        return m_objects.GetAddedEventProvider();
    }
    Core::TIArgEventProvider<Entry&>& GetRemovedEventProvider() const override
    {
        return m_objects.GetRemovedEventProvider();
    }
    Core::IMessageLog* GetMessageLog() const override { return m_log; }

    Core::IMessageLog* SetLog(Core::IMessageLog* log) override;
    void Clear() override { m_objects.Clear(); }
    bool Add(const char* name, Runtime::IDynamicObject* object, bool owned) override
    {
        return m_objects.Add(name, object, owned);
    }
    bool AddObject(const char* identifier, Runtime::IDynamicObject* object, bool owned) override;
    void Remove(const char* name) override { m_objects.Remove(name); }
    Runtime::IDynamicObject* Detach(const char* name, int& owned) override { return m_objects.Detach(name, owned); }

    int GetCount() const { return m_objects.GetCount(); }

private:
    // Destroyed (cleared, with its removal events) by its own destructor.
    Runtime::CDynamicObjectsDictionary m_objects;
    Core::IMessageLog* m_log;
};

} // namespace Orrin::AppEngine
