/*
 * Turns a stream of increasing times into slot numbers, and a relative time into two neighbouring
 * slots and a weight. Indices are logical: an older point may have a negative one, and the mask,
 * set by Resize or restored by ReadFields, wraps it into the ring. The reads take stored numbers
 * as they come, so the owner must call IsConsistent after them and before Add or Find.
 */
#include "math/swept_ring.h"

#include <cmath>

#include "core/serialization/container_serializers.h"

namespace Orrin::Math {

namespace {

// A field that cannot be read keeps its value on a partial stream and is
// reset on a complete one.
template <typename T, typename Read>
bool ReadField(const Serialization::IReadDataStream& stream, T& field, Read read)
{
    if (read(field))
        return true;
    if (!stream.IsPartialData())
        field = T{};
    return false;
}

} // namespace

int CSweptRing::Resize(int count)
{
    int size = 2;
    // A count of 5 goes 2, 4, 8; zero or a negative count stays at 2.
    while (size < count && size < kMaxSize)
        size *= 2;
    m_times.SetSize(size, false);
    for (int i = 0; i < size; ++i)
        m_times[i] = 0.0;
    m_mask = size - 1;
    // With -1 the first Add lands in slot 0 and has no earlier time to beat.
    m_currentIndex = -1;
    m_pointsCount = 0;
    return size;
}

void CSweptRing::Clear()
{
    m_times.SetSize(0, false);
    m_currentIndex = 0;
    m_mask = 0;
    m_pointsCount = 0;
    m_pointsPerSecond = 0.0;
}

int CSweptRing::Add(double t)
{
    // A ring without slots (never sized, or cleared by a damaged read) has
    // nowhere to put the point.
    if (m_times.GetCount() < 2 || m_mask != m_times.GetCount() - 1 || !std::isfinite(t))
        return -1;
    // An equal time is refused too, which keeps the divisors here and in Find above zero.
    if (m_currentIndex != -1 && !(t > TimeAt(m_currentIndex)))
        return -1;
    m_currentIndex = (m_currentIndex + 1) & m_mask;
    if (m_pointsCount < m_times.GetCount())
        ++m_pointsCount;
    m_times[m_currentIndex] = t;
    // With 4 slots and times 0 to 4 added, the last lands in slot 0; the oldest index is -3,
    // masked to slot 1, so the rate is 3 / (4 - 1) = 1.
    if (m_pointsCount >= 2)
        m_pointsPerSecond = (m_pointsCount - 1) / (t - TimeAt(m_currentIndex - m_pointsCount + 1));
    return m_currentIndex;
}

CSweptRing::SPosition CSweptRing::Find(double x) const
{
    SPosition position;
    const int n = m_pointsCount;
    const int c = m_currentIndex;
    if (n <= 0 || c < 0)
        return position;
    if (x >= 0.0)
    {
        position.kind = SPosition::kSlot;
        position.slot0 = c & m_mask;
        return position;
    }
    if (n == 1)
        return position;

    const double target = x + TimeAt(c);
    // The rate guesses the point: at a steady rate the scans below take a
    // step or two. The guess is kept inside the valid points (older than the
    // newest), so whatever the rate the scans stay bounded and read only
    // valid slots.
    const double guess = c + std::trunc(m_pointsPerSecond * x + 0.5);
    int g;
    if (!(guess > c - n))
        g = c - n + 1;
    else if (guess > c - 1)
        g = c - 1;
    else
        g = static_cast<int>(guess);

    while (g < c - 1 && target > TimeAt(g))
        ++g;
    // Stepping past the oldest point leaves the default. With times 0, 1, 2, 3, rate 1 and x =
    // -1.5, the guess is index 2; the target 1.5 is below time 2, so g drops to 1 and the weight
    // is 0.5.
    while (target < TimeAt(g))
    {
        --g;
        if (g == c - n)
            return position;
    }
    const double t0 = TimeAt(g);
    const double t1 = TimeAt(g + 1);
    position.kind = SPosition::kBetween;
    position.slot0 = g & m_mask;
    position.slot1 = (g + 1) & m_mask;
    position.weight = (target - t0) / (t1 - t0);
    return position;
}

bool CSweptRing::IsConsistent(int itemCount) const
{
    // Computed in 64 bits because a damaged mask of INT32_MAX would overflow when 1 is added.
    const int64_t size = static_cast<int64_t>(m_mask) + 1;
    if (itemCount != m_times.GetCount() || size != itemCount || size < 2 || (size & (size - 1)) != 0)
        return false;
    if (m_currentIndex < -1 || m_currentIndex > m_mask || m_pointsCount < 0 || m_pointsCount > size)
        return false;
    if (m_pointsCount > 0 && m_currentIndex < 0)
        return false;
    // Runs from newest to oldest, so each time must be below the one before it.
    for (int k = 0; k < m_pointsCount; ++k)
    {
        const double t = m_times[GetSlot(k)];
        if (!std::isfinite(t) || (k > 0 && !(t < m_times[GetSlot(k - 1)])))
            return false;
    }
    return true;
}

void CSweptRing::RepairRate()
{
    if (std::isfinite(m_pointsPerSecond) && m_pointsPerSecond >= 0.0)
        return;
    // The division needs a ring that has passed IsConsistent: valid slots and a newest time above
    // the oldest.
    m_pointsPerSecond = 0.0;
    if (m_pointsCount >= 2)
        m_pointsPerSecond =
            (m_pointsCount - 1) / (m_times[GetSlot(0)] - m_times[GetSlot(m_pointsCount - 1)]);
}

bool CSweptRing::WriteTimes(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject("times", Serialization::TVectorSerializer<Core::TDynamicVector<double>>(m_times, "time"));
}

bool CSweptRing::WriteFields(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("currentIndex", m_currentIndex);
    all = stream.WriteInt32("mask", m_mask) && all;
    all = stream.WriteInt32("pointsCount", m_pointsCount) && all;
    all = stream.WriteDouble("duration", m_duration) && all;
    all = stream.WriteDouble("pointsPerSecond", m_pointsPerSecond) && all;
    return all;
}

bool CSweptRing::ReadTimes(const Serialization::IReadDataStream& stream, bool clearOnFailure)
{
    Serialization::TDynamicVectorDeSerializer<Core::TDynamicVector<double>> reader(m_times, "time");
    if (stream.ReadObject("times", reader))
        return true;
    if (clearOnFailure && !stream.IsPartialData())
        m_times.SetSize(0, false);
    return false;
}

bool CSweptRing::ReadFields(const Serialization::IReadDataStream& stream)
{
    auto int32 = [&stream](const char* name) {
        return [&stream, name](int32_t& value) { return stream.ReadInt32(name, value); };
    };
    auto real = [&stream](const char* name) {
        return [&stream, name](double& value) { return stream.ReadDouble(name, value); };
    };
    bool all = ReadField(stream, m_currentIndex, int32("currentIndex"));
    // The read stands left of && so that one failed field does not stop the later ones from being
    // read.
    all = ReadField(stream, m_mask, int32("mask")) && all;
    all = ReadField(stream, m_pointsCount, int32("pointsCount")) && all;
    all = ReadField(stream, m_duration, real("duration")) && all;
    all = ReadField(stream, m_pointsPerSecond, real("pointsPerSecond")) && all;
    return all;
}

} // namespace Orrin::Math
