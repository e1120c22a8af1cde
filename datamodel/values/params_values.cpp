/*
 * Stores a number of doubles fixed at construction and puts each indexed read and write behind the
 * same range check.
 */
#include "datamodel/values/params_values.h"

namespace Orrin::Audio::DSP {

CParamsValues::CParamsValues(int count, const double* source, Core::IArrayAllocator* allocator)
    : m_values(true, allocator)
{
    if (count <= 0)
        return;
    m_values.SetCount(count, 0.0);
    if (source)
        for (int i = 0; i < count; ++i)
            m_values[i] = source[i];
}

// Delegates without an allocator, so the copy does not take over the one the other array was
// given.
CParamsValues::CParamsValues(const CParamsValues& other)
    : CParamsValues(other.GetCount(), other.GetValues())
{
}

double CParamsValues::GetValue(int index) const
{
    return IsIndex(index) ? m_values[index] : 0.0;
}

double CParamsValues::SetValue(int index, double value)
{
    if (IsIndex(index))
        m_values[index] = value;
    return value;
}

} // namespace Orrin::Audio::DSP
