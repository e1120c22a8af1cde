// The recent history of a curve as a surface: f(x, y) is the curve stored x
// seconds relative to the newest point, evaluated at y. The data model adds a
// copy of a curve at every refresh and widgets draw the surface over the shown
// span. Between two stored curves a and b the value is interpolated linearly,
// a(y) + (b(y) - a(y)) * w; at and after the newest point it is the newest
// curve, before the oldest point (or with no point) the default curve.
//
// The history is a ring of N slots, N a power of two (swept_ring.h), each
// owning the curve stored there (null in slots never written); call
// SetPointsCount before adding curves. No lock: adding curves,
// SetPointsCount and DeSerialize must not run while another thread evaluates
// the surface.
#pragma once

#include "core/containers/dynamic_vector.h"
#include "math/function.h"
#include "math/swept_ring.h"

namespace Orrin::Math {

class CSweptCurvesFunction : public virtual IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}";

    // No ring yet; the default is a flat curve of 0.
    CSweptCurvesFunction();
    CSweptCurvesFunction& operator=(const CSweptCurvesFunction&) = delete;
    ~CSweptCurvesFunction() override;

    // Sizes the ring to the power of two at least `count` (2 at least),
    // deleting every stored curve.
    void SetPointsCount(int count);
    // Stores a clone of `curve` (which stays the caller's) at time t. False,
    // changing nothing, when the ring has no slot, the curve is null, or t is
    // not finite or not later than the newest point.
    bool AddCurve(double t, const IFunction* curve);
    // Replaces the default by a clone of `curve`; null gives a flat curve of 0.
    void SetCurve(const IFunction* curve);
    void SetDuration(double seconds) { m_ring.SetDuration(seconds); }

    const IFunction* GetDefaultCurve() const { return m_default; }
    double GetDuration() const { return m_ring.GetDuration(); }
    int GetRingSize() const { return m_items.GetCount(); }
    int GetPointsCount() const { return m_ring.GetPointsCount(); }
    double GetPointsPerSecond() const { return m_ring.GetPointsPerSecond(); }

    // As CSweptValues, with the slots and the default written as typed
    // curves (an empty slot as null).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override;
    IBinaryFunction* Clone() const override { return new CSweptCurvesFunction(*this); }
    // Reads what Serialize writes; a stored curve of the class already in its
    // slot is updated in place. Damaged data (sizes that disagree, an index
    // or a count outside the ring, times that do not increase, a valid point
    // without a curve) resets the surface to no ring and a flat default of 0,
    // and the result is then the stream's partial flag.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    // A deep copy: every curve is cloned.
    CSweptCurvesFunction(const CSweptCurvesFunction& other);

    bool ReadCurves(const Serialization::IReadDataStream& stream);
    bool ReadDefault(const Serialization::IReadDataStream& stream);
    // Deletes the stored curves from slot `from` on and drops those slots.
    void TruncateCurves(int from);
    bool ValidPointsHaveCurves() const;
    void Reset();

    IFunction* m_default;
    Core::TDynamicVector<IFunction*> m_items;
    CSweptRing m_ring;
};

} // namespace Orrin::Math
