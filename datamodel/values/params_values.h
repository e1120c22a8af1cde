// A fixed-size array of parameter values as filters exchange them with the
// plug-in core. Read through its IConstValueVector view; out-of-range reads
// give 0 and out-of-range writes are ignored, so callers need not check.
#pragma once

#include "core/containers/array.h"
#include "core/containers/vector_views.h"

namespace Orrin::Audio::DSP {

class CParamsValues : public Containers::IConstValueVector<double>
{
public:
    // A positive count allocates the values and copies them from `source`
    // (zeroes without one); 0 or less allocates nothing. The storage comes
    // from `allocator` when one is given; it is released with the array.
    explicit CParamsValues(int count = 0, const double* source = nullptr,
                           Core::IArrayAllocator* allocator = nullptr);
    CParamsValues(const CParamsValues& other);
    CParamsValues& operator=(const CParamsValues&) = delete;
    ~CParamsValues() override = default;

    int GetCount() const override { return m_values.GetCount(); }
    double GetValue(int index) const override;
    // Returns the value given.
    virtual double SetValue(int index, double value);

    const double* GetValues() const { return m_values.GetItems(); }

private:
    bool IsIndex(int index) const { return index >= 0 && index < m_values.GetCount(); }

    Core::Array<double> m_values;
};

} // namespace Orrin::Audio::DSP
