/*
 * Fills the parameter info of both index properties in one ordinary function, so that the header's
 * templates need not repeat the setter calls per selector type.
 */
#include "datamodel/values/selector_index_params.h"

namespace Orrin::DataModel::SelectorDetail {

void FillIndexInfo(Objects::CParamInfo& info, const char* name, const Runtime::IClonableNamedObjectsFactory* metadata,
                   double min, double max, double defaultValue, unsigned type)
{
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
    info.SetType(type);
}

} // namespace Orrin::DataModel::SelectorDetail
