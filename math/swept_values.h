// The recent history of a number as a curve of time: the data model adds the
// value of a parameter at every refresh, and widgets draw the curve over the
// shown span, x from minus the span to 0. f(x) is the value x seconds relative
// to the newest point, interpolated linearly between the stored points; at
// and after the newest point it is the newest value (no extrapolation), and
// before the oldest point, or with no point, the default.
//
// The history is a ring of N slots, N a power of two (swept_ring.h): call
// SetPointsCount before adding points; once full, each point overwrites the
// oldest. No lock: adding points, SetPointsCount and DeSerialize must not run
// while another thread evaluates the curve.
#pragma once

#include "core/containers/dynamic_vector.h"
#include "math/function.h"
#include "math/swept_ring.h"

namespace Orrin::Math {

class CSweptValues : public virtual IFunction
{
public:
    static constexpr const char* kClassGUID = "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}";

    // No ring yet: points are refused until SetPointsCount. Default 0.
    CSweptValues() = default;

    // Sizes the ring to the power of two at least `count` (2 at least) and
    // empties the history.
    void SetPointsCount(int count);
    // Appends the point (t, value), t in seconds on the feeder's clock. False,
    // changing nothing, when the ring has no slot or t is not finite or not
    // later than the newest point. Allocation-free.
    bool AddValue(double t, double value);
    void SetDefaultValue(double value) { m_default = value; }
    // The span the owner shows; stored, not used in evaluation.
    void SetDuration(double seconds) { m_ring.SetDuration(seconds); }

    double GetDefaultValue() const { return m_default; }
    double GetDuration() const { return m_ring.GetDuration(); }
    int GetRingSize() const { return m_items.GetCount(); }
    int GetPointsCount() const { return m_ring.GetPointsCount(); }
    double GetPointsPerSecond() const { return m_ring.GetPointsPerSecond(); }

    // "version", "values" (the N slots in slot order), "times", "currentIndex",
    // "mask", "pointsCount", "duration", "pointsPerSecond", "defaultValue".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override;
    IFunction* Clone() const override { return new CSweptValues(*this); }
    // Reads what Serialize writes. Damaged data (sizes that disagree, an
    // index or a count outside the ring, times that do not increase) resets
    // the curve to no ring and default 0, and the result is then the stream's
    // partial flag.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    CSweptValues(const CSweptValues&) = default;

    void Reset();

    double m_default = 0.0;
    Core::TDynamicVector<double> m_items;
    CSweptRing m_ring;
};

} // namespace Orrin::Math
