/*
 * Keeps one typed value in memory and moves it to and from data streams as a "type" entry and a
 * "value" entry. CTypedData owns the raw bytes and checks the type on each read; CDataBuffer adds
 * the nested object, which it owns itself and marks in the typed data as type Object. A write of a
 * plain value therefore drops a nested object before it stores bytes. DeSerialize picks the
 * reading operation from the stored type name and falls back to the held type on a partial stream,
 * while Serialize and WriteTo go the other way.
 */
#include "core/serialization/data_buffer.h"

#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"

namespace Orrin::Serialization {

namespace {

// The position in this table is the type code, so the order must match EDataType: "Int32" at index
// 3 is kDataInt32. The texts are written to streams as well, so renaming one makes data stored
// under the old name unreadable.
constexpr const char* kTypeNames[] = {"None",    "Object", "Bool",  "Int32", "Float32",
                                      "Float64", "String", "Bytes", "Int64"};
// Derived from the table, here 9, so the range check and the search follow when an entry is added.
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof kTypeNames / sizeof kTypeNames[0]);

constexpr const char* kType = "type";
constexpr const char* kValue = "value";

// Reals are equal unless ordered apart, so a NaN on either side counts as equal.
template <typename T>
bool SameValue(T a, T b)
{
    // Relational tests rather than a byte comparison also make 0.0 equal to -0.0. IsEqualTo
    // compares bytes and tells those two apart.
    if constexpr (std::is_floating_point_v<T>)
        return !(a < b) && !(a > b);
    else
        return a == b;
}

} // namespace

const char* GetDataTypeName(int32_t type)
{
    // The range is tested before the table is indexed, so codes such as -1 and 9 give null instead
    // of reading outside it.
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : nullptr;
}

int32_t FindDataType(const char* name)
{
    if (!name)
        return -1;
    // A linear search whose index is the code itself. Case matters: "Int32" gives 3, "int32" gives
    // -1.
    for (int32_t type = 0; type < kTypeCount; ++type)
        if (std::strcmp(kTypeNames[type], name) == 0)
            return type;
    return -1;
}

// ---------------------------------------------------------------------------
// CTypedData

CTypedData::CTypedData(size_t size) : m_size(size), m_bytes(size ? new unsigned char[size] : nullptr) {}

template <typename T>
bool CTypedData::HoldsScalar(int32_t type) const
{
    // The size and the pointer are tested along with the type because ReadScalar and WriteScalar
    // copy sizeof(T) bytes on the strength of this answer alone.
    return m_type == type && m_size == sizeof(T) && m_bytes;
}

template <typename T>
bool CTypedData::ReadScalar(int32_t type, T& value) const
{
    if (!HoldsScalar<T>(type))
        return false;
    // The bytes are copied rather than read through a cast pointer, which avoids aliasing and
    // alignment questions. On failure the caller's variable stays untouched.
    std::memcpy(&value, m_bytes, sizeof(T));
    return true;
}

template <typename T>
void CTypedData::WriteScalar(int32_t type, T value)
{
    // A second write of the same kind reuses the allocation; a change of kind replaces it. Writing
    // an Int32 over a Float32 also reallocates, although both take 4 bytes, because the type
    // differs.
    if (!HoldsScalar<T>(type))
    {
        Free();
        m_bytes = new unsigned char[sizeof(T)];
        m_size = sizeof(T);
    }
    std::memcpy(m_bytes, &value, sizeof(T));
    // Set last, since Free has put the type back to None when the buffer was replaced.
    m_type = type;
}

bool CTypedData::ReadBool(bool& value) const
{
    // A Bool is stored as one unsigned char, not as a bool, so its size does not depend on
    // sizeof(bool) and a nonzero byte reads as true.
    unsigned char stored = 0;
    if (!ReadScalar(kDataBool, stored))
        return false;
    value = stored != 0;
    return true;
}

bool CTypedData::ReadInt32(int32_t& value) const
{
    return ReadScalar(kDataInt32, value);
}

bool CTypedData::ReadInt64(int64_t& value) const
{
    return ReadScalar(kDataInt64, value);
}

bool CTypedData::ReadFloat(float& value) const
{
    return ReadScalar(kDataFloat32, value);
}

bool CTypedData::ReadDouble(double& value) const
{
    return ReadScalar(kDataFloat64, value);
}

bool CTypedData::ReadString(char*& text) const
{
    if (m_type != kDataString)
        return false;
    // A null text is a valid String value: the read succeeds and hands back null. An empty text
    // differs, as it has one byte, its NUL.
    if (!m_bytes)
    {
        text = nullptr;
        return true;
    }
    // The stored size already counts the NUL, so the copy is terminated. The caller owns it and
    // frees it with delete[].
    text = new char[m_size];
    std::memcpy(text, m_bytes, m_size);
    return true;
}

bool CTypedData::ReadData(void*& data, size_t& size) const
{
    if (m_type != kDataBytes)
        return false;
    if (!m_bytes || m_size == 0)
    {
        data = nullptr;
        size = 0;
        return true;
    }
    // Allocated as an unsigned char array, so whoever takes the untyped pointer must free it with
    // delete[] on that type.
    unsigned char* copy = new unsigned char[m_size];
    std::memcpy(copy, m_bytes, m_size);
    data = copy;
    size = m_size;
    return true;
}

bool CTypedData::ReadData(void*& data, int32_t& size) const
{
    // A block the 32-bit size cannot hold is refused rather than cut to the
    // low bits of its size: its reader would never see its bytes.
    if (m_type == kDataBytes && m_bytes && m_size > static_cast<size_t>(INT32_MAX))
        return false;
    // The full-size overload does the copying. The refusal above comes before it, so no copy is
    // allocated that would then have to be dropped, and the narrowing below loses nothing.
    size_t fullSize = 0;
    if (!ReadData(data, fullSize))
        return false;
    size = static_cast<int32_t>(static_cast<uint32_t>(fullSize));
    return true;
}

bool CTypedData::ReadDataInto(void* buffer, size_t& size) const
{
    if (m_type != kDataBytes)
        return false;
    // A null buffer is a size query. With a 10-byte block it sets the size to 10 and succeeds, so
    // a caller can ask first, allocate, and call again.
    if (!buffer || !m_bytes || m_size == 0)
    {
        size = m_bytes ? m_size : 0;
        return true;
    }
    // On entry the size is the capacity of the buffer. A capacity of 4 for a 10-byte block copies
    // nothing, sets the size to 10 and fails, which tells the caller how much to allocate.
    if (size < m_size)
    {
        size = m_size;
        return false;
    }
    std::memcpy(buffer, m_bytes, m_size);
    size = m_size;
    return true;
}

void CTypedData::WriteBool(bool value)
{
    WriteScalar<unsigned char>(kDataBool, value ? 1 : 0);
}

void CTypedData::WriteInt32(int32_t value)
{
    WriteScalar(kDataInt32, value);
}

void CTypedData::WriteInt64(int64_t value)
{
    WriteScalar(kDataInt64, value);
}

void CTypedData::WriteFloat(float value)
{
    WriteScalar(kDataFloat32, value);
}

void CTypedData::WriteDouble(double value)
{
    WriteScalar(kDataFloat64, value);
}

void CTypedData::WriteString(const char* text)
{
    // The text may lie inside the bytes being replaced.
    unsigned char* bytes = nullptr;
    // Size and pointer stay zero and null for a null text, which keeps it distinct from "" with
    // its size of 1. "abc" takes 4 bytes.
    size_t size = 0;
    if (text)
    {
        size = std::strlen(text) + 1;
        bytes = new unsigned char[size];
        std::memcpy(bytes, text, size);
    }
    Free();
    m_bytes = bytes;
    m_size = size;
    m_type = kDataString;
}

void CTypedData::WriteData(const void* data, size_t size)
{
    if (!data)
        size = 0;
    // A block of unchanged size is overwritten in place. Otherwise the new bytes are copied before
    // the old ones are freed, because the source may point into the held block, as when its own
    // middle part is written back. In place, memmove covers an overlap for the same reason.
    if (!(m_type == kDataBytes && m_size == size && m_bytes))
    {
        unsigned char* bytes = size ? new unsigned char[size] : nullptr;
        if (size)
            std::memcpy(bytes, data, size);
        Free();
        m_bytes = bytes;
        m_size = size;
    }
    else if (size && data != m_bytes)
        std::memmove(m_bytes, data, size);
    m_type = kDataBytes;
}

void CTypedData::SetObject()
{
    // Free must run first, as it resets the type and the size that are set next.
    Free();
    m_type = kDataObject;
    m_size = 1;
}

void CTypedData::Free()
{
    // The members are reset along with the deletion, so a repeated call or the destructor finds a
    // null pointer and does nothing.
    delete[] m_bytes;
    m_bytes = nullptr;
    m_size = 0;
    m_type = kDataNone;
}

bool CTypedData::IsEqual(bool value) const
{
    unsigned char stored = 0;
    // The read checks the type, so a stored value of another kind never compares equal: an Int32
    // of 1 is not equal to true.
    return ReadScalar(kDataBool, stored) && (stored != 0) == value;
}

bool CTypedData::IsEqual(int32_t value) const
{
    int32_t stored = 0;
    return ReadScalar(kDataInt32, stored) && SameValue(stored, value);
}

bool CTypedData::IsEqual(int64_t value) const
{
    int64_t stored = 0;
    return ReadScalar(kDataInt64, stored) && SameValue(stored, value);
}

bool CTypedData::IsEqual(float value) const
{
    float stored = 0;
    return ReadScalar(kDataFloat32, stored) && SameValue(stored, value);
}

bool CTypedData::IsEqual(double value) const
{
    double stored = 0;
    return ReadScalar(kDataFloat64, stored) && SameValue(stored, value);
}

bool CTypedData::IsEqual(const char* text) const
{
    if (m_type != kDataString)
        return false;
    // Null equals only a String without data; "" is not equal to null. Past this test strcmp can
    // rely on the NUL that WriteString stores with the text.
    if (!text || !m_bytes)
        return !text && !m_bytes;
    return std::strcmp(reinterpret_cast<const char*>(m_bytes), text) == 0;
}

bool CTypedData::IsEqual(const void* data, size_t size) const
{
    if (m_type != kDataBytes)
        return false;
    // Two null blocks match whatever size is passed. The size is compared only after this test.
    if (!data && !m_bytes)
        return true;
    if (size != m_size)
        return false;
    return size == 0 || (data && m_bytes && std::memcmp(data, m_bytes, size) == 0);
}

bool CTypedData::IsEqualTo(const CTypedData& other) const
{
    if (m_size != other.m_size || m_type != other.m_type)
        return false;
    // Compares stored bytes, so reals match by bit pattern here, unlike in IsEqual. Object values
    // carry no bytes and pass on type and size alone; the contents of nested objects are the
    // holder's concern.
    if (m_bytes && other.m_bytes)
        return std::memcmp(m_bytes, other.m_bytes, m_size) == 0;
    return !m_bytes && !other.m_bytes;
}

// ---------------------------------------------------------------------------
// CDataBuffer

CDataBuffer::CDataBuffer(size_t size, const Containers::IConstNamedAttributes* context)
    : m_data(size), m_context(context)
{
}

CDataBuffer::~CDataBuffer()
{
    // The typed data frees its own bytes but knows nothing of the nested object. The deletion
    // needs the complete CMemDataObject type, which the header only declares.
    delete m_object;
}

void CDataBuffer::FreeData()
{
    delete m_object;
    // The writers and WriteObject test this pointer to learn whether an object is held, so it must
    // not outlive the deletion.
    m_object = nullptr;
    m_data.Free();
}

bool CDataBuffer::ReadObject(IDeSerialize& object) const
{
    return m_data.GetType() == kDataObject && m_object && object.DeSerialize(*m_object);
}

bool CDataBuffer::WriteBool(const bool& value)
{
    // Only a nested object is freed up front. Clearing plain data here as well would defeat the
    // reuse of the byte buffer in CTypedData.
    if (m_object)
        FreeData();
    m_data.WriteBool(value);
    return true;
}

bool CDataBuffer::WriteInt32(const int32_t& value)
{
    if (m_object)
        FreeData();
    m_data.WriteInt32(value);
    return true;
}

bool CDataBuffer::WriteInt64(const int64_t& value)
{
    if (m_object)
        FreeData();
    m_data.WriteInt64(value);
    return true;
}

bool CDataBuffer::WriteFloat(const float& value)
{
    if (m_object)
        FreeData();
    m_data.WriteFloat(value);
    return true;
}

bool CDataBuffer::WriteDouble(const double& value)
{
    if (m_object)
        FreeData();
    m_data.WriteDouble(value);
    return true;
}

bool CDataBuffer::WriteString(const char* text)
{
    if (m_object)
        FreeData();
    m_data.WriteString(text);
    return true;
}

bool CDataBuffer::WriteData(const void* data, size_t size)
{
    if (m_object)
        FreeData();
    m_data.WriteData(data, size);
    return true;
}

bool CDataBuffer::WriteObject(const ISerialize& object)
{
    // A held object is kept and written into again. When there is none, the old plain value goes
    // first, and the object gets this buffer's context.
    if (!m_object)
    {
        FreeData();
        m_object = new CMemDataObject(m_context);
        m_data.SetObject();
    }
    // The nested value stays whatever the object's write gives, and the result
    // is the object's: a failed write is reported, never turned into success.
    return object.Serialize(*m_object);
}

// Shared by the five scalar kinds: the member pointers name the stream operation that reads the
// value and the CTypedData operation that stores it.
template <typename T, typename Read, typename Write>
bool CDataBuffer::ReadStoredScalar(const IReadDataStream& stream, bool partial, int32_t type, int32_t heldType,
                                   Read read, Write write)
{
    T value{};
    if ((stream.*read)(kValue, value))
    {
        if (m_object)
            FreeData();
        (m_data.*write)(value);
        return true;
    }
    // Reached when the value did not read. An Int32 of 7 survives a partial stream that names
    // "Int32" without a value; if that stream names "Bool", or is a full one, the buffer becomes
    // None.
    if (!(partial && heldType == type))
        FreeData();
    return false;
}

bool CDataBuffer::DeSerialize(const IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // Taken before anything changes the buffer, because the cases below compare it with the type
    // being read to decide whether the old value may stay.
    const int32_t heldType = m_data.GetType();
    int32_t type = heldType;
    bool result = true;

    char* typeText = nullptr;
    const int32_t stored = stream.ReadString(kType, typeText) ? FindDataType(typeText) : -1;
    // The name is looked up before its text is released. The stream hands over ownership, and
    // delete[] accepts null when nothing was read.
    delete[] typeText;
    if (stored >= 0)
        type = stored;
    else
    {
        // A full stream without a usable type stops here with the buffer unchanged. A partial one
        // goes on with the held type.
        if (!partial)
            return false;
        result = false;
    }

    switch (type)
    {
    case kDataNone:
        FreeData();
        return true;
    case kDataBool:
        return ReadStoredScalar<bool>(stream, partial, type, heldType, &IReadDataStream::ReadBool,
                                      &CTypedData::WriteBool);
    case kDataInt32:
        return ReadStoredScalar<int32_t>(stream, partial, type, heldType, &IReadDataStream::ReadInt32,
                                         &CTypedData::WriteInt32);
    case kDataFloat32:
        return ReadStoredScalar<float>(stream, partial, type, heldType, &IReadDataStream::ReadFloat,
                                       &CTypedData::WriteFloat);
    case kDataFloat64:
        return ReadStoredScalar<double>(stream, partial, type, heldType, &IReadDataStream::ReadDouble,
                                        &CTypedData::WriteDouble);
    case kDataInt64:
        return ReadStoredScalar<int64_t>(stream, partial, type, heldType, &IReadDataStream::ReadInt64,
                                         &CTypedData::WriteInt64);
    case kDataString:
    {
        char* text = nullptr;
        if (stream.ReadString(kValue, text))
        {
            // Takes over the stream's text so it is released on leaving the block, even if storing
            // throws; WriteString makes its own copy.
            const std::unique_ptr<char[]> owned(text);
            if (m_object)
                FreeData();
            m_data.WriteString(text);
            return result;
        }
        if (partial && heldType == kDataString)
            return result;
        FreeData();
        return false;
    }
    case kDataBytes:
    {
        void* data = nullptr;
        int32_t size = 0;
        if (stream.ReadData(kValue, data, size))
        {
            const std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
            if (m_object)
                FreeData();
            // A negative size is treated as empty. Converted directly, -1 would become the largest
            // size_t and the copy would run far past the block.
            m_data.WriteData(data, size > 0 ? static_cast<size_t>(size) : 0);
            return result;
        }
        if (partial && heldType == kDataBytes)
            return result;
        FreeData();
        return false;
    }
    case kDataObject:
    {
        // Tells an object held before the call from one created just below. Only the former is
        // kept when a partial stream fails to read; a new one is discarded.
        const bool heldObject = heldType == kDataObject && m_object;
        if (!heldObject)
        {
            FreeData();
            m_object = new CMemDataObject(m_context);
            m_data.SetObject();
        }
        if (stream.ReadObject(kValue, *m_object))
            return result;
        if (partial && heldObject)
            return result;
        FreeData();
        return false;
    }
    default:
        return false;
    }
}

bool CDataBuffer::Serialize(IWriteDataStream& stream) const
{
    const int32_t type = m_data.GetType();
    const char* typeName = GetDataTypeName(type);
    if (!typeName)
        return false;
    // The type goes first and the value is attempted even if this fails, since each later write
    // stands to the left of "&& result".
    bool result = stream.WriteString(kType, typeName);
    switch (type)
    {
    case kDataObject:
        // The nested object's own result does not count: whatever part of it
        // was written reads back under the type written above.
        if (m_object)
            stream.WriteObject(kValue, *m_object);
        break;
    case kDataNone:
        break;
    case kDataString:
        result = stream.WriteString(kValue, reinterpret_cast<const char*>(m_data.GetBytes())) && result;
        break;
    case kDataBytes:
        result = stream.WriteData(kValue, m_data.GetBytes(), m_data.GetSize()) && result;
        break;
    default:
        result = WriteTo(stream, kValue) && result;
        break;
    }
    return result;
}

// Scalars go through the checked reads, so missing bytes or a wrong size end in false before the
// stream is called.
bool CDataBuffer::WriteTo(IWriteDataStream& stream, const char* name) const
{
    switch (m_data.GetType())
    {
    case kDataBool:
    {
        bool value = false;
        return m_data.ReadBool(value) && stream.WriteBool(name, value);
    }
    case kDataInt32:
    {
        int32_t value = 0;
        return m_data.ReadInt32(value) && stream.WriteInt32(name, value);
    }
    case kDataInt64:
    {
        int64_t value = 0;
        return m_data.ReadInt64(value) && stream.WriteInt64(name, value);
    }
    case kDataFloat32:
    {
        float value = 0;
        return m_data.ReadFloat(value) && stream.WriteFloat(name, value);
    }
    case kDataFloat64:
    {
        double value = 0;
        return m_data.ReadDouble(value) && stream.WriteDouble(name, value);
    }
    case kDataString:
        return stream.WriteString(name, reinterpret_cast<const char*>(m_data.GetBytes()));
    case kDataBytes:
        return stream.WriteData(name, m_data.GetBytes(), m_data.GetBytes() ? m_data.GetSize() : 0);
    case kDataObject:
    {
        if (!m_object)
            return false;
        // The writer adapts the nested object to what WriteObject expects. It lives on the stack,
        // so it serves for this call only.
        const CMemDataObjectWriter writer(m_object);
        return stream.WriteObject(name, writer);
    }
    default:
        return false;
    }
}

namespace {

// The constant exists for its initializer, which registers the creator during static
// initialization; nothing reads its value.
[[maybe_unused]] const bool s_dataBufferRegistered = Runtime::RegisterObjectCreator<CDataBuffer>();

} // namespace

} // namespace Orrin::Serialization
