/*
 * Converts between values and positions over a range, with the divisor cached in m_range and
 * refreshed whenever a bound changes.
 */
#include "datamodel/objects/linear_position_mapper.h"

#include "datamodel/values/param_rounding.h"

namespace Orrin::DataModel::Objects {

CLinearPositionMapper::CLinearPositionMapper(int type, double min, double max) : m_type(type), m_min(min), m_max(max)
{
    UpdateRange();
}

double CLinearPositionMapper::ValueToPosition(double value) const
{
    return (RoundValueForType(static_cast<unsigned>(m_type), value, m_min, m_max) - m_min) / m_range;
}

double CLinearPositionMapper::PositionToValue(double position) const
{
    // Multiplies by the true difference, not m_range: with min and max both 5, a position of 0.5
    // gives 5 before rounding, where m_range would give 5.5.
    return RoundValueForType(static_cast<unsigned>(m_type), position * (m_max - m_min) + m_min, m_min, m_max);
}

IParamPositionMapper* CLinearPositionMapper::Clone() const
{
    return new CLinearPositionMapper(*this);
}

void CLinearPositionMapper::SetMin(double min)
{
    m_min = min;
    UpdateRange();
}

void CLinearPositionMapper::SetMax(double max)
{
    m_max = max;
    UpdateRange();
}

} // namespace Orrin::DataModel::Objects
