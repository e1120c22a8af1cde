// Writers and readers of the plug-in's non-parameter inputs in its state:
// texts ("s0", "s1" ...) and typed objects, that is curves, surfaces and
// custom property values ("obj0", "obj1" ...). Each collection is stored as
// "count" followed, for every input, by its metadata under "<name>.meta" and,
// when the persistency policy keeps it, its value under the name. Objects
// are stored as nullable typed objects, so a stored object of another class
// than the current one replaces it.
//
// Readers loop over the inputs the instance has now, not the stored count, so
// a state saved by an older version with fewer inputs leaves the new ones at
// their defaults. An input absent from a complete stream takes its default; a
// partial stream (an undo difference) leaves it alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "audio/plugin/post_create_callback.h"
#include "core/serialization/data_stream.h"
#include "core/serialization/type_serializer.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/data_model_persistency_policy.h"
#include "datamodel/values/object_metadata.h"

namespace Orrin::Audio::Plugin {

namespace InputObjectsDetail {
inline std::string Name(const char* prefix, int index)
{
    return prefix + std::to_string(index);
}
inline std::string MetaName(const std::string& name)
{
    return name + ".meta";
}
} // namespace InputObjectsDetail

// Writes a collection of text factories.
template <typename Factories>
class TInputStringsSerializer : public Serialization::ISerialize
{
public:
    explicit TInputStringsSerializer(Factories& factories) : m_factories(factories) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_factories.GetCount();
        bool all = stream.WriteInt32("count", count);
        auto* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
        for (int i = 0; i < count; ++i)
        {
            auto& factory = m_factories.GetVector()[i];
            const std::string name = InputObjectsDetail::Name("s", i);
            if (!DataModel::SerializeObjectMetadata(stream, name.c_str(), &factory.GetObjectInfo(), policy))
                continue;
            const std::unique_ptr<char[]> text(factory.CreateValue());
            all = stream.WriteString(name.c_str(), text ? text.get() : "") && all;
        }
        return all;
    }

private:
    Factories& m_factories;
};

template <typename Factories>
class TInputStringsDeSerializer : public Serialization::IDeSerialize
{
public:
    explicit TInputStringsDeSerializer(Factories& factories) : m_factories(factories) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        int32_t stored = 0;
        const bool hasCount = stream.ReadInt32("count", stored);
        const bool partial = stream.IsPartialData();
        auto* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
        for (int i = 0; i < m_factories.GetCount(); ++i)
        {
            auto& factory = m_factories.GetVector()[i];
            const std::string name = InputObjectsDetail::Name("s", i);
            if (!DataModel::DeSerializeObjectMetadata(stream, name.c_str(), &factory.GetObjectInfo(), policy))
                continue;
            char* text = nullptr;
            if (stream.ReadString(name.c_str(), text))
                factory.AdoptValue(text);
            else if (!partial)
                factory.SetValue(factory.GetInfo().GetDefaultValue());
        }
        return hasCount || partial;
    }

private:
    Factories& m_factories;
};

// Writes a collection of typed-object factories (curves, surfaces, custom
// properties): each value is a clone taken from its factory.
template <typename Factories>
class TInputObjectsSerializer : public Serialization::ISerialize
{
public:
    explicit TInputObjectsSerializer(Factories& factories) : m_factories(factories) {}
    // Inputs for which `skipped` answers true are not written.
    void SetSkipped(std::function<bool(int)> skipped) { m_skipped = std::move(skipped); }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_factories.GetCount();
        bool all = stream.WriteInt32("count", count);
        auto* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
        for (int i = 0; i < count; ++i)
        {
            if (m_skipped && m_skipped(i))
                continue;
            auto& factory = m_factories.GetVector()[i];
            const std::string name = InputObjectsDetail::Name("obj", i);
            if (!DataModel::SerializeObjectMetadata(stream, name.c_str(), &factory.GetObjectInfo(), policy))
                continue;
            const std::unique_ptr<std::remove_pointer_t<decltype(factory.CreateValue())>> value(factory.CreateValue());
            all = stream.WriteObject(name.c_str(), Serialization::CTypeSerializer(value.get())) && all;
        }
        return all;
    }

private:
    Factories& m_factories;
    std::function<bool(int)> m_skipped;
};

// Reads typed objects; the optional post-create callback (not owned) prepares
// every value made during the read before its content is read, and is told
// which input each value went to.
template <typename Factories>
class TInputObjectsDeSerializer : public Serialization::IDeSerialize
{
public:
    using Factory = typename Factories::Factory;
    using Value = std::remove_pointer_t<decltype(std::declval<Factory&>().CreateValue())>;
    using IInfo = std::remove_cvref_t<decltype(std::declval<Factory&>().GetInfo())>;
    using IPostCreate = IInputObjectPostCreateCallBack<Value, IInfo>;

    explicit TInputObjectsDeSerializer(Factories& factories, IPostCreate* postCreate = nullptr)
        : m_factories(factories), m_postCreate(postCreate)
    {
    }
    // Inputs for which `skipped` answers true are neither read nor reset.
    void SetSkipped(std::function<bool(int)> skipped) { m_skipped = std::move(skipped); }
    // Inputs for which `inPlace` answers true read a stored object of their
    // own class into a copy of their current value.
    void SetReadInPlace(std::function<bool(int)> inPlace) { m_inPlace = std::move(inPlace); }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        int32_t stored = 0;
        const bool hasCount = stream.ReadInt32("count", stored);
        const bool partial = stream.IsPartialData();
        auto* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
        for (int i = 0; i < m_factories.GetCount(); ++i)
        {
            if (m_skipped && m_skipped(i))
                continue;
            Factory& factory = m_factories.GetVector()[i];
            const std::string name = InputObjectsDetail::Name("obj", i);
            const IInfo& info = factory.GetInfo();
            if (!DataModel::DeSerializeObjectMetadata(stream, name.c_str(), &factory.GetObjectInfo(), policy))
                continue;
            Serialization::CTypeDeSerializerTester tester;
            stream.ReadObject(name.c_str(), tester);
            Value* start = nullptr;
            if ((tester.HasRun() && tester.IsPartialData() && !tester.HasType()) ||
                DataModel::IsObjectReference(factory.GetObjectInfo()) || (m_inPlace && m_inPlace(i)))
                start = factory.CreateValue();
            if (m_postCreate)
                m_postCreate->Connect(info);
            Value* value = start;
            Serialization::TRuntimeDeSerializer<Value> reader(&value, m_postCreate);
            const bool read = stream.ReadObject(name.c_str(), reader);
            if (!read)
            {
                if (value != start)
                    delete value;
                value = nullptr;
                // Complete data: what could not be read takes its default;
                // partial data: the current value stays.
                if (!partial)
                {
                    value = DefaultOf(info).Clone();
                    if (m_postCreate)
                        m_postCreate->Execute(value);
                }
            }
            if (start && value != start)
                delete start;
            if (m_postCreate)
                m_postCreate->ConnectValue(i, value);
            // A stored null keeps the current value.
            if (value)
                factory.AdoptValue(value);
        }
        return hasCount || partial;
    }

private:
    static const auto& DefaultOf(const IInfo& info)
    {
        if constexpr (requires { info.GetDefaultFunction(); })
            return info.GetDefaultFunction();
        else
            return info.GetDefaultValue();
    }

    Factories& m_factories;
    IPostCreate* m_postCreate;
    std::function<bool(int)> m_skipped;
    std::function<bool(int)> m_inPlace;
};

} // namespace Orrin::Audio::Plugin
