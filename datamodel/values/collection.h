// A counted list of items that skins publish as a model object: readers follow
// its count, writers set it.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel {

class IConstCollection
{
public:
    virtual ~IConstCollection() = default;
};

class ICollection : public virtual IConstCollection
{
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IConstCollection>
{
    static constexpr const char* kName = "IConstCollection";
    static constexpr const char* kGUID = "{678763D0-382C-4946-A1B9-5F13ACD72127}";
};

template <>
struct TTypeIdentity<DataModel::ICollection>
{
    static constexpr const char* kName = "ICollection";
    static constexpr const char* kGUID = "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}";
};

} // namespace Orrin::Runtime
