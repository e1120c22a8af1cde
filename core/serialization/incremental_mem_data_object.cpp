/*
 * Stores named values in reference-counted cells, so that neighbouring snapshots can hold the same
 * cell. A write copies the name, drops the old entry, looks the name up in m_previous and then
 * either adds a reference to the cell found there or fills a new one. Names belong to one object
 * alone, while a cell lives until its last holder releases it. Diff builds on this sharing: it
 * compares cell pointers, not contents.
 */
#include "core/serialization/incremental_mem_data_object.h"

#include <cstring>

namespace Orrin::Serialization {

namespace {

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------
// CIncrementalDataBuffer

CIncrementalDataBuffer::CIncrementalDataBuffer(size_t size, const Containers::IConstNamedAttributes* context)
    : m_data(size), m_context(context)
{
}

CIncrementalDataBuffer::~CIncrementalDataBuffer()
{
    delete m_object;
}

// m_object must be null for every kind but a nested object, because GetObject returns it without
// checking the type. Diff and ForgetNestedPrevious rely on that.
void CIncrementalDataBuffer::FreeData()
{
    delete m_object;
    m_object = nullptr;
    m_data.Free();
}

bool CIncrementalDataBuffer::ReadObject(IDeSerialize& object) const
{
    return m_data.GetType() == kDataObject && m_object && object.DeSerialize(*m_object);
}

bool CIncrementalDataBuffer::WriteBool(bool value)
{
    FreeData();
    m_data.WriteBool(value);
    return true;
}

bool CIncrementalDataBuffer::WriteInt32(int32_t value)
{
    FreeData();
    m_data.WriteInt32(value);
    return true;
}

bool CIncrementalDataBuffer::WriteInt64(int64_t value)
{
    FreeData();
    m_data.WriteInt64(value);
    return true;
}

bool CIncrementalDataBuffer::WriteFloat(float value)
{
    FreeData();
    m_data.WriteFloat(value);
    return true;
}

bool CIncrementalDataBuffer::WriteDouble(double value)
{
    FreeData();
    m_data.WriteDouble(value);
    return true;
}

bool CIncrementalDataBuffer::WriteString(const char* text)
{
    // The text may be this buffer's own: copy before freeing.
    m_data.WriteString(text);
    delete m_object;
    m_object = nullptr;
    return true;
}

// As in WriteString, FreeData is not called first, since it would release a block that `data` may
// point into.
bool CIncrementalDataBuffer::WriteData(const void* data, size_t size)
{
    m_data.WriteData(data, size);
    delete m_object;
    m_object = nullptr;
    return true;
}

bool CIncrementalDataBuffer::WriteObject(const ISerialize& object, const CIncrementalDataBuffer* previous,
                                         bool& unchanged)
{
    // `previous` must be another buffer than this one: its nested object is read after this
    // release.
    FreeData();
    const CIncrementalMemDataObject* previousObject =
        previous && previous->GetType() == kDataObject ? previous->GetObject() : nullptr;
    m_object = new CIncrementalMemDataObject(previousObject, false, m_context);
    m_data.SetObject();
    const bool result = object.Serialize(*m_object);
    // Without a nested predecessor this is false, so a value that is new or was of another kind
    // counts as changed.
    unchanged = m_object->IsUnchanged();
    return result;
}

// Null leaves the buffer without a value. The object must not be the one already held, which
// FreeData deletes before it is stored.
void CIncrementalDataBuffer::SetObject(CIncrementalMemDataObject* object)
{
    FreeData();
    if (!object)
        return;
    m_object = object;
    m_data.SetObject();
}

bool CIncrementalDataBuffer::IsEqual(const CIncrementalDataBuffer& other) const
{
    if (m_data.GetType() == kDataObject || other.m_data.GetType() == kDataObject)
        return m_data.GetType() == other.m_data.GetType() && m_object == other.m_object;
    return m_data.IsEqualTo(other.m_data);
}

// ---------------------------------------------------------------------------
// CIncrementalMemDataObject

CIncrementalMemDataObject::CIncrementalMemDataObject(const CIncrementalMemDataObject* previous, bool partialData,
                                                     const Containers::IConstNamedAttributes* context)
    : TBufferDataObject(context, partialData), m_previous(previous), m_unchanged(previous != nullptr)
{
}

CIncrementalMemDataObject::CIncrementalMemDataObject(const Containers::IConstNamedAttributes* context)
    : CIncrementalMemDataObject(nullptr, false, context)
{
}

CIncrementalMemDataObject::~CIncrementalMemDataObject()
{
    // Gives back this object's references only; cells still held by a neighbour live on. The
    // previous link is not followed, so snapshots can be destroyed in any order.
    Clear();
}

CIncrementalMemDataObject::SCell* CIncrementalMemDataObject::FindCell(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : it->second;
}

// The old entry goes first because emplace would not replace it, and the new key and cell would
// then have no owner. `key` must not be the map's own key, which RemoveValue frees.
void CIncrementalMemDataObject::Enter(char* key, SCell* cell)
{
    RemoveValue(key);
    m_values.emplace(key, cell);
}

void CIncrementalMemDataObject::Release(SCell* cell)
{
    if (--cell->references == 0)
        delete cell;
}

bool CIncrementalMemDataObject::HasValue(const char* name) const
{
    return FindCell(name) != nullptr;
}

// Tests for the same cell, so equal values stored in two cells do not count as shared.
bool CIncrementalMemDataObject::SharesValue(const CIncrementalMemDataObject& other, const char* name) const
{
    const SCell* cell = FindCell(name);
    return cell && cell == other.FindCell(name);
}

const CIncrementalDataBuffer* CIncrementalMemDataObject::GetBuffer(const char* name) const
{
    const SCell* cell = FindCell(name);
    return cell ? &cell->buffer : nullptr;
}

bool CIncrementalMemDataObject::WritePlain(const char* name, const IBufferValue<CIncrementalDataBuffer>& value)
{
    if (!name)
        return false;
    // The copy comes first: `name` may be the key that RemoveValue frees.
    char* key = CopyName(name);
    RemoveValue(key);
    SCell* previous = m_previous ? m_previous->FindCell(key) : nullptr;
    // If the previous snapshot holds 5 and 5 is written again, its cell goes from one reference to
    // two and nothing is allocated; writing 6 creates a new cell.
    if (previous && value.IsHeldBy(previous->buffer))
    {
        ++previous->references;
        Enter(key, previous);
        return true;
    }
    // Later writes do not set the flag again: writing 6 and then the old 5 still leaves the
    // snapshot marked as changed.
    m_unchanged = false;
    SCell* cell = new SCell(m_context);
    value.WriteInto(cell->buffer);
    Enter(key, cell);
    return true;
}

bool CIncrementalMemDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (!name)
        return false;
    char* key = CopyName(name);
    RemoveValue(key);
    SCell* previous = m_previous ? m_previous->FindCell(key) : nullptr;
    SCell* cell = new SCell(m_context);
    bool nestedUnchanged = false;
    // The nested object has to be written in full before it is known whether it changed, so the
    // cell is built first and discarded below if it did not.
    const bool result = cell->buffer.WriteObject(object, previous ? &previous->buffer : nullptr, nestedUnchanged);
    m_unchanged = m_unchanged && nestedUnchanged;
    if (nestedUnchanged && previous)
    {
        // Deleting the trial cell also gives back the references its nested values took: an inner
        // cell raised from one to two returns to one.
        Release(cell);
        ++previous->references;
        cell = previous;
    }
    // Entered whatever the object's write gave, like any nested value: the
    // snapshot keeps what the object did write.
    Enter(key, cell);
    return result;
}

// The unchanged flag is left alone. Removing a shared value is noticed by IsUnchanged through the
// differing counts.
bool CIncrementalMemDataObject::RemoveValue(const char* name)
{
    if (!name)
        return true;
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return true;
    const char* key = it->first;
    SCell* cell = it->second;
    // The entry is erased before its key is freed, as the map may still read the key while
    // erasing. `name` may be that same key and must not be used afterwards.
    m_values.erase(it);
    delete[] key;
    Release(cell);
    return true;
}

void CIncrementalMemDataObject::Clear()
{
    for (const auto& [name, cell] : m_values)
    {
        delete[] name;
        Release(cell);
    }
    // Until this runs the map holds freed keys, so no lookup may come between the loop and this
    // line.
    m_values.clear();
    m_unchanged = false;
}

void CIncrementalMemDataObject::SetPrevious(const CIncrementalMemDataObject* previous)
{
    m_previous = previous;
    // The values already present were never compared with the new predecessor, so they cannot
    // count as unchanged.
    m_unchanged = false;
}

bool CIncrementalMemDataObject::IsUnchanged() const
{
    // Every name written was shared, so it is one of the previous snapshot's;
    // equal counts mean no name of the previous snapshot went missing.
    return m_unchanged && m_previous && m_values.size() == m_previous->m_values.size();
}

// This object's own link stays. A nested object may sit in a cell shared with other snapshots,
// which then see its link cut as well; a later Diff falls back to handing over the whole nested
// value.
void CIncrementalMemDataObject::ForgetNestedPrevious()
{
    for (const auto& entry : m_values)
    {
        CIncrementalMemDataObject* nested = entry.second->buffer.GetObject();
        if (!nested)
            continue;
        nested->m_previous = nullptr;
        nested->ForgetNestedPrevious();
    }
}

bool CIncrementalMemDataObject::Diff(const CIncrementalMemDataObject& a, const CIncrementalMemDataObject& b,
                                     CIncrementalMemDataObject& out)
{
    // Either direction is accepted: redo goes from the older to the newer snapshot, undo the other
    // way. The test comes before `out` is touched.
    if (b.m_previous != &a && a.m_previous != &b)
        return false;
    bool complete = true;
    for (const auto& [name, cell] : b.m_values)
    {
        SCell* other = a.FindCell(name);
        // Equal values can sit in separate cells, for instance after a snapshot was rewritten;
        // they are then merely included again.
        if (other == cell)
        {
            complete = false;
            continue;
        }
        CIncrementalMemDataObject* nestedA = other ? other->buffer.GetObject() : nullptr;
        CIncrementalMemDataObject* nestedB = cell->buffer.GetObject();
        if (nestedA && nestedB)
        {
            auto* nested = new CIncrementalMemDataObject(out.m_context);
            if (Diff(*nestedA, *nestedB, *nested))
            {
                // A nested difference that left something out makes the outer one partial too.
                complete = complete && !nested->IsPartialData();
                SCell* difference = new SCell(out.m_context);
                difference->buffer.SetObject(nested);
                out.Enter(CopyName(name), difference);
                continue;
            }
            // Not built one against the other: the whole value goes, never an
            // empty difference that would read as "everything missing".
            delete nested;
        }
        // Reached by plain values that differ, names `a` lacks and nested objects without a common
        // link. The cell is shared, not copied, so `out` needs its own reference.
        ++cell->references;
        out.Enter(CopyName(name), cell);
    }
    // With x=1, y=2 in `a` and x=1, y=3 in `b`, where x is shared, `out` gets only y and is
    // partial. If no value is shared at any depth, it holds all of `b` and is not.
    out.m_partialData = !complete;
    return true;
}

} // namespace Orrin::Serialization
