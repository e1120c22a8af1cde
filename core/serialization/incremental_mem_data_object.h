// Snapshots of the undo history (incremental_history_manager.h): in-memory data
// objects whose values are shared, by reference count, with the previous
// snapshot when they did not change, so a snapshot costs memory only for what
// changed. Each snapshot is complete by itself; the link to the previous one
// serves only while the snapshot is written and when differences are computed.
//
// Values are typed as in the memory data object (core/serialization/
// data_buffer.h) and reads never convert between kinds.
#pragma once

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/serialization/buffer_data_object.h"
#include "core/serialization/data_buffer.h"

namespace Orrin::Serialization {

class CIncrementalMemDataObject;

// One typed value of a snapshot; a nested object value owns its snapshot object.
class CIncrementalDataBuffer
{
public:
    // Type None; `size` bytes are allocated when it is not 0. The context (not
    // owned) goes to the nested objects the buffer creates.
    explicit CIncrementalDataBuffer(size_t size = 0, const Containers::IConstNamedAttributes* context = nullptr);
    CIncrementalDataBuffer(const CIncrementalDataBuffer&) = delete;
    CIncrementalDataBuffer& operator=(const CIncrementalDataBuffer&) = delete;
    ~CIncrementalDataBuffer();

    bool ReadBool(bool& value) const { return m_data.ReadBool(value); }
    bool ReadInt32(int32_t& value) const { return m_data.ReadInt32(value); }
    bool ReadInt64(int64_t& value) const { return m_data.ReadInt64(value); }
    bool ReadFloat(float& value) const { return m_data.ReadFloat(value); }
    bool ReadDouble(double& value) const { return m_data.ReadDouble(value); }
    bool ReadString(char*& text) const { return m_data.ReadString(text); }
    bool ReadData(void*& data, int32_t& size) const { return m_data.ReadData(data, size); }
    bool ReadData(void*& data, size_t& size) const { return m_data.ReadData(data, size); }
    bool ReadDataInto(void* buffer, size_t& size) const { return m_data.ReadDataInto(buffer, size); }
    bool ReadObject(IDeSerialize& object) const;

    bool WriteBool(bool value);
    bool WriteInt32(int32_t value);
    bool WriteInt64(int64_t value);
    bool WriteFloat(float value);
    bool WriteDouble(double value);
    bool WriteString(const char* text);
    bool WriteData(const void* data, size_t size);
    // Lets the object write itself into a new nested snapshot object built
    // against the nested object of `previous` (when that holds one), and tells
    // whether everything came out shared with it. The object's result.
    bool WriteObject(const ISerialize& object, const CIncrementalDataBuffer* previous, bool& unchanged);
    // Takes over a nested object as the value.
    void SetObject(CIncrementalMemDataObject* object);

    bool IsEqual(bool value) const { return m_data.IsEqual(value); }
    bool IsEqual(int32_t value) const { return m_data.IsEqual(value); }
    bool IsEqual(int64_t value) const { return m_data.IsEqual(value); }
    bool IsEqual(float value) const { return m_data.IsEqual(value); }
    bool IsEqual(double value) const { return m_data.IsEqual(value); }
    bool IsEqual(const char* text) const { return m_data.IsEqual(text); }
    bool IsEqual(const void* data, size_t size) const { return m_data.IsEqual(data, size); }
    // Same type, size and bytes; nested object values only when they are the same object.
    bool IsEqual(const CIncrementalDataBuffer& other) const;

    int32_t GetType() const { return m_data.GetType(); }
    // The nested object of an Object value, else null.
    CIncrementalMemDataObject* GetObject() const { return m_object; }

private:
    void FreeData();

    CTypedData m_data;
    CIncrementalMemDataObject* m_object = nullptr;
    const Containers::IConstNamedAttributes* m_context;
};

class CIncrementalMemDataObject : public TBufferDataObject<CIncrementalMemDataObject, CIncrementalDataBuffer>
{
public:
    // A snapshot built against `previous` (not owned; null for none). It stays
    // "unchanged" while every value written into it is shared with `previous`.
    CIncrementalMemDataObject(const CIncrementalMemDataObject* previous, bool partialData,
                              const Containers::IConstNamedAttributes* context);
    // An empty difference object: no previous, not partial.
    explicit CIncrementalMemDataObject(const Containers::IConstNamedAttributes* context);
    CIncrementalMemDataObject(const CIncrementalMemDataObject&) = delete;
    CIncrementalMemDataObject& operator=(const CIncrementalMemDataObject&) = delete;
    ~CIncrementalMemDataObject() override;

    bool HasValue(const char* name) const override;
    // The buffer of a value, or null.
    const CIncrementalDataBuffer* GetBuffer(const char* name) const;

    // A value equal to the previous snapshot's value of the same name is shared
    // with it, not copied; any other clears the unchanged flag (see
    // WritePlain). A null name stores nothing and fails.
    //
    // The nested object is built against the previous snapshot's value of the
    // same name; when it comes out unchanged, that value is shared instead. The
    // nested value stays even when the object's write fails.
    bool WriteObject(const char* name, const ISerialize& object) override;

    // True, also for an absent or null name.
    bool RemoveValue(const char* name) override;
    // Releases every value; the unchanged flag is cleared.
    void Clear() override;

    void SetPrevious(const CIncrementalMemDataObject* previous);
    const CIncrementalMemDataObject* GetPrevious() const { return m_previous; }
    // The unchanged flag becomes true exactly when there is a previous snapshot.
    void ResetUnchanged() { m_unchanged = m_previous != nullptr; }
    // Every value written was shared with the previous snapshot, and the
    // previous snapshot holds no value that was not written again (a value that
    // disappeared is a change too).
    bool IsUnchanged() const;
    // Drops the previous links of all nested objects, at every depth: their
    // predecessors are about to go, or no longer match.
    void ForgetNestedPrevious();

    int GetCount() const { return static_cast<int>(m_values.size()); }
    // True when `name` holds the very same shared value in both objects.
    bool SharesValue(const CIncrementalMemDataObject& other, const char* name) const;

    // Puts into `out` the values of `b` that `a` does not share, recursively:
    // nested objects held by both become nested differences. `out` is partial
    // when anything was left out. `a` and `b` must be neighbours (one built
    // against the other); otherwise nothing is done and the result is false.
    static bool Diff(const CIncrementalMemDataObject& a, const CIncrementalMemDataObject& b,
                     CIncrementalMemDataObject& out);

private:
    friend class TBufferDataObject<CIncrementalMemDataObject, CIncrementalDataBuffer>;

    // One value, shared by every object that holds it; destroyed with its
    // buffer when the last reference goes.
    struct SCell
    {
        explicit SCell(const Containers::IConstNamedAttributes* context) : buffer(0, context) {}
        CIncrementalDataBuffer buffer;
        int references = 1;
    };

    SCell* FindCell(const char* name) const;
    // Enters a cell under `key` (a new[] copy of the name, taken over), with the
    // reference the caller hands over.
    void Enter(char* key, SCell* cell);
    static void Release(SCell* cell);
    bool WritePlain(const char* name, const IBufferValue<CIncrementalDataBuffer>& value);

    using CValues = boost::unordered_map<const char*, SCell*, Core::CFnv1aNameHash, Core::CNameEqual>;

    const CIncrementalMemDataObject* m_previous;
    CValues m_values;
    bool m_unchanged;
};

} // namespace Orrin::Serialization
