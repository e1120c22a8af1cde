#include "datamodel/objects/capture_param.h"

namespace Orrin::DataModel::Objects {

void CCaptureParam::StoreValue(double value)
{
    if (m_clipValue)
    {
        const IConstParamInfo& info = GetInfo();
        // Comparisons with a NaN are false: it passes and the holder's
        // equality then keeps it out.
        if (value < info.GetMin())
            value = info.GetMin();
        if (value > info.GetMax())
            value = info.GetMax();
    }
    GetValueHolder().SetValue(value);
}

} // namespace Orrin::DataModel::Objects
