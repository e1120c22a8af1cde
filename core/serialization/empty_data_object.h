// A data object that holds nothing: every read and write fails. It lets an
// object's DeSerialize run against an empty source with a chosen partial flag
// (a partial empty source means "nothing changed").
#pragma once

#include "core/serialization/data_object.h"

namespace Orrin::Serialization {

// Answers every stream call with a fixed result, so no name, buffer or object passed in is ever
// looked at. Only the partial flag and the context pointer, both taken by the constructor, tell
// one instance from another. A reader thus fails on each value and then decides by IsPartialData
// whether to keep its state or treat the values as missing.
class CEmptyDataObject : public IDataObject
{
public:
    // The context is kept as a bare pointer and not owned, so it must outlive this object. By
    // default the source claims to be complete, with every value missing.
    explicit CEmptyDataObject(bool partialData = false,
                              const Containers::IConstNamedAttributes* context = nullptr)
        : m_partialData(partialData), m_context(context)
    {
    }

    bool IsPartialData() const override { return m_partialData; }
    bool ReadBool(const char*, bool&) const override { return false; }
    bool ReadInt32(const char*, int32_t&) const override { return false; }
    bool ReadInt64(const char*, int64_t&) const override { return false; }
    bool ReadFloat(const char*, float&) const override { return false; }
    bool ReadDouble(const char*, double&) const override { return false; }
    bool ReadString(const char*, char*&) const override { return false; }
    bool ReadData(const char*, void*&, int32_t&) const override { return false; }
    bool ReadData(const char*, void*&, size_t&) const override { return false; }
    bool ReadObject(const char*, IDeSerialize&) const override { return false; }
    // The size stays untouched, even for a null buffer that only asks for the count, so callers
    // must check the result before using it.
    bool ReadDataInto(const char*, void*, size_t&) const override { return false; }
    const Containers::IConstNamedAttributes* GetContext() const override { return m_context; }

    bool HasValue(const char*) const override { return false; }

    bool WriteBool(const char*, const bool&) override { return false; }
    bool WriteInt32(const char*, const int32_t&) override { return false; }
    bool WriteInt64(const char*, const int64_t&) override { return false; }
    bool WriteFloat(const char*, const float&) override { return false; }
    bool WriteDouble(const char*, const double&) override { return false; }
    bool WriteString(const char*, const char*) override { return false; }
    bool WriteData(const char*, const void*, size_t) override { return false; }
    // The object's Serialize is never called, so nothing it would do while writing happens.
    bool WriteObject(const char*, const ISerialize&) override { return false; }

    // Fails even though the name is absent, whereas the incremental data object reports success
    // for an absent name.
    bool RemoveValue(const char*) override { return false; }
    void Clear() override {}

private:
    bool m_partialData;
    const Containers::IConstNamedAttributes* m_context;
};

} // namespace Orrin::Serialization
