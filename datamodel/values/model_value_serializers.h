// The single-value writers and readers of model objects, offered as members
// of their dynamic objects (IValueSerialize, IValueSerializable). Each holds
// its model object without owning it.
//
// - Parameters and strings are written as a double or a text.
// - Curves, surfaces and custom properties are written as typed objects
//   ("isNull", "type", content), so a stored value is recreated as an object
//   of its stored class.
// - Objects groups are written as a nested object holding their members.
//
// Readers follow the missing-data rule: a value missing from complete data is
// reset to the info's default and reported as false; missing from partial
// data it is left alone and reported as true.
#pragma once

#include "core/serialization/type_serializer.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_property_delay_load_handler.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/objects/objects_group_content_serializer.h"
#include "datamodel/values/object_metadata.h"

namespace Orrin::DataModel {

namespace ModelValueDetail {

// How a plain value (double or text) goes through a holder.
template <typename T>
struct TPlainValue;

template <>
struct TPlainValue<double>
{
    static bool Write(Serialization::IWriteDataHolder& holder, double value) { return holder.WriteDouble(value); }
    template <typename Object>
    static bool Read(const Serialization::IReadDataHolder& holder, Object& object)
    {
        double value = 0.0;
        if (!holder.ReadDouble(value))
            return false;
        object.SetValue(value);
        return true;
    }
};

template <>
struct TPlainValue<const char*>
{
    static bool Write(Serialization::IWriteDataHolder& holder, const char* text) { return holder.WriteString(text); }
    template <typename Object>
    static bool Read(const Serialization::IReadDataHolder& holder, Object& object)
    {
        char* text = nullptr;
        if (!holder.ReadString(text))
            return false;
        object.SetValue(text);
        delete[] text;
        return true;
    }
};

} // namespace ModelValueDetail

// Writer of a read-only parameter (T double) or string (T const char*).
template <typename T, typename IInfo>
class ModelValueSerializer : public Serialization::IValueSerialize
{
public:
    explicit ModelValueSerializer(const TIConstCaptureObject<T, IInfo>& object) : m_object(&object) {}

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        return ModelValueDetail::TPlainValue<T>::Write(holder, m_object->GetValue());
    }

private:
    const TIConstCaptureObject<T, IInfo>* m_object;
};

// Writer and reader of a writable parameter or string.
template <typename T, typename IInfo>
class ModelValueDeSerializer : public Serialization::IValueSerializable
{
public:
    explicit ModelValueDeSerializer(TICaptureObject<T, IInfo>& object) : m_constObject(&object), m_object(&object) {}

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        return ModelValueDetail::TPlainValue<T>::Write(holder, m_constObject->GetValue());
    }

    bool DeSerialize(const Serialization::IReadDataHolder& holder) override
    {
        if (ModelValueDetail::TPlainValue<T>::Read(holder, *m_object))
            return true;
        if (!holder.IsPartialData())
            m_object->SetValue(CaptureDetail::TKind<T>::DefaultOf(m_constObject->GetInfo()));
        return holder.IsPartialData();
    }

private:
    const TIConstCaptureObject<T, IInfo>* m_constObject;
    TICaptureObject<T, IInfo>* m_object;
};

// Writer of a read-only curve, surface or custom property (TValue IFunction,
// IBinaryFunction or IDynamicPropertyValue).
template <typename TValue, typename IInfo>
class ModelTypedValueSerializer : public Serialization::IValueSerialize
{
public:
    explicit ModelTypedValueSerializer(const TIConstCaptureObject<const TValue&, IInfo>& object) : m_object(&object)
    {
    }

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        const Serialization::CTypeSerializer writer(&m_object->GetValue());
        return holder.WriteObject(writer);
    }

private:
    const TIConstCaptureObject<const TValue&, IInfo>* m_object;
};

// Writer and reader of a writable curve, surface or custom property. The
// init command runs on every value the reader creates; the prepare hook is
// given the object's info before each read. Neither is owned.
template <typename TValue, typename IInfo>
class ModelTypedValueDeSerializer : public Serialization::IValueSerializable
{
public:
    explicit ModelTypedValueDeSerializer(TICaptureObject<const TValue&, IInfo>& object,
                                         Core::TIArgCommand<TValue*>* initCommand = nullptr,
                                         Core::TIConnect<const IInfo&>* prepareHook = nullptr)
        : m_constObject(&object), m_object(&object), m_initCommand(initCommand), m_prepareHook(prepareHook)
    {
    }

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        const Serialization::CTypeSerializer writer(&m_constObject->GetValue());
        return holder.WriteObject(writer);
    }

    bool DeSerialize(const Serialization::IReadDataHolder& holder) override
    {
        // Partial data without "type" carries changes to the current value,
        // and a reference is always updated in place; otherwise the stored
        // type decides the class of the new value.
        Serialization::CTypeDeSerializerTester tester;
        holder.ReadObject(tester);
        const bool changesOnly = tester.HasRun() && tester.IsPartialData() && !tester.HasType();
        TValue* clone = nullptr;
        if (changesOnly || IsObjectReference(m_constObject->GetObjectInfo()))
            clone = m_constObject->GetValue().Clone();

        if (m_prepareHook)
            m_prepareHook->Connect(m_constObject->GetInfo());

        TValue* working = clone;
        Serialization::TRuntimeDeSerializer<TValue> reader(&working, m_initCommand);
        const bool read = holder.ReadObject(reader);
        if (read && working)
        {
            OnValueRead(*working);
            m_object->SetValue(*working);
        }
        else if (!holder.IsPartialData())
            m_object->SetValue(CaptureDetail::TKind<const TValue&>::DefaultOf(m_constObject->GetInfo()));

        // The object keeps its own copy of what it was given.
        if (clone && working != clone)
            delete clone;
        delete working;
        return read || holder.IsPartialData();
    }

protected:
    // Runs on a value just read, before it is set.
    virtual void OnValueRead(TValue&) {}

    TICaptureObject<const TValue&, IInfo>& GetObject() { return *m_object; }

private:
    const TIConstCaptureObject<const TValue&, IInfo>* m_constObject;
    TICaptureObject<const TValue&, IInfo>* m_object;
    Core::TIArgCommand<TValue*>* m_initCommand;
    Core::TIConnect<const IInfo&>* m_prepareHook;
};

// The reader of a writable custom property. Its value hook (may be null) is
// owned; a value read that is still loading gets the delay-load handler
// registered, which sets the finished value on the invoker's thread.
class CCustomPropertyDeSerializer
    : public ModelTypedValueDeSerializer<Objects::IDynamicPropertyValue, Objects::IConstCustomPropertyInfo>
{
    using Base = ModelTypedValueDeSerializer<Objects::IDynamicPropertyValue, Objects::IConstCustomPropertyInfo>;

public:
    CCustomPropertyDeSerializer(ICaptureCustomProperty& property, Objects::ICustomPropertyInit* valueHook,
                                System::IThreadInvoker* invoker);
    CCustomPropertyDeSerializer(const CCustomPropertyDeSerializer&) = delete;
    CCustomPropertyDeSerializer& operator=(const CCustomPropertyDeSerializer&) = delete;
    ~CCustomPropertyDeSerializer() override;

    Objects::CCustomPropertyDelayLoadHandler<ICaptureCustomProperty>& GetDelayLoadHandler() { return m_handler; }

protected:
    void OnValueRead(Objects::IDynamicPropertyValue& value) override;

private:
    Objects::ICustomPropertyInit* m_valueHook; // owned
    Objects::CCustomPropertyDelayLoadHandler<ICaptureCustomProperty> m_handler;
};

// Writer of an objects group: its members in a nested object under the
// holder's name, as the persistency policy (may be null) allows.
class CObjectsGroupContentValueSerializer : public Serialization::IValueSerialize
{
public:
    CObjectsGroupContentValueSerializer(const IConstObjectsGroup& group, const IDataModelPersistencyPolicy* policy)
        : m_group(&group), m_policy(policy)
    {
    }

    bool Serialize(Serialization::IWriteDataHolder& holder) const override;

private:
    const IConstObjectsGroup* m_group;
    const IDataModelPersistencyPolicy* m_policy;
};

// Writer and reader of a writable objects group. When the group's nested
// object is absent, every member is read from an empty data object with the
// holder's partial flag: from complete data each member returns to its
// default, from partial data nothing changes. The result is whether the
// nested object was there and read.
class CObjectsGroupContentValueDeSerializer : public Serialization::IValueSerializable
{
public:
    CObjectsGroupContentValueDeSerializer(IObjectsGroup& group, const IDataModelPersistencyPolicy* policy)
        : m_group(&group), m_constGroup(&group), m_policy(policy)
    {
    }

    bool Serialize(Serialization::IWriteDataHolder& holder) const override;
    bool DeSerialize(const Serialization::IReadDataHolder& holder) override;

private:
    IObjectsGroup* m_group;
    const IConstObjectsGroup* m_constGroup;
    const IDataModelPersistencyPolicy* m_policy;
};

} // namespace Orrin::DataModel
