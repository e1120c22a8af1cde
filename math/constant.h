// Plain numbers as function objects: a constant expression (CConstant), a flat
// curve (CConstantFunction) and a flat surface (CConstantBinaryFunction). Each
// holds one double, stored as "value". Formulas build them for numbers and use
// them as their settable named parameters; the data model uses flat curves
// and surfaces as default values.
//
// SetValue is a plain write without notification or lock: it must not run
// while another thread evaluates the object.
#pragma once

#include "math/function.h"

namespace Orrin::Math {

// The value and its serialization, shared by the three classes.
template <typename I>
class TPlainConstant : public virtual I
{
public:
    explicit TPlainConstant(double value) : m_value(value) {}

    void SetValue(double value) { m_value = value; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteDouble("value", m_value);
    }

    // A missing "value" keeps the current one on a partial stream (success)
    // and resets it to 0 on a complete one (failure).
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        if (stream.ReadDouble("value", m_value))
            return true;
        if (!stream.IsPartialData())
            m_value = 0.0;
        return stream.IsPartialData();
    }

protected:
    double m_value;
};

class CConstant : public TPlainConstant<IConstant>
{
public:
    static constexpr const char* kClassGUID = "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}";

    explicit CConstant(double value = 0.0) : TPlainConstant(value) {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue() const override { return m_value; }
    IConstant* Clone() const override { return new CConstant(m_value); }
};

class CConstantFunction : public TPlainConstant<IFunction>
{
public:
    static constexpr const char* kClassGUID = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";

    explicit CConstantFunction(double value = 0.0) : TPlainConstant(value) {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double) const override { return m_value; }
    IFunction* Clone() const override { return new CConstantFunction(m_value); }
};

class CConstantBinaryFunction : public TPlainConstant<IBinaryFunction>
{
public:
    static constexpr const char* kClassGUID = "{D21815E0-885C-4996-B493-90E08E953055}";

    explicit CConstantBinaryFunction(double value = 0.0) : TPlainConstant(value) {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double, double) const override { return m_value; }
    IBinaryFunction* Clone() const override { return new CConstantBinaryFunction(m_value); }
};

// A constant of value 0 shared by the whole process, made once on first use
// and never deleted: the borrowed default operand of constant combinations
// and constant if-functions.
const IConstant* GetZeroConstant();

} // namespace Orrin::Math
