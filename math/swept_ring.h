// The time line shared by the swept functions (swept_values.h,
// swept_curves_function.h): a ring of N time slots, N a power of two, holding
// the times of the most recent points, the newest in the slot of the current
// index and the k-th older one in slot (current index - k) AND mask. Times
// increase strictly from the oldest to the newest point. The functions keep
// their items (numbers or curves) in a vector of N slots laid out the same way
// and ask the ring where a requested time falls.
//
// The ring takes no lock: adding points, resizing and reading must not run
// while another thread evaluates the function that owns it.
#pragma once

#include <cstdint>

#include "core/containers/dynamic_vector.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Math {

class CSweptRing
{
public:
    // The largest ring; larger requests are cut to it.
    static constexpr int kMaxSize = 1 << 24;

    // Where a relative time falls.
    struct SPosition
    {
        enum EKind
        {
            kDefault, // before the oldest point, or no point at all
            kSlot,    // exactly the point in slot0 (the newest)
            kBetween, // between slot0 and slot1, `weight` of the way to slot1
        };
        EKind kind = kDefault;
        int slot0 = 0;
        int slot1 = 0;
        double weight = 0.0;
    };

    // Empty: no slot, current index -1.
    CSweptRing() = default;

    // Sets the ring size to the power of two N at least `count` (2 at least,
    // kMaxSize at most), clears the times and forgets every point; returns N.
    int Resize(int count);
    // Back to no slot at all, as after a damaged read: current index 0, mask
    // 0, no point. Points are refused until the next Resize.
    void Clear();

    // Takes the slot of a new point at time t and returns it, or -1 when the
    // point is refused: the ring has no slot, t is not finite, or t is not
    // later than the newest point. Updates the point rate.
    int Add(double t);

    // The position of relative time x (0 is the newest point, negative times
    // are in the past). No extrapolation: x >= 0 gives the newest point.
    SPosition Find(double x) const;

    // True when the ring holds `itemCount` slots laid out as described above:
    // as many times as items, a power-of-two size of at least 2, a current
    // index and a points count inside the ring and finite times increasing
    // along the valid points.
    bool IsConsistent(int itemCount) const;
    // Replaces a rate that is not finite or negative by the one the stored
    // points give; it only steers the search, whose result it never changes.
    void RepairRate();

    // The slot of the k-th older valid point (k = 0 is the newest).
    int GetSlot(int k) const { return (m_currentIndex - k) & m_mask; }
    int GetSize() const { return m_times.GetCount(); }
    int GetCurrentIndex() const { return m_currentIndex; }
    int GetMask() const { return m_mask; }
    int GetPointsCount() const { return m_pointsCount; }
    double GetPointsPerSecond() const { return m_pointsPerSecond; }
    double GetDuration() const { return m_duration; }
    void SetDuration(double duration) { m_duration = duration; }
    const Core::TDynamicVector<double>& GetTimes() const { return m_times; }

    // "times" as a counted list of "time" entries, in slot order.
    bool WriteTimes(Serialization::IWriteDataStream& stream) const;
    // "currentIndex", "mask", "pointsCount", "duration", "pointsPerSecond".
    bool WriteFields(Serialization::IWriteDataStream& stream) const;
    // Reads "times"; when it cannot be read from a complete stream and
    // `clearOnFailure` is set, the times vector is emptied.
    bool ReadTimes(const Serialization::IReadDataStream& stream, bool clearOnFailure);
    // Reads the fields WriteFields writes. A field that cannot be read keeps
    // its value on a partial stream and becomes 0 on a complete one; true
    // when every field was read.
    bool ReadFields(const Serialization::IReadDataStream& stream);

private:
    double TimeAt(int logicalIndex) const { return m_times[logicalIndex & m_mask]; }

    Core::TDynamicVector<double> m_times;
    int32_t m_currentIndex = -1;
    int32_t m_mask = 0;
    int32_t m_pointsCount = 0;
    double m_duration = 0.0;
    double m_pointsPerSecond = 0.0;
};

} // namespace Orrin::Math
