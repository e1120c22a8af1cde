// Groups of named model objects that live elsewhere, handled as one object:
// one edit gesture, one change event, saved and restored together.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel {

class IConstObjectsGroup
{
public:
    virtual ~IConstObjectsGroup() = default;
};

class IObjectsGroup : public virtual IConstObjectsGroup
{
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IConstObjectsGroup>
{
    static constexpr const char* kName = "IConstObjectsGroup";
    static constexpr const char* kGUID = "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}";
};

template <>
struct TTypeIdentity<DataModel::IObjectsGroup>
{
    static constexpr const char* kName = "IObjectsGroup";
    static constexpr const char* kGUID = "{12663D68-42B5-49C5-B0FD-980E2E9CC844}";
};

} // namespace Orrin::Runtime
