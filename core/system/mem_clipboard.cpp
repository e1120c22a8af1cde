/*
 * Keeps clipboard contents in process memory as a list of type names paired with bytes. Storing
 * and clearing change that list and raise the change count, while lookups share one linear search
 * by name. Readers get a separate object with its own copy, so a later Clear or SetData does not
 * alter what they hold.
 */
#include "core/system/mem_clipboard.h"

#include <cstring>

namespace Orrin::System {
namespace {

class CMemBuffer : public Core::IConstBuffer
{
public:
    explicit CMemBuffer(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    const void* GetData() const override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    size_t GetSize() const override { return m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
};

class CNamesIterator : public Containers::IConstValueIterator<const char*>
{
public:
    // Starts at the end, so a caller must call First before reading. m_names must stay declared
    // before m_index, whose initial value is taken from it.
    explicit CNamesIterator(std::vector<std::string> names) : m_names(std::move(names)), m_index(m_names.size()) {}
    bool IsEnd() const override { return m_index >= m_names.size(); }
    void SetEnd() override { m_index = m_names.size(); }
    void First() override { m_index = 0; }
    void Next() override
    {
        if (m_index < m_names.size())
            ++m_index;
    }
    const char* GetValue() const override { return IsEnd() ? "" : m_names[m_index].c_str(); }

private:
    std::vector<std::string> m_names;
    size_t m_index;
};

} // namespace

bool CMemClipboard::Clear()
{
    m_formats.clear();
    ++m_changeCount;
    return true;
}

bool CMemClipboard::SetData(const void* bytes, int32_t length, const char* typeName)
{
    // Null bytes with length 0 pass and store an empty format, which HasFormat then reports as
    // present.
    if (!typeName || length < 0 || (!bytes && length > 0))
        return false;
    const auto* begin = static_cast<const unsigned char*>(bytes);
    std::vector<unsigned char> data(begin, begin + length);
    ++m_changeCount;
    for (auto& format : m_formats)
        if (format.first == typeName)
        {
            // Replacing keeps the entry's place: storing A, B, then A again leaves the order A, B
            // and raises the change count by 3.
            format.second = std::move(data);
            return true;
        }
    m_formats.emplace_back(typeName, std::move(data));
    return true;
}

const std::vector<unsigned char>* CMemClipboard::Find(const char* typeName) const
{
    if (!typeName)
        return nullptr;
    for (const auto& format : m_formats)
        if (format.first == typeName)
            return &format.second;
    return nullptr;
}

bool CMemClipboard::HasFormat(const char* typeName) const { return Find(typeName) != nullptr; }

Core::IConstBuffer* CMemClipboard::GetData(const char* typeName) const
{
    const std::vector<unsigned char>* data = Find(typeName);
    // Null means the type is not stored; an empty format gives a buffer of size 0 instead.
    return data ? new CMemBuffer(*data) : nullptr;
}

Containers::IConstValueIterator<const char*>* CMemClipboard::CreateFormatsIterator() const
{
    if (!m_iteratorAvailable)
        return nullptr;
    std::vector<std::string> names;
    for (const auto& format : m_formats)
        names.push_back(format.first);
    return new CNamesIterator(std::move(names));
}

} // namespace Orrin::System
