// An in-memory clipboard for tests and for processes without a system
// clipboard: type names are kept in the order they were first stored, the
// change count grows with every Clear and SetData, and a switch makes the
// formats iterator unavailable, as a clipboard of a foreign kind would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/system/clipboard.h"

namespace Orrin::System {

class CMemClipboard : public IClipboard
{
public:
    bool Clear() override;
    // A negative length, or null bytes with a positive length, also gives false.
    bool SetData(const void* bytes, int32_t length, const char* typeName) override;
    bool HasFormat(const char* typeName) const override;
    int32_t GetChangeCount() const override { return m_changeCount; }
    Core::IConstBuffer* GetData(const char* typeName) const override;
    // The iterator walks a copy of the names.
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() const override;

    // Off: CreateFormatsIterator answers null.
    void SetFormatsIteratorAvailable(bool available) { m_iteratorAvailable = available; }

private:
    const std::vector<unsigned char>* Find(const char* typeName) const;

    std::vector<std::pair<std::string, std::vector<unsigned char>>> m_formats;
    int32_t m_changeCount = 0;
    bool m_iteratorAvailable = true;
};

} // namespace Orrin::System
