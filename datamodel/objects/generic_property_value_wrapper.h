// A shared curve (F = Math::IFunction) or surface (F = Math::IBinaryFunction)
// made a custom property value.
//
// The function sits in a reference-counted holder with an atomic count;
// clones share the holder and so the very function object, which is why two
// wrappers are equal only when they share it (equal but separate functions
// are not equal; two empty wrappers are). A shared function is never changed:
// reading a stored value builds a new function, or updates a private clone on
// partial data, and swaps holders, so wrappers that shared the old holder keep
// the old function. Wrappers sharing one function may be copied and destroyed
// on different threads.
//
// Members: the wrapper's class GUID gives the wrapper (as an
// IDynamicPropertyValue), F's interface GUID gives the function as an F (null
// when empty).
//
// Stored form: a nested object "object" in the stored form of a nullable
// typed object ("isNull", "type", content).
#pragma once

#include "core/text/fnv_hash.h"
#include "core/ref_count.h"
#include "core/serialization/type_serializer.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

// The class GUID of the wrapper over F.
template <typename F>
struct TGenericPropertyValueClass;

template <>
struct TGenericPropertyValueClass<Math::IFunction>
{
    static constexpr const char* kClassGUID = "{60E838D9-DCCA-411A-ACB4-8467D45379C0}";
};

template <>
struct TGenericPropertyValueClass<Math::IBinaryFunction>
{
    static constexpr const char* kClassGUID = "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}";
};

template <typename F>
class GenericPropertyValueWrapper : public IDynamicPropertyValue
{
    using CHolder = Core::MTRefCountItem<F&>;

public:
    static constexpr const char* kClassGUID = TGenericPropertyValueClass<F>::kClassGUID;

    // Empty.
    GenericPropertyValueWrapper() = default;
    // Takes the function over (null gives an empty wrapper).
    explicit GenericPropertyValueWrapper(F* function) : m_holder(function ? new CHolder(function) : nullptr) {}
    // Shares the other's function.
    GenericPropertyValueWrapper(const GenericPropertyValueWrapper& other) : m_holder(other.m_holder)
    {
        if (m_holder)
            m_holder->AddRef();
    }
    GenericPropertyValueWrapper& operator=(const GenericPropertyValueWrapper&) = delete;
    ~GenericPropertyValueWrapper() override { SetHolder(nullptr); }

    // The shared function, or null when empty. It must not be changed.
    const F* GetFunction() const { return m_holder ? &m_holder->GetValue() : nullptr; }

    const void* GetConstMember(const char* name) const override
    {
        if (!name)
            return nullptr;
        if (Core::CNameEqual{}(name, kClassGUID))
            return static_cast<const IDynamicPropertyValue*>(this);
        if (Core::CNameEqual{}(name, Runtime::GetInterfaceGUID<F>()))
            return GetFunction();
        return nullptr;
    }

    void* GetMember(const char* name) override
    {
        if (!name)
            return nullptr;
        if (Core::CNameEqual{}(name, kClassGUID))
            return static_cast<IDynamicPropertyValue*>(this);
        if (Core::CNameEqual{}(name, Runtime::GetInterfaceGUID<F>()))
            return m_holder ? &m_holder->GetValue() : nullptr;
        return nullptr;
    }

    IDynamicPropertyValue* Clone() const override { return new GenericPropertyValueWrapper(*this); }

    bool IsEqual(const IDynamicPropertyValue& other) const override
    {
        const auto* member = static_cast<const IDynamicPropertyValue*>(other.GetConstMember(kClassGUID));
        const auto* wrapper = dynamic_cast<const GenericPropertyValueWrapper*>(member);
        return wrapper && wrapper->m_holder == m_holder;
    }

    const char* GetTypeGUID() const override { return kClassGUID; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const Serialization::CTypeSerializer writer(GetFunction());
        return stream.WriteObject("object", writer);
    }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // A partial "object" without "type" carries changes to the present
        // function: they go to a private clone, never to the shared object.
        Serialization::CTypeDeSerializerTester tester;
        stream.ReadObject("object", tester);
        F* clone = nullptr;
        if (tester.HasRun() && tester.IsPartialData() && !tester.HasType() && m_holder)
            clone = m_holder->GetValue().Clone();

        F* target = clone;
        Serialization::TRuntimeDeSerializer<F> reader(&target);
        const bool result = stream.ReadObject("object", reader);
        if (!result && !stream.IsPartialData())
            target = nullptr;
        if (clone && target != clone)
            delete clone;

        SetHolder(target ? new CHolder(target) : nullptr);
        return result;
    }

private:
    // Takes the new holder's reference over and releases the old one.
    void SetHolder(Core::IRefCountItem<F&>* holder)
    {
        Core::IRefCountItem<F&>* old = m_holder;
        m_holder = holder;
        if (old)
            old->Release();
    }

    Core::IRefCountItem<F&>* m_holder = nullptr;
};

} // namespace Orrin::DataModel::Objects
