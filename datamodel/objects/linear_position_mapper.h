// The default position mapper of parameters: a value maps linearly onto 0 to 1
// over [min, max] and back, rounded to what the parameter's type can hold. A
// parameter info embeds one and keeps it in step with its type and range.
#pragma once

#include "datamodel/values/param_position_mapper.h"

namespace Orrin::DataModel::Objects {

class CLinearPositionMapper : public IParamPositionMapper
{
public:
    explicit CLinearPositionMapper(int type = 2, double min = 0.0, double max = 0.0);

    // (value rounded by type - min) / range. With min equal to max the range
    // counts as 1, so no division by zero happens.
    double ValueToPosition(double value) const override;
    // position * (max - min) + min, rounded by type.
    double PositionToValue(double position) const override;
    IParamPositionMapper* Clone() const override;

    void SetType(int type) { m_type = type; }
    void SetMin(double min);
    void SetMax(double max);
    int GetType() const { return m_type; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }

private:
    void UpdateRange() { m_range = m_max == m_min ? 1.0 : m_max - m_min; }

    int m_type;
    double m_min;
    double m_max;
    double m_range = 1.0;
};

} // namespace Orrin::DataModel::Objects
