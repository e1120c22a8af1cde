// Typed in-memory values: CDataBuffer holds one value of the memory data object
// (mem_data_object.h), typed and without text conversion, and is itself a data
// holder and a serializable object. CTypedData is the part that holds plain
// values, shared with the buffers of the undo history.
//
// Value types (code, stored name, data):
//   0 "None"     no data
//   1 "Object"   a nested data object, owned (its holder keeps it)
//   2 "Bool"     1 byte, 0 or 1
//   3 "Int32"    4 bytes, native order
//   4 "Float32"  4 bytes
//   5 "Float64"  8 bytes
//   6 "String"   the text with its NUL; no data for a null text
//   7 "Bytes"    the block unchanged
//   8 "Int64"    8 bytes, native order (after "Bytes", not next to "Int32")
// Reads never convert: a value is read only as the kind it was written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/runtime/type_info.h"
#include "core/serialization/data_holder.h"

namespace Orrin::Serialization {

enum EDataType : int32_t
{
    kDataNone = 0,
    kDataObject = 1,
    kDataBool = 2,
    kDataInt32 = 3,
    kDataFloat32 = 4,
    kDataFloat64 = 5,
    kDataString = 6,
    kDataBytes = 7,
    kDataInt64 = 8,
};

// The stored name of a type code; null for a code outside the table.
const char* GetDataTypeName(int32_t type);
// The code of a stored name (byte comparison); -1 when unknown or null.
int32_t FindDataType(const char* name);

// The type, size and bytes of one value. A nested object is not held here: its
// holder keeps it and marks the type with SetObject.
class CTypedData
{
public:
    // Type None; `size` bytes are allocated when it is not 0.
    explicit CTypedData(size_t size = 0);
    CTypedData(const CTypedData&) = delete;
    CTypedData& operator=(const CTypedData&) = delete;
    ~CTypedData() { delete[] m_bytes; }

    int32_t GetType() const { return m_type; }
    size_t GetSize() const { return m_size; }
    const unsigned char* GetBytes() const { return m_bytes; }

    // Only the matching type with the type's size and existing bytes reads.
    bool ReadBool(bool& value) const;
    bool ReadInt32(int32_t& value) const;
    bool ReadInt64(int64_t& value) const;
    bool ReadFloat(float& value) const;
    bool ReadDouble(double& value) const;
    // String only: a new copy, or null when there is no data.
    bool ReadString(char*& text) const;
    // Bytes only: a new copy and its size, or null and 0 for an empty block.
    bool ReadData(void*& data, size_t& size) const;
    // As above, storing the low 32 bits of the size.
    bool ReadData(void*& data, int32_t& size) const;
    // Bytes only. A null buffer reports the byte count; a buffer smaller than
    // the block reports it and fails; otherwise the block is copied.
    bool ReadDataInto(void* buffer, size_t& size) const;

    // Scalars keep the byte buffer when it already has the type and size.
    void WriteBool(bool value);
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteString(const char* text);
    void WriteData(const void* data, size_t size);
    // Type Object: no bytes, a non-zero size while the holder keeps the object.
    void SetObject();
    // No data, type None.
    void Free();

    // The value held has this type, its size and the same value. Reals are
    // equal unless one is less or greater than the other (a NaN equals
    // anything); texts and blocks are equal when both are null or their bytes
    // are equal.
    bool IsEqual(bool value) const;
    bool IsEqual(int32_t value) const;
    bool IsEqual(int64_t value) const;
    bool IsEqual(float value) const;
    bool IsEqual(double value) const;
    bool IsEqual(const char* text) const;
    bool IsEqual(const void* data, size_t size) const;
    // Same size and type and, when both have bytes, the same bytes.
    bool IsEqualTo(const CTypedData& other) const;

private:
    template <typename T>
    bool ReadScalar(int32_t type, T& value) const;
    template <typename T>
    void WriteScalar(int32_t type, T value);
    template <typename T>
    bool HoldsScalar(int32_t type) const;

    size_t m_size = 0;
    int32_t m_type = kDataNone;
    unsigned char* m_bytes = nullptr;
};

class CMemDataObject;

// One typed value of a memory data object, readable and writable as a data
// holder, and serializable on its own: "type" (the stored name) and "value"
// (of that kind; a nested object in the memory data object's stored form).
// Created by the object factory under its class GUID.
class CDataBuffer : public IReadWriteDataHolder, public ISerializable
{
public:
    static constexpr const char* kClassGUID = "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}";

    // Type None; `size` bytes are allocated when it is not 0. The context (not
    // owned) becomes the context of a nested object the buffer creates.
    explicit CDataBuffer(size_t size = 0, const Containers::IConstNamedAttributes* context = nullptr);
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;
    ~CDataBuffer() override;

    bool IsPartialData() const override { return m_partialData; }
    bool ReadBool(bool& value) const override { return m_data.ReadBool(value); }
    bool ReadInt32(int32_t& value) const override { return m_data.ReadInt32(value); }
    bool ReadInt64(int64_t& value) const override { return m_data.ReadInt64(value); }
    bool ReadFloat(float& value) const override { return m_data.ReadFloat(value); }
    bool ReadDouble(double& value) const override { return m_data.ReadDouble(value); }
    bool ReadString(char*& text) const override { return m_data.ReadString(text); }
    bool ReadData(void*& data, int32_t& size) const override { return m_data.ReadData(data, size); }
    bool ReadData(void*& data, size_t& size) const override { return m_data.ReadData(data, size); }
    // Object only: the object's DeSerialize on the nested object.
    bool ReadObject(IDeSerialize& object) const override;
    const Containers::IConstNamedAttributes* GetContext() const override { return m_context; }
    bool ReadDataInto(void* buffer, size_t& size) const { return m_data.ReadDataInto(buffer, size); }

    bool WriteBool(const bool& value) override;
    bool WriteInt32(const int32_t& value) override;
    bool WriteInt64(const int64_t& value) override;
    bool WriteFloat(const float& value) override;
    bool WriteDouble(const double& value) override;
    bool WriteString(const char* text) override;
    bool WriteData(const void* data, size_t size) override;
    // Writes into the nested object the buffer holds (its values are not
    // cleared first), or into a new one. The object's result.
    bool WriteObject(const ISerialize& object) override;

    bool IsEqual(bool value) const { return m_data.IsEqual(value); }
    bool IsEqual(int32_t value) const { return m_data.IsEqual(value); }
    bool IsEqual(int64_t value) const { return m_data.IsEqual(value); }
    bool IsEqual(float value) const { return m_data.IsEqual(value); }
    bool IsEqual(double value) const { return m_data.IsEqual(value); }
    bool IsEqual(const char* text) const { return m_data.IsEqual(text); }
    bool IsEqual(const void* data, size_t size) const { return m_data.IsEqual(data, size); }

    // "type" and "value"; true when both were written. A type outside the
    // table writes nothing and fails.
    bool Serialize(IWriteDataStream& stream) const override;
    // Reads "type" and "value". A missing or unknown type fails at once on a
    // full stream; on a partial one the current type is read and the result is
    // false. A value that does not read empties the buffer (type None), except
    // on a partial stream where a buffer already of that type keeps its value.
    bool DeSerialize(const IReadDataStream& stream) override;

    const char* GetClassGUID() const { return kClassGUID; }
    // Writes the value into `stream` under `name` with the stream's operation of
    // its kind (a nested object value by value); false for None, a size that
    // does not fit the type or missing data, otherwise the stream's result.
    bool WriteTo(IWriteDataStream& stream, const char* name) const;

    int32_t GetType() const { return m_data.GetType(); }
    size_t GetSize() const { return m_data.GetSize(); }
    // The nested object of an Object value, else null.
    const CMemDataObject* GetObject() const { return m_object; }

private:
    // Frees the bytes or deletes the nested object; type None.
    void FreeData();
    template <typename T, typename Read, typename Write>
    bool ReadStoredScalar(const IReadDataStream& stream, bool partial, int32_t type, int32_t heldType, Read read,
                          Write write);

    bool m_partialData = false;
    CTypedData m_data;
    CMemDataObject* m_object = nullptr;
    const Containers::IConstNamedAttributes* m_context;
};

} // namespace Orrin::Serialization

namespace Orrin::Runtime {

// The data buffer is its own interface for the object factory.
template <>
struct TTypeIdentity<Serialization::CDataBuffer>
{
    static constexpr const char* kName = "Serialization::CDataBuffer";
    static constexpr const char* kGUID = Serialization::CDataBuffer::kClassGUID;
};

} // namespace Orrin::Runtime
