#include "datamodel/values/output_data_sync.h"

#include <climits>
#include <cmath>

namespace Orrin::Audio::DSP {

namespace {

// Samples between publications. The quotient is clamped before the
// conversion: a tiny rate (or a NaN one) would otherwise convert out of the
// int range, which is undefined. A negative quotient behaves like 0 (always
// due), so it is stored as 0.
int IntervalFor(double sampleRate, double rate)
{
    if (rate == 0.0)
        return 0;
    const double interval = std::trunc(sampleRate / rate);
    if (!(interval > 0.0))
        return 0;
    if (interval >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(interval);
}

} // namespace

void COutputDataSync::SetRate(double rate)
{
    m_rate = rate;
    m_interval = IntervalFor(m_sampleRate, rate);
}

void COutputDataSync::SetSampleRate(double sampleRate)
{
    m_sampleRate = sampleRate;
    m_interval = IntervalFor(sampleRate, m_rate);
    m_counter = m_interval;
}

void COutputDataSync::AddSamples(int count)
{
    const long long sum = static_cast<long long>(m_counter) + count;
    m_counter = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

} // namespace Orrin::Audio::DSP
