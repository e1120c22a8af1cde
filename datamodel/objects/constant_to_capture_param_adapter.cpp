/*
 * Gives the adapter a constant to read in every case, so GetValue can dereference it without a
 * null check.
 */
#include "datamodel/objects/constant_to_capture_param_adapter.h"

#include "math/constant.h"

namespace Orrin::DataModel::Objects {

CConstantToCaptureParamAdapter::CConstantToCaptureParamAdapter(const Math::IConstant* constant, int owned)
{
    if (constant)
        m_constant.Set(constant, owned != 0);
    else
        m_constant.Set(new Math::CConstant(0.0), true);
}

} // namespace Orrin::DataModel::Objects
