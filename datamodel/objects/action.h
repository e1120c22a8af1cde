// Actions of the model: something that can be executed, with an enabled state,
// a running state and an info.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel::Objects {

class IConstAction
{
public:
    virtual ~IConstAction() = default;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IConstAction>
{
    static constexpr const char* kName = "IConstAction";
    static constexpr const char* kGUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
};

} // namespace Orrin::Runtime
