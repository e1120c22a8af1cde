// Test support for published model objects: a metadata factory whose items
// the test chooses and whose requests it records, and a custom property
// value that can report a load finishing later.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::Testing {

// Items are made by functions the test gives, per name and interface GUID;
// every request is logged as "name|guid". Clones share items and log.
class CTestMetadata : public Runtime::IClonableNamedObjectsFactory
{
public:
    struct SItem
    {
        std::function<void*()> create;
        std::function<void(void*)> destroy;
    };
    struct SShared
    {
        std::map<std::string, SItem> items; // key "name|guid"
        std::vector<std::string> requests;
        int released = 0;
    };

    CTestMetadata() : m_shared(std::make_shared<SShared>()) {}

    // Offers `name` through I: each request gets a new object from `create`.
    template <typename I>
    void Add(const char* name, std::function<I*()> create)
    {
        m_shared->items[Key(name, Runtime::GetInterfaceGUID<I>())] = {
            [create] { return static_cast<void*>(create()); },
            [](void* object) { delete static_cast<I*>(object); }};
    }

    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        const std::string key = Key(name, interfaceGUID);
        m_shared->requests.push_back(key);
        const auto found = m_shared->items.find(key);
        return found == m_shared->items.end() ? nullptr : found->second.create();
    }

    bool DeleteObject(void* object, const char* interfaceGUID) const override
    {
        for (auto& [key, item] : m_shared->items)
            if (key.substr(key.find('|') + 1) == interfaceGUID)
            {
                item.destroy(object);
                ++m_shared->released;
                return true;
            }
        return false;
    }

    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }
    Runtime::IClonableNamedObjectsFactory* Clone() const override { return new CTestMetadata(*this); }

    SShared& Shared() const { return *m_shared; }

    static std::string Key(const char* name, const char* guid)
    {
        return std::string(name ? name : "") + "|" + (guid ? guid : "");
    }

private:
    std::shared_ptr<SShared> m_shared;
};

// The load of a delayed value: whoever finishes it hands the finished value to
// the connected handler, if any.
class CTestLoad
{
public:
    using Handler = Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>;

    void Connect(Handler* handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = handler;
        ++connections;
    }
    void Disconnect()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = nullptr;
        ++releases;
    }
    bool IsConnected() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handler != nullptr;
    }
    // Hands the value (owned) to the handler; deletes it when none is
    // connected. May run on any thread.
    void Finish(DataModel::Objects::IDynamicPropertyValue* value)
    {
        Handler* handler = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            handler = m_handler;
        }
        if (handler)
            handler->Execute(value);
        else
            delete value;
    }

    std::atomic<int> connections{0};
    std::atomic<int> releases{0};

private:
    mutable std::mutex m_mutex;
    Handler* m_handler = nullptr;
};

// A custom property value holding one number. With a load it answers the
// delayed-loading interface; clones share the load.
class CTestPropertyValue : public DataModel::Objects::IDynamicPropertyValue,
                           public DataModel::Objects::IDelayedLoading
{
public:
    static constexpr const char* kClassGUID = "{5A0E3C11-7B2D-4f6e-9C84-2D1E0F3A4B5C}";
    // The load that values read from a stream with "delayed" join.
    static std::shared_ptr<CTestLoad>& StreamLoad()
    {
        static std::shared_ptr<CTestLoad> load;
        return load;
    }
    static std::atomic<int>& Alive()
    {
        static std::atomic<int> alive{0};
        return alive;
    }

    explicit CTestPropertyValue(int number = 0, std::shared_ptr<CTestLoad> load = nullptr)
        : m_number(number), m_load(std::move(load))
    {
        ++Alive();
    }
    CTestPropertyValue(const CTestPropertyValue& other) : m_number(other.m_number), m_load(other.m_load) { ++Alive(); }
    ~CTestPropertyValue() override { --Alive(); }

    int GetNumber() const { return m_number; }

    const void* GetConstMember(const char* name) const override
    {
        return const_cast<CTestPropertyValue*>(this)->GetMember(name);
    }
    void* GetMember(const char* name) override
    {
        if (!name)
            return nullptr;
        if (m_load && std::strcmp(name, Runtime::GetInterfaceGUID<DataModel::Objects::IDelayedLoading>()) == 0)
            return static_cast<DataModel::Objects::IDelayedLoading*>(this);
        if (std::strcmp(name, kClassGUID) == 0)
            return static_cast<DataModel::Objects::IDynamicPropertyValue*>(this);
        return nullptr;
    }
    IDynamicPropertyValue* Clone() const override { return new CTestPropertyValue(*this); }
    bool IsEqual(const IDynamicPropertyValue& other) const override
    {
        const auto* value = dynamic_cast<const CTestPropertyValue*>(&other);
        return value && value->m_number == m_number && value->m_load == m_load;
    }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int32_t number = m_number;
        return stream.WriteInt32("number", number) && stream.WriteBool("delayed", m_load != nullptr);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        int32_t number = 0;
        if (!stream.ReadInt32("number", number))
            return stream.IsPartialData();
        m_number = number;
        bool delayed = false;
        if (stream.ReadBool("delayed", delayed) && delayed)
            m_load = StreamLoad();
        return true;
    }

    DataModel::Objects::IDelayedLoadConnection* ConnectDelayLoadHandler(
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* handler) override
    {
        if (!m_load)
            return nullptr;
        m_load->Connect(handler);
        return new CConnection(m_load);
    }
    bool IsLoadPending() const override { return m_load != nullptr; }

private:
    class CConnection : public DataModel::Objects::IDelayedLoadConnection
    {
    public:
        explicit CConnection(std::shared_ptr<CTestLoad> load) : m_load(std::move(load)) {}
        void Release() override
        {
            m_load->Disconnect();
            delete this;
        }

    private:
        std::shared_ptr<CTestLoad> m_load;
    };

    int m_number;
    std::shared_ptr<CTestLoad> m_load;
};

// The number a custom property's value holds (-1 for another kind of value).
inline int NumberOf(const DataModel::Objects::IDynamicPropertyValue& value)
{
    const auto* test = dynamic_cast<const CTestPropertyValue*>(&value);
    return test ? test->GetNumber() : -1;
}

} // namespace Orrin::Testing
