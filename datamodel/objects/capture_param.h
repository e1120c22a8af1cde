// A model parameter: a double described by a parameter info. With clipping on
// (the default) every value set is limited to the info's range: raised to the
// minimum, then lowered to the maximum, so the maximum wins when the minimum
// exceeds it; a NaN is never stored over a value. A change of the info never
// moves the stored value: a new range applies from the next SetValue.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureParam : public TCaptureObject<double, IConstParamInfo, CParamInfo>
{
public:
    // Continuous, range and default 0: the value is 0.
    CCaptureParam() = default;

    void SetClipValue(bool clip) { m_clipValue = clip; }
    bool GetClipValue() const { return m_clipValue; }

protected:
    void StoreValue(double value) override;

private:
    bool m_clipValue = true;
};

} // namespace Orrin::DataModel::Objects
