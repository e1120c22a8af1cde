/*
 * Pairs each time slot of the ring with a number: the ring picks the slots, and this code stores,
 * blends or serializes what they hold. Both vectors must keep the same size, so they are resized
 * and reset together, and a read is accepted only after the ring has checked them against each
 * other.
 */
#include "math/swept_values.h"

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/container_serializers.h"

namespace Orrin::Math {

void CSweptValues::SetPointsCount(int count)
{
    const int size = m_ring.Resize(count);
    m_items.SetSize(size, false);
    for (int i = 0; i < size; ++i)
        m_items[i] = 0.0;
}

bool CSweptValues::AddValue(double t, double value)
{
    // Checked before Add, which would already have advanced the ring by the time a mismatch
    // showed.
    if (m_items.GetCount() != m_ring.GetSize())
        return false;
    const int slot = m_ring.Add(t);
    if (slot < 0)
        return false;
    m_items[slot] = value;
    return true;
}

double CSweptValues::GetValue(double x) const
{
    const CSweptRing::SPosition position = m_ring.Find(x);
    switch (position.kind)
    {
    case CSweptRing::SPosition::kSlot: return m_items[position.slot0];
    case CSweptRing::SPosition::kBetween:
    {
        // For values 10 and 20 stored at times 1 and 2, x = -0.75 gives weight 0.25 and the result
        // 12.5.
        const double w0 = m_items[position.slot0];
        const double w1 = m_items[position.slot1];
        return w0 + (w1 - w0) * position.weight;
    }
    default: return m_default;
    }
}

bool CSweptValues::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("version", 1);
    all = stream.WriteObject("values",
                             Serialization::TVectorSerializer<Core::TDynamicVector<double>>(m_items, "value")) &&
          all;
    all = m_ring.WriteTimes(stream) && all;
    all = m_ring.WriteFields(stream) && all;
    all = stream.WriteDouble("defaultValue", m_default) && all;
    return all;
}

bool CSweptValues::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    int32_t version = 0;
    bool all = stream.ReadInt32("version", version);

    Serialization::TDynamicVectorDeSerializer<Core::TDynamicVector<double>> values(m_items, "value");
    all = stream.ReadObject("values", values) && all;
    all = m_ring.ReadTimes(stream, true) && all;
    all = m_ring.ReadFields(stream) && all;
    if (!stream.ReadDouble("defaultValue", m_default))
    {
        if (!partial)
            m_default = 0.0;
        all = false;
    }

    // Checked once everything is read, since a partial stream may mix new parts with kept ones,
    // such as 4 new values beside 8 old times. RepairRate must follow, as it indexes and divides
    // by the stored times.
    if (!m_ring.IsConsistent(m_items.GetCount()))
    {
        Reset();
        return partial;
    }
    m_ring.RepairRate();
    return all || partial;
}

void CSweptValues::Reset()
{
    m_ring.Clear();
    m_items.SetSize(0, false);
    m_default = 0.0;
}

namespace {

[[maybe_unused]] const bool s_registered = Runtime::RegisterObjectCreator<CSweptValues, IFunction>();

} // namespace

} // namespace Orrin::Math
