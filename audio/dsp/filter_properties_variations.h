// The input values of a filter across one block: the values in force at its
// start (the current set), those to reach by its end (the next set) and, per
// kind, how they change in between. Parameters move on linear ramps, limited
// by per-parameter slopes; the other kinds change at the block's start.
//
// The plug-in core owns one and drives it on the audio thread (or on its
// timer while no blocks come): it writes changes into the next set and marks
// them dirty, either computes the variations (after a processed block) or
// applies the changes at once (before the first), hands the object to the
// filter with the block, and afterwards calls ApplyChanges(true). The two
// sets swap roles at every ApplyChanges; changed texts, functions and
// property values end up shared by both.
//
// ResizeFor and InitFromFilter allocate everything in advance, so that
// ComputeVariations and ApplyChanges never allocate.
#pragma once

#include "audio/dsp/filter_properties.h"

namespace Orrin::Audio::DSP {

using IConstVariations = Containers::IConstVector<Containers::IConstValueVector<double>>;

class IConstFilterPropertiesVariations
{
public:
    // The values at the start of the block.
    virtual const IConstFilterProperties& GetCurrent() const = 0;
    // The values at its end.
    virtual const IConstFilterProperties& GetNext() const = 0;
    // Empty when nothing of the kind changes in the block, else one vector
    // with an entry per value: for parameters the change per frame (value at
    // frame f = current + f * change), for the others 1 / frames where the
    // value changes and 0 elsewhere.
    virtual const IConstVariations& GetVariations(int kind) const = 0;
    virtual ~IConstFilterPropertiesVariations() = default;
};

class CFilterPropertiesVariations : public IConstFilterPropertiesVariations
{
public:
    using CVariations =
        CoreUtilities::TDynamicCollection<CDynamicParamsValues, Containers::IConstValueVector<double>, IConstVariations>;

    CFilterPropertiesVariations() = default;
    CFilterPropertiesVariations(const CFilterPropertiesVariations&) = delete;
    CFilterPropertiesVariations& operator=(const CFilterPropertiesVariations&) = delete;

    const IConstFilterProperties& GetCurrent() const override { return *m_current; }
    const IConstFilterProperties& GetNext() const override { return *m_next; }
    const IConstVariations& GetVariations(int kind) const override;

    CFilterProperties& GetCurrent() { return *m_current; }
    CFilterProperties& GetNext() { return *m_next; }

    // Both sets resized for the filter, and room made for maximumVariations
    // variation vectors per kind (at least one).
    void ResizeFor(const IFilter& filter, int maximumVariations);
    // Both sets at the filter's defaults; the current set's flags set, the
    // next set's clear; then the same room as ResizeFor.
    void InitFromFilter(const IFilter& filter, int maximumVariations);

    // Fills the variations for a block of `frames` from the dirty values of
    // the next set. A slope vector, when given, limits the rise (maximum) or
    // fall (minimum) per frame of the parameters it covers; an entry of 0
    // (or NaN) means no limit, and only the size of an entry counts. A
    // limited ramp moves the next value to where the ramp ends, so the rest
    // of the move is taken at later blocks.
    void ComputeVariations(int frames, const Containers::IConstValueVector<double>* maximumSlopes = nullptr,
                           const Containers::IConstValueVector<double>* minimumSlopes = nullptr);

    // Takes every changed value of the next set into the current one (shared
    // items gain a reference), swaps the sets, clears the flags of the new
    // next set and, with clearCurrentDirty, of the new current one too, and
    // empties the variations. With false the filter still sees which values
    // are new.
    void ApplyChanges(bool clearCurrentDirty);

    void ReleaseValues();

private:
    void Preallocate(int maximumVariations);

    CFilterProperties m_a;
    CFilterProperties m_b;
    CFilterProperties* m_current = &m_a;
    CFilterProperties* m_next = &m_b;
    CVariations m_variations[kFilterPropertyKindsCount];
    CVariations m_noVariations;
};

} // namespace Orrin::Audio::DSP
