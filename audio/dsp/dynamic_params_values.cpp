/*
 * Sizes the value vectors and decides what their new entries hold; `values` must supply at least
 * `count` doubles.
 */
#include "audio/dsp/dynamic_params_values.h"

namespace Orrin::Audio::DSP {

CDynamicParamsValues::CDynamicParamsValues(int count, const double* values)
{
    m_values.SetSize(count, false);
    if (values)
        for (int i = 0; i < m_values.GetCount(); ++i)
            m_values[i] = values[i];
}

CDynamicStringsValues::CDynamicStringsValues(int count)
{
    m_values.SetSize(count, false);
}

void CDynamicStringsValues::SetCount(int count)
{
    // Shrinking from 5 to 2 and then growing to 4 blanks texts 2 and 3.
    const int kept = m_values.GetCount();
    m_values.SetSize(count, false);
    // The storage may still hold texts from before an earlier shrink.
    for (int i = kept; i < m_values.GetCount(); ++i)
        m_values[i] = static_cast<const char*>(nullptr);
}

} // namespace Orrin::Audio::DSP
