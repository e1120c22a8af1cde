#include "datamodel/values/output_data_sync.h"

#include <climits>
#include <cmath>
#include <cstring>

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

int COutputDataSync::TakeInterval() const
{
    const double rate = m_rate.load(std::memory_order_relaxed);
    // Bitwise, so that a NaN rate is taken once rather than every time.
    if (std::memcmp(&rate, &m_intervalRate, sizeof rate) != 0)
    {
        m_intervalRate = rate;
        m_interval = IntervalFor(m_sampleRate, rate);
    }
    return m_interval;
}

bool COutputDataSync::IsDue() const
{
    return m_counter >= TakeInterval();
}

void COutputDataSync::SetRate(double rate)
{
    m_rate.store(rate, std::memory_order_relaxed);
}

void COutputDataSync::SetSampleRate(double sampleRate)
{
    m_sampleRate = sampleRate;
    m_intervalRate = m_rate.load(std::memory_order_relaxed);
    m_interval = IntervalFor(sampleRate, m_intervalRate);
    m_counter = m_interval;
}

void COutputDataSync::AddSamples(int count)
{
    const long long sum = static_cast<long long>(m_counter) + count;
    m_counter = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

} // namespace Orrin::Audio::DSP
