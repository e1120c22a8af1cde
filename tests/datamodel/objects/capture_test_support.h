// Test support for captured values: functions that count how many of them are
// alive, an event log that records the order of notifications, and a lock
// that records how deep it is held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/lock.h"
#include "core/events/notify.h"
#include "math/function.h"

namespace Orrin::Testing {

// Curves f(x) = slope * x; every instance adds one to `alive` while it lives.
class CCountedFunction : public Math::IFunction
{
public:
    static constexpr const char* kClassGUID = "{4B9E2A71-5C3D-4e8f-9A10-7D6C5B4A3F21}";

    CCountedFunction(double slope, int* alive) : m_slope(slope), m_alive(alive) { ++*m_alive; }
    ~CCountedFunction() override { --*m_alive; }

    double GetValue(double x) const override { return m_slope * x; }
    IFunction* Clone() const override { return new CCountedFunction(m_slope, m_alive); }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

private:
    double m_slope;
    int* m_alive;
};

class CCountedSurface : public Math::IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = "{9C1D3E5F-7A2B-4c6d-8E0F-1A2B3C4D5E6F}";

    CCountedSurface(double offset, int* alive) : m_offset(offset), m_alive(alive) { ++*m_alive; }
    ~CCountedSurface() override { --*m_alive; }

    double GetValue(double x, double y) const override { return x + y + m_offset; }
    IBinaryFunction* Clone() const override { return new CCountedSurface(m_offset, m_alive); }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

private:
    double m_offset;
    int* m_alive;
};

// Records "<name>" in a shared log each time its provider notifies, so a test
// can check which events fired and in what order.
class CEventLog
{
public:
    class CEntry
    {
    public:
        CEntry(CEventLog& log, Core::IEventProvider& event, std::string name)
            : m_log(log), m_event(event), m_name(std::move(name))
        {
            m_event.AttachListener(&m_listener);
        }
        ~CEntry() { m_event.RemoveListener(&m_listener); }
        CEntry(const CEntry&) = delete;
        CEntry& operator=(const CEntry&) = delete;

    private:
        void OnNotify() { m_log.Record(m_name); }

        CEventLog& m_log;
        Core::IEventProvider& m_event;
        std::string m_name;
        Core::TCommandListener<Core::TCommand<CEntry>> m_listener{&CEntry::OnNotify, this};
    };

    void Watch(Core::IEventProvider& event, const std::string& name)
    {
        m_entries.push_back(std::make_unique<CEntry>(*this, event, name));
    }
    void Record(const std::string& name) { m_names.push_back(name); }
    // The names recorded since the last call, joined by blanks.
    std::string Take()
    {
        std::string joined;
        for (const std::string& name : m_names)
            joined += (joined.empty() ? "" : " ") + name;
        m_names.clear();
        return joined;
    }

private:
    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<CEntry>> m_entries;
};

// A recursive lock that counts how deep it is held; `maxDepth` tells whether a
// listener ran under it.
class CDepthLock : public Core::ILock
{
public:
    void Lock() override { ++depth; ++locks; }
    void Unlock() override { --depth; }
    bool TryLock() override
    {
        Lock();
        return true;
    }

    int depth = 0;
    int locks = 0;
};

} // namespace Orrin::Testing
