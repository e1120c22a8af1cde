// The writable collection of a COLLECTION element: whoever holds its count
// (its "<id>.count" object, a script, a loaded state) sets the number of
// items, bounded by the element's min_count and max_count.
#pragma once

#include "skin/skin_collection_base.h"

namespace Orrin::AppEngine {

class CSkinCollection : public CSkinCollectionBase, public virtual DataModel::ICollection
{
public:
    explicit CSkinCollection(const char* id) : CSkinCollectionBase(id) {}

    int GetCount() const override { return CSkinCollectionBase::GetCount(); }
    // Raised to the minimum, lowered to the maximum, never below 0.
    void SetCount(int count) override { SetCountFromOutside(count); }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return m_countInfo; }
};

} // namespace Orrin::AppEngine
