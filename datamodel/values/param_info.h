// The description of a parameter: the kind of number it holds, its range,
// default and unit, its text conversion and its position mapping.
#pragma once

#include "core/runtime/type_info.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel::Objects {

class IConstParamInfo : public virtual IConstObjectInfo
{
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IConstParamInfo>
{
    static constexpr const char* kName = "IConstParamInfo";
    static constexpr const char* kGUID = "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}";
};

} // namespace Orrin::Runtime
