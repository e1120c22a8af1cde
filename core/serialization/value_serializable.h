// Writers and readers of one model value. A model object published as a
// dynamic object offers them as members, so state snapshots, presets and
// metadata files write and read any value by name without knowing its kind:
// the caller binds a holder to a stream and a name and hands it over.
//
// Read-only values offer only the writer; writable values offer the pair
// (IValueSerializable) and the reader on its own (IValueDeSerialize).
#pragma once

#include "core/runtime/type_info.h"
#include "core/serialization/data_holder.h"

namespace Orrin::Serialization {

class IValueSerialize
{
public:
    virtual bool Serialize(IWriteDataHolder& holder) const = 0;
    virtual ~IValueSerialize() = default;
};

class IValueDeSerialize
{
public:
    // A value missing from complete data is reset to its default and the
    // result is false; missing from partial data it is left alone and the
    // result is true.
    virtual bool DeSerialize(const IReadDataHolder& holder) = 0;
    virtual ~IValueDeSerialize() = default;
};

class IValueSerializable : public virtual IValueSerialize, public virtual IValueDeSerialize
{
};

} // namespace Orrin::Serialization

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Serialization::IValueSerialize>
{
    static constexpr const char* kGUID = "{953AB8FA-6848-432F-8E73-D4F694BF659F}";
};

template <>
struct TTypeIdentity<Serialization::IValueSerializable>
{
    static constexpr const char* kGUID = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
};

template <>
struct TTypeIdentity<Serialization::IValueDeSerialize>
{
    static constexpr const char* kGUID = "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}";
};

} // namespace Orrin::Runtime
