// Resizable value vectors of doubles and of texts: a filter's output values
// and the parameter values of filter properties. Callers pass valid indexes.
// A vector that keeps its count never reallocates, so one sized in advance is
// safe on the audio thread.
#pragma once

#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_views.h"
#include "core/text/char_string.h"

namespace Orrin::Audio::DSP {

class CDynamicParamsValues : public Containers::IValueVector<double>
{
public:
    // `count` values copied from `values`, or left as allocated without them.
    explicit CDynamicParamsValues(int count = 0, const double* values = nullptr);
    CDynamicParamsValues(const CDynamicParamsValues& other) = default;
    CDynamicParamsValues& operator=(const CDynamicParamsValues& other) = default;

    int GetCount() const override { return m_values.GetCount(); }
    double GetValue(int index) const override { return m_values[index]; }
    void SetValue(int index, double value) override { m_values[index] = value; }
    // New values are left as allocated; the memory never shrinks.
    void SetCount(int count) override { m_values.SetSize(count, false); }

    double* GetValues() { return m_values.GetItems(); }
    const double* GetValues() const { return m_values.GetItems(); }

private:
    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_values;
};

class CDynamicStringsValues : public Containers::IValueVector<const char*>
{
public:
    // `count` empty texts.
    explicit CDynamicStringsValues(int count = 0);
    CDynamicStringsValues(const CDynamicStringsValues& other) = default;
    CDynamicStringsValues& operator=(const CDynamicStringsValues& other) = default;

    int GetCount() const override { return m_values.GetCount(); }
    // Never null.
    const char* GetValue(int index) const override { return m_values[index].GetString(); }
    // Copies the text (null clears it).
    void SetValue(int index, const char* value) override { m_values[index] = value; }
    // New texts are empty; the memory never shrinks.
    void SetCount(int count) override;
    // The text itself, to reserve room in it ahead of the audio thread.
    Core::CCharString& GetString(int index) { return m_values[index]; }

private:
    Core::TDynamicVector<Core::CCharString, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier> m_values;
};

} // namespace Orrin::Audio::DSP
