// Test support for links: parameters with a range, and a parameter whose
// value can be anything, NaN included, set without the store's rules.
#pragma once

#include "datamodel/objects/capture_param.h"

namespace Orrin::Testing {

// A parameter over min..max holding `value` (clamped by the parameter).
inline void SetRange(DataModel::Objects::CCaptureParam& param, double min, double max, double value)
{
    param.GetWritableInfo().SetMin(min);
    param.GetWritableInfo().SetMax(max);
    param.SetValue(value);
}

class CRawParam : public DataModel::TCaptureObject<double, DataModel::Objects::IConstParamInfo,
                                                   DataModel::Objects::CParamInfo>
{
public:
    // Holds `value` as given and raises value-changed.
    void SetRaw(double value)
    {
        m_raw = value;
        GetValueHolder().NotifyValueChanged();
    }

protected:
    double GetStoredValue() const override { return m_raw; }

private:
    double m_raw = 0.0;
};

} // namespace Orrin::Testing
