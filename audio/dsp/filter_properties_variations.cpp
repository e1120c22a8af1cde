/*
 * Moves a filter's input values from one block to the next with two sets and a pair of pointers
 * that name their roles. Changes wait as dirty values in the next set; ComputeVariations turns
 * them into per-frame steps, and ApplyChanges copies them back into the current set before it
 * swaps the pointers. After that both sets agree on each value that was flagged, so a writer only
 * has to store what changes next. The storage for the steps is kept between blocks and only its
 * visible size varies.
 */
#include "audio/dsp/filter_properties_variations.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orrin::Audio::DSP {

namespace {

int ValuesCount(const CFilterProperties& properties, int kind)
{
    // The flags stand in for the values because ResizeFor gives both the same count, and they can
    // be asked for by kind number.
    return properties.GetDirtyFlags(kind).GetCount();
}

// The limit an entry of a slope vector sets: its size, 0 for none.
double SlopeLimit(const Containers::IConstValueVector<double>* slopes, int index)
{
    if (!slopes || index >= slopes->GetCount())
        return 0.0;
    // Only the size counts, so -0.25 and 0.25 both limit to 0.25 per frame. NaN becomes 0, which
    // callers read as no limit.
    const double limit = std::fabs(slopes->GetValue(index));
    return std::isnan(limit) ? 0.0 : limit;
}

} // namespace

const IConstVariations& CFilterPropertiesVariations::GetVariations(int kind) const
{
    if (kind < 0 || kind >= kFilterPropertyKindsCount)
        return m_noVariations;
    return m_variations[kind];
}

void CFilterPropertiesVariations::ResizeFor(const IFilter& filter, int maximumVariations)
{
    m_a.ResizeFor(filter);
    m_b.ResizeFor(filter);
    // This comes last because Preallocate takes its counts from the current set.
    Preallocate(maximumVariations);
}

void CFilterPropertiesVariations::InitFromFilter(const IFilter& filter, int maximumVariations)
{
    m_current->InitFromFilter(filter);
    m_next->InitFromFilter(filter);
    // InitFromFilter marks all values dirty; left set here, the flags would make the first
    // ComputeVariations treat every default as a change.
    m_next->ClearAllDirty();
    Preallocate(maximumVariations);
}

void CFilterPropertiesVariations::Preallocate(int maximumVariations)
{
    // ComputeVariations always fills one vector, so at least one is made.
    const int count = std::max(maximumVariations, 1);
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
    {
        CVariations& variations = m_variations[kind];
        variations.SetSize(count);
        for (int i = 0; i < count; ++i)
            variations.GetVector()[i].SetCount(ValuesCount(*m_current, kind));
        // Back to no items; the vectors and their storage stay for later use.
        variations.SetSize(0);
    }
}

void CFilterPropertiesVariations::ComputeVariations(int frames, const Containers::IConstValueVector<double>* maximumSlopes,
                                                    const Containers::IConstValueVector<double>* minimumSlopes)
{
    // A block without frames gets rate 0, which avoids the division and makes all steps 0.
    const double rate = frames > 0 ? 1.0 / frames : 0.0;

    CDynamicParamsValues& currentParams = m_current->GetParamsValues();
    CDynamicParamsValues& nextParams = m_next->GetParamsValues();
    const CFilterProperties::CDirtyFlags& paramFlags = m_next->GetDirtyFlags(kParamsKind);
    const int paramsCount = std::min(paramFlags.GetCount(), nextParams.GetCount());
    CVariations& paramVariations = m_variations[kParamsKind];
    paramVariations.SetSize(1);
    CDynamicParamsValues& changes = paramVariations.GetVector()[0];
    changes.SetCount(paramFlags.GetCount());
    bool anyParam = false;
    for (int i = 0; i < changes.GetCount(); ++i)
    {
        // Flags without a matching parameter value get 0, so the vector keeps one entry per flag.
        if (i >= paramsCount || !paramFlags.GetItem(i).IsDirty())
        {
            changes.SetValue(i, 0.0);
            continue;
        }
        anyParam = true;
        const double current = currentParams.GetValue(i);
        double change = (nextParams.GetValue(i) - current) * rate;
        bool limited = false;
        if (change > 0 && maximumSlopes && i < maximumSlopes->GetCount())
        {
            const double limit = SlopeLimit(maximumSlopes, i);
            // With current 0, next 1 and 100 frames the change is 0.01. A maximum slope of 0.005
            // cuts it to 0.005, and the next value becomes 0 + 0.005 * 100 = 0.5. The original
            // target 1 is not kept in this object.
            if (limit != 0 && change > limit)
            {
                change = limit;
                limited = true;
            }
        }
        else if (change < 0 && minimumSlopes && i < minimumSlopes->GetCount())
        {
            const double limit = SlopeLimit(minimumSlopes, i);
            if (limit != 0 && -change > limit)
            {
                change = -limit;
                limited = true;
            }
        }
        // An unlimited ramp leaves the next value untouched, so no rounding from the
        // multiplication creeps into the target.
        if (limited)
            nextParams.SetValue(i, current + change * frames);
        changes.SetValue(i, change);
    }
    // The dirty flag decides, not the size of the change: a flagged parameter with an equal value
    // still leaves a vector, with 0 in its entry.
    if (!anyParam)
        paramVariations.SetSize(0);

    for (int kind = kStringsKind; kind < kFilterPropertyKindsCount; ++kind)
    {
        const CFilterProperties::CDirtyFlags& flags = m_next->GetDirtyFlags(kind);
        CVariations& variations = m_variations[kind];
        variations.SetSize(1);
        CDynamicParamsValues& steps = variations.GetVector()[0];
        steps.SetCount(flags.GetCount());
        bool any = false;
        for (int i = 0; i < flags.GetCount(); ++i)
        {
            const bool dirty = flags.GetItem(i).IsDirty();
            any = any || dirty;
            steps.SetValue(i, dirty ? rate : 0.0);
        }
        if (!any)
            variations.SetSize(0);
    }
}

void CFilterPropertiesVariations::ApplyChanges(bool clearCurrentDirty)
{
    const CFilterProperties::CDirtyFlags& paramFlags = m_next->GetDirtyFlags(kParamsKind);
    CDynamicParamsValues& currentParams = m_current->GetParamsValues();
    const CDynamicParamsValues& nextParams = m_next->GetParamsValues();
    const int paramsCount = std::min({paramFlags.GetCount(), currentParams.GetCount(), nextParams.GetCount()});
    // Only flagged values are copied. One written without its flag would stay in just one set and
    // come and go with each swap.
    for (int i = 0; i < paramsCount; ++i)
        if (paramFlags.GetItem(i).IsDirty())
            currentParams.SetValue(i, nextParams.GetValue(i));

    for (int kind = kStringsKind; kind < kFilterPropertyKindsCount; ++kind)
    {
        const CFilterProperties::CDirtyFlags& flags = m_next->GetDirtyFlags(kind);
        const int count = std::min(flags.GetCount(), ValuesCount(*m_current, kind));
        for (int i = 0; i < count; ++i)
            if (flags.GetItem(i).IsDirty())
                m_current->ShareItem(kind, i, *m_next);
    }

    // The copying above must be done first, because from here m_next names the old current set.
    // Its flags are the ones cleared below, while the changes just applied are still flagged in
    // m_current.
    std::swap(m_current, m_next);
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
    {
        CFilterProperties::CDirtyFlags& flags = m_next->GetDirtyFlags(kind);
        const int count = flags.GetCount();
        for (int i = 0; i < count; ++i)
            flags.GetItem(i).ClearDirty();
        if (clearCurrentDirty)
        {
            CFilterProperties::CDirtyFlags& currentFlags = m_current->GetDirtyFlags(kind);
            const int currentCount = currentFlags.GetCount();
            for (int i = 0; i < currentCount; ++i)
                currentFlags.GetItem(i).ClearDirty();
        }
        // The steps describe a move that is now complete, so they must not be seen with the
        // swapped sets.
        m_variations[kind].SetSize(0);
    }
}

void CFilterPropertiesVariations::ReleaseValues()
{
    // Both sets are emptied because a shared item lives on as long as either of them holds a
    // reference.
    m_a.ReleaseValues();
    m_b.ReleaseValues();
}

} // namespace Orrin::Audio::DSP
