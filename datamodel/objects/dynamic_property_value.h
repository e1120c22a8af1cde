// The value type of custom properties: any object that answers for named
// members, copies and compares itself, and writes and reads itself with its
// class GUID, so a stored value is recreated from its "type" through the
// object factory. Many subsystems define such values (plug-in states, routing
// tables, hosted plug-in properties); CEmptyDynamicPropertyValue is the
// default value of every custom property info.
//
// Member names are GUID texts, compared exactly; a value answers to its own
// class GUID with itself (as an IDynamicPropertyValue).
#pragma once

#include "core/runtime/dynamic_object.h"
#include "core/runtime/type_info.h"
#include "core/serialization/data_stream.h"

namespace Orrin::DataModel::Objects {

class IDynamicPropertyValue : public virtual Runtime::IDynamicObject,
                              public virtual Serialization::ITypeSerializable
{
public:
    // A new value equal to this one, owned by the caller.
    virtual IDynamicPropertyValue* Clone() const = 0;
    virtual bool IsEqual(const IDynamicPropertyValue& other) const = 0;
};

// A value without data: equal to every other empty value and to nothing else.
class CEmptyDynamicPropertyValue : public IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{161949FE-1A10-44e5-80F6-0B946CA65F5B}";

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    IDynamicPropertyValue* Clone() const override { return new CEmptyDynamicPropertyValue(); }
    bool IsEqual(const IDynamicPropertyValue& other) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    // Nothing to write or read; both succeed.
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IDynamicPropertyValue>
{
    static constexpr const char* kName = "IDynamicPropertyValue";
    static constexpr const char* kGUID = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
};

} // namespace Orrin::Runtime
